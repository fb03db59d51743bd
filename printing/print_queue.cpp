#include "print_queue.h"

#include "platform/atomic_file.h"
#include "platform/codepage.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "print_document.h"
#include "print_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>

#include <unistd.h>

#include <vector>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// A header-file line or a column name must stay on its line: each line break
// (CR LF, CR or LF) becomes a space.
QString singleLine(QString text)
{
    text.replace(kCrLf, QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// A field's data inside its double quotes: quotes doubled, every line break
// (CR LF, LF or CR) written as CR LF.
QString quotedData(QString data)
{
    data.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    data.replace(kCrLf, QStringLiteral("\n"));
    data.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    data.replace(QLatin1Char('\n'), kCrLf);
    return QLatin1Char('"') + data + QLatin1Char('"');
}

// A column name of the data file's first line. Element names are letters,
// digits and underscores; a name read from an old file that holds a comma or
// a quote is quoted like the data, so the columns still split right.
QString columnName(const QString& name)
{
    const QString line = singleLine(name);
    if (line.contains(QLatin1Char(',')) || line.contains(QLatin1Char('"')))
        return quotedData(line);
    return line;
}

// True when name is a job file of computer: "<computer><nnnn>" alone or
// followed by "." and an extension; number receives nnnn.
bool jobNumberOf(const QString& name, const QString& computer, int* number)
{
    const qsizetype c = computer.size();
    if (name.size() < c + 4 || !name.startsWith(computer, Qt::CaseInsensitive))
        return false;
    if (name.size() > c + 4 && name.at(c + 4) != QLatin1Char('.'))
        return false;
    int n = 0;
    for (qsizetype i = c; i < c + 4; ++i) {
        const QChar ch = name.at(i);
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
        n = n * 10 + (ch.unicode() - '0');
    }
    *number = n;
    return true;
}

} // namespace

CPrintQueue::CPrintQueue(CPrintQueueHost& host, CPrintLog* log) : m_host(host), m_log(log)
{
    // A string value only: any other kind reads as no folder.
    const platform::Profile spoolix(platform::Profile::programFile(QStringLiteral("Spoolix")));
    m_location = spoolix.readString(QString(), QStringLiteral("Location"));
}

CPrintQueue::~CPrintQueue() = default;

QString CPrintQueue::ComputerName() const
{
    QString name = m_computerName;
    if (name.isEmpty()) {
        name = QSysInfo::machineHostName();
        name = name.left(name.indexOf(QLatin1Char('.')));
    }
    return name.left(kMaxComputerName);
}

void CPrintQueue::SetComputerName(const QString& name)
{
    m_computerName = name;
}

bool CPrintQueue::checkLabel()
{
    const QString path = m_host.LabelPath();
    if (path.isEmpty() || m_host.IsModified()) {
        // The queue program prints the saved file: an unsaved label would
        // print its old version.
        m_lastError = Error::UnsavedLabel;
        return false;
    }
    if (hasLineBreak(path) || !platform::CodePage::fits(path)) {
        // The queue program reads the path as one line of the legacy code page.
        platform::ShowMessageText(
            QCoreApplication::translate("CPrintQueue",
                                        "The file name %1 cannot be passed to the print "
                                        "queue. Save the label under another name.")
                .arg(QDir::toNativeSeparators(path).simplified()),
            platform::MB_OK | platform::MB_ICONWARNING);
        m_lastError = Error::BadLabelPath;
        return false;
    }
    return true;
}

bool CPrintQueue::AddRecord(int copies)
{
    m_lastError = Error::None;
    if (!m_jobOpen && m_location.isEmpty()) {
        m_lastError = Error::NoLocation;
        return false;
    }
    if (!checkLabel())
        return false;
    if (!m_jobOpen && m_log) {
        // A job that cannot be logged is not queued.
        const QString cannotLog = m_log->CheckBeforeJob();
        if (!cannotLog.isEmpty()) {
            platform::ShowMessageText(cannotLog, platform::MB_OK | platform::MB_ICONERROR);
            m_lastError = Error::FileError;
            return false;
        }
    }
    if (!m_jobOpen) {
        m_jobOpen = true;
        m_total = 0;
        if (m_log)
            // The label as the printer's rows name it: its title, else its file's name.
            m_log->BeginJob(m_host.UserName(),
                            LabelPrintDocument(m_host.Title(), m_host.LabelPath()).Title, copies,
                            DestinationToQueue);
    }
    QString record = QString::number(copies);
    const QList<PrintQueueField> fields = m_host.VariableFields();
    for (const PrintQueueField& field : fields)
        record += QLatin1Char(',') + quotedData(field.data);
    m_records.append(record);
    m_total += copies;
    if (m_log)
        m_log->CountPrint();
    return true;
}

bool CPrintQueue::EndJob()
{
    m_lastError = Error::None;
    if (!m_jobOpen)
        return m_host.EndPrinterJob();
    if (!checkLabel() || !writeJobFiles())
        return false;
    m_records.clear();
    m_jobOpen = false;
    // A log that binds and cannot hold the job ends the run: what was queued is said.
    if (m_log) {
        const QString stop = m_log->EndJob(false);
        if (!stop.isEmpty()) {
            platform::ShowMessageText(
                QCoreApplication::translate("CPrintQueue",
                                            "Printing stopped: %1\n\n%2 label(s) were put in "
                                            "the print queue before it stopped.")
                    .arg(stop, QLocale().toString(m_total)),
                platform::MB_OK | platform::MB_ICONERROR);
            m_lastError = Error::FileError;
            return false;
        }
    }
    return true;
}

QByteArray CPrintQueue::HeaderFileBytes() const
{
    const QStringList lines{
        m_host.LabelPath(),
        singleLine(m_host.UserName()),
        ComputerName(),
        singleLine(m_host.PrinterName()),
        singleLine(m_host.BinName()),
        singleLine(m_host.StockName()),
        QString::number(m_total),
    };
    return platform::CodePage::encode(lines.join(kCrLf));
}

QByteArray CPrintQueue::DataFileBytes() const
{
    QString header = QStringLiteral("Copies");
    const QList<PrintQueueField> fields = m_host.VariableFields();
    for (const PrintQueueField& field : fields)
        header += QLatin1Char(',') + columnName(field.name);
    QStringList lines{header};
    lines += m_records;
    return platform::CodePage::encode(lines.join(kCrLf));
}

QString CPrintQueue::jobBase(const QString& computer) const
{
    QString base = m_location;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + computer;
}

bool CPrintQueue::reserveJob(const QString& base, QFile& reservation)
{
    const QFileInfo baseInfo(base);
    const QString folder = baseInfo.absolutePath();
    const QString computer = baseInfo.fileName();

    // Any file of the base name with a number, whatever its extension,
    // occupies that number.
    std::vector<bool> taken(kMaxJobNumber + 1, false);
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        int n = 0;
        if (jobNumberOf(name, computer, &n))
            taken[n] = true;
    }

    for (int n = 1; n <= kMaxJobNumber; ++n) {
        if (taken[n])
            continue;
        const QString name = base + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
        reservation.setFileName(name + QStringLiteral(".TMP"));
        // The exclusive create is the reservation: another program choosing
        // at the same moment finds the file and moves on.
        if (reservation.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            m_jobName = name;
            return true;
        }
        if (!QFileInfo::exists(reservation.fileName())) {
            reportFileError(reservation.fileName(), reservation.errorString());
            m_lastError = Error::FileError;
            return false;
        }
    }
    m_lastError = Error::NoJobNumber;
    return false;
}

bool CPrintQueue::WriteJobFile(QFile& file, const QByteArray& bytes)
{
    if (file.write(bytes) != bytes.size() || !file.flush())
        return false;
    return ::fsync(file.handle()) == 0;
}

bool CPrintQueue::writeJobFiles()
{
    const QString computer = ComputerName();
    if (computer.isEmpty() || computer.contains(QLatin1Char('/')) || hasLineBreak(computer)) {
        m_lastError = Error::NoComputerName;
        return false;
    }
    QFile file;
    if (!reserveJob(jobBase(computer), file))
        return false;

    const QString tmpPath = file.fileName();
    const QString dataPath = m_jobName + QStringLiteral(".TXT");
    const QString headerPath = m_jobName + QStringLiteral(".PJD");
    bool dataWritten = false;
    auto fail = [&](const QString& path, const QString& cause) {
        file.close();
        QFile::remove(tmpPath);
        if (dataWritten)
            QFile::remove(dataPath);
        reportFileError(path, cause);
        m_lastError = Error::FileError;
        return false;
    };

    // The data file first, whole, under its own name before the header.
    if (!m_records.isEmpty()) {
        if (!WriteJobFile(file, DataFileBytes()))
            return fail(dataPath, file.errorString());
        file.close();
        if (!QFile::rename(tmpPath, dataPath))
            return fail(dataPath,
                        QCoreApplication::translate("CPrintQueue", "The file cannot be renamed."));
        dataWritten = true;
        file.setFileName(tmpPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return fail(headerPath, file.errorString());
    }
    // The header last: the queue program takes a job once its header is there.
    if (!WriteJobFile(file, HeaderFileBytes()))
        return fail(headerPath, file.errorString());
    file.close();
    if (!QFile::rename(tmpPath, headerPath))
        return fail(headerPath,
                    QCoreApplication::translate("CPrintQueue", "The file cannot be renamed."));
    // Both names must survive a crash before the job counts as queued.
    platform::SyncFolder(QFileInfo(headerPath).absolutePath());
    return true;
}

void CPrintQueue::reportFileError(const QString& path, const QString& cause)
{
    platform::ShowMessageText(
        QCoreApplication::translate("CPrintQueue", "An error occurred while writing %1.\n%2")
            .arg(QDir::toNativeSeparators(path), cause),
        platform::MB_OK | platform::MB_ICONERROR);
}

void ShowSaveBeforeQueue()
{
    platform::ShowMessage(msg::kSaveBeforeQueue, platform::MB_OK | platform::MB_ICONWARNING);
}

bool ShowQueueRefusal(const CPrintQueue& queue)
{
    if (queue.LastError() != CPrintQueue::Error::UnsavedLabel)
        return false;
    ShowSaveBeforeQueue();
    return true;
}
