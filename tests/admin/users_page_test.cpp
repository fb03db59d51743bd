// The users page and the user dialog.
#include "admin/admin_settings.h"
#include "admin/user_ctrl_page.h"
#include "admin/user_dialog.h"
#include "admin_fixture.h"
#include "platform/admin_store.h"
#include "support/logon_cases.h"
#include "support/message_capture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

using platform::AdminStore;

namespace {

// Drives the users page and its user dialog by filling in their fields and calling accept() or
// OnOK() directly, with the confirmPassword and runUserDialog hooks replaced by lambdas that
// answer in the user's place. The dialog gets the user list for its name check and a record by
// reference, which holds the new values once the dialog is accepted. The page edits a working list
// and hands it to AdminSettings only in OnOK(). MessageCapture collects the messages raised
// meanwhile, so its object has to exist before accept() is called. A default list holds just the
// manager at index 0, so a user added by a test is found at index 1.
QStringList comboTexts(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Puts a user straight into the list, past the dialog's checks, so a test can store levels the
// dialog would not offer, such as 7 or -1. The password is hashed first because records hold
// hashes, and the list takes ownership of the record.
void addUser(CUserList& list, const QString& name, const QString& password, int access)
{
    auto u = std::make_unique<tagUSERPROFILE>();
    u->name = name;
    u->password = AdminStore::hashPassword(password);
    u->access = access;
    list.Add(std::move(u));
}

} // namespace

class Users : public AdminTest
{
};

TEST_F(Users, DefaultListShowsTheManagerWhoCanBeEditedButNotDeleted)
{
    AdminSettings settings;
    CUserCtrlPage page(settings);
    page.show();
    QAbstractItemModel* model = page.Grid()->model();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Manager"));
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("All"));
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Access Level"));
    // With no row selected there is nothing to act on, so both buttons start disabled.
    EXPECT_FALSE(page.EditButton()->isEnabled());
    EXPECT_FALSE(page.DeleteButton()->isEnabled());
    page.Grid()->selectRow(0);
    EXPECT_TRUE(page.EditButton()->isEnabled());
    // Selecting a row is not enough for Delete: row 0 is the manager, who has to stay in the list.
    EXPECT_FALSE(page.DeleteButton()->isEnabled());
    EXPECT_EQ(page.Grid()->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST_F(Users, LevelOutsideTheKnownOnesShowsEmpty)
{
    AdminSettings settings;
    addUser(settings.users, QStringLiteral("Odd"), QStringLiteral("x"), 7);
    CUserCtrlPage page(settings);
    page.show();
    // Row 1 is the added user. Level 7 has no text, so the cell stays blank instead of showing a
    // number or another level's name.
    EXPECT_EQ(page.Grid()->model()->index(1, 1).data().toString(), QString());
}

// Names are compared trimmed and without regard to letter case. "  manager " becomes "manager",
// which clashes with the existing Manager and gives 63009, while three spaces trim to nothing and
// give 63008 like an empty name.
TEST_F(Users, BadNamesAreRefused)
{
    MessageCapture messages;
    CUserList list;
    list.ResetToDefault();
    struct Case
    {
        QString name;
        int message;
    };
    for (const Case& c :
         {Case{QStringLiteral("MANAGER"), 63009}, Case{QStringLiteral("  manager "), 63009},
          Case{QStringLiteral("   "), 63008}, Case{QString(), 63008}}) {
        tagUSERPROFILE record;
        // The last argument selects the mode: true opens the dialog for a new user, false for
        // editing an existing one.
        CUserDialog dlg(nullptr, list, record, true);
        int confirmations = 0;
        // The comma expression counts the call and then returns an empty confirmation. The count
        // must stay 0, which shows that the name is checked before the password is asked for
        // again.
        dlg.confirmPassword = [&](QWidget*) { return ++confirmations, QString(); };
        dlg.NameEdit()->setText(c.name);
        // The capture outlives the loop, so it is emptied to leave only the current case's message
        // for the check below.
        messages.messages.clear();
        dlg.accept();
        EXPECT_NE(dlg.result(), QDialog::Accepted) << c.name.toStdString();
        EXPECT_EQ(messages.ids(), QList<int>{c.message}) << c.name.toStdString();
        EXPECT_EQ(confirmations, 0);
        EXPECT_EQ(dlg.NameEdit()->text(), c.name); // the entries stay
    }
}

TEST_F(Users, ANameIsTakenOnlyWhenTheStoreReadsItBack)
{
    // 341 three-byte characters: 1023 bytes, the longest text the store reads back.
    const QString longest(341, QChar(0x20AC));
    MessageCapture messages;
    // The second name adds one single-byte character and so reaches 1024 bytes, one too many. It
    // is refused with 63008, the same message as a blank name.
    for (const QString& name : {longest, longest + QLatin1Char('x')}) {
        const bool fits = name == longest;
        AdminSettings settings;
        tagUSERPROFILE record;
        CUserDialog dlg(nullptr, settings.users, record, true);
        // The password field is left empty and an empty confirmation matches it, so only the
        // length of the name decides the result.
        dlg.confirmPassword = [](QWidget*) { return QString(); };
        dlg.NameEdit()->setText(name);
        messages.messages.clear();
        dlg.accept();
        EXPECT_EQ(dlg.result() == QDialog::Accepted, fits) << name.size();
        EXPECT_EQ(messages.ids(), fits ? QList<int>() : QList<int>{63008}) << name.size();
        if (!fits)
            continue;
        // The list owns its entries, so it gets a heap copy of the local record.
        settings.users.Add(std::make_unique<tagUSERPROFILE>(record));
        AdminStore store;
        settings.Save(store);
        // The settings are read back through a separate store object, so the write has to be
        // complete before that one is opened.
        ASSERT_TRUE(store.sync());
        AdminSettings reread;
        reread.Load(AdminStore());
        ASSERT_EQ(reread.users.GetSize(), 2);
        EXPECT_EQ(reread.users.GetAt(1)->name, longest);
    }
}

// Runs in two processes. The first pass, without the environment variable, starts this same test
// again in a child process and judges its outcome; the child finds the variable set and goes on to
// the dialog checks further down.
TEST_F(Users, APasswordThatCannotBeHashedIsRefusedWithTheReason)
{
    if (qEnvironmentVariableIsEmpty("TAVELLE_TEST_WITHOUT_SODIUM")) {
        // libsodium is opened when first needed: in a copy of this test whose
        // library path holds an unreadable libsodium.so.23, hashing fails as
        // where the library is missing.
        QTemporaryDir dir;
        QFile broken(dir.filePath(QStringLiteral("libsodium.so.23")));
        // Opening for writing creates the file with no content, which is enough for the loader to
        // find it by name and fail to load it.
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Marks the child, which would otherwise start a child of its own.
        env.insert(QStringLiteral("TAVELLE_TEST_WITHOUT_SODIUM"), QStringLiteral("1"));
        // The dynamic loader takes its search path from the environment at program start, so the
        // path has to be set for a new process and could not be changed in this one.
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), dir.path());
        QProcess child;
        child.setProcessEnvironment(env);
        // The filter is built from the running test's own name, so the child runs this test alone
        // and renaming the test needs no change here.
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=Users.") +
             QString::fromLatin1(testing::UnitTest::GetInstance()->current_test_info()->name())});
        // Waiting here also keeps the temporary directory alive until the child is done with it.
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray out = child.readAllStandardOutput() + child.readAllStandardError();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        // An exit code of 0 is not enough: a filter that matches no test also ends with 0. The
        // summary line proves that one test really ran.
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        // The parent has its normal library path, so the checks below would not hold in it.
        return;
    }
    const QString why = AdminStore::passwordHashingError();
    // The reason has to name the library file, which shows that hashing failed on loading it and
    // not on something else.
    ASSERT_TRUE(why.contains(QStringLiteral("libsodium.so.23"))) << why.toStdString();
    MessageCapture messages;
    CUserList list;
    list.ResetToDefault();
    tagUSERPROFILE record;
    CUserDialog dlg(nullptr, list, record, true);
    // The confirmation matches the password typed below, so accept() gets past that check and
    // reaches the hashing.
    dlg.confirmPassword = [](QWidget*) { return QStringLiteral("Box"); };
    dlg.NameEdit()->setText(QStringLiteral("Packer"));
    dlg.PasswordEdit()->setText(QStringLiteral("Box"));
    dlg.accept();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages.at(0).text,
              QStringLiteral("The password cannot be stored: %1").arg(why));
    // A failed hash leaves the whole record untouched, even the name, which had already passed its
    // check.
    EXPECT_TRUE(record.name.isEmpty());
    EXPECT_TRUE(record.password.isEmpty());
}

TEST_F(Users, NewUserStartsAtPrintOnlyWithTwoChoicesAndIsConfirmed)
{
    MessageCapture messages;
    CUserList list;
    list.ResetToDefault();
    tagUSERPROFILE record;
    CUserDialog dlg(nullptr, list, record, true);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("New User"));
    EXPECT_EQ(comboTexts(dlg.AccessCombo()),
              QStringList({QStringLiteral("Design and Print"), QStringLiteral("Print Only")}));
    EXPECT_EQ(dlg.AccessCombo()->currentText(), QStringLiteral("Print Only"));
    EXPECT_FALSE(dlg.NameEdit()->isReadOnly());

    dlg.NameEdit()->setText(QStringLiteral("  Packer "));
    dlg.PasswordEdit()->setText(QStringLiteral("Boss1"));
    QString confirmation = QStringLiteral("Bos1"); // another password: refused
    dlg.confirmPassword = [&](QWidget*) { return confirmation; };
    dlg.accept();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(messages.ids(), QList<int>{63012});
    // A wrong confirmation empties the password field, which is why the test types the password
    // again before the second try.
    EXPECT_TRUE(dlg.PasswordEdit()->text().isEmpty());

    // The confirmation compares as the log-on does, letter case ignored.
    dlg.PasswordEdit()->setText(QStringLiteral("Boss1"));
    confirmation = QStringLiteral("BOSS1");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The capture was not cleared, so the single id is still the one from the first try and the
    // second raised no message.
    EXPECT_EQ(messages.ids(), QList<int>{63012});
    // The name is stored trimmed, without the spaces typed around it.
    EXPECT_EQ(record.name, QStringLiteral("Packer"));
    // Level 2 is Print Only, the choice the dialog started with; 1 is Design and Print and 0 is
    // All.
    EXPECT_EQ(record.access, 2);
    EXPECT_TRUE(AdminStore::isPasswordHash(record.password));
    EXPECT_TRUE(AdminStore::verifyPassword(record.password, QStringLiteral("boss1")));
}

// The password has a letter outside ASCII, so folding only A to Z would fail here: "Ärger7",
// "ÄRGER7" and "ärger7" must all count as the same password.
TEST_F(Users, AChangedPasswordIsConfirmedIgnoringLetterCase)
{
    MessageCapture messages;
    CUserList list;
    list.ResetToDefault();
    tagUSERPROFILE record;
    record.name = QStringLiteral("Ann");
    record.password = AdminStore::hashPassword(QStringLiteral("old"));
    record.access = 2;
    CUserDialog dlg(nullptr, list, record, false);
    dlg.PasswordEdit()->setText(QStringLiteral("Ärger7"));
    dlg.confirmPassword = [](QWidget*) { return QStringLiteral("ÄRGER7"); };
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.ids().isEmpty());
    EXPECT_TRUE(AdminStore::verifyPassword(record.password, QStringLiteral("ärger7")));
}

TEST_F(Users, EscapedConfirmationMatchesOnlyAnEmptyNewPassword)
{
    MessageCapture messages;
    CUserList list;
    list.ResetToDefault();
    for (const QString& typed : {QString(), QStringLiteral("x")}) {
        tagUSERPROFILE record;
        CUserDialog dlg(nullptr, list, record, true);
        // A cancelled prompt yields an empty string, which cannot be told from confirming an empty
        // password. With nothing typed the two match and the dialog closes; with "x" typed they
        // differ.
        dlg.confirmPassword = [](QWidget*) { return QString(); }; // Escape
        dlg.NameEdit()->setText(QStringLiteral("Ann"));
        dlg.PasswordEdit()->setText(typed);
        dlg.accept();
        EXPECT_EQ(dlg.result() == QDialog::Accepted, typed.isEmpty()) << typed.toStdString();
    }
    // Both passes share one capture, so a single 63012 means that only the pass with "x" was
    // refused.
    EXPECT_EQ(messages.ids(), QList<int>{63012});
}

TEST_F(Users, EditingTheManagerOffersOnlyAllAndNeverShowsThePassword)
{
    CUserList list;
    list.ResetToDefault();
    list.GetAt(0)->password = AdminStore::hashPassword(QStringLiteral("Secret"));
    // The record is the list's own entry, so accepting the dialog changes the list directly.
    CUserDialog dlg(nullptr, list, *list.GetAt(0), false);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("User Edit"));
    EXPECT_EQ(comboTexts(dlg.AccessCombo()), QStringList{QStringLiteral("All")});
    EXPECT_TRUE(dlg.NameEdit()->isReadOnly());
    EXPECT_EQ(dlg.NameEdit()->text(), QStringLiteral("Manager"));
    EXPECT_TRUE(dlg.PasswordEdit()->text().isEmpty());

    // An empty field keeps the password, without asking.
    const QString before = list.GetAt(0)->password;
    int confirmations = 0;
    dlg.confirmPassword = [&](QWidget*) { return ++confirmations, QString(); };
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(confirmations, 0);
    // Comparing the stored hashes shows that the empty field was skipped and not hashed as a new,
    // empty password.
    EXPECT_EQ(list.GetAt(0)->password, before);
    EXPECT_EQ(list.GetAt(0)->access, 0);
}

// A password typed again in other letter case is confirmed and stored anew,
// folded: so is one of an old store, whose hash held the letter case typed.
TEST_F(Users, ACaseOnlyPasswordChangeIsConfirmedAndStoredFolded)
{
    for (const bool oldStore : {false, true}) {
        SCOPED_TRACE(oldStore ? "old store" : "current store");
        CUserList list;
        list.ResetToDefault();
        addUser(list, QStringLiteral("Ann"), QStringLiteral("Boss1"), 1);
        tagUSERPROFILE& ann = *list.GetAt(1);
        // Replaces the hash made by addUser() with one in the old form, so both passes share the
        // remaining steps.
        if (oldStore)
            ann.password = testing_support::oldPasswordHash(QStringLiteral("Boss1"));
        // A copy is needed because ann refers to the list entry that the dialog is about to
        // change.
        const QString before = ann.password;
        CUserDialog dlg(nullptr, list, ann, false);
        int confirmations = 0;
        dlg.confirmPassword = [&](QWidget*) { return ++confirmations, QStringLiteral("boss1"); };
        dlg.PasswordEdit()->setText(QStringLiteral("boss1"));
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(confirmations, 1);
        EXPECT_NE(ann.password, before);
        for (const char* typed : {"boss1", "Boss1", "BOSS1"})
            EXPECT_TRUE(AdminStore::verifyPassword(ann.password, QString::fromLatin1(typed)))
                << typed;
        // Guards against a check that accepts anything: a password differing in more than letter
        // case must still fail.
        EXPECT_FALSE(AdminStore::verifyPassword(ann.password, QStringLiteral("Boss2")));
    }
}

TEST_F(Users, LevelsTheDialogCannotShowBecomeTheNearestItCan)
{
    // Level 0 (only ever the manager's) shows Design and Print, an unknown
    // level Print Only; OK stores what was shown.
    struct Case
    {
        int stored;
        QString shown;
        int saved;
    };
    for (const Case& c :
         {Case{0, QStringLiteral("Design and Print"), 1}, Case{7, QStringLiteral("Print Only"), 2},
          Case{-1, QStringLiteral("Print Only"), 2},
          Case{1, QStringLiteral("Design and Print"), 1}}) {
        CUserList list;
        list.ResetToDefault();
        addUser(list, QStringLiteral("Ann"), QStringLiteral("a"), c.stored);
        CUserDialog dlg(nullptr, list, *list.GetAt(1), false);
        EXPECT_EQ(comboTexts(dlg.AccessCombo()),
                  QStringList({QStringLiteral("Design and Print"), QStringLiteral("Print Only")}));
        EXPECT_EQ(dlg.AccessCombo()->currentText(), c.shown) << c.stored;
        // The combo box is left alone, so the level saved comes from what the dialog preselected.
        // A stored 7 shows Print Only and is saved as 2. The empty password field means no
        // confirmation is asked for.
        dlg.accept();
        EXPECT_EQ(list.GetAt(1)->access, c.saved) << c.stored;
    }
}

TEST_F(Users, AddAndEditGoThroughTheWorkingListUntilOk)
{
    AdminSettings settings;
    CUserCtrlPage page(settings);
    page.show();
    // Takes the place of running the dialog: the page passes in the dialog it has built and acts
    // on the result returned.
    page.runUserDialog = [](CUserDialog& dlg) {
        dlg.confirmPassword = [](QWidget*) { return QStringLiteral("pw"); };
        dlg.NameEdit()->setText(QStringLiteral("Packer"));
        dlg.PasswordEdit()->setText(QStringLiteral("pw"));
        dlg.accept();
        return dlg.result();
    };
    page.AddButton()->click();
    EXPECT_EQ(page.Grid()->model()->rowCount(), 2);
    EXPECT_EQ(page.Grid()->model()->index(1, 1).data().toString(), QStringLiteral("Print Only"));
    EXPECT_EQ(settings.users.GetSize(), 1); // not yet
    // Adding leaves no usable selection for the next step, and click() does nothing on a disabled
    // button, so the new row is selected before Edit is pressed.
    page.Grid()->selectRow(1);
    EXPECT_TRUE(page.DeleteButton()->isEnabled());
    page.runUserDialog = [](CUserDialog& dlg) {
        // Index 0 is Design and Print, saved as level 1. The password field stays empty, so the
        // existing password is kept and no confirmation hook is needed.
        dlg.AccessCombo()->setCurrentIndex(0);
        dlg.accept();
        return dlg.result();
    };
    page.EditButton()->click();
    EXPECT_FALSE(page.EditButton()->isEnabled()); // greyed after every change
    // Only now does the working list, with both the addition and the edit, reach the settings.
    page.OnOK();
    ASSERT_EQ(settings.users.GetSize(), 2);
    EXPECT_EQ(settings.users.GetAt(1)->name, QStringLiteral("Packer"));
    EXPECT_EQ(settings.users.GetAt(1)->access, 1);
}

TEST_F(Users, APageNeverShownTakesNoPartInOk)
{
    AdminSettings settings;
    settings.access = 1;
    CUserCtrlPage page(settings);
    // show() was never called, so OnOK() must leave the settings as they are, both the access
    // value set above and the list with its one default user.
    page.OnOK();
    EXPECT_EQ(settings.access, 1);
    EXPECT_EQ(settings.users.GetSize(), 1);
}
