#include "platform/database_file.h"

#include "platform/termination.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

BeforeDatabaseOpen theBeforeDatabaseOpenHook = nullptr;

// text with the file's name for %1.
QString databaseFileText(const char* text, const QString& path)
{
    return QCoreApplication::translate("platform::DatabaseFile", text)
        .arg(QDir::toNativeSeparators(path));
}

// "Cannot open <file>: <reason>".
QString cannotOpenDatabaseText(const QString& path, const QString& reason)
{
    return QCoreApplication::translate("platform::DatabaseFile", "Cannot open %1: %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

bool refuseDatabaseFile(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

// The connection's SQLite handle; null when db is not an open SQLite connection.
sqlite3* sqliteHandleOf(const QSqlDatabase& db)
{
    if (!db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

struct DatabaseFileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
};

// The name itself, not followed and not waited on: a regular file with one name.
bool checkDatabaseName(const QString& path, DatabaseFileIdentity* checked, QString* why)
{
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do
        fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP)
            return refuseDatabaseFile(why, databaseFileText("%1 is a symbolic link", path));
        return refuseDatabaseFile(
            why, cannotOpenDatabaseText(path, QString::fromLocal8Bit(std::strerror(error))));
    }
    struct stat st
    {
    };
    const bool looked = ::fstat(fd, &st) == 0;
    // Closed before SQLite takes its locks: closing a descriptor of the file later would drop
    // them.
    ::close(fd);
    if (!looked || !S_ISREG(st.st_mode))
        return refuseDatabaseFile(why, databaseFileText("%1 is not a file", path));
    if (st.st_nlink != 1)
        return refuseDatabaseFile(why, databaseFileText("%1 has other names (hard links)", path));
    checked->device = st.st_dev;
    checked->inode = st.st_ino;
    return true;
}

// SQLite opened the file checked, under the name checked.
bool checkOpenedDatabase(const QSqlDatabase& db, const QString& expected,
                         const DatabaseFileIdentity& checked, QString* why)
{
    sqlite3* handle = sqliteHandleOf(db);
    if (!handle)
        return refuseDatabaseFile(why, databaseFileText("%1 was not opened by SQLite", expected));
    // SQLite resolves the links of a path before it opens it: another name means a link
    // stood in the file's place when it opened.
    const char* opened = sqlite3_db_filename(handle, "main");
    if (!opened || QFile::decodeName(opened) != expected)
        return refuseDatabaseFile(why, databaseFileText("%1 is a symbolic link", expected));
    // SQLite's own handle is on the file that now has the name (not moved) ...
    int moved = 1;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK ||
        moved != 0)
        return refuseDatabaseFile(
            why, databaseFileText("%1 was replaced while it was opened", expected));
    // ... which is the file checked, still of one name.
    struct stat now
    {
    };
    if (::lstat(QFile::encodeName(expected).constData(), &now) != 0 || !S_ISREG(now.st_mode) ||
        now.st_dev != checked.device || now.st_ino != checked.inode)
        return refuseDatabaseFile(
            why, databaseFileText("%1 was replaced while it was opened", expected));
    if (now.st_nlink != 1)
        return refuseDatabaseFile(why,
                                  databaseFileText("%1 has other names (hard links)", expected));
    return true;
}

} // namespace

bool CheckDatabaseSideFiles(const QString& path, QString* why)
{
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString side = path + QLatin1String(suffix);
        struct stat st
        {
        };
        // Not followed: SQLite would write through a link to another file.
        if (::lstat(QFile::encodeName(side).constData(), &st) != 0)
            continue;
        if (!S_ISREG(st.st_mode))
            return refuseDatabaseFile(why, databaseFileText("%1 is not a file", side));
        if (st.st_nlink != 1)
            return refuseDatabaseFile(why,
                                      databaseFileText("%1 has other names (hard links)", side));
    }
    return true;
}

bool OpenDatabaseFile(QSqlDatabase& db, const QString& path, bool readOnly, const QString& options,
                      QString* why)
{
    if (path.isEmpty())
        return refuseDatabaseFile(
            why, QCoreApplication::translate("platform::DatabaseFile", "No file is named."));
    // The name as SQLite will give it back: its folder's links resolved, its own not.
    const QFileInfo info(QFileInfo(path).absoluteFilePath());
    const QString folder = QFileInfo(info.path()).canonicalFilePath();
    if (folder.isEmpty())
        return refuseDatabaseFile(
            why, cannotOpenDatabaseText(path, QString::fromLocal8Bit(std::strerror(ENOENT))));
    const QString expected =
        (folder == QLatin1String("/") ? folder : folder + QLatin1Char('/')) + info.fileName();
    DatabaseFileIdentity checked;
    if (!CheckDatabaseSideFiles(expected, why) || !checkDatabaseName(expected, &checked, why))
        return false;
    if (theBeforeDatabaseOpenHook)
        theBeforeDatabaseOpenHook(QFile::encodeName(expected).constData());
    QUrl uri = QUrl::fromLocalFile(expected);
    uri.setQuery(readOnly ? QStringLiteral("mode=ro") : QStringLiteral("mode=rw"));
    db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
    QString connectOptions = QStringLiteral("QSQLITE_OPEN_URI");
    if (readOnly)
        connectOptions += QStringLiteral(";QSQLITE_OPEN_READONLY");
    if (!options.isEmpty())
        connectOptions += QLatin1Char(';') + options;
    db.setConnectOptions(connectOptions);
    if (!db.open()) {
        const QString text = db.lastError().text().trimmed();
        db.close();
        return refuseDatabaseFile(why, cannotOpenDatabaseText(expected, text));
    }
    // SQLite reads the file, its journal and its WAL at the first statement: the side files
    // are looked at again just before.
    if (!checkOpenedDatabase(db, expected, checked, why) ||
        !CheckDatabaseSideFiles(expected, why)) {
        db.close();
        return false;
    }
    return true;
}

QString OwnTableDamage(const QSqlDatabase& db, const QString& table)
{
    // The schema's own rows for the name and for what hangs on it; an index is no damage.
    QSqlQuery q(db);
    if (!q.prepare(
            QStringLiteral("SELECT \"type\", \"name\", \"sql\" FROM \"main\".\"sqlite_master\" "
                           "WHERE \"name\" = ? COLLATE NOCASE OR "
                           "(\"tbl_name\" = ? COLLATE NOCASE AND \"type\" = 'trigger') "
                           "ORDER BY \"type\" = 'trigger', \"name\"")))
        return q.lastError().text();
    q.addBindValue(table);
    q.addBindValue(table);
    if (!q.exec())
        return q.lastError().text();
    while (q.next()) {
        const QString type = q.value(0).toString();
        const QString name = q.value(1).toString();
        if (type == QLatin1String("trigger"))
            return QCoreApplication::translate("platform::DatabaseFile",
                                               "the trigger \"%1\" is on its table \"%2\"")
                .arg(name, table);
        if (type == QLatin1String("view"))
            return QCoreApplication::translate("platform::DatabaseFile",
                                               "its table \"%1\" is a view")
                .arg(table);
        // A virtual table is a table to the schema: its statement tells it.
        const QString sql = q.value(2).toString().simplified();
        if (type == QLatin1String("table") &&
            sql.startsWith(QLatin1String("CREATE VIRTUAL TABLE"), Qt::CaseInsensitive))
            return QCoreApplication::translate("platform::DatabaseFile",
                                               "its table \"%1\" is a virtual table")
                .arg(table);
    }
    return {};
}

struct DatabaseFileDeadline::Watcher
{
    Watcher(sqlite3* db, std::chrono::steady_clock::time_point deadline)
        : db(db), deadline(deadline)
    {
        thread = std::thread([this] { watch(); });
    }
    ~Watcher()
    {
        {
            const std::lock_guard lock(mutex);
            stop = true;
        }
        woken.notify_one();
        thread.join();
    }
    void watch()
    {
        std::unique_lock lock(mutex);
        while (!stop) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline || TerminationSignal()) {
                expired = now >= deadline;
                sqlite3_interrupt(db);
                return;
            }
            woken.wait_for(lock, std::min<std::chrono::steady_clock::duration>(
                                     deadline - now, std::chrono::milliseconds(100)));
        }
    }

    sqlite3* const db;
    const std::chrono::steady_clock::time_point deadline;
    std::mutex mutex;
    std::condition_variable woken;
    bool stop = false;
    std::atomic<bool> expired = false;
    std::thread thread;
};

DatabaseFileDeadline::DatabaseFileDeadline(const QSqlDatabase& db, int seconds)
{
    if (sqlite3* handle = sqliteHandleOf(db))
        m_watcher = std::make_unique<Watcher>(handle, std::chrono::steady_clock::now() +
                                                          std::chrono::seconds(seconds));
}

DatabaseFileDeadline::~DatabaseFileDeadline() = default;

bool DatabaseFileDeadline::expired() const
{
    return m_watcher && m_watcher->expired;
}

void SetBeforeDatabaseOpenForTests(BeforeDatabaseOpen hook)
{
    theBeforeDatabaseOpenHook = hook;
}

} // namespace platform
