#include "statement_limit.h"

#include "statement_wait.h"

#include "platform/library_sonames.h"
#include "platform/loaded_library.h"
#include "platform/termination.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

#include <libpq-fe.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

namespace {

constexpr int kDefaultStatementSeconds = 60;
// The longest text or blob a statement may make, and what SQLite may hold in
// all: a statement that grows a value without end fails instead of taking the
// machine's memory.
constexpr int kStatementLength = 256 << 20;
constexpr sqlite3_int64 kSqliteHeap = sqlite3_int64(1) << 30;
// Virtual machine steps between two looks at the clock.
constexpr int kProgressSteps = 10000;

int statementProgress(void* limit)
{
    return static_cast<StatementLimit*>(limit)->Check() ? 0 : 1;
}

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    if (db.driverName() != QLatin1String("QSQLITE") || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// libpq's cancel request, from the library Qt's PostgreSQL driver loaded.
struct LibpqCancel
{
    decltype(&::PQgetCancel) PQgetCancel;
    decltype(&::PQcancel) PQcancel;
    decltype(&::PQfreeCancel) PQfreeCancel;
};

const LibpqCancel* libpqCancel()
{
    static const platform::LibraryFunctions<LibpqCancel> functions(
        library_sonames::kLibpq, [](platform::LoadedLibrary& library, LibpqCancel& f) {
            TAVELLE_RESOLVE(library, f, PQgetCancel);
            TAVELLE_RESOLVE(library, f, PQcancel);
            TAVELLE_RESOLVE(library, f, PQfreeCancel);
        });
    return functions.get(nullptr);
}

PGconn* postgresHandle(const QSqlDatabase& db)
{
    if (!db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // Qt names the type as the compiler does: PGconn is libpq's pg_conn.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

// unixODBC's functions for a statement of the server's ODBC driver, from the
// library Qt's ODBC driver loaded.
struct UnixOdbcStatement
{
    decltype(&::SQLGetInfo) SQLGetInfo;
    decltype(&::SQLCancel) SQLCancel;
    decltype(&::SQLGetDiagRec) SQLGetDiagRec;
};

const UnixOdbcStatement* unixOdbc()
{
    static const platform::LibraryFunctions<UnixOdbcStatement> functions(
        library_sonames::kUnixOdbc, [](platform::LoadedLibrary& library, UnixOdbcStatement& f) {
            TAVELLE_RESOLVE(library, f, SQLGetInfo);
            TAVELLE_RESOLVE(library, f, SQLCancel);
            TAVELLE_RESOLVE(library, f, SQLGetDiagRec);
        });
    return functions.get(nullptr);
}

// An ODBC handle (SQLHANDLE) as Qt's ODBC driver gives it, null otherwise.
SQLHANDLE odbcHandleOf(const QVariant& handle)
{
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return nullptr;
    return *static_cast<const SQLHANDLE*>(handle.constData());
}

bool isPostgresOdbc(const QSqlDatabase& db)
{
    if (db.driverName() != QLatin1String("QODBC") || !db.isOpen())
        return false;
    const UnixOdbcStatement* odbc = unixOdbc();
    SQLHANDLE connection = odbcHandleOf(db.driver()->handle());
    if (!odbc || !connection)
        return false;
    char name[64] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN r =
        odbc->SQLGetInfo(connection, SQL_DBMS_NAME, name, SQLSMALLINT(sizeof name), &length);
    return SQL_SUCCEEDED(r) && std::strcmp(name, "PostgreSQL") == 0;
}

// How often a statement on the server's ODBC driver is asked to end after a
// termination signal: one request sent before the statement reached the
// server is lost.
constexpr auto kOdbcCancelEvery = std::chrono::milliseconds(100);

} // namespace

// A statement on PostgreSQL's ODBC driver: the driver's cancel request names
// the statement. The driver manager is not safe in a signal handler, so a
// thread of its own sends it while a termination signal stands.
struct OdbcStatementCancel
{
    explicit OdbcStatementCancel(const UnixOdbcStatement* odbc) : odbc(odbc)
    {
        watcher = std::thread([this] { Watch(); });
    }
    ~OdbcStatementCancel()
    {
        {
            const std::lock_guard lock(mutex);
            stop = true;
            statement = nullptr;
        }
        woken.notify_one();
        watcher.join();
    }
    OdbcStatementCancel(const OdbcStatementCancel&) = delete;
    OdbcStatementCancel& operator=(const OdbcStatementCancel&) = delete;

    void Set(SQLHANDLE running)
    {
        const std::lock_guard lock(mutex);
        statement = running;
    }
    void Send()
    {
        const std::lock_guard lock(mutex);
        if (statement)
            odbc->SQLCancel(statement);
    }
    // The SQLSTATE the statement failed with.
    QString State()
    {
        const std::lock_guard lock(mutex);
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!statement || !SQL_SUCCEEDED(odbc->SQLGetDiagRec(SQL_HANDLE_STMT, statement, 1, state,
                                                             &native, nullptr, 0, &length)))
            return QString();
        return QString::fromLatin1(reinterpret_cast<const char*>(state));
    }
    void Watch()
    {
        std::unique_lock lock(mutex);
        while (!stop) {
            woken.wait_for(lock, kOdbcCancelEvery);
            if (!stop && statement && platform::TerminationSignal())
                odbc->SQLCancel(statement);
        }
    }

    const UnixOdbcStatement* const odbc;
    std::mutex mutex;
    std::condition_variable woken;
    SQLHANDLE statement = nullptr;
    bool stop = false;
    std::thread watcher;
};

// The cancel request of a PostgreSQL connection, sent from the termination
// signal's handler while the statement runs (libpq allows PQcancel there):
// otherwise the server would run the statement on after the program ended.
struct PostgresStatementCancel
{
    PostgresStatementCancel(const LibpqCancel* libpq, PGcancel* request)
        : libpq(libpq), request(request)
    {
        onSignal.emplace(&PostgresStatementCancel::Send, this);
    }
    ~PostgresStatementCancel()
    {
        onSignal.reset();
        libpq->PQfreeCancel(request);
    }
    PostgresStatementCancel(const PostgresStatementCancel&) = delete;
    PostgresStatementCancel& operator=(const PostgresStatementCancel&) = delete;

    static void Send(void* context)
    {
        const auto* cancel = static_cast<const PostgresStatementCancel*>(context);
        char error[256];
        cancel->libpq->PQcancel(cancel->request, error, int(sizeof error));
    }

    const LibpqCancel* const libpq;
    PGcancel* const request;
    std::optional<platform::CancelOnSignal> onSignal;
};

bool IsPostgresConnection(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QPSQL") || isPostgresOdbc(db);
}

int StatementSeconds()
{
    static const int seconds = [] {
        bool ok = false;
        const int given = qEnvironmentVariableIntValue("TAVELLE_STATEMENT_SECONDS", &ok);
        return ok && given > 0 ? given : kDefaultStatementSeconds;
    }();
    return seconds;
}

QString StatementTimeText()
{
    return QCoreApplication::translate("StatementLimit",
                                       "the statement of the label's link ran longer than %1 s")
        .arg(StatementSeconds());
}

QString StatementCancelledText()
{
    return QCoreApplication::translate("StatementLimit", "Loading the label's data was cancelled.");
}

StatementLimit::StatementLimit(const QSqlDatabase& db, StatementWait* wait)
    : m_deadline(std::chrono::steady_clock::now() + std::chrono::seconds(StatementSeconds())),
      m_wait(wait)
{
    if (sqlite3* handle = sqliteHandle(db)) {
        m_sqlite = handle;
        // The heap limit is the process's: set once, never lowered below
        // one already set.
        static const bool heapLimited = [] {
            if (sqlite3_hard_heap_limit64(-1) == 0)
                sqlite3_hard_heap_limit64(kSqliteHeap);
            return true;
        }();
        Q_UNUSED(heapLimited);
        sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, kStatementLength);
        sqlite3_progress_handler(handle, kProgressSteps, statementProgress, this);
    } else if (IsPostgresConnection(db)) {
        m_postgres = true;
        if (db.driverName() == QLatin1String("QPSQL")) {
            const LibpqCancel* libpq = libpqCancel();
            PGconn* connection = postgresHandle(db);
            if (PGcancel* request = libpq && connection ? libpq->PQgetCancel(connection) : nullptr)
                m_cancel = std::make_unique<PostgresStatementCancel>(libpq, request);
        } else if (const UnixOdbcStatement* odbc = unixOdbc()) {
            m_odbc = std::make_unique<OdbcStatementCancel>(odbc);
        }
        // A signal that came before the cancel was in place ends the
        // statement at once.
        QSqlQuery timeout(db);
        timeout.exec(QStringLiteral("SET LOCAL statement_timeout = %1")
                         .arg(platform::TerminationSignal() ? qint64(1)
                                                            : qint64(StatementSeconds()) * 1000));
    }
}

StatementLimit::~StatementLimit()
{
    if (m_sqlite)
        sqlite3_progress_handler(static_cast<sqlite3*>(m_sqlite), 0, nullptr, nullptr);
    if (m_wait)
        m_wait->Done();
}

void StatementLimit::Watch(const QSqlQuery& query)
{
    if (m_odbc && query.result())
        m_odbc->Set(odbcHandleOf(query.result()->handle()));
}

bool StatementLimit::Expired(const QSqlError& error) const
{
    if (m_expired)
        return true;
    if (!m_postgres || platform::TerminationSignal() || error.type() == QSqlError::NoError)
        return false;
    // PostgreSQL's query_canceled, which statement_timeout raises (and a
    // cancel request sent on a termination signal); Qt's ODBC driver gives
    // the driver's own number, the statement keeps the SQLSTATE.
    const QString state = m_odbc ? m_odbc->State() : error.nativeErrorCode();
    return state == QLatin1String("57014");
}

void StatementLimit::SendCancel() const
{
    if (m_cancel)
        PostgresStatementCancel::Send(m_cancel.get());
    if (m_odbc)
        m_odbc->Send();
}

bool StatementLimit::Check()
{
    // A termination signal ends the statement too (SQLite's own error).
    if (platform::TerminationSignal())
        return false;
    if (!m_expired && std::chrono::steady_clock::now() >= m_deadline)
        m_expired = true;
    // The window goes on answering; its Cancel ends the statement.
    if (!m_expired && !m_cancelled && m_wait && !m_wait->Waiting())
        m_cancelled = true;
    return !m_expired && !m_cancelled;
}
