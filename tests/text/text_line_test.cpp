// Laid-out lines: their runs over the format runs, widths, heights, run
// positions and drawing.
#include "text/text_line.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using platform::Rect;

namespace {

// One format run beginning at the given character index. Each call makes a font record of its own,
// so turning or resizing one format leaves the others alone.
tagTEXTFORMAT format(int position, int height, COLORREF colour = 0, int superscript = 0,
                     int subscript = 0)
{
    LOGFONT lf = CLogFont::theDefaultLogFont();
    lf.lfHeight = height;
    tagTEXTFORMAT f;
    f.position = position;
    f.colour = colour;
    f.superscript = superscript;
    f.subscript = subscript;
    f.font = std::make_shared<CLogFont>(lf);
    return f;
}

QStringList runTexts(const CTextLine& line)
{
    QStringList out;
    for (const auto& run : line.GetRuns())
        out << run->GetText();
    return out;
}

} // namespace

TEST(TextLine, RunsStartWhereFormatRunsBeginInsideTheLine)
{
    // With formats at 0, 3 and 10, seven characters split at 3 only, since 10 lies past the end.
    // An empty text still has one empty run, in the font of the first format.
    const struct
    {
        std::vector<int> positions;
        const char* text;
        QStringList runs;
    } cases[] =
        {
            {{0, 3, 10}, "abcdefg", {"abc", "defg"}},
            {{0, 3, 10}, "", {""}},
            {{0}, "abc", {"abc"}},
            {{0, 1, 2}, "abc", {"a", "b", "c"}},
            {{0, 3}, "abc", {"abc"}}, // a format run at the line's end makes no run
        };
    for (const auto& c : cases) {
        TextRuns formats;
        for (int p : c.positions)
            formats.push_back(format(p, 47));
        CTextLine line(formats, QString::fromLatin1(c.text));
        EXPECT_EQ(runTexts(line), c.runs) << c.text;
        // Run i shares the font record of format run i.
        for (size_t i = 0; i < line.GetRuns().size(); ++i)
            EXPECT_EQ(line.GetRuns()[i]->GetFont(), line.GetFormats()[i].font.get());
    }
}

TEST(TextLine, EditingKeepsRunsAndFormatsInStep)
{
    // Formats at 3 and 5 lie past the end of "ab". They are kept and take effect once typing
    // reaches them.
    TextRuns formats{format(0, 47), format(3, 60), format(5, 80)};
    CTextLine line(formats, QStringLiteral("ab"));
    line.InsertChar(QLatin1Char('c'));
    EXPECT_EQ(runTexts(line), QStringList({"abc"}));
    line.InsertChar(QLatin1Char('d')); // index 3: a format run begins here
    EXPECT_EQ(runTexts(line), QStringList({"abc", "d"}));
    line.InsertChar(QLatin1Char('e'));
    line.InsertChar(QLatin1Char('f'));
    EXPECT_EQ(runTexts(line), QStringList({"abc", "de", "f"}));
    // Format positions stay put when a character goes in before them. The boundaries remain at 3
    // and 5 while the text slides along, so "c" passes from the first run into the second.
    line.InsertChar(QLatin1Char('X'), 1);
    EXPECT_EQ(line.GetText(), "aXbcdef");
    EXPECT_EQ(runTexts(line), QStringList({"aXb", "cd", "ef"}));

    line.TruncateAfter(3); // keeps "aXbc": runs in force up to index 3
    EXPECT_EQ(line.GetText(), "aXbc");
    EXPECT_EQ(runTexts(line), QStringList({"aXb", "c"}));
    // The argument is the index of the last character kept, so 1 leaves two characters.
    line.TruncateAfter(1);
    EXPECT_EQ(runTexts(line), QStringList({"aX"}));

    // The splits at 3 and 5 return, so truncating the text has not lost the formats.
    line.SetText(QStringLiteral("abcdef"));
    EXPECT_EQ(runTexts(line), QStringList({"abc", "de", "f"}));

    const tagTEXTFORMAT* found = nullptr;
    // Only the exact start of a format run is found: 3 is one, 4 lies inside it. The result
    // pointer may be left out.
    EXPECT_TRUE(line.FindFormatAt(3, &found));
    EXPECT_EQ(found, &line.GetFormats()[1]);
    EXPECT_FALSE(line.FindFormatAt(4));
}

TEST(TextLine, WidthsAndHeight)
{
    TextRuns formats{format(0, 47), format(2, 120)};
    CTextLine line(formats, QStringLiteral("AVAV"));
    EXPECT_EQ(line.GetWidth(0), 0);
    const CLogFont& first = *line.GetFormats()[0].font;
    const CLogFont& second = *line.GetFormats()[1].font;
    // Fonts measure in tenths of the line's unit, and adding 5 before dividing rounds to the
    // nearest.
    EXPECT_EQ(line.GetWidth(1), (first.GetTextWidth(QStringLiteral("A")) + 5) / 10);
    // The parts are summed first and rounded once. Two parts of 14 give (28 + 5) / 10 = 3, while
    // rounding each would give 1 + 1 = 2.
    EXPECT_EQ(line.GetWidth(3), (first.GetTextWidth(QStringLiteral("AV")) +
                                 second.GetTextWidth(QStringLiteral("A")) + 5) /
                                    10);
    EXPECT_EQ(line.GetWidth(), line.GetWidth(4));
    const TEXTMETRIC& tm = second.GetTextMetrics();
    // The tallest run, here the font of 120, sets the height of the whole line.
    EXPECT_EQ(line.GetHeight(), tm.tmHeight + tm.tmExternalLeading);
}

TEST(TextLine, SuperscriptsSubscriptsAndTheSharedBaseline)
{
    // Ordinary 60, a taller ordinary 120, a superscript 40, a subscript 30,
    // an ordinary 47.
    TextRuns formats{format(0, 60), format(1, 120), format(2, 40, 0, 1), format(3, 30, 0, 0, 1),
                     format(4, 47)};
    CTextLine line(formats, QStringLiteral("abcde"));
    ASSERT_EQ(line.GetRuns().size(), 5u);
    line.SetOrigin({100, 200});
    EXPECT_EQ(line.GetOrigin(), QPoint(100, 200));
    const auto& r = line.GetRuns();
    // Y is the top of a run, so its baseline lies one ascent lower.
    auto baseline = [&](size_t i) { return r[i]->Y + r[i]->GetFont()->GetTextMetrics().tmAscent; };
    // The tallest ordinary run fixes the baseline; the shorter ordinary runs are moved down to
    // meet it.
    const int reference = 200 + r[1]->GetFont()->GetTextMetrics().tmAscent;
    EXPECT_EQ(r[1]->Y, 200); // the tallest run's top is the line's top
    EXPECT_EQ(baseline(0), reference);
    EXPECT_EQ(baseline(4), reference);
    EXPECT_EQ(r[2]->Y, r[1]->Y);           // superscript: top with the run before
    // Traced: the superscript spans 200 to 240, so the subscript of 30 has to start at 210 to end
    // at 240 as well.
    EXPECT_EQ(r[3]->Y + 30, r[2]->Y + 40); // subscript: bottom with the run before
    // Each run starts where the one before ends.
    EXPECT_EQ(r[0]->X, 100);
    // Here each run's width is rounded on its own before it is added, unlike the sum in GetWidth.
    for (size_t i = 1; i < r.size(); ++i)
        EXPECT_EQ(r[i]->X, r[i - 1]->X + (r[i - 1]->GetTextWidth() + 5) / 10);
}

TEST(TextLine, ARotatedLineTurnsItsRunsAboutTheOrigin)
{
    TextRuns formats{format(0, 47), format(1, 47)};
    // Each format has its own font record, so both need the angle, and they get it before the line
    // is built from them.
    formats[0].font->SetAngle(90);
    formats[1].font->SetAngle(90);
    CTextLine line(formats, QStringLiteral("WW"));
    line.SetOrigin({500, 500});
    const auto& r = line.GetRuns();
    EXPECT_EQ(QPoint(r[0]->X, r[0]->Y), QPoint(500, 500));
    // Turned 90 degrees clockwise: the second run stands below the first.
    EXPECT_EQ(r[1]->X, 500);
    EXPECT_EQ(r[1]->Y, 500 + (r[0]->GetTextWidth() + 5) / 10);
}

TEST(TextLine, DrawsEachRunInItsFormatColour)
{
    TextRuns formats{format(0, 200, RGB(255, 0, 0)), format(1, 200, RGB(0, 0, 255))};
    CTextLine line(formats, QStringLiteral("HH"));
    line.SetOrigin({10, 10});
    QImage image(400, 250, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&image);
        // A pen colour that no format uses: green ink would show that a run was drawn without
        // setting its own colour.
        p.setPen(Qt::green);
        line.Draw(p, Rect());
    }
    const int split = line.GetRuns()[1]->X;
    int red = 0, blue = 0, other = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            // Only pure colours count, so blended edge pixels are passed over. Ink on the wrong
            // side of the split costs 1000 a pixel, which pulls the total below the 100 required.
            if (c == qRgb(255, 0, 0))
                red += x < split ? 1 : -1000;
            else if (c == qRgb(0, 0, 255))
                blue += x >= split ? 1 : -1000;
            else if (qGreen(c) > 200 && qRed(c) < 50)
                ++other;
        }
    EXPECT_GT(red, 100);
    EXPECT_GT(blue, 100);
    EXPECT_EQ(other, 0);
}
