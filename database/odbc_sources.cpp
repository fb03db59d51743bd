/*
 * Loads unixODBC at run time and uses it to list data sources and drivers and to copy a source's
 * tables into a staging sink. Both public lists and OdbcRegistry::System go through listEntries,
 * and the registry adds what odbc.ini and odbcinst.ini say of each entry. ReadOdbcTables opens one
 * OdbcReading, checks the driver's reported name, collects the table names and then streams each
 * table row by row. The function tables are static and shared by all calls, while handles belong
 * to objects that free them on return. Without unixODBC the lists are empty and a reading fails
 * with the loader's error.
 */
#include "odbc_sources.h"

#include "platform/library_sonames.h"
#include "platform/loaded_library.h"

#include "text_source.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>

#include <dlfcn.h>
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

namespace {

// unixODBC's functions; without it there are no data sources or drivers to
// list.
struct UnixOdbc
{
    // decltype takes just the type from the ODBC headers, so naming the functions here makes no
    // link-time reference to the library.
    decltype(&::SQLAllocHandle) SQLAllocHandle;
    decltype(&::SQLSetEnvAttr) SQLSetEnvAttr;
    decltype(&::SQLFreeHandle) SQLFreeHandle;
    decltype(&::SQLDataSources) SQLDataSources;
    decltype(&::SQLDrivers) SQLDrivers;
    // Reading a source's tables.
    decltype(&::SQLSetConnectAttr) SQLSetConnectAttr;
    decltype(&::SQLDriverConnect) SQLDriverConnect;
    decltype(&::SQLDisconnect) SQLDisconnect;
    decltype(&::SQLTables) SQLTables;
    decltype(&::SQLFetch) SQLFetch;
    decltype(&::SQLGetData) SQLGetData;
    decltype(&::SQLExecDirect) SQLExecDirect;
    decltype(&::SQLNumResultCols) SQLNumResultCols;
    decltype(&::SQLDescribeCol) SQLDescribeCol;
    decltype(&::SQLGetDiagRec) SQLGetDiagRec;
    decltype(&::SQLGetInfo) SQLGetInfo;
};

const UnixOdbc* unixOdbc(QString* error = nullptr)
{
    // One static table serves the whole process, and C++ initialises it once even when threads
    // race to the first call. Callers must test the result for null before using a field.
    static const platform::LibraryFunctions<UnixOdbc> functions(
        library_sonames::kUnixOdbc, [](platform::LoadedLibrary& library, UnixOdbc& f) {
            // A field added to UnixOdbc needs its line here as well, or nothing sets its pointer.
            TAVELLE_RESOLVE(library, f, SQLAllocHandle);
            TAVELLE_RESOLVE(library, f, SQLSetEnvAttr);
            TAVELLE_RESOLVE(library, f, SQLFreeHandle);
            TAVELLE_RESOLVE(library, f, SQLDataSources);
            TAVELLE_RESOLVE(library, f, SQLDrivers);
            TAVELLE_RESOLVE(library, f, SQLSetConnectAttr);
            TAVELLE_RESOLVE(library, f, SQLDriverConnect);
            TAVELLE_RESOLVE(library, f, SQLDisconnect);
            TAVELLE_RESOLVE(library, f, SQLTables);
            TAVELLE_RESOLVE(library, f, SQLFetch);
            TAVELLE_RESOLVE(library, f, SQLGetData);
            TAVELLE_RESOLVE(library, f, SQLExecDirect);
            TAVELLE_RESOLVE(library, f, SQLNumResultCols);
            TAVELLE_RESOLVE(library, f, SQLDescribeCol);
            TAVELLE_RESOLVE(library, f, SQLGetDiagRec);
            TAVELLE_RESOLVE(library, f, SQLGetInfo);
        });
    return functions.get(error);
}

// SQLDataSources or SQLDrivers, which take the same arguments.
using Listing = decltype(UnixOdbc::SQLDrivers) UnixOdbc::*;

// One environment handle for a listing, freed on every path.
class OdbcEnvironment
{
public:
    explicit OdbcEnvironment(const UnixOdbc& odbc) : m_odbc(odbc)
    {
        // A null handle is the one sign of failure: both failing paths leave m_env null, which
        // handle()'s callers test and the destructor skips.
        if (!SQL_SUCCEEDED(odbc.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env))) {
            m_env = SQL_NULL_HENV;
            return;
        }
        // ODBC wants the version declared before the environment is used for a listing or a
        // connection. The value is an integer carried in the pointer argument, hence the cast.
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
    // A copy would free the same handle a second time.
    OdbcEnvironment(const OdbcEnvironment&) = delete;
    OdbcEnvironment& operator=(const OdbcEnvironment&) = delete;
    SQLHENV handle() const { return m_env; }

private:
    // Held by reference, so the function table must outlive this object; the static one from
    // unixOdbc does.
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
    // The member pointer picks one of the two function pointers out of the loaded table, so one
    // loop serves both listings.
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
        // The end of the list and an error both stop the loop, and the entries gathered so far are
        // returned.
        if (!SQL_SUCCEEDED(r))
            break;
        // A name too long for the buffer still counts as success and reports its full length, so
        // the length is cut to what the buffer holds: 600 becomes 511, leaving out the closing
        // null.
        const auto length = qMin<int>(nameLength, int(sizeof name) - 1);
        const auto detailSize = qBound<int>(0, detailLength, int(sizeof detail) - 1);
        if (length > 0)
            entries.append({QString::fromLocal8Bit(reinterpret_cast<const char*>(name), length),
                            QByteArray(reinterpret_cast<const char*>(detail), detailSize)});
        // Asking for the first entry again would restart the listing on every turn and never end
        // it.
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

// The value of key in an entry of odbc.ini (a data source's: the user's,
// else the system's) or odbcinst.ini (a driver's), found in any letter case
// as the driver manager finds it; null when the entry gives none.
QString profileValue(const QString& entry, const char* key, const char* file)
{
    const UnixOdbcInst* inst = unixOdbcInst();
    if (!inst)
        return QString();
    // The ini reader works on bytes in the local encoding, the same one listEntries decodes the
    // names from.
    const QByteArray section = entry.toLocal8Bit();
    char value[4096] = {};
    const int n = inst->SQLGetPrivateProfileString(section.constData(), key, "", value,
                                                   int(sizeof value), file);
    // The default passed above is empty, so a missing key and a key with a blank value look alike,
    // and both return a null string. Callers rely on isNull to choose their fallback.
    if (n <= 0 || value[0] == '\0')
        return QString();
    return QString::fromLocal8Bit(value, qMin<int>(n, int(sizeof value) - 1));
}

QString dataSourceValue(const QString& dataSource, const char* key)
{
    return profileValue(dataSource, key, "odbc.ini");
}

// The driver an entry names as the driver manager picks it when it loads
// one: Driver64 first (a 64-bit build reads it before Driver), else Driver.
QString loadedDriverValue(const QString& entry, const char* file)
{
    const QString wide = profileValue(entry, "Driver64", file);
    return wide.isNull() ? profileValue(entry, "Driver", file) : wide;
}

// The driver manager's folder of drivers registered by a bare file name:
// "odbc" beside the libodbc this program loaded.
QString odbcDriverFolder(const UnixOdbc& odbc)
{
    // dladdr finds the file from which a function's address was loaded, so the folder follows the
    // library really in use and not a configured path.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(odbc.SQLDrivers), &info) == 0 || !info.dli_fname)
        return QString();
    // Links are resolved first, so the folder is the one holding the real file: a library in
    // /usr/lib gives /usr/lib/odbc. The path is empty when the file no longer exists.
    const QString library = QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
    if (library.isEmpty())
        return QString();
    return QFileInfo(library).absolutePath() + QStringLiteral("/odbc");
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
    // Without unixODBC the folder keeps its default and both loops below run over empty lists.
    if (const UnixOdbc* odbc = unixOdbc())
        registry.driverFolder = odbcDriverFolder(*odbc);
    // The listing supplies the driver's name alone here; its library is read from odbcinst.ini.
    for (const auto& entry : listEntries(&UnixOdbc::SQLDrivers))
        registry.drivers.insert(entry.first, loadedDriverValue(entry.first, "odbcinst.ini"));
    for (const auto& [name, listed] : listEntries(&UnixOdbc::SQLDataSources)) {
        const QString driver = loadedDriverValue(name, "odbc.ini");
        // When odbc.ini names no driver for the source, the driver text from the listing stands in
        // for it.
        registry.dataSources.insert(name,
                                    driver.isNull() ? QString::fromLocal8Bit(listed) : driver);
        const QString database = dataSourceValue(name, "Database");
        // Sources without a database get no entry, so a lookup can tell them from those that name
        // one.
        if (!database.isNull())
            registry.dataSourceDatabases.insert(name, database);
    }
    return registry;
}

namespace {

// The type word a staged column gets for an ODBC column type.
QString odbcColumnType(SQLSMALLINT type)
{
    // The word chosen here decides how ReadOdbcTables treats a cell: Text and Memo stay as read,
    // the others go through ConvertTextValue.
    switch (type) {
    case SQL_BIT:
        return QStringLiteral("Bit");
    case SQL_TINYINT:
        return QStringLiteral("Byte");
    case SQL_SMALLINT:
        return QStringLiteral("Short");
    case SQL_INTEGER:
        return QStringLiteral("Long");
    case SQL_BIGINT:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return QStringLiteral("Double");
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    // The date codes of ODBC 2 differ in number from the SQL_TYPE_ ones, and both sets are
    // accepted.
    case SQL_DATE:
    case SQL_TIMESTAMP:
        return QStringLiteral("DateTime");
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
        return QStringLiteral("Memo");
    // Types not listed, such as times of day, GUIDs and binary data, become Text columns.
    default:
        return QStringLiteral("Text");
    }
}

bool odbcBinary(SQLSMALLINT type)
{
    // ReadOdbcTables keeps such columns in the table but stores null in them without fetching
    // their data.
    return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
}

// The handles of one reading, freed on every path.
class OdbcReading
{
public:
    explicit OdbcReading(const UnixOdbc& odbc) : m_odbc(odbc), m_env(odbc) {}
    ~OdbcReading()
    {
        // ODBC wants handles released from the inside out: statement, connection, then
        // environment. The environment goes last because m_env is a member, destroyed after this
        // body has run.
        freeStatement();
        if (m_dbc != SQL_NULL_HDBC) {
            // A connection handle can exist without an open connection, when SQLDriverConnect
            // failed; it is then freed without a disconnect.
            if (m_connected)
                m_odbc.SQLDisconnect(m_dbc);
            m_odbc.SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        }
    }
    OdbcReading(const OdbcReading&) = delete;
    OdbcReading& operator=(const OdbcReading&) = delete;

    bool Connect(const QByteArray& connection)
    {
        if (m_env.handle() == SQL_NULL_HENV ||
            !SQL_SUCCEEDED(m_odbc.SQLAllocHandle(SQL_HANDLE_DBC, m_env.handle(), &m_dbc))) {
            m_dbc = SQL_NULL_HDBC;
            return false;
        }
        // Set before connecting, so that the driver knows while it opens the source that no
        // updates will follow.
        m_odbc.SQLSetConnectAttr(m_dbc, SQL_ATTR_ACCESS_MODE,
                                 reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
        // The ODBC call takes a pointer to non-const characters, so it gets a local copy.
        QByteArray text = connection;
        // SQL_DRIVER_NOPROMPT keeps the driver from opening a dialog: a connection string that
        // lacks something fails instead.
        m_connected = SQL_SUCCEEDED(m_odbc.SQLDriverConnect(
            m_dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQLSMALLINT(text.size()),
            nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
        return m_connected;
    }
    SQLHSTMT Statement()
    {
        // One statement exists at a time. Asking for a new one closes the previous cursor and
        // makes the handle returned earlier invalid.
        freeStatement();
        if (!SQL_SUCCEEDED(m_odbc.SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_stmt)))
            m_stmt = SQL_NULL_HSTMT;
        return m_stmt;
    }
    // The driver's first diagnostic of the statement, else of the connection.
    QString Diagnostic() const
    {
        SQLCHAR state[6] = {};
        SQLCHAR text[512] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        // After a failed Connect there is no statement yet, so the connection's own message is
        // read.
        const bool onStatement = m_stmt != SQL_NULL_HSTMT;
        if (SQL_SUCCEEDED(
                m_odbc.SQLGetDiagRec(SQLSMALLINT(onStatement ? SQL_HANDLE_STMT : SQL_HANDLE_DBC),
                                     onStatement ? m_stmt : m_dbc, 1, state, &native, text,
                                     SQLSMALLINT(sizeof text), &length)))
            return QString::fromUtf8(reinterpret_cast<const char*>(text),
                                     qMin<qsizetype>(length, sizeof text - 1));
        return QString();
    }
    // The driver's own file name, as it reports it.
    QString DriverName() const
    {
        char name[256] = {};
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(
                m_odbc.SQLGetInfo(m_dbc, SQL_DRIVER_NAME, name, SQLSMALLINT(sizeof name), &length)))
            return QString();
        // The reported length can exceed the buffer when the name was cut, so it is held between 0
        // and 255.
        return QString::fromUtf8(
            name, qBound(qsizetype(0), qsizetype(length), qsizetype(sizeof name - 1)));
    }
    QString IdentifierQuote() const
    {
        char quote[8] = {};
        SQLSMALLINT length = 0;
        // ODBC reports a blank when the driver has no identifier quoting. That, or a quote of more
        // than one character, gives an empty string, and ReadOdbcTables then uses table names
        // bare.
        if (SQL_SUCCEEDED(m_odbc.SQLGetInfo(m_dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote,
                                            SQLSMALLINT(sizeof quote), &length)) &&
            length == 1 && quote[0] != ' ')
            return QString(QLatin1Char(quote[0]));
        return QString();
    }

private:
    void freeStatement()
    {
        if (m_stmt != SQL_NULL_HSTMT)
            m_odbc.SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
        // Resetting the handle lets this be called repeatedly, as Statement and the destructor
        // both do.
        m_stmt = SQL_NULL_HSTMT;
    }

    const UnixOdbc& m_odbc;
    OdbcEnvironment m_env;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    bool m_connected = false;
};

// The most of one value that is kept.
constexpr qsizetype kMaxOdbcValueBytes = qsizetype(1) << 20;

// One value of the current row as text; null when the column is null.
QVariant odbcText(const UnixOdbc& odbc, SQLHSTMT stmt, SQLUSMALLINT column)
{
    // Long values arrive in pieces, each call continuing where the last stopped. The bytes are
    // joined first and decoded once at the end, because a piece may end in the middle of a UTF-8
    // character.
    QByteArray value;
    char chunk[4096];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN r =
            odbc.SQLGetData(stmt, column, SQL_C_CHAR, chunk, SQLLEN(sizeof chunk), &indicator);
        if (r == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(r))
            return QVariant();
        if (indicator == SQL_NULL_DATA)
            return QVariant();
        // The indicator gives the bytes still left before this call, or SQL_NO_TOTAL, while a full
        // chunk holds 4095 and a null. A value of 10000 bytes reports 10000, 5905 and 1810, and
        // adds 4095, 4095 and 1810.
        const qsizetype got = indicator == SQL_NO_TOTAL || indicator >= SQLLEN(sizeof chunk)
                                  ? qsizetype(sizeof chunk - 1)
                                  : qsizetype(indicator);
        // Past the limit the remaining pieces are still fetched but dropped.
        if (value.size() < kMaxOdbcValueBytes)
            value.append(chunk, qMin(got, kMaxOdbcValueBytes - value.size()));
        // Plain success means the last piece; a cut one returns SQL_SUCCESS_WITH_INFO and the loop
        // goes on.
        if (r == SQL_SUCCESS)
            break;
    }
    return QString::fromUtf8(value);
}

} // namespace

bool LoadOdbcFunctions(QString* error)
{
    return unixOdbc(error) != nullptr;
}

// Stops at the first failure. Tables and rows already handed to the sink stay there, so a false
// return can leave it partly filled.
bool ReadOdbcTables(const QString& connection, const QString& shown, OdbcDriverKind kind,
                    StagingSink& sink, QString* error)
{
    // Returns false so that a failing step can report and leave in one statement. The message
    // names the source by shown, not by the connection string.
    const auto fail = [&](const QString& why) {
        if (error)
            *error = QCoreApplication::translate("LinkServices", "%1 cannot be read: %2")
                         .arg(shown, why);
        return false;
    };
    const UnixOdbc* odbc = unixOdbc(error);
    if (!odbc)
        return false;
    OdbcReading reading(*odbc);
    if (!reading.Connect(connection.toUtf8()))
        return fail(reading.Diagnostic());
    // What the loaded driver says it is must agree with what its file said.
    const QString reported = reading.DriverName();
    const OdbcDriverKind reportedKind = OdbcDriverKindOfSoname(reported);
    // A reported name that is not recognised passes; a recognised one must match. With kind
    // Sqlite, or even Unknown, a driver reporting psqlodbcw.so is refused.
    if (reportedKind != OdbcDriverKind::Unknown && reportedKind != kind)
        return fail(QCoreApplication::translate("LinkServices",
                                                "the driver reports itself as %1, which its "
                                                "library does not name itself.")
                        .arg(reported));
    const QString quote = reading.IdentifierQuote();
    // The names are all collected before any table is read, because the next call of Statement
    // closes the catalogue cursor.
    QStringList tables;
    {
        SQLHSTMT stmt = reading.Statement();
        // Asks for ordinary tables, leaving out views and system tables. It is an array because
        // SQLTables takes non-const characters.
        SQLCHAR type[] = "TABLE";
        if (stmt == SQL_NULL_HSTMT || !SQL_SUCCEEDED(odbc->SQLTables(stmt, nullptr, 0, nullptr, 0,
                                                                     nullptr, 0, type, SQL_NTS)))
            return fail(reading.Diagnostic());
        while (SQL_SUCCEEDED(odbc->SQLFetch(stmt))) {
            // Column 3 of the SQLTables result is the table's name.
            const QString name = odbcText(*odbc, stmt, 3).toString();
            // Access's own catalogue tables are no data.
            if (!name.isEmpty() && !name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive))
                tables << name;
        }
    }
    for (const QString& table : std::as_const(tables)) {
        SQLHSTMT stmt = reading.Statement();
        QString quoted = table;
        // A quote character inside the name is doubled so that it cannot end the identifier: with
        // " as the quote, a"b becomes "a""b".
        if (!quote.isEmpty())
            quoted = quote + QString(table).replace(quote, quote + quote) + quote;
        QByteArray sql = (QStringLiteral("SELECT * FROM ") + quoted).toUtf8();
        SQLSMALLINT count = 0;
        if (stmt == SQL_NULL_HSTMT ||
            !SQL_SUCCEEDED(odbc->SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()),
                                               SQLINTEGER(sql.size()))) ||
            !SQL_SUCCEEDED(odbc->SQLNumResultCols(stmt, &count)))
            return fail(reading.Diagnostic());
        QVector<StagedColumn> columns;
        // Runs parallel to columns: both get one entry per described column, and the row loop
        // indexes them together.
        QVector<bool> binary;
        // ODBC numbers columns from 1. A negative count is raised to 0 before the unsigned cast,
        // which would turn -1 into 65535.
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(qMax<SQLSMALLINT>(count, 0)); ++c) {
            SQLCHAR name[512] = {};
            SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            if (!SQL_SUCCEEDED(odbc->SQLDescribeCol(stmt, c, name, SQLSMALLINT(sizeof name),
                                                    &length, &type, &size, &digits, &nullable)))
                return fail(reading.Diagnostic());
            columns.push_back({QString::fromUtf8(reinterpret_cast<const char*>(name),
                                                 qMin<qsizetype>(length, sizeof name - 1)),
                               odbcColumnType(type)});
            binary.push_back(odbcBinary(type));
        }
        // A table without columns is passed over and never announced to the sink.
        if (columns.isEmpty())
            continue;
        // The sink writes its own message into error, so it is returned as it stands and not
        // wrapped by fail.
        if (!sink.BeginTable(table, columns, error))
            return false;
        QVariantList row;
        SQLRETURN fetched;
        // The last return code is kept because the loop ends both after the last row and on an
        // error; the test behind it tells the two apart.
        while (SQL_SUCCEEDED(fetched = odbc->SQLFetch(stmt))) {
            row.clear();
            for (qsizetype c = 0; c < columns.size(); ++c) {
                // Cells are read from left to right, the order that drivers may require of
                // SQLGetData. A binary cell still adds a null, which keeps the row in step with
                // columns.
                const QVariant text =
                    binary[c] ? QVariant() : odbcText(*odbc, stmt, SQLUSMALLINT(c + 1));
                // A null is passed on before the type is looked at. A Long column's "42" goes to
                // ConvertTextValue, while the same text in a Text column is kept as read.
                row << (text.isNull() || columns[c].type == QLatin1String("Text") ||
                                columns[c].type == QLatin1String("Memo")
                            ? text
                            : ConvertTextValue(text.toString(), columns[c].type));
            }
            if (!sink.AddRow(row, error))
                return false;
        }
        // SQL_NO_DATA is the one normal end; with any other code the table was not read to its
        // last row.
        if (fetched != SQL_NO_DATA)
            return fail(reading.Diagnostic());
    }
    return true;
}
