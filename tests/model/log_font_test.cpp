// The font record: snapping, conversions, angles and styles, and the metrics,
// widths and kerning read from the font files of the installed stand-ins.
#include "model/log_font.h"

#include "platform/archive.h"
#include "platform/font_catalogue.h"
#include "platform/font_metrics.h"

#include <QBuffer>
#include <QRawFont>
#include <QSet>

#include <gtest/gtest.h>

using platform::FontCatalogue;
using platform::FontMetrics;

namespace {

// Builds on the default record, so charset, weight, angles and styles stay at their defaults and a
// test that passes a face varies just the name and, if given, the height.
LOGFONT Face(const char* name, int height = 47)
{
    LOGFONT lf = CLogFont::theDefaultLogFont();
    lf.lfFaceName = QString::fromLatin1(name);
    lf.lfHeight = height;
    return lf;
}

} // namespace

TEST(LogFontSnap, SnapsToTheAvailableHeightsOrClamps)
{
    // With a list, the nearest entry wins: 34 is 4 from 30 and 6 from 40, so it becomes 30.
    // Requests outside the list take its end value. Without a list the height itself is kept, held
    // within 3 to 3527.
    struct Case
    {
        QVector<int> heights;
        int in, out;
    } cases[] = {
        {{30, 40, 50}, 20, 30},
        {{30, 40, 50}, 34, 30},
        {{30, 40, 50}, 35, 40}, // tie: larger
        {{30, 40, 50}, 36, 40},
        {{30, 40, 50}, 60, 50},
        {{25}, 1, 25},
        {{25}, 400, 25},
        {{}, 2, 3},
        {{}, 100, 100},
        {{}, 3527, 3527},
        {{}, 3600, 3527},
        {{}, -5, 3},
    };
    CLogFont font;
    EXPECT_TRUE(font.GetAvailableHeights().isEmpty()); // outline faces only
    for (const Case& c : cases) {
        // The list is replaced for each case, so the object carries nothing over from the row
        // before.
        font.SetAvailableHeights(c.heights);
        EXPECT_EQ(font.SnapHeight(c.in), c.out) << c.in;
    }
}

TEST(LogFontConvert, HalfPointTexts)
{
    struct Case
    {
        // The size is rounded to the nearest half point, with the tie going up: 10.74 doubled is
        // 21.48, which becomes 21 and prints as 10.5, while 10.75 doubled is 21.5, which becomes
        // 22 and prints as 11. Whole sizes carry no decimal.
        double points;
        const char* text;
    } cases[] = {{10.74, "10.5"}, {10.75, "11"}, {12.0, "12"}, {12.24, "12"}, {8.0, "8"}};
    for (const Case& c : cases)
        EXPECT_EQ(CLogFont::FormatHalfPoints(c.points), QLatin1String(c.text)) << c.points;
}

TEST(LogFontAttributes, AnglesAreNormalisedToAQuadrant)
{
    struct Case
    {
        // Angles are stored in tenths of a degree and in the opposite sense: 90 becomes (360 - 90)
        // * 10 = 2700. Negative and repeated turns are folded first, so -450 is 270 and is stored
        // as 900. A full turn must come out as 0, not 3600.
        int angle, stored, readBack;
    } cases[] = {{0, 0, 0},       {360, 0, 0},      {90, 2700, 90}, {270, 900, 270},
                 {-90, 900, 270}, {-450, 900, 270}, {45, 3150, 45}};
    CLogFont font;
    for (const Case& c : cases) {
        font.SetAngle(c.angle);
        EXPECT_EQ(font.lfEscapement, c.stored) << c.angle;
        EXPECT_EQ(font.lfOrientation, c.stored) << c.angle;
        EXPECT_EQ(font.GetAngle(), c.readBack) << c.angle;
    }
    // A file may hold an orientation beyond a full turn or below zero.
    font.lfOrientation = 4500;
    // 4500 folds to 900 tenths, or 90 degrees, and reversing the sense gives 270. The escapement
    // still holds 3150 from the last case, so the angle is read from the orientation alone.
    EXPECT_EQ(font.GetAngle(), 270);
    font.lfOrientation = -900;
    // -900 folds to 2700 tenths, which reads back as 90.
    EXPECT_EQ(font.GetAngle(), 90);
}

TEST(LogFontAttributes, StylesAndWeights)
{
    CLogFont font;
    EXPECT_EQ(font.lfWeight, 400);
    EXPECT_EQ(font.GetStyleIndex(), Regular); // only 700 counts as bold
    font.SetBold(1);
    EXPECT_EQ(font.lfWeight, 700);
    font.SetItalic(1);
    EXPECT_EQ(font.GetStyleIndex(), BoldItalic);
    font.SetBold(0);
    // Switching bold off stores 0 and does not bring back the initial 400, so a record that was
    // made bold and then plain again differs from an untouched one, although both count as not
    // bold.
    EXPECT_EQ(font.lfWeight, 0);
    EXPECT_EQ(font.GetStyleIndex(), Italic);
    font.SetUnderline(2); // only 1 switches on
    EXPECT_EQ(font.lfUnderline, 0);
}

TEST(FontMetrics, LiberationSansTables)
{
    const auto m = FontMetrics::forFace(QStringLiteral("Arial"), false, false);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->unitsPerEm(), 2048);
    EXPECT_EQ(m->winAscent(), 1854);
    EXPECT_EQ(m->winDescent(), 434);
    EXPECT_EQ(m->lineGap(), 67);
    EXPECT_EQ(m->xAvgCharWidth(), 1187);
    EXPECT_EQ(m->averageCharWidth(), 904); // the weighted a-z and space rule
    EXPECT_EQ(m->kerning(m->glyph(U'A'), m->glyph(U'V')), -152);
    EXPECT_FALSE(m->isSymbol());
}

TEST(FontMetrics, TextMetricsAtALabelHeight)
{
    CLogFont font; // Arial 47
    const TEXTMETRIC& tm = font.GetTextMetrics();
    // The height is the whole cell, ascent plus descent: 1854 + 434 = 2288 units. The em is
    // therefore 47 * 2048 / 2288, about 42, and the internal leading is the remaining 5. The line
    // gap of 67 units scales to 1.4, hence 1.
    EXPECT_EQ(tm.tmHeight, 47);
    EXPECT_EQ(tm.tmInternalLeading, 5);
    EXPECT_EQ(tm.tmExternalLeading, 1);
    EXPECT_TRUE(font.IsScalable());
    EXPECT_EQ(tm.tmPitchAndFamily & 6, 6); // outlines, TrueType
    // The ratio of cell to em is held to three decimals: 2048 / 2288 is 0.895, and its inverse is
    // used.
    EXPECT_DOUBLE_EQ(font.GetCellRatio(), 1000.0 / 895);
    EXPECT_EQ(font.FormatPointSize(), "12");
    // Heights are tenths of a millimetre: 12 points are 42.3 of them for the em, and times the
    // cell ratio this gives 47.
    EXPECT_EQ(font.PointsToHeight(12), 47);
    font.SetHeight(9);
    // At height 9 the em is 8, and 904 * 8 / 2048 = 3.5 rounds to 4. The font file's own average
    // of 1187 would give 4.6 and so 5, which makes this small height tell the two averages apart.
    EXPECT_EQ(font.GetTextMetrics().tmAveCharWidth, 4);
}

TEST(FontMetrics, WidthsAndKerning)
{
    CLogFont font;
    const auto m = FontMetrics::forFace(QStringLiteral("Arial"), false, false);
    ASSERT_TRUE(m);
    // Widths at ten times the height: em 421 (0.01 mm) for height 47.
    const int em10 = m->emOf(470);
    EXPECT_EQ(em10, 421);
    // The expected width is worked out from the glyph's advance, so the test does not depend on a
    // literal width.
    EXPECT_EQ(font.GetCharWidth('A'), m->scale(m->advance(m->glyph(U'A')), em10));
    // Code-page byte 0x80 is the euro sign in Windows-1252.
    EXPECT_EQ(font.GetCharWidth(0x80), m->scale(m->advance(m->glyph(U'\u20AC')), em10));
    EXPECT_GT(font.GetCharWidth(0x80), 0);

    const int a = font.GetCharWidth('A'), v = font.GetCharWidth('V');
    EXPECT_EQ(font.GetTextWidth(QStringLiteral("A")), a);
    EXPECT_EQ(font.GetKerning(QLatin1Char('A'), QLatin1Char('V')), m->scale(-152, em10));
    // Each advance and each pair is scaled and rounded by itself and then added. Scaling the sum
    // of the font units instead could differ by a unit. Here the pair takes off about 152 * 421 /
    // 2048 = 31.
    EXPECT_EQ(font.GetTextWidth(QStringLiteral("AV")), a + v + m->scale(-152, em10));
    EXPECT_LT(font.GetTextWidth(QStringLiteral("AV")), a + v);
    const int pairs = font.LoadKerningPairs();
    EXPECT_GT(pairs, 100);
    // A second load must report the same count, not add the pairs again.
    EXPECT_EQ(font.LoadKerningPairs(), pairs);

    // Advances in tenths: (w + 4) / 10 truncated; one character has no pair.
    EXPECT_EQ(CLogFont::AdvanceTenths(15), 1);
    // Exact halves go down: 15 gives 19 / 10 = 1, while 16 gives 20 / 10 = 2.
    EXPECT_EQ(CLogFont::AdvanceTenths(16), 2);
    QVector<int> adv;
    font.GetCharAdvances(QStringLiteral("A"), adv);
    ASSERT_EQ(adv.size(), 1);
    EXPECT_EQ(adv[0], CLogFont::AdvanceTenths(a));
    font.GetCharAdvances(QStringLiteral("AV"), adv);
    ASSERT_EQ(adv.size(), 2);
    // The kerning belongs to the left character of the pair and is added before the division by
    // ten. The last character has no right neighbour and keeps its plain advance. As each entry is
    // rounded, their sum need not equal a tenth of the text width.
    EXPECT_EQ(adv[0], CLogFont::AdvanceTenths(a + m->scale(-152, em10)));
    EXPECT_EQ(adv[1], CLogFont::AdvanceTenths(v));

    // A character outside the code page is measured through the cmap.
    EXPECT_EQ(font.GetTextWidth(QStringLiteral("\u0394")),
              m->scale(m->advance(m->glyph(U'\u0394')), em10));
}

TEST(FontMetrics, CopiesKeepTheMeasureAndShareThePairs)
{
    CLogFont font;
    font.SetHeight(120);
    font.LoadKerningPairs();
    const CLogFont copy(font);
    EXPECT_TRUE(copy.GetLogFont() == font.GetLogFont());
    EXPECT_EQ(copy.GetTextMetrics(), font.GetTextMetrics());
    EXPECT_EQ(copy.GetCharWidth('W'), font.GetCharWidth('W'));
    EXPECT_EQ(copy.GetTextWidth(QStringLiteral("AVA")), font.GetTextWidth(QStringLiteral("AVA")));
    CLogFont other(Face("Courier New"));
    // The target starts as a different face, so widths left over from Courier New would show in
    // the narrow letter i.
    other = font;
    EXPECT_EQ(other.GetCharWidth('i'), font.GetCharWidth('i'));
    EXPECT_EQ(other.GetTextWidth(QStringLiteral("AV")), font.GetTextWidth(QStringLiteral("AV")));
    // The pairs of the face, measured once, serve every height scaled.
    CLogFont taller(font);
    taller.SetHeight(240);
    EXPECT_EQ(taller.LoadKerningPairs(), font.LoadKerningPairs());
    // The tolerance covers rounding at each height: the pair is about -79.7 at 120 and -159.4 at
    // 240, so twice the rounded first value can miss the second.
    EXPECT_NEAR(taller.GetKerning(QLatin1Char('A'), QLatin1Char('V')),
                2 * font.GetKerning(QLatin1Char('A'), QLatin1Char('V')), 2);
}

TEST(FontMetrics, TheFacesKeptAreForgottenWhenTheCacheIsCleared)
{
    // This pointer is held across the clearing, so the old face stays alive. The new one then
    // cannot reuse its address, which keeps the pointer comparison below meaningful.
    const auto before = FontMetrics::forFace(QStringLiteral("Arial"), false, false);
    ASSERT_TRUE(before);
    EXPECT_EQ(FontMetrics::forFace(QStringLiteral("Arial"), false, false).get(), before.get());
    // The style flags are part of what identifies a kept face, so another style must not return
    // the same object.
    EXPECT_NE(FontMetrics::forFace(QStringLiteral("Arial"), true, false).get(), before.get());
    FontMetrics::clearCache();
    const auto after = FontMetrics::forFace(QStringLiteral("Arial"), false, false);
    ASSERT_TRUE(after);
    EXPECT_NE(after.get(), before.get()); // measured anew, not the face a thread asked for last
    EXPECT_EQ(after->winAscent(), before->winAscent());
}

// The glyphs are drawn at the em of the height in force, whichever sizes were drawn before.
TEST(FontMetrics, TheRawFontFollowsTheHeight)
{
    CLogFont font;
    // Sizes come back after others have been used, such as 47 and 30, so a raw font kept from an
    // earlier size would be noticed.
    for (int height : {47, 120, 47, 30, 60, 90, 200, 30, 47}) {
        font.SetHeight(height);
        const QRawFont raw = font.GetRawFont();
        ASSERT_TRUE(raw.isValid()) << height;
        // The pixel size is the em, not the cell height: about 42 for height 47.
        EXPECT_DOUBLE_EQ(raw.pixelSize(), font.GetEmHeight()) << height;
    }
}

TEST(FontMetrics, PitchAndFamilyFromTheFaceFiles)
{
    struct Case
    {
        const char* face;
        // The low digit is the pitch, 2 for variable and 1 for fixed, and the high digit the
        // family: 0x20 Swiss, 0x10 Roman, 0x30 modern.
        int pitchAndFamily;
    } cases[] = {{"Arial", 0x22}, {"Times New Roman", 0x12}, {"Courier New", 0x31}};
    for (const Case& c : cases) {
        CLogFont font;
        // Set to another value first, so that the 1 expected below must come from SetFaceName.
        font.lfCharSet = 0;
        font.SetFaceName(QString::fromLatin1(c.face));
        EXPECT_EQ(font.lfPitchAndFamily, c.pitchAndFamily) << c.face;
        EXPECT_EQ(font.lfCharSet, 1) << c.face;
        EXPECT_EQ(font.lfFaceName, QString::fromLatin1(c.face));
    }
}

TEST(FontMetrics, AFaceWithoutStandInMeasuresWithTheFallback)
{
    const CLogFont unknown(Face("No Such Face 7"));
    const CLogFont dejavu(Face("DejaVu Sans"));
    EXPECT_EQ(unknown.lfFaceName, "No Such Face 7");
    EXPECT_DOUBLE_EQ(unknown.GetCellRatio(), dejavu.GetCellRatio());
    // Rules out that the two records agree merely because both hold a ratio of one.
    EXPECT_NE(unknown.GetCellRatio(), 1.0);
    EXPECT_EQ(unknown.GetTextMetrics(), dejavu.GetTextMetrics());
    EXPECT_EQ(unknown.GetTextWidth(QStringLiteral("Label")),
              dejavu.GetTextWidth(QStringLiteral("Label")));
}

TEST(FontMetrics, BoldWithoutABoldFileUsesTheRegularFile)
{
    // OCR B has no bold file: the bold record measures like the regular one.
    LOGFONT lf = Face("BKS OCRB");
    const CLogFont regular(lf);
    lf.lfWeight = 700;
    const CLogFont bold(lf);
    EXPECT_EQ(bold.GetTextWidth(QStringLiteral("0123")),
              regular.GetTextWidth(QStringLiteral("0123")));
    // Liberation Sans has one: its bold letters are wider.
    LOGFONT sans = Face("Arial", 100);
    const CLogFont sansRegular(sans);
    sans.lfWeight = 700;
    // The weight was changed after the regular font was built, so that font must hold its own copy
    // of the record.
    EXPECT_GT(CLogFont(sans).GetTextWidth(QStringLiteral("mmm")),
              sansRegular.GetTextWidth(QStringLiteral("mmm")));
}

TEST(FontStandIns, BulletAndSymbolFacesAreListedAndRemapped)
{
    const QStringList faces = FontCatalogue::faces();
    EXPECT_TRUE(faces.contains(QStringLiteral("BKS bullets")));
    EXPECT_TRUE(faces.contains(QStringLiteral("BKS Symbol 1")));
    const auto dejavu = FontMetrics::forFace(QStringLiteral("DejaVu Sans"), false, false);
    ASSERT_TRUE(dejavu);
    struct Table
    {
        const char* face;
        int first, last;
    } tables[] = {{"BKS bullets", 33, 255}, {"BKS Symbol 1", 33, 124}};
    for (const Table& t : tables) {
        const QString face = QString::fromLatin1(t.face);
        QSet<char32_t> seen;
        for (int code = t.first; code <= t.last; ++code) {
            const char32_t c = FontCatalogue::remappedCharacter(face, code);
            // Glyph 0 is the missing-glyph box, so every code in the table must lead to a
            // character DejaVu Sans can draw, and no two codes to the same one.
            EXPECT_NE(dejavu->glyph(c), 0) << t.face << " " << code;
            EXPECT_FALSE(seen.contains(c)) << t.face << " " << code;
            seen.insert(c);
        }
        // Codes just outside the table give 0, meaning there is no replacement: 32 for both faces,
        // then 256 and 125.
        EXPECT_EQ(FontCatalogue::remappedCharacter(face, t.first - 1), 0u);
        EXPECT_EQ(FontCatalogue::remappedCharacter(face, t.last + 1), 0u);
    }
    // The default bullet, code 34, is a round bullet, measured as drawn.
    EXPECT_EQ(FontCatalogue::remappedCharacter(QStringLiteral("BKS bullets"), 34), U'\u25CF');
    EXPECT_EQ(FontCatalogue::drawnText(QStringLiteral("BKS bullets"), QStringLiteral("\"")),
              QStringLiteral("\u25CF"));
    const CLogFont bullets(Face("BKS bullets", 141));
    const auto m = FontMetrics::forFace(QStringLiteral("BKS bullets"), false, false);
    // The width is that of the bullet drawn for code 34, not of the quotation mark.
    EXPECT_EQ(bullets.GetCharWidth(34), m->scale(m->advance(m->glyph(U'\u25CF')), m->emOf(1410)));
    // Code 32 has no replacement and is measured as an ordinary space.
    EXPECT_EQ(bullets.GetCharWidth(32), m->scale(m->advance(m->glyph(U' ')), m->emOf(1410)));
}

TEST(LogFontRecord, StoresAndLoadsEveryField)
{
    LOGFONT lf = Face("Times New Roman", 1234); // not a height any list would hold
    // The angle lies beyond a full turn on purpose: it must survive storing as it stands, without
    // being folded to 900.
    lf.lfOrientation = lf.lfEscapement = 4500;
    lf.lfWeight = 700;
    lf.lfItalic = lf.lfUnderline = lf.lfStrikeOut = 1;
    lf.lfCharSet = 1;
    lf.lfQuality = 5;
    lf.lfPitchAndFamily = 0x12;
    CLogFont font(lf);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the storing archive before the buffer is closed and reopened for
        // reading.
        platform::Archive ar(&buffer, platform::Archive::Store);
        font.Serialize(ar);
    }
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    platform::Archive ar(&buffer, platform::Archive::Load);
    CLogFont loaded;
    loaded.Serialize(ar);
    EXPECT_TRUE(loaded.GetLogFont() == lf);
    // Loading must also renew the metrics, since this object started out with those of the default
    // font.
    EXPECT_EQ(loaded.GetTextMetrics(), font.GetTextMetrics());
}
