#include "sql_connection.h"

#include "connection_source.h"
#include "database_dialogs.h"
#include "odbc_driver_keys.h"
#include "odbc_sources.h"
#include "source_reader.h"

#include "platform/database_file.h"
#include "platform/regular_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <unistd.h>

namespace {

int theConnectionCount = 0;

// Passwords the user gave in this run, by server and user; never written.
QHash<QString, QString>& passwords()
{
    static QHash<QString, QString> map;
    return map;
}

QString errorText(const QSqlError& e)
{
    const QString db = e.databaseText().trimmed();
    const QString driver = e.driverText().trimmed();
    if (db.isEmpty())
        return driver;
    if (driver.isEmpty() || db.contains(driver))
        return db;
    return driver + QStringLiteral(": ") + db;
}

QString& scopedPassword()
{
    static QString password;
    return password;
}

bool needsPassword(const QString& text)
{
    return text.contains(QLatin1String("no password supplied")) ||
           text.contains(QLatin1String("password authentication failed"));
}

// The registered name matching wanted in letter case ignored, with its
// detail; null when none matches.
QString registeredName(const QHash<QString, QString>& names, const QString& wanted, QString* detail)
{
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        if (it.key().compare(wanted, Qt::CaseInsensitive) == 0) {
            if (detail)
                *detail = it.value();
            return it.key();
        }
    return QString();
}

bool isSqliteDriver(const QString& name, const QString& library)
{
    return name.contains(QLatin1String("sqlite"), Qt::CaseInsensitive) ||
           library.contains(QLatin1String("sqlite"), Qt::CaseInsensitive);
}

} // namespace

QString ResolveOdbcLibrary(const QString& library, const QString& driverFolder)
{
    if (library.isEmpty())
        return QString();
    QString path = library;
    if (!QDir::isAbsolutePath(library)) {
        // A bare file name is loaded from the driver manager's folder; any
        // other relative path from wherever the program happens to stand.
        if (library.contains(QLatin1Char('/')) || driverFolder.isEmpty())
            return QString();
        path = driverFolder + QLatin1Char('/') + library;
    }
    return QFileInfo(path).canonicalFilePath();
}

bool IsServerOdbcDriver(const QString& library, const QString& driverFolder)
{
    // PostgreSQL's driver only talks to a server over the network or a
    // socket. Known by the file it loads, which must be the one installed in
    // the driver manager's folder: a registration may take any name, and a
    // library of the same name elsewhere may be anything.
    const QString resolved = ResolveOdbcLibrary(library, driverFolder);
    if (resolved.isEmpty() || driverFolder.isEmpty())
        return false;
    for (const char* server : {"psqlodbca.so", "psqlodbcw.so"})
        if (QFileInfo(driverFolder + QLatin1Char('/') + QLatin1String(server))
                .canonicalFilePath() == resolved)
            return true;
    return false;
}

bool CheckServerOdbcKeys(const QVector<ConnectionPair>& pairs, QString* error)
{
    return CheckOdbcDriverKeys(pairs, OdbcDriverKind::PostgreSql, QStringLiteral("PostgreSQL"),
                               error);
}

bool CheckOdbcConnection(const QVector<ConnectionPair>& pairs, const OdbcRegistry& registry,
                         QString* error, QString* sqliteFile, QString* fileDriver,
                         OdbcDriverKind* driverKind)
{
    if (driverKind)
        *driverKind = OdbcDriverKind::Unknown;
    if (sqliteFile)
        sqliteFile->clear();
    if (fileDriver)
        fileDriver->clear();
    const auto refuse = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // Keywords of the driver manager and of the SQLite driver that read,
    // load or write a file the string names.
    static const char* const fileKeys[] = {"FileDSN", "SaveFile", "LoadExt", "TraceFile"};
    for (const ConnectionPair& p : pairs)
        for (const char* key : fileKeys)
            if (p.key.compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
                return refuse(
                    QCoreApplication::translate("SqlConnection",
                                                "The connection string gives %1, which makes the "
                                                "driver load or write a file: it is not opened.")
                        .arg(p.key));
    QString driver = ConnectionValue(pairs, QStringLiteral("Driver"));
    QString library;
    if (!driver.isNull()) {
        if (driver.contains(QLatin1Char('/')) || driver.contains(QLatin1Char('\\')))
            return refuse(
                QCoreApplication::translate("SqlConnection",
                                            "The connection string's Driver \"%1\" is a file path: "
                                            "name a driver registered with unixODBC instead.")
                    .arg(driver));
        const QString registered = registeredName(registry.drivers, driver, &library);
        if (registered.isNull())
            return refuse(
                QCoreApplication::translate("SqlConnection",
                                            "The connection string's Driver \"%1\" is not an ODBC "
                                            "driver registered with unixODBC.")
                    .arg(driver));
        driver = registered;
    }
    // The driver manager keeps the first of DSN and Driver and drops the
    // other; without either it reads the data source DEFAULT. So the data
    // source is resolved wherever it stands, and a string naming both opens
    // only when both load the same library.
    QString dsn = ConnectionValue(pairs, QStringLiteral("DSN"));
    const bool implicitSource = dsn.isNull() && driver.isNull();
    if (implicitSource)
        dsn = QStringLiteral("DEFAULT");
    QString database = ConnectionValue(pairs, QStringLiteral("Database"));
    QString dsnDriver;
    const QString source = registeredName(registry.dataSources, dsn, &dsnDriver);
    if (!dsn.isNull() && source.isNull() && !implicitSource)
        return refuse(QCoreApplication::translate("SqlConnection",
                                                  "The connection string's DSN \"%1\" is not an "
                                                  "ODBC data source configured for unixODBC.")
                          .arg(dsn));
    if (!source.isNull()) {
        // A data source names a registered driver, or a library by its path.
        QString sourceLibrary;
        QString sourceDriver = dsnDriver;
        if (QDir::isAbsolutePath(dsnDriver)) {
            sourceLibrary = dsnDriver;
        } else {
            sourceDriver = registeredName(registry.drivers, dsnDriver, &sourceLibrary);
            if (sourceDriver.isNull())
                return refuse(QCoreApplication::translate(
                                  "SqlConnection", "The ODBC data source \"%1\" names no driver "
                                                   "registered with unixODBC: it is not opened.")
                                  .arg(source));
        }
        if (driver.isNull()) {
            driver = sourceDriver;
            library = sourceLibrary;
        } else {
            const QString given = ResolveOdbcLibrary(library, registry.driverFolder);
            const bool same =
                given.isEmpty() ? library == sourceLibrary
                                : given == ResolveOdbcLibrary(sourceLibrary, registry.driverFolder);
            if (!same || library.isEmpty())
                return refuse(QCoreApplication::translate(
                                  "SqlConnection",
                                  "The connection string names the Driver \"%1\" and the DSN "
                                  "\"%2\", whose driver is another: it is not opened.")
                                  .arg(driver, source));
        }
        if (database.isNull())
            database = registry.dataSourceDatabases.value(source);
    }
    // Every key is judged by the table of what the library is (its own
    // name, which a copy or another registration keeps), wherever it runs.
    if (driver.isNull())
        return CheckOdbcDriverKeys(pairs, OdbcDriverKind::Unknown, dsn, error);
    const OdbcDriverIdentity identity =
        IdentifyOdbcLibrary(ResolveOdbcLibrary(library, registry.driverFolder));
    if (!CheckOdbcDriverKeys(pairs, identity.kind, driver, error))
        return false;
    if (driverKind)
        *driverKind = identity.kind;
    if (identity.kind != OdbcDriverKind::Sqlite && !isSqliteDriver(driver, library)) {
        // Only PostgreSQL's driver as installed in the driver folder runs in
        // the program.
        if (identity.kind == OdbcDriverKind::PostgreSql &&
            IsServerOdbcDriver(library, registry.driverFolder))
            return true;
        if (fileDriver)
            *fileDriver = driver;
        return true;
    }
    // The SQLite driver creates the file it is given and lets statements
    // load extensions: an SQLite string names an existing regular file, which
    // is opened through Qt's own SQLite driver instead.
    if (database.isEmpty())
        return refuse(QCoreApplication::translate(
            "SqlConnection", "The connection string for the SQLite driver names no Database "
                             "file: it is not opened."));
    const int fd = platform::OpenRegularFile(database, nullptr);
    if (fd < 0)
        return refuse(QCoreApplication::translate(
                          "SqlConnection", "The connection string's Database \"%1\" is no existing "
                                           "file, and the SQLite driver would create it: it is not "
                                           "opened.")
                          .arg(database));
    ::close(fd);
    if (sqliteFile)
        *sqliteFile = database;
    return true;
}

SqlConnection::SqlConnection(const QString& name, std::unique_ptr<StagingArea> staging)
    : m_name(name), m_staging(std::move(staging))
{
}

SqlConnection::~SqlConnection()
{
    Close();
}

void SqlConnection::Close()
{
    Records.reset();
    if (!m_writerName.isEmpty()) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_writerName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_writerName);
        m_writerName.clear();
    }
    if (!m_name.isEmpty()) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
        m_name.clear();
    }
    m_staging.reset();
}

QSqlDatabase SqlConnection::Database() const
{
    return QSqlDatabase::database(m_name, false);
}

QSqlDatabase SqlConnection::Writer() const
{
    return m_writerName.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(m_writerName, false);
}

QString SqlConnection::StagingFolder() const
{
    return m_staging ? m_staging->Folder() : QString();
}

QStringList SqlConnection::Tables() const
{
    const QSqlDatabase db = Database();
    return db.tables(QSql::Tables) + db.tables(QSql::Views);
}

QString SqlConnection::NewName()
{
    return QStringLiteral("tavelle-link-%1").arg(++theConnectionCount);
}

SqlConnection* SqlConnectionOf(const CDatabaseLink& link)
{
    return dynamic_cast<SqlConnection*>(link.connection());
}

bool CheckSqliteSideFiles(const QString& file, QString* error)
{
    return platform::CheckDatabaseSideFiles(file, error);
}

namespace {

// An SQLite file through a URI: read-only ones immutable (no lock, no side
// file, no journal looked at), unless the program writes the file through
// another connection.
std::unique_ptr<SqlConnection> openSqlite(const QString& file, bool readOnly, bool immutable,
                                          std::unique_ptr<StagingArea> staging, QString* error)
{
    if (!CheckSqliteSideFiles(file, error))
        return nullptr;
    const QString name = SqlConnection::NewName();
    auto connection = std::make_unique<SqlConnection>(name, std::move(staging));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    if (immutable) {
        QUrl uri = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
        uri.setQuery(QStringLiteral("mode=ro&immutable=1"));
        db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
    } else if (QString text; !platform::OpenDatabaseFile(db, file, readOnly, QString(), &text)) {
        // A file the program writes, or reads beside its writes, is opened only as itself.
        if (error)
            *error = text;
        return nullptr;
    }
    bool ok = db.isOpen() || db.open();
    QString text = ok ? QString() : errorText(db.lastError());
    if (ok) {
        // SQLite reads the file lazily: one look at the schema proves it a database.
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            ok = false;
            text = errorText(probe.lastError());
        }
    }
    if (!ok) {
        if (error)
            *error = text;
        return nullptr;
    }
    return connection;
}

} // namespace

std::unique_ptr<SqlConnection> OpenSqliteFile(const QString& file, bool readOnly,
                                              std::unique_ptr<StagingArea> staging, QString* error)
{
    return openSqlite(file, readOnly, readOnly, std::move(staging), error);
}

bool IsSqliteFile(const QString& file)
{
    // A named pipe in the file's place is not waited on.
    QFile f;
    if (!platform::OpenRegularFile(&f, file, nullptr))
        return false;
    return f.read(sizeof kSqliteHeader) == QByteArray(kSqliteHeader, sizeof kSqliteHeader);
}

std::unique_ptr<SqlConnection> OpenSqliteStore(const QString& file, QString* error)
{
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return nullptr;
    };
    if (!CheckSqliteSideFiles(file, error))
        return nullptr;
    // Only a database is changed: any other file stays untouched.
    if (!IsSqliteFile(file))
        return fail(
            QCoreApplication::translate("SqlConnection", "%1 is no SQLite database.").arg(file));
    const QString timeout = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kStoreBusyTimeoutMs);
    const QString writerName = SqlConnection::NewName();
    {
        QSqlDatabase w = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), writerName);
        QString text;
        bool ok = platform::OpenDatabaseFile(w, file, false, timeout, &text);
        if (ok) {
            // WAL lets other programs read while one writes; the setting
            // stays with the file. A busy file keeps its mode for this run.
            QSqlQuery wal(w);
            wal.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            QSqlQuery probe(w);
            if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
                ok = false;
                text = errorText(probe.lastError());
            }
        }
        if (!ok) {
            w.close();
            w = QSqlDatabase();
            QSqlDatabase::removeDatabase(writerName);
            return fail(text);
        }
    }
    std::unique_ptr<SqlConnection> reader = openSqlite(file, true, false, nullptr, error);
    if (!reader) {
        {
            QSqlDatabase w = QSqlDatabase::database(writerName, false);
            w.close();
        }
        QSqlDatabase::removeDatabase(writerName);
        return nullptr;
    }
    reader->SetWriter(writerName);
    return reader;
}

namespace {

QString postgresPasswordKey(const QString& host, int port, const QString& user)
{
    return host + QLatin1Char('\n') + QString::number(port) + QLatin1Char('\n') + user;
}

} // namespace

QString PostgresPasswordOf(const QSqlDatabase& db)
{
    if (!scopedPassword().isEmpty())
        return scopedPassword();
    return passwords().value(postgresPasswordKey(db.hostName(), db.port(), db.userName()));
}

std::unique_ptr<SqlConnection> OpenPostgres(const PostgresSettings& settings, bool readOnly,
                                            QString* error)
{
    const QString name = SqlConnection::NewName();
    auto connection = std::make_unique<SqlConnection>(name, nullptr);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(settings.host);
    if (settings.port > 0)
        db.setPort(settings.port);
    db.setDatabaseName(settings.database);
    db.setUserName(settings.user);
    if (readOnly)
        db.setConnectOptions(QStringLiteral("options='-c default_transaction_read_only=on'"));
    const QString key = postgresPasswordKey(settings.host, settings.port, settings.user);
    // A password typed for this connection is used for it only.
    const bool typed = settings.password.isEmpty() && !scopedPassword().isEmpty();
    QString password = typed ? scopedPassword() : settings.password;
    if (password.isEmpty())
        password = passwords().value(key);
    db.setPassword(password);
    bool ok = db.isOpen() || db.open();
    QString text = ok ? QString() : errorText(db.lastError());
    if (!ok && needsPassword(text)) {
        // The run's password failed or there was none: ask the user, once.
        passwords().remove(key);
        const QString server =
            settings.host.isEmpty() ? QStringLiteral("PostgreSQL") : settings.host;
        QString asked;
        if (database_services::dialogs().AskPassword(server, settings.user, &asked)) {
            db.setPassword(asked);
            ok = db.open();
            text = ok ? QString() : errorText(db.lastError());
            if (ok)
                passwords().insert(key, asked);
        }
    } else if (ok && !password.isEmpty() && !typed) {
        passwords().insert(key, password);
    }
    db.setPassword(QString());
    if (!ok) {
        if (error)
            *error = text;
        return nullptr;
    }
    return connection;
}

std::unique_ptr<SqlConnection> OpenOdbc(const QString& connection, bool readOnly, QString* error)
{
    const QString name = SqlConnection::NewName();
    auto result = std::make_unique<SqlConnection>(name, nullptr);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    db.setDatabaseName(connection);
    if (readOnly)
        db.setConnectOptions(QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY"));
    // The driver manager reads the password as the string's last PWD pair.
    const QString password = ScopedConnectionPassword::Current();
    if (!password.isEmpty()) {
        if (!CheckConnectionValue(QStringLiteral("Password"), password, nullptr)) {
            if (error)
                *error = QCoreApplication::translate(
                    "SqlConnection", "An ODBC password may not hold ';', '{', '}', '=' or "
                                     "control characters.");
            return nullptr;
        }
        db.setPassword(password);
    }
    const bool opened = db.open();
    db.setPassword(QString());
    if (!opened) {
        if (error)
            *error = errorText(db.lastError());
        return nullptr;
    }
    return result;
}

ScopedConnectionPassword::ScopedConnectionPassword(const QString& password)
    : m_previous(scopedPassword())
{
    scopedPassword() = password;
}

ScopedConnectionPassword::~ScopedConnectionPassword()
{
    scopedPassword() = m_previous;
}

QString ScopedConnectionPassword::Current()
{
    return scopedPassword();
}

void ForgetConnectionPasswords()
{
    passwords().clear();
}
