// The font controls of the property pages, offscreen.
#include "model/font_controls.h"

#include <QCheckBox>
#include <QComboBox>

#include <gtest/gtest.h>

class FontControls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FillStyleCombo(&style);
        size.setEditable(true);
    }
    CFaceList faces;
    QComboBox style;
    QComboBox size;
    QCheckBox underline;
    QCheckBox strikeOut;
};

TEST_F(FontControls, FillShowsTheFont)
{
    CLogFont font; // Arial, height 47
    font.lfUnderline = 1;
    FillFontControls(font, &faces, &style, &size, &underline, &strikeOut);
    const int arial = faces.GetSelectedItem();
    ASSERT_GE(arial, 0);
    EXPECT_EQ(faces.GetItemText(arial), "Arial");
    EXPECT_EQ(faces.GetItemImage(arial), CFaceList::TrueType);
    // Character set, pitch and family, then the flag byte (outlines, TrueType).
    EXPECT_EQ(faces.GetItemData(arial) >> 8, 0x22u);
    EXPECT_EQ(faces.GetItemData(arial) & 6, 6u);
    EXPECT_GE(faces.SelectItemByText(QStringLiteral("BKS bullets")), 0);
    EXPECT_EQ(style.currentIndex(), 0);
    ASSERT_EQ(size.count(), 24);
    EXPECT_EQ(size.itemText(0), "2");
    EXPECT_EQ(size.itemText(23), "432");
    EXPECT_EQ(size.currentText(), "12");
    EXPECT_TRUE(underline.isChecked());
    EXPECT_FALSE(strikeOut.isChecked());
    EXPECT_EQ(font.lfFaceName, "Arial");
}

TEST_F(FontControls, AnUnlistedFaceTakesTheFirstItem)
{
    LOGFONT lf = CLogFont::theDefaultLogFont();
    lf.lfFaceName = QStringLiteral("No Such Face 7");
    CLogFont font(lf);
    FillFontControls(font, &faces, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(faces.GetSelectedItem(), 0);
    EXPECT_EQ(font.lfFaceName, faces.GetItemText(0));
}

TEST_F(FontControls, ReadBackInOrder)
{
    CLogFont font;
    FillFontControls(font, &faces, &style, &size, &underline, &strikeOut);
    style.setCurrentIndex(style.findText(QStringLiteral("Bold Italic")));
    size.setEditText(QStringLiteral("18"));
    strikeOut.setChecked(true);
    ASSERT_GE(faces.SelectItemByText(QStringLiteral("Times New Roman")), 0);
    ReadFontControls(font, &faces, &style, &size, &underline, &strikeOut);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfItalic, 1);
    EXPECT_EQ(font.lfStrikeOut, 1);
    EXPECT_EQ(font.lfFaceName, "Times New Roman");
    EXPECT_EQ(font.lfPitchAndFamily, 0x12);
    // The size is read against the face in force before the face step.
    EXPECT_EQ(font.lfHeight, CLogFont().PointsToHeight(18));

    // A new face keeps the size combo's text and refills its rows.
    size.setEditText(QStringLiteral("7.5"));
    ASSERT_GE(faces.SelectItemByText(QStringLiteral("Courier New")), 0);
    OnFaceListChanged(font, &faces, &size);
    EXPECT_EQ(font.lfFaceName, "Courier New");
    EXPECT_EQ(size.count(), 24);
    EXPECT_EQ(size.currentText(), "7.5");

    QComboBox shown;
    shown.setEditable(true);
    font.lfHeight = 47;
    ShowPointSize(font, &shown);
    EXPECT_EQ(shown.currentText(), font.FormatPointSize(47));
}

// A typed size becomes the height the font's own conversion gives, kept within
// the heights a font may have however long the number typed.
TEST_F(FontControls, ATypedSizeIsConvertedAndKeptInRange)
{
    const CLogFont arial;
    const int largest = arial.SnapHeight(arial.PointsToHeight(1000));
    const int smallest = arial.SnapHeight(arial.PointsToHeight(0));
    EXPECT_LT(smallest, largest);
    const std::pair<const char*, int> cases[] = {
        {"18", arial.PointsToHeight(18)},
        {"7.5 pt", arial.PointsToHeight(7.5)},
        {"1000", largest},
        {"99999999999", largest},
        {"999999999999999999999999999999", largest},
        {"0", smallest},
        {"", smallest},
    };
    for (const auto& [typed, height] : cases) {
        CLogFont font;
        size.setEditText(QString::fromLatin1(typed));
        ReadFontControls(font, nullptr, nullptr, &size, nullptr, nullptr);
        EXPECT_EQ(font.lfHeight, height) << typed;
    }
}
