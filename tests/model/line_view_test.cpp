// The line's property form on the real widgets, offscreen: what the user
// types reaches the line in tenths of a millimetre, in either display unit.
#include "test_shapes.h"

#include "../support/message_capture.h"

#include "model/line_view.h"
#include "model/unit_edit.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {

// Display units as the designer's layout aids give them.
struct UnitsGuide
{
    // 0 shows millimetres and 1 inches; the line itself keeps tenths of a millimetre either way.
    int units = 0;
};

// Replaces the edit's text as typing does (textEdited follows).
void type(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    // keyClicks sends nothing for an empty text, so the selected text is removed with Delete.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
}

// Replaces the edit's text at once, as pasting does.
void paste(QLineEdit* edit, const QString& text)
{
    // Used where the texts on the way would count: typing 1501 would store 1, 15 and 150 before
    // the refusal.
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        edit->del();
    else
        edit->insert(text);
}

// Answers the next colour dialog with a colour, or cancels it.
void answerColourDialog(std::optional<QColor> colour)
{
    // The dialog runs its own event loop and blocks the click that opened it, so the answer has to
    // be queued beforehand; the timer fires inside that loop. The colour is captured by value
    // because this function has returned by then.
    QTimer::singleShot(0, [colour] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (colour) {
            dialog->setCurrentColor(*colour);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
}

} // namespace

// Runs the form against one level line, 50 mm long from (10, 10) mm. The element list owns the
// line and the fixture owns the form.
class LineView : public ShapeTest
{
protected:
    void SetUp() override
    {
        ShapeTest::SetUp();
        // The lambda reads guide at each call, so open can switch the unit. It holds this, so
        // TearDown has to remove it.
        display_units::SetSource([this] { return guide.units; });
        auto owned = std::make_unique<CLine>();
        line = owned.get();
        line->Start = {100, 100};
        line->End = {600, 100};
        line->Thickness = 10;
        line->Name = QStringLiteral("Line1");
        theElementList.Append(std::move(owned));
    }
    void TearDown() override
    {
        // The form goes first, while the line and the unit source it works with still exist.
        view.reset();
        display_units::SetSource(nullptr);
        ShapeTest::TearDown();
    }
    // The form on the line, shown, as the frame opens it.
    CLineView& open(int units = 0)
    {
        // The unit is set before the form fills its edits. A second call deletes the form of the
        // first, so references from earlier calls are dead after it.
        guide.units = units;
        view = std::make_unique<CLineView>(nullptr, line);
        view->OnInitialUpdate();
        view->show();
        return *view;
    }

    UnitsGuide guide;
    CLine* line = nullptr;
    std::unique_ptr<CLineView> view;
};

TEST_F(LineView, OpensWithTheLineInEitherUnit)
{
    line->Thickness = 23;
    CLineView& v = open(0);
    EXPECT_EQ(v.StartXEdit()->text(), "10.0");
    EXPECT_EQ(v.EndXEdit()->text(), "60.0");
    EXPECT_EQ(v.LengthEdit()->text(), "50.0");
    EXPECT_EQ(v.ThicknessEdit()->text(), "2.3");
    EXPECT_EQ(v.AngleEdit()->text(), "0");
    EXPECT_EQ(v.NameEdit()->text(), "Line1");
    for (QLabel* unit : v.UnitLabels())
        EXPECT_EQ(unit->text(), "mm");

    CLineView& inches = open(1);
    // 100 / 254 is 0.394 and 500 / 254 is 1.969; inches show two decimals, millimetres one.
    EXPECT_EQ(inches.StartXEdit()->text(), "0.39");
    EXPECT_EQ(inches.LengthEdit()->text(), "1.97");
    for (QLabel* unit : inches.UnitLabels())
        EXPECT_EQ(unit->text(), "inches");
}

TEST_F(LineView, InchesStartXOfOneIs254Tenths)
{
    CLineView& v = open(1);
    type(v.StartXEdit(), QStringLiteral("1"));
    EXPECT_EQ(line->Start.x(), 254);
}

TEST_F(LineView, AngleTurnsTheEndAboutTheStart)
{
    struct Case
    {
        const char* angle;
        QPoint end;
    };
    // 50 mm from (10, 10) mm; y grows downwards.
    const Case cases[] = {
        {"0", {600, 100}}, {"90", {100, 600}}, {"180", {-400, 100}}, {"270", {100, -400}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        line->Start = {100, 100};
        line->End = {600, 100};
        CLineView& v = open();
        // 180 arrives as 1, 18 and 180, so the line turns three times; the end must still land 500
        // units from the start, without drift from rounding.
        type(v.AngleEdit(), QString::fromLatin1(c.angle));
        EXPECT_EQ(line->Start, QPoint(100, 100));
        EXPECT_EQ(line->End, c.end);
    }
}

TEST_F(LineView, NegativeLengthTurnsTheLineHalfATurn)
{
    line->End = {100, 600}; // 50 mm straight down
    CLineView& v = open();
    // The end above the start shows that the turn is not repeated: -5 is handled before -50, and
    // turning an already turned line would put the end below again.
    type(v.LengthEdit(), QStringLiteral("-50"));
    EXPECT_EQ(line->Start, QPoint(100, 100));
    EXPECT_EQ(line->End, QPoint(100, -400));
    EXPECT_EQ(v.EndYEdit()->text(), "-40.0");
}

TEST_F(LineView, TypedPointSetsLengthAndAngle)
{
    CLineView& v = open();
    type(v.EndYEdit(), QStringLiteral("60"));
    EXPECT_EQ(line->End, QPoint(600, 600));
    // 500 across and 500 down make 45 degrees and a length of 707.1 units.
    EXPECT_EQ(v.AngleEdit()->text(), "45");
    EXPECT_EQ(v.LengthEdit()->text(), "70.7");
}

TEST_F(LineView, ThicknessIsStoredInTenths)
{
    struct Case
    {
        int units;
        const char* typed;
        int tenths;
    };
    // 0.09 inches are 22.86 tenths, rounded to 23. A thickness of 0 is valid.
    const Case cases[] = {
        {0, "2.3", 23}, {0, "0", 0}, {0, "1500", 15000}, {1, "0.09", 23}, {1, "1", 254}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        line->Thickness = 10;
        CLineView& v = open(c.units);
        type(v.ThicknessEdit(), QString::fromLatin1(c.typed));
        EXPECT_EQ(line->Thickness, c.tenths);
    }
}

TEST_F(LineView, OutOfRangeAndNonNumbersChangeNothing)
{
    struct Case
    {
        int units;
        const char* edit;
        const char* typed;
        bool message;
    };
    // The limits are 1500 mm or 60 inches either way, with 0 as the lowest thickness. Text that is
    // not a number, such as a lone minus sign on the way to a value, is passed over without a
    // message.
    const Case cases[] = {
        {0, "startX", "1e12", true}, {0, "startY", "-1500.1", true}, {0, "length", "1501", true},
        {0, "endX", "1e12", true},   {0, "thickness", "-1", true},   {1, "startX", "60.5", true},
        {0, "startX", "abc", false}, {0, "startX", "", false},       {0, "length", "-", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " " + c.typed);
        line->Start = {100, 100};
        line->End = {600, 100};
        line->Thickness = 10;
        CLineView& v = open(c.units);
        auto* edit = v.findChild<CUnitEdit*>(QString::fromLatin1(c.edit));
        ASSERT_NE(edit, nullptr);
        // Made anew for each case, so its count starts at zero.
        MessageCapture messages;
        paste(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(line->Start, QPoint(100, 100));
        EXPECT_EQ(line->End, QPoint(600, 100));
        EXPECT_EQ(line->Thickness, 10);
        ASSERT_EQ(messages.messages.size(), c.message ? 1 : 0);
        if (c.message) {
            const double r = c.units ? 60 : 1500;
            const double lo = QLatin1String(c.edit) == QLatin1String("thickness") ? 0 : -r;
            EXPECT_EQ(messages.messages.front().text, CUnitEdit::RangeMessage(lo, r));
            EXPECT_EQ(edit->window()->focusWidget(), edit);
        }
    }
    EXPECT_EQ(CUnitEdit::RangeMessage(-1500, 1500),
              "Please enter a number between -1500 and 1500.");
}

TEST_F(LineView, WithoutNativeLinesTheFlagIsKeptUntilARadioIsClicked)
{
    line->NativePrint = 1;
    CLineView& v = open();
    EXPECT_FALSE(v.NativeRadio()->isEnabled());
    EXPECT_TRUE(v.StandardRadio()->isChecked());
    EXPECT_EQ(line->NativePrint, 1);
    // An edit elsewhere on the form must not write back the radio's state, which shows Standard
    // here although the flag is 1.
    type(v.ThicknessEdit(), QStringLiteral("3"));
    EXPECT_EQ(line->NativePrint, 1);
    v.StandardRadio()->click();
    EXPECT_EQ(line->NativePrint, 0);
    v.DoNotPrintRadio()->click();
    EXPECT_EQ(line->NotPrinted, 1);
}

TEST_F(LineView, WithNativeLinesTheRadioShowsTheFlag)
{
    RecordingDriver driver;
    // The driver has to be in place before the form opens; here it makes the Native radio
    // available.
    DriverScope scope(&driver);
    line->NativePrint = 1;
    CLineView& v = open();
    EXPECT_TRUE(v.NativeRadio()->isEnabled());
    EXPECT_TRUE(v.NativeRadio()->isChecked());
    // Three radios stand for two flags, so choosing one also clears the flag of another.
    v.DoNotPrintRadio()->click();
    EXPECT_EQ(line->NotPrinted, 1);
    EXPECT_EQ(line->NativePrint, 0);
    v.NativeRadio()->click();
    EXPECT_EQ(line->NotPrinted, 0);
    EXPECT_EQ(line->NativePrint, 1);
}

TEST_F(LineView, EndTypeAndName)
{
    CLineView& v = open();
    EXPECT_EQ(v.EndTypeCombo()->count(), 4);
    EXPECT_EQ(v.EndTypeCombo()->itemText(2), "Point-In");
    emit v.EndTypeCombo()->activated(3);
    EXPECT_EQ(line->EndStyle, LineEndPointOut);

    auto other = std::make_unique<CLine>();
    other->Name = QStringLiteral("Other");
    theElementList.Append(std::move(other));
    MessageCapture messages;
    type(v.NameEdit(), QStringLiteral("Rule"));
    EXPECT_EQ(line->Name, "Rule");
    // The name is stored at each key: O, Ot, Oth and Othe are free, and the full text clashes with
    // the other line in the list, giving one message.
    type(v.NameEdit(), QStringLiteral("Other"));
    EXPECT_EQ(line->Name, "Othe"); // the last valid text on the way
    EXPECT_EQ(messages.ids(), QList<int>{63061});
    type(v.NameEdit(), QString());
    EXPECT_EQ(line->Name, "Othe");
}

TEST_F(LineView, ColourFromTheSwatchOrTheButton)
{
    line->Colour = RGB(0, 0, 0);
    CLineView& v = open();
    answerColourDialog(QColor(255, 0, 0));
    QTest::mouseClick(v.SwatchControl(), Qt::LeftButton);
    EXPECT_EQ(line->Colour, RGB(255, 0, 0));
    answerColourDialog(std::nullopt);
    QTest::mouseClick(v.SelectButton(), Qt::LeftButton);
    EXPECT_EQ(line->Colour, RGB(255, 0, 0));
    answerColourDialog(QColor(0, 0, 255));
    QTest::mouseClick(v.SelectButton(), Qt::LeftButton);
    EXPECT_EQ(line->Colour, RGB(0, 0, 255));
    // The swatch paints the colour.
    const QImage shot = v.SwatchControl()->grab().toImage();
    // The centre pixel keeps clear of a border the swatch may have.
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(0, 0, 255));
}

TEST_F(LineView, WithoutALineNothingHappens)
{
    CLineView v(nullptr, nullptr);
    v.OnInitialUpdate();
    v.UpdateGeometry();
    type(v.ThicknessEdit(), QStringLiteral("2"));
    // The fixture's line is still in the list, so this shows that a form given none does not pick
    // one up by itself.
    EXPECT_EQ(line->Thickness, 10);
}
