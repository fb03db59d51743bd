// The per-part price font dialog, driven offscreen.
#include "variables/price_font_dlg.h"

#include "model/font_controls.h"
#include "variables/price_format.h"
#include "variables/price_sample.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The step tables below pass these values to PartButton as its index, so they have to keep the
// numbering the dialog gives its four buttons.
enum Button
{
    First = 0,
    Previous = 1,
    Next = 2,
    Last = 3,
};

// Fills the three text parts, 0, 2 and 4. Parts 1 and 3 are the amounts and keep their defaults;
// an empty argument makes that part one the dialog must pass over.
tagPRICEFORMAT format(const char* symbol, const char* separator, const char* secondarySymbol)
{
    tagPRICEFORMAT f;
    f.name = QStringLiteral("Font test");
    f.partText[0] = QString::fromUtf8(symbol);
    f.partText[2] = QString::fromUtf8(separator);
    f.partText[4] = QString::fromUtf8(secondarySymbol);
    return f;
}

// A face of the list other than the one selected.
int otherFace(const CFaceList* faces)
{
    for (int i = 0; i < faces->count(); ++i)
        if (i != faces->GetSelectedItem())
            return i;
    // Reached when the list holds no face besides the selected one. The caller asserts that the
    // result is not negative before it selects anything.
    return -1;
}

} // namespace

TEST(PriceFontDlg, PartButtonsPassOverEmptyParts)
{
    struct Case
    {
        tagPRICEFORMAT f;
        // The first part that has something to show: 1 when the symbol is empty, otherwise 0.
        int opensOn;
        // Start at a part, press a button, land on a part.
        struct Step
        {
            // The starting part must not be an empty one, since the test asserts that SelectPart
            // really lands on it.
            int from, button, to;
        };
        std::vector<Step> steps;
    };
    // In the second row the separator is empty, so Next from part 1 goes past 2 to 3, and Previous
    // from 3 goes back to 1. At either end a button leaves the part as it is: with no symbol,
    // Previous from 1 stays on 1, and Next from 4 stays on 4.
    const Case cases[] = {
        {format("", ".", "p"), 1, {{1, First, 1}, {1, Previous, 1}, {3, Last, 4}, {4, Next, 4}}},
        {format("$", "", "p"), 0, {{1, Next, 3}, {3, Previous, 1}, {0, Next, 1}, {4, First, 0}}},
        {format("$", ".", ""), 0, {{0, Last, 3}, {3, Next, 3}, {1, Next, 2}, {2, Previous, 1}}},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i++);
        // The sample is declared before the dialog that receives its address, so it is also
        // destroyed after it.
        CPriceSample sample(&c.f);
        CPriceFontDlg dialog(nullptr, &sample);
        EXPECT_EQ(dialog.CurrentPart(), c.opensOn);
        EXPECT_FALSE(dialog.ApplyButton()->isEnabled());
        for (const auto& s : c.steps) {
            // Packs part and button into one number: part 3 with Last traces as 33.
            SCOPED_TRACE(s.from * 10 + s.button);
            dialog.SelectPart(s.from);
            ASSERT_EQ(dialog.CurrentPart(), s.from);
            dialog.PartButton(s.button)->click();
            EXPECT_EQ(dialog.CurrentPart(), s.to);
        }
    }
}

TEST(PriceFontDlg, SecondarySymbolShowsTheBelowOneUnitForm)
{
    const tagPRICEFORMAT f = format("$", ".", "p");
    CPriceSample sample(&f);
    CPriceFontDlg dialog(nullptr, &sample);
    EXPECT_EQ(dialog.Caption()->text(), QStringLiteral("Primary Symbol"));
    EXPECT_EQ(sample.parts[CPriceField::partPrimaryAmount].GetText(), QStringLiteral("42"));
    dialog.SelectPart(4);
    EXPECT_EQ(dialog.Caption()->text(), QStringLiteral("Secondary Symbol"));
    // Selecting part 4 changes the form of the sample: the primary amount empties and "42" moves
    // to the secondary amount, giving "42" followed by "p".
    EXPECT_TRUE(sample.parts[CPriceField::partPrimaryAmount].GetText().isEmpty());
    EXPECT_EQ(sample.parts[CPriceField::partSecondaryAmount].GetText(), QStringLiteral("42"));
    EXPECT_EQ(sample.parts[CPriceField::partSecondarySymbol].GetText(), QStringLiteral("p"));
    EXPECT_EQ(sample.parts[CPriceField::partSecondarySymbol].Colour, RGB(255, 0, 0));
    // Going back to part 3 restores the form with both amounts, and red follows the selected part
    // while the primary amount is black again.
    dialog.SelectPart(3);
    EXPECT_EQ(sample.parts[CPriceField::partPrimaryAmount].GetText(), QStringLiteral("42"));
    EXPECT_EQ(sample.parts[CPriceField::partSecondaryAmount].Colour, RGB(255, 0, 0));
    EXPECT_EQ(sample.parts[CPriceField::partPrimaryAmount].Colour, RGB(0, 0, 0));
}

TEST(PriceFontDlg, ApplyAndOkGiveThePartTheChosenFaceAndStyle)
{
    const tagPRICEFORMAT f = format("$", ".", "p");
    struct Case
    {
        bool apply;
        bool ok;
        bool kept;
    };
    // Chosen without Apply, OK still keeps the face; Cancel keeps nothing
    // that was not applied.
    const Case cases[] = {{true, true, true}, {false, true, true}, {false, false, false}};
    for (const Case& c : cases) {
        // The three cases trace as 11, 1 and 0.
        SCOPED_TRACE(c.apply * 10 + c.ok);
        CPriceSample sample(&f);
        CPriceFontDlg dialog(nullptr, &sample);
        dialog.SelectPart(3);
        // Taken before a new face is chosen; it is the value to expect after Cancel, and for part
        // 1 in all cases.
        const QString before = sample.parts[3].GetFont()->lfFaceName;
        const int face = otherFace(dialog.FaceList());
        ASSERT_GE(face, 0) << "needs two installed faces";
        dialog.FaceList()->SelectItem(face);
        const QString chosen = dialog.FaceList()->GetItemText(face);
        EXPECT_TRUE(dialog.ApplyButton()->isEnabled());
        // The style is chosen after the face but before Apply, so a single Apply has to carry
        // both.
        dialog.StyleCombo()->setCurrentIndex(Bold);
        if (c.apply) {
            dialog.ApplyButton()->click();
            EXPECT_FALSE(dialog.ApplyButton()->isEnabled());
        }
        if (c.ok)
            dialog.accept();
        else
            dialog.reject();
        EXPECT_EQ(dialog.result(), c.ok ? QDialog::Accepted : QDialog::Rejected);
        const CLogFont& font = *sample.parts[3].GetFont();
        EXPECT_EQ(QString(font.lfFaceName), c.kept ? chosen : before);
        // Bold means weight 700. When nothing is kept, the weight is compared with that of part 1,
        // which was never selected here.
        EXPECT_EQ(font.lfWeight, c.kept ? 700 : sample.parts[1].GetFont()->lfWeight);
        // The other parts keep theirs.
        EXPECT_EQ(QString(sample.parts[1].GetFont()->lfFaceName), before);
    }
}
