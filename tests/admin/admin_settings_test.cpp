// The administration program's settings, command line and start-up.
#include "admin/gatrix.h"
#include "admin/login_dlg.h"
#include "admin/main_sheet.h"
#include "admin/print_log_page.h"
#include "admin/user_ctrl_page.h"
#include "admin/user_dialog.h"
#include "admin_fixture.h"
#include "platform/admin_store.h"
#include "support/message_capture.h"
#include "support/test_support.h"

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <sys/stat.h>
#include <unistd.h>

using platform::AdminStore;
using platform::AdminUser;
using platform::Profile;

namespace {

// Hashes the password as the store expects it, so tests can give it in plain text. An empty
// password is hashed too and is not stored as an empty string.
AdminUser user(const QString& name, const QString& password, int access)
{
    AdminUser u;
    u.name = name;
    u.password = AdminStore::hashPassword(password);
    u.access = access;
    return u;
}

// Puts a store in place before the program under test reads it. An access flag of 0 leaves
// restrictions off, so the program starts without a log-on. A failed ASSERT here ends this helper,
// not the test that called it.
void writeUsers(const QList<AdminUser>& users, int access = 0)
{
    AdminStore store;
    store.setUsers(users);
    store.setAccessFlag(access);
    ASSERT_TRUE(store.sync()) << store.errorString().toStdString();
}

// Shows the sheet, lets `work` act on it, then presses OK or Cancel.
std::function<int(CMainSheet&)> sheetDoing(std::function<void(CMainSheet&)> work, bool ok)
{
    // Both values are captured by copy because the returned function runs later, inside
    // InitInstance, when the parameters of sheetDoing are gone.
    return [work, ok](CMainSheet& sheet) {
        sheet.show();
        // Tests may pass an empty function when they need just the button press; calling it would
        // throw std::bad_function_call.
        if (work)
            work(sheet);
        (ok ? sheet.OkButton() : sheet.CancelButton())->click();
        return sheet.result();
    };
}

} // namespace

class Settings : public AdminTest
{
};

TEST_F(Settings, NoStoreStartsWithTheDefaultsAndOkWritesExactlyThem)
{
    CGatrix app;
    int logins = 0;
    int compactions = 0;
    // Access is off without a store, so this hook must stay unused; the count is checked below.
    app.runLogin = [&](CLoginDlg&) { return ++logins, int(QDialog::Accepted); };
    app.compactHook = [&] { ++compactions; };
    app.runSheet = sheetDoing(
        [&](CMainSheet& sheet) {
            EXPECT_EQ(app.m_settings.PrintLogMode, 0);
            EXPECT_EQ(app.m_settings.duration, 7);
            EXPECT_EQ(app.m_settings.access, 0);
            ASSERT_EQ(app.m_settings.users.GetSize(), 1);
            EXPECT_EQ(sheet.windowTitle(), QStringLiteral("QdXXXX Administrator"));
        },
        true);
    // InitInstance returns false even though OK was pressed: the sheet has run by then and no
    // message loop is to follow.
    EXPECT_FALSE(app.InitInstance({}));
    EXPECT_EQ(logins, 0);
    EXPECT_EQ(compactions, 1);

    AdminStore store;
    EXPECT_EQ(store.printLogMode(), 0);
    EXPECT_EQ(store.printLogDuration(), 7);
    EXPECT_EQ(store.accessFlag(), 0);
    const QList<AdminUser> users = store.users();
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users[0].name, QStringLiteral("Manager"));
    EXPECT_EQ(users[0].access, 0);
    EXPECT_TRUE(AdminStore::isPasswordHash(users[0].password)); // the empty password, hashed
    EXPECT_TRUE(AdminStore::verifyPassword(users[0].password, QString()));
    // The typed getters can't tell a stored 0 or 7 from a default, so the file is read raw as
    // well. The fallback -5 would show up if a value had not been written.
    Profile raw(storePath);
    EXPECT_TRUE(raw.contains(QStringLiteral("Users/User0"), QStringLiteral("name")));
    // With one user in the list, a second section would mean that more than the defaults was
    // written.
    EXPECT_FALSE(raw.contains(QStringLiteral("Users/User1"), QStringLiteral("name")));
    EXPECT_EQ(raw.readInt(QStringLiteral("Print Logging"), QStringLiteral("mode"), -5), 0);
    EXPECT_EQ(raw.readInt(QStringLiteral("Print Logging"), QStringLiteral("duration"), -5), 7);
    EXPECT_EQ(raw.readInt(QStringLiteral("Users"), QStringLiteral("access"), -5), 0);
}

TEST_F(Settings, StoredValuesAreClampedWhenRead)
{
    struct Case
    {
        int mode, duration, wantMode, wantDuration;
    };
    // The mode is held to 0..2 and the duration to 1..999: 7 and 5000 become 2 and 999, -1 and 0
    // become 0 and 1, and 1 and 30 pass unchanged.
    for (const Case c : {Case{7, 5000, 2, 999}, Case{-1, 0, 0, 1}, Case{1, 30, 1, 30}}) {
        Profile raw(storePath);
        raw.writeInt(QStringLiteral("Print Logging"), QStringLiteral("mode"), c.mode);
        raw.writeInt(QStringLiteral("Print Logging"), QStringLiteral("duration"), c.duration);
        // Widths are kept as 16-bit values, so 0x12345 is read as 0x2345. As Col0 is the one width
        // stored, the list has a single entry.
        raw.writeInt(QStringLiteral("Print Logging"), QStringLiteral("Col0"), 0x12345);
        ASSERT_TRUE(raw.sync());
        CGatrix app;
        app.LoadSettings();
        EXPECT_EQ(app.m_settings.PrintLogMode, c.wantMode) << c.mode;
        EXPECT_EQ(app.m_settings.duration, c.wantDuration) << c.duration;
        EXPECT_EQ(app.m_settings.printLogWidths, QList<quint16>{0x2345});
    }
}

TEST_F(Settings, StoredUser0ReplacesTheDefaultManager)
{
    writeUsers({user(QStringLiteral("Boss"), QStringLiteral("b"), 0),
                user(QStringLiteral("Ann"), QStringLiteral("a"), 1)});
    CGatrix app;
    app.LoadSettings();
    // Two and not three: the built-in manager must give way to the stored User0 instead of staying
    // in front of it.
    ASSERT_EQ(app.m_settings.users.GetSize(), 2);
    EXPECT_EQ(app.m_settings.users.GetAt(0)->name, QStringLiteral("Boss"));
    EXPECT_EQ(app.m_settings.users.GetAt(1)->access, 1);
}

TEST_F(Settings, DeletingTheSecondOfThreeUsersLeavesUser0AndUser1)
{
    writeUsers({user(QStringLiteral("Manager"), QString(), 0),
                user(QStringLiteral("Ann"), QStringLiteral("a"), 1),
                user(QStringLiteral("Bob"), QStringLiteral("b"), 2)});
    // Answers Yes to the question asked before a deletion and keeps its text for the check below.
    MessageCapture messages(platform::IDYES);
    CGatrix app;
    app.runSheet = sheetDoing(
        [](CMainSheet& sheet) {
            CUserCtrlPage* page = sheet.UsersPage();
            // Row 1 is Ann. The Delete button is checked after the selection because a click on a
            // disabled button does nothing, and the test would then fail for a less obvious
            // reason.
            page->Grid()->selectRow(1);
            ASSERT_TRUE(page->DeleteButton()->isEnabled());
            page->DeleteButton()->click();
        },
        true);
    app.InitInstance({});
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("OK to delete user 'Ann'?"));
    const QList<AdminUser> users = AdminStore().users();
    // Bob moves up from User2 to User1. The old User2 section has to disappear as well, or the
    // next read could find him twice.
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[1].name, QStringLiteral("Bob"));
    EXPECT_FALSE(
        Profile(storePath).contains(QStringLiteral("Users/User2"), QStringLiteral("name")));
}

TEST_F(Settings, CommandLineFlags)
{
    struct Case
    {
        QStringList args;
        QString product;
        int page;
    };
    // Pages count from 1 on the command line and from 0 in m_nPage, so /p2 gives 1. Values are
    // held to the two pages: /p5 gives 1 and /p0 gives 0. A later flag wins over an earlier one,
    // text that is no number gives page 0, and a bare /p or /a changes nothing. Flags may start
    // with / or - and ignore case.
    const Case cases[] = {
        {{}, QStringLiteral("QdXXXX"), 0},
        {{QStringLiteral("/p2")}, QStringLiteral("QdXXXX"), 1},
        {{QStringLiteral("/p5")}, QStringLiteral("QdXXXX"), 1},
        {{QStringLiteral("-P2")}, QStringLiteral("QdXXXX"), 1},
        {{QStringLiteral("/p2"), QStringLiteral("/p0")}, QStringLiteral("QdXXXX"), 0},
        {{QStringLiteral("/p2"), QStringLiteral("/p")},
         QStringLiteral("QdXXXX"),
         1}, // bare /p ignored
        {{QStringLiteral("/p2"), QStringLiteral("/pxy")}, QStringLiteral("QdXXXX"), 0},
        {{QStringLiteral("-AShop")}, QStringLiteral("Shop"), 0},
        {{QStringLiteral("/aAcme"), QStringLiteral("p2")}, QStringLiteral("Acme"), 0}, // no flag
        {{QStringLiteral("/x2"), QStringLiteral("/a")}, QStringLiteral("QdXXXX"), 0},
        // Numbers far out of range still clamp to the nearer page.
        {{QStringLiteral("/p2"), QStringLiteral("/p-2147483648")}, QStringLiteral("QdXXXX"), 0},
        {{QStringLiteral("/p99999999999")}, QStringLiteral("QdXXXX"), 1},
    };
    for (const Case& c : cases) {
        // A new parser for each case, so that no product or page carries over from the case
        // before.
        CCommandLine cmd;
        cmd.Parse(c.args);
        EXPECT_EQ(cmd.m_strProduct, c.product) << c.args.join(' ').toStdString();
        EXPECT_EQ(cmd.m_nPage, c.page) << c.args.join(' ').toStdString();
    }
}

TEST_F(Settings, TheCommandLineChoosesTitleAndFirstPage)
{
    struct Case
    {
        QStringList args;
        QString title;
        int page;
    };
    for (const Case& c :
         {Case{{QStringLiteral("-AShop")}, QStringLiteral("Shop Administrator"), 0},
          Case{{QStringLiteral("/p2")}, QStringLiteral("QdXXXX Administrator"), 1}}) {
        CGatrix app;
        QString title;
        // These starting values match no expected result, so a sheet that never ran can't pass for
        // one that opened on page 0.
        int page = -1;
        bool usersShown = true;
        app.runSheet = sheetDoing(
            [&](CMainSheet& sheet) {
                title = sheet.windowTitle();
                page = sheet.Tabs()->currentIndex();
                // Read while the sheet is open, since this must tell whether the users page was
                // shown at any time during start-up, not just which tab is current.
                usersShown = sheet.UsersPage()->WasShown();
            },
            false);
        app.InitInstance(c.args);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(page, c.page);
        // Starting on the second page must not show the users page first, even briefly.
        EXPECT_EQ(usersShown, c.page == 0);
    }
}

TEST_F(Settings, CancelAfterChangesLeavesTheStoreByteIdenticalButCompacts)
{
    writeUsers({user(QStringLiteral("Manager"), QStringLiteral("m"), 0),
                user(QStringLiteral("Ann"), QStringLiteral("a"), 1)});
    const QByteArray before = storeBytes();
    // storeBytes returns an empty array when the file can't be opened, so without this check two
    // failed reads would compare as equal.
    ASSERT_FALSE(before.isEmpty());
    MessageCapture messages(platform::IDYES);
    CGatrix app;
    int compactions = 0;
    app.compactHook = [&] { ++compactions; };
    app.runSheet = sheetDoing(
        [](CMainSheet& sheet) {
            CUserCtrlPage* page = sheet.UsersPage();
            // Makes one change of each kind the users page offers here: the access flag, a
            // deletion and a column width. None of them may reach the store before OK.
            page->AccessCheck()->setChecked(true);
            page->Grid()->selectRow(1);
            page->DeleteButton()->click(); // a deletion cancelled with the sheet
            page->Grid()->horizontalHeader()->resizeSection(0, 222);
        },
        false);
    app.InitInstance({});
    EXPECT_EQ(storeBytes(), before);
    // Compaction belongs to the end of the run, not to saving, so it happens after Cancel too.
    EXPECT_EQ(compactions, 1);
    EXPECT_EQ(AdminStore().users().size(), 2);
}

TEST_F(Settings, CancelledLogOnShowsNoSheetAndSkipsCompaction)
{
    // Access flag 1 turns restrictions on, which is what makes the program ask for a log-on.
    writeUsers({user(QStringLiteral("Manager"), QStringLiteral("m"), 0)}, 1);
    const QByteArray before = storeBytes();
    CGatrix app;
    int sheets = 0, compactions = 0, logins = 0;
    QString loginTitle;
    app.runLogin = [&](CLoginDlg& dlg) {
        ++logins;
        loginTitle = dlg.windowTitle();
        return int(QDialog::Rejected);
    };
    app.runSheet = [&](CMainSheet&) { return ++sheets, int(QDialog::Accepted); };
    app.compactHook = [&] { ++compactions; };
    EXPECT_FALSE(app.InitInstance({}));
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(loginTitle, QStringLiteral("QdXXXX Administrator Login"));
    EXPECT_EQ(sheets, 0);
    // A refused log-on ends the run before the sheet, and compaction is skipped with it, unlike
    // after a cancelled sheet.
    EXPECT_EQ(compactions, 0);
    EXPECT_EQ(storeBytes(), before);
}

TEST_F(Settings, OkIsRefusedWithRestrictionsOnAndNoManagerPassword)
{
    MessageCapture messages;
    CGatrix app;
    bool stayedOpen = false;
    // Written out instead of using sheetDoing because the sheet has to be examined between the
    // refused OK and the Cancel that closes it.
    app.runSheet = [&](CMainSheet& sheet) {
        sheet.show();
        // There is no store, so the list holds just the default manager, whose password is empty.
        // Restrictions would then protect nothing, and OK has to refuse.
        sheet.UsersPage()->AccessCheck()->setChecked(true);
        sheet.OkButton()->click();
        stayedOpen = sheet.isVisible() && sheet.result() != QDialog::Accepted;
        sheet.CancelButton()->click();
        return sheet.result();
    };
    app.InitInstance({});
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(messages.ids(), QList<int>{63041});
    // The fixture removed the store, so a file here would mean that the refused OK had saved
    // something.
    EXPECT_FALSE(QFile::exists(storePath));
}

TEST_F(Settings, AnUnwritableStoreIsNamedAndTheSheetStaysOpen)
{
    const QString folder = testing_support::makeFolder(QStringLiteral("unwritable"));
    // A path below a regular file can't be created by any user. Taking away write permission would
    // not do, because root ignores it.
    testing_support::writeFile(folder + QStringLiteral("/blocker"), "a file, not a folder");
    const QString path = folder + QStringLiteral("/blocker/Admin.conf");
    MessageCapture messages;
    CGatrix app(path);
    bool stayedOpen = false;
    app.runSheet = [&](CMainSheet& sheet) {
        sheet.show();
        sheet.OkButton()->click();
        stayedOpen = sheet.isVisible() && sheet.result() != QDialog::Accepted;
        sheet.CancelButton()->click();
        return sheet.result();
    };
    app.InitInstance({});
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].text.contains(path))
        << messages.messages[0].text.toStdString();
    // The mask 0xF0 picks the icon bits out of the message box style, so the choice of buttons
    // doesn't matter.
    EXPECT_EQ(messages.messages[0].style & 0xF0, unsigned(platform::MB_ICONERROR));
}

TEST_F(Settings, UsersColumnWidthsAreAppliedRecordedAndStoredOnResize)
{
    {
        Profile raw(storePath);
        // Column 0 has a stored width and column 1 has none, which covers both sources: 123 must
        // be applied, and the grid's own width must be recorded for the other.
        raw.writeInt(QStringLiteral("Users"), QStringLiteral("Col0"), 123);
        ASSERT_TRUE(raw.sync());
    }
    CGatrix app;
    int applied = 0, recorded = 0;
    app.runSheet = sheetDoing(
        [&](CMainSheet& sheet) {
            applied = sheet.UsersPage()->Grid()->columnWidth(0);
            recorded = sheet.UsersPage()->Grid()->columnWidth(1);
            EXPECT_EQ(app.m_settings.userWidths.size(), 2);
            // 70000 doesn't fit in 16 bits, so the stored width is 70000 - 65536 = 4464.
            sheet.UsersPage()->Grid()->horizontalHeader()->resizeSection(0, 70000);
        },
        true);
    app.InitInstance({});
    EXPECT_EQ(applied, 123);
    const QList<int> widths = AdminStore().userColumns();
    ASSERT_EQ(widths.size(), 2);
    EXPECT_EQ(widths[0], 70000 & 0xFFFF);
    // Column 1 was never resized, yet its width is written too, so the next start finds a value
    // for both columns.
    EXPECT_EQ(widths[1], recorded);
}

namespace {

// The structure starts zeroed, so a file that can't be examined gives mode 0, which the permission
// checks below reject.
struct stat statOf(const QString& path)
{
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

} // namespace

// A store that exists but cannot be read: the program says so and ends, unless it runs as
// the file's owner, who may open what was read and write the file anew.
TEST_F(Settings, AStoreThatCannotBeReadEndsTheRunUnlessTheUserOwnsIt)
{
    // Giving a file to another user takes root, and without that the refusal can't be brought
    // about.
    if (::geteuid() != 0)
        GTEST_SKIP() << "not root: no file of another owner can be made for the refusal";
    // The length 10 is needed because the tail contains a NUL: newline, NUL, the byte 0x13 and
    // seven letters. Without it the array would end at the NUL and the store would not be damaged.
    const QByteArray damaged = QByteArray("[Users]\naccess=dword:00000001\n[Users/User0]\n"
                                          "name=sz:Boss\naccess=dword:00000000\npassword=sz:") +
                               AdminStore::hashPassword(QStringLiteral("pw")).toLatin1() +
                               QByteArray("\n\0\x13garbage", 10);
    testing_support::writeFile(storePath, damaged);
    // Any owner other than the user running the test will do; root could read the bytes, but the
    // program goes by ownership.
    ASSERT_EQ(::chown(QFile::encodeName(storePath).constData(), 65534, 65534), 0);
    // The counters run on through both starts below, so the first must leave them at zero for the
    // second to show its own numbers.
    int logins = 0, sheets = 0, compactions = 0;
    const auto run = [&](CGatrix& app) {
        app.runLogin = [&](CLoginDlg&) { return ++logins, int(QDialog::Accepted); };
        app.compactHook = [&] { ++compactions; };
        app.runSheet = sheetDoing(
            [&](CMainSheet&) {
                ++sheets;
                // What could be read before the damage is there to repair.
                EXPECT_EQ(app.m_settings.users.GetAt(0)->name, QStringLiteral("Boss"));
            },
            true);
        return app.InitInstance({});
    };
    {
        MessageCapture messages;
        CGatrix app;
        EXPECT_FALSE(run(app));
        EXPECT_EQ(app.ExitCode(), 1);
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_TRUE(messages.messages[0].text.contains(storePath));
        EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("NUL byte")));
        EXPECT_EQ(messages.messages[0].style & 0xF0, unsigned(platform::MB_ICONERROR));
        // The sum is zero only if the program stopped before the log-on, the sheet and compaction.
        EXPECT_EQ(logins + sheets + compactions, 0);
        EXPECT_EQ(storeBytes(), damaged);
    }
    // Root now owns the file, so the same damaged bytes are opened for repair.
    ASSERT_EQ(::chown(QFile::encodeName(storePath).constData(), 0, 0), 0);
    {
        MessageCapture messages;
        CGatrix app;
        run(app);
        EXPECT_EQ(app.ExitCode(), 0);
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_TRUE(messages.messages[0].text.contains(storePath));
        EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("You own the file")));
        // The stored access flag is 1, which would normally ask for a log-on; the owner of a
        // damaged store gets in without one.
        EXPECT_EQ(logins, 0);
        EXPECT_EQ(sheets, 1);
    }
    // Pressing OK wrote the store anew. It must read without error and keep what stood before the
    // damage: the user Boss and the access flag 1.
    const AdminStore repaired;
    EXPECT_TRUE(repaired.isReadable()) << repaired.readError().toStdString();
    ASSERT_EQ(repaired.users().size(), 1);
    EXPECT_EQ(repaired.users()[0].name, QStringLiteral("Boss"));
    EXPECT_EQ(repaired.accessFlag(), 1);
}

// A store that says access is on and holds no complete user never opens on the built-in
// manager (a log-on with no password), nor does one whose names under [Users], header or flag a
// damaged byte changed (none reads as access off or as an empty password): the program refuses
// it as a damaged store, unless it runs as the file's owner, who opens it to repair it.
TEST_F(Settings, AStoreWithNoCompleteUserOrAnUnknownNameIsRefusedUnlessTheUserOwnsIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not root: no file of another owner can be made for the refusal";
    const QByteArray flag = "[Users]\naccess=dword:00000001\n";
    // A complete entry has a name, a password and an access level, even if the password is empty.
    // Ann therefore fails in the second case just because she is User1 with no User0 before her.
    const QByteArray ann = "name=sz:Ann\npassword=sz:\naccess=dword:00000001\n";
    const QByteArray manager = "[Users/User0]\nname=sz:Manager\npassword=sz:" +
                               AdminStore::hashPassword(QStringLiteral("pw")).toLatin1() +
                               "\naccess=dword:00000000\n";
    // Changes one piece of a sound store. The flag's text occurs once, since the manager's own
    // level is 00000000, so replacing it can't touch the user entry.
    const auto damaged = [&](const QByteArray& from, const QByteArray& to) {
        return QByteArray(flag + manager).replace(from, to);
    };
    const char* const unknown = "which is not one of its settings";
    const char* const noFlag = "no value \"access\" under [Users]";
    // A damaged name is reported either as a name that is not known or as a missing access value,
    // depending on what is left: [U%ers] and ;ccess take the flag away altogether, while acce2ss
    // leaves a strange name behind. The split password puts a line break where the hash began, so
    // the password reads as empty and the rest of the hash stands on a line of its own.
    const struct
    {
        const char* what;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"cut before the first user", flag, "no complete user"},
        {"users from User1", flag + "[Users/User1]\n" + ann, "no complete user"},
        {"every entry cut", flag + "[Users/User0]\nname=sz:Manager\n", "no complete user"},
        {"acce2ss=", damaged("access=dword:00000001", "acce2ss=dword:00000001"), unknown},
        {"[U%ers]", damaged("[Users]\n", "[U%ers]\n"), noFlag},
        {"acc;ss=", damaged("access=dword:00000001", "acc;ss=dword:00000001"), unknown},
        {"access=dword:0;000001", damaged("access=dword:00000001", "access=dword:0;000001"),
         "cut short by a ';'"},
        {";ccess=", damaged("access=dword:00000001", ";ccess=dword:00000001"), noFlag},
        {"the split password", damaged("password=sz:$", "password=sz:\n"), unknown},
    };
    for (const auto& c : cases) {
        // Names the case in every failure message of this round.
        SCOPED_TRACE(c.what);
        testing_support::writeFile(storePath, c.bytes);
        ASSERT_EQ(::chown(QFile::encodeName(storePath).constData(), 65534, 65534), 0);
        int logins = 0, sheets = 0;
        const auto run = [&](CGatrix& app) {
            // Tries the log-on that would succeed if the program fell back on the built-in manager
            // with its empty password. Such a fallback would raise both counters.
            app.runLogin = [&](CLoginDlg& dlg) {
                ++logins;
                dlg.PasswordEdit()->setText(QString());
                dlg.accept();
                return dlg.result();
            };
            // Returns without pressing a button, so nothing is saved and the damaged bytes are
            // still there for the repair below.
            app.runSheet = [&](CMainSheet&) { return ++sheets, int(QDialog::Rejected); };
            app.InitInstance({});
        };
        {
            MessageCapture messages;
            CGatrix app;
            run(app);
            EXPECT_EQ(app.ExitCode(), 1);
            ASSERT_EQ(messages.messages.size(), 1);
            EXPECT_TRUE(messages.messages[0].text.contains(storePath));
            EXPECT_TRUE(messages.messages[0].text.contains(QLatin1String(c.reason)))
                << messages.messages[0].text.toStdString();
            EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("nobody can log on")));
            EXPECT_EQ(logins + sheets, 0);
            // A refusal must not rewrite the store, or the evidence of the damage would be lost to
            // its owner.
            EXPECT_EQ(storeBytes(), c.bytes);
        }
        ASSERT_EQ(::chown(QFile::encodeName(storePath).constData(), 0, 0), 0);
        {
            MessageCapture messages;
            CGatrix app;
            run(app);
            EXPECT_EQ(app.ExitCode(), 0);
            ASSERT_EQ(messages.messages.size(), 1);
            EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("You own the file")));
            EXPECT_EQ(logins, 0);
            EXPECT_EQ(sheets, 1);
        }
        // The owner's repair (the sheet's OK saves the settings read) writes the store anew
        // without the names that damaged it.
        if (std::string(c.reason).find("no complete user") == std::string::npos) {
            // The cases without a complete user are left out, as writing the flag back would not
            // give them one. The others are repaired directly through the store: allowRepair comes
            // first, then the flag that was read is set again so that sync has something to write.
            AdminStore owner(storePath);
            owner.allowRepair();
            owner.setAccessFlag(owner.accessFlag());
            ASSERT_TRUE(owner.sync()) << owner.errorString().toStdString();
            const AdminStore repaired(storePath);
            EXPECT_TRUE(repaired.isReadable()) << repaired.readError().toStdString();
            // A flag lost to the damage must come back as on; reading it as 0 would open the
            // program without a log-on.
            EXPECT_NE(repaired.accessFlag(), 0);
        }
    }
}

// The store gatrix creates is private (it holds hashes); a rewrite keeps an administrator's
// mode and group; nothing of the store is written anywhere else.
TEST_F(Settings, AStoreWrittenIsPrivateAndARewriteKeepsModeAndGroup)
{
    const QString tmp = testing_support::makeFolder(QStringLiteral("gatrix_tmp"));
    const QByteArray savedTmp = qgetenv("TMPDIR");
    // Temporary files follow TMPDIR on Unix, so pointing it at a new folder makes a stray copy of
    // the store easy to find.
    qputenv("TMPDIR", tmp.toLocal8Bit());
    // The first call creates the store and the second rewrites it. No work is passed, so the sheet
    // just gets its OK.
    const auto save = [] {
        CGatrix app;
        app.runSheet = sheetDoing({}, true);
        app.InitInstance({});
    };
    save();
    // The mask 07777 drops the file type bits and leaves the permissions.
    EXPECT_EQ(statOf(storePath).st_mode & 07777, 0600u);
    // Root may give a file to any group, other users only to their own ones, so the test uses the
    // current group when it doesn't run as root.
    const gid_t group = ::geteuid() == 0 ? 65534 : ::getegid();
    // An owner of -1 tells chown to leave the owner alone and change the group.
    ASSERT_EQ(::chown(QFile::encodeName(storePath).constData(), uid_t(-1), group), 0);
    // 0640 differs from the 0600 of a new store, so a rewrite that simply made a new file would be
    // noticed.
    ASSERT_EQ(::chmod(QFile::encodeName(storePath).constData(), 0640), 0);
    save();
    EXPECT_EQ(statOf(storePath).st_mode & 07777, 0640u);
    EXPECT_EQ(statOf(storePath).st_gid, group);
    // Hidden files count too, because temporary files often have names that start with a dot.
    EXPECT_TRUE(QDir(tmp).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    qputenv("TMPDIR", savedTmp);
}

// A manager entry without its level cannot log on, whatever is typed. (With no complete entry
// at all the store is damaged: AStoreWithNoCompleteUserIsRefusedUnlessTheUserOwnsIt.)
TEST_F(Settings, AManagerEntryWithoutItsLevelCannotLogOn)
{
    // Manager has a name but neither password nor level. Ann is complete, which keeps the store
    // from being refused as one without a complete user, so the run gets as far as the log-on.
    testing_support::writeFile(storePath,
                               "[Users]\naccess=1\n[Users/User0]\nname=Manager\n"
                               "[Users/User1]\nname=sz:Ann\npassword=sz:\naccess=dword:00000001\n");
    CGatrix app;
    // Starts as true so that the test also fails if the log-on never appears.
    bool accepted = true;
    app.runLogin = [&](CLoginDlg& dlg) {
        // Takes the message a refused log-on may show, so that the test doesn't wait for somebody
        // to close it.
        MessageCapture messages;
        // The empty password is the likeliest to slip through, as the entry has no password to
        // compare it with.
        dlg.PasswordEdit()->setText(QString());
        dlg.accept();
        accepted = dlg.result() == QDialog::Accepted;
        return dlg.result();
    };
    int sheets = 0;
    app.runSheet = [&](CMainSheet&) { return ++sheets, int(QDialog::Accepted); };
    app.InitInstance({});
    EXPECT_FALSE(accepted);
    EXPECT_EQ(sheets, 0);
}
