// The print dialog and the skip warning: ranges, destinations, the queue's
// saved-label rule and the "SkipDialog" setting.
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "printing/print_dialog.h"
#include "printing/spin_edit.h"
#include "support/message_capture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Drives the print dialog and the skip warning without a user at the screen. The dialog tests
// build a context, set the widgets directly, then call the destination handler or TryAccept() and
// read back the widgets and result fields. Where a message is expected or ruled out, a
// MessageCapture is created before the dialog is used. The warning tests go through runRule(),
// which answers the modal dialog from a temporary runner. They share one profile file on disk,
// which the fixture deletes around each test.
PrintChoiceContext context(int perSheet, bool queue = true, bool saved = true)
{
    PrintChoiceContext c;
    c.LabelsPerSheet = perSheet;
    c.QueueAvailable = queue;
    // Captured by value because the callback runs after this function has returned and its
    // parameters are gone.
    c.LabelSaved = [saved] { return saved; };
    return c;
}

// Installs a modal runner for the test and restores exec() after it.
class RunnerScope
{
public:
    // SetModalRunner() hands back the runner it replaces, which is kept here for the destructor.
    // The runner in runRule() refers to that call's locals, so it must be uninstalled before they
    // go, even when an exception leaves the scope.
    explicit RunnerScope(ModalRunner runner) { m_previous = SetModalRunner(std::move(runner)); }
    ~RunnerScope() { SetModalRunner(std::move(m_previous)); }

private:
    ModalRunner m_previous;
};

class SkipWarningTest : public ::testing::Test
{
protected:
    // Removed before the test as well as after, since a run that was cut short can leave a setting
    // behind. A missing file is no problem: remove() just returns false.
    void SetUp() override { QFile::remove(SkipWarningProfilePath()); }
    void TearDown() override { QFile::remove(SkipWarningProfilePath()); }

    int storedSetting() const
    {
        // The default of -1 tells "nothing stored" apart from a stored 0, which is what turns the
        // warning off.
        return platform::Profile(SkipWarningProfilePath())
            .readInt(QStringLiteral("Settings"), QStringLiteral("SkipDialog"), -1);
    }

    // Runs the rule, answering the warning with yes or no and the box.
    bool runRule(int skip, bool yes, bool tick)
    {
        RunnerScope scope([&](QDialog& d) {
            ++shown;
            // A reference cast throws std::bad_cast if the rule opens some other dialog.
            auto& dlg = dynamic_cast<CSkipDlg&>(d);
            // Ticked before the dialog is closed, so that the closing code sees the final state of
            // the box.
            dlg.CheckBox()->setChecked(tick);
            if (yes)
                dlg.accept();
            else
                dlg.reject();
            return dlg.result();
        });
        return SkipWarningAllowsPrint(nullptr, skip);
    }

    // Adds up over the runRule() calls of one test; googletest creates a new fixture object for
    // each test, so it starts at 0 again.
    int shown = 0;
};

} // namespace

TEST(PrintDialog, StartsWithThePrinterOneCopyNoSkip)
{
    CMyPrintDialog dlg(context(24));
    EXPECT_EQ(dlg.windowTitle(), "Print");
    EXPECT_EQ(dlg.DestinationList()->count(), 3);
    EXPECT_EQ(dlg.DestinationList()->itemText(2), "Queue");
    EXPECT_EQ(dlg.DestinationList()->currentIndex(), 0);
    EXPECT_EQ(dlg.CopyEdit()->text(), "1");
    EXPECT_EQ(dlg.SkipEdit()->text(), "0");
    EXPECT_EQ(dlg.CopyEdit()->Lower(), 1);
    EXPECT_EQ(dlg.CopyEdit()->Upper(), 9999);
    // One less than the 24 labels on the sheet, so at least one label is left to print on.
    EXPECT_EQ(dlg.SkipEdit()->Upper(), 23);
    EXPECT_TRUE(dlg.SkipEdit()->isEnabled());
}

TEST(PrintDialog, RangesAreCheckedOnOk)
{
    struct Case
    {
        int perSheet;
        const char* copies;
        const char* skip;
        bool accepted;
    };
    // Both edges of each range are covered. With 24 labels a skip of 23 passes and 24 is refused;
    // with 1 label only 0 passes. An empty copies field is refused, not read as a number.
    const Case cases[] = {
        {24, "1", "23", true},  {24, "1", "24", false},    {24, "9999", "0", true},
        {24, "0", "0", false},  {24, "10000", "0", false}, {24, "", "0", false},
        {24, "1", "-1", false}, {1, "5", "0", true},       {1, "5", "1", false},
    };
    for (const Case& c : cases) {
        MessageCapture messages;
        CMyPrintDialog dlg(context(c.perSheet));
        dlg.CopyEdit()->setText(QString::fromLatin1(c.copies));
        dlg.SkipEdit()->setText(QString::fromLatin1(c.skip));
        EXPECT_EQ(dlg.TryAccept(), c.accepted) << c.perSheet << " " << c.copies << " " << c.skip;
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted);
        // A refusal says why and keeps the dialog open.
        EXPECT_EQ(messages.messages.size(), c.accepted ? 0 : 1);
        if (c.accepted) {
            EXPECT_EQ(dlg.CopyQuantity, QString::fromLatin1(c.copies).toInt());
            EXPECT_EQ(dlg.SkipQuantity, QString::fromLatin1(c.skip).toInt());
        } else {
            EXPECT_TRUE(
                messages.messages.front().text.startsWith("Please enter an integer between"));
        }
    }
}

TEST(PrintDialog, OneLabelPerSheetDisablesSkip)
{
    CMyPrintDialog dlg(context(1));
    EXPECT_FALSE(dlg.SkipEdit()->isEnabled());
    // Printer and File do not bring it back either.
    dlg.OnDestinationChanged(DestinationToFile);
    // File enables the skip field again on a 24-label sheet, but here the highest possible skip is
    // 0.
    EXPECT_FALSE(dlg.SkipEdit()->isEnabled());
}

TEST(PrintDialog, NoQueueFolderOffersTwoDestinations)
{
    CMyPrintDialog dlg(context(24, false));
    // Queue is the last entry, so leaving it out does not shift the indexes of Printer and File.
    ASSERT_EQ(dlg.DestinationList()->count(), 2);
    EXPECT_EQ(dlg.DestinationList()->itemText(0), "Printer");
    EXPECT_EQ(dlg.DestinationList()->itemText(1), "File");
}

TEST(PrintDialog, QueueRefusedForALabelNotSaved)
{
    // Never saved or changed since: the queue would name an old file.
    MessageCapture messages;
    CMyPrintDialog dlg(context(24, true, false));
    dlg.SkipEdit()->setText("4");
    // Setting the index stands in for the user's pick and the next call delivers it. Exactly one
    // message is expected, so setting the index must not run the handler by itself.
    dlg.DestinationList()->setCurrentIndex(DestinationToQueue);
    dlg.OnDestinationChanged(DestinationToQueue);
    EXPECT_EQ(messages.ids(), QList<int>{msg::kSaveBeforeQueue});
    // Compared with the whole mask because the icon value can span several bits. In Win32 it is
    // 0x30, and the error icon, 0x10, would pass a plain nonzero test.
    EXPECT_EQ(messages.messages.front().style & platform::MB_ICONWARNING,
              unsigned(platform::MB_ICONWARNING));
    EXPECT_EQ(dlg.DestinationList()->currentIndex(), DestinationToPrinter);
    EXPECT_EQ(dlg.DestinationList()->currentText(), "Printer");
    // The skip controls keep their state.
    EXPECT_TRUE(dlg.SkipEdit()->isEnabled());
    EXPECT_EQ(dlg.SkipEdit()->text(), "4");
}

TEST(PrintDialog, QueueThenFileMakesSkipAvailableAtZero)
{
    MessageCapture messages;
    CMyPrintDialog dlg(context(24));
    dlg.SkipEdit()->setText("7");
    dlg.DestinationList()->setCurrentIndex(DestinationToQueue);
    dlg.OnDestinationChanged(DestinationToQueue);
    EXPECT_TRUE(messages.empty());
    // Choosing the queue throws away the 7 and does not remember it, so the switch to File below
    // enables the field at 0.
    EXPECT_EQ(dlg.SkipEdit()->text(), "0");
    EXPECT_FALSE(dlg.SkipEdit()->isEnabled());
    dlg.OnDestinationChanged(DestinationToFile);
    EXPECT_TRUE(dlg.SkipEdit()->isEnabled());
    EXPECT_EQ(dlg.SkipEdit()->text(), "0");
    ASSERT_TRUE(dlg.TryAccept());
    // The test never moves the list off Queue itself; the destination comes from the last call to
    // the handler.
    EXPECT_EQ(dlg.Destination, DestinationToFile);
    EXPECT_EQ(dlg.SkipQuantity, 0);
}

TEST(SkipDlg, TextButtonsAndCheckBox)
{
    CSkipDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Warning");
    // The label is looked up by its object name, which must stay "warning" for this test to find
    // it.
    EXPECT_EQ(dlg.findChild<QLabel*>("warning")->text(),
              "The reuse of sheets of labels is not reccomended, as doing so may cause a paper "
              "jam and potentially damage your printer.\nNo liability will be accepted for any "
              "damage so caused.\nDo you wish to continue?");
    EXPECT_EQ(dlg.CheckBox()->text(), "Don't warn me again");
    EXPECT_FALSE(dlg.CheckBox()->isChecked());
    QPushButton* yes = nullptr;
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        if (b->text() == "Yes")
            yes = b;
    // Stops the test here, as the next line dereferences the pointer.
    ASSERT_NE(yes, nullptr);
    EXPECT_TRUE(yes->isDefault());
    // Closed with No, the box still counts.
    dlg.CheckBox()->setChecked(true);
    dlg.reject();
    EXPECT_TRUE(dlg.DontWarnAgain);
}

TEST_F(SkipWarningTest, AbsentSettingWarns)
{
    EXPECT_TRUE(runRule(3, true, false));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(storedSetting(), -1);
}

TEST_F(SkipWarningTest, SkipZeroNeverWarns)
{
    // The answer passed is No, yet printing is allowed, because the runner is never called.
    EXPECT_TRUE(runRule(0, false, false));
    EXPECT_EQ(shown, 0);
}

TEST_F(SkipWarningTest, DontWarnAgainWithNoPrintsNothingAndNeverWarnsAgain)
{
    // The two answers are independent: No stops this print, while the tick is still stored as 0.
    EXPECT_FALSE(runRule(5, false, true));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(storedSetting(), 0);
    // Next time the print goes straight on.
    EXPECT_TRUE(runRule(5, false, false));
    // The second call would have answered No, so its true result also shows that the dialog was
    // bypassed.
    EXPECT_EQ(shown, 1);
}

TEST_F(SkipWarningTest, NoWithoutTheBoxKeepsWarning)
{
    EXPECT_FALSE(runRule(2, false, false));
    EXPECT_TRUE(runRule(2, true, false));
    EXPECT_EQ(shown, 2);
    // Neither No nor Yes writes the setting while the box is clear.
    EXPECT_EQ(storedSetting(), -1);
}
