#include "odbc_sources.h"

#include <QByteArray>
#include <QList>
#include <QPair>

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

// Each entry of a listing call (SQLDataSources or SQLDrivers) until it
// reports no more: its name and its detail text (a data source's driver; a
// driver's attributes, "Key=value" each ending in a null character).
template <typename Fetch> QList<QPair<QString, QByteArray>> listEntries(Fetch fetch)
{
    QList<QPair<QString, QByteArray>> entries;
    OdbcEnvironment env;
    if (env.handle() == SQL_NULL_HENV)
        return entries;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    SQLCHAR name[512];
    SQLCHAR detail[4096];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT detailLength = 0;
    for (;;) {
        const SQLRETURN r = fetch(env.handle(), direction, name, SQLSMALLINT(sizeof name),
                                  &nameLength, detail, SQLSMALLINT(sizeof detail), &detailLength);
        if (!SQL_SUCCEEDED(r))
            break;
        const auto length = qMin<int>(nameLength, int(sizeof name) - 1);
        const auto detailSize = qBound<int>(0, detailLength, int(sizeof detail) - 1);
        if (length > 0)
            entries.append({QString::fromLocal8Bit(reinterpret_cast<const char*>(name), length),
                            QByteArray(reinterpret_cast<const char*>(detail), detailSize)});
        direction = SQL_FETCH_NEXT;
    }
    return entries;
}

template <typename Fetch> QStringList listNames(Fetch fetch)
{
    QStringList names;
    for (const auto& entry : listEntries(fetch))
        names << entry.first;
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

OdbcRegistry OdbcRegistry::System()
{
    OdbcRegistry registry;
    for (const auto& [name, attributes] : listEntries(SQLDrivers)) {
        QString library;
        for (const QByteArray& pair : attributes.split('\0'))
            if (pair.startsWith("Driver="))
                library = QString::fromLocal8Bit(pair.mid(7));
        registry.drivers.insert(name, library);
    }
    for (const auto& [name, driver] : listEntries(SQLDataSources))
        registry.dataSources.insert(name, QString::fromLocal8Bit(driver));
    return registry;
}
