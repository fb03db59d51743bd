/*
 * Tests the dialog that edits a barcode style record: the fields show mil and a ratio with two
 * decimals, while the record holds thousandths of those sizes and the ratio times 100. The record
 * is attached before OnInitDialog, which fills the fields, so test input is typed only afterwards.
 * accept() then either writes the record and closes, or reports a message id and stays open. The
 * style list supplies the names already taken in each family.
 */
#include "barcode/barcode_style_dlg.h"

#include "support/message_capture.h"
#include "support/print_to.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>

#include <gtest/gtest.h>

#include <ostream>

namespace {

class BarcodeStyleDlgTest : public testing::Test
{
protected:
    // The plain C locale makes the decimal point independent of the machine. The previous default
    // is put back after each test, including the one that switches to German.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(m_locale); }

    // A new style of family, the fields filled, OK pressed. True when the
    // dialog closed with OK.
    bool enterNew(int family, const QString& name, const QString& x, const QString& gain,
                  const QString& ratio = QString())
    {
        // A fresh record for each call, so nothing accepted in an earlier case can pass for a
        // result of this one.
        style = tagBARCODESTYLE();
        style.family = family;
        dialog = std::make_unique<CBarcodeStyleDlg>(nullptr, list);
        dialog->m_pStyle = &style;
        dialog->OnInitDialog();
        // The dialog must be shown, since being hidden is later taken as the sign that it closed.
        dialog->show();
        dialog->NameEdit()->setText(name);
        dialog->DescriptionEdit()->setText(QStringLiteral("mine"));
        dialog->XDimensionEdit()->setText(x);
        dialog->PrintGainEdit()->setText(gain);
        // A null ratio leaves the field as OnInitDialog filled it, while an empty but not null
        // string would be typed in.
        if (!ratio.isNull())
            dialog->RatioEdit()->setText(ratio);
        dialog->accept();
        const bool ok = !dialog->isVisible() && dialog->result() == QDialog::Accepted;
        // A dialog that closed must have closed with OK: a refusal may not end it in another way.
        EXPECT_EQ(ok, !dialog->isVisible());
        return ok;
    }

    // The dialog works on the list and the record, so it is declared after both and destroyed
    // before them.
    CBarcodeStyleList list;
    tagBARCODESTYLE style;
    std::unique_ptr<CBarcodeStyleDlg> dialog;

private:
    // A default-constructed QLocale is a copy of the current default. The fixture is built before
    // SetUp runs, so this holds the locale from before the test.
    QLocale m_locale;
};

} // namespace

TEST_F(BarcodeStyleDlgTest, ATakenOrEmptyNameIsRefusedAndTheDialogStaysOpen)
{
    struct Case
    {
        int family;
        const char* name;
        bool accepted;
    };
    // A name is taken only within its own family and only in the same case. Sizes and ratio are
    // valid throughout, so a refusal can only come from the name.
    const Case cases[] = {
        {1, "AIAG / Odette", false},
        {2, "AIAG / Odette", true}, // family 2 has no such style
        {1, "", false},
        {1, "aiag / odette", true}, // names compare case-sensitively
        {3, "EAN 80%", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " in " << c.family);
        MessageCapture messages;
        const bool ok = enterNew(c.family, QString::fromUtf8(c.name), QStringLiteral("12"),
                                 QStringLiteral("1"), QStringLiteral("3"));
        EXPECT_EQ(ok, c.accepted);
        EXPECT_EQ(messages.ids(), c.accepted ? QList<int>{} : QList<int>{63158});
        if (c.accepted) {
            EXPECT_EQ(style.name, QString::fromUtf8(c.name));
            EXPECT_EQ(style.custom, 1);
            // 12 mil is stored as 0.012 and the gain of 1 mil as 0.001.
            EXPECT_EQ(style.xDimension, 0.012f);
            EXPECT_EQ(style.printGain, 0.001f);
            EXPECT_EQ(style.description, QStringLiteral("mine"));
        } else {
            // A refusal must leave the record untouched, even though the other fields were valid.
            EXPECT_TRUE(style.name.isEmpty());
            EXPECT_EQ(style.custom, 0);
        }
    }
}

TEST_F(BarcodeStyleDlgTest, TheRatioIsRoundedToHundredths)
{
    struct Case
    {
        const char* typed;
        int ratio;
    };
    // 2.55 times 100 is slightly below 255 in double arithmetic, so cutting off the fraction would
    // store 254. 2.999 gives 299.9 and rounds to 300. 1 and 10 are the smallest and largest ratio
    // accepted.
    for (const Case c : {Case{"2.55", 255}, Case{"2.5", 250}, Case{"3", 300}, Case{"2.999", 300},
                         Case{" 4.1 ", 410}, Case{"1", 100}, Case{"10", 1000}}) {
        MessageCapture messages;
        ASSERT_TRUE(enterNew(1, QStringLiteral("R"), QStringLiteral("10"), QStringLiteral("0"),
                             QString::fromUtf8(c.typed)))
            << c.typed;
        EXPECT_EQ(style.ratio, c.ratio) << c.typed;
    }
}

TEST_F(BarcodeStyleDlgTest, SizesTheBarcodesCannotUseAreRefused)
{
    struct Case
    {
        const char* x;
        const char* gain;
        const char* ratio;
        int message; // 0: accepted
    };
    // Each refused case has one bad field, so the message tells which: 63391 for the X dimension,
    // 63392 for the gain, 63393 for the ratio. X must be above 0 and at most 100 mil. Every
    // comparison with nan is false, so a check for values out of range alone would let it pass.
    // 1e300 must be refused before it is turned into an integer.
    const Case cases[] = {
        {"0", "1", "3", 63391},           {"abc", "1", "3", 63391}, // no number counts as 0
        {"-5", "1", "3", 63391},          {"100.01", "1", "3", 63391}, {"100", "10", "10", 0},
        {"12.5mil", "1.7 mil", "3:1", 0}, // leading numbers
        {"nan", "1", "3", 63391},         {"10", "-1", "3", 63392},    {"10", "10.5", "3", 63392},
        {"10", "1", "0.99", 63393},       {"10", "1", "10.01", 63393}, {"10", "1", "1e300", 63393},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " / " << c.gain << " / " << c.ratio);
        MessageCapture messages;
        const bool ok = enterNew(1, QStringLiteral("S"), QString::fromUtf8(c.x),
                                 QString::fromUtf8(c.gain), QString::fromUtf8(c.ratio));
        EXPECT_EQ(ok, c.message == 0);
        // Exactly one message for a refusal, none when accepted.
        EXPECT_EQ(messages.ids(), c.message ? QList<int>{c.message} : QList<int>{});
    }
    // The loop ends on a refused case with an empty record, so the entry with trailing text is
    // accepted once more to look at the stored values: 12.5 mil becomes 0.0125 and 3:1 becomes
    // 300.
    ASSERT_TRUE(enterNew(1, QStringLiteral("S"), QStringLiteral("12.5mil"),
                         QStringLiteral("1.7 mil"), QStringLiteral("3:1")));
    EXPECT_EQ(style.xDimension, 0.0125f);
    EXPECT_EQ(style.printGain, 0.0017f);
    EXPECT_EQ(style.ratio, 300);
}

TEST_F(BarcodeStyleDlgTest, FieldsShowTheRecordInMilAndOnlyFamilyOneHasARatio)
{
    for (int family : {0, 1, 2, 3}) {
        // A copy, so the dialog does not edit the list's own entry. Each of the four families has
        // a style of this name.
        tagBARCODESTYLE s = *list.Find(QStringLiteral("Standard"), family);
        CBarcodeStyleDlg dlg(nullptr, list);
        dlg.m_pStyle = &s;
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.RatioEdit()->isEnabled(), family == 1) << family;
        EXPECT_FALSE(dlg.NameEdit()->isEnabled()); // an existing style keeps its name
        EXPECT_EQ(dlg.NameEdit()->text(), s.name);
    }
    tagBARCODESTYLE s = *list.GetAt(0);
    CBarcodeStyleDlg dlg(nullptr, list);
    dlg.m_pStyle = &s;
    dlg.OnInitDialog();
    // Stored sizes are multiplied by 1000 for display and the ratio divided by 100, all with two
    // decimals.
    EXPECT_EQ(dlg.XDimensionEdit()->text(), QStringLiteral("15.00"));
    EXPECT_EQ(dlg.RatioEdit()->text(), QStringLiteral("3.00"));
    EXPECT_EQ(dlg.PrintGainEdit()->text(), QStringLiteral("1.70"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Custom Barcode Style"));

    // Editing an existing style takes the values and keeps its name, even
    // though the name is taken (by itself).
    MessageCapture messages;
    dlg.show();
    dlg.XDimensionEdit()->setText(QStringLiteral("16"));
    dlg.accept();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(s.name, QStringLiteral("Standard"));
    EXPECT_EQ(s.xDimension, 0.016f);
    // Accepting marks an edited style as custom, just as it does a new one.
    EXPECT_EQ(s.custom, 1);
}

TEST_F(BarcodeStyleDlgTest, NumbersFollowTheUsersLocale)
{
    // Set before the dialog fills its fields, because their text follows the default locale at
    // that moment.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    tagBARCODESTYLE s = *list.GetAt(0);
    CBarcodeStyleDlg dlg(nullptr, list);
    dlg.m_pStyle = &s;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.XDimensionEdit()->text(), QStringLiteral("15,00"));
    EXPECT_EQ(CBarcodeStyleDlg::ReadNumber(QStringLiteral("2,55")), 2.55);
    // In German the point groups thousands, so reading by the locale alone would not give 2.55.
    // Both separators have to work.
    EXPECT_EQ(CBarcodeStyleDlg::ReadNumber(QStringLiteral("2.55")), 2.55);
    EXPECT_EQ(CBarcodeStyleDlg::ReadNumber(QStringLiteral("12,5 mil")), 12.5);
    EXPECT_EQ(CBarcodeStyleDlg::ReadNumber(QStringLiteral("12.5 mil")), 12.5);
    // Text without a leading number counts as 0, which as an X dimension is then refused.
    EXPECT_EQ(CBarcodeStyleDlg::ReadNumber(QStringLiteral("mil")), 0.0);
}

TEST_F(BarcodeStyleDlgTest, FillComboListsTheFamilyInOrder)
{
    QComboBox combo;
    combo.addItem(QStringLiteral("old"));
    // Filling must first remove what the combo held, here the entry "old".
    list.FillCombo(&combo, 3);
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    // The list's own order is kept, not sorted: 100% comes before 80%.
    EXPECT_EQ(items,
              (QStringList{"EAN 100%", "EAN 80%", "EAN 120%", "EAN 150%", "EAN 175%", "EAN 200%"}));
    // No style belongs to family 9, so the combo ends up empty and does not keep the previous six.
    list.FillCombo(&combo, 9);
    EXPECT_EQ(combo.count(), 0);
}
