#include "statement_limit.h"

#include "statement_wait.h"

#include "platform/library_sonames.h"
#include "platform/loaded_library.h"
#include "platform/termination.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

#include <libpq-fe.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

constexpr int kDefaultStatementSeconds = 60;
// The longest text or blob a statement may make, and what SQLite may hold in
// all: a statement that grows a value without end fails instead of taking the
// machine's memory, and one step over the longest value (a copy, a search, a
// printf width) ends in well under a second.
constexpr int kStatementLength = 64 << 20;
constexpr sqlite3_int64 kSqliteHeap = sqlite3_int64(1) << 30;
// Virtual machine steps between two looks at the window's wait; the clock
// has a thread of its own.
constexpr int kProgressSteps = 10000;
constexpr int kProgressStepsWaiting = 100;
// How often the thread that ends a statement at the limit looks for a
// termination signal.
constexpr auto kSqliteSignalEvery = std::chrono::milliseconds(100);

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

// Ends an SQLite statement at the limit from a thread of its own: SQLite
// looks at the interruption between any two steps, where a progress handler
// runs only every so many, each of which may take long on long values.
struct SqliteStatementDeadline
{
    SqliteStatementDeadline(sqlite3* db, std::chrono::steady_clock::time_point deadline,
                            std::atomic<bool>* expired)
        : db(db), deadline(deadline), expired(expired)
    {
        watcher = std::thread([this] { Watch(); });
    }
    ~SqliteStatementDeadline()
    {
        {
            const std::lock_guard lock(mutex);
            stop = true;
        }
        woken.notify_one();
        watcher.join();
    }
    SqliteStatementDeadline(const SqliteStatementDeadline&) = delete;
    SqliteStatementDeadline& operator=(const SqliteStatementDeadline&) = delete;

    void Watch()
    {
        std::unique_lock lock(mutex);
        while (!stop) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) {
                expired->store(true);
                sqlite3_interrupt(db);
                return;
            }
            if (platform::TerminationSignal()) {
                sqlite3_interrupt(db);
                return;
            }
            woken.wait_for(lock, std::min<std::chrono::steady_clock::duration>(deadline - now,
                                                                               kSqliteSignalEvery));
        }
    }

    sqlite3* const db;
    const std::chrono::steady_clock::time_point deadline;
    std::atomic<bool>* const expired;
    std::mutex mutex;
    std::condition_variable woken;
    bool stop = false;
    std::thread watcher;
};

namespace {

// The most a LIKE, GLOB or trim may compare in one call (text length times
// pattern length, SQLite's matcher at its worst): about a second.
constexpr qint64 kBoundedFunctionWork = qint64(1) << 28;

bool isUtf8Continuation(unsigned char c)
{
    return (c & 0xc0) == 0x80;
}

// instr(X, Y) as SQLite's, found by glibc's memmem (linear time) rather than
// a comparison at every position.
void boundedInstr(sqlite3_context* context, int, sqlite3_value** argv)
{
    const int haystackType = sqlite3_value_type(argv[0]);
    const int needleType = sqlite3_value_type(argv[1]);
    if (haystackType == SQLITE_NULL || needleType == SQLITE_NULL)
        return;
    sqlite3_value* haystackValue = argv[0];
    sqlite3_value* needleValue = argv[1];
    sqlite3_value* copies[2] = {nullptr, nullptr};
    const auto done = [&copies] {
        sqlite3_value_free(copies[0]);
        sqlite3_value_free(copies[1]);
    };
    if (sqlite3_value_bytes(needleValue) <= 0) {
        sqlite3_result_int(context, 1);
        return;
    }
    const unsigned char* haystack;
    const unsigned char* needle;
    bool text = true;
    if (haystackType == SQLITE_BLOB && needleType == SQLITE_BLOB) {
        haystack = static_cast<const unsigned char*>(sqlite3_value_blob(haystackValue));
        needle = static_cast<const unsigned char*>(sqlite3_value_blob(needleValue));
        text = false;
    } else {
        // A blob beside a text is compared as text, on copies as SQLite does.
        if (haystackType == SQLITE_BLOB || needleType == SQLITE_BLOB) {
            copies[0] = haystackValue = sqlite3_value_dup(argv[0]);
            copies[1] = needleValue = sqlite3_value_dup(argv[1]);
            if (!haystackValue || !needleValue) {
                done();
                sqlite3_result_error_nomem(context);
                return;
            }
        }
        haystack = sqlite3_value_text(haystackValue);
        needle = sqlite3_value_text(needleValue);
    }
    const int haystackBytes = sqlite3_value_bytes(haystackValue);
    const int needleBytes = sqlite3_value_bytes(needleValue);
    if (!needle || (haystackBytes > 0 && !haystack)) {
        done();
        sqlite3_result_error_nomem(context);
        return;
    }
    qint64 position = 0;
    if (needleBytes <= haystackBytes) {
        // SQLite steps over whole characters: a needle that begins inside one
        // matches only at the start.
        if (text && isUtf8Continuation(needle[0])) {
            position = std::memcmp(haystack, needle, size_t(needleBytes)) == 0 ? 1 : 0;
        } else if (const void* found =
                       ::memmem(haystack, size_t(haystackBytes), needle, size_t(needleBytes))) {
            const auto* at = static_cast<const unsigned char*>(found);
            position = 1;
            if (text) {
                for (const unsigned char* c = haystack + 1; c <= at; ++c)
                    if (!isUtf8Continuation(*c))
                        ++position;
            } else {
                position += at - haystack;
            }
        }
    }
    done();
    sqlite3_result_int64(context, position);
}

// replace(X, Y, Z) as SQLite's, each occurrence found by memmem.
void boundedReplace(sqlite3_context* context, int, sqlite3_value** argv)
{
    const unsigned char* in = sqlite3_value_text(argv[0]);
    if (!in)
        return;
    const qint64 inBytes = sqlite3_value_bytes(argv[0]);
    const unsigned char* pattern = sqlite3_value_text(argv[1]);
    if (!pattern)
        return;
    if (pattern[0] == 0) {
        sqlite3_result_value(context, argv[0]);
        return;
    }
    const qint64 patternBytes = sqlite3_value_bytes(argv[1]);
    const unsigned char* with = sqlite3_value_text(argv[2]);
    if (!with)
        return;
    const qint64 withBytes = sqlite3_value_bytes(argv[2]);
    const qint64 most = sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LENGTH, -1);
    std::string out;
    const unsigned char* at = in;
    const unsigned char* const end = in + inBytes;
    for (;;) {
        const void* found = ::memmem(at, size_t(end - at), pattern, size_t(patternBytes));
        const unsigned char* until = found ? static_cast<const unsigned char*>(found) : end;
        if (qint64(out.size()) + (until - at) + (found ? withBytes : 0) > most) {
            sqlite3_result_error_toobig(context);
            return;
        }
        out.append(reinterpret_cast<const char*>(at), size_t(until - at));
        if (!found)
            break;
        out.append(reinterpret_cast<const char*>(with), size_t(withBytes));
        at = until + patternBytes;
    }
    sqlite3_result_text64(context, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// like(P, X[, E]) and glob(P, X) as SQLite's default ones (LIKE folds ASCII
// letters), through SQLite's own matcher, refused when the text and pattern
// are so long that the match could run for minutes.
void boundedMatch(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    const bool glob = sqlite3_user_data(context) != nullptr;
    const unsigned char* pattern = sqlite3_value_text(argv[0]);
    const unsigned char* value = sqlite3_value_text(argv[1]);
    const qint64 patternBytes = sqlite3_value_bytes(argv[0]);
    sqlite3* db = sqlite3_context_db_handle(context);
    if (patternBytes > sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    unsigned int escape = 0;
    if (argc == 3) {
        const unsigned char* e = sqlite3_value_text(argv[2]);
        if (!e)
            return;
        const QString escapeText = QString::fromUtf8(reinterpret_cast<const char*>(e));
        if (escapeText.toUcs4().size() != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = escapeText.toUcs4().front();
    }
    if (!pattern || !value)
        return;
    const qint64 valueBytes = sqlite3_value_bytes(argv[1]);
    if (valueBytes * patternBytes > kBoundedFunctionWork) {
        sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    const char* p = reinterpret_cast<const char*>(pattern);
    const char* v = reinterpret_cast<const char*>(value);
    sqlite3_result_int(context,
                       (glob ? sqlite3_strglob(p, v) : sqlite3_strlike(p, v, escape)) == 0);
}

// trim, ltrim and rtrim with a set of characters as SQLite's: the set's
// characters looked up by their bytes (the first of the set that matches
// wins, as in SQLite's scan of the set), where SQLite compares each with the
// whole set.
void boundedTrim(sqlite3_context* context, int, sqlite3_value** argv)
{
    const int sides = int(reinterpret_cast<quintptr>(sqlite3_user_data(context)));
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    const unsigned char* in = sqlite3_value_text(argv[0]);
    if (!in)
        return;
    qint64 inBytes = sqlite3_value_bytes(argv[0]);
    const unsigned char* set = sqlite3_value_text(argv[1]);
    if (!set)
        return;
    // The set's characters in SQLite's reading: a byte and the continuation
    // bytes after it. Each by its bytes, with its place in the set.
    QHash<QByteArray, int> places;
    QList<int> lengths;
    int count = 0;
    for (const unsigned char* z = set; *z; ++count) {
        const unsigned char* start = z;
        if (*(z++) >= 0xc0)
            while (isUtf8Continuation(*z))
                ++z;
        // SQLite keeps a character's length in a byte.
        const int length = int(quint8(z - start));
        const QByteArray key(reinterpret_cast<const char*>(start), length);
        if (!places.contains(key))
            places.insert(key, count);
        if (!lengths.contains(length))
            lengths.append(length);
    }
    if (lengths.size() > 8 && inBytes * count > kBoundedFunctionWork) {
        sqlite3_result_error(context, "trim: the set of characters is too complex", -1);
        return;
    }
    // The length of the set's first character that matches at (or, from the
    // right, ends at) the given place; 0 when none.
    const auto matched = [&](qint64 from, bool left) {
        int best = count;
        int bestLength = 0;
        for (int length : lengths) {
            if (length > inBytes)
                continue;
            const char* at = reinterpret_cast<const char*>(left ? in + from : in + from - length);
            const auto it = places.constFind(QByteArray::fromRawData(at, length));
            if (it != places.cend() && it.value() < best) {
                best = it.value();
                bestLength = length;
            }
        }
        return bestLength;
    };
    if (count > 0) {
        if (sides & 1)
            while (inBytes > 0) {
                const int length = matched(0, true);
                if (length == 0)
                    break;
                in += length;
                inBytes -= length;
            }
        if (sides & 2)
            while (inBytes > 0) {
                const int length = matched(inBytes, false);
                if (length == 0)
                    break;
                inBytes -= length;
            }
    }
    sqlite3_result_text64(context, reinterpret_cast<const char*>(in), quint64(inBytes),
                          SQLITE_TRANSIENT, SQLITE_UTF8);
}

} // namespace

bool BoundSqliteFunctions(void* sqlite)
{
    auto* db = static_cast<sqlite3*>(sqlite);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    const auto side = [](quintptr sides) { return reinterpret_cast<void*>(sides); };
    struct Bound
    {
        const char* name;
        int arguments;
        void* data;
        void (*function)(sqlite3_context*, int, sqlite3_value**);
    } const bound[] = {
        {"instr", 2, nullptr, boundedInstr}, {"replace", 3, nullptr, boundedReplace},
        {"like", 2, nullptr, boundedMatch},  {"like", 3, nullptr, boundedMatch},
        {"glob", 2, side(1), boundedMatch},  {"trim", 2, side(3), boundedTrim},
        {"ltrim", 2, side(1), boundedTrim},  {"rtrim", 2, side(2), boundedTrim},
    };
    bool ok = true;
    for (const Bound& b : bound)
        ok = sqlite3_create_function_v2(db, b.name, b.arguments, flags, b.data, b.function, nullptr,
                                        nullptr, nullptr) == SQLITE_OK &&
             ok;
    return ok;
}

void RaiseSqliteHeapLimit(long long bytes)
{
    const sqlite3_int64 now = sqlite3_hard_heap_limit64(-1);
    if (now < sqlite3_int64(bytes))
        sqlite3_hard_heap_limit64(std::max(sqlite3_int64(bytes), kSqliteHeap));
}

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
        // Registered again for each statement: a connection opened for a
        // label gets them before its first one. SQLite refuses while another
        // statement of the connection runs, when they are in place already.
        BoundSqliteFunctions(handle);
        sqlite3_progress_handler(handle, wait ? kProgressStepsWaiting : kProgressSteps,
                                 statementProgress, this);
        m_sqliteDeadline =
            std::make_unique<SqliteStatementDeadline>(handle, m_deadline, &m_expired);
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
    m_sqliteDeadline.reset();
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
