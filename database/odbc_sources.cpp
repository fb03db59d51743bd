#include "odbc_sources.h"

#include <sql.h>
#include <sqlext.h>

namespace {

// One environment handle for a listing, freed on every path.
class OdbcEnvironment
{
public:
    OdbcEnvironment()
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env))) {
            m_env = SQL_NULL_HENV;
            return;
        }
        if (!SQL_SUCCEEDED(SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION,
                                         reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
            SQLFreeHandle(SQL_HANDLE_ENV, m_env);
            m_env = SQL_NULL_HENV;
        }
    }
    ~OdbcEnvironment()
    {
        if (m_env != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    OdbcEnvironment(const OdbcEnvironment&) = delete;
    OdbcEnvironment& operator=(const OdbcEnvironment&) = delete;
    SQLHENV handle() const { return m_env; }

private:
    SQLHENV m_env = SQL_NULL_HENV;
};

// The first column of a listing call (SQLDataSources or SQLDrivers) until
// it reports no more entries.
template <typename Fetch> QStringList listNames(Fetch fetch)
{
    QStringList names;
    OdbcEnvironment env;
    if (env.handle() == SQL_NULL_HENV)
        return names;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    SQLCHAR name[512];
    SQLCHAR detail[1024];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT detailLength = 0;
    for (;;) {
        const SQLRETURN r = fetch(env.handle(), direction, name, SQLSMALLINT(sizeof name),
                                  &nameLength, detail, SQLSMALLINT(sizeof detail), &detailLength);
        if (!SQL_SUCCEEDED(r))
            break;
        const auto length = qMin<int>(nameLength, int(sizeof name) - 1);
        if (length > 0)
            names << QString::fromLocal8Bit(reinterpret_cast<const char*>(name), length);
        direction = SQL_FETCH_NEXT;
    }
    return names;
}

} // namespace

QStringList OdbcDataSources()
{
    return listNames(SQLDataSources);
}

QStringList OdbcDrivers()
{
    return listNames(SQLDrivers);
}
