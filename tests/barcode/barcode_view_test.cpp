// The barcode property form on the real widgets, offscreen: both pages
// writing into real barcode elements over the real variable list, data graph
// and database link; what the element draws after an edit is read back with
// zxing-cpp.
#include "../model/source_panel_fixture.h"
#include "platform/message_ids.h"
#include "support/barcode_check.h"
#include "test_symbology.h"

#include "barcode/barcode_classes.h"
#include "barcode/barcode_preferences.h"
#include "barcode/barcode_style.h"
#include "barcode/barcode_style_dlg.h"
#include "barcode/barcode_tab1.h"
#include "barcode/barcode_tab2.h"
#include "barcode/barcode_view.h"
#include "model/data_source_panel.h"
#include "model/font_controls.h"
#include "model/preference_service.h"
#include "model/unit_edit.h"
#include "variables/date_time.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using ZXing::BarcodeFormat;

namespace {

// Drives the barcode property form from the widget side and checks three results: the fields of
// the element, the messages shown, and the symbol that is drawn. A test sets up elements with
// addBarcode(), opens the form over one with view(), then clicks, types or chooses in its two
// pages. The tests share global state, such as the element list, the display unit source, the
// preferences and the variable list, so SetUp() and TearDown() must bracket each test. An element
// field set before view() shows in the form at once; a later direct write needs the form to be
// told.
class BarcodeView : public SourcePanelTest
{
protected:
    void SetUp() override
    {
        SourcePanelTest::SetUp();
        // Must come before the first addBarcode(), which asks the factory for an element by its
        // symbology class.
        RegisterBarcodeElementClasses();
        services::setPreferences(&prefs);
    }
    void TearDown() override
    {
        // The inch test installs a global unit source; without this reset the tests after it would
        // read and write inches.
        display_units::SetSource(nullptr);
        theBarcodePreferences = BarcodeElementPreferences();
        // The service holds a bare pointer to a member of this fixture, so it is cleared before
        // the fixture is destroyed.
        services::setPreferences(nullptr);
        SourcePanelTest::TearDown();
    }

    // A barcode of a symbology in the label, showing sample.
    CBarcode* addBarcode(int id, const QString& name, const QString& sample)
    {
        std::unique_ptr<CElement> owned = ElementFactory::create(SymbologyClass(id));
        // The typed pointer is taken while the element is still owned here; the list owns it after
        // the move, and the caller gets a pointer it must not delete.
        auto* b = dynamic_cast<CBarcode*>(owned.get());
        EXPECT_TRUE(b) << id;
        if (!b)
            return nullptr;
        b->Name = name;
        b->Sample = sample;
        // The name and sample are set first, so the bars are built from the final data.
        b->Refresh();
        theElementList.Append(std::move(owned));
        return b;
    }

    static std::unique_ptr<CBarcodeView> view(CBarcode* element)
    {
        // With no parent widget the returned pointer is the sole owner, and the form goes away at
        // the end of the test. The pages are filled by OnInitialUpdate(), so it has to run before
        // a test looks at them.
        auto v = std::make_unique<CBarcodeView>(nullptr, element);
        v->OnInitialUpdate();
        return v;
    }

    // Replaces the edit's text as typing does.
    static void type(QLineEdit* edit, const QString& s)
    {
        edit->setFocus();
        // With the old text selected, the first key replaces it. The keys then arrive one at a
        // time, so the form also sees the unfinished texts: "0.5" passes through "0" and "0.".
        edit->selectAll();
        QTest::keyClicks(edit, s);
    }

    // Answers the next custom-style dialog with a name, or cancels it once
    // it refused the name.
    static void answerStyleDialog(const QString& name)
    {
        // Has to be called before the click that opens the dialog. That click does not return
        // until the dialog closes, so the zero timer fires inside the dialog's own event loop.
        QTimer::singleShot(0, [name] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<CBarcodeStyleDlg*>(w)) {
                    // A null name keeps the text the dialog proposes; an empty but non-null one
                    // would still be written.
                    if (!name.isNull())
                        d->NameEdit()->setText(name);
                    d->accept();
                    // A refused name leaves the dialog open after accept(). It must be closed
                    // here, or the click that opened it would never return.
                    if (d->isVisible())
                        d->reject();
                }
        });
    }

    // Declared ahead of the scope that takes its address: members are destroyed in reverse order,
    // so the printer outlives the scope.
    FakeBarcodePrinter printer;
    PrinterScope scope{&printer};
    PreferenceService prefs;
};

// Uses EXPECT because an ASSERT can't be used in a function that returns a value. On a failed read
// the reader's error is reported and the caller's comparison runs on whatever bytes came back.
QByteArray decoded(const CBarcode& e, BarcodeFormat format)
{
    const auto d = barcode_check::DecodeElement(e, format);
    EXPECT_TRUE(d.ok) << d.error;
    return d.bytes;
}

} // namespace

TEST_F(BarcodeView, TwoTabsFilledFromTheElementAndChangeAsksTheMainWindow)
{
    // Gives the fake printer a native driver for symbology 7, which is what enables the native
    // radio checked below.
    printer.native = {7};
    CBarcode* b = addBarcode(7, QStringLiteral("Barcode1"), QStringLiteral("ABC123"));
    // Positions and heights are stored in tenths of a millimetre: 125 shows as "12.5", 300 as
    // "30.0" and the height 150 as "15.0".
    b->Origin = QPoint(125, 300);
    // The orientation box counts quarter turns, so 90 degrees is index 1.
    b->Orientation = 90;
    b->BarHeight = 150;
    auto v = view(b);
    ASSERT_EQ(v->FormId(), 381);
    ASSERT_EQ(v->Tabs()->count(), 2);
    EXPECT_EQ(v->Tabs()->tabText(0), QStringLiteral("Barcode"));
    EXPECT_EQ(v->Tabs()->tabText(1), QStringLiteral("Formatting"));
    CBarcodeTab1* page = v->BarcodePage();
    EXPECT_TRUE(page->isEnabled());
    // The page of the tab in front is enabled and the other one disabled; the tab change further
    // down swaps them.
    EXPECT_FALSE(v->FormattingPage()->isEnabled());
    EXPECT_EQ(page->NameEdit()->text(), QStringLiteral("Barcode1"));
    EXPECT_EQ(page->SymbolType()->text(), QStringLiteral("Code128 - Auto"));
    EXPECT_EQ(page->DataEdit()->text(), QStringLiteral("ABC123"));
    EXPECT_EQ(page->XEdit()->text(), QStringLiteral("12.5"));
    EXPECT_EQ(page->YEdit()->text(), QStringLiteral("30.0"));
    EXPECT_EQ(page->OrientationCombo()->currentIndex(), 1);
    EXPECT_EQ(v->FormattingPage()->HeightEdit()->text(), QStringLiteral("15.0"));
    EXPECT_TRUE(page->StandardRadio()->isChecked());
    EXPECT_TRUE(page->NativeRadio()->isEnabled());
    // The barcode's sources: no price, GS1 or serial number.
    QStringList types;
    for (int i = 0; i < page->SourcePanel()->TypeCombo()->count(); ++i)
        types << page->SourcePanel()->TypeCombo()->itemText(i);
    EXPECT_EQ(types,
              QStringList({"Fixed", "Keyboard", "Database", "Option List", "Incrementing Number",
                           "Date/Time Stamp", "Combination", "Macro Script", "Another Element"}));
    // Add-ons are for EAN and UPC only.
    for (QRadioButton* r : {page->AddOnNone(), page->AddOnTwo(), page->AddOnFive()})
        EXPECT_FALSE(r->isEnabled());
    EXPECT_TRUE(page->AddOnNone()->isChecked());

    QList<int> sent;
    // The button does not touch the element. It hands a command id to the sender, which is
    // replaced here by one that records it.
    page->SetCommandSender([&sent](int id) { sent << id; });
    QTest::mouseClick(static_cast<QPushButton*>(page->ChangeButton()), Qt::LeftButton);
    EXPECT_EQ(sent, QList<int>{32909});

    v->Tabs()->setCurrentIndex(1);
    EXPECT_FALSE(page->isEnabled());
    EXPECT_TRUE(v->FormattingPage()->isEnabled());

    // The design view moved the element.
    b->Origin = QPoint(0, 45);
    b->BarHeight = 127;
    // Writing the element's fields directly does not reach the edits; this call reads them again,
    // so 45 becomes "4.5" and 127 becomes "12.7".
    v->UpdateGeometry();
    EXPECT_EQ(page->XEdit()->text(), QStringLiteral("0.0"));
    EXPECT_EQ(page->YEdit()->text(), QStringLiteral("4.5"));
    EXPECT_EQ(v->FormattingPage()->HeightEdit()->text(), QStringLiteral("12.7"));
}

TEST_F(BarcodeView, NameDataAndPrintOptionGoIntoTheElement)
{
    // Takes the name that the second barcode is about to ask for.
    addBarcode(7, QStringLiteral("Other"), QStringLiteral("X"));
    CBarcode* b = addBarcode(7, QStringLiteral("Barcode1"), QStringLiteral("ABC123"));
    auto v = view(b);
    CBarcodeTab1* page = v->BarcodePage();

    // Differs from "Other" in case alone, so the refusal shows that names are compared without
    // regard to case. The element keeps its old name.
    paste(page->NameEdit(), QStringLiteral("other"));
    EXPECT_TRUE(messages.ids().contains(63061));
    EXPECT_EQ(b->Name, QStringLiteral("Barcode1"));
    // Typed key by key, so the beginnings "C", "Ca" and so on are names on the way; the last one
    // must be what remains.
    type(page->NameEdit(), QStringLiteral("Carton"));
    EXPECT_EQ(b->Name, QStringLiteral("Carton"));

    type(page->DataEdit(), QStringLiteral("HELLO-42"));
    EXPECT_EQ(b->Sample, QStringLiteral("HELLO-42"));
    // Reading the drawn symbol back shows that the edit rebuilt the bars and did not just store
    // the text.
    EXPECT_EQ(decoded(*b, BarcodeFormat::Code128), QByteArray("HELLO-42"));

    QTest::mouseClick(page->DoNotPrintRadio(), Qt::LeftButton);
    EXPECT_EQ(b->NotPrinted, 1);
    QTest::mouseClick(page->StandardRadio(), Qt::LeftButton);
    EXPECT_EQ(b->NotPrinted, 0);
    EXPECT_EQ(b->NativePrint, 0);
    // No native driver for the symbology on this printer.
    EXPECT_FALSE(page->NativeRadio()->isEnabled());
}

TEST_F(BarcodeView, AddOnRadiosAppendAndCutTheDigits)
{
    // Twelve digits, without the check digit, which the symbol adds itself.
    CBarcode* b = addBarcode(9, QStringLiteral("Ean"), QStringLiteral("501234567890"));
    auto v = view(b);
    CBarcodeTab1* page = v->BarcodePage();
    EXPECT_TRUE(page->AddOnTwo()->isEnabled());

    // The order matters, since each step starts from the sample the one before left. Going from
    // two digits to five replaces the add-on: 12 digits plus 5 make 17, not 14 plus 5.
    const struct
    {
        QRadioButton* radio;
        const char* sample;
        int digits;
    } steps[] = {
        {page->AddOnTwo(), "50123456789012", 2},
        {page->AddOnFive(), "50123456789012345", 5},
        {page->AddOnNone(), "501234567890", 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.sample);
        QTest::mouseClick(s.radio, Qt::LeftButton);
        EXPECT_EQ(b->Sample, QLatin1String(s.sample));
        EXPECT_EQ(page->DataEdit()->text(), QLatin1String(s.sample));
        EXPECT_EQ(b->AddOnDigits, s.digits);
        EXPECT_EQ(bool(b->AddOn), s.digits != 0);
        EXPECT_FALSE(b->IsPlaceholder());
    }
    // The check digit is 0: weighting the twelve digits 1, 3, 1, 3 and so on gives 90, which is
    // already a multiple of ten.
    EXPECT_EQ(decoded(*b, BarcodeFormat::EAN13), QByteArray("5012345678900"));

    // The user took the add-on digits out of the data already: nothing more
    // is cut.
    QTest::mouseClick(page->AddOnTwo(), Qt::LeftButton);
    type(page->DataEdit(), QStringLiteral("501234567890"));
    // Cutting two digits blindly would leave "5012345678"; the data must stay at twelve digits and
    // just the add-on count goes back to 0.
    QTest::mouseClick(page->AddOnNone(), Qt::LeftButton);
    EXPECT_EQ(b->Sample, QStringLiteral("501234567890"));
    EXPECT_EQ(b->AddOnDigits, 0);
}

TEST_F(BarcodeView, OriginAndOrientationInDisplayUnits)
{
    CBarcode* b = addBarcode(7, QStringLiteral("Barcode1"), QStringLiteral("TURN"));
    b->Origin = QPoint(100, 200);
    auto v = view(b);
    CBarcodeTab1* page = v->BarcodePage();
    // The edit puts the missing zero in front. Half a millimetre is stored as 5, and the other
    // coordinate stays at 200.
    type(page->XEdit(), QStringLiteral(".5"));
    EXPECT_EQ(page->XEdit()->text(), QStringLiteral("0.5"));
    EXPECT_EQ(b->Origin, QPoint(5, 200));

    page->OrientationCombo()->setCurrentIndex(3);
    // Qt sends activated() for a user's choice but not for setCurrentIndex(), so the test sends it
    // to stand in for the click.
    emit page->OrientationCombo()->activated(3);
    EXPECT_EQ(b->Orientation, 270);
    EXPECT_EQ(decoded(*b, BarcodeFormat::Code128), QByteArray("TURN"));

    // Switches the display to inches before the second form is opened, so that form gets its
    // captions and values in the new unit.
    display_units::SetSource([] { return 1; });
    auto inches = view(b);
    EXPECT_EQ(inches->BarcodePage()->XUnit()->text(), QStringLiteral("inches"));
    type(inches->BarcodePage()->YEdit(), QStringLiteral("1"));
    // One inch is 25.4 mm, stored as 254 tenths.
    EXPECT_EQ(b->Origin, QPoint(5, 254));
    CBarcodeTab2* formatting = inches->FormattingPage();
    EXPECT_EQ(formatting->HeightUnit()->text(), QStringLiteral("inches"));
    // The height box is on the page that is disabled until its tab is in front.
    inches->Tabs()->setCurrentIndex(1);
    // Typed on its way through "0" and "0.".
    type(formatting->HeightEdit(), QStringLiteral("0.5"));
    // Half an inch is 12.7 mm, stored as 127.
    EXPECT_EQ(b->BarHeight, 127);
    // "0" alone is below the smallest height, so an empty list shows that the range is not
    // complained about while typing goes on.
    EXPECT_TRUE(messages.empty());
    // Outside 0.01 to 60 inches, or not a number: refused when the box is
    // left, naming the range it takes; the height stays and shows again.
    for (const char* refused : {"61", "0.001", "0", "abc", ""}) {
        SCOPED_TRACE(refused);
        // Emptied in each round, so the single message counted below belongs to this text.
        messages.messages.clear();
        paste(formatting->HeightEdit(), QLatin1String(refused));
        EXPECT_TRUE(messages.messages.isEmpty());
        emit formatting->HeightEdit()->editingFinished();
        EXPECT_EQ(b->BarHeight, 127);
        // An ASSERT, because the next line reads the first message and there has to be one.
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_EQ(messages.messages[0].text, CUnitEdit::RangeMessage(0.01, 60));
        EXPECT_EQ(formatting->HeightEdit()->text(), QStringLiteral("0.50"));
    }
}

TEST_F(BarcodeView, SourceChangesAndTheirRefusals)
{
    CBarcode* b = addBarcode(7, QStringLiteral("Barcode1"), QStringLiteral("ABC"));
    // Set before the form opens, so there is a source other than fixed data to fall back to when a
    // choice is refused.
    b->DataSource = SourceKeyboard;
    auto v = view(b);
    CDataSourcePanel* p = v->BarcodePage()->SourcePanel();

    // With this kind of link the next choice is refused: the message appears, the box goes back to
    // "Keyboard" and the element keeps its source.
    theDatabaseLink.LinkType = LINK_DATA_STORE;
    choose(p->TypeCombo(), 63086);
    EXPECT_EQ(messages.ids(), QList<int>{63081});
    EXPECT_EQ(p->TypeCombo()->currentText(), QStringLiteral("Keyboard"));
    EXPECT_EQ(b->DataSource, SourceKeyboard);

    // No other element takes variable data.
    messages.messages.clear();
    choose(p->TypeCombo(), 63126);
    EXPECT_EQ(messages.ids(), QList<int>{63082});
    EXPECT_EQ(b->DataSource, SourceKeyboard);

    // Data that must be entered has no use for a default, so requiring it clears the sample option
    // and locks its box.
    QTest::mouseClick(p->MustEnterCheck(), Qt::LeftButton);
    EXPECT_EQ(b->MustEnterData, 1);
    EXPECT_FALSE(p->UseSampleCheck()->isChecked());
    EXPECT_FALSE(p->UseSampleCheck()->isEnabled());
    EXPECT_EQ(b->UseSampleData, 0);

    // Bears the barcode's own name, and choosing the incrementing number source then picks it. The
    // change also sets the start-of-batch option and clears the entry requirement made above.
    addVariable(CVariable::kindIncNumber, QStringLiteral("Barcode1"));
    choose(p->TypeCombo(), 63122);
    EXPECT_EQ(b->DataSource, SourceIncrementingNumber);
    EXPECT_EQ(b->SourceName, QStringLiteral("Barcode1"));
    EXPECT_EQ(b->StartDataOnly, 1);
    EXPECT_EQ(b->MustEnterData, 0);
    EXPECT_EQ(b->UseSampleData, 0);
    EXPECT_TRUE(p->StartOfBatchCheck()->isChecked());
}

TEST_F(BarcodeView, ADateTimeSourceShowsItsTimeButLeavesTheSample)
{
    auto stamp = std::make_unique<CDateTime>();
    stamp->Name = QStringLiteral("Stamp");
    // A format of the year alone gives a text that the test can work out for itself.
    stamp->format = QStringLiteral("%Y");
    // Kept because ownership moves to the variable list on the next line, while the data graph
    // still has to be given the variable.
    CDateTime* s = stamp.get();
    ASSERT_TRUE(variables.Add(std::move(stamp)));
    theDataNodeMap.AddVariable(s, true);
    CBarcode* b = addBarcode(7, QStringLiteral("Barcode1"), QStringLiteral("ABC"));
    auto v = view(b);
    choose(v->BarcodePage()->SourcePanel()->TypeCombo(), 63123);
    EXPECT_EQ(b->DataSource, SourceDateTime);
    EXPECT_EQ(v->BarcodePage()->DataEdit()->text(), QString::number(QDate::currentDate().year()));
    // The time is shown in the data box but not stored, so the typed sample is still there if the
    // source is changed back.
    EXPECT_EQ(b->Sample, QStringLiteral("ABC"));
}

TEST_F(BarcodeView, CheckAndHumanReadableBoxesFollowTheRow)
{
    // Each row gives the element's text setting and the box states expected from it. The MSI row
    // has no text, so there is nowhere to show a check character and that box is off although the
    // element asks for it. Postnet has its text switched on and still gets no font controls.
    const struct
    {
        int id;
        const char* sample;
        int human;
        bool calcEnabled, calcChecked, includeEnabled, includeChecked, fontsEnabled;
    } rows[] = {
        {2, "CODE93", 1, false, true, false, false, true}, // Code 93: check always, hidden
        {0, "CODE39", 1, true, true, true, true, true},    // Code 39: all optional
        {20, "1234", 0, true, true, false, false, false},  // MSI without text
        {12, "12345", 1, true, true, false, false, false}, // Postnet: no text at all
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        CBarcode* b = addBarcode(r.id, QStringLiteral("B%1").arg(r.id), QLatin1String(r.sample));
        // Both options are on for every row, so a box that shows unchecked is the page's decision
        // and not the element's value.
        b->GenerateCheck = 1;
        b->ShowCheck = 1;
        b->HumanReadable = r.human;
        auto v = view(b);
        v->Tabs()->setCurrentIndex(1);
        CBarcodeTab2* page = v->FormattingPage();
        EXPECT_EQ(page->CalculateCheck()->isEnabled(), r.calcEnabled);
        EXPECT_EQ(page->CalculateCheck()->isChecked(), r.calcChecked);
        EXPECT_EQ(page->IncludeCheck()->isEnabled(), r.includeEnabled);
        EXPECT_EQ(page->IncludeCheck()->isChecked(), r.includeChecked);
        EXPECT_EQ(page->ShowHumanReadable()->isEnabled(), r.id != 12);
        // The casts give the list one element type; the controls are of different widget classes.
        for (QWidget* w :
             {static_cast<QWidget*>(page->FaceList()), static_cast<QWidget*>(page->SizeCombo()),
              static_cast<QWidget*>(page->FontStyleCombo()),
              static_cast<QWidget*>(page->HorzCombo()), static_cast<QWidget*>(page->VertCombo())})
            EXPECT_EQ(w->isEnabled(), r.fontsEnabled) << w->objectName().toStdString();
        // Postnet's height is the symbology's.
        EXPECT_EQ(page->HeightEdit()->isEnabled(), r.id != 12);
    }
}

TEST_F(BarcodeView, DataConstraintsOnlyForSourcedDataAndLengthResetsTheOtherSide)
{
    CBarcode* b = addBarcode(7, QStringLiteral("Barcode1"), QStringLiteral("ABC"));
    // Rules are put on the element while its data is fixed, to show that opening the page neither
    // displays nor erases them.
    b->Filter = FilterNumeric;
    b->Prefix = QStringLiteral("P");
    b->LengthRule = LengthFixed;
    b->LengthLimit = 6;
    b->Truncation = TruncateRight;
    b->Padding = PadLeft;
    auto v = view(b);
    v->Tabs()->setCurrentIndex(1);
    CBarcodeTab2* page = v->FormattingPage();
    // Fixed data: the page shows no rules and offers none; the element's
    // stay.
    EXPECT_FALSE(page->FilterCombo()->isEnabled());
    EXPECT_FALSE(page->LengthCombo()->isEnabled());
    EXPECT_EQ(page->FilterCombo()->currentIndex(), FilterNone);
    EXPECT_TRUE(page->PrefixEdit()->text().isEmpty());
    EXPECT_EQ(b->Filter, FilterNumeric);
    EXPECT_EQ(b->LengthRule, LengthFixed);

    v->Tabs()->setCurrentIndex(0);
    // Leaves fixed data for another source, after which the rules can be edited.
    choose(v->BarcodePage()->SourcePanel()->TypeCombo(), 63085);
    v->Tabs()->setCurrentIndex(1);
    EXPECT_TRUE(page->FilterCombo()->isEnabled());
    EXPECT_TRUE(page->LengthCombo()->isEnabled());

    // A fixed length can meet data that is too long or too short, so both truncation and padding
    // are open to choice.
    choose(page->LengthCombo(), QStringLiteral("Fixed"));
    choose(page->TruncateCombo(), QStringLiteral("Right"));
    choose(page->PadCombo(), QStringLiteral("Left"));
    EXPECT_EQ(b->Truncation, TruncateRight);
    EXPECT_EQ(b->Padding, PadLeft);
    // Asks whether the box would show if the page did, so the answer does not depend on the window
    // being on screen.
    EXPECT_TRUE(page->UsingEdit()->isVisibleTo(page));

    // Under a maximum, data can only be too long. Padding is reset and locked, and truncation
    // stays available.
    choose(page->LengthCombo(), QStringLiteral("Maximum"));
    EXPECT_EQ(page->AtLabel()->text(), QStringLiteral("&Is"));
    EXPECT_FALSE(page->PadCombo()->isEnabled());
    EXPECT_TRUE(page->TruncateCombo()->isEnabled());
    EXPECT_EQ(b->Padding, PadNone);

    // The opposite case: data can only be too short, so truncation is reset in the box and in the
    // element too.
    choose(page->LengthCombo(), QStringLiteral("Minimum"));
    EXPECT_EQ(page->TruncateCombo()->currentIndex(), TruncateNone);
    EXPECT_EQ(b->Truncation, TruncateNone);
    EXPECT_FALSE(page->TruncateCombo()->isEnabled());

    // Later "Fixed" brings back neither old value.
    choose(page->LengthCombo(), QStringLiteral("Fixed"));
    EXPECT_EQ(page->AtLabel()->text(), QStringLiteral("&At"));
    EXPECT_EQ(b->Truncation, TruncateNone);
    EXPECT_EQ(b->Padding, PadNone);

    choose(page->FilterCombo(), QStringLiteral("Custom"));
    EXPECT_TRUE(page->AllowEdit()->isVisibleTo(page));
    EXPECT_EQ(b->Filter, FilterCustom);
}

TEST_F(BarcodeView, PointSizeReachesEveryRunAndHeightIsStoredInTenths)
{
    CBarcode* b = addBarcode(0, QStringLiteral("Barcode1"), QStringLiteral("CODE39"));
    b->HumanReadable = 1;
    // Builds the element again with its text switched on, so that the text runs checked below
    // exist.
    b->Refresh();
    auto v = view(b);
    v->Tabs()->setCurrentIndex(1);
    CBarcodeTab2* page = v->FormattingPage();
    EXPECT_EQ(page->FontNote()->text(), platform::StringTable::text(msg::kTrueTypeNote));

    // The size is typed into the box's inner edit rather than picked from the list, so it arrives
    // as "1" and then "14".
    page->SizeCombo()->setFocus();
    page->SizeCombo()->lineEdit()->selectAll();
    QTest::keyClicks(page->SizeCombo()->lineEdit(), QStringLiteral("14"));
    // The text may consist of several runs with a font each, and the new size has to reach all of
    // them. The small tolerance allows for rounding in the font's size.
    for (const CTextBase& run : b->Runs)
        EXPECT_NEAR(run.GetFont()->GetPointSize(), 14.0, 0.05);

    type(page->HeightEdit(), QStringLiteral("12.7"));
    EXPECT_EQ(b->BarHeight, 127);
    // With its mod-43 check character.
    EXPECT_EQ(decoded(*b, BarcodeFormat::Code39), QByteArray("CODE39W"));

    // The check character goes out of the symbol.
    QTest::mouseClick(page->CalculateCheck(), Qt::LeftButton);
    // With no check character in the symbol there is none to show in the text, so the include box
    // is locked as well.
    EXPECT_EQ(b->GenerateCheck, 0);
    EXPECT_FALSE(page->IncludeCheck()->isEnabled());
    // The W is gone. It came from the character values 12, 24, 13, 14, 3 and 9, whose sum 75
    // leaves 32 when divided by 43, and 32 stands for W.
    EXPECT_EQ(decoded(*b, BarcodeFormat::Code39), QByteArray("CODE39"));
}

TEST_F(BarcodeView, NewStyleIsAddedAndSelectedAndEditedStyleRebuildsItsBarcodes)
{
    CBarcode* b = addBarcode(7, QStringLiteral("Barcode1"), QStringLiteral("ABC123"));
    CBarcode* other = addBarcode(7, QStringLiteral("Barcode2"), QStringLiteral("XYZ"));
    auto v = view(b);
    v->Tabs()->setCurrentIndex(1);
    CBarcodeTab2* page = v->FormattingPage();
    EXPECT_TRUE(page->NewStyleButton()->isEnabled());
    EXPECT_FALSE(page->EditStyleButton()->isEnabled());
    // Later counts are compared with this one, so the test does not depend on how many styles come
    // built in.
    const int builtIn = page->StyleCombo()->count();
    EXPECT_EQ(page->StyleCombo()->currentText(), QStringLiteral("Standard"));
    EXPECT_EQ(page->StyleDescription()->text(),
              QStringLiteral("13 mil X Dimension (standard for Code128)"));

    // A built-in style of the family: the bars are built again to its size.
    const int standardWidth = b->Bitmap.Width();
    choose(page->StyleCombo(), QStringLiteral("Low density"));
    EXPECT_EQ(b->StyleName, QStringLiteral("Low density"));
    EXPECT_GT(b->Bitmap.Width(), standardWidth);
    EXPECT_EQ(page->StyleDescription()->text(), QStringLiteral("20 mil X Dimension"));
    EXPECT_EQ(decoded(*b, BarcodeFormat::Code128), QByteArray("ABC123"));
    choose(page->StyleCombo(), QStringLiteral("Standard"));
    // Back at the standard style the bars must have their first width again; it is also the
    // measure for the edited style at the end.
    const int narrowWidth = b->Bitmap.Width();
    EXPECT_EQ(narrowWidth, standardWidth);

    // A name the family has is refused; the dialog is then cancelled.
    answerStyleDialog(QStringLiteral("Standard"));
    page->NewStyleButton()->click();
    EXPECT_TRUE(messages.ids().contains(63158));
    EXPECT_EQ(page->StyleCombo()->count(), builtIn);

    // Queued before the click, as the click waits for the dialog.
    answerStyleDialog(QStringLiteral("Wide"));
    page->NewStyleButton()->click();
    ASSERT_EQ(page->StyleCombo()->count(), builtIn + 1);
    EXPECT_EQ(page->StyleCombo()->currentText(), QStringLiteral("Wide"));
    EXPECT_EQ(b->StyleName, QStringLiteral("Wide"));
    tagBARCODESTYLE* wide = theBarcodeStyleList.Find(QStringLiteral("Wide"), FamilyModular);
    ASSERT_TRUE(wide);
    // The element must point at the very entry in the list, not just carry the same name.
    EXPECT_EQ(b->StylePtr, wide);
    EXPECT_TRUE(page->EditStyleButton()->isEnabled());

    other->StyleName = QStringLiteral("Wide");
    // Setting the name alone does not change the style in use: this finds the entry for the name,
    // and Refresh() then builds the bars with it.
    other->LookupStyle();
    other->Refresh();
    const int otherWidth = other->Bitmap.Width();

    // Twice the module width rebuilds both barcodes wider.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<CBarcodeStyleDlg*>(w)) {
                d->XDimensionEdit()->setText(
                    QString::number(CBarcodeStyleDlg::ReadNumber(d->XDimensionEdit()->text()) * 2));
                d->accept();
            }
    });
    // The form shows just the first barcode, yet the second one uses the same style and must grow
    // too. Both are decoded afterwards to show that the wider bars still read.
    page->EditStyleButton()->click();
    EXPECT_GT(b->Bitmap.Width(), narrowWidth);
    EXPECT_GT(other->Bitmap.Width(), otherWidth);
    EXPECT_EQ(decoded(*b, BarcodeFormat::Code128), QByteArray("ABC123"));
    EXPECT_EQ(decoded(*other, BarcodeFormat::Code128), QByteArray("XYZ"));
}

TEST_F(BarcodeView, TheSourceNameListIsSortedAndANewVariableTakesItsPlace)
{
    // Added out of order and in mixed case: a plain character comparison would put "alpha" last,
    // after "Zeta".
    for (const char* name : {"Zeta", "alpha", "Mid"})
        addVariable(CVariable::kindOptionList, QLatin1String(name));
    CBarcode* b = addBarcode(7, QStringLiteral("Barcode1"), QStringLiteral("ABC"));
    auto v = view(b);
    CDataSourcePanel* p = v->BarcodePage()->SourcePanel();
    // Reads the box anew at each call, because the button below changes its contents.
    const auto listed = [p] {
        QStringList names;
        for (int i = 0; i < p->NameCombo()->count(); ++i)
            names << p->NameCombo()->itemText(i);
        return names;
    };
    choose(p->TypeCombo(), 63121);
    EXPECT_EQ(listed(), QStringList({"alpha", "Mid", "Zeta"}));
    // No variable bears the barcode's name yet, so the first in the list is taken.
    EXPECT_EQ(b->SourceName, QStringLiteral("alpha"));

    ASSERT_TRUE(p->NewButton()->isVisibleTo(p));
    // Makes a variable named after the barcode, puts it in its sorted place between "alpha" and
    // "Mid", and selects it as the element's source.
    p->NewButton()->click();
    EXPECT_EQ(listed(), QStringList({"alpha", "Barcode1", "Mid", "Zeta"}));
    EXPECT_EQ(p->NameCombo()->currentText(), QStringLiteral("Barcode1"));
    EXPECT_EQ(b->SourceName, QStringLiteral("Barcode1"));
}
