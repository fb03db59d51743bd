// The box form on the real widgets, offscreen: geometry typed in display
// units, the corner and print controls of boxes and ellipses, and the
// data-source panel on the form.
#include "source_panel_fixture.h"
#include "test_shapes.h"

#include "model/box_view.h"
#include "model/unit_edit.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <algorithm>

namespace {

// Each test starts with a fresh box, opens a form on it with view(), works the widgets and then
// checks the element's fields, or sets fields first and checks the widgets. The native driver is
// set to null before and after each test, so the print controls start without one unless a test
// installs its own.
class BoxView : public SourcePanelTest
{
protected:
    void SetUp() override
    {
        SourcePanelTest::SetUp();
        RegisterModelElementClasses();
        setNativeDriver(nullptr);
        box = addBox<CBox>(QStringLiteral("Box1"));
    }
    void TearDown() override
    {
        setNativeDriver(nullptr);
        SourcePanelTest::TearDown();
    }

    // A 30 x 10 mm shape with corner 0 at (10 mm, 10 mm).
    template <class T> T* addBox(const QString& name)
    {
        T* b = addElement<T>(name);
        // The model counts in tenths of a millimetre: 400 - 100 = 300 is the width of 30.0 mm and
        // 200 - 100 = 100 the height of 10.0 mm. Tests that expect "30.0", 300 or corner (100,
        // 100) rest on these numbers.
        b->SetRect(nullptr, platform::Rect(100, 100, 400, 200));
        return b;
    }

    // Runs the initial update by hand, so fields set on the element before this call are what the
    // form shows first. The caller owns the form, while the element is only borrowed.
    std::unique_ptr<CBoxView> view(CBox* element)
    {
        auto v = std::make_unique<CBoxView>(nullptr, element);
        v->OnInitialUpdate();
        return v;
    }

    // Replaces the edit's text as typing does.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        // With the old text selected the first key replaces it; otherwise the keys would be mixed
        // into a text such as "30.0".
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // Borrowed from addElement in SetUp and not deleted here.
    CBox* box = nullptr;
};

} // namespace

TEST_F(BoxView, FillsTheFormFromTheBox)
{
    // Thickness is a length, so 5 tenths show as "0.5". The corner radius is a percentage from 0
    // to 100, and its 25 reaches the spin box unscaled.
    box->Thickness = 5;
    box->CornerType = BoxCornerRounded;
    box->CornerRadius = 25;
    auto v = view(box);
    EXPECT_EQ(v->NameEdit()->text(), QStringLiteral("Box1"));
    EXPECT_EQ(v->WidthEdit()->text(), QStringLiteral("30.0"));
    EXPECT_EQ(v->HeightEdit()->text(), QStringLiteral("10.0"));
    EXPECT_EQ(v->OriginXEdit()->text(), QStringLiteral("10.0"));
    EXPECT_EQ(v->ThicknessEdit()->text(), QStringLiteral("0.5"));
    EXPECT_EQ(v->CornerRadiusSpin()->minimum(), 0);
    EXPECT_EQ(v->CornerRadiusSpin()->maximum(), 100);
    EXPECT_EQ(v->CornerRadiusSpin()->value(), 25);
    EXPECT_TRUE(v->CornerRadiusSpin()->isEnabled());
    // The form is never shown, so isVisible() would be false for every widget. isVisibleTo() asks
    // whether the control would appear if the form did.
    EXPECT_FALSE(v->FillSwatchControl()->isVisibleTo(v.get()));
    EXPECT_EQ(v->SourcePanel()->TypeCombo()->count(), 8);

    // The radius means something for rounded corners only, so choosing Square has to disable the
    // spin box as well as change the element.
    choose(v->CornerTypeCombo(), QStringLiteral("Square"));
    EXPECT_EQ(box->CornerType, BoxCornerSquare);
    EXPECT_FALSE(v->CornerRadiusSpin()->isEnabled());
    v->FillCheck()->click();
    EXPECT_EQ(box->Fill, 1);
    EXPECT_TRUE(v->FillSwatchControl()->isVisibleTo(v.get()));
}

TEST_F(BoxView, ALeadingPointInWidthBecomesZeroPoint)
{
    auto v = view(box);
    type(v->WidthEdit(), QStringLiteral(".5"));
    EXPECT_EQ(v->WidthEdit()->text(), QStringLiteral("0.5"));
    // 0.5 mm is 5 tenths. Height and corner 0 must stay put, since a new width moves only the far
    // side.
    EXPECT_EQ(box->OwnWidth(), 5);
    EXPECT_EQ(box->OwnHeight(), 100);
    EXPECT_EQ(box->Corners[0], QPoint(100, 100));
}

TEST_F(BoxView, AQuarterTurnKeepsCornerZeroAndLiesDownAndLeft)
{
    auto v = view(box);
    choose(v->OrientationCombo(), QStringLiteral("90") + QChar(0x00B0));
    EXPECT_EQ(box->Orientation, 90);
    EXPECT_EQ(box->Corners[0], QPoint(100, 100));
    // The bounds start at plus and minus 1048576, far outside these coordinates, so the first
    // corner replaces all four.
    int minX = 1 << 20, maxX = -minX, minY = minX, maxY = -minX;
    for (const QPoint& c : box->Corners) {
        minX = std::min(minX, c.x());
        maxX = std::max(maxX, c.x());
        minY = std::min(minY, c.y());
        maxY = std::max(maxY, c.y());
    }
    // Width 30 mm along y downwards, height 10 mm along x to the left.
    EXPECT_EQ(minX, 0);
    EXPECT_EQ(maxX, 100);
    EXPECT_EQ(minY, 100);
    EXPECT_EQ(maxY, 400);
    // Own sizes run along the shape's sides, not the page axes: the bounds are now 100 wide and
    // 300 tall, yet the width is still 300.
    EXPECT_EQ(box->OwnWidth(), 300);
    EXPECT_EQ(box->OwnHeight(), 100);
    // The form reads the same size back.
    v->UpdateGeometry();
    EXPECT_EQ(v->WidthEdit()->text(), QStringLiteral("30.0"));
    EXPECT_EQ(v->HeightEdit()->text(), QStringLiteral("10.0"));
}

TEST_F(BoxView, InchesAreTakenBackToTenths)
{
    // Set before the form is built, so that its labels and edits start in inches. One inch is 25.4
    // mm, hence the 254 tenths below.
    display_units::SetSource([] { return 1; });
    auto v = view(box);
    EXPECT_EQ(v->UnitLabels()[0]->text(), QStringLiteral("inches"));
    type(v->HeightEdit(), QStringLiteral("1"));
    EXPECT_EQ(box->OwnHeight(), 254);
    // The unit source is shared, so leaving it set would put later tests in inches. A failed
    // EXPECT does not end the test, so this line is still reached.
    display_units::SetSource(nullptr);
}

TEST_F(BoxView, AnEllipseNeverEnablesNative)
{
    // Declared before the scope that takes its address, so it is destroyed after it.
    RecordingDriver driver;
    DriverScope scope(&driver);
    box->NativePrint = 1;
    CEllipse* ellipse = addBox<CEllipse>(QStringLiteral("Ellipse1"));
    // Both shapes ask for native printing, so the difference below comes from the kind of shape
    // and not from the flag.
    ellipse->NativePrint = 1;

    auto boxForm = view(box);
    EXPECT_TRUE(boxForm->NativeRadio()->isEnabled());
    EXPECT_TRUE(boxForm->NativeRadio()->isChecked());
    EXPECT_TRUE(boxForm->CornerTypeCombo()->isVisibleTo(boxForm.get()));

    auto form = view(ellipse);
    EXPECT_FALSE(form->NativeRadio()->isEnabled());
    EXPECT_FALSE(form->NativeRadio()->isChecked());
    EXPECT_TRUE(form->StandardRadio()->isChecked());
    // A braced list in a range for needs a single element type, hence the casts to QWidget.
    for (QWidget* w : {static_cast<QWidget*>(form->CornerTypeLabel()),
                       static_cast<QWidget*>(form->CornerTypeCombo()),
                       static_cast<QWidget*>(form->CornerRadiusLabel()),
                       static_cast<QWidget*>(form->CornerRadiusSpin()),
                       static_cast<QWidget*>(form->PercentLabel())})
        EXPECT_FALSE(w->isVisibleTo(form.get()));

    // Without native boxes on the printer the box form disables it too.
    driver.boxes = false;
    auto plain = view(box);
    EXPECT_FALSE(plain->NativeRadio()->isEnabled());
    EXPECT_TRUE(plain->StandardRadio()->isChecked());
}

TEST_F(BoxView, ARenameFollowsIntoTheGraphAndTheStoreColumn)
{
    box->DataSource = SourceKeyboard;
    // A fixed element has no node, so the box gets a source and enters the graph before the
    // rename.
    theDataNodeMap.UpdateElement(box, box->Name);
    CTestShape* reader =
        addElement(QStringLiteral("Reader"), SourceElement, QStringLiteral("Box1"));
    auto v = view(box);
    paste(v->NameEdit(), QStringLiteral("Frame"));
    EXPECT_EQ(box->Name, QStringLiteral("Frame"));
    EXPECT_NE(theDataNodeMap.Lookup(CDataNodeMap::ElementKey(QStringLiteral("Frame"))), nullptr);
    EXPECT_EQ(theDataNodeMap.Lookup(CDataNodeMap::ElementKey(QStringLiteral("Box1"))), nullptr);
    EXPECT_EQ(reader->SourceName, QStringLiteral("Frame"));
    // Stops the test here if nothing was recorded, because back() on an empty vector is undefined.
    ASSERT_FALSE(link.storeColumns.empty());
    EXPECT_EQ(link.storeColumns.back(),
              std::make_pair(QStringLiteral("Frame"), QStringLiteral("Box1")));
    // The panel must move on to the new name too, or a later rename would start from "Box1".
    EXPECT_EQ(v->SourcePanel()->PreviousName(), QStringLiteral("Frame"));

    // A refused name touches neither.
    const size_t calls = link.storeColumns.size();
    // "Reader" already belongs to another element.
    paste(v->NameEdit(), QStringLiteral("Reader"));
    EXPECT_EQ(box->Name, QStringLiteral("Frame"));
    EXPECT_EQ(link.storeColumns.size(), calls);
    EXPECT_EQ(messages.ids().back(), 63061);
}

TEST_F(BoxView, IncrementingNumberOnTheBoxSetsStartOfBatch)
{
    box->DataSource = SourceKeyboard;
    // Both flags start at 1 so that the test can see the choice clear them.
    box->MustEnterData = 1;
    box->UseSampleData = 1;
    addVariable(CVariable::kindIncNumber, QStringLiteral("Counter"));
    auto v = view(box);
    CDataSourcePanel* p = v->SourcePanel();
    choose(p->TypeCombo(), 63122);
    EXPECT_EQ(box->DataSource, SourceIncrementingNumber);
    EXPECT_EQ(box->StartDataOnly, 1);
    EXPECT_EQ(box->MustEnterData, 0);
    EXPECT_EQ(box->UseSampleData, 0);
    EXPECT_TRUE(p->StartOfBatchCheck()->isChecked());
    EXPECT_FALSE(p->MustEnterCheck()->isChecked());
    EXPECT_FALSE(p->UseSampleCheck()->isChecked());
}

TEST_F(BoxView, DatabaseWithoutSupportIsRefusedOnTheBox)
{
    link.canConnect = false;
    auto v = view(box);
    choose(v->SourcePanel()->TypeCombo(), 63086);
    EXPECT_EQ(messages.ids(), QList<int>{63080});
    // The combo has to go back as well, or the form would show a source the element does not have.
    EXPECT_EQ(v->SourcePanel()->TypeCombo()->currentText(), QStringLiteral("Fixed"));
    EXPECT_EQ(box->DataSource, SourceFixed);
}
