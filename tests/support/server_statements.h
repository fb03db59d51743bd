#pragma once

// The test's PostgreSQL server (scripts/db-test-servers), watched for the
// statements of the programs a test runs, and of its own windows' loads,
// which name themselves to the server by the application name this gives
// (PGAPPNAME). Shared by the designer's and the print station's tests.
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QThread>

#include <optional>

namespace server_testing {

// Why the tests of the PostgreSQL test server cannot run here; empty when
// they can.
inline QString missingServer()
{
    if (qEnvironmentVariable("TAVELLE_PG_HOST").isEmpty())
        return QStringLiteral("no PostgreSQL test server: run scripts/test, or eval \"$(scripts/"
                              "db-test-servers start)\" before ctest");
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return QStringLiteral("the Qt PostgreSQL driver (libqt6sql6-psql) is not installed");
    return QString();
}

// A connection of the test's own to the server's database as its superuser,
// named name, not yet open.
inline QSqlDatabase addConnection(const QString& name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(qEnvironmentVariable("TAVELLE_PG_HOST"));
    db.setPort(qEnvironmentVariable("TAVELLE_PG_PORT").toInt());
    db.setDatabaseName(qEnvironmentVariable("TAVELLE_PG_DATABASE"));
    db.setUserName(qEnvironmentVariable("TAVELLE_PG_USER"));
    return db;
}

// A link's connection string for the server's database as user.
inline QString providerString(const QString& user)
{
    return QStringLiteral("Provider=PostgreSQL;Host=%1;Port=%2;Database=%3;User=%4")
        .arg(qEnvironmentVariable("TAVELLE_PG_HOST"), qEnvironmentVariable("TAVELLE_PG_PORT"),
             qEnvironmentVariable("TAVELLE_PG_DATABASE"), user);
}

} // namespace server_testing

class ServerStatements
{
public:
    ServerStatements() = default;
    ~ServerStatements()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    ServerStatements(const ServerStatements&) = delete;
    ServerStatements& operator=(const ServerStatements&) = delete;

    // False when there is no server to watch.
    bool Open()
    {
        if (!server_testing::missingServer().isEmpty())
            return false;
        QSqlDatabase db = server_testing::addConnection(m_name);
        // The watch's own statement is never taken for the program's.
        db.setConnectOptions(QStringLiteral("application_name=tavelle-watch"));
        m_open = db.open();
        return m_open;
    }
    bool IsOpen() const { return m_open; }
    QString Host() const { return qEnvironmentVariable("TAVELLE_PG_HOST"); }
    QString Port() const { return qEnvironmentVariable("TAVELLE_PG_PORT"); }
    QString ApplicationName() const
    {
        return QStringLiteral("tavelle-hostile-%1").arg(QCoreApplication::applicationPid());
    }

    // What points a connection with no server named (the labels name none)
    // at this server, under the application name: for libpq, read when it
    // connects.
    QList<QPair<QString, QString>> Environment() const
    {
        return {{QStringLiteral("PGHOST"), Host()},
                {QStringLiteral("PGPORT"), Port()},
                {QStringLiteral("PGAPPNAME"), ApplicationName()}};
    }

    // Whether a statement of the application name is running now, as the
    // server sees it; nothing when the server could not be asked.
    std::optional<bool> Runs() const
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        q.prepare(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE state = "
                                 "'active' AND application_name = ?"));
        q.addBindValue(ApplicationName());
        if (!q.exec() || !q.next())
            return std::nullopt;
        return q.value(0).toInt() > 0;
    }

    // Waits up to 10 s for a statement to run, or for none to.
    bool WaitUntil(bool running) const
    {
        QDeadlineTimer deadline(10000);
        for (;;) {
            if (Runs() == running)
                return true;
            if (deadline.hasExpired())
                return false;
            QThread::msleep(50);
        }
    }

private:
    const QString m_name = QStringLiteral("hostile-server-watch");
    bool m_open = false;
};
