// The real administration program under a virtual X server, driven by
// xdotool: a user added through the dialogs reaches the store.
#include "admin_fixture.h"
#include "platform/admin_store.h"
#include "platform/print_log_table.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using platform::AdminStore;

// Drives the built program as a separate process and judges it by what it leaves behind. The two
// dialog tests go through runScript(), which starts a shell script under a virtual display with
// the store's path in the environment; afterwards the test reads the store or the log from its own
// process. The two --hash-password tests need no display: they feed standard input and check the
// exit code and both output streams. Failures and skips inside runScript() end only that function,
// so its callers must ask for them before they look at results.
class Program : public AdminTest
{
protected:
    // Runs a script under an X server of its own with the program and the arguments.
    void runScript(const QString& folder, const QString& script, const QString& store,
                   const QStringList& args)
    {
        // GTEST_SKIP returns from this function alone; the test body goes on unless it checks
        // IsSkipped().
        if (const QString tool = testing_support::missingProgram(
                {QStringLiteral("Xvfb"), QStringLiteral("xauth"), QStringLiteral("xdotool"),
                 QStringLiteral("import"), QStringLiteral("bash")});
            !tool.isEmpty())
            GTEST_SKIP() << tool.toStdString() << " is not installed";
        QProcessEnvironment env = testing_support::withoutDisplay();
        // Sends the program to the test's own store; the tests open the same path with AdminStore.
        env.insert(QStringLiteral("BRENNOCK_ADMIN_FILE"), store);
        QProcess run;
        run.setProcessEnvironment(env);
        run.setWorkingDirectory(folder);
        // The script sees the program as its first argument and args after it: for the user test
        // $2 is Box9 and $3 the picture.
        testing_support::startUnderX(
            run, folder, QStringLiteral("1024x768x24"),
            QStringList{QStringLiteral("bash"), script, QStringLiteral(GATRIX_PROGRAM)} + args);
        ASSERT_TRUE(run.waitForStarted(10000));
        ASSERT_TRUE(run.waitForFinished(120000));
        ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString()
                                     << run.readAllStandardOutput().toStdString();
    }
};

TEST_F(Program, UserAddedWithTheMouseAndKeyboardReachesTheStore)
{
    const QString folder = testing_support::makeFolder(QStringLiteral("gatrix_program"));
    const QString store = folder + QStringLiteral("/Admin.conf");
    const QString picture = QStringLiteral(GATRIX_TEST_OUTPUT "/gatrix_users.png");
    // A picture left by an earlier run would satisfy the isNull() check below even if this run
    // drew none.
    QFile::remove(picture);
    runScript(folder, QStringLiteral(GATRIX_ADD_USER_SCRIPT), store,
              {QStringLiteral("Box9"), picture});
    if (HasFatalFailure() || IsSkipped())
        return;
    EXPECT_FALSE(QImage(picture).isNull());

    const QList<platform::AdminUser> users = AdminStore(store).users();
    // The test writes no store beforehand, so both users come out of the program's run.
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[0].name, QStringLiteral("Manager"));
    EXPECT_EQ(users[1].name, QStringLiteral("Packer"));
    EXPECT_EQ(users[1].access, 2);
    EXPECT_TRUE(AdminStore::isPasswordHash(users[1].password));
    // Box9 is the word handed to the script above, so this follows the password from the keyboard
    // to the stored hash.
    EXPECT_TRUE(AdminStore::verifyPassword(users[1].password, QStringLiteral("Box9")));
}

TEST_F(Program, RowsSortedAndSelectedWithTheMouseAreDeleted)
{
    const QString folder = testing_support::makeFolder(QStringLiteral("gatrix_history"));
    const QString store = folder + QStringLiteral("/Admin.conf");
    const QString log = folder + QStringLiteral("/PrintLog.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "program-log");
        db.setDatabaseName(log);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // WAL mode is recorded in the database file, so the program meets the log in that mode
        // too.
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
        ASSERT_TRUE(q.exec(platform::PrintLogTable::CreateStatement()));
        // The times are out of step with the row order and two templates occur twice in different
        // case, so the sort by template, its case rule and its order within one name each affect
        // which rows get deleted.
        const char* rows[][3] = {{"ann", "2026-01-01 10:00:00", "Banana"},
                                 {"bob", "2026-01-03 10:00:00", "apple"},
                                 {"cid", "2026-01-02 10:00:00", "apple"},
                                 {"dan", "2026-01-04 10:00:00", "cherry"},
                                 {"eve", "2026-01-05 10:00:00", "Banana"}};
        for (const auto& r : rows) {
            // Three values are bound in column order, User, Time and Template; the rest are the
            // same for each row.
            q.prepare(QStringLiteral("INSERT INTO \"PrintLog\" VALUES (?, ?, ?, 1, 1, 'P')"));
            for (const char* v : r)
                q.addBindValue(QString::fromLatin1(v));
            ASSERT_TRUE(q.exec());
        }
        db.close();
    }
    // Comes after the block because the connection may be removed only when no QSqlDatabase or
    // QSqlQuery object still uses it.
    QSqlDatabase::removeDatabase(QStringLiteral("program-log"));
    {
        // The program learns where the log is from the store alone, so the path must be synced to
        // the file before the script starts.
        AdminStore admin(store);
        admin.setPrintLogDatabase(log);
        ASSERT_TRUE(admin.sync());
    }
    const QString picture = QStringLiteral(GATRIX_TEST_OUTPUT "/gatrix_history.png");
    QFile::remove(picture);
    runScript(folder, QStringLiteral(GATRIX_SORT_DELETE_SCRIPT), store, {picture});
    if (HasFatalFailure() || IsSkipped())
        return;
    EXPECT_FALSE(QImage(picture).isNull());

    // By template: bob, cid (apple), eve, ann (Banana), dan; the second and
    // third went.
    QStringList left;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "program-log");
        db.setDatabaseName(log);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT \"User\" FROM \"PrintLog\" ORDER BY 1")));
        while (q.next())
            left << q.value(0).toString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("program-log"));
    // The rows cid and eve went. Had capitals sorted first, the order would have been eve, ann,
    // bob, cid, dan, and ann and bob would be missing instead.
    EXPECT_EQ(left, QStringList({"ann", "bob", "dan"}));
}

TEST_F(Program, HashPasswordPrintsAHashOfThePasswordRead)
{
    QProcess run;
    run.setProcessEnvironment(testing_support::withoutDisplay()); // needs no display
    run.start(QStringLiteral(GATRIX_PROGRAM), {QStringLiteral("--hash-password")});
    ASSERT_TRUE(run.waitForStarted(10000));
    run.write("Master Key\n");
    // Ends the program's standard input, so a read up to the end of input cannot wait for more.
    run.closeWriteChannel();
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    const QString hash = QString::fromLatin1(run.readAllStandardOutput()).trimmed();
    EXPECT_TRUE(AdminStore::isPasswordHash(hash)) << hash.toStdString();
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$")));
    // Of the password folded: any letter case matches.
    EXPECT_TRUE(AdminStore::verifyPassword(hash, QStringLiteral("Master Key")));
    EXPECT_TRUE(AdminStore::verifyPassword(hash, QStringLiteral("MASTER KEY")));
    // One letter off must fail, or the two matches above would prove nothing.
    EXPECT_FALSE(AdminStore::verifyPassword(hash, QStringLiteral("Master Kex")));
}

TEST_F(Program, HashPasswordWithoutLibsodiumSaysWhyAndPrintsNothing)
{
    // An unreadable libsodium.so.23 first on the library path: as if it were missing.
    QTemporaryDir dir;
    // Opened and closed without a write, the file has no bytes: the loader finds it by name but
    // cannot load it.
    QFile broken(dir.filePath(QStringLiteral("libsodium.so.23")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.close();
    QProcessEnvironment env = testing_support::withoutDisplay();
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), dir.path());
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(QStringLiteral(GATRIX_PROGRAM), {QStringLiteral("--hash-password")});
    ASSERT_TRUE(run.waitForStarted(10000));
    run.write("Master Key\n");
    run.closeWriteChannel();
    ASSERT_TRUE(run.waitForFinished(30000));
    // An exit code of the program's own shows that the library is loaded at run time; were it
    // linked in, the loader would end the process before main().
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_TRUE(run.readAllStandardOutput().isEmpty());
    const QString err = QString::fromLocal8Bit(run.readAllStandardError());
    // Only the start is compared, since the loader's own wording follows the last colon.
    EXPECT_TRUE(err.startsWith(QStringLiteral("gatrix: the password could not be hashed: The "
                                              "library libsodium.so.23 cannot be loaded: ")))
        << err.toStdString();
}
