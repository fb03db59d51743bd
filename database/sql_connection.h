#pragma once

#include "connection_source.h"
#include "database_link.h"
#include "odbc_driver_keys.h"
#include "record_rows.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <memory>

class StagingArea;
struct OdbcRegistry;

// A link's record set, read client-side: its statement in the link's own
// syntax (the SELECT with its WHERE, the filter, the ORDER BY list), its
// fields with their types, its rows and the current row.
struct RecordSet
{
    QString source;
    QString filter;
    QString sort;
    // The format characters those three are written in: the link's when the
    // record set last ran. The link's may change since.
    tagSQLFORMAT format;
    QStringList fields;
    QVector<FieldTypeInfo> types;
    RecordRows rows;
    // Each row's bookmark: ascending, kept while the record set lives.
    QVector<qint64> bookmarks;
    // A data store's rows: each row's rowid in the store's table, beside the
    // rows; empty for other record sets.
    QVector<qint64> rowids;
    // The name the statement read the rowid by ("rowid", "_rowid_" or "oid").
    QString rowidName;
    // The current row; HasCurrent tells whether there is one.
    int current = 0;
    // The bookmark of the row AddNewRecord added and the data store has not
    // written yet; 0 when none.
    qint64 added = 0;
    qint64 nextBookmark = 1;

    // Fresh rows: bookmarks from 1, the first row current.
    void Reset(RecordRows newRows);
    bool HasCurrent() const { return current >= 0 && current < rows.size(); }
    // The row of a bookmark; -1 when none.
    int RowOfBookmark(qint64 bookmark) const;
    // The field's index, letter case ignored; -1 when none.
    int FieldIndex(const QString& name) const;
};

// The types of a query's or table's fields as the connection's driver
// declares them (SQLite: the declared column types of the tables the
// fields come from; PostgreSQL and ODBC: the driver's type codes); a field
// without one is typed by its Qt type. Code: field_values.cpp.
QVector<FieldTypeInfo> ResolveFieldTypes(const QSqlDatabase& db, const QSqlRecord& record,
                                         const QString& table = QString());

// A link's live connection over Qt SQL, with the staged copy of a file
// source when there is one; closing removes both.
class SqlConnection : public DatabaseConnection
{
public:
    SqlConnection(const QString& name, std::unique_ptr<StagingArea> staging);
    ~SqlConnection() override;

    void Close() override;
    QSqlDatabase Database() const;
    // The folder of the staged copy; empty for a database opened directly.
    QString StagingFolder() const;
    // The staged copy; null for a database opened directly.
    const StagingArea* Staging() const { return m_staging.get(); }
    // The tables and views, in the driver's order.
    QStringList Tables() const;
    // A data store's read-write connection; queries stay on Database(). An
    // invalid database for every other connection.
    QSqlDatabase Writer() const;
    bool HasWriter() const { return !m_writerName.isEmpty(); }
    void SetWriter(const QString& name) { m_writerName = name; }

    // A name for a new Qt SQL connection, unique in the run.
    static QString NewName();

    // The open record set; null when none.
    std::unique_ptr<RecordSet> Records;
    // The rows the link's statements have read on this connection.
    qint64 RowsRead = 0;

private:
    QString m_name;
    QString m_writerName;
    std::unique_ptr<StagingArea> m_staging;
};

// The connection of a link opened by Connect; nullptr when it has none.
SqlConnection* SqlConnectionOf(const CDatabaseLink& link);

// False with "... is not a file." when the file's -journal, -wal or -shm
// exists and is not a regular file: SQLite would open it and wait on a pipe
// or write through a link.
bool CheckSqliteSideFiles(const QString& file, QString* error);

// An SQLite file through a URI (the path percent-encoded) with mode=ro or
// mode=rw, so that opening never creates a file; read-only it is opened
// immutable, so that no side file is made or read and no journal rolled back.
std::unique_ptr<SqlConnection> OpenSqliteFile(const QString& file, bool readOnly,
                                              std::unique_ptr<StagingArea> staging, QString* error);

// A data store: the SQLite file (checked by its header) opened read-only for
// the queries and read-write for the writes, both waiting for another
// program's lock; the file is switched to WAL so that readers and a writer
// in other programs go on at once. Never creates a file.
std::unique_ptr<SqlConnection> OpenSqliteStore(const QString& file, QString* error);

// The lock wait of a data store's connections.
constexpr int kStoreBusyTimeoutMs = 10000;

// True when the file begins with the SQLite header.
bool IsSqliteFile(const QString& file);

// Re-runs the open record set's statement (filter and sort kept) and keeps
// the current record where it still is; false with the reason.
bool RerunRecordSet(CDatabaseLink& link, QString* error);

// The data store's operations over SQLite (data_store.cpp): a text column
// added to the store's table, and the re-opening at load of the store file
// (an SQLite file by its header; a store made on Windows is offered to be
// copied into a new SQLite store beside the label).
bool AddSqliteStoreColumn(CDatabaseLink& link, const QString& name);
StoreReopen ReopenSqliteStore(CDatabaseLink& link, const QString& table);

// What a PostgreSQL connection string gives, each value for its own setter.
struct PostgresSettings
{
    QString host; // a host name, or the folder of the server's socket
    int port = -1;
    QString database;
    QString user;
    QString password; // from the string in hand only; never stored
};

// The password a dialog's user typed for the server connections opened while
// it lives (PostgreSQL and ODBC), in place of one from the connection
// string; it is neither kept for the run nor written anywhere.
class ScopedConnectionPassword
{
public:
    explicit ScopedConnectionPassword(const QString& password);
    ~ScopedConnectionPassword();
    ScopedConnectionPassword(const ScopedConnectionPassword&) = delete;
    ScopedConnectionPassword& operator=(const ScopedConnectionPassword&) = delete;
    // The password in force; empty outside any scope.
    static QString Current();

private:
    QString m_previous;
};

// Opens PostgreSQL. Read-only sets default_transaction_read_only for the
// session. When the server asks for a password, the user is asked once per
// run for that server and user.
std::unique_ptr<SqlConnection> OpenPostgres(const PostgresSettings& settings, bool readOnly,
                                            QString* error);

// The password of a second connection to the server of an open PostgreSQL
// connection, which does not keep its own: the one in force for a dialog's
// connections, else the one the run keeps for that server and user; empty
// when there is none.
QString PostgresPasswordOf(const QSqlDatabase& db);

// Whether an ODBC connection string may be opened: a driver only by a name
// the driver manager registers, never a library path; a data source only
// one it lists, and with a Driver too only when both load the same library
// (the driver manager keeps whichever comes first); no keyword that loads or writes a file the
// string chooses (FileDSN, SaveFile, LoadExt, TraceFile); every key one the key table of what
// the driver's library is (IdentifyOdbcLibrary, by its own name, never its path) lets a label
// give it (CheckOdbcDriverKeys); and with an SQLite driver only a Database
// (the string's, else the data source's) that is an existing regular file, which the driver would
// otherwise create. False with the refusal naming the keyword. For an SQLite driver *sqliteFile
// gets that file: the caller opens it through Qt's own SQLite driver, since the ODBC driver lets
// statements load extensions. Any other driver that is not PostgreSQL's as installed in the
// driver folder (IsServerOdbcDriver) is not safe against damaged files: *fileDriver gets its
// name, and the caller runs it only in the reading process, where its key table applies again
// (*driverKind). A string that names neither a driver nor a data
// source resolves as the data source DEFAULT, when there is one, and takes the standard keys.
bool CheckOdbcConnection(const QVector<ConnectionPair>& pairs, const OdbcRegistry& registry,
                         QString* error, QString* sqliteFile = nullptr,
                         QString* fileDriver = nullptr, OdbcDriverKind* driverKind = nullptr);

// The file the driver manager loads for a registered library: an absolute
// path as it stands, a bare file name from its driver folder, links
// resolved; empty when there is no such file.
QString ResolveOdbcLibrary(const QString& library, const QString& driverFolder);

// Whether a registered driver's library is one that only talks to a database
// server and may be loaded into the program: PostgreSQL's driver, by the
// resolved path of the one installed in the driver folder.
bool IsServerOdbcDriver(const QString& library, const QString& driverFolder);

// CheckOdbcDriverKeys with PostgreSQL's driver's table.
bool CheckServerOdbcKeys(const QVector<ConnectionPair>& pairs, QString* error);

// Opens an ODBC connection string (checked pairs); read-only asks the driver
// for SQL_MODE_READ_ONLY.
std::unique_ptr<SqlConnection> OpenOdbc(const QString& connection, bool readOnly, QString* error);

// Forgets the passwords given in this run (tests).
void ForgetConnectionPasswords();
