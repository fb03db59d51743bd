#include "print_log.h"

#include "platform/admin_store.h"
#include "platform/atomic_file.h"
#include "platform/database_file.h"
#include "platform/messages.h"
#include "platform/print_log_table.h"
#include "platform/shared_log_file.h"
#include "platform/wait_cursor.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const QString CPrintLog::kTableName = platform::PrintLogTable::kTable;

namespace {

namespace table = platform::PrintLogTable;

// The text columns keep to the width the administration program expects.
constexpr int kTextWidth = table::kTextWidth;

const QString kTimeFormat = table::kTimeFormat;

QString connectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("tavelle-printlog-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Empty text is stored as empty text, not NULL (nobody logged on is "").
QString fitText(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("") : text.left(kTextWidth);
}

// Whether a statement failed only because another program holds the database.
bool isBusy(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff; // primary SQLite result code
    return ok && (code == 5 /* SQLITE_BUSY */ || code == 6 /* SQLITE_LOCKED */);
}

// Runs a statement, again while the database is busy, for at most the busy timeout:
// SQLite does not wait by itself everywhere (a journal-mode switch fails at once).
bool execRetrying(const std::function<bool()>& run, const std::function<QSqlError()>& lastError)
{
    QDeadlineTimer deadline(table::kBusyTimeoutMs);
    int pause = 5;
    while (!run()) {
        if (!isBusy(lastError()) || deadline.hasExpired())
            return false;
        QThread::msleep(pause);
        pause = std::min(pause * 2, 100);
    }
    return true;
}

QString errorText(const QSqlError& error)
{
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QCoreApplication::translate("CPrintLog", "unknown error") : text;
}

void showDatabaseError(const QString& path, const QString& text)
{
    platform::ShowMessageText(
        QCoreApplication::translate("CPrintLog", "Print log %1:\n\"%2\"").arg(path, text),
        platform::MB_OK | platform::MB_ICONERROR);
}

void showDatabaseError(const QString& path, const QSqlError& error)
{
    showDatabaseError(path, errorText(error));
}

// Creates the log's empty file when it is missing, with the mode of its set-up: writable by
// the folder's group when the folder passes its group on (set-group-ID), else private.
// SQLite gives its journal files the same mode. False with *why when it cannot be created.
bool createLogFile(const QString& path, const QString& folder, QString* why)
{
    struct stat st
    {
    };
    const QByteArray file = QFile::encodeName(path);
    if (::stat(file.constData(), &st) == 0)
        return true;
    const bool shared =
        ::stat(QFile::encodeName(folder).constData(), &st) == 0 && (st.st_mode & S_ISGID) != 0;
    const mode_t mode = shared ? 0660 : 0600;
    const int fd =
        ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
        if (errno == EEXIST)
            return true; // another program made it just now
        *why = platform::WriteErrorText(errno);
        return false;
    }
    // The umask may have taken the group's write right away.
    const bool ok = ::fchmod(fd, mode) == 0;
    const int error = errno;
    ::close(fd);
    if (!ok) {
        *why = platform::WriteErrorText(error);
        return false;
    }
    return true;
}

} // namespace

CPrintLog::CPrintLog() : m_connection(connectionName()) {}

CPrintLog::~CPrintLog()
{
    CloseDatabase();
}

void CPrintLog::ReadSettings()
{
    const platform::AdminStore store(platform::AdminStore::ForLabelPrograms);
    ReadSettings(store);
}

void CPrintLog::ReadSettings(const platform::AdminStore& store)
{
    m_cannotLog.clear();
    m_enforced = false;
    m_writeChecked = false;
    if (!store.isReadable()) {
        m_mode = LogAll;
        m_duration = 7;
        m_databasePath.clear();
        m_cannotLog = QCoreApplication::translate(
                          "CPrintLog", "Nothing was printed: the print log cannot be written, as "
                                       "its settings in %1 cannot be read: %2.")
                          .arg(QDir::toNativeSeparators(store.path()), store.readError());
        return;
    }
    m_mode = std::clamp(store.printLogMode(), int(LogOff), int(LogAndPurge));
    m_duration = std::clamp(store.printLogDuration(), 1, 999);
    m_databasePath = store.printLogDatabase();
    // The log the system store names binds every user, whatever their environment says.
    const QString named = store.storedPrintLogDatabase();
    m_enforced = store.isSystemStore() && !named.isEmpty();
    if (m_enforced && m_mode != LogOff && !QDir::isAbsolutePath(named))
        m_cannotLog =
            QCoreApplication::translate(
                "CPrintLog", "Nothing was printed: the print log cannot be written, as its "
                             "settings in %1 cannot be read: %2.")
                .arg(QDir::toNativeSeparators(store.path()),
                     QCoreApplication::translate(
                         "CPrintLog", "the value \"Database\" under [Print Logging] is not an "
                                      "absolute path"));
}

QString CPrintLog::CheckBeforeJob()
{
    if (!m_cannotLog.isEmpty())
        return m_cannotLog;
    if (m_mode == LogOff || !m_enforced || m_writeChecked)
        return {};
    QString why;
    if (!openDatabase(&why) || !tryWrite(&why))
        return QCoreApplication::translate("CPrintLog",
                                           "Nothing was printed: the print log %1 cannot be "
                                           "written: %2.")
            .arg(QDir::toNativeSeparators(m_databasePath), why);
    m_writeChecked = true;
    return {};
}

void CPrintLog::SetClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

QDateTime CPrintLog::now() const
{
    QDateTime t = m_clock ? m_clock() : QDateTime::currentDateTime();
    // Job times are kept to the second.
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

void CPrintLog::BeginJob(const QString& user, const QString& title, int copies,
                         PrintDestination destination, const QString& deviceName)
{
    if (m_mode == LogOff)
        return;
    m_user = user;
    m_time = now();
    m_template = title;
    m_copies = copies;
    m_quantity = 0;
    switch (destination) {
    case DestinationToFile:
        m_printer = QStringLiteral("File");
        break;
    case DestinationToQueue:
        m_printer = QStringLiteral("Queue");
        break;
    default:
        m_printer = deviceName;
        break;
    }
    // A job started by a running print call holds that call's labels.
    if (m_inCall) {
        m_quantity = 1;
        m_callCounted = true;
        m_callInJob = true;
    }
}

void CPrintLog::BeginPrintCall()
{
    m_inCall = true;
    m_callCounted = false;
    m_callInJob = false;
}

void CPrintLog::CountPrint()
{
    const bool counted = m_inCall && m_callCounted;
    m_inCall = false;
    m_callCounted = false;
    m_callInJob = false;
    if (m_mode == LogOff || counted)
        return;
    if (m_quantity < std::numeric_limits<qint64>::max())
        ++m_quantity;
}

void CPrintLog::CancelPrintCall()
{
    // A failed call counts in no job: the job it began gives its count back.
    if (m_inCall && m_callInJob && m_quantity > 0)
        --m_quantity;
    m_inCall = false;
    m_callCounted = false;
    m_callInJob = false;
}

QString CPrintLog::EndJob(bool failed)
{
    if (m_mode == LogOff)
        return {};
    // A job ended by a page that completed inside a print call holds labels
    // of that call: count it here, not in the job that follows.
    if (m_inCall && !m_callCounted) {
        ++m_quantity;
        m_callCounted = true;
    }
    // The job is over: the call's count stays in it whatever the call does next.
    m_callInJob = false;
    if (failed)
        return {};
    // The log the system store names binds: a job it cannot hold stops the run, said once by
    // the caller with what was sent. Any other log is warned of, and printing goes on.
    if (m_enforced) {
        QString why;
        const platform::WaitCursor wait;
        if (!openDatabase(&why) || !writeJobRow(&why))
            return QCoreApplication::translate("CPrintLog",
                                               "the print log %1 cannot take the job's row: %2.")
                .arg(QDir::toNativeSeparators(m_databasePath), why);
        return {};
    }
    if (!OpenDatabase())
        return {};
    const platform::WaitCursor wait;
    QString why;
    if (!writeJobRow(&why))
        showDatabaseError(m_databasePath, why);
    return {};
}

QString CPrintLog::timeText() const
{
    return QCoreApplication::translate("CPrintLog", "its statements ran longer than %1 s")
        .arg(m_statementSeconds);
}

bool CPrintLog::writeJobRow(QString* why)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const platform::DatabaseFileDeadline deadline(db, m_statementSeconds);
    QSqlQuery q(db);
    bool ok = execRetrying([&] { return q.exec(QStringLiteral("BEGIN IMMEDIATE")); },
                           [&] { return q.lastError(); });
    if (!ok) {
        *why = deadline.expired() ? timeText() : errorText(q.lastError());
        return false;
    }
    ok = appendRow(why);
    // Old rows go with the new one, or neither: a purge that fails is shown, the row kept.
    if (ok && m_mode == LogAndPurge)
        purge();
    QSqlQuery end(db);
    if (ok && !end.exec(QStringLiteral("COMMIT"))) {
        ok = false;
        *why = errorText(end.lastError());
    }
    if (!ok) {
        QSqlQuery rollback(db);
        rollback.exec(QStringLiteral("ROLLBACK"));
        if (deadline.expired())
            *why = timeText();
    }
    return ok;
}

bool CPrintLog::IsOpen() const
{
    return m_open;
}

bool CPrintLog::OpenDatabase()
{
    // Without the SQLite driver nothing is logged, as without a database engine.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return false;
    QString why;
    if (openDatabase(&why))
        return true;
    showDatabaseError(m_databasePath, why);
    return false;
}

bool CPrintLog::openDatabase(QString* why)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        *why = QCoreApplication::translate("CPrintLog", "the SQLite driver is not installed");
        return false;
    }
    if (m_open)
        return true;
    if (m_databasePath.isEmpty())
        m_databasePath = platform::AdminStore::defaultPrintLogDatabase();

    const platform::WaitCursor wait;
    // The administrator's log is opened only as itself, never through a link: not even its
    // folder is made or written through one.
    std::optional<platform::SharedLogFile> shared;
    if (m_enforced) {
        shared.emplace(m_databasePath);
        if (!shared->checkFolders(why))
            return false;
    }
    const QString folder = QFileInfo(m_databasePath).absolutePath();
    QDir().mkpath(folder);
    if (!createLogFile(m_databasePath, folder, why))
        return false;
    if (shared && !shared->checkBefore(why))
        return false;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        // Only the log itself, never a file reached through its name or a pipe beside it; a
        // writer waits for another program's lock before giving up.
        const bool opened =
            platform::OpenDatabaseFile(db, m_databasePath, false, table::BusyTimeoutOption(), why);
        if (opened && shared && !shared->checkAfter(table::OpenedFile(db), why)) {
            db.close();
        } else if (opened) {
            const platform::DatabaseFileDeadline deadline(db, m_statementSeconds);
            // WAL lets the programs read while one writes; the setting stays
            // with the file. Another program may be switching it at the same
            // moment: a database already in WAL is done, a busy one is asked again.
            QSqlQuery wal(db);
            const auto inWal = [&] {
                return wal.exec(QStringLiteral("PRAGMA journal_mode")) && wal.next() &&
                       wal.value(0).toString().compare(QStringLiteral("wal"),
                                                       Qt::CaseInsensitive) == 0;
            };
            if (inWal() || execRetrying([&] { return wal.exec(table::kWalPragma); },
                                        [&] { return wal.lastError(); })) {
                wal.finish();
                ok = createTable(why);
            } else {
                *why = errorText(wal.lastError());
            }
            if (!ok && deadline.expired())
                *why = timeText();
        }
    }
    m_open = ok;
    if (!ok)
        CloseDatabase();
    return ok;
}

void CPrintLog::CloseDatabase()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_open = false;
}

bool CPrintLog::createTable(QString* why)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    const bool ok = execRetrying([&] { return q.exec(table::CreateStatement()); },
                                 [&] { return q.lastError(); });
    if (!ok)
        *why = errorText(q.lastError());
    return ok;
}

bool CPrintLog::tryWrite(QString* why)
{
    // First a committed write that changes nothing (the schema's user version written back as
    // it is), so a read-only file, a folder closed to the journal and a full disk all fail it.
    // Then a job's row, written as a job's is inside a transaction rolled back: a damaged page
    // the row would go to, or a table that refuses rows, fails it. The log's table alone is
    // then checked quickly, so a damaged page elsewhere in it is found before the first job.
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const platform::DatabaseFileDeadline deadline(db, m_statementSeconds);
    const auto failed = [&](const QString& text) {
        *why = deadline.expired() ? timeText() : text;
        return false;
    };
    QSqlQuery q(db);
    const bool written = execRetrying(
        [&] {
            if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
                return false;
            const qint64 version = q.value(0).toLongLong();
            q.finish();
            return q.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
        },
        [&] { return q.lastError(); });
    const bool begun =
        written && execRetrying([&] { return q.exec(QStringLiteral("BEGIN IMMEDIATE")); },
                                [&] { return q.lastError(); });
    if (!begun)
        return failed(errorText(q.lastError()));
    const bool inserted = appendRow(why);
    QSqlQuery rollback(db);
    if (!rollback.exec(QStringLiteral("ROLLBACK")) && inserted)
        return failed(errorText(rollback.lastError()));
    if (!inserted)
        return failed(*why);
    QSqlQuery check(db);
    QStringList problems;
    if (check.exec(QStringLiteral("PRAGMA main.quick_check(\"PrintLog\")"))) {
        while (check.next())
            problems << check.value(0).toString();
    } else {
        problems << errorText(check.lastError());
    }
    if (problems != QStringList{QStringLiteral("ok")})
        return failed(QCoreApplication::translate("CPrintLog", "its table is damaged (%1)")
                          .arg(problems.mid(0, 3).join(QStringLiteral("; "))));
    return true;
}

bool CPrintLog::appendRow(QString* why)
{
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (const QString damage = platform::OwnTableDamage(db, kTableName); !damage.isEmpty()) {
        *why = damage;
        return false;
    }
    QSqlQuery q(db);
    const bool ok =
        q.prepare(QStringLiteral("INSERT INTO \"PrintLog\" "
                                 "(\"User\", \"Time\", \"Template\", \"Quantity\", \"Copies\", "
                                 "\"Printer\") VALUES (?, ?, ?, ?, ?, ?)")) &&
        [&] {
            q.addBindValue(fitText(m_user));
            q.addBindValue(m_time.toString(kTimeFormat));
            q.addBindValue(fitText(m_template));
            q.addBindValue(m_quantity);
            q.addBindValue(m_copies);
            q.addBindValue(fitText(m_printer));
            // A row is never dropped because another program writes just now.
            return execRetrying([&] { return q.exec(); }, [&] { return q.lastError(); });
        }();
    if (!ok)
        *why = errorText(q.lastError());
    return ok;
}

bool CPrintLog::purge()
{
    // Rows earlier than the cutoff go; a row exactly at it stays. A Time that
    // is no date (NULL, foreign text) is left alone.
    const QDateTime cutoff = now().addDays(-m_duration);
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    const bool ok = q.prepare(QStringLiteral(
                        "DELETE FROM \"PrintLog\" WHERE julianday(\"Time\") < julianday(?)")) &&
                    [&] {
                        q.addBindValue(cutoff.toString(kTimeFormat));
                        return q.exec();
                    }();
    if (!ok)
        showDatabaseError(m_databasePath, q.lastError());
    return ok;
}
