// The log-on, its pause after wrong passwords, the master password and the
// password confirmation.
#include "admin/login_dlg.h"
#include "admin/password_dlg.h"
#include "admin_fixture.h"
#include "platform/admin_store.h"
#include "platform/logon_backoff.h"
#include "support/logon_cases.h"
#include "support/message_capture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

using platform::AdminStore;
using platform::LogonBackoff;

// Tests the log-on dialog and the password confirmation inside the test process, without a real
// clock. The fixture's now is the time that the dialogs and the back-off read through clock(), so
// a test moves time by adding to it, and tryPassword() makes one attempt and reports whether the
// dialog accepted it. MessageCapture stands in for message boxes, which lets a test check that a
// refusal was announced or stayed silent. The master password test works on the store file itself,
// because its contents and its permissions both decide the outcome.
class Login : public AdminTest
{
protected:
    // Milliseconds; it stands still unless a test moves it, so pauses can be checked to the
    // millisecond.
    qint64 now = 0;
    LogonBackoff::Clock clock()
    {
        // Captures the fixture, not the value: a clock handed out earlier sees later changes of
        // now, and must not outlive the test.
        return [this] { return now; };
    }
    bool tryPassword(CLoginDlg& dlg, const QString& typed)
    {
        dlg.PasswordEdit()->setText(typed);
        // Calls accept() directly rather than clicking OK, so an attempt reaches the dialog's own
        // check even while the pause has the button greyed.
        dlg.accept();
        // A new dialog's result is Rejected and a refused attempt leaves it so, which makes this
        // false.
        return dlg.result() == QDialog::Accepted;
    }
};

TEST_F(Login, TitleAndReadOnlyManagerName)
{
    CLoginDlg dlg(QStringLiteral("Shop Administrator"), QString(), QString(), clock());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Shop Administrator Login"));
    EXPECT_EQ(dlg.UserNameEdit()->text(), QStringLiteral("Manager"));
    EXPECT_TRUE(dlg.UserNameEdit()->isReadOnly());
    EXPECT_EQ(dlg.PasswordEdit()->echoMode(), QLineEdit::Password);
}

TEST_F(Login, EmptyManagerPasswordAndEmptyFieldLogOn)
{
    MessageCapture messages;
    // No password can be stored in two ways, as nothing at all or as the hash of an empty text;
    // both must let an empty field in.
    for (const QString& stored : {QString(), AdminStore::hashPassword(QString())}) {
        CLoginDlg dlg(QStringLiteral("A"), stored, QString(), clock());
        EXPECT_TRUE(tryPassword(dlg, QString()));
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(Login, WrongPasswordsArePausedOneTwoFourSeconds)
{
    MessageCapture messages;
    CLoginDlg dlg(QStringLiteral("A"), AdminStore::hashPassword(QStringLiteral("Secret")),
                  QString(), clock());
    dlg.show();
    // One letter longer than the real password, so a comparison of the beginning alone would be
    // caught.
    EXPECT_FALSE(tryPassword(dlg, QStringLiteral("Secrets")));
    EXPECT_EQ(messages.ids(), QList<int>{63014});
    EXPECT_TRUE(dlg.PasswordEdit()->text().isEmpty());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.OkButton()->isEnabled());

    for (const qint64 pause : {1000, 2000, 4000}) {
        // The first failure came before the loop, so the first pass adds none. The failures fall
        // at 0, 1000 and 3000 ms, and the log-on succeeds at 7000.
        if (pause > 1000) {
            EXPECT_FALSE(tryPassword(dlg, QStringLiteral("wrong")));
        }
        EXPECT_EQ(dlg.Backoff().remainingMs(), pause);
        // Even the right password is refused, without a message, until the pause ends.
        const int shown = int(messages.messages.size());
        // One millisecond short of the end. The try made here must not count as a failure, or the
        // next pass would find a longer pause than it expects.
        now += pause - 1;
        EXPECT_FALSE(tryPassword(dlg, QStringLiteral("Secret"))) << pause;
        EXPECT_EQ(messages.messages.size(), shown);
        now += 1;
    }
    EXPECT_TRUE(tryPassword(dlg, QStringLiteral("Secret")));
}

// The pause runs from when "Invalid password." is closed: reading it gains no time.
TEST_F(Login, ThePauseStartsWhenTheMessageIsClosed)
{
    SlowMessageCapture reader(now, 5000); // each message stays open five seconds
    CLoginDlg dlg(QStringLiteral("A"), AdminStore::hashPassword(QStringLiteral("Secret")),
                  QString(), clock());
    dlg.show();
    EXPECT_FALSE(tryPassword(dlg, QStringLiteral("wrong")));
    EXPECT_EQ(reader.ids(), QList<int>{63014});
    // Counted from the attempt, the pause of one second would have run out during the five seconds
    // of reading, and nothing would remain.
    EXPECT_EQ(dlg.Backoff().remainingMs(), LogonBackoff::kFirstDelayMs);
    EXPECT_FALSE(tryPassword(dlg, QStringLiteral("Secret")));
}

TEST_F(Login, PauseDoublesUpToThirtySeconds)
{
    // Indexed by the number of failures. The sixth would double 16000 to 32000 and is held at
    // 30000, as are those after it.
    const qint64 want[] = {0, 1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};
    for (int n = 0; n < int(std::size(want)); ++n)
        EXPECT_EQ(LogonBackoff::delayAfter(n), want[n]) << n;
    LogonBackoff backoff(clock());
    backoff.failed();
    backoff.failed();
    EXPECT_FALSE(backoff.ready());
    // The clock has not moved, so only the success can have ended the pause.
    backoff.succeeded();
    EXPECT_TRUE(backoff.ready());
    EXPECT_EQ(backoff.failures(), 0);
}

// The manager's password and the master password: typed, in other letter
// case, and as stores written before hold them (a master password only ever
// as a hash).
TEST_F(Login, LogOnTable)
{
    MessageCapture messages;
    // The manager's password in the master cases below, so that a log-on there can come only from
    // the master password.
    const QString other = AdminStore::hashPassword(QStringLiteral("unrelated"));
    for (const testing_support::LogonCase& c : testing_support::kLogonCases) {
        const QString stored = testing_support::storedPassword(c);
        const QString typed = QString::fromUtf8(c.typed);
        const std::string what = QStringLiteral("%1 of \"%2\", typed \"%3\"")
                                     .arg(QLatin1String(testing_support::storedName(c.kind)),
                                          QString::fromUtf8(c.password), typed)
                                     .toStdString();
        // A new dialog for each case: time stands still here, so one with a failure behind it
        // would refuse the next try whatever was typed.
        CLoginDlg manager(QStringLiteral("A"), stored, QString(), clock());
        EXPECT_EQ(tryPassword(manager, typed), c.accepted) << "manager, " << what;
        // Plain and empty stored values are left out for the master password, which counts only as
        // a hash.
        if (c.kind == testing_support::StoredPassword::Plain || stored.isEmpty())
            continue;
        CLoginDlg master(QStringLiteral("A"), other, stored, clock());
        EXPECT_EQ(tryPassword(master, typed), c.accepted) << "master, " << what;
    }
}

TEST_F(Login, MasterPasswordCountsOnlyInAStoreOnlyRootMayWrite)
{
    {
        // Written through Profile, below AdminStore, so the test decides exactly what the file
        // holds.
        platform::Profile raw(storePath);
        raw.writeString(QStringLiteral("Users"), QStringLiteral("MasterPassword"),
                        AdminStore::hashPassword(QStringLiteral("Master")));
        raw.writeString(QStringLiteral("Users/User0"), QStringLiteral("name"),
                        QStringLiteral("Manager"));
        raw.writeString(QStringLiteral("Users/User0"), QStringLiteral("password"),
                        AdminStore::hashPassword(QStringLiteral("m")));
        ASSERT_TRUE(raw.sync());
    }
    MessageCapture messages;
    // Reads the store anew on each call, so it sees the mode and contents of that moment. The
    // manager's password is "m", so typing "Master" can succeed only through the master password.
    const auto logOnWithMaster = [&] {
        AdminStore store;
        CLoginDlg dlg(QStringLiteral("A"), store.users().at(0).password, store.masterPassword(),
                      clock());
        return tryPassword(dlg, QStringLiteral("Master"));
    };
    // The mode is set outright, so the umask of whoever runs the tests has no say.
    ASSERT_TRUE(QFile::setPermissions(storePath, QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ReadGroup | QFile::WriteGroup |
                                                     QFile::ReadOther | QFile::WriteOther));
    EXPECT_FALSE(logOnWithMaster()); // 0666: anybody could have put it there
    ASSERT_TRUE(QFile::setPermissions(storePath, QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ReadGroup | QFile::ReadOther));
    // Placed after the refusal at 0666, which any user can check; what follows needs a store owned
    // by root.
    if (geteuid() != 0)
        GTEST_SKIP() << "the store can belong to root only when the tests run as root";
    EXPECT_TRUE(logOnWithMaster()); // 0644, owned by root
    // A master password in plain text is never honoured.
    {
        platform::Profile raw(storePath);
        raw.writeString(QStringLiteral("Users"), QStringLiteral("MasterPassword"),
                        QStringLiteral("Master"));
        ASSERT_TRUE(raw.sync());
    }
    // The stored text now equals the typed text, so a plain comparison would have let it in.
    EXPECT_FALSE(logOnWithMaster());
}

TEST_F(Login, EscapeInTheConfirmationLeavesItEmpty)
{
    CPasswordDlg dlg;
    dlg.show();
    // The dialog must have been visible first, or the check that Escape hid it would pass without
    // Escape doing anything.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.PasswordEdit()->setText(QStringLiteral("typed"));
    // Sent to the edit field, as when typing: QLineEdit leaves Escape alone and it passes up to
    // the dialog, which rejects.
    QTest::keyClick(dlg.PasswordEdit(), Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.m_strPassword, QString());

    // The counterpart: accept() does copy the text, so the empty result above is due to the
    // Escape.
    CPasswordDlg ok;
    ok.PasswordEdit()->setText(QStringLiteral("typed"));
    ok.accept();
    EXPECT_EQ(ok.m_strPassword, QStringLiteral("typed"));
}
