// The record set over real connections: SQLite files opened natively, and
// PostgreSQL and ODBC on the throwaway servers of scripts/db-test-servers.
// Every statement goes through the statement reader; the injection table
// checks that the data stays as it was.
#include "database/database_dialogs.h"
#include "database/database_link.h"
#include "database/reading_process.h"
#include "database/record_rows.h"
#include "database/sql_connection.h"
#include "database/statement_limit.h"
#include "database/statement_wait.h"

#include "support/deadline.h"
#include "support/print_to.h"
#include "support/recording_database_dialogs.h"
#include "support/server_statements.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include <sys/resource.h>
#include <unistd.h>

using testing_support::makeFolder;
using testing_support::RecordingDatabaseDialogs;

namespace {

// Statements of this suite run under a short limit, set before anything reads it.
constexpr int kStatementSeconds = 2;
const bool theStatementLimitSet =
    qputenv("TAVELLE_STATEMENT_SECONDS", QByteArray::number(kStatementSeconds));

// A statement that never ends by itself: the stock compared with the count of
// an endless recursion.
const char kEndless[] = "SELECT * FROM [Stock] WHERE [ID] > (SELECT COUNT(*) FROM (WITH "
                        "RECURSIVE c AS (SELECT 1 AS x UNION ALL SELECT x + 1 FROM c) SELECT x "
                        "FROM c) AS e)";

QString env(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// The test server through PostgreSQL's ODBC driver as the private unixODBC
// set-up registers it; empty without that driver.
QString odbcPostgres(const QString& user)
{
    const QString driver = env("TAVELLE_ODBC_PG_DRIVER");
    if (driver.isEmpty())
        return QString();
    return QStringLiteral("Driver={%1};Servername=%2;Port=%3;Database=%4;Username=%5")
        .arg(driver, env("TAVELLE_PG_HOST"), env("TAVELLE_PG_PORT"), env("TAVELLE_PG_DATABASE"),
             user);
}

// The rows (ID, Name, Qty, A, B, C, D) every fixture holds.
const char* const kRows[] = {
    "(1, 'Bolt', 10, 1, 0, 0, '2024-01-31 00:00:00')",
    "(2, 'O''Brien', 0, 0, 2, 3, '2024-02-01 00:00:00')",
    "(3, 'Nut', 7, 0, 2, 0, '2024-03-01 12:00:00')",
};

// Creates the table on a writable connection; dateType is the column type of D.
void makeStock(QSqlDatabase db, const QString& table, const QString& dateType)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(table));
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE \"%1\" (\"ID\" INTEGER PRIMARY KEY, \"Name\" "
                                      "TEXT, \"Qty\" INTEGER, \"A\" INTEGER, \"B\" INTEGER, \"C\" "
                                      "INTEGER, \"D\" %2)")
                           .arg(table, dateType)))
        << q.lastError().text().toStdString();
    for (const char* row : kRows)
        ASSERT_TRUE(
            q.exec(QStringLiteral("INSERT INTO \"%1\" VALUES %2").arg(table, QLatin1String(row))))
            << q.lastError().text().toStdString();
}

// What the table holds, as one text, read on a connection of its own.
QString contents(QSqlDatabase db, const QString& table)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT \"ID\", \"Name\", \"Qty\" FROM \"%1\" ORDER BY \"ID\"")
                    .arg(table)))
        return QStringLiteral("error: ") + q.lastError().text();
    QStringList rows;
    while (q.next())
        rows << QStringLiteral("%1|%2|%3")
                    .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    return rows.join(QLatin1Char(';'));
}

class RecordSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        database_services::setDialogs(&dialogs);
        link.JetPresent = true;
        link.LinkType = LINK_DATA_SOURCE;
    }
    void TearDown() override
    {
        link.Close();
        database_services::setDialogs(nullptr);
        database_services::setLink(nullptr);
        if (!writer.isEmpty()) {
            QSqlDatabase::database(writer, false).close();
            QSqlDatabase::removeDatabase(writer);
        }
    }
    // A SQLite file holding Stock and WHEREHOUSE, and the link on it.
    // The file may also hold what the statements give (views).
    void openSqlite(const QStringList& statements = {})
    {
        const QString path = makeFolder(QStringLiteral("records")) + QStringLiteral("/stock.db");
        writer = QStringLiteral("writer-sqlite");
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), writer);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        makeStock(db, QStringLiteral("Stock"), QStringLiteral("TEXT"));
        makeStock(db, QStringLiteral("WHEREHOUSE"), QStringLiteral("TEXT"));
        for (const QString& statement : statements) {
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(statement)) << q.lastError().text().toStdString();
        }
        ASSERT_TRUE(link.Connect(path, true)) << dialogs.errors.join(' ').toStdString();
        ASSERT_TRUE(link.OpenTable(QStringLiteral("Stock")));
    }
    QString stock() const { return contents(QSqlDatabase::database(writer, false), table); }
    // The test's own connection to the PostgreSQL test server, as the writer;
    // the test is skipped without the server.
    void openServer()
    {
        if (const QString missing = server_testing::missingServer(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        writer = QStringLiteral("writer-pg");
        QSqlDatabase db = server_testing::addConnection(writer);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    }

    // The table made anew on the test server, and the link on it through
    // connection. Call through ASSERT_NO_FATAL_FAILURE.
    void linkServerTable(const QString& name, const QString& connection)
    {
        table = name;
        ASSERT_NO_FATAL_FAILURE(
            makeStock(QSqlDatabase::database(writer, false), table, QStringLiteral("timestamp")));
        link.SetFileType(DBFILE_OLEDB);
        ASSERT_TRUE(link.Connect(connection, true)) << dialogs.errors.join(' ').toStdString();
        ASSERT_TRUE(link.OpenTable(table)) << dialogs.errors.join(' ').toStdString();
    }

    // The statements every connection answers alike.
    void checkCommonStatements()
    {
        const QString before = stock();
        ASSERT_FALSE(before.startsWith(QStringLiteral("error")));
        // No key field: the primary key sorts and becomes the key.
        EXPECT_EQ(link.Requery(), 3) << dialogs.errors.join(' ').toStdString();
        EXPECT_EQ(link.KeyField, QStringLiteral("ID"));
        EXPECT_EQ(link.GetSort(), QStringLiteral("[ID] ASC"));
        // Literals with the doubled delimiter and dates from Windows labels.
        EXPECT_EQ(link.Requery(QStringLiteral("[Name] = ") + link.QuoteString("O'Brien")), 1);
        EXPECT_EQ(link.RowValues(0).value(0).toInt(), 2);
        EXPECT_EQ(link.Requery(QStringLiteral("[D] = #2024-01-31#")), 1)
            << dialogs.errors.join(' ').toStdString();
        EXPECT_EQ(link.RowValues(0).value(0).toInt(), 1);
        EXPECT_EQ(link.Requery(QStringLiteral("[D] = #1/31/2024#")), 1);
        // The filter is its own condition, not an alternative of the source's.
        EXPECT_EQ(
            link.Requery(QStringLiteral("SELECT * FROM [%1] WHERE [A] = 1 OR [B] = 2").arg(table)),
            3);
        EXPECT_EQ(link.SetFilter(QStringLiteral("[C] = 3")), 1);
        EXPECT_EQ(link.RowValues(0).value(0).toInt(), 2);
        EXPECT_EQ(link.GetStatement(true),
                  QStringLiteral("SELECT * FROM [%1] WHERE ([A] = 1 OR [B] = 2) AND ([C] = 3)")
                      .arg(table));
        EXPECT_EQ(link.GetFilter(), QStringLiteral("[C] = 3"));
        EXPECT_EQ(link.RemoveFilter(), 3);
        EXPECT_TRUE(link.GetFilter().isEmpty());
        // A literal holding ORDER BY stays a literal.
        EXPECT_EQ(link.Requery(QStringLiteral("[Name] <> 'ORDER BY x'")), 3);
        // Sorting by a field re-runs the statement.
        ASSERT_TRUE(link.SortBy(QStringLiteral("Name")));
        EXPECT_EQ(link.GetSort(), QStringLiteral("[Name] ASC"));
        EXPECT_EQ(link.RowValues(0).value(1).toString(), QStringLiteral("Bolt"));
        EXPECT_EQ(link.RowValues(2).value(1).toString(), QStringLiteral("O'Brien"));
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();

        // Nothing matching is no record, not the whole table.
        EXPECT_EQ(link.Requery(QStringLiteral("[Qty] > 100")), 0);
        EXPECT_TRUE(link.HasRecordset());
        EXPECT_EQ(link.RecordCount(), 0);
        EXPECT_TRUE(dialogs.errors.isEmpty());
        // A failing statement: the error dialog, 0 and no record set.
        EXPECT_EQ(link.Requery(QStringLiteral("SELECT * FROM [NoSuchTable]")), 0);
        EXPECT_EQ(dialogs.errors.size(), 1);
        EXPECT_FALSE(link.HasRecordset());

        // The injection table: each refused or harmless, the data unchanged.
        struct Typed
        {
            const char* statement;
        } typed[] = {
            {"SELECT * FROM [Stock]; DELETE FROM [Stock]"},
            {"DELETE FROM [Stock]"},
            {"UPDATE [Stock] SET [Qty] = 0"},
            {"SELECT * INTO [Copy] FROM [Stock]"},
        };
        for (const Typed& t : typed) {
            dialogs.errors.clear();
            QString text = QString::fromLatin1(t.statement);
            text.replace(QStringLiteral("[Stock]"), QStringLiteral("[%1]").arg(table));
            EXPECT_EQ(link.Requery(text), 0) << t.statement;
            EXPECT_EQ(dialogs.errors.size(), 1) << t.statement;
        }
        dialogs.errors.clear();
        EXPECT_EQ(link.Requery(), 3) << dialogs.errors.join(' ').toStdString();
        dialogs.errors.clear();
        EXPECT_FALSE(link.SortBy(QStringLiteral("Name] ; DROP TABLE [Stock")));
        EXPECT_EQ(dialogs.errors.size(), 1);
        dialogs.errors.clear();
        EXPECT_EQ(link.Requery(), 3) << dialogs.errors.join(' ').toStdString();
        dialogs.errors.clear();
        EXPECT_EQ(link.SetFilter(QStringLiteral("[Qty] > 0) OR (1 = 1")), 0);
        EXPECT_EQ(dialogs.errors.size(), 1);
        dialogs.errors.clear();
        EXPECT_FALSE(link.OpenTable(QStringLiteral("Stock\"; DROP TABLE Stock; --")));
        EXPECT_EQ(dialogs.errors.size(), 1);
        EXPECT_EQ(stock(), before);
    }

    RecordingDatabaseDialogs dialogs;
    CDatabaseLink link;
    QString writer;
    QString table = QStringLiteral("Stock");
};

TEST_F(RecordSetTest, SqliteStatementsFiltersAndTheInjectionTable)
{
    openSqlite();
    checkCommonStatements();
}

// A statement that would run for ever ends at the limit with the reason, and
// the link still answers the next statement.
// The record set keeps each value as the database gave it: compared cell by cell with a query of
// the test's own on the same file (type, SQL null, empty and null text apart, embedded NULs,
// characters beyond the basic plane, Latin-1 and other text, numbers, bytes).
TEST_F(RecordSetTest, RowsReadBackAsTheDatabaseGaveThem)
{
    ASSERT_NO_FATAL_FAILURE(openSqlite(
        {QStringLiteral("CREATE TABLE Cells (K INTEGER PRIMARY KEY, T TEXT, N INTEGER, R REAL, "
                        "B BLOB)")}));
    QSqlDatabase db = QSqlDatabase::database(writer, false);
    const QVariant nullText = QVariant(QMetaType::fromType<QString>());
    const QList<QVariantList> rows = {
        {QStringLiteral("Cr\u00E8me br\u00FBl\u00E9e"), 42, 1.5, QByteArray("\0\1", 2)},
        {QStringLiteral("a\0b\0"), qint64(1) << 40, -0.0, QVariant()},
        {QStringLiteral("clef \U0001D11E \u4E2D"), QVariant(), 1e300, QByteArray()},
        {QString(QLatin1String("")), -7, QVariant(), QByteArray("x")},
        {nullText, 0, 0.1, QVariant()},
    };
    for (const QVariantList& row : rows) {
        QSqlQuery q(db);
        ASSERT_TRUE(
            q.prepare(QStringLiteral("INSERT INTO Cells (T, N, R, B) VALUES (?, ?, ?, ?)")));
        for (const QVariant& v : row)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    ASSERT_TRUE(link.OpenTable(QStringLiteral("Cells")));
    ASSERT_EQ(link.Requery(QStringLiteral("SELECT * FROM [Cells] ORDER BY [K]")), rows.size());
    QSqlQuery own(db);
    ASSERT_TRUE(own.exec(QStringLiteral("SELECT * FROM Cells ORDER BY K")));
    int row = 0;
    while (own.next()) {
        const QVariantList kept = link.RowValues(row);
        ASSERT_EQ(kept.size(), own.record().count());
        for (int i = 0; i < kept.size(); ++i) {
            const QVariant given = own.value(i);
            SCOPED_TRACE(testing::Message() << "row " << row << " cell " << i);
            EXPECT_EQ(kept[i].metaType(), given.metaType());
            EXPECT_EQ(kept[i].isNull(), given.isNull());
            EXPECT_EQ(kept[i], given);
            if (given.metaType() == QMetaType::fromType<QString>()) {
                EXPECT_EQ(kept[i].toString().isNull(), given.toString().isNull());
            }
        }
        ++row;
    }
    EXPECT_EQ(row, rows.size());
}

// A value or the field names asked while no record set is open read no more rows than they
// give: the names none, the value of the first record in the link's order one; the record set
// is closed again, and the whole record set's first record holds the same value.
TEST_F(RecordSetTest, AValueOrTheNamesAskedAloneReadOnlyWhatTheyGive)
{
    ASSERT_NO_FATAL_FAILURE(openSqlite());
    link.KeyField = QStringLiteral("Qty");
    const qint64 before = link.RowsRead();
    EXPECT_EQ(link.FieldListEntries().value(1), QStringLiteral("Name"));
    EXPECT_EQ(link.RowsRead(), before);
    EXPECT_EQ(link.GetFieldValue(QStringLiteral("Name")), QStringLiteral("O'Brien"));
    EXPECT_EQ(link.RowsRead(), before + 1);
    EXPECT_FALSE(link.HasRecordset());
    ASSERT_EQ(link.Requery(), 3);
    EXPECT_EQ(link.GetFieldValue(QStringLiteral("Name")), QStringLiteral("O'Brien"));
    EXPECT_EQ(link.RowsRead(), before + 4);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

// The rows on their own: values written over (longer, other text, another type), rows removed,
// a row longer than a block, and copies that keep their rows while the original changes.
TEST(RecordRowsTest, WritesRemovalsAndCopies)
{
    const QString wide = QStringLiteral("\U0001F600").repeated(600000); // 2.4 MB of UTF-16
    RecordRows rows;
    rows.append({QStringLiteral("one"), 1});
    rows.append({QVariant(), QVariant(QMetaType::fromType<int>()), QString()});
    rows.append({wide});
    const RecordRows copy = rows;

    rows.set(0, 0, QStringLiteral("\u00FCber \u4E2D"));
    rows.set(0, 3, 2.5); // past the row's end: the row grows
    rows.set(1, 1, QVariant(QDate(2024, 1, 31)));
    rows.removeAt(2);
    rows.append({wide.left(3), QStringLiteral("x")});

    const struct
    {
        const RecordRows& rows;
        qsizetype row;
        QVariantList values;
    } cases[] = {
        {rows, 0, {QStringLiteral("\u00FCber \u4E2D"), 1, QVariant(), 2.5}},
        {rows, 1, {QVariant(), QVariant(QDate(2024, 1, 31)), QString()}},
        {rows, 2, {wide.left(3), QStringLiteral("x")}},
        {copy, 0, {QStringLiteral("one"), 1}},
        {copy, 1, {QVariant(), QVariant(QMetaType::fromType<int>()), QString()}},
        {copy, 2, {wide}},
    };
    EXPECT_EQ(rows.size(), 3);
    EXPECT_EQ(copy.size(), 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (&c.rows == &rows ? "rows " : "copy ") << c.row);
        const QVariantList kept = c.rows.at(c.row);
        ASSERT_EQ(kept.size(), c.values.size());
        for (qsizetype i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].metaType(), c.values[i].metaType()) << i;
            EXPECT_EQ(kept[i].isNull(), c.values[i].isNull()) << i;
            EXPECT_EQ(kept[i], c.values[i]) << i;
            EXPECT_EQ(c.rows.value(c.row, i), c.values[i]) << i;
        }
    }
    EXPECT_TRUE(copy.value(1, 2).toString().isNull());
    EXPECT_FALSE(rows.value(0, 9).isValid());
    EXPECT_TRUE(rows.at(3).isEmpty());
}

TEST_F(RecordSetTest, AStatementEndsAtTheLimit)
{
    ASSERT_TRUE(theStatementLimitSet);
    openSqlite();
    {
        // Without the limit the statement runs on: the run ends here, saying so.
        const testing_support::Deadline deadline("the endless statement (no limit applied)",
                                                 std::chrono::seconds(10 * kStatementSeconds));
        EXPECT_EQ(link.Requery(QString::fromLatin1(kEndless)), 0);
    }
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(
        QStringLiteral("the statement of the label's link ran longer than %1 s")
            .arg(kStatementSeconds)))
        << dialogs.errors[0].toStdString();
    dialogs.errors.clear();
    EXPECT_EQ(link.Requery(QStringLiteral("SELECT * FROM [Stock]")), 3)
        << dialogs.errors.join(' ').toStdString();
}

// One call of a function over long values (a search of a 16 MiB text, a
// LIKE whose pattern has thousands of wildcards, a printf of 250 million
// characters, a trim by a set of a million characters) is one step of the
// statement, which the limit ends only between steps: views in the data file
// that make such calls without end end at the limit or fail at once. (Past
// the longest value, SQLite's printf gives an empty text at once.) The long
// texts are stored in the file beforehand, and the rows of LIKE, GLOB and
// trim take a text no longer than their bound needs, so that neither a refusal
// that comes at once nor one bounded call waits on a long text's making or
// reading, however slow the machine.
TEST_F(RecordSetTest, OneLongCallEndsAtTheLimit)
{
    ASSERT_TRUE(theStatementLimitSet);
    const QString endless =
        QStringLiteral("CREATE VIEW %1 AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                       "FROM n) SELECT %2 AS v FROM n");
    const QString limit = QStringLiteral("the statement of the label's link ran longer than %1 s")
                              .arg(kStatementSeconds);
    const struct
    {
        const char* view;
        const char* call;
        QString said;
        // Through the reading process a loaded machine may reach the limit first: the refusal
        // itself is BoundSqliteFunctions.RefuseAPatternTooComplexAtOnce's, with no clock.
        bool orTheLimit = false;
    } cases[] = {
        {"Finds", "instr((SELECT h FROM Long), (SELECT p FROM Long))", limit},
        {"Replaces", "length(replace((SELECT h FROM Long), (SELECT p FROM Long), 'x'))", limit},
        {"Trims", "trim((SELECT s FROM Long), printf('%.*c', 1048576, 'b') || 'a')", limit},
        {"Matches",
         "(SELECT s FROM Long) LIKE replace(printf('%.*c', 20000, 'x'), 'x', '%a') || 'b'",
         QStringLiteral("LIKE or GLOB pattern too complex"), true},
        {"Globs", "(SELECT s FROM Long) GLOB replace(printf('%.*c', 20000, 'x'), 'x', '*a') || 'b'",
         QStringLiteral("LIKE or GLOB pattern too complex"), true},
        {"Prints", "length(printf('%.*c', 250000000, 'x'))", limit},
    };
    // h: 16 MiB of "a"; p: 1 MiB of "a" and a "b", found nowhere in h; s: 64 KiB of "a", on
    // which a pattern of 40,001 characters is some ten times too complex, and which SQLite's
    // own trim by a set of a million characters compares for minutes.
    QStringList statements{
        QStringLiteral("CREATE TABLE Long (h TEXT, p TEXT, s TEXT)"),
        QStringLiteral("INSERT INTO Long SELECT printf('%.*c', 16777216, 'a'), "
                       "printf('%.*c', 1048576, 'a') || 'b', printf('%.*c', 65536, 'a')")};
    for (const auto& c : cases)
        statements << endless.arg(QLatin1String(c.view), QLatin1String(c.call));
    ASSERT_NO_FATAL_FAILURE(openSqlite(statements));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        dialogs.errors.clear();
        {
            // Without the limit (or a bound of the call) the statement runs on: the run ends
            // here, saying so.
            const testing_support::Deadline deadline(
                std::string("the statement over the view ") + c.view +
                    " (neither the statement limit nor the bound of its call applied)",
                std::chrono::seconds(10 * kStatementSeconds));
            EXPECT_EQ(
                link.Requery(
                    QStringLiteral("SELECT [v] AS [ID] FROM [%1]").arg(QLatin1String(c.view))),
                0);
        }
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_TRUE(dialogs.errors[0].contains(c.said) ||
                    (c.orTheLimit && dialogs.errors[0].contains(limit)))
            << dialogs.errors[0].toStdString();
    }
}

// A view of the label's data file whose one row, or one call, runs far past the limit (sixty
// columns of a 60-million-character printf; json_patch of two objects of 150,000 keys) runs in
// the reading process, which ends at the limit whatever call runs: the link says the limit's
// message, the reading process stayed within its memory (its own peak, as the system counted
// it), and the link answers the next statement.
TEST_F(RecordSetTest, ALongCallOfAViewEndsWithTheReadingProcess)
{
    ASSERT_TRUE(theStatementLimitSet);
    QStringList wide = {QStringLiteral("1 AS ID")};
    for (int i = 0; i < 60; ++i)
        wide << QStringLiteral("printf('%.*c', 60000000, 'a') AS c%1").arg(i);
    const QString objects = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150000) "
        "SELECT json_patch((SELECT json_group_object('a' || i, i) FROM n), "
        "(SELECT json_group_object('b' || i, json_object('x', i)) FROM n)) AS v, 1 AS ID");
    ASSERT_NO_FATAL_FAILURE(openSqlite({
        QStringLiteral("CREATE VIEW Wide AS SELECT ") + wide.join(QStringLiteral(", ")),
        QStringLiteral("CREATE VIEW Patched AS ") + objects,
    }));
    const QString limit = QStringLiteral("the statement of the label's link ran longer than %1 s")
                              .arg(kStatementSeconds);
    for (const char* view : {"Wide", "Patched"}) {
        SCOPED_TRACE(view);
        dialogs.errors.clear();
        {
            const testing_support::Deadline deadline(std::string("the view ") + view +
                                                         " (not ended at the limit)",
                                                     std::chrono::seconds(kStatementSeconds + 8));
            EXPECT_EQ(link.Requery(QStringLiteral("SELECT * FROM [%1]").arg(QLatin1String(view))),
                      0);
        }
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_TRUE(dialogs.errors[0].contains(limit)) << dialogs.errors[0].toStdString();
    }
    // The largest reading process's own peak: within what it may add to the program's memory.
    rusage children = {};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
    qint64 program = 0;
    QFile statm(QStringLiteral("/proc/self/statm"));
    ASSERT_TRUE(statm.open(QIODevice::ReadOnly));
    program = statm.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
    EXPECT_LE(qint64(children.ru_maxrss) * 1024, program + qint64(ReadingMemoryBytes()));
    dialogs.errors.clear();
    EXPECT_EQ(link.Requery(QStringLiteral("SELECT * FROM [Stock]")), 3)
        << dialogs.errors.join(' ').toStdString();
}

// The functions that replace SQLite's own give SQLite's own results: each
// expression on a connection with them and on one without.
TEST(BoundSqliteFunctions, GiveSqlitesOwnResults)
{
    const auto open = [](const QString& name) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        EXPECT_TRUE(db.open());
        return db;
    };
    const QScopeGuard removeBoth([] {
        for (const char* name : {"own-functions", "bound-functions"}) {
            QSqlDatabase::database(QLatin1String(name), false).close();
            QSqlDatabase::removeDatabase(QLatin1String(name));
        }
    });
    QSqlDatabase own = open(QStringLiteral("own-functions"));
    QSqlDatabase bound = open(QStringLiteral("bound-functions"));
    const QVariant handle = bound.driver()->handle();
    ASSERT_TRUE(BoundSqliteFunctions(*static_cast<void* const*>(handle.constData())));
    const char* const expressions[] = {
        "instr('hello', 'l')",
        "instr('hello', '')",
        "instr('', 'a')",
        "instr(NULL, 'a')",
        "instr('a', NULL)",
        "instr('ébcé', 'cé')",
        "instr('ééé', x'a9')",
        "instr(x'00a9a9', x'a9')",
        "instr(x'41c3a9', 'é')",
        "instr(12345, 34)",
        "instr('abcabc', 'abcabcd')",
        "replace('aaaa', 'aa', 'b')",
        "replace('abc', '', 'x')",
        "replace('abc', NULL, 'x')",
        "replace(NULL, 'a', 'x')",
        "replace('abc', 'b', NULL)",
        "replace('ébé', 'é', 'ee')",
        "replace(123, 2, 9)",
        "typeof(replace(x'4142', 'A', 'c'))",
        "'Hello' LIKE 'h%O'",
        "'Hello' LIKE 'h_llo'",
        "'a%c' LIKE 'a!%c' ESCAPE '!'",
        "'abc' LIKE 'a!%c' ESCAPE '!'",
        "'ÉCOLE' LIKE 'école'",
        "NULL LIKE 'a'",
        "'a' LIKE NULL",
        "'a' LIKE 'a' ESCAPE NULL",
        "'Hello' GLOB 'H*[l]o'",
        "'Hello' GLOB 'h*'",
        "'a1' GLOB '[^0-9][0-9]'",
        "trim('xxhixx', 'x')",
        "ltrim('ééhié', 'é')",
        "rtrim('abcab', 'ba')",
        "trim('abc', '')",
        "trim(NULL, 'a')",
        "trim('aa', NULL)",
        "trim(12311, 1)",
    };
    for (const char* e : expressions) {
        SCOPED_TRACE(e);
        const QString sql = QStringLiteral("SELECT quote(%1)").arg(QString::fromUtf8(e));
        QSqlQuery a(own);
        QSqlQuery b(bound);
        ASSERT_TRUE(a.exec(sql) && a.next()) << a.lastError().text().toStdString();
        ASSERT_TRUE(b.exec(sql) && b.next()) << b.lastError().text().toStdString();
        EXPECT_EQ(b.value(0).toString(), a.value(0).toString());
    }
    // What SQLite refuses, they refuse as it does.
    for (const char* e : {"'a' LIKE 'a' ESCAPE 'ab'"}) {
        QSqlQuery a(own);
        QSqlQuery b(bound);
        EXPECT_FALSE(a.exec(QStringLiteral("SELECT %1").arg(QLatin1String(e))) && a.next());
        EXPECT_FALSE(b.exec(QStringLiteral("SELECT %1").arg(QLatin1String(e))) && b.next());
        EXPECT_EQ(b.lastError().databaseText(), a.lastError().databaseText());
    }
}

// A LIKE or GLOB whose one comparison could run for minutes (a text of 16 Mi characters, a
// pattern of 20,000 wildcards) is refused at once, in the program's own process too.
TEST(BoundSqliteFunctions, RefuseAPatternTooComplexAtOnce)
{
    const QString name = QStringLiteral("complex-patterns");
    const QScopeGuard remove([&name] {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    });
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(db.open());
    const QVariant handle = db.driver()->handle();
    ASSERT_TRUE(BoundSqliteFunctions(*static_cast<void* const*>(handle.constData())));
    for (const char* match : {"LIKE replace(printf('%.*c', 20000, 'x'), 'x', '%a') || 'b'",
                              "GLOB replace(printf('%.*c', 20000, 'x'), 'x', '*a') || 'b'"}) {
        SCOPED_TRACE(match);
        const testing_support::Deadline deadline(
            std::string("the comparison ") + match + " (not refused)", std::chrono::seconds(30));
        QSqlQuery q(db);
        EXPECT_FALSE(q.exec(QStringLiteral("SELECT printf('%.*c', 16777216, 'a') %1")
                                .arg(QLatin1String(match))) &&
                     q.next());
        EXPECT_TRUE(q.lastError().databaseText().contains(
            QStringLiteral("LIKE or GLOB pattern too complex")))
            << q.lastError().text().toStdString();
    }
}

TEST_F(RecordSetTest, TheLinksOwnStatementKeepsTheChosenSort)
{
    openSqlite();
    ASSERT_EQ(link.Requery(), 3);
    ASSERT_TRUE(link.SortBy(QStringLiteral("Name")));
    const auto names = [this] {
        QStringList out;
        for (int row = 0; row < link.RecordCount(); ++row)
            out << link.RowValues(row).value(1).toString();
        return out;
    };
    const QStringList byName = {"Bolt", "Nut", "O'Brien"};
    // The link's own statement again, then a statement of no order of its
    // own: the sort the user chose stays.
    EXPECT_EQ(link.Requery(), 3);
    EXPECT_EQ(link.GetSort(), QStringLiteral("[Name] ASC"));
    EXPECT_EQ(names(), byName);
    EXPECT_EQ(link.Requery(link.GetStatement(true)), 3);
    EXPECT_EQ(link.GetSort(), QStringLiteral("[Name] ASC"));
    EXPECT_EQ(names(), byName);
    // The default statement given as text brings the key order.
    EXPECT_EQ(link.RemoveFilter(), 3);
    EXPECT_EQ(link.GetSort(), QStringLiteral("[ID] ASC"));
    EXPECT_EQ(names(), QStringList({"Bolt", "O'Brien", "Nut"}));
    // A record set opened afresh takes the key order.
    ASSERT_TRUE(link.SortBy(QStringLiteral("Name")));
    link.CloseRecordset();
    EXPECT_EQ(link.Requery(), 3);
    EXPECT_EQ(link.GetSort(), QStringLiteral("[ID] ASC"));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

TEST_F(RecordSetTest, KeywordsInsideNamesAndTheTableList)
{
    openSqlite();
    ASSERT_TRUE(link.OpenTable(QStringLiteral("WHEREHOUSE")));
    EXPECT_EQ(link.Requery(), 3);
    EXPECT_EQ(link.SetFilter(QStringLiteral("[Qty] > 5")), 2);
    EXPECT_EQ(link.GetStatement(true),
              QStringLiteral("SELECT * FROM [WHEREHOUSE] WHERE ([Qty] > 5)"));

    // A table named like a statement is one quoted name.
    link.SetTable(QStringLiteral("Stock\"; DROP TABLE Stock; --"));
    link.KeyField.clear();
    EXPECT_EQ(link.Requery(), 0);
    EXPECT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors.value(0).contains(QStringLiteral("no such table")))
        << dialogs.errors.join(' ').toStdString();

    // The exact name wins over one that only begins with it.
    int selected = -2;
    link.SetTable(QStringLiteral("stock"));
    QStringList names = link.TableListEntries(&selected);
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names.value(selected), QStringLiteral("Stock"));
    link.SetTable(QStringLiteral("WHERE"));
    names = link.TableListEntries(&selected);
    EXPECT_EQ(names.value(selected), QStringLiteral("WHEREHOUSE"));
}

TEST_F(RecordSetTest, NewFormatCharactersRewriteTheOpenStatementBeforeSortAndFilter)
{
    openSqlite();
    // A record set opened and filtered in the default characters, one pair
    // changed, then sorted and filtered in the new ones.
    struct Case
    {
        const char* what;
        char tagSQLFORMAT::*open;
        char tagSQLFORMAT::*close;
        char delimiter;
        const char* filter;
        QStringList names;
        const char* statement;
    } cases[] = {
        {"names in double quotes",
         &tagSQLFORMAT::nameOpen,
         &tagSQLFORMAT::nameClose,
         '"',
         "\"A\" = 0",
         {"O'Brien", "Nut"},
         "SELECT * FROM \"Stock\" WHERE (\"Name\" <> 'O''Bri' AND \"D\" >= #2024-01-01#) "
         "AND (\"A\" = 0)"},
        {"text in double quotes",
         &tagSQLFORMAT::stringOpen,
         &tagSQLFORMAT::stringClose,
         '"',
         "[Name] <> \"Nut\"",
         {"O'Brien", "Bolt"},
         "SELECT * FROM [Stock] WHERE ([Name] <> \"O'Bri\" AND [D] >= #2024-01-01#) "
         "AND ([Name] <> \"Nut\")"},
        {"unchanged",
         &tagSQLFORMAT::stringOpen,
         &tagSQLFORMAT::stringClose,
         '\'',
         "[A] = 0",
         {"O'Brien", "Nut"},
         "SELECT * FROM [Stock] WHERE ([Name] <> 'O''Bri' AND [D] >= #2024-01-01#) "
         "AND ([A] = 0)"},
    };
    const auto names = [this] {
        QStringList out;
        for (int row = 0; row < link.RecordCount(); ++row)
            out << link.RowValues(row).value(1).toString();
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.errors.clear();
        link.SqlFormat = tagSQLFORMAT();
        ASSERT_EQ(link.Requery(QStringLiteral("[Name] <> 'O''Bri' AND [D] >= #2024-01-01#")), 3);
        ASSERT_EQ(link.SetFilter(QStringLiteral("[Qty] < 100")), 3);
        link.SqlFormat.*c.open = c.delimiter;
        link.SqlFormat.*c.close = c.delimiter;

        ASSERT_TRUE(link.SortBy(QStringLiteral("Qty"))) << dialogs.errors.join(' ').toStdString();
        EXPECT_EQ(names(), QStringList({"O'Brien", "Nut", "Bolt"}));
        EXPECT_EQ(link.SetFilter(QString::fromLatin1(c.filter)), 2);
        EXPECT_EQ(names(), c.names);
        EXPECT_EQ(link.GetStatement(true), QString::fromLatin1(c.statement));
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
    }
}

TEST_F(RecordSetTest, CustomViewsSplitAndRefuseWrites)
{
    openSqlite();
    InstallDatabaseServices();
    const QString before = stock();
    link.SetTable(QString());
    link.KeyField.clear();
    link.CustomView = QStringLiteral("SELECT [Name] FROM [Stock] WHERE [Qty] > 5 ORDER BY [Name];");
    EXPECT_EQ(link.Requery(), 2);
    EXPECT_EQ(link.GetSort(), QStringLiteral("[Name]"));
    EXPECT_EQ(link.RowValues(0).value(0).toString(), QStringLiteral("Bolt"));
    EXPECT_TRUE(database_services::link().OpenRecordSet(link));

    link.CustomView = QStringLiteral("UPDATE [Stock] SET [Qty] = 0");
    EXPECT_EQ(link.Requery(), 0);
    EXPECT_FALSE(link.HasRecordset());
    EXPECT_EQ(dialogs.errors.size(), 1);
    EXPECT_FALSE(database_services::link().OpenRecordSet(link));
    EXPECT_EQ(stock(), before);

    // A view nested past what SQLite reads (an 8 MB label's) is refused by
    // the statement's first reader, with its message.
    dialogs.errors.clear();
    link.CustomView = QStringLiteral("SELECT ") + QString(4000000, QLatin1Char('(')) +
                      QStringLiteral("1") + QString(4000000, QLatin1Char(')'));
    EXPECT_EQ(link.Requery(), 0);
    EXPECT_FALSE(link.HasRecordset());
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(QLatin1String("longer than 1000000 characters")))
        << dialogs.errors[0].left(200).toStdString();
}

// ---- PostgreSQL -----------------------------------------------------------

class PostgresRecordSetTest : public RecordSetTest
{
protected:
    void SetUp() override
    {
        RecordSetTest::SetUp();
        openServer();
        if (IsSkipped() || HasFatalFailure())
            return;
        QSqlQuery q(QSqlDatabase::database(writer, false));
        q.exec(QStringLiteral("DROP SEQUENCE IF EXISTS s"));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE SEQUENCE s")));
        ASSERT_NO_FATAL_FAILURE(linkServerTable(
            QStringLiteral("Stock"), server_testing::providerString(env("TAVELLE_PG_USER"))));
    }
};

TEST_F(PostgresRecordSetTest, SameStatementsAndTheServerRefusesWrites)
{
    checkCommonStatements();
    QSqlDatabase db = QSqlDatabase::database(writer, false);
    QSqlQuery q(db);

    dialogs.errors.clear();
    EXPECT_EQ(link.Requery(QStringLiteral("SELECT nextval('s')")), 0);
    EXPECT_EQ(dialogs.errors.size(), 1);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT last_value, is_called FROM s")));
    ASSERT_TRUE(q.next());
    EXPECT_FALSE(q.value(1).toBool()) << "the sequence moved";

    // The server ends a statement at the limit.
    dialogs.errors.clear();
    EXPECT_EQ(link.Requery(QString::fromLatin1(kEndless)), 0);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(QStringLiteral("ran longer than")))
        << dialogs.errors[0].toStdString();

    // A statement that turns the session's read-only setting off cannot
    // open the way for a write.
    dialogs.errors.clear();
    link.Requery(QStringLiteral("SELECT set_config('default_transaction_read_only','off',false)"));
    QSqlQuery raw(SqlConnectionOf(link)->Database());
    EXPECT_FALSE(raw.exec(QStringLiteral("DELETE FROM \"Stock\"")));
    EXPECT_EQ(contents(db, table).count(QLatin1Char(';')), 2);
}

// A window's wait for a load: counts its calls, and cancels once cancelWhen
// says so.
class CountingWait : public StatementWait
{
public:
    bool Waiting() override
    {
        ++waits;
        if (!cancelled && cancelWhen && cancelWhen())
            cancelled = true;
        return !cancelled;
    }
    void Done() override {}
    bool Cancelled() const override { return cancelled; }

    std::function<bool()> cancelWhen;
    int waits = 0;
    bool cancelled = false;
};

// The same server through PostgreSQL's ODBC driver, on a table of each test's
// own (the tests run side by side on the one server): the same statements and
// the same limit.
class PostgresOdbcRecordSetTest : public RecordSetTest
{
protected:
    void SetUp() override
    {
        RecordSetTest::SetUp();
        openServer();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (odbcPostgres(QString()).isEmpty())
            GTEST_SKIP() << "PostgreSQL's ODBC driver (odbc-postgresql) is not registered: run "
                            "scripts/test, or eval \"$(scripts/db-test-servers start)\"";
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
            GTEST_SKIP() << "the Qt ODBC driver (libqt6sql6-odbc) is not installed";
        const QString own =
            QStringLiteral("odbc_") +
            QString::fromLatin1(testing::UnitTest::GetInstance()->current_test_info()->name())
                .toLower();
        ASSERT_NO_FATAL_FAILURE(linkServerTable(own, odbcPostgres(env("TAVELLE_PG_USER"))));
    }
};

TEST_F(PostgresOdbcRecordSetTest, SameStatementsAndTheLimit)
{
    checkCommonStatements();

    // The server ends a statement at the limit, named as such, and the link
    // answers the next statement.
    dialogs.errors.clear();
    EXPECT_EQ(link.Requery(QString::fromLatin1(kEndless).replace(
                  QStringLiteral("[Stock]"), QStringLiteral("[%1]").arg(table))),
              0);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(
        QStringLiteral("the statement of the label's link ran longer than %1 s")
            .arg(kStatementSeconds)))
        << dialogs.errors[0].toStdString();
    dialogs.errors.clear();
    EXPECT_EQ(link.Requery(), 3) << dialogs.errors.join(' ').toStdString();
}

// A table named with capitals beside a lower-case namesake with a key of its
// own ("id"), and the link's key field stored in any letter case: the record
// set takes the table's own key, quoted as the server spells it, and the link
// keeps the key as it was stored.
TEST_F(PostgresOdbcRecordSetTest, TheKeyOfATableNamedWithCapitals)
{
    QSqlQuery q(QSqlDatabase::database(writer, false));
    q.exec(QStringLiteral("DROP TABLE IF EXISTS odbc_keys"));
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE odbc_keys (id integer PRIMARY KEY, n text)")))
        << q.lastError().text().toStdString();
    table = QStringLiteral("Odbc_Keys");
    ASSERT_NO_FATAL_FAILURE(
        makeStock(QSqlDatabase::database(writer, false), table, QStringLiteral("timestamp")));
    ASSERT_TRUE(link.OpenTable(table)) << dialogs.errors.join(' ').toStdString();
    struct Case
    {
        const char* stored;
        const char* statement;
    } cases[] = {
        {"", "SELECT * FROM [Odbc_Keys]"},
        {"ID", "SELECT * FROM [Odbc_Keys] WHERE [ID] IS NOT NULL"},
        {"id", "SELECT * FROM [Odbc_Keys] WHERE [ID] IS NOT NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        dialogs.errors.clear();
        link.CloseRecordset();
        link.KeyField = QString::fromLatin1(c.stored);
        EXPECT_EQ(link.Requery(), 3) << dialogs.errors.join(' ').toStdString();
        // The link keeps its key as stored; without one it takes the table's.
        EXPECT_EQ(link.KeyField, *c.stored ? QString::fromLatin1(c.stored) : QStringLiteral("ID"));
        EXPECT_EQ(link.GetSort(), QStringLiteral("[ID] ASC"));
        EXPECT_EQ(link.GetStatement(false), QString::fromLatin1(c.statement));
        EXPECT_EQ(link.RowValues(2).value(1).toString(), QStringLiteral("Nut"));
    }
}

// A window's load on the server's own table "stock" (two rows), which no
// test changes: these tests run beside those that make "Stock" anew. Through
// Qt's PostgreSQL driver (false) and PostgreSQL's ODBC driver (true).
class PostgresWindowLoadTest : public RecordSetTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        RecordSetTest::SetUp();
        // The test's own connection; ServerStatements watches the server.
        openServer();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (GetParam() && odbcPostgres(QString()).isEmpty())
            GTEST_SKIP() << "PostgreSQL's ODBC driver (odbc-postgresql) is not registered";
        ASSERT_TRUE(server.Open());
        link.SetFileType(DBFILE_OLEDB);
        link.Wait = &wait;
        // The second connection names itself to the server by this.
        qputenv("PGAPPNAME", server.ApplicationName().toUtf8());
    }
    void TearDown() override
    {
        link.Wait = nullptr;
        qunsetenv("PGAPPNAME");
        RecordSetTest::TearDown();
    }
    // The statement that never ends, on "stock".
    static QString endless()
    {
        return QString::fromLatin1(kEndless).replace(QStringLiteral("[Stock] WHERE [ID]"),
                                                     QStringLiteral("[stock] WHERE [id]"));
    }
    // Whether the server runs a statement of the second connection.
    bool serverRuns()
    {
        const std::optional<bool> runs = server.Runs();
        EXPECT_TRUE(runs.has_value()) << "the server could not be asked";
        return runs.value_or(false);
    }
    // A statement that never ends, cancelled once the server runs it (which
    // only the second connection's wait can do): the load fails without a
    // message (the user ended it), and the statement has ended on the server.
    void cancelAnEndlessStatement()
    {
        dialogs.errors.clear();
        bool seen = false;
        wait.cancelWhen = [this, &seen] { return seen = seen || serverRuns(); };
        EXPECT_EQ(link.Requery(endless()), 0);
        EXPECT_TRUE(seen) << "the server never ran the statement on the second connection";
        EXPECT_TRUE(wait.Cancelled());
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
        EXPECT_FALSE(serverRuns());
    }
    void connect(const QString& user, const QString& password = QString())
    {
        QString text = GetParam() ? odbcPostgres(user) : server_testing::providerString(user);
        if (!password.isEmpty())
            text += QStringLiteral(";Pwd=") + password;
        ASSERT_TRUE(link.Connect(text, true)) << dialogs.errors.join(' ').toStdString();
        ASSERT_TRUE(link.OpenTable(QStringLiteral("stock")))
            << dialogs.errors.join(' ').toStdString();
    }
    QStringList names()
    {
        QStringList out;
        for (int row = 0; row < link.RecordCount(); ++row)
            out << link.RowValues(row).value(1).toString();
        return out;
    }

    ServerStatements server;
    CountingWait wait;
};

// With a window's wait, the statement runs beside the window on a connection
// of its own (the window's wait is called meanwhile, which Qt's driver never
// allows on the window's thread): the same rows, the same limit, and a
// Cancel that ends the load while the server no longer runs the statement.
TEST_P(PostgresWindowLoadTest, RunsBesideTheWindowAndCancelEndsIt)
{
    ASSERT_NO_FATAL_FAILURE(connect(env("TAVELLE_PG_USER")));
    EXPECT_EQ(link.Requery(), 2) << dialogs.errors.join(' ').toStdString();
    EXPECT_EQ(names(), (QStringList{"Bolt", "Nut"}));
    EXPECT_EQ(link.SetFilter(QStringLiteral("[name] = ") + link.QuoteString("Nut")), 1);
    EXPECT_EQ(names(), QStringList{"Nut"});
    EXPECT_GT(wait.waits, 0) << "the statements ran on the window's thread";

    dialogs.errors.clear();
    EXPECT_EQ(link.Requery(endless()), 0);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(QStringLiteral("ran longer than")))
        << dialogs.errors[0].toStdString();

    cancelAnEndlessStatement();
}

// The second connection of a window's load opens with the password the run
// keeps for the server and user (the link's connection keeps none), or, over
// ODBC, the one its connection string gives.
TEST_P(PostgresWindowLoadTest, OpensItsConnectionWithThePasswordOfTheRun)
{
    ForgetConnectionPasswords();
    ASSERT_NO_FATAL_FAILURE(connect(env("TAVELLE_PG_PASSWORD_USER"), env("TAVELLE_PG_PASSWORD")));
    EXPECT_EQ(link.Requery(), 2) << dialogs.errors.join(' ').toStdString();
    EXPECT_EQ(names(), (QStringList{"Bolt", "Nut"}));
    cancelAnEndlessStatement();
}

INSTANTIATE_TEST_SUITE_P(Drivers, PostgresWindowLoadTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OdbcDriver" : "QtDriver";
                         });

// ---- ODBC -----------------------------------------------------------------

class OdbcRecordSetTest : public RecordSetTest
{
protected:
    void SetUp() override
    {
        RecordSetTest::SetUp();
        const QString driver = env("TAVELLE_ODBC_DRIVER");
        if (driver.isEmpty() || env("ODBCSYSINI").isEmpty())
            GTEST_SKIP() << "no private ODBC set-up with the SQLite driver: run scripts/test, or "
                            "eval \"$(scripts/db-test-servers start)\" before ctest";
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
            GTEST_SKIP() << "the Qt ODBC driver (libqt6sql6-odbc) is not installed";
        const QString path = makeFolder(QStringLiteral("odbc-records")) + QStringLiteral("/s.db");
        writer = QStringLiteral("writer-odbc-sqlite");
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), writer);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        makeStock(db, table, QStringLiteral("TEXT"));
        link.SetFileType(DBFILE_OLEDB);
        ASSERT_TRUE(link.Connect(
            QStringLiteral("Driver={%1};Database=%2;NoCreat=1").arg(driver, path), true))
            << dialogs.errors.join(' ').toStdString();
        ASSERT_TRUE(link.OpenTable(table)) << dialogs.errors.join(' ').toStdString();
    }
};

TEST_F(OdbcRecordSetTest, SameStatements)
{
    checkCommonStatements();
}

} // namespace
