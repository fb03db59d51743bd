// Connecting a link: choosing what reads its data, staging file sources,
// opening SQLite, PostgreSQL and ODBC, and the missing-provider report.
#include "database_link.h"

#include "connection_source.h"
#include "database_dialogs.h"
#include "file_readers.h"
#include "link_services.h"
#include "odbc_sources.h"
#include "option_list_link.h"
#include "reading_process.h"
#include "schema_ini.h"
#include "source_notes.h"
#include "source_reader.h"
#include "sql_connection.h"
#include "statement_wait.h"

#include "model/database_service.h"
#include "platform/messages.h"
#include "platform/regular_file.h"
#include "platform/wait_cursor.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlRecord>

namespace {

// The outcome of opening: a connection, or the text of what failed and, when
// a reader or driver is absent, its name.
struct Opened
{
    std::unique_ptr<SqlConnection> connection;
    QString error;
    QString missing;
};

Opened failed(const QString& error, const QString& missing = QString())
{
    Opened o;
    o.error = error;
    o.missing = missing;
    return o;
}

bool isProvider(const QString& provider, const char* name)
{
    return provider.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

Opened openPostgres(const QVector<ConnectionPair>& pairs, bool readOnly)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return failed(QCoreApplication::translate("LinkServices",
                                                  "The Qt PostgreSQL driver is not installed."),
                      QStringLiteral("QPSQL"));
    PostgresSettings s;
    for (const ConnectionPair& p : pairs) {
        const QString k = p.key.toLower();
        if (k == QLatin1String("provider"))
            continue;
        if (k == QLatin1String("host"))
            s.host = p.value;
        else if (k == QLatin1String("database"))
            s.database = p.value;
        else if (k == QLatin1String("user"))
            s.user = p.value;
        else if (k == QLatin1String("password") || k == QLatin1String("pwd"))
            s.password = p.value;
        else if (k == QLatin1String("port")) {
            bool ok = false;
            s.port = p.value.toInt(&ok);
            if (!ok || s.port <= 0 || s.port > 65535)
                return failed(QCoreApplication::translate("LinkServices",
                                                          "The port \"%1\" is no port number.")
                                  .arg(p.value));
        } else {
            return failed(
                QCoreApplication::translate("LinkServices",
                                            "PostgreSQL connections take Host, Port, Database and "
                                            "User; the connection string also gives %1.")
                    .arg(p.key));
        }
    }
    Opened o;
    o.connection = OpenPostgres(s, readOnly, &o.error);
    return o;
}

// An ODBC driver that reads a local file (MDBTools and the like) runs only in
// the reading process, bounded in time and memory: there every table of the
// connection is read into the staged copy the link then queries.
class OdbcFileReader : public SourceFileReader
{
public:
    OdbcFileReader(const QString& connection, const QVector<ConnectionPair>& pairs,
                   OdbcDriverKind kind, const QString& driver)
        : m_connection(connection), m_pairs(pairs), m_kind(kind), m_driver(driver)
    {
    }

    bool Read(const ConnectionSource& source, StagingSink& sink, QString* error) override
    {
        // The driver manager is loaded here; the driver itself only in the
        // reading process, when it connects.
        if (!LoadOdbcFunctions(error))
            return false;
        const QString shown = source.file;
        return ReadInReadingProcess(
            shown,
            [this, &shown](StagingSink& frames, QString* why) {
                // The driver's key table holds where the driver is loaded too.
                return CheckOdbcDriverKeys(m_pairs, m_kind, m_driver, why) &&
                       ReadOdbcTables(m_connection, shown, m_kind, frames, why);
            },
            sink, error);
    }

private:
    QString m_connection;
    QVector<ConnectionPair> m_pairs;
    OdbcDriverKind m_kind;
    QString m_driver;
};

Opened openOdbcFileDriver(const QString& connection, const QVector<ConnectionPair>& pairs,
                          const QString& driver, OdbcDriverKind kind, StatementWait* wait)
{
    // What the messages name: the driver's file, else the driver.
    QString shown;
    for (const char* key : {"DBQ", "Database", "DSN"})
        if (shown.isEmpty())
            shown = ConnectionValue(pairs, QLatin1String(key));
    if (shown.isEmpty())
        shown = driver;
    ConnectionSource source;
    source.reader = SourceReaderKind::Connection;
    source.dataSource = connection;
    source.file = shown;
    OdbcFileReader reader(connection, pairs, kind, driver);
    auto staging = std::make_unique<StagingArea>();
    Opened o;
    if (!staging->Import(reader, source, &o.error, wait))
        return o;
    const QString staged = staging->DatabaseFile();
    o.connection = OpenSqliteFile(staged, true, std::move(staging), &o.error);
    return o;
}

Opened openOdbc(QVector<ConnectionPair> pairs, bool readOnly, StatementWait* wait)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        return failed(
            QCoreApplication::translate("LinkServices", "The Qt ODBC driver is not installed."),
            QStringLiteral("QODBC"));
    pairs.removeIf([](const ConnectionPair& p) {
        return p.key.compare(QLatin1String("Provider"), Qt::CaseInsensitive) == 0;
    });
    QString error;
    QString sqliteFile;
    QString fileDriver;
    OdbcDriverKind kind = OdbcDriverKind::Unknown;
    // A label's string reaches the driver manager only when it names what
    // is registered, nothing that loads or makes a file, and only keys of
    // its driver's table.
    if (!CheckOdbcConnection(pairs, OdbcRegistry::System(), &error, &sqliteFile, &fileDriver,
                             &kind))
        return failed(error);
    // The SQLite driver's file is opened by Qt's own SQLite driver, which
    // loads no extension and creates no file; read-only, since a label's
    // store is only ever the file beside it.
    if (!sqliteFile.isEmpty()) {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
            return failed(QCoreApplication::translate("LinkServices",
                                                      "The Qt SQLite driver is not installed."),
                          QStringLiteral("QSQLITE"));
        Opened o;
        o.connection = OpenSqliteFile(sqliteFile, true, nullptr, &o.error);
        return o;
    }
    const QString joined = ComposeConnectionString(pairs, &error);
    if (joined.isEmpty())
        return failed(error.isEmpty() ? QCoreApplication::translate(
                                            "LinkServices", "The connection string is empty.")
                                      : error);
    // The Qt driver reads a file data source from any ".dsn" and takes a
    // string without "DRIVER=" or "SERVER=" as a data source name it prefixes
    // with "DSN=". Pass only what it reads as we mean it.
    if (joined.contains(QLatin1String(".dsn"), Qt::CaseInsensitive))
        return failed(QCoreApplication::translate(
            "LinkServices", "ODBC file data sources (.dsn) are not supported; name "
                            "the data source with DSN= instead."));
    QString given = joined;
    if (!joined.contains(QLatin1String("DRIVER="), Qt::CaseInsensitive) &&
        !joined.contains(QLatin1String("SERVER="), Qt::CaseInsensitive)) {
        const QString dsn = ConnectionValue(pairs, QStringLiteral("DSN"));
        if (dsn.isEmpty())
            return failed(QCoreApplication::translate(
                "LinkServices", "The connection string names neither an ODBC driver "
                                "(Driver=) nor a data source (DSN=)."));
        QVector<ConnectionPair> rest = pairs;
        rest.removeIf([](const ConnectionPair& p) {
            return p.key.compare(QLatin1String("DSN"), Qt::CaseInsensitive) == 0;
        });
        given = dsn;
        if (!rest.isEmpty())
            given += QLatin1Char(';') + ComposeConnectionString(rest, nullptr);
    }
    // A driver of local files never runs in the program, and writes nothing.
    if (!fileDriver.isEmpty())
        return openOdbcFileDriver(given, pairs, fileDriver, kind, wait);
    Opened o;
    o.connection = OpenOdbc(given, readOnly, &o.error);
    return o;
}

Opened openConnectionString(const QString& text, bool readOnly, StatementWait* wait)
{
    QVector<ConnectionPair> pairs;
    QString error;
    if (!ParseConnectionString(text, &pairs, &error))
        return failed(error);
    const QString provider = ConnectionValue(pairs, QStringLiteral("Provider"));
    if (isProvider(provider, "PostgreSQL"))
        return openPostgres(pairs, readOnly);
    if (provider.isNull() || isProvider(provider, "MSDASQL"))
        return openOdbc(pairs, readOnly, wait);
    return failed(QCoreApplication::translate(
                      "LinkServices", "The provider \"%1\" is not available here: connect through "
                                      "ODBC (no Provider) or with Provider=PostgreSQL.")
                      .arg(provider));
}

Opened openFileSource(const CDatabaseLink& link, const QString& path, bool readOnly)
{
    QByteArray head;
    if (!path.isEmpty()) {
        // A data file is a regular file: a named pipe, socket, device or
        // folder is refused before anything waits on it or reads it.
        QFile file;
        QString error;
        if (!platform::OpenRegularFile(&file, path, &error))
            return failed(error);
        head = file.read(64);
    } else {
        return failed(
            QCoreApplication::translate("LinkServices", "The link names no database file."));
    }
    ConnectionSource source =
        ChooseConnectionSource(link.FileTypeId(), path, link.FirstRowHasNames != 0, head);
    if (source.reader == SourceReaderKind::Text) {
        source.text.delimiter = link.TextDelimiter;
        source.text.characterSet = link.TextCharSet;
        // A file whose section names no set is read as UTF-8 when it is.
        source.text.detectUtf8 =
            link.TextCharSet == TEXT_CHARSET_ANSI && !SchemaIniNamesCharacterSet(path);
        source.text.header = link.TextHeader != 0;
        for (const tagFIELDSCHEMA& c : link.TextColumns)
            source.text.columns.push_back({c.name, c.type});
    }
    // Only a data store is opened for writing, and only an SQLite file.
    if (!readOnly && source.reader != SourceReaderKind::Sqlite)
        return failed(QCoreApplication::translate(
                          "LinkServices", "%1 is no SQLite database: it is not opened for writing.")
                          .arg(path));
    switch (source.reader) {
    case SourceReaderKind::None:
        return failed(QCoreApplication::translate("LinkServices", "%1 files are not read here.")
                          .arg(source.format),
                      source.format);
    case SourceReaderKind::Sqlite: {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
            return failed(QCoreApplication::translate("LinkServices",
                                                      "The Qt SQLite driver is not installed."),
                          QStringLiteral("QSQLITE"));
        Opened o;
        o.connection = readOnly ? OpenSqliteFile(path, true, nullptr, &o.error)
                                : OpenSqliteStore(path, &o.error);
        return o;
    }
    case SourceReaderKind::Connection:
        return failed(
            QCoreApplication::translate("LinkServices", "The link names no database file."));
    default:
        break;
    }
    SourceFileReader* reader = database_services::reader(source.reader);
    if (!reader)
        return failed(
            QCoreApplication::translate("LinkServices", "No reader for %1 files is installed.")
                .arg(source.format),
            source.format);
    // A file source is read once into a private copy; queries never touch
    // the file, and the copy is opened read-only whatever was asked.
    auto staging = std::make_unique<StagingArea>();
    Opened o;
    if (!staging->Import(*reader, source, &o.error, link.Wait))
        return o;
    const QString staged = staging->DatabaseFile();
    o.connection = OpenSqliteFile(staged, true, std::move(staging), &o.error);
    return o;
}

// The label's link as the element model sees it.
class LabelDatabaseService : public DatabaseService
{
public:
    int LinkType() const override { return theDatabaseLink.LinkType; }
    // Quiet when the label has no open record set: the elements ask on
    // every refresh.
    int GetRecordCount() const override
    {
        return theDatabaseLink.HasRecordset() ? theDatabaseLink.RecordCount() : 0;
    }
    QString GetFieldValue(const QString& name) const override
    {
        if (!theDatabaseLink.IsConnected() || theDatabaseLink.LinkType == LINK_NONE)
            return {};
        return theDatabaseLink.GetFieldValue(name);
    }
    bool HasColumn(const QString& name) const override
    {
        if (theDatabaseLink.LinkType == LINK_NONE)
            return false;
        return theDatabaseLink.HasColumn(name);
    }
    bool RenameStoreColumn(const QString& oldName, const QString& newName) override
    {
        return theDatabaseLink.RenameStoreColumn(oldName, newName);
    }
    bool CanConnect() const override { return database_services::link().CanConnect(); }
    bool IsConnected() const override { return theDatabaseLink.IsConnected(); }
    bool RunConnectionWizard(QWidget* parent) override
    {
        return database_services::link().RunConnectionWizard(theDatabaseLink, parent);
    }
    QStringList FieldNames() const override
    {
        return database_services::link().FieldNames(theDatabaseLink);
    }
    bool AddStoreColumn(const QString& name) override
    {
        return theDatabaseLink.AddStoreColumn(name);
    }
    void UpdateStoreColumn(const CElement& element, const QString& previousName) override
    {
        database_services::link().UpdateStoreColumn(theDatabaseLink, element, previousName);
    }
};

LinkServices theLinkServices;
LabelDatabaseService theLabelDatabase;

} // namespace

// Links need the SQLite engine: data stores live in it and file sources are
// read into it (the test of the link's engine flag).
bool LinkServices::CanConnect() const
{
    return QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"));
}

bool LinkServices::Connect(CDatabaseLink& link, bool readOnly)
{
    return link.Connect(link.Path, readOnly);
}

bool LinkServices::OpenTable(CDatabaseLink& link, const QString& table)
{
    return link.OpenTable(table);
}

bool LinkServices::OpenRecordSet(CDatabaseLink& link)
{
    return link.Requery() > 0;
}

// The panel, the variables' pages and the option-list wizard list the fields
// of a connected link whether or not its record set is open.
QStringList LinkServices::FieldNames(CDatabaseLink& link) const
{
    return link.IsConnected() ? link.FieldListEntries() : QStringList();
}

bool LinkServices::AddStoreColumn(CDatabaseLink& link, const QString& name)
{
    return AddSqliteStoreColumn(link, name);
}

StoreReopen LinkServices::ReopenStore(CDatabaseLink& link, const QString& table)
{
    return ReopenSqliteStore(link, table);
}

void LinkServices::UpdateStoreColumn(CDatabaseLink& link, const CElement& element,
                                     const QString& previousName)
{
    link.UpdateStoreColumn(element, previousName);
}

bool CDatabaseLink::Connect(const QString& path, bool readOnly)
{
    if (!JetPresent)
        return false;
    // A connection string keeps no password in the link: what the string
    // gives is used for this connection only.
    const bool oleDb = FileTypeId() == DBFILE_OLEDB;
    const QString kept = oleDb ? RemoveConnectionPassword(path) : path;
    if (IsConnected()) {
        if (Path == kept)
            return true;
        Close();
    }
    Path = kept;

    platform::WaitCursor wait;
    Opened o =
        oleDb ? openConnectionString(path, readOnly, Wait) : openFileSource(*this, path, readOnly);
    if (o.connection) {
        AttachConnection(std::move(o.connection));
        // Damaged bytes read as U+FFFD: the user hears where, once.
        if (const QString warning = DamagedBytesWarning(*this); !warning.isEmpty())
            platform::ShowMessageText(warning, platform::MB_OK | platform::MB_ICONWARNING);
        return true;
    }
    // A load the user cancelled says so once, as it ends.
    if (Wait && Wait->Cancelled())
        return false;
    if (!ReportMissingProvider(o.missing))
        ShowComError(o.error);
    return false;
}

bool CDatabaseLink::Reconnect()
{
    const QString table = m_table;
    m_table.clear();
    if (m_connection) {
        m_connection->Close();
        m_connection.reset();
    }
    if (!Connect(Path, LinkType != LINK_DATA_STORE))
        return false;
    return table.isEmpty() || database_services::link().OpenTable(*this, table);
}

bool CDatabaseLink::ReportMissingProvider(const QString& provider)
{
    if (provider.isEmpty())
        return false;
    database_services::dialogs().ShowProviderWarning(database_texts::ProviderDetail(provider));
    return true;
}

void InstallDatabaseServices()
{
    database_services::setLink(&theLinkServices);
    InstallOptionListLinks();
    InstallFileReaders();
    services::setDatabase(&theLabelDatabase);
    // Qt SQL's connection list is gone before the label's link is destroyed
    // at exit: the link disconnects while the application object ends.
    static const bool closeAtExit = [] {
        qAddPostRoutine([] { theDatabaseLink.Close(); });
        return true;
    }();
    Q_UNUSED(closeAtExit);
}
