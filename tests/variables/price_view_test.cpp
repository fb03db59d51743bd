// The price property form on the real widgets, offscreen: both pages writing
// into a real price element over the real variable list, data graph, script
// store, price formats and database link.
#include "../model/source_panel_fixture.h"

#include "model/font_controls.h"
#include "model/unit_edit.h"
#include "platform/message_ids.h"
#include "variables/price_field.h"
#include "variables/price_font_dlg.h"
#include "variables/price_format.h"
#include "variables/price_tab1.h"
#include "variables/price_tab2.h"
#include "variables/price_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cmath>

namespace {

// Gives each test a fixed-source price named Price1 and drives the form through its widgets, so
// that the form's own handlers write the element. The lists, the script store and the unit source
// are global, so whatever a test puts there has to be undone in TearDown.
class PriceView : public SourcePanelTest
{
protected:
    void SetUp() override
    {
        SourcePanelTest::SetUp();
        price = addPrice(QStringLiteral("Price1"));
    }
    void TearDown() override
    {
        // Drops the unit source a test may have set; left in place, inches would carry over into
        // the tests that expect millimetres.
        display_units::SetSource(nullptr);
        for (const QString& name : thePriceFormatList.Names(false))
            thePriceFormatList.RemoveFormat(thePriceFormatList.Find(name));
        theScriptStore.RemoveAll();
        SourcePanelTest::TearDown();
    }

    // Positions are in tenths of a millimetre, so this origin reads as 10.0 and 20.0 on the page.
    // Fields changed directly after this call need another Refresh() where the parts have to
    // follow.
    CPriceField* addPrice(const QString& name, int source = SourceFixed,
                          const QString& sourceName = QString())
    {
        CPriceField* p = addElement<CPriceField>(name, source, sourceName);
        p->origin = QPoint(100, 200);
        p->Refresh();
        return p;
    }

    // OnInitialUpdate() fills the pages, so tests set the element's fields before calling this.
    // Without an argument the view edits the fixture's own price.
    std::unique_ptr<CPriceView> view(CPriceField* element = nullptr)
    {
        auto v = std::make_unique<CPriceView>(nullptr, element ? element : price);
        v->OnInitialUpdate();
        return v;
    }

    // Replaces the edit's text as typing does.
    static void type(QLineEdit* edit, const QString& s)
    {
        // With everything selected, the first key replaces the old text. An empty string would
        // send no key at all, hence the Delete. Every key is an event of its own, so the form also
        // sees the unfinished texts: "24" passes through "2".
        edit->setFocus();
        edit->selectAll();
        if (s.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, s);
    }

    static void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

    static QString typeText(CPriceTab1* page)
    {
        return page->SourcePanel()->TypeCombo()->currentText();
    }

    CPriceField* price = nullptr;
};

int height(const CPriceField& p, int part)
{
    return p.parts[size_t(part)].GetFont()->lfHeight;
}

QString face(const CPriceField& p, int part)
{
    return p.parts[size_t(part)].GetFont()->lfFaceName;
}

// A face the list offers other than the one selected.
int otherFace(const CFaceList* faces)
{
    // Needs a list of at least two faces to find one; the callers use the index without testing
    // for -1.
    for (int i = 0; i < faces->count(); ++i)
        if (i != faces->GetSelectedItem())
            return i;
    return -1;
}

} // namespace

TEST_F(PriceView, TwoTabsFilledFromTheElement)
{
    // A single digit on purpose: the page is expected to show it padded to two, as 05.
    price->sampleSecondary = QStringLiteral("5");
    price->NotPrinted = 0;
    auto v = view();
    ASSERT_EQ(v->FormId(), 375);
    ASSERT_EQ(v->Tabs()->count(), 2);
    EXPECT_EQ(v->Tabs()->tabText(0), QStringLiteral("Text"));
    EXPECT_EQ(v->Tabs()->tabText(1), QStringLiteral("Formatting"));
    EXPECT_TRUE(v->Tabs()->tabBar()->font().bold());
    CPriceTab1* page = v->TextPage();
    // Only the page of the current tab is enabled. Later tests therefore switch tabs before they
    // click on the formatting page, since a disabled widget ignores the mouse.
    EXPECT_TRUE(page->isEnabled());
    EXPECT_FALSE(v->FormattingPage()->isEnabled());
    EXPECT_EQ(page->NameEdit()->text(), QStringLiteral("Price1"));
    EXPECT_EQ(page->XEdit()->text(), QStringLiteral("10.0"));
    EXPECT_EQ(page->YEdit()->text(), QStringLiteral("20.0"));
    EXPECT_EQ(page->PrimaryEdit()->text(), QStringLiteral("12"));
    EXPECT_EQ(page->SecondaryEdit()->text(), QStringLiteral("05"));
    // The mask drops the vertical alignment bits, leaving only the horizontal one to compare.
    EXPECT_EQ(page->PrimaryEdit()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // Every installed face is an outline face.
    EXPECT_EQ(page->FaceNote()->text(), platform::StringTable::text(msg::kTrueTypeNote));
    EXPECT_EQ(page->FaceList()->GetItemText(page->FaceList()->GetSelectedItem()),
              face(*price, CPriceField::partPrimaryAmount));
    // A price never prints natively.
    EXPECT_TRUE(page->StandardRadio()->isChecked());
    EXPECT_FALSE(page->NativeRadio()->isChecked());
    EXPECT_FALSE(page->NativeRadio()->isEnabled());
    // Combination, but no price calculation or GS1 data.
    QStringList types;
    for (int i = 0; i < page->SourcePanel()->TypeCombo()->count(); ++i)
        types << page->SourcePanel()->TypeCombo()->itemText(i);
    EXPECT_EQ(types,
              QStringList({"Fixed", "Keyboard", "Database", "Option List", "Incrementing Number",
                           "Date/Time Stamp", "Combination", "Macro Script", "Another Element"}));
    // All parts of a new price share one face, so the box is ticked and there is nothing to set
    // part by part.
    EXPECT_TRUE(page->SingleTypefaceCheck()->isChecked());
    EXPECT_FALSE(page->AdvancedButton()->isEnabled());

    v->Tabs()->setCurrentIndex(1);
    EXPECT_FALSE(page->isEnabled());
    EXPECT_TRUE(v->FormattingPage()->isEnabled());
    v->Tabs()->setCurrentIndex(0);
    EXPECT_TRUE(page->isEnabled());
    EXPECT_FALSE(v->FormattingPage()->isEnabled());

    // The design view moved the element.
    price->PlaceAt(nullptr, 45, 0);
    v->UpdateGeometry();
    EXPECT_EQ(page->XEdit()->text(), QStringLiteral("4.5"));
    EXPECT_EQ(page->YEdit()->text(), QStringLiteral("0.0"));
}

TEST_F(PriceView, PositionAndAngleInDisplayUnits)
{
    auto v = view();
    CPriceTab1* page = v->TextPage();
    // The edit puts the missing zero in front while the text is typed, and 0.5 mm is stored as 5.
    type(page->XEdit(), QStringLiteral(".5"));
    EXPECT_EQ(page->XEdit()->text(), QStringLiteral("0.5"));
    EXPECT_EQ(price->origin, QPoint(5, 200));
    // Whole texts from here on, as pasting gives them.
    const struct
    {
        CUnitEdit* edit;
        const char* text;
        QPoint origin;
        int angle;
        bool refused;
    } steps[] = {
        {page->XEdit(), "", {5, 200}, 0, false},
        {page->YEdit(), "1500", {5, 15000}, 0, false},
        {page->XEdit(), "1501", {5, 15000}, 0, true},
        {page->AngleEdit(), "360", {5, 15000}, 360, false},
        {page->AngleEdit(), "361", {5, 15000}, 360, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.text);
        // Cleared for each row, so that a message can only come from the text just pasted.
        messages.messages.clear();
        // Typed key by key, 361 would pass through 3 and 36, which are valid angles, and the check
        // for an unchanged 360 would lose its meaning.
        paste(s.edit, QLatin1String(s.text));
        EXPECT_EQ(price->origin, s.origin);
        EXPECT_EQ(price->angle, s.angle);
        EXPECT_EQ(!messages.empty(), s.refused);
    }

    // The frame travels with the origin.
    price->formatRect = platform::Rect(5, 15000, 405, 15100);
    type(page->YEdit(), QStringLiteral("10"));
    EXPECT_EQ(price->formatRect, platform::Rect(5, 100, 405, 200));

    // A source returning 1 selects inches. The view is opened afterwards so that its labels and
    // edits use them; one inch is 25.4 mm, stored as 254.
    display_units::SetSource([] { return 1; });
    auto inches = view();
    EXPECT_EQ(inches->TextPage()->XUnit()->text(), QStringLiteral("inches"));
    type(inches->TextPage()->XEdit(), QStringLiteral("1"));
    EXPECT_EQ(price->origin.x(), 254);
}

TEST_F(PriceView, SampleAmountsAndPrintOption)
{
    auto v = view();
    CPriceTab1* page = v->TextPage();
    type(page->PrimaryEdit(), QStringLiteral("99"));
    // The secondary amount holds two digits. Typing drops the third, 345 becoming 34, and pasting
    // 678 is cut to 67; edit and element must agree both times.
    type(page->SecondaryEdit(), QStringLiteral("345"));
    EXPECT_EQ(price->samplePrimary, QStringLiteral("99"));
    EXPECT_EQ(price->sampleSecondary, QStringLiteral("34"));
    EXPECT_EQ(page->SecondaryEdit()->text(), price->sampleSecondary);
    paste(page->SecondaryEdit(), QStringLiteral("678"));
    EXPECT_EQ(price->sampleSecondary, QStringLiteral("67"));
    EXPECT_EQ(page->SecondaryEdit()->text(), price->sampleSecondary);
    // The amounts must reach the parts that are drawn as well, not just the sample fields.
    EXPECT_EQ(price->parts[CPriceField::partPrimaryAmount].GetText(), QStringLiteral("99"));
    EXPECT_EQ(price->parts[CPriceField::partSecondaryAmount].GetText(), QStringLiteral("67"));

    // The two radios share NotPrinted. Going back to standard printing clears it and must not
    // switch on native printing.
    click(page->DoNotPrintRadio());
    EXPECT_EQ(price->NotPrinted, 1);
    click(page->StandardRadio());
    EXPECT_EQ(price->NotPrinted, 0);
    EXPECT_EQ(price->NativePrint, 0);
}

TEST_F(PriceView, PointSizeWithAndWithoutSingleTypeface)
{
    // The symbol at half the primary amount's size makes relative sizing visible: at equal sizes a
    // symbol that wrongly took the full height would go unnoticed.
    tagPRICEFORMAT f = CPriceFormatList::MakeStandardFormat();
    f.name = QStringLiteral("Half");
    f.partText[0] = QStringLiteral("$");
    f.partSize[0] = 0.5;
    price->priceFormat = thePriceFormatList.Add(f);
    // The symbol in a face of its own.
    auto v0 = view();
    const QString other =
        v0->TextPage()->FaceList()->GetItemText(otherFace(v0->TextPage()->FaceList()));
    // A copy is changed and then set, which leaves the other attributes of the symbol's font as
    // they were.
    CLogFont symbolFont = *price->parts[CPriceField::partPrimarySymbol].GetFont();
    symbolFont.SetFaceName(other);
    price->parts[CPriceField::partPrimarySymbol].SetFont(&symbolFont);
    price->Refresh();

    auto v = view();
    CPriceTab1* page = v->TextPage();
    EXPECT_FALSE(page->SingleTypefaceCheck()->isChecked());
    EXPECT_TRUE(page->AdvancedButton()->isEnabled());
    const QString primaryFace = face(*price, CPriceField::partPrimaryAmount);

    type(page->SizeCombo()->lineEdit(), QStringLiteral("24"));
    // The expected height comes from the font's own conversion, and the symbol's is half of it,
    // rounded to a whole number: a height of 85 would give 43.
    const int h = price->parts[1].GetFont()->PointsToHeight(24);
    EXPECT_EQ(height(*price, CPriceField::partPrimaryAmount), h);
    // The symbol follows by its relative size and keeps its face.
    EXPECT_EQ(height(*price, CPriceField::partPrimarySymbol), int(std::lround(h * 0.5)));
    EXPECT_EQ(face(*price, CPriceField::partPrimarySymbol), other);
    // Nothing of the size while it is retyped.
    type(page->SizeCombo()->lineEdit(), QString());
    EXPECT_EQ(height(*price, CPriceField::partPrimaryAmount), h);

    // Single Typeface: every part takes the page's face.
    click(page->SingleTypefaceCheck());
    EXPECT_FALSE(page->AdvancedButton()->isEnabled());
    for (int i = 0; i < CPriceField::partCount; ++i)
        EXPECT_EQ(face(*price, i), primaryFace) << i;
    EXPECT_TRUE(price->IsSingleTypeface());
    EXPECT_EQ(height(*price, CPriceField::partPrimarySymbol), int(std::lround(h * 0.5)));
}

TEST_F(PriceView, SourceTypesThatCannotBeTakenRevert)
{
    auto v = view();
    CPriceTab1* page = v->TextPage();
    CDataSourcePanel* panel = page->SourcePanel();

    // No element with variable data.
    choose(panel->TypeCombo(), 63126);
    EXPECT_EQ(messages.ids(), QList<int>{63082});
    EXPECT_EQ(typeText(page), QStringLiteral("Fixed"));

    // Two reasons to refuse a database, each with its own message: no connection can be made, or
    // one can but the link is of type 1.
    const struct
    {
        bool canConnect;
        int linkType;
        int message;
    } databases[] = {{false, LINK_NONE, 63080}, {true, 1, 63081}};
    for (const auto& d : databases) {
        SCOPED_TRACE(d.message);
        messages.messages.clear();
        link.canConnect = d.canConnect;
        theDatabaseLink.LinkType = d.linkType;
        choose(panel->TypeCombo(), 63086);
        EXPECT_EQ(messages.ids(), QList<int>{d.message});
        EXPECT_EQ(typeText(page), QStringLiteral("Fixed"));
        // The combo going back is not enough: the element itself must never have left the fixed
        // source.
        EXPECT_EQ(price->DataSource, SourceFixed);
    }

    // A cancelled variable wizard.
    CPanelVariable::wizardAnswer = false;
    choose(panel->TypeCombo(), 63122);
    EXPECT_EQ(CPanelVariable::wizards, 1);
    EXPECT_EQ(typeText(page), QStringLiteral("Fixed"));
    // A variable made for the wizard must not stay in the list after a cancel.
    EXPECT_EQ(variables.GetCount(), 0);

    // Taken: start of batch is set and ticked.
    CPanelVariable::wizardAnswer = true;
    choose(panel->TypeCombo(), 63122);
    EXPECT_EQ(price->DataSource, SourceIncrementingNumber);
    EXPECT_EQ(price->StartDataOnly, 1);
    EXPECT_TRUE(panel->StartOfBatchCheck()->isChecked());
    EXPECT_EQ(price->SourceName, panel->NameCombo()->currentText());
    EXPECT_FALSE(price->SourceName.isEmpty());

    // New... makes another, selects it and goes away.
    addVariable(CVariable::kindOptionList, QStringLiteral("Sizes"));
    choose(panel->TypeCombo(), 63121);
    EXPECT_EQ(price->SourceName, QStringLiteral("Sizes"));
    // The form is never shown, so isVisible() would be false for everything in it. isVisibleTo()
    // tells whether the button would appear if the page did.
    ASSERT_TRUE(panel->NewButton()->isVisibleTo(page));
    click(panel->NewButton());
    EXPECT_EQ(price->DataSource, SourceOptionList);
    EXPECT_EQ(price->SourceName, panel->NameCombo()->currentText());
    EXPECT_NE(price->SourceName, QStringLiteral("Sizes"));
    EXPECT_NE(variables.Find(CVariable::kindOptionList, price->SourceName), nullptr);
    EXPECT_FALSE(panel->NewButton()->isVisibleTo(page));
}

TEST_F(PriceView, AScriptVariableStaysWhileAnotherPriceTakesIt)
{
    // The only script in the store, so choosing the script type gives both prices the name TOTAL
    // and they share one variable.
    theScriptStore.SetAt(QStringLiteral("TOTAL"), QStringLiteral("RETURN \"1.50\""));
    CPriceField* second = addPrice(QStringLiteral("Price2"));
    auto first = view();
    choose(first->TextPage()->SourcePanel()->TypeCombo(), 63125);
    auto other = view(second);
    choose(other->TextPage()->SourcePanel()->TypeCombo(), 63125);
    ASSERT_EQ(price->SourceName, QStringLiteral("TOTAL"));
    ASSERT_EQ(second->SourceName, QStringLiteral("TOTAL"));
    ASSERT_NE(variables.Find(CVariable::kindMacroScript, QStringLiteral("TOTAL")), nullptr);

    // Going back to a fixed source gives up the first price's use of the variable. It may be
    // removed only when no other element uses it, so here it has to stay.
    choose(first->TextPage()->SourcePanel()->TypeCombo(), 63084);
    EXPECT_EQ(price->DataSource, SourceFixed);
    const DataNodeVariable* total =
        variables.Find(CVariable::kindMacroScript, QStringLiteral("TOTAL"));
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(theDataNodeMap.IsVariableUsed(total), 1);

    // The last user lets go, and now the variable must disappear from the list.
    choose(other->TextPage()->SourcePanel()->TypeCombo(), 63084);
    EXPECT_EQ(variables.Find(CVariable::kindMacroScript, QStringLiteral("TOTAL")), nullptr);
}

TEST_F(PriceView, NameAndSourceNames)
{
    // The source is set directly rather than through the page, so the data graph has to be told by
    // hand. The rename below is then checked against the graph's keys.
    price->DataSource = SourceKeyboard;
    theDataNodeMap.UpdateElement(price, price->Name);
    auto v = view();
    CPriceTab1* page = v->TextPage();
    // A name may not begin with a digit. Since the text arrives key by key, the message is looked
    // for among those shown instead of being compared with the whole list.
    type(page->NameEdit(), QStringLiteral("1abc"));
    EXPECT_TRUE(messages.ids().contains(63061));
    EXPECT_EQ(price->Name, QStringLiteral("Price1"));
    type(page->NameEdit(), QStringLiteral("Cost"));
    EXPECT_EQ(price->Name, QStringLiteral("Cost"));
    // The rename must move the entry: found under the new key and gone from the old one, or the
    // graph would keep an element that no longer has that name.
    EXPECT_NE(theDataNodeMap.Lookup(CDataNodeMap::ElementKey(QStringLiteral("Cost"))), nullptr);
    EXPECT_EQ(theDataNodeMap.Lookup(CDataNodeMap::ElementKey(QStringLiteral("Price1"))), nullptr);

    // An exact name comes before one that only begins with it.
    addVariable(CVariable::kindOptionList, QStringLiteral("Qty2"));
    addVariable(CVariable::kindOptionList, QStringLiteral("Qty"));
    CPriceField* fed = addPrice(QStringLiteral("Fed"), SourceOptionList, QStringLiteral("Qty"));
    auto fedView = view(fed);
    EXPECT_EQ(fedView->TextPage()->SourcePanel()->NameCombo()->currentText(),
              QStringLiteral("Qty"));
}

TEST_F(PriceView, TheSourceNameListIsSorted)
{
    // Added out of order and in mixed case: a plain character-code sort would put alpha last,
    // after Mid and Zeta.
    for (const char* name : {"Zeta", "alpha", "Mid"})
        addVariable(CVariable::kindOptionList, QLatin1String(name));
    CPriceField* fed = addPrice(QStringLiteral("Fed"), SourceOptionList, QStringLiteral("Mid"));
    auto v = view(fed);
    const QComboBox* names = v->TextPage()->SourcePanel()->NameCombo();
    QStringList listed;
    for (int i = 0; i < names->count(); ++i)
        listed << names->itemText(i);
    EXPECT_EQ(listed, QStringList({"alpha", "Mid", "Zeta"}));
    // Mid was added last but is listed second, so the selection has to go by name and not by
    // position.
    EXPECT_EQ(names->currentText(), QStringLiteral("Mid"));
}

TEST_F(PriceView, FormattingPageWritesTheElement)
{
    // Both options start off, so that each click below turns one on and its controls can be seen
    // to appear.
    price->colouredBackground = 0;
    price->crossOut = 0;
    auto v = view();
    v->Tabs()->setCurrentIndex(1);
    CPriceTab2* page = v->FormattingPage();

    EXPECT_FALSE(page->BackgroundSwatchWnd()->isVisibleTo(page));
    click(page->ColouredBackgroundCheck());
    EXPECT_EQ(price->colouredBackground, 1);
    EXPECT_TRUE(page->BackgroundSwatchWnd()->isVisibleTo(page));
    EXPECT_TRUE(page->BackgroundSelect()->isVisibleTo(page));

    EXPECT_FALSE(page->ThicknessEdit()->isEnabled());
    EXPECT_FALSE(page->CrossOutSwatchWnd()->isVisibleTo(page));
    click(page->CrossOutCheck());
    EXPECT_EQ(price->crossOut, 1);
    EXPECT_TRUE(page->CrossOutSwatchWnd()->isVisibleTo(page));
    ASSERT_TRUE(page->ThicknessEdit()->isEnabled());
    // Half a millimetre, stored as 5. Thickness and end style must reach every line of the
    // cross-out, because one pattern can draw more than one line.
    type(page->ThicknessEdit(), QStringLiteral(".5"));
    EXPECT_EQ(page->ThicknessEdit()->text(), QStringLiteral("0.5"));
    choose(page->EndTypeCombo(), QStringLiteral("Rounded"));
    choose(page->PatternCombo(), QStringLiteral("Diagonal Cross"));
    for (const CLine& line : price->crossOutLines) {
        EXPECT_EQ(line.Thickness, 5);
        EXPECT_EQ(line.EndStyle, LineEndRounded);
    }
    EXPECT_EQ(price->crossOutPattern, CPriceField::crossOutBoth);

    EXPECT_FALSE(page->HeightEdit()->isEnabled());
    // The frame's height can be edited only with copy-fitting on, so this click has to come before
    // the sizes are typed.
    click(page->CopyFitCheck());
    ASSERT_TRUE(page->HeightEdit()->isEnabled());
    // 40 by 10 mm are 400 by 100 tenths. Added to the origin (100, 200), they put the right edge
    // at 500 and the bottom at 300, and the fitted text may not be larger than that.
    type(page->WidthEdit(), QStringLiteral("40"));
    type(page->HeightEdit(), QStringLiteral("10"));
    EXPECT_EQ(price->copyFit, 1);
    EXPECT_EQ(price->formatRect, platform::Rect(100, 200, 500, 300));
    EXPECT_LE(price->textRect.width(), 400);
    EXPECT_LE(price->textRect.height(), 100);
    // Out of range: refused, the frame kept.
    messages.messages.clear();
    // Pasted, because typing 400 would pass through 4 and 40 and could resize the frame before the
    // refusal.
    paste(page->HeightEdit(), QStringLiteral("400"));
    EXPECT_FALSE(messages.empty());
    EXPECT_EQ(price->formatRect, platform::Rect(100, 200, 500, 300));

    // The design view resized the frame.
    price->formatRect = platform::Rect(100, 200, 350, 280);
    v->UpdateGeometry();
    EXPECT_EQ(page->WidthEdit()->text(), QStringLiteral("25.0"));
    EXPECT_EQ(page->HeightEdit()->text(), QStringLiteral("8.0"));
}

TEST_F(PriceView, FormatComboAndView)
{
    auto standardOnly = view();
    EXPECT_EQ(standardOnly->FormattingPage()->FormatCombo()->count(), 1);
    // The formatting page is disabled while the first tab is current, so isEnabled() would be
    // false for every button on it. isEnabledTo() leaves the page's own state out.
    EXPECT_FALSE(
        standardOnly->FormattingPage()->ViewButton()->isEnabledTo(standardOnly->FormattingPage()));

    tagPRICEFORMAT f = CPriceFormatList::MakeStandardFormat();
    f.name = QStringLiteral("Pence");
    f.partText[0] = QStringLiteral("#");
    f.partText[2] = QStringLiteral(":");
    thePriceFormatList.Add(f);
    // Opened after the format was added, so that its combo lists it. Adding a format alone must
    // not change the one the price uses.
    auto v = view();
    CPriceTab2* page = v->FormattingPage();
    EXPECT_TRUE(page->ViewButton()->isEnabledTo(page));
    EXPECT_EQ(page->FormatCombo()->currentText(), price->PriceFormatName());
    choose(page->FormatCombo(), QStringLiteral("Pence"));
    EXPECT_EQ(price->PriceFormatName(), QStringLiteral("Pence"));
    // The choice must rebuild the parts at once; a new format name over the old symbol and
    // separator would leave the preview wrong.
    EXPECT_EQ(price->parts[CPriceField::partPrimarySymbol].GetText(), QStringLiteral("#"));
    EXPECT_EQ(price->parts[CPriceField::partDecimalSeparator].GetText(), QStringLiteral(":"));
}

TEST_F(PriceView, FormatComboIsSortedWithoutRegardToCase)
{
    // In character-code order Zed would come before beta, which tells a sort that ignores case
    // from one that does not.
    for (const char* name : {"beta", "Alpha", "Zed"}) {
        tagPRICEFORMAT f = CPriceFormatList::MakeStandardFormat();
        f.name = QString::fromLatin1(name);
        thePriceFormatList.Add(f);
    }
    auto v = view();
    const QComboBox* combo = v->FormattingPage()->FormatCombo();
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown << combo->itemText(i);
    // The name is read from the list, but its place is fixed below: ignoring case, it has to sort
    // between beta and Zed.
    const QString standard = thePriceFormatList.standardFormat()->name;
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), standard,
                                  QStringLiteral("Zed")}));
    EXPECT_EQ(combo->currentText(), price->PriceFormatName());
}

TEST_F(PriceView, AdvancedGivesThePartFacesOnOkOnly)
{
    // The parts are turned as well as the price, so the end of the test can show that fonts coming
    // back from the dialog keep their angle.
    price->angle = 90;
    for (CTextBase& part : price->parts)
        part.SetAngle(90);
    price->Refresh();
    auto v = view();
    CPriceTab1* page = v->TextPage();
    // The parts share one face, so the box starts ticked; clicking it clears it and enables the
    // Advanced button.
    click(page->SingleTypefaceCheck());
    ASSERT_TRUE(page->AdvancedButton()->isEnabled());
    const double points = price->parts[1].GetFont()->GetPointSize();
    const QString before = face(*price, CPriceField::partPrimaryAmount);

    // The dialog gives the primary amount another face, then ends as told.
    QString chosen;
    // Must be called before the click that opens the dialog. The click does not return until the
    // dialog closes, and the timer fires in the dialog's own event loop. chosen is captured by
    // reference and has to outlive the timer; ok is copied, as the parameter is gone by then.
    auto answer = [&chosen](bool ok) {
        QTimer::singleShot(0, [&chosen, ok] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<CPriceFontDlg*>(w)) {
                    // The part comes first, because the face already selected, which otherFace()
                    // avoids, depends on it.
                    d->SelectPart(CPriceField::partPrimaryAmount);
                    CFaceList* faces = d->FaceList();
                    const int item = otherFace(faces);
                    chosen = faces->GetItemText(item);
                    faces->SelectItem(item);
                    // Applied in both runs, so the cancelled one shows that Apply alone does not
                    // reach the element.
                    d->OnApply();
                    if (ok)
                        d->accept();
                    else
                        d->reject();
                }
        });
    };
    answer(false);
    click(page->AdvancedButton());
    // Filled only by the timer's code, so this proves that the dialog really opened and was
    // answered.
    ASSERT_FALSE(chosen.isEmpty());
    EXPECT_EQ(face(*price, CPriceField::partPrimaryAmount), before);

    answer(true);
    click(page->AdvancedButton());
    EXPECT_EQ(face(*price, CPriceField::partPrimaryAmount), chosen);
    EXPECT_EQ(face(*price, CPriceField::partPrimarySymbol), before);
    // Heights are whole numbers, so a size converted to points and back may differ slightly.
    EXPECT_NEAR(price->parts[1].GetFont()->GetPointSize(), points, 0.2);
    for (const CTextBase& part : price->parts)
        EXPECT_EQ(part.GetFont()->GetAngle(), 90);
    // The page's own list follows the primary amount's face, even when the dialog changed it.
    EXPECT_EQ(page->FaceList()->GetItemText(page->FaceList()->GetSelectedItem()), chosen);
}

TEST_F(PriceView, ColoursChosenOnTheFormattingPage)
{
    // Set before the view opens, so that the background and cross-out controls are already in use
    // when their buttons are clicked.
    price->colouredBackground = 1;
    price->crossOut = 1;
    auto v = view();
    v->Tabs()->setCurrentIndex(1);
    CPriceTab2* page = v->FormattingPage();
    // Answers the next colour dialog with a colour.
    auto answer = [](QColor colour) {
        QTimer::singleShot(0, [colour] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QColorDialog*>(w)) {
                    d->setCurrentColor(colour);
                    d->accept();
                }
        });
    };
    // Red sits in the lowest byte: (10, 20, 30) becomes 0x1E140A. The shifts bind tighter than the
    // ors, so no brackets are needed.
    const auto rgb = [](int r, int g, int b) { return COLORREF(r | g << 8 | b << 16); };

    answer(QColor(10, 20, 30));
    click(page->findChild<QPushButton*>(QStringLiteral("textColourSelect")));
    // One text colour serves the whole price, so every part must take it.
    for (const CTextBase& part : price->parts)
        EXPECT_EQ(part.Colour, rgb(10, 20, 30));

    answer(QColor(40, 50, 60));
    click(page->BackgroundSelect());
    EXPECT_EQ(price->backgroundColour, rgb(40, 50, 60));

    answer(QColor(70, 80, 90));
    click(page->CrossOutSelect());
    for (const CLine& line : price->crossOutLines)
        EXPECT_EQ(line.Colour, rgb(70, 80, 90));
}
