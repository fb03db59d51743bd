// The DataBar type dialog on the real widgets, offscreen, answered as the
// user does, and the design view's service over a real DataBar element.
#include "test_symbology.h"

#include "barcode/matrix/databar_select_dlg.h"
#include "barcode/matrix/gs1_databar.h"
#include "barcode/matrix/qr_code.h"
#include "platform/messages.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Answers the next type dialog: clicks the radio of index (none for -1),
// then OK, or Cancel. Counts the dialogs it met; none open, it does nothing.
void answerTypeDialog(int index, bool ok, int* shown = nullptr)
{
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<CGS1DataBarSelect*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (shown)
            ++*shown;
        if (index >= 0)
            dialog->TypeRadio(index)->click();
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
}

class DataBarSelect : public testing::Test
{
protected:
    FakeBarcodePrinter printer;
    PrinterScope scope{&printer};
};

} // namespace

TEST_F(DataBarSelect, OffersTheSixTypesInOrderWithOmnidirectionalChecked)
{
    CGS1DataBarSelect dialog;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select GS1 DataBar Type"));
    const QStringList expected = {"Omnidirectional",         "Truncated", "Stacked",
                                  "Stacked Omnidirectional", "Limited",   "Expanded"};
    QStringList shown;
    for (int i = 0; i < CGS1DataBarSelect::kTypes; ++i)
        shown << dialog.TypeRadio(i)->text();
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(dialog.TypeRadio(6), nullptr);
    EXPECT_TRUE(dialog.TypeRadio(0)->isChecked());
    EXPECT_EQ(dialog.m_nType, 0);
    // One group: a click moves the one check.
    dialog.TypeRadio(4)->click();
    EXPECT_FALSE(dialog.TypeRadio(0)->isChecked());
    EXPECT_EQ(dialog.m_nType, 4);
}

TEST_F(DataBarSelect, ReturnsTheChosenIndexOnOkOnly)
{
    for (int index = 0; index < CGS1DataBarSelect::kTypes; ++index) {
        SCOPED_TRACE(index);
        CGS1DataBarSelect dialog;
        answerTypeDialog(index, true);
        EXPECT_EQ(dialog.DoModal(), platform::IDOK);
        EXPECT_EQ(dialog.m_nType, index);
    }
    CGS1DataBarSelect untouched;
    answerTypeDialog(-1, true);
    EXPECT_EQ(untouched.DoModal(), platform::IDOK);
    EXPECT_EQ(untouched.m_nType, 0);
    CGS1DataBarSelect cancelled;
    answerTypeDialog(3, false);
    EXPECT_EQ(cancelled.DoModal(), platform::IDCANCEL);
}

TEST_F(DataBarSelect, ServiceGivesTheElementItsTypeAndHandsBackTheTypeNumber)
{
    const struct
    {
        int index;
        int type;
        int readable;
    } cases[] = {{0, 1, 1}, {1, 2, 1}, {2, 3, 0}, {3, 4, 0}, {4, 5, 1}, {5, 6, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        CGS1DataBar bar;
        bar.HumanReadable = 1 - c.readable;
        int handedBack = -1;
        answerTypeDialog(c.index, true);
        ASSERT_TRUE(SelectDataBarType(nullptr, bar, handedBack));
        EXPECT_EQ(handedBack, c.type);
        EXPECT_EQ(bar.Params.type, c.type);
        EXPECT_EQ(bar.HumanReadable, c.readable);
    }

    // Cancel: no type, the element as it was.
    CGS1DataBar bar;
    bar.SetDataBarType(2);
    int handedBack = -1;
    answerTypeDialog(5, false);
    EXPECT_FALSE(SelectDataBarType(nullptr, bar, handedBack));
    EXPECT_EQ(handedBack, -1);
    EXPECT_EQ(bar.Params.type, 3);
    EXPECT_EQ(bar.HumanReadable, 0);

    // Any other element gets no dialog and no type.
    CQRCode qr;
    int shown = 0;
    answerTypeDialog(5, true, &shown);
    EXPECT_FALSE(SelectDataBarType(nullptr, qr, handedBack));
    QApplication::processEvents();
    EXPECT_EQ(shown, 0);
}
