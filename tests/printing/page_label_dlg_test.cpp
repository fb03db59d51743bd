// The header and footer dialog of the page labels.
#include "printing/page_label_dlg.h"
#include "printing/page_labels.h"

#include "platform/archive.h"
#include "support/message_capture.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

using platform::Archive;

namespace {

// Sets a part as the dialog would leave it. The lines come last: CreateLines is given only the
// part and its colour, so the other fields must already be in place. A part that is not printed
// has its lines freed.
void SetPart(CPageLabels& labels, int part, int print, int firstPageOnly, const QString& format,
             int offset = 0)
{
    CPageLabels::Part& p = labels.GetPart(part);
    p.Print = print;
    p.FirstPageOnly = firstPageOnly;
    p.Format = format;
    p.Offset = offset;
    if (print)
        labels.CreateLines(part, p.TextColour);
    else
        labels.FreeLines(part);
}

// Turns the whole state of the labels into bytes, so that one comparison shows whether anything
// stored has changed. The archive is flushed and gone before the buffer is read.
QByteArray Store(CPageLabels& labels)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        Archive ar(&buffer, Archive::Store);
        labels.Serialize(ar);
        ar.Flush();
    }
    return buffer.data();
}

class PageLabelDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Offsets are shown in the user's locale; the tests fix it.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Offsets are kept in tenths of a millimetre: 99 is 9.9 mm and 120 is 12 mm.
        SetPart(labels, CPageLabels::Header, 1, 1, QStringLiteral("Head::"), 99);
        SetPart(labels, CPageLabels::Footer, 0, 0, QString(), 120);
        // Taken after both parts are set, as the state that a refused dialog must leave behind.
        before = Store(labels);
    }
    void TearDown() override { QLocale::setDefault(m_locale); }

    CPageLabels labels;
    QByteArray before;

private:
    // A default QLocale copies the default in force when the fixture is built, which is before
    // SetUp changes it. TearDown puts that one back, even after a test that set a locale of its
    // own.
    QLocale m_locale;
};

TEST_F(PageLabelDialog, ShowsThePartsAndEnablesByThePrintBoxes)
{
    CPageLabelDlg dlg(labels, false);
    EXPECT_EQ(dlg.windowTitle(), "Header and Footer");
    EXPECT_TRUE(dlg.PrintBox(0)->isChecked());
    EXPECT_TRUE(dlg.FirstPageRadio(0)->isChecked());
    EXPECT_EQ(dlg.OffsetEdit(0)->text(), "9.9");
    EXPECT_EQ(dlg.UnitLabel(0)->text(), "mm");
    EXPECT_EQ(dlg.FormatEdit(0)->text(), "Head::");
    EXPECT_TRUE(dlg.FormatEdit(0)->isEnabled());
    EXPECT_FALSE(dlg.PrintBox(1)->isChecked());
    EXPECT_TRUE(dlg.EveryPageRadio(1)->isChecked());
    // A whole number is shown without decimals, "12" and not "12.0".
    EXPECT_EQ(dlg.OffsetEdit(1)->text(), "12");
    // The casts give the list a single element type, which the compiler cannot work out from
    // different widget classes.
    for (QWidget* w :
         {static_cast<QWidget*>(dlg.EveryPageRadio(1)),
          static_cast<QWidget*>(dlg.FirstPageRadio(1)), static_cast<QWidget*>(dlg.OffsetEdit(1)),
          static_cast<QWidget*>(dlg.FormatEdit(1)), static_cast<QWidget*>(dlg.FontButton(1)),
          static_cast<QWidget*>(dlg.ColourButton(1))})
        EXPECT_FALSE(w->isEnabled());
    // The fields follow the box at once, without OK, and in both directions.
    dlg.PrintBox(1)->setChecked(true);
    EXPECT_TRUE(dlg.FormatEdit(1)->isEnabled());
    EXPECT_TRUE(dlg.FontButton(1)->isEnabled());
    dlg.PrintBox(0)->setChecked(false);
    EXPECT_FALSE(dlg.OffsetEdit(0)->isEnabled());
}

TEST_F(PageLabelDialog, OkStoresBothPartsAndSwitchesOffAnEmptyFormat)
{
    CPageLabelDlg dlg(labels, false);
    // The choosers replace the system's font and colour dialogs, which would wait for a user. This
    // one changes the font it is given instead of making a new one, so the face name must survive.
    dlg.SetFontChooser([](const QFont& initial, QWidget*) -> std::optional<QFont> {
        QFont f = initial;
        f.setPointSizeF(12);
        f.setBold(true);
        return f;
    });
    dlg.SetColourChooser(
        [](const QColor&, QWidget*) -> std::optional<QColor> { return QColor(0, 128, 255); });
    dlg.FontButton(0)->click();
    dlg.ColourButton(0)->click();
    dlg.EveryPageRadio(0)->setChecked(true);
    dlg.OffsetEdit(0)->setText(QStringLiteral("2.3"));
    dlg.FormatEdit(0)->setText(QStringLiteral("$p::$d"));
    dlg.PrintBox(1)->setChecked(true); // ticked, but its format is empty
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    const CPageLabels::Part& h = labels.GetPart(CPageLabels::Header);
    EXPECT_EQ(h.Print, 1);
    EXPECT_EQ(h.FirstPageOnly, 0);
    EXPECT_EQ(h.Offset, 23);
    EXPECT_EQ(h.Format, "$p::$d");
    EXPECT_EQ(h.Font.lfFaceName, "Arial"); // the stand-in keeps the stored name
    EXPECT_EQ(h.Font.lfWeight, 700);
    EXPECT_EQ(h.Font.lfHeight, 47); // trunc(1.1171875 x 12 / 72 x 254 + 0.5)
    // Blue is in the high byte and red in the low one: red 0, green 128 and blue 255 give
    // 0xFF8000.
    EXPECT_EQ(h.TextColour, 0xFF8000u);
    EXPECT_TRUE(h.HasRuns());
    // The lines already made must take on the new colour too, not just the part.
    EXPECT_EQ(h.Runs[0]->Colour, 0xFF8000u);
    const CPageLabels::Part& f = labels.GetPart(CPageLabels::Footer);
    EXPECT_EQ(f.Print, 0);
    EXPECT_FALSE(f.HasRuns());
}

TEST_F(PageLabelDialog, InchModeConvertsTheOffsets)
{
    CPageLabelDlg dlg(labels, true);
    EXPECT_EQ(dlg.UnitLabel(0)->text(), "inches");
    // 9.9 mm / 25.4 is 0.3898, shown as 0.39, and 12 mm gives 0.472, shown as 0.47. The header's
    // field is left alone, so OK reads the rounded text back: 0.39 x 254 is 99.06, stored as 99
    // again.
    EXPECT_EQ(dlg.OffsetEdit(0)->text(), "0.39");
    EXPECT_EQ(dlg.OffsetEdit(1)->text(), "0.47");
    dlg.OffsetEdit(1)->setText(QStringLiteral("1"));
    dlg.accept();
    EXPECT_EQ(labels.GetPart(CPageLabels::Header).Offset, 99); // 0.39 in = 9.9 mm
    EXPECT_EQ(labels.GetPart(CPageLabels::Footer).Offset, 254);
}

TEST_F(PageLabelDialog, OffsetsFollowTheUserLocale)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    CPageLabelDlg dlg(labels, false);
    EXPECT_EQ(dlg.OffsetEdit(0)->text(), "9,9");
    dlg.OffsetEdit(0)->setText(QStringLiteral("2,5"));
    // 1500 mm is the highest offset allowed and is itself accepted; it is stored as 15000.
    dlg.OffsetEdit(1)->setText(QStringLiteral("1500"));
    dlg.accept();
    EXPECT_EQ(labels.GetPart(CPageLabels::Header).Offset, 25);
    EXPECT_EQ(labels.GetPart(CPageLabels::Footer).Offset, 15000);
}

TEST_F(PageLabelDialog, AnInvalidOffsetKeepsTheDialogOpenAndStoresNothing)
{
    const struct
    {
        bool inches;
        const char* text;
        const char* message;
    } cases[] = {
        {false, "abc", "Please enter a number."},
        {false, "1500.1", "Please enter a number between 0 and 1500."},
        {false, "-1", "Please enter a number between 0 and 1500."},
        {true, "61", "Please enter a number between 0 and 60."},
    };
    for (const auto& c : cases) {
        MessageCapture messages;
        CPageLabelDlg dlg(labels, c.inches);
        // A valid change to the header comes with a bad offset in the footer. If the parts were
        // stored one after the other as they were checked, this text would already be in the
        // labels.
        dlg.FormatEdit(0)->setText(QStringLiteral("Changed::"));
        // The footer's print box is not ticked in this setup, and its offset is checked all the
        // same.
        dlg.OffsetEdit(1)->setText(QString::fromLatin1(c.text));
        dlg.accept();
        EXPECT_NE(dlg.result(), QDialog::Accepted) << c.text;
        ASSERT_EQ(messages.messages.size(), 1) << c.text;
        EXPECT_EQ(messages.messages[0].text, c.message);
        EXPECT_EQ(Store(labels), before) << c.text;
    }
}

TEST_F(PageLabelDialog, EditHeaderFooterRunsTheDialog)
{
    // OK from within the modal loop.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<CPageLabelDlg*>(QApplication::activeModalWidget());
        // On a failure this only leaves the lambda, which keeps the lines below from using a null
        // pointer.
        ASSERT_NE(dlg, nullptr);
        dlg->FormatEdit(1)->setText(QStringLiteral("::$u"));
        dlg->PrintBox(1)->setChecked(true);
        dlg->accept();
    });
    EXPECT_TRUE(labels.EditHeaderFooter(nullptr));
    EXPECT_EQ(labels.GetPart(CPageLabels::Footer).Print, 1);
    EXPECT_TRUE(labels.GetPart(CPageLabels::Footer).HasRuns());

    // Cancel changes nothing.
    const QByteArray accepted = Store(labels);
    // Must be queued before EditHeaderFooter, which does not return until the dialog closes. The
    // timer fires once the dialog's own event loop runs.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<CPageLabelDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        // An edit is made first, so that the comparison below shows it was thrown away.
        dlg->FormatEdit(0)->clear();
        dlg->reject();
    });
    EXPECT_FALSE(labels.EditHeaderFooter(nullptr));
    EXPECT_EQ(Store(labels), accepted);
}

} // namespace
