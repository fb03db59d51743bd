// The text property form on the real widgets, offscreen: the tabs, the Text
// page's position, font, text and source controls writing into a real text
// element, over the real variable list, data graph and database link.
#include "../model/source_panel_fixture.h"

#include "model/box.h"
#include "model/font_controls.h"
#include "model/unit_edit.h"
#include "platform/archive.h"
#include "platform/message_ids.h"
#include "text/text.h"
#include "text/text_sample.h"
#include "text/text_tab1.h"
#include "text/text_tab3.h"
#include "text/text_view.h"
#include "variables/date_time.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDate>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// Gives each test a fresh text element at (100, 200), in tenths of a millimetre, and a form opened
// on that same element. Tests change a widget and read the element, or change the element directly
// and check what the widgets show after a tab switch or UpdateGeometry. Element fields that the
// form should show on opening are set before view() is called, because the pages take their values
// over while the form is being set up.
class TextView : public SourcePanelTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, since addElement relies on what it sets up.
        SourcePanelTest::SetUp();
        text = addElement<CText>(QStringLiteral("Text1"));
        text->Origin = QPoint(100, 200);
        text->SampleText = QStringLiteral("Sample");
        // The fields above were written directly, so Refresh has to bring the element's derived
        // state into line; it is also the step that turns markup in SampleText into plain text
        // plus commands.
        text->Refresh();
    }
    void TearDown() override
    {
        // The unit source is global and outlives the test. Cleared here, the inches chosen by one
        // test cannot change the numbers another test expects.
        display_units::SetSource(nullptr);
        SourcePanelTest::TearDown();
    }

    std::unique_ptr<CTextView> view()
    {
        auto v = std::make_unique<CTextView>(nullptr, text);
        v->OnInitialUpdate();
        return v;
    }

    // Replaces the edit's text as typing does.
    static void type(QLineEdit* edit, const QString& s)
    {
        // Selecting everything makes the first key replace the old value. The keys arrive one by
        // one, so the form also sees the values in between: "90" passes through "9".
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, s);
    }

    // Replaces the box's text as typing does, Return between the lines.
    static void typeText(QPlainTextEdit* edit, const QString& s)
    {
        edit->setFocus();
        edit->selectAll();
        const QStringList lines = s.split(QLatin1Char('\n'));
        // Return goes between lines only, never after the last: "a\nb" is sent as a, Return, b. An
        // empty line adds no keys of its own.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(edit, Qt::Key_Return);
            QTest::keyClicks(edit, lines[i]);
        }
    }

    CText* text = nullptr;
};

} // namespace

TEST_F(TextView, ThreeTabsWithTheTextPageLoadedAndOnlyTheCurrentPageEnabled)
{
    auto v = view();
    ASSERT_EQ(v->Tabs()->count(), 3);
    EXPECT_EQ(v->Tabs()->tabText(0), QStringLiteral("Text"));
    EXPECT_EQ(v->Tabs()->tabText(1), QStringLiteral("Formatting"));
    EXPECT_EQ(v->Tabs()->tabText(2), QStringLiteral("Effects"));
    CTextTab1* page = v->TextPage();
    EXPECT_TRUE(page->isEnabled());
    EXPECT_FALSE(v->Page(1)->isEnabled());
    EXPECT_EQ(page->NameEdit()->text(), QStringLiteral("Text1"));
    // Lengths are kept in tenths of a millimetre and shown in millimetres with one decimal, so 100
    // reads "10.0".
    EXPECT_EQ(page->XEdit()->text(), QStringLiteral("10.0"));
    EXPECT_EQ(page->YEdit()->text(), QStringLiteral("20.0"));
    EXPECT_EQ(page->AngleEdit()->text(), QStringLiteral("0"));
    EXPECT_EQ(page->SourcePanel()->TypeCombo()->count(), 9);
    // The rich-text control is not registered.
    EXPECT_FALSE(page->RichTextButton()->isEnabled());

    // Changing the tab must both enable the page entered and disable the one left.
    v->Tabs()->setCurrentIndex(2);
    EXPECT_FALSE(page->isEnabled());
    EXPECT_TRUE(v->Page(2)->isEnabled());
}

TEST_F(TextView, ALeadingPointInXBecomesZeroPointAndTheFrameFollows)
{
    // The frame starts at the element's origin. Typing .5 mm moves X from 100 to 5, and the frame
    // must shift by the same -95: left 100 to 5, right 400 to 305, with its width of 300 and its
    // top and bottom unchanged.
    text->FormatRect = platform::Rect(100, 200, 400, 300);
    auto v = view();
    type(v->TextPage()->XEdit(), QStringLiteral(".5"));
    EXPECT_EQ(v->TextPage()->XEdit()->text(), QStringLiteral("0.5"));
    EXPECT_EQ(text->Origin, QPoint(5, 200));
    EXPECT_EQ(text->FormatRect, platform::Rect(5, 200, 305, 300));
}

TEST_F(TextView, InchesShowTwoDecimalsWithinSixtyAndStoreWholeTenths)
{
    // A source returning 1 selects inches. It is set before the form opens so that the labels,
    // limits and first values are all made in that unit; 254 tenths of a millimetre then read
    // "1.00".
    display_units::SetSource([] { return 1; });
    text->Origin = QPoint(254, 127);
    auto v = view();
    CTextTab1* page = v->TextPage();
    EXPECT_EQ(page->XUnit()->text(), QStringLiteral("inches"));
    EXPECT_EQ(page->XEdit()->text(), QStringLiteral("1.00"));
    EXPECT_EQ(page->YEdit()->text(), QStringLiteral("0.50"));
    EXPECT_EQ(page->XEdit()->Minimum(), -60);
    EXPECT_EQ(page->YEdit()->Maximum(), 60);
    type(page->YEdit(), QStringLiteral("0.33"));
    // 0.33 in = 8.382 mm, kept as 8.4 mm.
    EXPECT_EQ(text->Origin, QPoint(254, 84));
    // Pasted as one change. Typed key by key, the leading 6 would itself be within the limit and
    // would already move the element. The refused 61 must leave X at 254 and report the range.
    paste(page->XEdit(), QStringLiteral("61"));
    EXPECT_EQ(text->Origin.x(), 254);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.messages.back().text, CUnitEdit::RangeMessage(-60, 60));
}

TEST_F(TextView, ANonZeroAngleDeletesTheBorder)
{
    text->CreateBorder(nullptr);
    auto v = view();
    // Typing the angle the text already has still goes through the edit's handling, so this shows
    // that zero alone does not cost the text its border.
    type(v->TextPage()->AngleEdit(), QStringLiteral("0"));
    EXPECT_NE(text->Border, nullptr);
    type(v->TextPage()->AngleEdit(), QStringLiteral("90"));
    EXPECT_EQ(text->GetAngle(), 90);
    EXPECT_EQ(text->Border, nullptr);
    // UpdateGeometry reloads the page from the element, so the box still reads 90 only if the
    // angle was really stored there.
    v->UpdateGeometry();
    EXPECT_EQ(v->TextPage()->AngleEdit()->text(), QStringLiteral("90"));
}

TEST_F(TextView, TheEffectsPageShowsTheBorderATurnRemoved)
{
    const auto borderBox = [](const CTextView& v) {
        return v.EffectsPage()->findChild<QCheckBox*>(QStringLiteral("border"));
    };
    // Turned from the design view while the page is in front.
    text->CreateBorder(nullptr);
    auto v = view();
    v->Tabs()->setCurrentIndex(2);
    ASSERT_TRUE(borderBox(*v)->isChecked());
    // Rotate acts on the element and bypasses the form. The Effects page is already in front and
    // gets no tab change, so UpdateGeometry is what makes it drop the tick and disable the box.
    text->Rotate(nullptr);
    ASSERT_EQ(text->Border, nullptr);
    v->UpdateGeometry();
    EXPECT_FALSE(borderBox(*v)->isChecked());
    EXPECT_FALSE(borderBox(*v)->isEnabled());

    // Turned and back on the Text page: the page shows no border when entered.
    v.reset();
    text->CreateBorder(nullptr);
    v = view();
    type(v->TextPage()->AngleEdit(), QStringLiteral("90"));
    // Going back to 0 does not restore the border deleted at 90; it only allows one again, so the
    // box ends up enabled but unchecked.
    type(v->TextPage()->AngleEdit(), QStringLiteral("0"));
    ASSERT_EQ(text->Border, nullptr);
    v->Tabs()->setCurrentIndex(2);
    EXPECT_FALSE(borderBox(*v)->isChecked());
    EXPECT_TRUE(borderBox(*v)->isEnabled());
}

TEST_F(TextView, CopyFitDisablesTheSizeAndShowsItsSizeOnReturning)
{
    text->CopyFitOn = 1;
    auto v = view();
    CTextTab1* page = v->TextPage();
    EXPECT_FALSE(page->SizeCombo()->isEnabled());
    // The copy-fit search chose another height meanwhile.
    v->Tabs()->setCurrentIndex(1);
    // Written straight into the font while another page is in front, so the combo can show 36 only
    // if the Text page reads the size again on being entered.
    text->BaseFont.SetHeight(text->BaseFont.PointsToHeight(36));
    v->Tabs()->setCurrentIndex(0);
    EXPECT_EQ(page->SizeCombo()->currentText(), QStringLiteral("36"));
    EXPECT_FALSE(page->SizeCombo()->isEnabled());

    // A free text takes its size from the combo.
    text->CopyFitOn = 0;
    // The page learns of the cleared copy-fit flag on being entered, hence the trip to another tab
    // and back before the combo is expected to be enabled.
    v->Tabs()->setCurrentIndex(1);
    v->Tabs()->setCurrentIndex(0);
    ASSERT_TRUE(page->SizeCombo()->isEnabled());
    QLineEdit* size = page->SizeCombo()->lineEdit();
    type(size, QStringLiteral("20"));
    EXPECT_EQ(text->BaseFont.FormatPointSize(), QStringLiteral("20"));
}

TEST_F(TextView, ATurnedCopyFitTextKeepsItsSampleUpright)
{
    text->CopyFitOn = 1;
    text->BaseFont.SetAngle(90);
    text->Refresh();
    auto v = view();
    CTextTab1* page = v->TextPage();
    // Leaving and returning makes the page take the font from the element again, which is where
    // the 90 degrees could slip into the sample.
    v->Tabs()->setCurrentIndex(1);
    v->Tabs()->setCurrentIndex(0);
    EXPECT_EQ(page->SampleFont.lfOrientation, 0);
    // A style change goes into the sample's font as well, so it must bring the weight of 700
    // without the element's angle.
    choose(page->StyleCombo(), QStringLiteral("Bold"));
    ASSERT_NE(page->Sample(), nullptr);
    EXPECT_EQ(page->Sample()->BaseFont.lfOrientation, 0);
    EXPECT_EQ(page->Sample()->BaseFont.lfWeight, 700);
    EXPECT_EQ(text->GetAngle(), 90);
}

TEST_F(TextView, TypedLinesRaiseTheLineLimitAndLeaveTheLengthLimit)
{
    text->MaxLines = 3;
    text->LengthRule = LengthFixed;
    text->LengthLimit = 5;
    auto v = view();
    QPlainTextEdit* box = v->TextPage()->TextEdit();
    EXPECT_EQ(box->toPlainText(), QStringLiteral("Sample"));
    // Four lines against a limit of 3 raise MaxLines to 4. The text is seven characters long with
    // its line breaks, yet the fixed length limit stays at 5.
    typeText(box, QStringLiteral("a\nb\nc\nd"));
    EXPECT_EQ(text->SampleText, QStringLiteral("a\nb\nc\nd"));
    EXPECT_EQ(text->MaxLines, 4);
    EXPECT_EQ(text->LengthLimit, 5);

    // A copy-fit text keeps its limit.
    text->CopyFitOn = 1;
    text->MaxLines = 2;
    typeText(box, QStringLiteral("a\nb\nc"));
    EXPECT_EQ(text->MaxLines, 2);
}

TEST_F(TextView, TheSampleIsShownAsMarkupAndTypedMarkupBecomesCommands)
{
    text->SampleText = QStringLiteral("<b>Hello</b>\nWorld");
    text->Refresh();
    // After Refresh the element holds the words without tags, and the bold lives in SampleMarkup.
    // The box has to combine the two again to show what was written.
    ASSERT_EQ(text->SampleText, QStringLiteral("Hello\nWorld"));
    auto v = view();
    QPlainTextEdit* box = v->TextPage()->TextEdit();
    EXPECT_EQ(box->toPlainText(), QStringLiteral("<b>Hello</b>\nWorld"));

    typeText(box, QStringLiteral("<i>Hi</i>"));
    EXPECT_EQ(text->SampleText, QStringLiteral("Hi"));
    // Write merges the stored commands back into the plain text, which proves that the italic was
    // kept and not just stripped.
    EXPECT_EQ(text->SampleMarkup.Write(text->SampleText, 0), QStringLiteral("<i>Hi</i>"));
}

TEST_F(TextView, CancelInEditTextAppliesTheTextAgain)
{
    auto v = view();
    CTextTab1* page = v->TextPage();
    // Changed behind the page's back: the page's text is applied again.
    text->SampleText = QStringLiteral("Other");
    // One line is enough for "Sample"; the two lines accepted further down must then raise the
    // limit to 2.
    text->MaxLines = 1;
    // Queued before the click because the click does not return until the modal dialog closes. The
    // timer fires inside the dialog's own event loop and finds it as the active modal widget.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* edit = dialog->findChild<QPlainTextEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->toPlainText(), QStringLiteral("Sample"));
        edit->setPlainText(QStringLiteral("Changed"));
        dialog->reject();
    });
    page->EditTextButton()->click();
    // "Changed" is dropped with the dialog, and the page's own "Sample" is written over the
    // "Other" set in the element.
    EXPECT_EQ(page->TextEdit()->toPlainText(), QStringLiteral("Sample"));
    EXPECT_EQ(text->SampleText, QStringLiteral("Sample"));

    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("One\nTwo"));
        dialog->accept();
    });
    page->EditTextButton()->click();
    EXPECT_EQ(text->SampleText, QStringLiteral("One\nTwo"));
    EXPECT_EQ(text->MaxLines, 2);
}

TEST_F(TextView, AFaceChoiceGoesIntoTheElementAndAnEmptyClickKeepsIt)
{
    auto v = view();
    CTextTab1* page = v->TextPage();
    CFaceList* faces = page->FaceList();
    ASSERT_GT(faces->count(), 1);
    const int first = page->LastFace;
    ASSERT_GE(first, 0);
    EXPECT_EQ(page->FaceNote()->text(), platform::StringTable::text(msg::kTrueTypeNote));
    EXPECT_TRUE(page->StandardRadio()->isChecked());
    EXPECT_TRUE(page->StandardRadio()->isEnabled());
    EXPECT_FALSE(page->NativeRadio()->isEnabled());

    // Takes whichever of rows 0 and 1 is not current; the check for more than one face makes both
    // rows exist.
    const int other = first == 0 ? 1 : 0;
    faces->SelectItem(other);
    EXPECT_EQ(page->LastFace, other);
    EXPECT_EQ(QString(text->BaseFont.lfFaceName), faces->GetItemText(other));
    EXPECT_EQ(QString(page->SampleFont.lfFaceName), faces->GetItemText(other));
    EXPECT_EQ(page->FaceNote()->text(), platform::StringTable::text(msg::kTrueTypeNote));
    EXPECT_TRUE(page->StandardRadio()->isChecked());

    // A click below the last face.
    faces->resize(200, faces->sizeHintForRow(0) * faces->count() + 100);
    faces->clearSelection();
    QTest::mouseClick(faces->viewport(), Qt::LeftButton, {},
                      QPoint(5, faces->viewport()->height() - 5));
    EXPECT_EQ(faces->GetSelectedItem(), page->LastFace);
}

TEST_F(TextView, DoNotPrintStaysCheckedAndStyleGoesIntoBothFonts)
{
    text->NotPrinted = 1;
    auto v = view();
    CTextTab1* page = v->TextPage();
    EXPECT_TRUE(page->DoNotPrintRadio()->isChecked());
    EXPECT_FALSE(page->StandardRadio()->isChecked());
    page->StandardRadio()->click();
    EXPECT_EQ(text->NotPrinted, 0);

    choose(page->StyleCombo(), QStringLiteral("Bold Italic"));
    EXPECT_EQ(text->BaseFont.lfWeight, 700);
    EXPECT_EQ(text->BaseFont.lfItalic, 1);
    EXPECT_EQ(page->SampleFont.lfWeight, 700);
    // Underline is set apart from the style, so the bold weight chosen before must survive it.
    page->UnderlineCheck()->click();
    EXPECT_EQ(text->BaseFont.lfUnderline, 1);
    EXPECT_EQ(text->BaseFont.lfWeight, 700);
}

TEST_F(TextView, TheSampleIsDrawnInBlackInsideItsArea)
{
    auto v = view();
    CTextSample* sample = v->TextPage()->Sample();
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->SampleText, QStringLiteral("AaBbYyZz"));
    EXPECT_EQ(sample->State, 16);
    QImage image(v->TextPage()->SampleArea()->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter dc(&image);
        sample->Paint(dc);
    }
    // Starting at the image width lets the first dark pixel set the left edge; with no ink at all,
    // left would stay there and fail the upper bound of 14.
    int dark = 0, left = image.width(), outside = 0;
    const QRect area = sample->SampleRect();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                ++dark;
                left = std::min(left, x);
                outside += area.contains(x, y) ? 0 : 1;
            }
    EXPECT_GT(dark, 50);
    EXPECT_EQ(outside, 0);
    EXPECT_GE(left, 10);
    EXPECT_LE(left, 14);
}

TEST_F(TextView, SourceChoicesOnThePage)
{
    auto v = view();
    CDataSourcePanel* p = v->TextPage()->SourcePanel();

    // Option List with none runs the wizard; Cancel puts the list back.
    CPanelVariable::wizardAnswer = false;
    // With the wizard answering no, the list must fall back to the fixed source and the element
    // must keep it too.
    choose(p->TypeCombo(), 63121);
    EXPECT_EQ(CPanelVariable::wizards, 1);
    EXPECT_EQ(p->TypeCombo()->currentText(), platform::StringTable::text(msg::kFixedSource));
    EXPECT_EQ(text->DataSource, SourceFixed);
    // The answer is static and shared between tests, so it is set back to true for whatever runs
    // next.
    CPanelVariable::wizardAnswer = true;

    // Must-enter turns use-sample off on a keyboard source.
    choose(p->TypeCombo(), 63085);
    p->MustEnterCheck()->click();
    EXPECT_FALSE(p->UseSampleCheck()->isChecked());
    EXPECT_FALSE(p->UseSampleCheck()->isEnabled());
    EXPECT_EQ(text->UseSampleData, 0);

    // An incrementing number starts with the batch.
    addVariable(CVariable::kindIncNumber, QStringLiteral("Counter"));
    choose(p->TypeCombo(), 63122);
    EXPECT_TRUE(p->StartOfBatchCheck()->isChecked());
    EXPECT_EQ(text->StartDataOnly, 1);
}

TEST_F(TextView, ADateTimeSourceShowsItsCurrentTimeAsTheSample)
{
    auto stamp = std::make_unique<CDateTime>();
    stamp->Name = QStringLiteral("Stamp");
    stamp->format = QStringLiteral("%Y");
    // Add takes ownership through the move and leaves stamp empty, so the plain pointer is kept
    // for registering the variable in the data graph.
    CDateTime* s = stamp.get();
    ASSERT_TRUE(variables.Add(std::move(stamp)));
    theDataNodeMap.AddVariable(s, true);
    auto v = view();
    choose(v->TextPage()->SourcePanel()->TypeCombo(), 63123);
    const QString year = QString::number(QDate::currentDate().year());
    EXPECT_EQ(v->TextPage()->TextEdit()->toPlainText(), year);
    EXPECT_EQ(text->SampleText, year);
}

TEST_F(TextView, TypedMarkupIsStoredAndComesBackBold)
{
    auto v = view();
    typeText(v->TextPage()->TextEdit(), QStringLiteral("<b>Hello</b>"));
    ASSERT_EQ(text->SampleText, QStringLiteral("Hello"));

    // The file version is global and steers how elements are serialised. It is held at 609 for
    // both the store and the load, then put back for later tests.
    const int version = theFileVersion;
    theFileVersion = 609;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        platform::Archive ar(&buffer, platform::Archive::Store);
        text->Serialize(ar);
        // Flushed before the buffer's data is copied for reading, so that nothing is left behind
        // in the archive.
        ar.Flush();
    }
    CText back;
    QBuffer in;
    in.setData(buffer.data());
    in.open(QIODevice::ReadOnly);
    {
        platform::Archive ar(&in, platform::Archive::Load);
        back.Serialize(ar);
    }
    theFileVersion = version;

    EXPECT_EQ(back.SampleMarkup.Write(back.SampleText, 0), QStringLiteral("<b>Hello</b>"));
    ASSERT_EQ(back.Lines.size(), 1u);
    ASSERT_FALSE(back.Lines[0]->GetRuns().empty());
    // The loaded text was never typed or refreshed by the test, so a weight of 700 in its first
    // run shows that loading rebuilds the laid-out lines from the stored markup.
    EXPECT_EQ(back.Lines[0]->GetRuns()[0]->GetFont()->lfWeight, 700);
    // A page on the stored element shows the markup again.
    CTextTab1 page;
    page.LoadElement(&back);
    EXPECT_EQ(page.TextEdit()->toPlainText(), QStringLiteral("<b>Hello</b>"));
}
