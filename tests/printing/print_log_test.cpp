#include "printing/print_log.h"

#include "platform/admin_store.h"
#include "qt_printers.h"
#include "support/damaged_print_log.h"
#include "support/deadline.h"
#include "support/message_capture.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <unistd.h>

using platform::AdminStore;

namespace {

const QDateTime kNow(QDate(2024, 3, 10), QTime(12, 0, 0));

// The settings the label programs read, written as the administration
// program writes them.
QString configure(int mode, int duration = 7)
{
    const QString db = testing_support::makeFolder(QStringLiteral("log")) + "/PrintLog.db";
    AdminStore store;
    store.setPrintLogMode(mode);
    store.setPrintLogDuration(duration);
    store.setPrintLogDatabase(db);
    EXPECT_TRUE(store.sync());
    return db;
}

// An independent connection to the log's file, as the administration program
// opens it.
class Reader
{
public:
    explicit Reader(const QString& path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    ~Reader()
    {
        QSqlDatabase::database(kName, false).close();
        QSqlDatabase::removeDatabase(kName);
    }
    QSqlQuery query(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(kName, false));
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        return q;
    }
    // Each row as "User|Time|Template|Quantity|Copies|Printer", oldest first.
    QStringList rows()
    {
        QStringList out;
        QSqlQuery q = query(QStringLiteral("SELECT * FROM PrintLog ORDER BY Time, rowid"));
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < q.record().count(); ++i)
                fields << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            out << fields.join(QLatin1Char('|'));
        }
        return out;
    }

private:
    const QString kName = QStringLiteral("print-log-reader");
};

} // namespace

// Every case starts without settings and writes its own: one case's store
// never reaches the next when the suite runs whole.
class PrintLog : public ::testing::Test
{
protected:
    void SetUp() override { removeStore(); }
    void TearDown() override { removeStore(); }
    static void removeStore()
    {
        const QString store = qEnvironmentVariable("BRENNOCK_ADMIN_FILE");
        ASSERT_FALSE(store.isEmpty());
        QFile::remove(store);
        ASSERT_FALSE(QFileInfo::exists(store));
    }
};

TEST_F(PrintLog, SettingsAreClamped)
{
    struct Case
    {
        int mode, duration, wantMode, wantDuration;
    };
    const Case cases[] = {
        {5, 0, 2, 1},       // above 2 acts as 2; no day is at least one
        {-1, 5000, 0, 999}, // negative mode is off; at most 999 days
        {1, 30, 1, 30},
    };
    for (const Case& c : cases) {
        configure(c.mode, c.duration);
        CPrintLog log;
        log.ReadSettings();
        EXPECT_EQ(log.Mode(), c.wantMode) << c.mode;
        EXPECT_EQ(log.Duration(), c.wantDuration) << c.duration;
    }
}

TEST_F(PrintLog, MissingSettingsMeanOffForSevenDaysInTheDefaultPlace)
{
    CPrintLog log;
    log.ReadSettings();
    EXPECT_EQ(log.Mode(), 0);
    EXPECT_EQ(log.Duration(), 7);
    EXPECT_EQ(log.DatabasePath(),
              testing_support::homeFolder() + "/.local/share/Brennock/PrintLog.db");
}

TEST_F(PrintLog, ModeOffNeverCreatesTheDatabase)
{
    const QString db = configure(0);
    MessageCapture messages;
    CPrintLog log;
    log.ReadSettings();
    log.BeginJob(QStringLiteral("Anna"), QStringLiteral("Shelf"), 1, DestinationToPrinter,
                 QStringLiteral("Zebra"));
    log.CountPrint();
    log.EndJob(false);
    EXPECT_FALSE(QFileInfo::exists(db));
    EXPECT_FALSE(log.IsOpen());
    EXPECT_TRUE(messages.empty());
}

TEST_F(PrintLog, FirstJobCreatesTheTableAndAppendsItsRow)
{
    const QString db = configure(1);
    MessageCapture messages;
    {
        CPrintLog log;
        log.ReadSettings();
        log.SetClock([] { return kNow.addMSecs(750); });
        // A designer print of 30 copies: one print call.
        log.BeginJob(QString(), QStringLiteral("Shelf"), 30, DestinationToPrinter,
                     QStringLiteral("Zebra GX430t"));
        log.BeginPrintCall();
        log.CountPrint();
        log.EndJob(false);
        // Names go in as values, never as SQL.
        log.BeginJob(QStringLiteral("O'Brien"), QStringLiteral("x'); DROP TABLE PrintLog;--"), 2,
                     DestinationToFile);
        log.CountPrint();
        log.EndJob(false);
        log.BeginJob(QStringLiteral("Anna"), QStringLiteral("Queue job"), 2, DestinationToQueue);
        log.CountPrint();
        log.CountPrint();
        log.EndJob(false);
        // A failed job leaves no row.
        log.BeginJob(QStringLiteral("Anna"), QStringLiteral("Failed"), 1, DestinationToFile);
        log.CountPrint();
        log.EndJob(true);
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty());

    Reader reader(db);
    QStringList columns;
    QSqlQuery info = reader.query(QStringLiteral("PRAGMA table_info(PrintLog)"));
    while (info.next())
        columns << info.value(1).toString() + QLatin1Char(' ') + info.value(2).toString();
    EXPECT_EQ(columns, QStringList({"User VARCHAR(255)", "Time DATETIME", "Template VARCHAR(255)",
                                    "Quantity INTEGER", "Copies INTEGER", "Printer VARCHAR(255)"}));
    EXPECT_EQ(reader.rows(),
              QStringList({"|2024-03-10 12:00:00|Shelf|1|30|Zebra GX430t",
                           "O'Brien|2024-03-10 12:00:00|x'); DROP TABLE PrintLog;--|1|2|File",
                           "Anna|2024-03-10 12:00:00|Queue job|2|2|Queue"}));
    QSqlQuery wal = reader.query(QStringLiteral("PRAGMA journal_mode"));
    ASSERT_TRUE(wal.next());
    EXPECT_EQ(wal.value(0).toString(), QStringLiteral("wal"));
}

TEST_F(PrintLog, QuantityCountsEachCallInTheJobsItPrintedInto)
{
    const QString db = configure(1);
    MessageCapture messages;
    {
        CPrintLog log;
        log.ReadSettings();
        // Pages as jobs: one call of 30 copies fills a 24-label page, which
        // ends its job inside the call; the rest goes on a second page.
        log.BeginPrintCall();
        log.BeginJob({}, QStringLiteral("Pages"), 30, DestinationToPrinter, QStringLiteral("P"));
        log.EndJob(false);
        log.BeginJob({}, QStringLiteral("Pages"), 30, DestinationToPrinter, QStringLiteral("P"));
        log.CountPrint();
        // A call that ends exactly with its page counts once.
        log.BeginPrintCall();
        log.EndJob(false);
        log.CountPrint();
        // Three calls onto one page, the job begun before them.
        log.BeginJob({}, QStringLiteral("Calls"), 1, DestinationToPrinter, QStringLiteral("P"));
        for (int i = 0; i < 3; ++i) {
            log.BeginPrintCall();
            log.CountPrint();
        }
        // A failed call does not count.
        log.BeginPrintCall();
        log.CancelPrintCall();
        log.EndJob(false);
        // Nor does a failed call that began its job; the next call counts.
        log.BeginPrintCall();
        log.BeginJob({}, QStringLiteral("Retried"), 1, DestinationToPrinter, QStringLiteral("P"));
        log.CancelPrintCall();
        log.BeginPrintCall();
        log.CountPrint();
        log.EndJob(false);
        // Counts beyond 16 bits.
        log.BeginJob({}, QStringLiteral("Big"), 1, DestinationToQueue);
        for (int i = 0; i < 40000; ++i)
            log.CountPrint();
        log.EndJob(false);
    }
    EXPECT_TRUE(messages.empty());
    Reader reader(db);
    QStringList quantities;
    QSqlQuery q =
        reader.query(QStringLiteral("SELECT Template, Quantity FROM PrintLog ORDER BY rowid"));
    while (q.next())
        quantities << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
    EXPECT_EQ(quantities, QStringList({"Pages=1", "Pages=2", "Calls=3", "Retried=1", "Big=40000"}));
}

TEST_F(PrintLog, RetentionDeletesRowsBeforeTheCutoffOnly)
{
    const QString db = configure(2, 7);
    MessageCapture messages;
    CPrintLog log;
    log.ReadSettings();
    QDateTime clock = kNow.addDays(-9);
    log.SetClock([&] { return clock; });
    log.BeginJob(QStringLiteral("a"), QStringLiteral("9 days"), 1, DestinationToFile);
    log.EndJob(false);
    {
        Reader reader(db);
        const char* rows[] = {
            "('b', '2024-03-03 11:59:59', '7 days and a second')",
            "('c', '2024-03-03 12:00:00', 'at the cutoff')",
            "('d', '2024-03-04 12:00:00', '6 days')",
            "('e', NULL, 'no time')",
            "('f', 'yesterday', 'not a date')",
        };
        for (const char* row : rows)
            reader.query(QStringLiteral("INSERT INTO PrintLog (User, Time, Template) VALUES ") +
                         QLatin1String(row));
    }
    clock = kNow;
    log.BeginJob(QStringLiteral("g"), QStringLiteral("now"), 1, DestinationToFile);
    log.EndJob(false);
    EXPECT_TRUE(messages.empty());

    Reader reader(db);
    QStringList left;
    QSqlQuery q = reader.query(QStringLiteral("SELECT User FROM PrintLog ORDER BY User"));
    while (q.next())
        left << q.value(0).toString();
    EXPECT_EQ(left, QStringList({"c", "d", "e", "f", "g"}));
}

TEST_F(PrintLog, TwoProgramsLogAtOnce)
{
    const QString db = configure(2, 7);
    constexpr int kJobs = 40;
    QProcess first, second;
    for (QProcess* p : {&first, &second}) {
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(PRINTING_TEST_HELPER),
                 {QStringLiteral("log"), QString::number(kJobs)});
    }
    for (QProcess* p : {&first, &second}) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }
    Reader reader(db);
    QSqlQuery q = reader.query(QStringLiteral(
        "SELECT COUNT(*), COUNT(DISTINCT User) FROM PrintLog WHERE Printer = 'File'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2 * kJobs);
    EXPECT_EQ(q.value(1).toInt(), 2);
}

// Programs that start logging at the same moment on a new file, or on one still in
// rollback mode, all switch it to WAL (or find it switched) and keep every row.
TEST_F(PrintLog, ManyProgramsStartingAtOnceKeepEveryRow)
{
    constexpr int kPrograms = 8;
    constexpr int kJobs = 20;
    constexpr int kRounds = 10;
    const QString folder = testing_support::makeFolder(QStringLiteral("log-race"));
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const QString db = folder + QStringLiteral("/PrintLog%1.db").arg(round);
        AdminStore store;
        store.setPrintLogMode(1);
        store.setPrintLogDatabase(db);
        ASSERT_TRUE(store.sync());
        if (round % 2 == 1) {
            Reader rollback(db);
            rollback.query(QStringLiteral("PRAGMA journal_mode=DELETE"));
            rollback.query(QStringLiteral(
                "CREATE TABLE \"PrintLog\" (\"User\" VARCHAR(255), \"Time\" DATETIME, "
                "\"Template\" VARCHAR(255), \"Quantity\" INTEGER, \"Copies\" INTEGER, "
                "\"Printer\" VARCHAR(255))"));
        }
        std::vector<std::unique_ptr<QProcess>> programs;
        for (int i = 0; i < kPrograms; ++i) {
            programs.push_back(std::make_unique<QProcess>());
            programs.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            programs.back()->start(QStringLiteral(PRINTING_TEST_HELPER),
                                   {QStringLiteral("log"), QString::number(kJobs)});
        }
        for (auto& p : programs) {
            ASSERT_TRUE(p->waitForFinished(120000));
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p->exitCode(), 0);
        }
        Reader reader(db);
        QSqlQuery q =
            reader.query(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT User) FROM PrintLog"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), kPrograms * kJobs);
        EXPECT_EQ(q.value(1).toInt(), kPrograms);
        QSqlQuery mode = reader.query(QStringLiteral("PRAGMA journal_mode"));
        ASSERT_TRUE(mode.next());
        EXPECT_EQ(mode.value(0).toString(), QStringLiteral("wal"));
    }
}

TEST_F(PrintLog, AnUnusableDatabaseIsReportedAndPrintingGoesOn)
{
    // The database's folder is a file: the log cannot be created.
    const QString folder = testing_support::makeFolder(QStringLiteral("blocked"));
    testing_support::writeFile(folder + "/file", "x");
    AdminStore store;
    store.setPrintLogMode(1);
    store.setPrintLogDatabase(folder + "/file/PrintLog.db");
    ASSERT_TRUE(store.sync());

    MessageCapture messages;
    CPrintLog log;
    log.ReadSettings();
    log.BeginJob(QStringLiteral("Anna"), QStringLiteral("Shelf"), 1, DestinationToFile);
    log.CountPrint();
    log.EndJob(false);
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty());
}

// A log whose table a trigger, a view or a virtual table stands in for would run what the file
// brings at each job, or let the row vanish: the job's row is not written and the user is
// warned, naming the log and what is wrong, at once (the trigger never runs). A site's index and
// reporting view beside the table, and a log an older version wrote, take the row as ever.
TEST_F(PrintLog, ATriggerOrAViewInPlaceOfTheTableIsWarnedOfAndTheRestStays)
{
    const QString table = QStringLiteral(
        "CREATE TABLE \"PrintLog\" (\"User\" VARCHAR(255), \"Time\" DATETIME, \"Template\" "
        "VARCHAR(255), \"Quantity\" INTEGER, \"Copies\" INTEGER, \"Printer\" VARCHAR(255))");
    const struct
    {
        const char* what;
        QStringList schema;
        const char* warning; // empty: the row is written
    } cases[] = {
        {"an endless recursive query before each row",
         {table, "CREATE TRIGGER endless BEFORE INSERT ON PrintLog BEGIN SELECT count(*) FROM "
                 "(WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n FROM "
                 "r); END"},
         "the trigger \"endless\" is on its table \"PrintLog\""},
        {"RAISE(IGNORE)",
         {table, "CREATE TRIGGER quiet BEFORE INSERT ON PrintLog BEGIN SELECT RAISE(IGNORE); END"},
         "the trigger \"quiet\" is on its table \"PrintLog\""},
        {"AFTER INSERT ... DELETE",
         {table, "CREATE TRIGGER gone AFTER INSERT ON PrintLog BEGIN DELETE FROM PrintLog WHERE "
                 "rowid = new.rowid; END"},
         "the trigger \"gone\" is on its table \"PrintLog\""},
        {"a view with an INSTEAD OF trigger",
         {"CREATE TABLE hidden (\"User\", \"Time\", \"Template\", \"Quantity\", \"Copies\", "
          "\"Printer\")",
          "CREATE VIEW PrintLog AS SELECT * FROM hidden",
          "CREATE TRIGGER instead INSTEAD OF INSERT ON PrintLog BEGIN SELECT 1; END"},
         "its table \"PrintLog\" is a view"},
        {"a reporting view and an index beside the table",
         {table, "CREATE INDEX by_time ON PrintLog(\"Time\")",
          "CREATE VIEW per_user AS SELECT \"User\", sum(\"Quantity\") FROM PrintLog GROUP BY 1"},
         ""},
        {"an older log with its rows",
         {table, "INSERT INTO PrintLog VALUES ('old', "
                 "'2020-01-01 10:00:00', 'Old', 1, 1, 'P')"},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString db = configure(1);
        QFile::remove(db);
        {
            Reader reader(db);
            for (const QString& statement : c.schema)
                reader.query(statement);
        }
        MessageCapture messages;
        {
            const testing_support::Deadline watch(c.what, std::chrono::seconds(60));
            CPrintLog log;
            log.ReadSettings();
            log.SetStatementSeconds(2);
            log.BeginJob(QStringLiteral("Anna"), QStringLiteral("Shelf"), 1, DestinationToFile);
            log.CountPrint();
            EXPECT_EQ(log.EndJob(false), QString());
        }
        Reader reader(db);
        if (*c.warning) {
            QSqlQuery q = reader.query(
                QStringLiteral("SELECT count(*) FROM PrintLog WHERE \"User\" = 'Anna'"));
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toInt(), 0);
            ASSERT_EQ(messages.messages.size(), 1);
            EXPECT_TRUE(messages.messages[0].text.contains(db))
                << messages.messages[0].text.toStdString();
            EXPECT_TRUE(messages.messages[0].text.contains(QString::fromUtf8(c.warning)))
                << messages.messages[0].text.toStdString();
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_TRUE(reader.rows().last().startsWith(QStringLiteral("Anna|")));
        }
    }
}

// The log the system store names, damaged on a page of its table a job's row does not go to:
// the check before the first job finds it by checking the table, so that the run stops before
// anything is printed unlogged. The helper runs in a mount namespace of its own whose /etc/xdg
// is the test's folder, so the system store is the test's and the machine's is never touched.
TEST_F(PrintLog, TheCheckBeforeAJobFindsADamagedPageOfTheSystemLogsTable)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not root: no mount namespace for a system store of the test's own";
    for (const char* tool : {"unshare", "mount"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    {
        QProcess probe;
        probe.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")});
        if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
            GTEST_SKIP() << "unshare -m is refused here";
    }
    const QString folder = testing_support::makeFolder(QStringLiteral("system-log"));
    const QString etc = folder + QStringLiteral("/etc");
    ASSERT_TRUE(QDir().mkpath(etc + QStringLiteral("/Brennock")));
    // The system store's folders are root's alone, as the programs ask.
    for (const QString& f : {folder, etc, etc + QStringLiteral("/Brennock")})
        ASSERT_TRUE(QFile::setPermissions(f, QFile::Permissions(0x7755)));
    const QString log = folder + QStringLiteral("/PrintLog.db");
    ASSERT_NO_FATAL_FAILURE(testing_support::makeDamagedPrintLog(log));
    testing_support::writeFile(etc + QStringLiteral("/Brennock/Admin.conf"),
                               "[Print Logging]\nmode=dword:00000001\nDatabase=sz:" + log.toUtf8() +
                                   "\n");
    QProcess p;
    p.start(QStringLiteral("unshare"),
            {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
             QStringLiteral("mount --bind \"$1\" /etc/xdg && exec \"$2\" check-before-job"),
             QStringLiteral("sh"), etc, QStringLiteral(PRINTING_TEST_HELPER)});
    ASSERT_TRUE(p.waitForFinished(30000)) << "the check before a job did not end within 30 s";
    const QString said = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << said.toStdString() << err.toStdString();
    EXPECT_TRUE(said.startsWith(QStringLiteral("Nothing was printed: the print log ") + log +
                                QStringLiteral(" cannot be written: its table is damaged (")))
        << "the quick check of the log's table before the first job did not find the damage: \""
        << said.toStdString() << "\" " << err.toStdString();
}
