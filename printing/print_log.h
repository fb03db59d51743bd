#pragma once

#include "printing/print_destination.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace platform {
class AdminStore;
}

// The audit trail of finished print jobs: one row per job in the table
// PrintLog of an SQLite database shared with the administration program.
// Logging is off, on, or on with a retention period, as the administration
// store says; the label programs only read those settings.
//
// The table, created when missing, has these columns in this order:
//   "User"     VARCHAR(255)  who printed (empty when nobody is logged on)
//   "Time"     DATETIME      start of the job, local time, as text
//                            "yyyy-MM-dd HH:mm:ss" (sorts by time)
//   "Template" VARCHAR(255)  the label's title
//   "Quantity" INTEGER       print calls (or queue records) of the job
//   "Copies"   INTEGER       copy count given when the job began
//   "Printer"  VARCHAR(255)  the printer's device name, "File" or "Queue"
// All columns take NULL and empty text; there is no key and no index.
// The database runs in WAL mode with a busy timeout, so several programs can
// log into it at once.
class CPrintLog
{
public:
    enum LogMode
    {
        LogOff = 0,
        LogAll = 1,
        LogAndPurge = 2
    };

    CPrintLog();
    ~CPrintLog();
    CPrintLog(const CPrintLog&) = delete;
    CPrintLog& operator=(const CPrintLog&) = delete;

    // Reads "mode", "duration" and the database location from the
    // administration store (by default the one the label programs obey,
    // AdminStore::ForLabelPrograms); mode is clamped to 0..2 and duration to
    // 1..999. A store that cannot be read counts as logging on, with nowhere
    // known to log to: CannotLog() then says why.
    void ReadSettings();
    void ReadSettings(const platform::AdminStore& store);
    // Why a job cannot be logged now (the settings could not be read), or
    // empty.
    const QString& CannotLog() const { return m_cannotLog; }
    // Why no job may start now, or empty: CannotLog(), or, with logging on and
    // the log named by the system store, that log cannot take a job's row
    // (tried once a run, before the first job: a row written and rolled back,
    // and a quick check of its table). The printer and the queue ask before
    // every job and start none while it says something. A log the user's own
    // store names (or the default one) is not tried: a row that cannot be
    // written there is warned of when its job ends, and printing goes on.
    QString CheckBeforeJob();

    // Remembers a job when logging is on. deviceName is used for
    // DestinationToPrinter; the other destinations log "File" and "Queue".
    void BeginJob(const QString& user, const QString& title, int copies,
                  PrintDestination destination, const QString& deviceName = {});

    // Print calls are counted in the job they print into. The printer object
    // brackets each print call with BeginPrintCall and CountPrint (success)
    // or CancelPrintCall (failure): a job that begins or ends inside the call
    // counts it, so per-page jobs log their true quantity; a call that fails
    // counts in no job still open. The queue calls CountPrint alone, once per
    // record.
    void BeginPrintCall();
    void CountPrint();
    void CancelPrintCall();

    // Appends the job's row when logging is on and the job did not fail, then
    // in mode 2 deletes the rows older than the retention period. For the log
    // the system store names, a row that cannot be written returns why (the
    // caller stops the run and says what was sent); for any other log the
    // error is shown and printing goes on (empty).
    QString EndJob(bool failed);

    // Opens, creating when missing, the database and its table; true when
    // open. A failure is shown. A database file it creates is private (0600),
    // or group-writable (0660) in a folder with the set-group-ID bit, the
    // shared folder of the enforced set-up.
    bool OpenDatabase();
    void CloseDatabase();
    bool IsOpen() const;

    int Mode() const { return m_mode; }
    int Duration() const { return m_duration; }
    const QString& DatabasePath() const { return m_databasePath; }

    // The job being logged.
    const QString& User() const { return m_user; }
    const QDateTime& Time() const { return m_time; }
    const QString& Template() const { return m_template; }
    qint64 Quantity() const { return m_quantity; }
    int Copies() const { return m_copies; }
    const QString& Printer() const { return m_printer; }

    // The clock for job times and the retention cutoff (tests pin it).
    void SetClock(std::function<QDateTime()> clock);
    // How long the log's statements may run at each open, check or job's row, in seconds (the
    // programs give the limit of a label's statements): a statement still running then is
    // ended and the write fails, saying so. 60 until set.
    void SetStatementSeconds(int seconds) { m_statementSeconds = seconds; }

    static const QString kTableName; // "PrintLog"

private:
    QDateTime now() const;
    // OpenDatabase without a message: false with *why saying what failed.
    bool openDatabase(QString* why);
    // The job's row written inside a transaction rolled back, then a quick
    // check of the log's table: false with *why when a job's row could not be
    // written or the table is damaged.
    bool tryWrite(QString* why);
    // The job's row, and in mode 2 the purge, in one transaction: false with *why when the row
    // could not be written.
    bool writeJobRow(QString* why);
    bool createTable(QString* why);
    // Inside the write's transaction: the log's table, checked to be a plain table with no
    // trigger (platform::OwnTableDamage), then the row. A view, a virtual table or a trigger
    // in its place is damage: the row could run what the file brings, or vanish unlogged.
    bool appendRow(QString* why);
    bool purge();
    // "its statements ran longer than N s".
    QString timeText() const;

    int m_mode = LogOff;
    int m_duration = 7;
    QString m_databasePath;
    QString m_cannotLog;
    bool m_enforced = false;     // the system store names the log
    bool m_writeChecked = false; // CheckBeforeJob found the enforced log writable

    QString m_user;
    QDateTime m_time;
    QString m_template;
    qint64 m_quantity = 0;
    int m_copies = 0;
    QString m_printer;

    bool m_inCall = false;      // a print call is running
    bool m_callCounted = false; // that call is already counted (or has no job)
    bool m_callInJob = false;   // the job being logged began inside that call

    QString m_connection; // unique per instance
    bool m_open = false;
    std::function<QDateTime()> m_clock;
    int m_statementSeconds = 60;
};
