#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>

struct PostgresStatementCancel;
struct OdbcStatementCancel;
struct SqliteStatementDeadline;

class QSqlQuery;

class StatementWait;

// How long a statement from a label, and the reading process's reading of a
// file, may run, in seconds: 60, or what TAVELLE_STATEMENT_SECONDS gives
// (tests set a short limit); read once.
int StatementSeconds();

// "the statement of the label's link ran longer than N s".
QString StatementTimeText();

// "Loading the label's data was cancelled."
QString StatementCancelledText();

// Whether db is a PostgreSQL server: Qt's own driver, or the server's ODBC
// driver (the one driver of a server that runs in the programs).
bool IsPostgresConnection(const QSqlDatabase& db);

// Bounds one statement from a label on a link's connection while it lives:
// on SQLite a thread of its own interrupts it at the limit (SQLite ends it
// after the step that runs), each step is bounded (the length of a value, and
// the functions whose one call could run on for minutes replaced by ones
// that cannot: BoundSqliteFunctions), and a progress handler looks at the
// window's wait; on PostgreSQL (either driver) the server ends it
// (statement_timeout, set inside the caller's transaction), and a termination
// signal sends it a cancel request. Other drivers run unbounded. With a wait
// (a window's load), SQLite's progress handler also calls it, and the user's
// Cancel ends the statement at once.
class StatementLimit
{
public:
    explicit StatementLimit(const QSqlDatabase& db, StatementWait* wait = nullptr);
    ~StatementLimit();
    StatementLimit(const StatementLimit&) = delete;
    StatementLimit& operator=(const StatementLimit&) = delete;

    // The statement about to run, prepared: through ODBC a cancel request
    // names the statement, not the connection. The query outlives the limit.
    void Watch(const QSqlQuery& query);

    // Whether the statement ran into the limit: interrupted here, or ended
    // by the server with the error it failed with.
    bool Expired(const QSqlError& error) const;
    // Whether the user cancelled the wait for it.
    bool Cancelled() const { return m_cancelled; }

    // Asks the server to end the statement now (PostgreSQL; nothing on other
    // drivers, or through ODBC before Watch). May be called from another
    // thread while the statement runs: a window's Cancel while a worker
    // thread waits for the server.
    void SendCancel() const;

    // The progress handler's check (SQLite); public for the C callback.
    bool Check();

private:
    void* m_sqlite = nullptr;
    std::chrono::steady_clock::time_point m_deadline;
    std::atomic<bool> m_expired = false;
    bool m_postgres = false;
    StatementWait* m_wait = nullptr;
    bool m_cancelled = false;
    std::unique_ptr<PostgresStatementCancel> m_cancel;
    std::unique_ptr<OdbcStatementCancel> m_odbc;
    std::unique_ptr<SqliteStatementDeadline> m_sqliteDeadline;
};

// Lets SQLite hold up to bytes for all its connections, when that is more than it may
// already: the reading process's own limit, in that process only.
void RaiseSqliteHeapLimit(long long bytes);

// Replaces on an SQLite connection (a sqlite3*) the functions one call of
// which may run far longer than a statement may: instr and replace by ones
// that search in linear time; like and glob by ones that refuse a text and
// pattern whose comparison could take more than about a second ("LIKE or
// GLOB pattern too complex"); trim, ltrim and rtrim with their set of
// characters by ones that look each character up once. Results are SQLite's
// own. False when SQLite refused to register them.
bool BoundSqliteFunctions(void* sqlite);
