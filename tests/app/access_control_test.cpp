/*
 * Checks the log-on from three sides: the comparison of a typed name and password with a user
 * list, the dialog that collects them, and the whole path from the store on disk through LoadUsers
 * to LogOn. Tests that need a store put it at the one path Profile::adminFile() gives, so they
 * share that file, clear it before use and cannot run side by side on it. Tests of the check or
 * the dialog alone build their user list in memory instead. A message capture is set up before the
 * step that may raise a message, and its list grows over the whole test. LogOn blocks while its
 * modal dialog is open, so whatever answers the dialog is queued before the call.
 */
#include "app/access_control.h"
#include "app/access_dlg.h"

#include "platform/admin_store.h"
#include "platform/profile.h"
#include "support/full_disk.h"
#include "support/logon_cases.h"
#include "support/message_capture.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::AdminStore;
using platform::AdminUser;
using platform::Profile;

namespace {

// Removes whatever file an earlier test or row left, so that no key of it can mix with the new
// ones. The result of remove() is ignored because a missing file is the normal case. A folder at
// this path is not taken away by it, which matters to StatesOfTheStore.
QString freshAdminFile()
{
    const QString path = Profile::adminFile();
    QFile::remove(path);
    return path;
}

// The password stays in plain text in the returned record; writeStore and makeUsers each turn it
// into a hash on their own way. As the tests below use the levels, 0 and 1 get into the designer,
// while 2 gets into the print station only.
AdminUser user(const QString& name, const QString& password, int access)
{
    AdminUser u;
    u.name = name;
    u.password = password; // hashed when the store writes it
    u.access = access;
    return u;
}

// The store as the administration program leaves it.
void writeStore(int access, const QList<AdminUser>& users)
{
    freshAdminFile();
    AdminStore store;
    store.setAccessFlag(access);
    store.setUsers(users);
    // ASSERT_TRUE needs a function that returns void, and on failure it leaves only this helper:
    // the calling test is marked as failed but goes on.
    ASSERT_TRUE(store.sync());
}

// Gives an empty array both for an empty file and for one that cannot be opened, so the result
// alone does not tell the two apart.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds in memory the kind of list LoadUsers fills from disk. Nothing is written here, so the
// hashing that the store does on writing has to be done by hand. The array takes over each entry;
// the tests declare it before the dialog that uses it, so it outlives that dialog.
UserArray makeUsers(const QList<AdminUser>& list)
{
    UserArray users;
    for (const AdminUser& u : list) {
        auto p = std::make_unique<tagUSERPROFILE>();
        p->name = u.name;
        p->password = AdminStore::hashPassword(u.password);
        p->access = u.access;
        users.push_back(std::move(p));
    }
    return users;
}

// Types into the dialog and presses OK, as a user would.
void logOnWith(CAccessDlg& dlg, const QString& name, const QString& password)
{
    // keyClicks adds to the text already there. After a wrong password the name stays in its
    // field, so without clearing, a second try would enter "managermanager".
    dlg.UserNameEdit()->clear();
    dlg.PasswordEdit()->clear();
    QTest::keyClicks(dlg.UserNameEdit(), name);
    QTest::keyClicks(dlg.PasswordEdit(), password);
    // A click on a disabled button does nothing, so during the pause after a wrong password this
    // helper fills the fields but logs nobody on. Wait for OK to be enabled before calling it
    // again.
    QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
}

} // namespace

TEST(AccessControl, UsersAreReadUpToTheFirstMissingKey)
{
    const QString path = freshAdminFile();
    {
        // The writing Profile has a scope of its own, so it is synced and gone before LoadUsers
        // reads the file.
        Profile p(path);
        p.writeDword(QStringLiteral("Users"), QStringLiteral("access"), 1);
        // User2 is left out on purpose. Reading stops at that gap, so User3 is not found although
        // its entry is complete, and two users are loaded rather than three.
        for (int n : {0, 1, 3}) {
            const QString section = QStringLiteral("Users/User%1").arg(n);
            p.writeString(section, QStringLiteral("name"), QStringLiteral("U%1").arg(n));
            p.writeString(section, QStringLiteral("password"), QString());
            p.writeDword(section, QStringLiteral("access"), n == 0 ? 0 : 1);
        }
        ASSERT_TRUE(p.sync());
    }
    CAccessControl ac;
    ac.LoadUsers();
    ASSERT_EQ(ac.Users().size(), 2u);
    EXPECT_EQ(ac.Users()[0]->name, QStringLiteral("U0"));
    EXPECT_EQ(ac.Users()[1]->name, QStringLiteral("U1"));
    EXPECT_TRUE(ac.IsAccessControlOn());
}

// Switched on with no user at all is a damaged store, not access off (the other ways to have
// no complete user are rows of StatesOfTheStore).
TEST(AccessControl, SwitchedOnWithoutUsersLocks)
{
    const QString path = freshAdminFile();
    {
        Profile p(path);
        p.writeDword(QStringLiteral("Users"), QStringLiteral("access"), 1);
        ASSERT_TRUE(p.sync());
    }
    CAccessControl ac;
    ac.LoadUsers();
    EXPECT_TRUE(ac.IsAccessControlOn());
    MessageCapture capture;
    // Nothing is queued to answer a dialog here, so one that opened by mistake would block the
    // test instead of failing it.
    EXPECT_FALSE(ac.LogOn(false)); // no dialog
    EXPECT_TRUE(ac.GetUserName().isEmpty());
    ASSERT_EQ(capture.messages.size(), 1);
    EXPECT_TRUE(capture.messages.at(0).text.contains(QStringLiteral("nobody can log on")));
}

TEST(AccessControl, NoStoreMeansNoLogOn)
{
    freshAdminFile();
    CAccessControl ac;
    ac.LoadUsers();
    EXPECT_FALSE(ac.IsAccessControlOn());
    // With no store even the log-off form of the call succeeds unasked, and the current user's
    // name stays empty.
    EXPECT_TRUE(ac.LogOn(true));
    EXPECT_EQ(ac.GetUserName(), QString());
    EXPECT_FALSE(QFile::exists(Profile::adminFile())); // reading never creates it
}

TEST(AccessControl, ChecksNamesAndPasswordsIgnoringCase)
{
    // "Ann" and "ann" are the same name once case is ignored, so the search ends at the first:
    // "first" is accepted for "ANN", while "second", the password of the later entry, is refused.
    // Pat's level 2 makes the same correct password give different results in the two programs.
    const UserArray users = makeUsers({user(QStringLiteral("MANAGER"), QStringLiteral("Boss1"), 0),
                                       user(QStringLiteral("Ann"), QStringLiteral("first"), 1),
                                       user(QStringLiteral("ann"), QStringLiteral("second"), 1),
                                       user(QStringLiteral("Pat"), QStringLiteral("pat"), 2)});
    using Check = CAccessControl::Check;
    struct Case
    {
        const char* name;
        const char* password;
        bool printStation;
        Check expected;
    };
    const Case cases[] = {
        {"manager", "Boss1", false, Check::Accepted},
        {"manager", "boss1", false, Check::Accepted},
        {"manager", "BOSS1", false, Check::Accepted},
        {"manager", "Boss2", false, Check::InvalidPassword},
        {"ANN", "first", false, Check::Accepted},
        {"ann", "second", false, Check::InvalidPassword}, // only the first Ann counts
        {"Nobody", "x", false, Check::UnknownUser},
        {"", "", false, Check::UnknownUser},
        {"pat", "pat", false, Check::NoAccessRights}, // print only: not in the designer
        {"pat", "pat", true, Check::Accepted},        // but in the print station
        {"pat", "PAT", true, Check::Accepted},
        {"pat", "PAT2", true, Check::InvalidPassword},
    };
    for (const Case& c : cases) {
        // Starts as null for each row, so a user found by an earlier row cannot pass for this
        // one's. It must be set exactly when the result is Accepted: a right password without
        // access rights leaves it null too.
        const tagUSERPROFILE* found = nullptr;
        EXPECT_EQ(CAccessControl::CheckUser(users, QString::fromLatin1(c.name),
                                            QString::fromLatin1(c.password), c.printStation,
                                            &found),
                  c.expected)
            << c.name << " / " << c.password;
        EXPECT_EQ(found != nullptr, c.expected == Check::Accepted);
    }
}

TEST(AccessControl, PlainPasswordOfAnOldStoreIsAcceptedInAnyCase)
{
    const QString path = freshAdminFile();
    {
        // Written through Profile because AdminStore would hash the password on writing, and the
        // file has to hold the plain "Tulip" for this test.
        Profile p(path);
        p.writeDword(QStringLiteral("Users"), QStringLiteral("access"), 1);
        p.writeString(QStringLiteral("Users/User0"), QStringLiteral("name"),
                      QStringLiteral("Manager"));
        p.writeString(QStringLiteral("Users/User0"), QStringLiteral("password"),
                      QStringLiteral("Tulip"));
        p.writeDword(QStringLiteral("Users/User0"), QStringLiteral("access"), 0);
        ASSERT_TRUE(p.sync());
    }
    CAccessControl ac;
    ac.LoadUsers();
    using Check = CAccessControl::Check;
    EXPECT_EQ(CAccessControl::CheckUser(ac.Users(), QStringLiteral("manager"),
                                        QStringLiteral("Tulip"), false),
              Check::Accepted);
    EXPECT_EQ(CAccessControl::CheckUser(ac.Users(), QStringLiteral("manager"),
                                        QStringLiteral("tulip"), false),
              Check::Accepted);
    // One letter more than the stored password: ignoring case must not turn into accepting a mere
    // common beginning.
    EXPECT_EQ(CAccessControl::CheckUser(ac.Users(), QStringLiteral("manager"),
                                        QStringLiteral("tulips"), false),
              Check::InvalidPassword);
}

// The log-on of both label programs (the designer's and the print station's)
// over the store as they read it: typed, in other letter case, and the stores
// written before.
TEST(AccessControl, LogOnTableOverTheStore)
{
    using Check = CAccessControl::Check;
    for (const testing_support::LogonCase& c : testing_support::kLogonCases) {
        const QString stored = testing_support::storedPassword(c);
        const QString what = QStringLiteral("%1 of \"%2\", typed \"%3\"")
                                 .arg(QLatin1String(testing_support::storedName(c.kind)),
                                      QString::fromUtf8(c.password), QString::fromUtf8(c.typed));
        {
            // Each row starts from no file at all, so the stored form of the previous row's
            // password cannot be read again.
            Profile p(freshAdminFile());
            p.writeDword(QStringLiteral("Users"), QStringLiteral("access"), 1);
            p.writeString(QStringLiteral("Users/User0"), QStringLiteral("name"),
                          QStringLiteral("Manager"));
            p.writeString(QStringLiteral("Users/User0"), QStringLiteral("password"), stored);
            // Level 1 is let into both programs, so the password alone decides and the same result
            // is expected for the designer and the print station.
            p.writeDword(QStringLiteral("Users/User0"), QStringLiteral("access"), 1);
            ASSERT_TRUE(p.sync());
        }
        CAccessControl ac;
        ac.LoadUsers();
        for (const bool printStation : {false, true})
            EXPECT_EQ(CAccessControl::CheckUser(ac.Users(), QStringLiteral("Manager"),
                                                QString::fromUtf8(c.typed), printStation),
                      c.accepted ? Check::Accepted : Check::InvalidPassword)
                << what.toStdString() << (printStation ? " (print station)" : " (designer)");
    }
}

// An old store's password is written folded at its next change (a plain one
// whenever the store is next written): then it matches in any letter case.
TEST(AccessControl, AnOldStoresPasswordIsWrittenFolded)
{
    const QString oldHash = testing_support::oldPasswordHash(QStringLiteral("Boss1"));
    // Proves the starting point: the old hash of "Boss1" does not match "BOSS1". When that
    // spelling is accepted further down, it can only be because the password was written anew.
    ASSERT_FALSE(AdminStore::verifyPassword(oldHash, QStringLiteral("BOSS1")));
    AdminUser manager = user(QStringLiteral("Manager"), oldHash, 0);
    // Giving the same password again counts as a change and replaces the old hash in the record.
    // Ann needs no such step: her password is plain, and writing the store is enough to hash it.
    manager.setPassword(QStringLiteral("Boss1"));
    writeStore(1, {manager, user(QStringLiteral("Ann"), QStringLiteral("Tulip"), 1)});
    CAccessControl ac;
    ac.LoadUsers();
    ASSERT_EQ(ac.Users().size(), 2u);
    // Entry n is typed for user n, so the order must follow the list given to writeStore: Manager
    // first, then Ann. Both spellings differ in case from the passwords set above.
    const QStringList typed = {QStringLiteral("BOSS1"), QStringLiteral("tULIP")};
    for (int n = 0; n < 2; ++n) {
        EXPECT_TRUE(AdminStore::isPasswordHash(ac.Users().at(n)->password));
        EXPECT_EQ(CAccessControl::CheckUser(ac.Users(), ac.Users().at(n)->name, typed.at(n), false),
                  CAccessControl::Check::Accepted)
            << typed.at(n).toStdString();
    }
}

TEST(AccessDialog, LevelTwoUserIsRefusedInTheDesignerAndBothFieldsEmptied)
{
    // Pat's password is right, so level 2 is the only reason left for the refusal.
    const UserArray users = makeUsers({user(QStringLiteral("Manager"), {}, 0),
                                       user(QStringLiteral("Pat"), QStringLiteral("pw"), 2)});
    MessageCapture capture;
    CAccessDlg dlg(users, false);
    // Shown with show() instead of run modally, so the clicks return at once and the test can look
    // at the fields while the dialog is still open.
    dlg.show();
    logOnWith(dlg, QStringLiteral("pat"), QStringLiteral("pw"));
    EXPECT_EQ(capture.ids(), QList<int>{63161});
    EXPECT_EQ(capture.messages.at(0).style, unsigned(platform::MB_ICONERROR));
    EXPECT_EQ(
        capture.messages.at(0).text,
        QStringLiteral("You do not have access rights to this application. Please contact your "
                       "Tavelle manager."));
    // The name goes as well, unlike after a wrong password, where it is kept for the next try.
    EXPECT_TRUE(dlg.UserNameEdit()->text().isEmpty());
    EXPECT_TRUE(dlg.PasswordEdit()->text().isEmpty());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.m_pUser, nullptr);
}

TEST(AccessDialog, WrongEntriesKeepTheDialogOpen)
{
    const UserArray users =
        makeUsers({user(QStringLiteral("Manager"), QStringLiteral("Secret"), 0)});
    MessageCapture capture;
    // The dialog reads its time from this variable through the function passed to it. Time stands
    // still until the test moves it, so the pause cannot run out by chance on a slow machine.
    qint64 now = 0;
    CAccessDlg dlg(users, false, nullptr, [&now] { return now; });
    dlg.show();

    logOnWith(dlg, QStringLiteral("Stranger"), QStringLiteral("Secret"));
    EXPECT_EQ(capture.ids(), QList<int>{63159});
    EXPECT_EQ(capture.messages.at(0).style, unsigned(platform::MB_OK));
    EXPECT_TRUE(dlg.UserNameEdit()->text().isEmpty());
    EXPECT_TRUE(dlg.PasswordEdit()->text().isEmpty());

    // The clock has not moved since the unknown name, yet this try is checked and gets its own
    // message: an unknown name starts no pause.
    logOnWith(dlg, QStringLiteral("manager"), QStringLiteral("Secrets"));
    EXPECT_EQ(capture.ids(), (QList<int>{63159, 63160}));
    EXPECT_EQ(dlg.UserNameEdit()->text(), QStringLiteral("manager")); // the name stays
    EXPECT_TRUE(dlg.PasswordEdit()->text().isEmpty());
    EXPECT_TRUE(dlg.isVisible());

    // A wrong password holds OK back for a second: the right one is not
    // even checked before then.
    EXPECT_FALSE(dlg.OkButton()->isEnabled());
    dlg.PasswordEdit()->setText(QStringLiteral("Secret"));
    // accept() is called directly because a click would stop at the disabled button. That shows
    // the dialog itself refuses during the pause, even with the right password in the field, and
    // does not rely on the button alone.
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.m_pUser, nullptr);
    // Moving the clock ends the pause at once, but the button has to be enabled by the running
    // dialog. qWaitFor processes events meanwhile, for at most 2000 ms of real time.
    now += platform::LogonBackoff::kFirstDelayMs;
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.OkButton()->isEnabled(); }, 2000));

    logOnWith(dlg, QStringLiteral("manager"), QStringLiteral("Secret"));
    // Still the two messages from before: neither the try during the pause nor the successful one
    // added any.
    EXPECT_EQ(capture.messages.size(), 2);
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    ASSERT_NE(dlg.m_pUser, nullptr);
    // The user comes from the list, so the name has the stored spelling and not the typed
    // "manager".
    EXPECT_EQ(dlg.m_pUser->name, QStringLiteral("Manager"));
}

TEST(AccessDialog, CancelReadsShutDownForTheLogOffCommand)
{
    const UserArray users = makeUsers({user(QStringLiteral("Manager"), {}, 0)});
    CAccessDlg startUp(users, false);
    startUp.show();
    EXPECT_EQ(startUp.CancelButton()->text(), QStringLiteral("Cancel"));
    CAccessDlg logOff(users, false);
    // Set after construction and before show(), so the button's text cannot be settled in the
    // constructor alone.
    logOff.m_bShutDown = true;
    logOff.show();
    EXPECT_EQ(logOff.CancelButton()->text(), QStringLiteral("Shut Down"));
    EXPECT_EQ(logOff.windowTitle(), QStringLiteral("User Login"));
}

// The whole log-on as start-up runs it: the store, the modal dialog, the
// current user's name; the store is only read.
TEST(AccessDialog, LogOnThroughTheModalDialog)
{
    writeStore(1, {user(QStringLiteral("Manager"), QStringLiteral("m-pass"), 0),
                   user(QStringLiteral("Ann Smith"), QStringLiteral("Correct Horse"), 1)});
    // Taken before the first log-on and compared at the very end, so it covers both the successful
    // and the cancelled one. The two checks that follow show that neither password reached the
    // file in plain text.
    const QByteArray before = fileBytes(Profile::adminFile());
    EXPECT_FALSE(before.contains("Correct Horse"));
    EXPECT_FALSE(before.contains("m-pass"));

    CAccessControl ac;
    ac.LoadUsers();
    ASSERT_TRUE(ac.IsAccessControlOn());

    MessageCapture capture;
    bool driven = false;
    // The timer fires once LogOn runs the dialog's event loop, which is the only chance to act
    // while the call blocks. If no dialog is up by then, the flag stays false, and the check after
    // LogOn reports it.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<CAccessDlg*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        driven = true;
        logOnWith(*dlg, QStringLiteral("ann smith"), QStringLiteral("Correct Horse"));
        // A successful log-on has closed the dialog by now. If it is still visible the log-on
        // failed, and LogOn would wait for ever; rejecting turns that into a failed check.
        if (dlg->isVisible())
            dlg->reject(); // never leave the test hanging
    });
    EXPECT_TRUE(ac.LogOn(false));
    EXPECT_TRUE(driven);
    EXPECT_TRUE(capture.empty());
    EXPECT_EQ(ac.GetUserName(), QStringLiteral("Ann Smith"));

    // Cancelled "Log Off": false, and the current user stays.
    QTimer::singleShot(0, [] {
        if (auto* dlg = qobject_cast<CAccessDlg*>(QApplication::activeModalWidget()))
            QTest::mouseClick(dlg->CancelButton(), Qt::LeftButton);
    });
    EXPECT_FALSE(ac.LogOn(true));
    EXPECT_EQ(ac.GetUserName(), QStringLiteral("Ann Smith"));

    EXPECT_EQ(fileBytes(Profile::adminFile()), before);
}

// The log-on at start-up for each state of the store: no log-on, the log-on asked, or the
// program refused with one message naming the file and the reason. A store that exists is
// never passed unasked. (Unreadable by permission: AppProgram.AStoreThatCannotBeReadEndsTheRun,
// run as another user.)
TEST(AccessControl, StatesOfTheStore)
{
    const QString hash = AdminStore::hashPassword(QStringLiteral("pw"));
    // A complete store as raw bytes, which the rows below cut or damage: Boss with level 0 and the
    // password "pw", then Ann with level 1 and an empty password. Several rows depend on the exact
    // order of lines, above all on the flag standing directly before [Users/User0].
    const QByteArray valid = "[Users]\naccess=dword:00000001\n[Users/User0]\nname=sz:Boss\n"
                             "password=sz:" +
                             hash.toLatin1() +
                             "\naccess=dword:00000000\n[Users/User1]\nname=sz:Ann\npassword=sz:\n"
                             "access=dword:00000001\n";
    enum Outcome
    {
        Open,
        Asked,
        Refused
    };
    struct Case
    {
        const char* what;
        // A QByteArray made from a plain literal ends at the first NUL, so rows that contain one
        // give their length: six odd bytes and the seven of "[Users]" make 13.
        QByteArray bytes; // "<missing>", "<folder>"; "<full tmp>" is the valid store
        Outcome outcome;
        // Part of the text StoreError() must contain; it is compared for Refused rows only and
        // left empty in the others.
        const char* reason;
    };
    // replace() changes every match, and Ann's entry ends in the same access line as the flag. The
    // rows "valid, off" and "flag of the wrong kind" therefore include the header after the flag
    // in their pattern, so that Ann's line stays. In "users from User1" the order counts: User1
    // becomes User2 first, since the other way round both entries would end up as User2. The '$'
    // in "password=sz:$" aims at Boss's hash and passes over Ann's empty password.
    const Case cases[] = {
        {"missing", "<missing>", Open, ""},
        {"empty", "", Open, ""},
        {"valid, on", valid, Asked, ""},
        {"valid, off",
         QByteArray(valid).replace("access=dword:00000001\n[Users/User0]",
                                   "access=dword:00000000\n[Users/User0]"),
         Open, ""},
        {"[users] in lower case", QByteArray(valid).replace("[Users", "[users"), Asked, ""},
        {"a folder", "<folder>", Refused, "it is a folder"},
        {"binary garbage", QByteArray("\x13\xe2\x00\xff\x7f\x01[Users]", 13), Refused, "NUL byte"},
        {"random bytes", "\x8f\x13\xe2\xff\x7f\x01", Refused, "not UTF-8"},
        {"NUL before [Users]", QByteArray("\n\0\n", 3) + valid, Refused, "NUL byte"},
        {"cut after a user's name=", valid + "[Users/User2]\nname=sz:Cid", Asked, ""},
        {"cut before the first user", valid.left(valid.indexOf("[Users/User0]")), Refused,
         "no complete user"},
        {"users from User1",
         QByteArray(valid)
             .replace("[Users/User1]", "[Users/User2]")
             .replace("[Users/User0]", "[Users/User1]"),
         Refused, "no complete user"},
        {"every entry cut",
         valid.left(valid.indexOf("access=dword:00000000")) + "[Users/User1]\nname=sz:Ann\n",
         Refused, "no complete user"},
        {"flag of the wrong kind",
         QByteArray(valid).replace("access=dword:00000001\n[Users/User0]",
                                   "access=sz:on\n[Users/User0]"),
         Refused, "not a number"},
        {"$TMPDIR full", "<full tmp>", Asked, ""},
        // Known names only under [Users]: one damaged byte in a name, the header or the flag's
        // value never reads as access off or as a password of its own.
        {"the flag's name damaged",
         QByteArray(valid).replace("access=dword:00000001", "acce2ss=dword:00000001"), Refused,
         "\"acce2ss\", which is not one of its settings"},
        {"a ';' in the flag's name",
         QByteArray(valid).replace("access=dword:00000001", "acc;ss=dword:00000001"), Refused,
         "\"acc;ss\", which is not one of its settings"},
        {"the flag commented out",
         QByteArray(valid).replace("access=dword:00000001", ";ccess=dword:00000001"), Refused,
         "no value \"access\" under [Users]"},
        {"the [Users] header damaged", QByteArray(valid).replace("[Users]\n", "[U%ers]\n"), Refused,
         "no value \"access\" under [Users]"},
        {"the flag's value cut by a ';'",
         QByteArray(valid).replace("access=dword:00000001", "access=dword:0;000001"), Refused,
         "cut short by a ';'"},
        {"the manager's password split",
         QByteArray(valid).replace("password=sz:$", "password=sz:\n"), Refused,
         "which is not one of its settings"},
        {"a user entry's value renamed", QByteArray(valid).replace("name=sz:Ann", "nama=sz:Ann"),
         Refused, "[Users/User1] holds \"nama\""},
        {"an entry that is no user", valid + "[Users/Usex2]\nname=sz:Cid\n", Refused,
         "[Users] holds \"Usex2\""},
        {"column widths stay", valid + "[Users]\nCol0=dword:00000050\n", Asked, ""},
        {"a named pipe", "<pipe>", Refused, "it is not a file"},
        {"a link to /dev/null", "<dev null>", Refused, "it is not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = freshAdminFile();
        // Takes away a folder, which QFile::remove leaves in place; on a path that is no folder it
        // does nothing.
        QDir(path).removeRecursively();
        // Declared outside the branch that fills it, so the full disk lasts until the end of the
        // row and is still there while the store is read.
        std::unique_ptr<testing_support::SmallDisk> disk;
        const QByteArray savedTmp = qgetenv("TMPDIR");
        if (c.bytes == "<full tmp>") {
            disk = std::make_unique<testing_support::SmallDisk>();
            if (disk->path().isEmpty()) {
                std::printf("[ SKIPPED ] the $TMPDIR full row: %s\n", disk->skipReason());
                continue;
            }
            ASSERT_TRUE(disk->fill());
            qputenv("TMPDIR", disk->path().toLocal8Bit());
            // The store goes to its usual path and only the temporary folder is full. The row
            // expects the normal log-on, so reading must not depend on room for temporary files.
            testing_support::writeFile(path, valid);
        } else if (c.bytes == "<folder>") {
            QDir().mkpath(path);
        } else if (c.bytes == "<pipe>") {
            // A plain open for reading waits until someone writes to the pipe, and nobody does.
            // The kind of file must be found out first, or this row would hang.
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (c.bytes == "<dev null>") {
            // Read through the link, the device looks like an empty file, and an empty store means
            // no log-on. That is why it has to be refused for what it is and not judged by its
            // content.
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), path));
        } else if (c.bytes != "<missing>") {
            testing_support::writeFile(path, c.bytes);
        }

        CAccessControl ac;
        ac.LoadUsers();
        MessageCapture capture;
        bool dialog = false;
        QTimer::singleShot(0, [&] {
            if (auto* dlg = qobject_cast<CAccessDlg*>(QApplication::activeModalWidget())) {
                dialog = true;
                dlg->reject();
            }
        });
        const bool in = ac.LogOn(false);
        // Put back before the checks, because a failing ASSERT leaves the test at once and later
        // tests would run with the full folder.
        qputenv("TMPDIR", savedTmp);
        switch (c.outcome) {
        case Open:
            EXPECT_FALSE(ac.IsAccessControlOn());
            EXPECT_TRUE(in);
            EXPECT_TRUE(capture.empty());
            break;
        case Asked:
            EXPECT_TRUE(ac.IsAccessControlOn());
            EXPECT_TRUE(ac.StoreError().isEmpty()) << ac.StoreError().toStdString();
            EXPECT_TRUE(dialog);
            // The dialog was rejected by the timer, so false is the right end of a log-on that was
            // asked.
            EXPECT_FALSE(in);
            break;
        case Refused:
            // A store that cannot be used must count as switched on: reading it as off would open
            // the program without any question, as in the Open rows.
            EXPECT_TRUE(ac.IsAccessControlOn());
            EXPECT_FALSE(dialog);
            EXPECT_FALSE(in);
            ASSERT_EQ(capture.messages.size(), 1);
            EXPECT_EQ(capture.messages.at(0).text, ac.StoreError());
            EXPECT_TRUE(ac.StoreError().contains(path)) << ac.StoreError().toStdString();
            EXPECT_TRUE(ac.StoreError().contains(QLatin1String(c.reason)))
                << ac.StoreError().toStdString();
            // Holds even where good entries exist: the "Usex2" row has Boss and Ann complete, and
            // still no user is offered.
            EXPECT_TRUE(ac.Users().empty());
            break;
        }
        // Found by its label, which must stay the same text as in the table. The cut entry has a
        // name but neither password nor level, and it still counts as the third user.
        if (QByteArray(c.what) == "cut after a user's name=") {
            // The user whose entry was cut short cannot log on, not even with no password.
            ASSERT_EQ(ac.Users().size(), 3u);
            // Asked of the print station, which lets even level 2 in, so the refusal comes from
            // the incomplete entry and not from the designer's stricter rule.
            EXPECT_EQ(CAccessControl::CheckUser(ac.Users(), QStringLiteral("Cid"), QString(), true),
                      CAccessControl::Check::NoAccessRights);
            // The damage stays with the cut entry: the users before it log on as usual.
            EXPECT_EQ(CAccessControl::CheckUser(ac.Users(), QStringLiteral("Boss"),
                                                QStringLiteral("pw"), false),
                      CAccessControl::Check::Accepted);
        }
        // Both calls are needed: the first clears a folder, the second a file, a pipe or the link,
        // where it removes the link itself and not its target.
        QDir(path).removeRecursively();
        QFile::remove(path);
    }
}

// The pause after a wrong password starts when "Invalid password." is closed: time spent
// reading the message does not count.
TEST(AccessDialog, ThePauseStartsWhenTheMessageIsClosed)
{
    const UserArray users = makeUsers({user(QStringLiteral("Manager"), QStringLiteral("pw"), 0)});
    // Shared by the message capture and the dialog, so the time a message stays open also passes
    // for the dialog's pause.
    qint64 now = 0;
    SlowMessageCapture reader(now, 5000); // each message stays open five seconds
    CAccessDlg dlg(users, false, nullptr, [&now] { return now; });
    dlg.show();
    logOnWith(dlg, QStringLiteral("manager"), QStringLiteral("wrong"));
    EXPECT_EQ(reader.ids(), QList<int>{63160});
    // The message opens at 0 and closes at 5000. A pause counted from the opening would be over by
    // now, with nothing remaining; counted from the closing, the full first delay is left. The
    // exact comparison works because no real time enters into it.
    EXPECT_EQ(dlg.Backoff().remainingMs(), platform::LogonBackoff::kFirstDelayMs);
    EXPECT_FALSE(dlg.OkButton()->isEnabled());
}
