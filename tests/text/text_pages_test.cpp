// The Formatting and Effects pages of the text property form on the real
// widgets, offscreen, writing into a real text element.
#include "../model/source_panel_fixture.h"

#include "model/box.h"
#include "model/font_controls.h"
#include "model/helpers.h"
#include "model/shape_preferences.h"
#include "model/unit_edit.h"
#include "text/bullet_array.h"
#include "text/text.h"
#include "text/text_tab1.h"
#include "text/text_tab2.h"
#include "text/text_tab3.h"
#include "text/text_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Each test gets a fresh text element, and the pages write into it as soon as a control changes,
// so a test can work a control and read the element straight away. Lengths in the element are in
// 0.1 mm, while the pages show millimetres or inches.
class TextPages : public SourcePanelTest
{
protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so the element is added, and the settings
        // are reset, while it is in place.
        SourcePanelTest::SetUp();
        text = addElement<CText>(QStringLiteral("Text1"));
        text->Origin = QPoint(100, 200);
        text->SampleText = QStringLiteral("Sample");
        // The fields above are written directly, so the layout has to be brought up to date by
        // hand.
        text->Refresh();
    }
    void TearDown() override
    {
        // Preferences, locale and display unit outlive a single test. Without these resets a test
        // that sets inches or a German locale would change what the next one sees.
        theShapePreferences = ShapePreferences();
        SetLocaleSource(QString());
        display_units::SetSource(nullptr);
        SourcePanelTest::TearDown();
    }

    // The view with the page of that tab entered.
    std::unique_ptr<CTextView> view(int tab)
    {
        // The page shows what the element holds when it is entered. Tests therefore fill in the
        // element first and build the view afterwards.
        auto v = std::make_unique<CTextView>(nullptr, text);
        v->OnInitialUpdate();
        v->Tabs()->setCurrentIndex(tab);
        return v;
    }

    // A fixed text has its numeric format and affix controls switched off, so tests of those rules
    // change the source first. The data node map is told as well, because writing the field alone
    // does not reach it.
    void keyboardSource()
    {
        text->DataSource = SourceKeyboard;
        theDataNodeMap.UpdateElement(text, text->Name);
    }

    // The arrows are child buttons found by object name. The ASSERT leaves only this helper, so
    // after a missing button the calling test still runs on.
    static void clickSpin(QWidget* spin, bool up)
    {
        auto* b = spin->findChild<QToolButton*>(up ? QStringLiteral("up") : QStringLiteral("down"));
        ASSERT_NE(b, nullptr);
        b->click();
    }

    CText* text = nullptr;
};

} // namespace

// --- Formatting ---

TEST_F(TextPages, NumericFormatsSetTheirSymbolsRulesAndLineLimit)
{
    // The euro sign expected for Currency comes from this locale, so the test stops here if it
    // cannot be set.
    ASSERT_TRUE(SetLocaleSource(QStringLiteral("de_DE.UTF-8")));
    struct Case
    {
        const char* format;
        const char* primary;
        const char* secondary;
        bool secondaryActive;
        // True only for Number, which keeps the prefix, the suffix and the 3 decimal places. The
        // other formats empty both affixes and go back to 2 places.
        bool affixesKept;
    };
    // A secondary symbol can be active and still empty, as for Currency here. Weight in pounds and
    // plain numbers have none, so its controls are off.
    const Case cases[] = {
        {"Currency", "\u20ac", "", true, false},
        {"Weight (kg)", "Kg", "g", true, false},
        {"Weight (lb)", "lb", "", false, false},
        {"Number", "", "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        keyboardSource();
        // Each value set here differs from what at least one format must leave behind, so a rule
        // that is not applied shows up.
        text->Prefix = QStringLiteral("<");
        text->Suffix = QStringLiteral(">");
        text->Coercion = CaseUpper;
        text->DecimalPlaces = 3;
        text->SecondarySymbol = QStringLiteral("x");
        text->MaxLines = -1;
        auto v = view(1);
        CTextTab2* page = v->FormattingPage();
        choose(page->FormatCombo(), QString::fromUtf8(c.format));
        // The element stores the position in the list as the format, so the order of the entries
        // has to match the numeric constants.
        EXPECT_EQ(text->NumFormat, page->FormatCombo()->currentIndex());
        EXPECT_EQ(text->DecimalPlaces, c.affixesKept ? 3 : 2);
        EXPECT_EQ(text->PrimarySymbol, QString::fromUtf8(c.primary));
        EXPECT_EQ(text->SecondarySymbol, QString::fromUtf8(c.secondary));
        EXPECT_EQ(page->PrimarySymbolEdit()->text(), QString::fromUtf8(c.primary));
        EXPECT_EQ(text->Prefix, c.affixesKept ? QStringLiteral("<") : QString());
        EXPECT_EQ(text->Suffix, c.affixesKept ? QStringLiteral(">") : QString());
        // These rules hold for all four formats: digits only, no change of case and a single line.
        EXPECT_EQ(text->Filter, FilterNumber);
        EXPECT_EQ(text->Coercion, CaseNone);
        EXPECT_EQ(text->MaxLines, 1);
        EXPECT_TRUE(page->RestrictCheck()->isChecked());
        EXPECT_EQ(page->SecondarySymbolEdit()->isEnabled(), c.secondaryActive);
        EXPECT_EQ(page->UseSecondaryCheck()->isEnabled(), c.secondaryActive);
        EXPECT_FALSE(page->CoercionCombo()->isEnabled());
    }
}

TEST_F(TextPages, FormatNoneEmptiesTheSymbolsAndTheNumberFilter)
{
    keyboardSource();
    // The state a currency format leaves behind, with a prefix added, so the test can tell what
    // None takes away from what it leaves.
    text->NumFormat = NumericCurrency;
    text->DecimalPlaces = 2;
    text->PrimarySymbol = QStringLiteral("$");
    text->SecondarySymbol = QStringLiteral("c");
    text->UseSecondarySymbol = 1;
    text->Filter = FilterNumber;
    text->Prefix = QStringLiteral("P");
    auto v = view(1);
    CTextTab2* page = v->FormattingPage();
    choose(page->FormatCombo(), QStringLiteral("None"));
    EXPECT_EQ(text->NumFormat, NumericNone);
    EXPECT_EQ(text->PrimarySymbol, QString());
    EXPECT_EQ(text->SecondarySymbol, QString());
    EXPECT_EQ(text->UseSecondarySymbol, 0);
    EXPECT_EQ(text->Filter, FilterNone);
    // The prefix is not part of the numeric format and survives, while the symbols and the number
    // filter go.
    EXPECT_EQ(text->Prefix, QStringLiteral("P"));
    // A limit of -1 means that the number of lines is not restricted.
    EXPECT_EQ(text->MaxLines, -1);
    EXPECT_FALSE(page->DecimalPlacesSpin()->isEnabled());
    EXPECT_FALSE(page->PrimarySymbolEdit()->isEnabled());
}

TEST_F(TextPages, NoDecimalPlacesEmptyTheSecondarySymbol)
{
    keyboardSource();
    text->NumFormat = NumericWeightKg;
    text->DecimalPlaces = 2;
    text->PrimarySymbol = QStringLiteral("Kg");
    text->SecondarySymbol = QStringLiteral("g");
    text->UseSecondarySymbol = 1;
    auto v = view(1);
    CTextTab2* page = v->FormattingPage();
    EXPECT_TRUE(page->UseSecondaryCheck()->isChecked());
    // Without decimal places there is no smaller unit to print, so the "g" goes, and with it the
    // tick that asked for it.
    page->DecimalPlacesSpin()->setValue(0);
    EXPECT_EQ(text->DecimalPlaces, 0);
    EXPECT_EQ(text->SecondarySymbol, QString());
    EXPECT_EQ(text->UseSecondarySymbol, 0);
    EXPECT_EQ(page->SecondarySymbolEdit()->text(), QString());
    EXPECT_FALSE(page->UseSecondaryCheck()->isChecked());
    EXPECT_FALSE(page->SecondarySymbolEdit()->isEnabled());
}

TEST_F(TextPages, AFixedTextKeepsItsNumericFormatUntilFixedIsChosen)
{
    // The source is left as Fixed on purpose. Showing the page must not alter the element, however
    // much of it appears switched off.
    text->NumFormat = NumericCurrency;
    text->DecimalPlaces = 2;
    text->PrimarySymbol = QStringLiteral("$");
    text->UseSecondarySymbol = 1;
    text->Prefix = QStringLiteral("P");
    {
        auto v = view(1);
        CTextTab2* page = v->FormattingPage();
        // The rules shown as off, the format as it prints; all kept in the element.
        EXPECT_EQ(page->FormatCombo()->currentText(), QStringLiteral("Currency"));
        EXPECT_EQ(page->PrimarySymbolEdit()->text(), QStringLiteral("$"));
        EXPECT_FALSE(page->FormatCombo()->isEnabled());
        EXPECT_FALSE(page->PrimarySymbolEdit()->isEnabled());
        // What is shown and what is stored differ here: the edit is empty while the element still
        // holds "P". Writing the page back wholesale would lose it.
        EXPECT_EQ(page->PrefixEdit()->text(), QString());
        EXPECT_FALSE(page->PrefixEdit()->isEnabled());
        EXPECT_EQ(text->NumFormat, NumericCurrency);
        EXPECT_EQ(text->PrimarySymbol, QStringLiteral("$"));
        EXPECT_EQ(text->UseSecondarySymbol, 1);
        EXPECT_EQ(text->Prefix, QStringLiteral("P"));

        // A keyboard source shows them again.
        choose(v->TextPage()->SourcePanel()->TypeCombo(), 63085);
        // Leaving the page and entering it again makes it show the element as it is under the new
        // source.
        v->Tabs()->setCurrentIndex(0);
        v->Tabs()->setCurrentIndex(1);
        EXPECT_EQ(page->FormatCombo()->currentText(), QStringLiteral("Currency"));
        EXPECT_TRUE(page->FormatCombo()->isEnabled());
        EXPECT_EQ(page->PrimarySymbolEdit()->text(), QStringLiteral("$"));
        EXPECT_EQ(page->PrefixEdit()->text(), QStringLiteral("P"));

        // Choosing Fixed calls the format off.
        v->Tabs()->setCurrentIndex(0);
        // The same source as at the start, but now actively chosen: this, and not merely being
        // fixed, clears the format, the symbols and the secondary flag.
        choose(v->TextPage()->SourcePanel()->TypeCombo(), 63084);
        EXPECT_EQ(text->NumFormat, NumericNone);
        EXPECT_EQ(text->PrimarySymbol, QString());
        EXPECT_EQ(text->UseSecondarySymbol, 0);
    }
}

TEST_F(TextPages, CopyFitClearsTheLineLimitAndShowsTheFrame)
{
    // 500 x 300 in 0.1 mm, which the page shows as 50.0 by 30.0 once copy fit is on.
    text->FormatRect = platform::Rect(100, 200, 600, 500);
    text->MaxLines = 3;
    auto v = view(1);
    CTextTab2* page = v->FormattingPage();
    EXPECT_TRUE(page->RestrictCheck()->isChecked());
    EXPECT_EQ(page->LinesSpin()->value(), 3);
    EXPECT_TRUE(page->LinesSpin()->isEnabled());
    // These controls only mean something for a copy-fit text, so they must be off now and on after
    // the click.
    for (QWidget* w :
         {static_cast<QWidget*>(page->FrameHeightEdit()),
          static_cast<QWidget*>(page->MinSizeCombo()), static_cast<QWidget*>(page->VertCombo()),
          static_cast<QWidget*>(page->PreserveCheck())})
        EXPECT_FALSE(w->isEnabled());

    page->CopyFitCheck()->click();
    EXPECT_EQ(text->CopyFitOn, 1);
    // A line limit and copy fit exclude each other, so switching one on lifts the other.
    EXPECT_EQ(text->MaxLines, -1);
    EXPECT_FALSE(page->RestrictCheck()->isChecked());
    EXPECT_FALSE(page->LinesSpin()->isEnabled());
    EXPECT_EQ(page->FrameHeightEdit()->text(), QStringLiteral("30.0"));
    EXPECT_EQ(page->FrameWidthEdit()->text(), QStringLiteral("50.0"));
    // Showing the frame in the edits must not write rounded values back into it.
    EXPECT_EQ(text->FormatRect, platform::Rect(100, 200, 600, 500));
    for (QWidget* w :
         {static_cast<QWidget*>(page->FrameHeightEdit()),
          static_cast<QWidget*>(page->MinSizeCombo()), static_cast<QWidget*>(page->VertCombo()),
          static_cast<QWidget*>(page->PreserveCheck())})
        EXPECT_TRUE(w->isEnabled());

    // A typed width sets the frame from the origin.
    paste(page->FrameWidthEdit(), QStringLiteral("40.5"));
    // 40.5 mm is 405 units, so the right edge goes to 100 + 405 = 505. The height is left alone.
    EXPECT_EQ(text->FormatRect, platform::Rect(100, 200, 505, 500));
    // Out of range: refused with the range message, the frame kept.
    paste(page->FrameWidthEdit(), QStringLiteral("1600"));
    EXPECT_EQ(text->FormatRect, platform::Rect(100, 200, 505, 500));
    ASSERT_FALSE(messages.empty());
    // The upper limit is 1500 mm, and 1600 is refused outright, not cut down to 1500.
    EXPECT_EQ(messages.messages.back().text, CUnitEdit::RangeMessage(0.1, 1500));
}

TEST_F(TextPages, FrameAndBorderInInchesAndTheFrameFollowsTheElement)
{
    // A source returning 1 selects inches. It has to be in place before the view is built, so the
    // page is filled in that unit.
    display_units::SetSource([] { return 1; });
    text->CopyFitOn = 1;
    // The frame is 254 by 127 units. At 254 units to the inch that is 1.00 by 0.50.
    text->FormatRect = platform::Rect(100, 200, 354, 327);
    text->Refresh();
    auto v = view(1);
    CTextTab2* page = v->FormattingPage();
    EXPECT_EQ(page->FrameHeightUnit()->text(), QStringLiteral("inches"));
    EXPECT_EQ(page->FrameWidthEdit()->text(), QStringLiteral("1.00"));
    EXPECT_EQ(page->FrameHeightEdit()->text(), QStringLiteral("0.50"));
    // 2 in = 50.8 mm.
    paste(page->FrameWidthEdit(), QStringLiteral("2"));
    // 50.8 mm is 508 units, and 100 + 508 = 608.
    EXPECT_EQ(text->FormatRect, platform::Rect(100, 200, 608, 327));

    // Resized in the design view.
    text->FormatRect = platform::Rect(100, 200, 227, 327);
    // The frame was changed directly in the element, so the page has to be told. The new width is
    // 127 units, half an inch.
    v->UpdateGeometry();
    EXPECT_EQ(page->FrameWidthEdit()->text(), QStringLiteral("0.50"));

    v->Tabs()->setCurrentIndex(2);
    CTextTab3* effects = v->EffectsPage();
    effects->BorderCheck()->click();
    ASSERT_NE(text->Border, nullptr);
    // 0.1 in = 2.54 mm, kept as 2.5 mm.
    paste(effects->ThicknessEdit(), QStringLiteral("0.1"));
    // 2.54 mm would be 25.4 units, and the element keeps whole units.
    EXPECT_EQ(text->Border->GetThickness(), 25);
}

TEST_F(TextPages, SpacingConversionsStayWithinTheAmountRange)
{
    struct Case
    {
        // The pitch is the height of a line in 0.1 mm, so 254 / pitch gives lines per inch. The
        // meaning of the amounts depends on the mode: per cent for relative, lines per inch for
        // fixed.
        int from, to, amount, pitch, expected;
    };
    // From fixed to relative, 5 lines per inch are 254 / 5 = 50.8 apart, which is 101.6 % of a
    // pitch of 50. Going to normal gives 100 whatever the amount was. In the last two rows the
    // result is held at the ends of the range, 1 and 999.
    const Case cases[] = {
        {SpacingRelative, SpacingFixed, 100, 50, 5}, // trunc(254 / 50 + 0.5)
        {SpacingNormal, SpacingFixed, 100, 50, 5},
        {SpacingFixed, SpacingRelative, 5, 50, 102}, // trunc(101.6 + 0.5)
        {SpacingRelative, SpacingNormal, 250, 50, 100},
        {SpacingFixed, SpacingFixed, 7, 50, 7},
        {SpacingRelative, SpacingRelative, 150, 50, 150},
        // 0 lpi and 1270 % would be refused by the page's own range.
        {SpacingRelative, SpacingFixed, 999, 600, 1},
        {SpacingFixed, SpacingRelative, 1, 20, 999},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTextTab2::ConvertSpacing(c.from, c.to, c.amount, c.pitch), c.expected)
            << c.from << " -> " << c.to << " of " << c.amount;
}

TEST_F(TextPages, SpacingModesShowTheirUnitAndGoIntoTheElement)
{
    text->LineSpacing = SpacingRelative;
    text->LineSpaceAmount = 100;
    auto v = view(1);
    CTextTab2* page = v->FormattingPage();
    EXPECT_EQ(page->SpacingUnit()->text(), QStringLiteral("%"));
    EXPECT_TRUE(page->SpacingAmountSpin()->isEnabled());

    const TEXTMETRIC& tm = text->BaseFont.GetTextMetrics();
    // The line height of the element's own font, so the expected figure follows the font and not a
    // fixed number.
    const int pitch = tm.tmHeight + tm.tmExternalLeading;
    choose(page->SpacingCombo(), QStringLiteral("Fixed"));
    EXPECT_EQ(text->LineSpacing, SpacingFixed);
    // 1 and 2 are the relative and fixed modes, the change that has just been made in the list.
    EXPECT_EQ(text->LineSpaceAmount, CTextTab2::ConvertSpacing(1, 2, 100, pitch));
    EXPECT_EQ(page->SpacingUnit()->text(), QStringLiteral("lpi"));

    choose(page->SpacingCombo(), QStringLiteral("Normal"));
    // Normal means 100 %, so the amount left over from Fixed is replaced and the spin is locked.
    EXPECT_EQ(page->SpacingAmountSpin()->value(), 100);
    EXPECT_EQ(text->LineSpaceAmount, 100);
    EXPECT_FALSE(page->SpacingAmountSpin()->isEnabled());
    EXPECT_EQ(page->SpacingUnit()->text(), QStringLiteral("%"));
}

TEST_F(TextPages, AMinimumAboveTheMaximumBecomesTheMaximum)
{
    // Sizes are stored as font heights, while the lists show points. PointsToHeight gives the
    // stored form.
    text->MinHeight = text->BaseFont.PointsToHeight(6);
    text->MaxHeight = text->BaseFont.PointsToHeight(20);
    auto v = view(1);
    CTextTab2* page = v->FormattingPage();
    EXPECT_EQ(page->MinSizeCombo()->currentText(), QStringLiteral("6"));
    EXPECT_EQ(page->MaxSizeCombo()->currentText(), QStringLiteral("20"));

    paste(page->MinSizeCombo()->lineEdit(), QStringLiteral("30"));
    // 30 points exceed the maximum of 20, so the minimum is drawn down to the maximum and the
    // maximum stays as it was.
    EXPECT_EQ(text->MinHeight, text->MaxHeight);
    paste(page->MinSizeCombo()->lineEdit(), QStringLiteral("8"));
    EXPECT_EQ(text->MinHeight, text->BaseFont.PointsToHeight(8));
    // A maximum below the minimum is stored as typed.
    paste(page->MaxSizeCombo()->lineEdit(), QStringLiteral("5"));
    EXPECT_EQ(text->MaxHeight, text->BaseFont.PointsToHeight(5));
}

TEST_F(TextPages, LengthConstraintsLabelTheLimitAndCallTheirSidesOff)
{
    struct Case
    {
        const char* length;
        // The caption beside the limit, as a string table number. Maximum and Minimum share one.
        int labelId;
        bool truncate, pad;
        int truncation, padding; // in the element afterwards
    };
    // A maximum can only cut and a minimum can only pad, while a fixed length does both. The side
    // that no longer applies is reset to none in the element too, not just greyed out.
    const Case cases[] = {
        {"Fixed", 63091, true, true, TruncateLeft, PadLeft},
        {"Maximum", 63092, true, false, TruncateLeft, PadNone},
        {"Minimum", 63092, false, true, TruncateNone, PadLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        keyboardSource();
        text->LengthRule = LengthUnrestricted;
        // Both sides start out set, although the unrestricted rule uses neither, so a reset by the
        // chosen rule can be seen.
        text->Truncation = TruncateLeft;
        text->Padding = PadLeft;
        text->SampleText = QStringLiteral("Sample");
        text->Refresh();
        auto v = view(1);
        CTextTab2* page = v->FormattingPage();
        // The view is not shown in this test, so isVisible would be false for each control.
        // isVisibleTo asks whether the control would appear together with its page.
        EXPECT_FALSE(page->AtEdit()->isVisibleTo(page));
        EXPECT_FALSE(page->TruncateCombo()->isEnabled());
        choose(page->LengthCombo(), QString::fromLatin1(c.length));
        EXPECT_TRUE(page->AtEdit()->isVisibleTo(page));
        EXPECT_EQ(page->AtLabel()->text(), platform::StringTable::text(c.labelId));
        EXPECT_EQ(page->TruncateCombo()->isEnabled(), c.truncate);
        EXPECT_EQ(page->PadCombo()->isEnabled(), c.pad);
        // As with the numeric format, the list position is what is stored, so the entries must
        // keep the order of the constants.
        EXPECT_EQ(text->LengthRule, page->LengthCombo()->currentIndex());
        EXPECT_EQ(text->Truncation, c.truncation);
        EXPECT_EQ(text->Padding, c.padding);
        // The limit offered is the length of the data.
        EXPECT_EQ(text->LengthLimit, 6);
    }
}

TEST_F(TextPages, CustomFilterShowsAllowAndPadCharacterIsTheFirstTyped)
{
    keyboardSource();
    auto v = view(1);
    v->show();
    // Focus is only reported inside the active window, so the view is shown and activated before
    // hasFocus is asked.
    QApplication::setActiveWindow(v.get());
    CTextTab2* page = v->FormattingPage();
    EXPECT_FALSE(page->AllowEdit()->isVisibleTo(page));
    choose(page->FilterCombo(), QStringLiteral("Custom"));
    EXPECT_EQ(text->Filter, FilterCustom);
    EXPECT_TRUE(page->AllowEdit()->isVisible());
    // Choosing Custom reveals the edit and puts the cursor in it, ready for typing. The pad
    // character edit below behaves alike.
    EXPECT_TRUE(page->AllowEdit()->hasFocus());
    paste(page->AllowEdit(), QStringLiteral("AB"));
    EXPECT_EQ(text->FilterList, QStringLiteral("AB"));

    choose(page->LengthCombo(), QStringLiteral("Fixed"));
    choose(page->PadCombo(), QStringLiteral("Right"));
    EXPECT_EQ(text->Padding, PadRight);
    EXPECT_TRUE(page->UsingEdit()->isVisible());
    EXPECT_TRUE(page->UsingEdit()->hasFocus());
    paste(page->UsingEdit(), QStringLiteral("*"));
    EXPECT_EQ(text->PadChar, '*');
    paste(page->UsingEdit(), QString());
    // An emptied edit stores 0, meaning no pad character, and does not keep the earlier "*".
    EXPECT_EQ(text->PadChar, 0);
}

TEST_F(TextPages, TheSpellCheckBoxSetsTheFlagAndTheHiddenButtonStillWorks)
{
    keyboardSource();
    auto v = view(1);
    v->show();
    CTextTab2* page = v->FormattingPage();
    EXPECT_FALSE(page->ManageAllergensButton()->isVisible());
    EXPECT_TRUE(page->SpellCheckBox()->isVisible());
    EXPECT_FALSE(page->SpellCheckBox()->isChecked());
    page->SpellCheckBox()->click();
    EXPECT_EQ(text->ForceSpellCheck, 1);
    // Clicked all the same, the hidden button opens the allergen dialog.
    QString shown;
    // The dialog is modal, so the click below does not return until it closes. The timer is set
    // beforehand and fires inside the dialog's own event loop, where it notes the name and closes
    // it. Without it the test would hang.
    QTimer::singleShot(0, [&shown] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            shown = dialog->objectName();
            static_cast<QDialog*>(dialog)->reject();
        }
    });
    page->ManageAllergensButton()->click();
    EXPECT_EQ(shown, QStringLiteral("ManageAllergenDlg"));
}

TEST_F(TextPages, ColouredBackgroundShowsItsColourAndFillsTheBorder)
{
    text->BackgroundColour = RGB(10, 20, 30);
    // The border exists before the box is ticked, so the test can see the fill being passed on to
    // it.
    text->CreateBorder(nullptr);
    auto v = view(1);
    v->show();
    CTextTab2* page = v->FormattingPage();
    EXPECT_FALSE(page->BackgroundSwatchWnd()->isVisible());
    page->ColouredBackgroundCheck()->click();
    EXPECT_EQ(text->ColouredBackground, 1);
    EXPECT_TRUE(page->BackgroundSwatchWnd()->isVisible());
    EXPECT_TRUE(page->BackgroundSelect()->isVisible());
    ASSERT_NE(text->Border, nullptr);
    // With a border the background belongs to the whole box, so its fill and fill colour have to
    // follow the text's.
    EXPECT_EQ(text->Border->Fill, 1);
    EXPECT_EQ(text->Border->FillColour, RGB(10, 20, 30));
}

// --- Effects ---

TEST_F(TextPages, ABorderTakesTheBoxPreferencesAndTheBackground)
{
    // Set before the view is built, because a page on a text without a border shows the
    // preferences as its starting values.
    theShapePreferences.BoxPreferences.OutlineThickness = 25;
    theShapePreferences.BoxPreferences.OutlineColour = RGB(1, 2, 3);
    theShapePreferences.BoxPreferences.CornerType = BoxCornerRounded;
    text->ColouredBackground = 1;
    text->BackgroundColour = RGB(200, 100, 50);
    auto v = view(2);
    CTextTab3* page = v->EffectsPage();
    EXPECT_FALSE(page->BorderCheck()->isChecked());
    // 25 units shown as 2.5 mm. The values appear although the controls stay disabled until the
    // border is ticked.
    EXPECT_EQ(page->ThicknessEdit()->text(), QStringLiteral("2.5"));
    EXPECT_EQ(page->CornersCombo()->currentText(), QStringLiteral("Rounded"));
    EXPECT_EQ(page->BorderColour, RGB(1, 2, 3));
    EXPECT_FALSE(page->ThicknessEdit()->isEnabled());

    page->BorderCheck()->click();
    ASSERT_NE(text->Border, nullptr);
    // The new border takes thickness, colour and corners from the page, which had them from the
    // preferences.
    EXPECT_EQ(text->Border->GetThickness(), 25);
    EXPECT_EQ(text->Border->OutlineColour, RGB(1, 2, 3));
    EXPECT_EQ(text->Border->CornerType, BoxCornerRounded);
    // The fill comes from the text's own coloured background and not from the box preferences.
    EXPECT_EQ(text->Border->Fill, 1);
    EXPECT_EQ(text->Border->FillColour, RGB(200, 100, 50));
    EXPECT_TRUE(page->ThicknessEdit()->isEnabled());

    paste(page->HorzMarginEdit(), QStringLiteral("1.5"));
    EXPECT_EQ(text->HorzMargin, 15);
    page->BorderCheck()->click();
    // Clearing the tick removes the border object itself, so code holding a pointer to it must not
    // use it afterwards.
    EXPECT_EQ(text->Border, nullptr);
}

TEST_F(TextPages, ATurnedTextHasNoBorderControls)
{
    // The angle is set on the font directly, so the text is refreshed before the page reads it.
    text->BaseFont.SetAngle(90);
    text->Refresh();
    auto v = view(2);
    v->show();
    CTextTab3* page = v->EffectsPage();
    EXPECT_FALSE(page->BorderCheck()->isChecked());
    EXPECT_FALSE(page->BorderCheck()->isEnabled());
    EXPECT_FALSE(page->ThicknessEdit()->isEnabled());
    EXPECT_FALSE(page->BorderColourSelect()->isEnabled());
    // The note is visible only for a turned text in a shown view, hence the call to show above.
    EXPECT_TRUE(page->RotatedNote()->isVisible());
    EXPECT_EQ(page->RotatedNote()->text(),
              QStringLiteral("( borders not available for rotated text items )"));
}

TEST_F(TextPages, ListNumbersLeaveTheBulletFaceForArial)
{
    auto v = view(2);
    CTextTab3* page = v->EffectsPage();
    CFaceList* faces = page->FaceList();
    // The text has no bullets yet, so this is the page's own starting font, shown in the list
    // while the list is still disabled.
    ASSERT_EQ(page->BulletFont.lfFaceName, QStringLiteral("BKS bullets"));
    EXPECT_EQ(faces->GetItemText(faces->GetSelectedItem()), QStringLiteral("BKS bullets"));
    EXPECT_FALSE(faces->isEnabled());

    page->BulletRadio()->click();
    ASSERT_NE(text->Bullets, nullptr);
    EXPECT_EQ(text->Bullets->Style, CBulletArray::BulletChar);
    EXPECT_EQ(text->Bullets->GetFont()->lfFaceName, QStringLiteral("BKS bullets"));
    EXPECT_TRUE(faces->isEnabled());
    // A bullet has a symbol and a list has a starting number, so exactly one of the two spins is
    // enabled at a time.
    EXPECT_TRUE(page->SymbolSpin()->isEnabled());
    EXPECT_FALSE(page->StartSpin()->isEnabled());

    page->ListRadio()->click();
    // Numbers need a face with ordinary digits and letters, so the page changes the selection by
    // itself, and the element's bullets follow.
    EXPECT_EQ(faces->GetItemText(faces->GetSelectedItem()), QStringLiteral("Arial"));
    EXPECT_EQ(text->Bullets->Style, CBulletArray::Decimal);
    EXPECT_EQ(text->Bullets->GetFont()->lfFaceName, QStringLiteral("Arial"));
    EXPECT_FALSE(page->SymbolSpin()->isEnabled());
    EXPECT_TRUE(page->StartSpin()->isEnabled());
}

TEST_F(TextPages, TheSpinsKeepStartAndSymbolInRange)
{
    auto v = view(2);
    CTextTab3* page = v->EffectsPage();
    page->ListRadio()->click();
    ASSERT_NE(text->Bullets, nullptr);
    // Decimal and roman: 1 to 99.
    page->StartValue = 99;
    // At the upper end the arrow has no effect: the value neither passes 99 nor wraps to 1.
    clickSpin(page->StartSpin(), true);
    EXPECT_EQ(page->StartValue, 99);
    page->StartValue = 40;
    clickSpin(page->StartSpin(), true);
    EXPECT_EQ(text->Bullets->StartValue, 41);
    EXPECT_EQ(page->StartText()->text(), QStringLiteral("41"));
    // Letters keep the start value until the spin moves it: then 1 to 26.
    page->StartValue = 40;
    choose(page->NumberingCombo(), QStringLiteral("a,b,c..."));
    // Choosing letters does not cut the value at once, although 40 is beyond z.
    EXPECT_EQ(page->StartValue, 40);
    // One step down would be 39, still too high for letters, so it lands on 26, shown as "z".
    clickSpin(page->StartSpin(), false);
    EXPECT_EQ(page->StartValue, 26);
    EXPECT_EQ(text->Bullets->StartValue, 26);
    EXPECT_EQ(text->Bullets->Style, CBulletArray::LowerLetter);
    EXPECT_EQ(page->StartText()->text(), QStringLiteral("z"));
    page->StartValue = 1;
    clickSpin(page->StartSpin(), false);
    EXPECT_EQ(page->StartValue, 1);

    page->BulletRadio()->click();
    // Start value, direction and expected symbol. The ends are 33 and 255, and 100 steps normally
    // to 101.
    for (const auto& [from, up, to] :
         {std::tuple{255, true, 255}, {33, false, 33}, {100, true, 101}}) {
        // The symbol is held in eight bits, so 255 + 1 worked out in that type would wrap to 0.
        // The limit has to be applied before the result is stored.
        page->BulletSymbol = quint8(from);
        clickSpin(page->SymbolSpin(), up);
        EXPECT_EQ(page->BulletSymbol, to);
        EXPECT_EQ(text->Bullets->Symbol, to);
    }
}

TEST_F(TextPages, NoneDeletesTheBulletsAndBulletBringsTheLastValuesBack)
{
    auto v = view(2);
    CTextTab3* page = v->EffectsPage();
    page->BulletRadio()->click();
    page->RelativeSizeSpin()->setValue(50);
    paste(page->TextOffsetEdit(), QStringLiteral("2.5"));
    ASSERT_NE(text->Bullets, nullptr);
    EXPECT_EQ(text->Bullets->RelativeSize, 50);
    // 2.5 mm is 25 units.
    EXPECT_EQ(text->Bullets->Offset, 25);

    page->NoneRadio()->click();
    EXPECT_EQ(text->Bullets, nullptr);
    EXPECT_FALSE(page->FaceList()->isEnabled());
    // The old bullets are gone from the element, so the new ones are built from the values the
    // page still holds.
    page->BulletRadio()->click();
    ASSERT_NE(text->Bullets, nullptr);
    EXPECT_EQ(text->Bullets->RelativeSize, 50);
    EXPECT_EQ(text->Bullets->Offset, 25);

    // A page on the element shows them.
    CTextTab3 again;
    // This page has no memory of the earlier edits, so whatever it shows was read from the
    // element.
    again.LoadElement(text);
    EXPECT_TRUE(again.BulletRadio()->isChecked());
    EXPECT_EQ(again.RelativeSizeSpin()->value(), 50);
}

TEST_F(TextPages, RelativeSizeTakesOneTypedAndTheArrowsTen)
{
    auto v = view(2);
    CTextTab3* page = v->EffectsPage();
    page->BulletRadio()->click();
    QSpinBox* size = page->RelativeSizeSpin();
    // Setting the value acts like typing and accepts 1, a size the arrows cannot reach.
    size->setValue(1);
    EXPECT_EQ(text->Bullets->RelativeSize, 1);
    size->stepBy(1);
    // The arrow goes to the next ten and does not add ten: from 1 it gives 10, not 11.
    EXPECT_EQ(size->value(), 10);
    size->stepBy(-1);
    // For the arrows 10 is the lowest stop and 100 the highest, so stepping further changes
    // nothing.
    EXPECT_EQ(size->value(), 10);
    size->setValue(100);
    size->stepBy(1);
    EXPECT_EQ(size->value(), 100);
    EXPECT_EQ(text->Bullets->RelativeSize, 100);
}
