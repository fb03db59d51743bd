// The SQLite files the programs write are opened only as files of their own: never through a
// symbolic link or under a second name of another file, never beside a side file SQLite would
// wait on or write through, and never when something else took the name while SQLite opened it.
#include "platform/database_file.h"

#include "support/deadline.h"
#include "support/print_to.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A small database with one table.
void makeDatabase(const QString& path)
{
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("db-file-make"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE t (v TEXT)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO t VALUES ('kept')")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("db-file-make"));
}

// Every name in the folder with the digest of each regular file's bytes.
QStringList folderState(const QString& folder)
{
    QStringList state;
    for (const QFileInfo& info :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        QString entry = info.fileName();
        QFile f(info.filePath());
        if (info.isFile() && !info.isSymLink() && f.open(QIODevice::ReadOnly))
            entry += QLatin1Char(' ') +
                     QString::fromLatin1(
                         QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
        state << entry;
    }
    return state;
}

// Opens path through OpenDatabaseFile and, when it opens, writes a row (switching the file to
// WAL first, as the programs do); false with *why when it was refused.
bool openAndWrite(const QString& path, bool readOnly, QString* why)
{
    bool ok = false;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("db-file-open"));
        ok = platform::OpenDatabaseFile(db, path, readOnly, QString(), why);
        if (ok && !readOnly) {
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
            EXPECT_TRUE(q.exec(QStringLiteral("INSERT INTO t VALUES ('written')")));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("db-file-open"));
    return ok;
}

// Two folders: "here", where the file under test stands, and "elsewhere", holding another
// program's database that nothing here may change.
class DatabaseFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        ASSERT_TRUE(QDir().mkpath(here));
        ASSERT_NO_FATAL_FAILURE(makeDatabase(other));
    }

    QTemporaryDir dir;
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    const QString here = dir.filePath(QStringLiteral("here"));
    const QString other = elsewhere + QStringLiteral("/other.sqlite");
};

// How many times a file was handed to SQLite's open, past the checks before it.
int theOpensPastTheChecks = 0;

// Each file is refused before SQLite opens it (SQLite would wait on a pipe, and opens another
// program's file through a second name), and a write through a side file is never tried.
TEST_F(DatabaseFile, LinksSecondNamesAndSideFilesThatAreNoFilesAreRefused)
{
    const QString store = here + QStringLiteral("/store.sqlite");
    const QByteArray storeName = QFile::encodeName(store);
    const QByteArray otherName = QFile::encodeName(other);
    const struct
    {
        const char* what;
        std::function<void()> make;
        QString said; // empty: it opens
    } rows[] = {
        {"a database of its own", [&] { makeDatabase(store); }, {}},
        {"a symbolic link to another database",
         [&] { ASSERT_EQ(::symlink(otherName.constData(), storeName.constData()), 0); },
         store + QStringLiteral(" is a symbolic link")},
        {"a second name of another database",
         [&] { ASSERT_EQ(::link(otherName.constData(), storeName.constData()), 0); },
         store + QStringLiteral(" has other names (hard links)")},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(storeName.constData(), 0600), 0); },
         store + QStringLiteral(" is not a file")},
        {"a named pipe as its journal",
         [&] {
             makeDatabase(store);
             ASSERT_EQ(::mkfifo((storeName + "-journal").constData(), 0600), 0);
         },
         store + QStringLiteral("-journal is not a file")},
        {"a named pipe as its WAL",
         [&] {
             makeDatabase(store);
             ASSERT_EQ(::mkfifo((storeName + "-wal").constData(), 0600), 0);
         },
         store + QStringLiteral("-wal is not a file")},
        {"a symbolic link as its shared memory",
         [&] {
             makeDatabase(store);
             ASSERT_EQ(
                 ::symlink((otherName + "-shm").constData(), (storeName + "-shm").constData()), 0);
         },
         store + QStringLiteral("-shm is not a file")},
        {"a second name of another file as its journal",
         [&] {
             makeDatabase(store);
             ASSERT_EQ(::link(otherName.constData(), (storeName + "-journal").constData()), 0);
         },
         store + QStringLiteral("-journal has other names (hard links)")},
    };
    platform::SetBeforeDatabaseOpenForTests([](const char*) { ++theOpensPastTheChecks; });
    for (const auto& row : rows) {
        for (const bool readOnly : {false, true}) {
            const std::string what =
                std::string(row.what) + (readOnly ? ", read-only" : ", read-write");
            SCOPED_TRACE(what);
            QDir(here).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(here));
            ASSERT_NO_FATAL_FAILURE(row.make());
            const QStringList otherBefore = folderState(elsewhere);
            const QStringList hereBefore = folderState(here);
            QString why;
            theOpensPastTheChecks = 0;
            bool opened = false;
            {
                // SQLite waits for ever on a pipe it opens: the run ends here, saying so.
                const testing_support::Deadline deadline(
                    "the open of a store with " + what +
                        " (a side file that is no file let through to SQLite)",
                    std::chrono::seconds(10));
                opened = openAndWrite(store, readOnly, &why);
            }
            EXPECT_EQ(opened, row.said.isEmpty()) << why.toStdString();
            if (!row.said.isEmpty()) {
                EXPECT_EQ(why, row.said);
                EXPECT_EQ(theOpensPastTheChecks, 0)
                    << "the checks before SQLite's open (the file's type, its link count, its "
                       "side files) let it through to SQLite";
                EXPECT_EQ(folderState(here), hereBefore) << "a refused file was changed";
            }
            EXPECT_EQ(folderState(elsewhere), otherBefore) << "another file was changed";
        }
    }
    platform::SetBeforeDatabaseOpenForTests(nullptr);
}

// What a row puts in the checked file's place after its checks and before SQLite opens it.
std::function<void(const char* name)> theDatabaseSwap;

// The file is checked, then something else takes its name before SQLite opens it: the check
// after the open finds it, and the other file is left as it was.
TEST_F(DatabaseFile, AFileReplacedBeforeSqliteOpensItIsRefused)
{
    const QByteArray otherName = QFile::encodeName(other);
    const QString spare = here + QStringLiteral("/spare.sqlite");
    const QByteArray spareName = QFile::encodeName(spare);
    const struct
    {
        const char* what;
        std::function<void(const char* name)> swap;
        const char* said;
    } rows[] = {
        {"a symbolic link to another database",
         [&](const char* name) {
             ASSERT_EQ(::unlink(name), 0);
             ASSERT_EQ(::symlink(otherName.constData(), name), 0);
         },
         " is a symbolic link"},
        {"another database renamed over it",
         [&](const char* name) { ASSERT_EQ(std::rename(spareName.constData(), name), 0); },
         " was replaced while it was opened"},
        {"a second name given to it (the link count after the open)",
         [&](const char* name) {
             ASSERT_EQ(::link(name, QFile::encodeName(here + "/second-name.sqlite").constData()),
                       0);
         },
         " has other names (hard links)"},
    };
    platform::SetBeforeDatabaseOpenForTests([](const char* name) { theDatabaseSwap(name); });
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString store = here + QStringLiteral("/store-%1.sqlite").arg(&row - rows);
        ASSERT_NO_FATAL_FAILURE(makeDatabase(store));
        ASSERT_NO_FATAL_FAILURE(makeDatabase(spare));
        const QStringList otherBefore = folderState(elsewhere);
        int swaps = 0;
        theDatabaseSwap = [&](const char* name) {
            ++swaps;
            row.swap(name);
        };
        QString why;
        EXPECT_FALSE(openAndWrite(store, false, &why));
        EXPECT_EQ(swaps, 1);
        EXPECT_EQ(why, store + QLatin1String(row.said));
        EXPECT_EQ(folderState(elsewhere), otherBefore) << "another file was changed";
        QFile::remove(spare);
    }
    platform::SetBeforeDatabaseOpenForTests(nullptr);
    theDatabaseSwap = nullptr;
}

} // namespace

// The program's own table is a plain table of its own: a view or a virtual table in its place,
// or a trigger on it, is named; an index on it, a view or table beside it and an older table
// without them are not.
TEST(OwnTableDamage, ViewsVirtualTablesAndTriggersAreNamedTheRestStays)
{
    const char* const table =
        "CREATE TABLE \"PrintLog\" (\"User\" VARCHAR(255), \"Time\" DATETIME)";
    const struct
    {
        const char* what;
        std::vector<const char*> schema;
        const char* damage;
    } cases[] = {
        {"the table alone", {table}, ""},
        {"no table yet", {}, ""},
        {"an index and a reporting view beside it",
         {table, "CREATE INDEX i ON PrintLog(\"Time\")",
          "CREATE VIEW \"Report\" AS SELECT \"User\", count(*) FROM \"PrintLog\" GROUP BY 1",
          "CREATE TABLE other (x)",
          "CREATE TRIGGER other_t AFTER INSERT ON other BEGIN "
          "DELETE FROM other; END"},
         ""},
        {"a trigger ignoring the row",
         {table, "CREATE TRIGGER t BEFORE INSERT ON PrintLog BEGIN SELECT RAISE(IGNORE); END"},
         "the trigger \"t\" is on its table \"PrintLog\""},
        {"a trigger deleting the row, its table named in lower case",
         {table, "CREATE TRIGGER gone AFTER INSERT ON printlog BEGIN DELETE FROM PrintLog; END"},
         "the trigger \"gone\" is on its table \"PrintLog\""},
        {"a view with an INSTEAD OF trigger",
         {"CREATE TABLE elsewhere (\"User\", \"Time\")",
          "CREATE VIEW \"PrintLog\" AS SELECT * FROM elsewhere",
          "CREATE TRIGGER v INSTEAD OF INSERT ON PrintLog BEGIN SELECT 1; END"},
         "its table \"PrintLog\" is a view"},
        {"a virtual table",
         {"CREATE VIRTUAL TABLE PrintLog USING rtree(id, a, b)"},
         "its table \"PrintLog\" is a virtual table"},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("own-table-%1").arg(n);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(folder.filePath(QStringLiteral("%1.db").arg(n++)));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            for (const char* statement : c.schema)
                ASSERT_TRUE(q.exec(QString::fromUtf8(statement))) << statement;
            EXPECT_EQ(platform::OwnTableDamage(db, QStringLiteral("PrintLog")),
                      QString::fromUtf8(c.damage));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

// What runs on one of the program's own files ends at its deadline: a row whose trigger runs an
// endless recursive query fails as interrupted, the deadline said to be the cause.
TEST(DatabaseFileDeadline, AnEndlessStatementEndsAtTheDeadline)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString name = QStringLiteral("deadline");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(folder.filePath(QStringLiteral("log.db")));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE t (v)")));
        ASSERT_TRUE(q.exec(QStringLiteral(
            "CREATE TRIGGER endless BEFORE INSERT ON t BEGIN SELECT count(*) FROM (WITH "
            "RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n FROM r); END")));
        {
            const testing_support::Deadline watch("the endless statement",
                                                  std::chrono::seconds(30));
            const platform::DatabaseFileDeadline deadline(db, 1);
            EXPECT_FALSE(q.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
            EXPECT_TRUE(q.lastError().text().contains(QLatin1String("interrupted")))
                << q.lastError().text().toStdString();
            EXPECT_TRUE(deadline.expired());
        }
        // Within its time a statement runs as ever.
        const platform::DatabaseFileDeadline deadline(db, 60);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM t")));
        EXPECT_FALSE(deadline.expired());
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
