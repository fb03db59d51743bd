#pragma once

#include "database_link.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <memory>

class StagingArea;

// A link's record set, read client-side: its statement in the link's own
// syntax (the SELECT with its WHERE, the filter, the ORDER BY list) and its
// rows. A row's index is its bookmark while the record set lives.
struct RecordSet
{
    QString source;
    QString filter;
    QString sort;
    QStringList fields;
    QVector<QVariantList> rows;
};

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
    // The tables and views, in the driver's order.
    QStringList Tables() const;

    // A name for a new Qt SQL connection, unique in the run.
    static QString NewName();

    // The open record set; null when none.
    std::unique_ptr<RecordSet> Records;

private:
    QString m_name;
    std::unique_ptr<StagingArea> m_staging;
};

// The connection of a link opened by Connect; nullptr when it has none.
SqlConnection* SqlConnectionOf(const CDatabaseLink& link);

// An SQLite file through a URI (the path percent-encoded) with mode=ro or
// mode=rw, so that opening never creates a file.
std::unique_ptr<SqlConnection> OpenSqliteFile(const QString& file, bool readOnly,
                                              std::unique_ptr<StagingArea> staging, QString* error);

// What a PostgreSQL connection string gives, each value for its own setter.
struct PostgresSettings
{
    QString host; // a host name, or the folder of the server's socket
    int port = -1;
    QString database;
    QString user;
    QString password; // from the string in hand only; never stored
};

// Opens PostgreSQL. Read-only sets default_transaction_read_only for the
// session. When the server asks for a password, the user is asked once per
// run for that server and user.
std::unique_ptr<SqlConnection> OpenPostgres(const PostgresSettings& settings, bool readOnly,
                                            QString* error);

// Opens an ODBC connection string (checked pairs); read-only asks the driver
// for SQL_MODE_READ_ONLY.
std::unique_ptr<SqlConnection> OpenOdbc(const QString& connection, bool readOnly, QString* error);

// Forgets the passwords given in this run (tests).
void ForgetConnectionPasswords();
