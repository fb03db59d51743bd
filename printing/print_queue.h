#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class CPrintLog;
class QFile;

// One variable element of a label as a queue record holds it: the element's
// name and its current data without prefix and suffix.
struct PrintQueueField
{
    QString name;
    QString data;
};

// What the print queue needs of the program around it: the active label, the
// logged-on user, the printer and paper, and the printer job it ends when no
// queue job is open. The label programs implement it over their document,
// log-on, printer object and element list.
class CPrintQueueHost
{
public:
    virtual ~CPrintQueueHost() = default;

    // Native path of the label's saved file; empty for a label never saved.
    virtual QString LabelPath() const = 0;
    // True when the label has changes that are not saved.
    virtual bool IsModified() const = 0;
    // The label's title, for the print log.
    virtual QString Title() const = 0;
    // The logged-on user; empty when nobody is logged on.
    virtual QString UserName() const = 0;
    // The printer's device name, its current paper bin (empty when the driver
    // names none) and the current paper stock's name.
    virtual QString PrinterName() const = 0;
    virtual QString BinName() const = 0;
    virtual QString StockName() const = 0;
    // Every element whose data source is not Fixed, in element-list order.
    virtual QList<PrintQueueField> VariableFields() const = 0;
    // Ends the printer's own job (used when no queue job is open).
    virtual bool EndPrinterJob() = 0;
};

// Hands label runs to the separate print-queue program: a job collects one
// record per printed data set and is written into the queue folder as a data
// file "<host><nnnn>.TXT" and a header file "<host><nnnn>.PJD" (host the
// computer name cut to 15 characters, nnnn the job number 0001..9999).
//
// The queue folder is the string value "Location" at the top of the Spoolix
// settings, Profile::programFile("Spoolix") (an empty section: [General] in
// the INI file), read once at construction; the label programs never write it.
//
// Both files are in the legacy code page with CR LF line ends and no line end
// after the last line. The header file holds seven lines: label path, user,
// computer, printer, paper bin, paper stock, total copies. The data file holds
// "Copies" and the variable elements' names, then per record the copy count
// and each element's data in double quotes (quotes doubled).
//
// A job appears whole: its number is reserved by creating "<base>.TMP"
// exclusively, the data file is written under that name and renamed, and the
// header, which the queue program waits for, comes last; a failure removes
// what was written.
class CPrintQueue
{
public:
    // Why the last AddRecord or EndJob failed.
    enum class Error
    {
        None,
        NoLocation,   // no queue folder set: nothing to report
        UnsavedLabel, // the label has unsaved changes or no file: the caller
                      // asks the user to save first (ShowQueueRefusal)
        BadLabelPath, // the label's path holds a line break or a character
                      // outside the code page: reported to the user already
        NoComputerName,
        NoJobNumber, // all 9,999 numbers of this computer are taken
        FileError,   // reported to the user already
    };

    // log may be null (nothing is logged).
    explicit CPrintQueue(CPrintQueueHost& host, CPrintLog* log = nullptr);
    virtual ~CPrintQueue();
    CPrintQueue(const CPrintQueue&) = delete;
    CPrintQueue& operator=(const CPrintQueue&) = delete;

    // Adds one record of `copies` with the host's current element data,
    // opening the job first when none is open. False when no queue folder is
    // set or the label is not saved; see LastError.
    bool AddRecord(int copies);
    // Writes the open job's files; with no queue job open, ends the printer
    // job instead. On failure the job stays open with its records.
    bool EndJob();

    Error LastError() const { return m_lastError; }

    const QString& Location() const { return m_location; }
    bool JobOpen() const { return m_jobOpen; }
    qint64 Total() const { return m_total; }
    // Path of the last job's files without extension.
    const QString& JobName() const { return m_jobName; }
    const QStringList& Records() const { return m_records; }

    // The computer name used in job names; the machine's host name (up to
    // its first ".") unless set. Cut to 15 characters.
    QString ComputerName() const;
    void SetComputerName(const QString& name);

    // The files' contents as they would be written now.
    QByteArray HeaderFileBytes() const;
    QByteArray DataFileBytes() const;

    static constexpr int kMaxJobNumber = 9999;
    static constexpr int kMaxComputerName = 15;

protected:
    // Writes bytes to an open job file; a test overrides it to fail or stop
    // between the data file and the header.
    virtual bool WriteJobFile(QFile& file, const QByteArray& bytes);

private:
    bool checkLabel();
    QString jobBase(const QString& computer) const;
    // Reserves the lowest free number by creating <base><nnnn>.TMP; the open
    // reservation is left in `reservation`.
    bool reserveJob(const QString& base, QFile& reservation);
    bool writeJobFiles();
    void reportFileError(const QString& path, const QString& cause);

    CPrintQueueHost& m_host;
    CPrintLog* m_log;
    QString m_location;
    bool m_jobOpen = false;
    qint64 m_total = 0; // a long run of large copy counts passes the int range
    QString m_jobName;
    QStringList m_records;
    QString m_computerName;
    Error m_lastError = Error::None;
};

// A print queue takes only a label saved and unchanged since (the queue program prints the
// saved file): tells the user to save the label first.
void ShowSaveBeforeQueue();

// After the queue's AddRecord or EndJob failed: tells the user to save the label first when
// that is why. True then.
bool ShowQueueRefusal(const CPrintQueue& queue);
