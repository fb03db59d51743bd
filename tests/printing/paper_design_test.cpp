// The paper design dialog offscreen: gaps shown for pitches and stored back,
// inch mode, the continuous-roll rules, the background and the checks on OK.
#include "printing/paper_design.h"

#include "model/background.h"
#include "model/unit_edit.h"
#include "support/message_capture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Sizes and margins are in 0.1 mm, pitches in 0.01 mm. A label is 60 mm wide and the next one
// starts 70 mm on, which leaves a gap of 10 mm; downwards the gap is 35 - 30 = 5 mm.
tagPAPERINFO twoAcross()
{
    tagPAPERINFO s;
    s.Category = QStringLiteral("Test");
    s.Name = QStringLiteral("Two across");
    s.PageWidth = 2100, s.PageHeight = 2970;
    s.LabelWidth = 600, s.LabelHeight = 300;
    s.Columns = 2, s.Rows = 3;
    s.HorzPitch = 7000, s.VertPitch = 3500;
    s.TopMargin = 100, s.LeftMargin = 50;
    return s;
}

// Gives each test a dialog holding a known stock that has not been set up yet. The tests call
// OnInitDialog themselves, after changing Stock, because that call is what fills the boxes from
// it.
class PaperDesign : public testing::Test
{
protected:
    void SetUp() override
    {
        dialog.Stock = twoAcross();
        dialog.EditExisting = true;
        // Stands in for the user's choice of a picture and gives back an empty path, so no test
        // waits for a file dialog.
        dialog.ChooseBackground = [](QWidget*) { return QString(); };
    }
    // The display unit and the paper list are shared by the whole program, so what a test changed
    // in them is undone here, even after a failed check.
    void TearDown() override
    {
        display_units::SetSource(nullptr);
        for (const QString& name : added)
            thePaper.RemoveStock(name);
    }

    // Gives null when no box has that name, and the callers use the result without a test, so the
    // name has to match the dialog's.
    CUnitEdit* edit(const char* name) { return dialog.findChild<CUnitEdit*>(QLatin1String(name)); }
    template <class T> T* child(const char* name)
    {
        return dialog.findChild<T*>(QLatin1String(name));
    }
    // Types text into a box as the user does, replacing what it holds.
    void type(const char* box, const QString& text)
    {
        QLineEdit* e = edit(box);
        // Selecting first makes the first key replace the old text. The keys arrive one at a time,
        // so the box checks each state on the way, not just the final text.
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    void addUserStock(const QString& name)
    {
        tagPAPERINFO s = twoAcross();
        s.Name = name;
        // Noted for removal only once it has been added. A failure here leaves this helper but not
        // the test that called it.
        ASSERT_TRUE(thePaper.AddStock(s));
        added << name;
    }

    // Declared before the dialog, so messages are captured from before it is made until after it
    // is gone.
    MessageCapture messages;
    CPaperDesign dialog;
    QStringList added;
};

} // namespace

TEST_F(PaperDesign, GapsAreShownForPitchesAndStoredBackRounded)
{
    struct Case
    {
        int columns;
        int pitch;
        const char* shownGap;
        const char* width; // typed label width ("" keeps it)
        const char* gap;   // typed gap
        int storedPitch;
    };
    // The dialog shows gaps but the stock keeps pitches, so a pitch is the label width plus the
    // gap: 60 + 10 mm gives 7000. With a single column the pitch has no meaning and is stored as
    // 0, whatever it was. In the last row 9.2 x 100 falls just below 920 in floating point, so
    // cutting it off would lose a unit.
    const Case cases[] = {
        {2, 7000, "10.0", "", "", 7000},     // (7000 - 6000) / 100
        {2, 7000, "10.0", "60", "10", 7000}, // typed back: the same pitch
        {1, 9999, "0.0", "", "", 0},         // one column: no gap, no pitch
        {2, 7000, "10.0", "9.2", "0", 920},  // rounded, not truncated to 919
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so no text or result from the case before is left in it.
        CPaperDesign d;
        d.Stock = twoAcross();
        d.Stock.Columns = c.columns;
        d.Stock.HorzPitch = c.pitch;
        d.EditExisting = true;
        d.OnInitDialog();
        auto* gap = d.findChild<CUnitEdit*>(QStringLiteral("horzGap"));
        EXPECT_EQ(gap->text(), QLatin1String(c.shownGap)) << c.pitch;
        auto typeInto = [&d](const char* box, const char* text) {
            // An empty text means that the box keeps what OnInitDialog put there; typing nothing
            // after selectAll would otherwise be mistaken for a case.
            if (!*text)
                return;
            auto* e = d.findChild<CUnitEdit*>(QLatin1String(box));
            e->selectAll();
            QTest::keyClicks(e, QLatin1String(text));
        };
        typeInto("labelWidth", c.width);
        typeInto("horzGap", c.gap);
        d.accept();
        EXPECT_EQ(d.result(), QDialog::Accepted) << c.width;
        EXPECT_EQ(d.Stock.HorzPitch, c.storedPitch) << c.width;
    }
}

TEST_F(PaperDesign, LeadingPointAndInchMode)
{
    dialog.OnInitDialog();
    type("leftMargin", QStringLiteral(".5"));
    EXPECT_EQ(edit("leftMargin")->text(), QStringLiteral("0.5"));

    // Asked by dialogs made from here on; 1 selects inches. TearDown takes it away again.
    display_units::SetSource([] { return 1; });
    CPaperDesign inches;
    inches.Stock = twoAcross();
    inches.EditExisting = true;
    inches.OnInitDialog();
    auto* width = inches.findChild<CUnitEdit*>(QStringLiteral("labelWidth"));
    // 60 mm are 2.362 inches, shown with two decimals.
    EXPECT_EQ(width->text(), QStringLiteral("2.36"));
    EXPECT_EQ(inches.findChild<QLabel*>(QStringLiteral("labelWidthUnit"))->text(),
              QStringLiteral("inches"));
    inches.accept();
    // The stock is filled from the shown text: 2.36 x 254 = 599.44, stored as 599 and not as the
    // 600 it started from.
    EXPECT_EQ(inches.Stock.LabelWidth, 599);
}

TEST_F(PaperDesign, ContinuousRollSetsItsBoxesAndFollowsThePageWidth)
{
    dialog.OnInitDialog();
    // A real click, so the dialog reacts as it does for the user and the boxes below change at
    // once, before OK.
    child<QRadioButton>("roll")->click();
    EXPECT_EQ(edit("topMargin")->text(), QStringLiteral("0"));
    EXPECT_EQ(edit("down")->text(), QStringLiteral("1"));
    EXPECT_EQ(edit("vertGap")->text(), QStringLiteral("0"));
    EXPECT_EQ(edit("pageHeight")->text(), edit("labelHeight")->text());
    // These values follow from the roll and the label, so the user cannot type them. The width and
    // height of the page are worked out again as other boxes change.
    for (const char* box : {"pageHeight", "pageWidth", "topMargin", "down", "vertGap"})
        EXPECT_FALSE(edit(box)->isEnabled()) << box;
    // Each entry updates the page width. The left margin counts on both sides, and the last label
    // has no gap after it.
    type("labelWidth", QStringLiteral("50"));
    type("horzGap", QStringLiteral("3"));
    type("leftMargin", QStringLiteral("2"));
    type("across", QStringLiteral("3"));
    // (3 + 50) x 2 + 2 x 2 + 50
    EXPECT_EQ(edit("pageWidth")->text(), QStringLiteral("160.0"));
    type("labelHeight", QStringLiteral("40"));
    EXPECT_EQ(edit("pageHeight")->text(), QStringLiteral("40.0"));
    dialog.accept();
    EXPECT_EQ(dialog.Stock.Continuous, 1);
    EXPECT_EQ(dialog.Stock.PageWidth, 1600);
    EXPECT_EQ(dialog.Stock.PageHeight, 400);
    EXPECT_EQ(dialog.Stock.Rows, 1);
    // One row has no next row to measure to, so the pitch is 0, as it is for a single column.
    EXPECT_EQ(dialog.Stock.VertPitch, 0);
    EXPECT_EQ(dialog.Stock.SelectionWidth, 1600);
}

TEST_F(PaperDesign, ClearedBackgroundStoresNoPicture)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("back.png"));
    // Not square, so a picture turned by 270 degrees would measure 10 x 20 and be told apart from
    // an unturned one.
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(path));
    dialog.Stock.BackgroundImage = path;
    dialog.Stock.BackgroundOrientation = 270;
    dialog.OnInitDialog();
    EXPECT_TRUE(child<QCheckBox>("background")->isChecked());
    EXPECT_TRUE(dialog.PreviewPicture().HasBitmap());
    // Not turned in the dialog, whatever the orientation.
    EXPECT_EQ(dialog.PreviewPicture().Bitmap.size(), QSize(20, 10));
    // The choices go up in steps of 90 degrees from 0, so 270 is the fourth.
    EXPECT_EQ(child<QComboBox>("orientation")->currentIndex(), 3);
    // Clearing the box drops the picture from the preview at once. The stock keeps its path and
    // orientation until OK, which then empties both.
    child<QCheckBox>("background")->click();
    EXPECT_FALSE(dialog.PreviewPicture().HasBitmap());
    dialog.accept();
    EXPECT_EQ(dialog.Stock.BackgroundImage, QString());
    EXPECT_EQ(dialog.Stock.BackgroundOrientation, 0);
}

TEST_F(PaperDesign, OkChecksTheNameTheTextsAndTheSizes)
{
    // Has to be in the paper list already, since the question about replacing is asked only for a
    // name in use.
    addUserStock(QStringLiteral("Untitled"));
    // An emptied name is stored as "Untitled", asking before it replaces
    // the user stock of that name; No keeps the dialog open.
    dialog.EditExisting = false;
    dialog.OnInitDialog();
    // With EditExisting off the box starts from "Untitled" and not from the name in Stock, which
    // is "Two across".
    EXPECT_EQ(child<QLineEdit>("name")->text(), QStringLiteral("Untitled"));
    child<QLineEdit>("name")->clear();
    // The answer is laid ready first, because the question is asked and answered within accept().
    messages.answerNext(platform::IDNO);
    dialog.accept();
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text,
              QStringLiteral("Replace existing data for paper type Untitled ?"));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // The same dialog is accepted again, which shows that the refusal left it usable.
    messages.answerNext(platform::IDYES);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Stock.Name, QStringLiteral("Untitled"));
    // A new stock is filed under "Custom", although Stock came in with the category "Test".
    EXPECT_EQ(dialog.Stock.Category, QStringLiteral("Custom"));

    // A comma; a label width of 0.
    CPaperDesign d;
    d.Stock = twoAcross();
    d.Stock.Name = QStringLiteral("New one");
    d.EditExisting = true;
    d.OnInitDialog();
    d.findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("A, B"));
    messages.messages.clear();
    d.accept();
    ASSERT_EQ(messages.ids(), QList<int>({CPaper::StockTextsRefusedMessage}));
    // The name is put right first, so that the next accept() gets as far as the sizes.
    d.findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("A B"));
    auto* width = d.findChild<CUnitEdit*>(QStringLiteral("labelWidth"));
    // Put in by code and not typed, so the check on OK has to deal with it.
    width->setText(QStringLiteral("0"));
    messages.messages.clear();
    d.accept();
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text, CUnitEdit::RangeMessage(0.1, 1500));
    EXPECT_NE(d.result(), QDialog::Accepted);
    // The changed name was valid by then, but the width was refused, so nothing was stored: the
    // stock is written only once all checks have passed.
    EXPECT_EQ(d.Stock.Name, QStringLiteral("New one"));
}

// Checked as typed: a number no further typing brings into range is refused
// at once; a text that is not a number, a size of 0 or a fraction in a count
// when the box is left. The message names the range the box takes, and the
// box shows its last value again, which the preview and OK keep.
TEST_F(PaperDesign, RefusedValuesNeverReachThePreviewOrTheStock)
{
    struct Case
    {
        const char* box;
        const char* typed;
        bool left;       // the box is left after typing
        QString shown;   // the box's text after
        QString message; // the one message
        int across;      // the preview's values
        double labelWidth;
    };
    const QString sizes = CUnitEdit::RangeMessage(0.1, 1500);
    // For "1000" the keys up to "100" are in range and the fourth is refused, so 100 remains.
    // "2000" ends at 200 in the same way. "abc" never gives a number, so the box returns to the
    // value it had before typing. A minus sign can never lead into a range that starts at 0, so
    // "-1" needs no leaving of the box.
    const Case cases[] = {
        {"across", "1000", false, "100", CUnitEdit::RangeMessage(1, 100), 100, 60},
        {"across", "2.5", true, "2", QStringLiteral("Please enter an integer."), 2, 60},
        {"across", "abc", true, "2", CUnitEdit::RangeMessage(1, 100), 2, 60},
        {"labelWidth", "2000", false, "200.0", sizes, 2, 200},
        {"labelWidth", "abc", true, "60.0", sizes, 2, 60},
        {"labelWidth", "0", true, "60.0", sizes, 2, 60},
        {"leftMargin", "-1", false, "5.0", CUnitEdit::RangeMessage(0, 1500), 2, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CPaperDesign d;
        d.Stock = twoAcross();
        d.EditExisting = true;
        d.OnInitDialog();
        d.show();
        auto* e = d.findChild<CUnitEdit*>(QLatin1String(c.box));
        messages.messages.clear();
        e->selectAll();
        QTest::keyClicks(e, QLatin1String(c.typed));
        // Sends the signal a line edit gives when it is left or Enter is pressed, so the test does
        // not depend on moving the focus.
        if (c.left)
            emit e->editingFinished();
        // Exactly one message, so a refused entry is not reported again by a later key or by the
        // box showing its old value.
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_EQ(messages.messages[0].text, c.message);
        EXPECT_EQ(e->text(), c.shown);
        // The preview draws from these values, so a refused number must not appear here even
        // though it was typed into the box.
        EXPECT_EQ(d.CurrentValues().across, c.across);
        EXPECT_EQ(d.CurrentValues().labelWidth, c.labelWidth);
        // What the box shows again is taken.
        messages.messages.clear();
        // The value shown again has to pass the checks on OK without a further message, or the
        // user would be stuck with a text they did not type.
        d.accept();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_TRUE(messages.messages.isEmpty());
    }
}
