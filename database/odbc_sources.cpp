#include "odbc_sources.h"

#include "platform/library_sonames.h"
#include "platform/loaded_library.h"

#include <QByteArray>
#include <QList>
#include <QPair>

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

namespace {

// unixODBC's functions; without it there are no data sources or drivers to
// list.
struct UnixOdbc
{
    decltype(&::SQLAllocHandle) SQLAllocHandle;
    decltype(&::SQLSetEnvAttr) SQLSetEnvAttr;
    decltype(&::SQLFreeHandle) SQLFreeHandle;
    decltype(&::SQLDataSources) SQLDataSources;
    decltype(&::SQLDrivers) SQLDrivers;
};

const UnixOdbc* unixOdbc()
{
    static const platform::LibraryFunctions<UnixOdbc> functions(
        library_sonames::kUnixOdbc, [](platform::LoadedLibrary& library, UnixOdbc& f) {
            TAVELLE_RESOLVE(library, f, SQLAllocHandle);
            TAVELLE_RESOLVE(library, f, SQLSetEnvAttr);
            TAVELLE_RESOLVE(library, f, SQLFreeHandle);
            TAVELLE_RESOLVE(library, f, SQLDataSources);
            TAVELLE_RESOLVE(library, f, SQLDrivers);
        });
    return functions.get(nullptr);
}

// SQLDataSources or SQLDrivers, which take the same arguments.
using Listing = decltype(UnixOdbc::SQLDrivers) UnixOdbc::*;

// One environment handle for a listing, freed on every path.
class OdbcEnvironment
{
public:
    explicit OdbcEnvironment(const UnixOdbc& odbc) : m_odbc(odbc)
    {
        if (!SQL_SUCCEEDED(odbc.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env))) {
            m_env = SQL_NULL_HENV;
            return;
        }
        if (!SQL_SUCCEEDED(odbc.SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION,
                                              reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
            odbc.SQLFreeHandle(SQL_HANDLE_ENV, m_env);
            m_env = SQL_NULL_HENV;
        }
    }
    ~OdbcEnvironment()
    {
        if (m_env != SQL_NULL_HENV)
            m_odbc.SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    OdbcEnvironment(const OdbcEnvironment&) = delete;
    OdbcEnvironment& operator=(const OdbcEnvironment&) = delete;
    SQLHENV handle() const { return m_env; }

private:
    const UnixOdbc& m_odbc;
    SQLHENV m_env = SQL_NULL_HENV;
};

// Each entry of a listing call (SQLDataSources or SQLDrivers) until it
// reports no more: its name and its detail text (a data source's driver; a
// driver's attributes, "Key=value" each ending in a null character). None
// without unixODBC.
QList<QPair<QString, QByteArray>> listEntries(Listing call)
{
    QList<QPair<QString, QByteArray>> entries;
    const UnixOdbc* odbc = unixOdbc();
    if (!odbc)
        return entries;
    const auto fetch = odbc->*call;
    OdbcEnvironment env(*odbc);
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

// unixODBC's reader of odbc.ini; without it no data source's settings.
struct UnixOdbcInst
{
    decltype(&::SQLGetPrivateProfileString) SQLGetPrivateProfileString;
};

const UnixOdbcInst* unixOdbcInst()
{
    static const platform::LibraryFunctions<UnixOdbcInst> functions(
        library_sonames::kUnixOdbcInst, [](platform::LoadedLibrary& library, UnixOdbcInst& f) {
            TAVELLE_RESOLVE(library, f, SQLGetPrivateProfileString);
        });
    return functions.get(nullptr);
}

// The value of key in a data source's odbc.ini entry (the user's, else the
// system's); null when the entry gives none.
QString dataSourceValue(const QString& dataSource, const char* key)
{
    const UnixOdbcInst* inst = unixOdbcInst();
    if (!inst)
        return QString();
    const QByteArray section = dataSource.toLocal8Bit();
    char value[4096] = {};
    const int n = inst->SQLGetPrivateProfileString(section.constData(), key, "", value,
                                                   int(sizeof value), "odbc.ini");
    if (n <= 0 || value[0] == '\0')
        return QString();
    return QString::fromLocal8Bit(value, qMin<int>(n, int(sizeof value) - 1));
}

QStringList listNames(Listing call)
{
    QStringList names;
    for (const auto& entry : listEntries(call))
        names << entry.first;
    return names;
}

} // namespace

QStringList OdbcDataSources()
{
    return listNames(&UnixOdbc::SQLDataSources);
}

QStringList OdbcDrivers()
{
    return listNames(&UnixOdbc::SQLDrivers);
}

OdbcRegistry OdbcRegistry::System()
{
    OdbcRegistry registry;
    for (const auto& [name, attributes] : listEntries(&UnixOdbc::SQLDrivers)) {
        QString library;
        for (const QByteArray& pair : attributes.split('\0'))
            if (pair.startsWith("Driver="))
                library = QString::fromLocal8Bit(pair.mid(7));
        registry.drivers.insert(name, library);
    }
    for (const auto& [name, driver] : listEntries(&UnixOdbc::SQLDataSources)) {
        registry.dataSources.insert(name, QString::fromLocal8Bit(driver));
        const QString database = dataSourceValue(name, "Database");
        if (!database.isNull())
            registry.dataSourceDatabases.insert(name, database);
    }
    return registry;
}
