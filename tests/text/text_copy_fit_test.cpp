// Copy-fit: the height search against a scan of every height, wrapping,
// the quick wrap of typed data, paragraphs and the minimum frame.
#include "text/text.h"

#include "text/bullet_array.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

QStringList lineTexts(const CText& t)
{
    QStringList out;
    for (const auto& line : t.Lines)
        out << line->GetText();
    return out;
}

// A copy-fit text with its frame at (100, 100); the sample is read as markup.
std::unique_ptr<CText> fitted(const QString& markup, int width, int height, int minHeight = 0)
{
    auto t = std::make_unique<CText>();
    if (minHeight)
        t->MinHeight = t->BaseFont.SnapHeight(minHeight);
    t->CopyFitOn = 1;
    t->PreserveLineBreaks = 1;
    t->Origin = QPoint(100, 100);
    t->FormatRect = platform::Rect(100, 100, 100 + width, 100 + height);
    t->SampleText = markup;
    t->Refresh();
    return t;
}

// Whether the data text fits the frame at a height, as the search tests it.
bool fitsAt(CText& t, int height)
{
    t.BaseFont.SetHeight(height);
    t.DataMarkup.RebuildRuns(t.BaseFont, t.TextColour);
    platform::Rect r = t.FormatRect;
    if (t.Bullets) {
        t.Bullets->Layout(t.CountParagraphs(), nullptr, height);
        r.left += t.Bullets->Indent;
    }
    return t.WrapFits(r);
}

// The largest height from the maximum down at which the text fits; the
// minimum when none does.
int bruteForce(const CText& source)
{
    CText t(source);
    for (int h = t.MaxHeight; h > t.MinHeight; --h)
        if (t.BaseFont.SnapHeight(h) == h && fitsAt(t, h))
            return h;
    return t.MinHeight;
}

} // namespace

TEST(CopyFit, TheSearchAgainstAScanOfEveryHeight)
{
    struct Case
    {
        const char* markup;
        int width, height;
        bool bullets;
        int differs; // the search's height where it is known to differ, else 0
    };
    // Where they differ the search stops one height short: once two fitting
    // heights are one apart, the climbing step (half the last step, not half
    // the distance to the lowest height that failed) truncates to 0. The long
    // words fit at 54, fail at 78, 66 and 60, fit at 57 and 58 and stop
    // there with 59 untried.
    // Words, long words, non-breaking spaces, explicit breaks and bullets in
    // wide, narrow, low and high frames.
    const Case cases[] = {
        {"The quick brown fox jumps over the lazy dog", 400, 200, false, 0},
        {"The quick brown fox jumps over the lazy dog", 1000, 150, false, 0},
        {"The quick brown fox jumps over the lazy dog", 300, 600, false, 0},
        {"Short", 600, 300, false, 279},
        {"Incomprehensibilities notwithstanding", 500, 400, false, 58},
        {"Antidisestablishmentarianism", 300, 300, false, 0},
        {"Net&nbsp;weight 250&nbsp;g per pack", 350, 250, false, 0},
        {"a&nbsp;b&nbsp;c&nbsp;d&nbsp;e&nbsp;f g", 200, 400, false, 0},
        {"First line\nSecond line\nThird", 500, 300, false, 0},
        {"One\n\nThree after an empty line", 400, 400, false, 0},
        {"Salt\nSugar\nFlour and water", 500, 300, true, 0},
        {"Bulleted paragraph that wraps over several lines\nand a second", 600, 500, true, 0},
        {"x", 2000, 2000, false, 0},
    };
    int differences = 0;
    for (const Case& c : cases) {
        auto t = fitted(QString::fromUtf8(c.markup), c.width, c.height);
        if (c.bullets) {
            t->CreateBullets(nullptr);
            t->Layout(nullptr);
        }
        const int search = t->BaseFont.lfHeight;
        const int brute = bruteForce(*t);
        const std::string what = std::string(c.markup) + " in " + std::to_string(c.width) + "x" +
                                 std::to_string(c.height);
        if (c.differs) {
            EXPECT_EQ(search, c.differs) << what;
            EXPECT_EQ(brute, c.differs + 1) << what;
            ++differences;
            continue;
        }
        EXPECT_EQ(search, brute) << what;
        // The search's height fits, unless no height does.
        CText check(*t);
        const bool fits = fitsAt(check, search);
        EXPECT_TRUE(fits || search == t->MinHeight) << what;
        // Lines that fit are measured as a whole no wider than the frame.
        const int indent = check.Bullets ? check.Bullets->Indent : 0;
        for (const auto& line : check.Lines)
            EXPECT_TRUE(!fits || line->GetWidth() <= c.width - indent) << what;
    }
    EXPECT_EQ(differences, 2);
}

TEST(CopyFit, AWordWiderThanTheFrameOverflowsAtTheMinimumHeight)
{
    auto t = fitted(QStringLiteral("Antidisestablishmentarianism"), 60, 200, 40);
    EXPECT_EQ(t->BaseFont.lfHeight, t->MinHeight);
    // Whole, on one line, wider than the frame.
    EXPECT_EQ(lineTexts(*t), QStringList{QStringLiteral("Antidisestablishmentarianism")});
    EXPECT_GT(t->Lines[0]->GetWidth(), 60);
}

TEST(CopyFit, ANonBreakingSpaceIsNoWrapPoint)
{
    // Too narrow for "ab cd" at the minimum height, wide enough for "ab".
    CText probe;
    probe.BaseFont.SetHeight(40);
    probe.DataMarkup.RebuildRuns(probe.BaseFont, probe.TextColour);
    probe.SetSampleData(nullptr, QStringLiteral("ab cd"));
    const int width = probe.Lines[0]->GetWidth(2) + 2;
    ASSERT_LT(width, probe.Lines[0]->GetWidth());

    auto plain = fitted(QStringLiteral("ab cd"), width, 400, 40);
    EXPECT_EQ(lineTexts(*plain), (QStringList{QStringLiteral("ab"), QStringLiteral("cd")}));

    auto joined = fitted(QStringLiteral("ab&nbsp;cd"), width, 400, 40);
    EXPECT_EQ(joined->BaseFont.lfHeight, joined->MinHeight);
    EXPECT_EQ(lineTexts(*joined), QStringList{QStringLiteral("ab cd")});
    EXPECT_FALSE(joined->WrapFits(joined->FormatRect));
}

TEST(CopyFit, MaximumLinesKeepsTheFirstParagraphs)
{
    auto t = fitted(QStringLiteral("one\ntwo\nthree"), 1500, 1500);
    EXPECT_EQ(t->Lines.size(), 3u);
    t->MaxLines = 2;
    t->CreateBullets(nullptr);
    t->Layout(nullptr);
    EXPECT_EQ(lineTexts(*t), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    // Both kept paragraphs carry a bullet.
    EXPECT_EQ(t->BulletLines, (QVector<int>{0, 1}));
}

TEST(CopyFit, AnEmptyTextHasNoLinesAndNoHeight)
{
    auto t = fitted(QString(), 400, 300);
    EXPECT_TRUE(t->Lines.empty());
    EXPECT_EQ(t->TextRect.height(), 0);
}

TEST(CopyFit, SpacesAtTheStartOfAWrappedLineOrParagraphAreDropped)
{
    CText probe;
    probe.BaseFont.SetHeight(40);
    probe.DataMarkup.RebuildRuns(probe.BaseFont, probe.TextColour);
    probe.SetSampleData(nullptr, QStringLiteral("alpha\nbeta\ngamma"));
    int width = 0;
    for (const auto& line : probe.Lines)
        width = std::max(width, line->GetWidth());

    auto t = fitted(QStringLiteral("alpha    beta\n   gamma"), width + 3, 1000, 40);
    t->MaxHeight = t->MinHeight;
    t->Layout(nullptr);
    EXPECT_EQ(lineTexts(*t), (QStringList{QStringLiteral("alpha   "), QStringLiteral("beta"),
                                          QStringLiteral("gamma")}));
    // The spaces before the break stay on the line; each line starts at its first character in the
    // data text.
    EXPECT_EQ(t->LineStarts, (QVector<int>{0, 9, 17}));
}

TEST(CopyFit, QuickWrapSplitsAtTheLastSpaceWithoutASearch)
{
    auto t = fitted(QStringLiteral("x"), 300, 1000);
    t->MinHeight = t->MaxHeight = t->BaseFont.SnapHeight(47);
    t->Layout(nullptr);
    const int height = t->BaseFont.lfHeight;
    t->DataSource = SourceKeyboard;
    t->SetData(QStringLiteral("aaa bbb ccc ddd\nWWWWWWWWWW"), SourceKeyboard, QString(), 0);
    EXPECT_EQ(t->BaseFont.lfHeight, height);
    for (const auto& line : t->Lines)
        EXPECT_LE(line->GetWidth(), 300) << line->GetText().toStdString();
    const QStringList texts = lineTexts(*t);
    ASSERT_GE(texts.size(), 3);
    EXPECT_TRUE(texts[0].endsWith(QLatin1Char(' ')));
    EXPECT_EQ(texts.join(QString()), QStringLiteral("aaa bbb ccc dddWWWWWWWWWW"));
    // Each line starts where its text stands in the data text.
    for (size_t i = 0; i < t->Lines.size(); ++i)
        EXPECT_EQ(t->DataText.mid(t->LineStarts[qsizetype(i)], texts[qsizetype(i)].size()),
                  texts[qsizetype(i)]);
}

TEST(CopyFit, CountParagraphs)
{
    struct Case
    {
        const char* data;
        int count;
    };
    const Case cases[] = {{"", 0},    {"a", 1},  {"a\nb", 2},  {"a\n\nb", 2},  {"a\n", 1},
                          {"\na", 1}, {"\n", 0}, {"a\n\n", 1}, {"a\nb\nc", 3}, {"\n\na\n", 1}};
    for (const Case& c : cases) {
        CText t;
        t.DataText = QString::fromLatin1(c.data);
        EXPECT_EQ(t.CountParagraphs(), c.count) << c.data;
    }
}

TEST(CopyFit, TheMinimumFrameIsOneLineByOneCharacter)
{
    CText t;
    t.CopyFitOn = 1;
    t.DataText.clear();
    t.DeleteLines();
    t.FormatRect = platform::Rect(10, 10, 11, 12);
    t.EnsureMinimumFrame();
    CLogFont least(t.BaseFont);
    least.SetHeight(t.MinHeight);
    const TEXTMETRIC& tm = least.GetTextMetrics();
    EXPECT_EQ(t.FormatRect.height(), tm.tmHeight + tm.tmExternalLeading);
    EXPECT_EQ(t.FormatRect.width(), tm.tmAveCharWidth);

    // With lines: the first line's height and first character; bullets
    // widen it by their indent.
    CText w;
    w.SetSampleData(nullptr, QStringLiteral("Wide"));
    w.CreateBullets(nullptr);
    w.FormatRect = platform::Rect(0, 0, 0, 0);
    w.EnsureMinimumFrame();
    w.Bullets->Layout(1, nullptr, w.BaseFont.lfHeight);
    EXPECT_EQ(w.FormatRect.height(), w.Lines[0]->GetHeight());
    EXPECT_EQ(w.FormatRect.width(), w.Lines[0]->GetWidth(1) + w.Bullets->Indent);
    // A frame already larger stays.
    w.FormatRect = platform::Rect(0, 0, 5000, 5000);
    w.EnsureMinimumFrame();
    EXPECT_EQ(w.FormatRect, platform::Rect(0, 0, 5000, 5000));
}
