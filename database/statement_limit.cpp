#include "statement_limit.h"

#include "statement_wait.h"

#include "platform/termination.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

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

} // namespace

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
    } else if (db.driverName() == QLatin1String("QPSQL")) {
        m_postgres = true;
        QSqlQuery timeout(db);
        timeout.exec(QStringLiteral("SET LOCAL statement_timeout = %1")
                         .arg(qint64(StatementSeconds()) * 1000));
    }
}

StatementLimit::~StatementLimit()
{
    if (m_sqlite)
        sqlite3_progress_handler(static_cast<sqlite3*>(m_sqlite), 0, nullptr, nullptr);
    if (m_wait)
        m_wait->Done();
}

bool StatementLimit::Expired(const QSqlError& error) const
{
    // PostgreSQL's query_canceled, which statement_timeout raises.
    return m_expired || (m_postgres && error.nativeErrorCode() == QLatin1String("57014"));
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
