// Bullets and list numbers: texts, sizes, indent, placing, drawing and the
// record.
#include "text/bullet_array.h"

#include "model/text_preferences.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <climits>

using platform::Archive;
using platform::ArchiveError;

namespace {

QByteArray readFixture(const char* name)
{
    return testing_support::readFixture(QStringLiteral("text_runs/") + QLatin1String(name));
}

// The inner scope ends the archive, after a flush, before the buffer's bytes are taken, so the
// record is complete.
QByteArray store(CBulletArray& bullets)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        Archive ar(&buffer, Archive::Store);
        bullets.Serialize(ar);
        ar.Flush();
    }
    return buffer.data();
}

// The archive error's cause, or -1 when the whole record loaded.
int load(CBulletArray& bullets, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    Archive ar(&buffer, Archive::Load);
    try {
        bullets.Serialize(ar);
    } catch (const ArchiveError& e) {
        return e.cause();
    }
    // Reached after a load without an error: bytes left over in the buffer fail the test here,
    // although the caller still gets -1.
    EXPECT_TRUE(ar.atEnd());
    return -1;
}

const QPoint kLines[3] = {{100, 10}, {100, 110}, {100, 210}};

} // namespace

TEST(Bullets, TakeTheBulletPreferences)
{
    // The preferences are global, so they are put back before the first expectation; the values
    // checked below can come only from what the constructor copied.
    const TextElementPreferences saved = theTextPreferences;
    auto& b = theTextPreferences.BulletPreferences;
    b.Font.lfHeight = 90;
    b.Symbol = 110;
    b.Offset = 20;
    b.Size = 75;
    b.Colour = RGB(0, 128, 0);
    CBulletArray bullets;
    theTextPreferences = saved;
    EXPECT_TRUE(bullets.OwnsFont());
    EXPECT_EQ(bullets.GetFont()->lfFaceName, "BKS bullets");
    EXPECT_EQ(bullets.GetFont()->lfHeight, 90);
    EXPECT_EQ(bullets.Symbol, 110);
    EXPECT_EQ(bullets.Offset, 20);
    EXPECT_EQ(bullets.RelativeSize, 75);
    EXPECT_EQ(bullets.Colour, RGB(0, 128, 0));
    EXPECT_EQ(bullets.Style, 0);
    EXPECT_EQ(bullets.StartValue, 1);
    EXPECT_EQ(bullets.Count, 0);
}

TEST(Bullets, ListTextsSaturateAsDesigned)
{
    // Styles 1 to 5 are numbers, small and capital letters, small and capital Roman numerals.
    // Letters stay within a to z: the values 25, 26, 27 give y, z, z, and -4 gives a. Roman
    // numerals stay within 1 to 99, so 100 repeats xcix. Style 0 drops the suffix, and style 9
    // leaves nothing else.
    const struct
    {
        int style;
        int start;
        const char* suffix;
        QStringList texts;
    } cases[] = {
        {1, 9, ".", {"9.", "10.", "11."}},
        {2, 25, "", {"y", "z", "z"}},
        {3, 25, "", {"Y", "Z", "Z"}},
        {2, -4, "", {"a", "a", "a"}},
        {4, 98, "", {"xcviii", "xcix", "xcix"}},
        {5, 98, "", {"XCVIII", "XCIX", "XCIX"}},
        {4, 1, ")", {"i)", "ii)", "iii)"}},
        {5, 44, "", {"XLIV", "XLV", "XLVI"}},
        {0, 7, ".", {"\"", "\"", "\""}}, // the symbol alone, whatever the start
        {9, 1, ".", {".", ".", "."}},
        // Past the largest int the numbers run on as 32-bit ones.
        {1, INT_MAX, "", {"2147483647", "-2147483648", "-2147483647"}},
        {4, INT_MAX, "", {"xcix", "i", "i"}},
    };
    for (const auto& c : cases) {
        CBulletArray bullets;
        bullets.Style = c.style;
        bullets.StartValue = c.start;
        bullets.Suffix = QString::fromLatin1(c.suffix);
        // Text number k stands for StartValue + k. From INT_MAX in style 4 the first value is cut
        // to 99, while the next has wrapped to a negative one and is raised to 1.
        ASSERT_TRUE(bullets.Layout(3, kLines, 100));
        EXPECT_EQ(bullets.Texts, c.texts) << c.style << " from " << c.start;
        EXPECT_EQ(bullets.Count, 3);
    }
    CBulletArray b;
    EXPECT_EQ(b.FormatListNumber(0, 4), "i");
    EXPECT_EQ(b.FormatListNumber(100, 5), "XCIX");
    EXPECT_EQ(b.FormatListNumber(50, 4), "l");
}

TEST(Bullets, TheIndentFollowsTheWidestText)
{
    CBulletArray bullets;
    bullets.Style = 1;
    bullets.StartValue = 9;
    bullets.Suffix = QStringLiteral(".");
    bullets.Offset = 30;
    ASSERT_TRUE(bullets.Layout(3, kLines, 100));
    const CLogFont& font = *bullets.GetFont();
    // The text width is divided by ten and rounded to the nearest whole, then Offset is added: a
    // width of 234 would give 239 / 10 = 23, and 53 with the offset of 30.
    EXPECT_EQ(bullets.Indent, (font.GetTextWidth(QStringLiteral("11.")) + 5) / 10 + 30);
    EXPECT_GT(font.GetTextWidth(QStringLiteral("11.")), font.GetTextWidth(QStringLiteral("9.")));

    // Measuring only: the same indent, no bullets kept.
    CBulletArray measuring(bullets);
    // A null line array asks for measuring. The copy starts with the original's three bullets, so
    // the empty lists below also show that those are dropped.
    ASSERT_TRUE(measuring.Layout(3, nullptr, 100));
    EXPECT_EQ(measuring.Indent, bullets.Indent);
    EXPECT_EQ(measuring.Count, 0);
    EXPECT_TRUE(measuring.Points.isEmpty());
    EXPECT_TRUE(measuring.Texts.isEmpty());
}

TEST(Bullets, RelativeSizeAndCentring)
{
    CBulletArray bullets;
    // Half of the line height of 100 gives a font height of 50, and the 50 left over are split
    // evenly, which moves the points down by 25.
    bullets.RelativeSize = 50;
    ASSERT_TRUE(bullets.Layout(3, kLines, 100));
    EXPECT_EQ(bullets.GetFont()->lfHeight, 50);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bullets.Points[i], kLines[i] + QPoint(0, 25));
}

TEST(Bullets, NoLinesLeaveNoBullets)
{
    CBulletArray bullets;
    ASSERT_TRUE(bullets.Layout(3, kLines, 100));
    // Three bullets come first so that the call without lines has something to remove.
    ASSERT_TRUE(bullets.Layout(0, kLines, 100));
    EXPECT_EQ(bullets.Count, 0);
    EXPECT_EQ(bullets.Indent, 0);
    EXPECT_TRUE(bullets.Points.isEmpty());
    EXPECT_TRUE(bullets.Texts.isEmpty());

    ASSERT_TRUE(bullets.Layout(2, kLines, 100));
    bullets.Clear();
    EXPECT_EQ(bullets.Count, 0);
    EXPECT_TRUE(bullets.Points.isEmpty());
}

TEST(Bullets, RotateTurnsFontAndPoints)
{
    CBulletArray bullets;
    ASSERT_TRUE(bullets.Layout(2, kLines, 100));
    const QPoint first = bullets.Points[0];
    // The first point is the pivot and stays put. The second lies 100 below it, and with y growing
    // downwards a turn by 90 takes it to 100 left of the pivot.
    bullets.Rotate(first.x(), first.y(), 90);
    EXPECT_EQ(bullets.GetFont()->GetAngle(), 90);
    EXPECT_EQ(bullets.Points[0], first);
    EXPECT_EQ(bullets.Points[1], QPoint(first.x() - 100, first.y()));
}

TEST(Bullets, DrawsEachTextAtItsPointInTheBulletColour)
{
    CBulletArray bullets;
    bullets.Style = 1;
    bullets.Colour = RGB(255, 0, 0);
    bullets.RelativeSize = 100;
    // With a line height of 120 the lines cover y 10 to 130 and 160 to 280, so the split at 160 in
    // the count below separates them.
    const QPoint lines[2] = {{20, 10}, {20, 160}};
    ASSERT_TRUE(bullets.Layout(2, lines, 120));
    QImage image(300, 320, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        // A blue pen is set beforehand so that drawing with the painter's own pen instead of
        // Colour would leave blue pixels.
        p.setPen(Qt::blue);
        bullets.Draw(p, platform::Rect());
    }
    // Red ink in both bands, nothing in the pen's blue.
    int top = 0, bottom = 0, blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            // Only fully covered pixels are exactly red; smoothed edges blend with white and are
            // not counted.
            if (c == qRgb(255, 0, 0))
                ++(y < 160 ? top : bottom);
            if (qBlue(c) > 200 && qRed(c) < 50)
                ++blue;
        }
    EXPECT_GT(top, 20);
    EXPECT_GT(bottom, 20);
    EXPECT_EQ(blue, 0);
}

TEST(BulletsRecord, ReadsTheGeneratorsRecordAndWritesItBack)
{
    const QByteArray bytes = readFixture("bullets_list.bin");
    CBulletArray bullets;
    ASSERT_EQ(load(bullets, bytes), -1);
    EXPECT_EQ(bullets.Style, 1);
    EXPECT_EQ(bullets.Symbol, 34);
    EXPECT_EQ(bullets.Prefix, "(");
    EXPECT_EQ(bullets.StartValue, 9);
    EXPECT_EQ(bullets.Suffix, ".");
    EXPECT_EQ(bullets.Offset, 50);
    EXPECT_EQ(bullets.RelativeSize, 80);
    EXPECT_EQ(bullets.Count, 3);
    EXPECT_EQ(bullets.Points, QVector<QPoint>({{10, 20}, {10, 70}, {10, 120}}));
    EXPECT_EQ(bullets.Texts, QStringList({"(9.", "(10.", "(11."}));
    EXPECT_EQ(bullets.Indent, 123);
    EXPECT_EQ(bullets.Colour, RGB(255, 0, 0));
    EXPECT_EQ(bullets.GetFont()->lfFaceName, "BKS bullets");
    EXPECT_EQ(bullets.GetText(), "(11.");
    EXPECT_EQ(store(bullets), bytes);

    CBulletArray copy;
    // Equal bytes show that the assignment carries over the whole record, while the differing
    // pointers show that the copy has a font object of its own.
    copy = bullets;
    EXPECT_EQ(store(copy), bytes);
    EXPECT_NE(copy.GetFont(), bullets.GetFont());
}

TEST(BulletsRecord, RefusesCountsBeyondTheArraysAndKeepsWhatItHad)
{
    const struct
    {
        const char* name;
        int cause;
    } cases[] = {
        {"bullets_count_too_large.bin", ArchiveError::BadData},
        {"bullets_texts_short.bin", ArchiveError::BadData},
        {"bullets_negative_count.bin", ArchiveError::BadData},
        {"bullets_truncated.bin", ArchiveError::EndOfFile},
    };
    for (const auto& c : cases) {
        CBulletArray bullets;
        // Style 4 and two laid-out lines give a state unlike that of a new object, so a reset or a
        // half-finished load would change the bytes compared at the end.
        bullets.Style = 4;
        ASSERT_TRUE(bullets.Layout(2, kLines, 100));
        const QByteArray before = store(bullets);
        const int cause = load(bullets, readFixture(c.name));
        if (c.cause == ArchiveError::EndOfFile)
            EXPECT_NE(cause, -1) << c.name;
        else
            EXPECT_EQ(cause, c.cause) << c.name;
        EXPECT_EQ(store(bullets), before) << c.name;
    }
}
