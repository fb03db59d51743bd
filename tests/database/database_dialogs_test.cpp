// The database dialogs on the offscreen platform.
#include "database/database_dialogs.h"
#include "database/database_dialogs_ui.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs action on the dialog once it is shown modally.
void whenShown(std::function<void(QWidget*)> action)
{
    // The zero timer fires only once an event loop runs, so whenShown must be called before the
    // modal call it is meant for. The action is copied into the lambda because whenShown has
    // returned by then. With no modal widget the assertion leaves the lambda and the action is
    // skipped.
    QTimer::singleShot(0, [action] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        action(w);
    });
}

} // namespace

TEST(DatabaseDialogs, ErrorDialogQuotesTheDescriptionEvenWhenEmpty)
{
    CMDACErrorDlg empty{QString()};
    EXPECT_EQ(empty.DescriptionText(), QStringLiteral("\"\""));
    EXPECT_EQ(empty.windowTitle(), QStringLiteral("Database Error"));
    CMDACErrorDlg text(QStringLiteral("no such table: Stock"));
    EXPECT_EQ(text.DescriptionText(), QStringLiteral("\"no such table: Stock\""));
}

TEST(DatabaseDialogs, TextWarningOffersOkOnlyWithoutTheAskFlag)
{
    CMDACTextWarnDlg quiet(QStringLiteral("/s/book.xls"), QStringLiteral("Text1 / Notes"), 0);
    // isHidden is asked instead of isVisible because this dialog is never shown, and an unshown
    // dialog's children all report themselves invisible.
    EXPECT_FALSE(quiet.OkButton()->isHidden());
    EXPECT_TRUE(quiet.ContinueButton()->isHidden());
    EXPECT_TRUE(quiet.AbortButton()->isHidden());
    EXPECT_TRUE(quiet.findChild<QLabel*>(QStringLiteral("press"))->isHidden());
    EXPECT_EQ(quiet.findChild<QLineEdit*>(QStringLiteral("spreadsheet"))->text(),
              QStringLiteral("/s/book.xls"));
    EXPECT_EQ(quiet.findChild<QPlainTextEdit*>(QStringLiteral("fields"))->toPlainText(),
              QStringLiteral("Text1 / Notes"));

    // The flag 4 reverses the button set: OK goes away, and Continue becomes the button that Enter
    // presses.
    CMDACTextWarnDlg ask(QString(), QString(), 4);
    EXPECT_TRUE(ask.OkButton()->isHidden());
    EXPECT_FALSE(ask.ContinueButton()->isHidden());
    EXPECT_FALSE(ask.AbortButton()->isHidden());
    EXPECT_TRUE(ask.ContinueButton()->isDefault());
}

TEST(DatabaseDialogs, ContinueIsOkAndAbortIsCancel)
{
    const struct
    {
        int ask;
        int button; // 0 Continue, 1 Abort, 2 OK, 3 Escape
        // Continue returns 1 just as OK does, and Abort returns 2. Escape depends on the flag: 2
        // when the dialog asks, but 1 when there is only OK to press.
        int expected;
    } cases[] = {{4, 0, 1}, {4, 1, 2}, {4, 3, 2}, {0, 2, 1}, {0, 3, 1}};
    for (const auto& c : cases) {
        CMDACTextWarnDlg dlg(QString(), QString(), c.ask);
        // Queued before Run, which blocks until the dialog closes. The dialog outlives the
        // lambda's reference to it.
        whenShown([&dlg, c](QWidget*) {
            if (c.button == 0)
                dlg.ContinueButton()->click();
            else if (c.button == 1)
                dlg.AbortButton()->click();
            else if (c.button == 2)
                dlg.OkButton()->click();
            else
                dlg.reject();
        });
        EXPECT_EQ(dlg.Run(), c.expected) << c.ask << ' ' << c.button;
    }
}

TEST(DatabaseDialogs, InstalledDialogsHideTheSplashFirst)
{
    int hides = 0;
    InstallDatabaseDialogs([&hides] { ++hides; });
    QString shown;
    // The label is read while the dialog is up, since it cannot be reached once ShowComError has
    // returned.
    whenShown([&shown](QWidget* w) {
        shown = w->findChild<QLabel*>(QStringLiteral("description"))->text();
        static_cast<QDialog*>(w)->accept();
    });
    EXPECT_EQ(ShowComError(QStringLiteral("disk I/O error")), 1);
    EXPECT_EQ(shown, QStringLiteral("\"disk I/O error\""));
    whenShown([&shown](QWidget* w) {
        shown = w->findChild<QLabel*>(QStringLiteral("detail"))->text();
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Warning"));
        static_cast<QDialog*>(w)->accept();
    });
    database_services::dialogs().ShowProviderWarning(database_texts::ProviderDetail("QODBC"));
    EXPECT_TRUE(shown.contains(QLatin1String("libqt6sql6-odbc")));
    // One hide for each of the two dialogs shown.
    EXPECT_EQ(hides, 2);
    // The installed callback refers to the local counter, so the dialogs are removed before it
    // goes out of scope.
    database_services::setDialogs(nullptr);
}
