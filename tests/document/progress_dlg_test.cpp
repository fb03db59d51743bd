// The load and save progress: the percentage and the bar's wrap, the owner
// window kept from input while the dialog lives, and the document's use of it.
#include "document_fixture.h"

#include <QLabel>
#include <QProgressDialog>
#include <QWidget>

namespace {

TEST(ProgressDialog, PercentAdvancesAndWraps)
{
    CProgressDialog dialog(63030);
    dialog.SetRange(0, 40);
    dialog.SetStep(10);
    EXPECT_EQ(dialog.PercentText(), QStringLiteral("0%"));
    QStringList shown;
    for (int i = 0; i < 5; ++i) {
        dialog.StepIt();
        shown << dialog.PercentText();
    }
    EXPECT_EQ(shown, QStringList({"25%", "50%", "75%", "100%", "25%"}));
    // The bar starts over from the lower end.
    EXPECT_EQ(dialog.GetPos(), 10);
    EXPECT_EQ(dialog.SetPos(30), 10);
    EXPECT_EQ(dialog.PercentText(), QStringLiteral("75%"));
}

TEST(ProgressDialog, EmptyRangeShowsComplete)
{
    EXPECT_EQ(CProgressDialog::FormatPercent(0, 5, 5), QStringLiteral("100%"));
    EXPECT_EQ(CProgressDialog::FormatPercent(3, 0, 7), QStringLiteral("42%"));
    EXPECT_EQ(CProgressDialog::FormatPercent(14, 0, 7), QStringLiteral("0%"));
}

TEST(ProgressDialog, OwnerTakesNoInputWhileItLives)
{
    QWidget owner;
    owner.show();
    {
        CProgressDialog dialog(63031);
        dialog.SetRange(0, 4);
        dialog.SetStep(1);
        ASSERT_TRUE(dialog.Create(&owner));
        EXPECT_FALSE(owner.isEnabled());
        EXPECT_TRUE(dialog.OwnerIsDisabled());
        ASSERT_NE(dialog.dialog(), nullptr);
        EXPECT_TRUE(dialog.dialog()->isEnabled());
        EXPECT_TRUE(dialog.dialog()->isVisible());
        EXPECT_EQ(dialog.dialog()->windowTitle(), QStringLiteral("Saving Label Template..."));
        dialog.StepIt();
        EXPECT_EQ(dialog.dialog()->findChild<QLabel*>()->text(), QStringLiteral("25%"));
    }
    EXPECT_TRUE(owner.isEnabled());

    // An owner that was already disabled stays so.
    owner.setEnabled(false);
    {
        CProgressDialog dialog(63031);
        ASSERT_TRUE(dialog.Create(&owner));
        EXPECT_FALSE(dialog.OwnerIsDisabled());
    }
    EXPECT_FALSE(owner.isEnabled());
}

// The document's own dialog, over its main window, while a label loads.
TEST_F(DocumentTest, LoadShowsTheProgressDialogOverTheMainWindow)
{
    QWidget mainWindow;
    mainWindow.show();
    doc.MainWindow = &mainWindow;
    doc.ProgressFactory = nullptr;
    QList<int> positions;
    bool disabled = true;
    CTestVariable::onSerialize = [&] {
        const auto* dialog = dynamic_cast<const CProgressDialog*>(theProgressDialog);
        positions << (dialog ? dialog->GetPos() : -1);
        disabled = disabled && !mainWindow.isEnabled();
        if (dialog) {
            EXPECT_EQ(dialog->Upper, 9);
        }
    };
    const bool opened = doc.OnOpenDocument(labelFixture(QStringLiteral("full_v609.lab")));
    CTestVariable::onSerialize = nullptr;
    ASSERT_TRUE(opened);
    // Printer, paper and price formats were read before the two variables.
    EXPECT_EQ(positions, QList<int>({3, 4}));
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(theProgressDialog, nullptr);
}

} // namespace
