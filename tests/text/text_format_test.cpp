// Inline markup over font records: the reader's commands, the runs built
// from them, the writer, and the archive record.
#include "text/text_format.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <limits>

using platform::Archive;
using platform::ArchiveError;

namespace {

// One expected command. Its position counts in the plain text, and an opening kind is the closing
// kind with 0x80 added, as in 0x83 and 0x03 for bold. For a closing font tag, match is the index
// of the command it closes; for the other kinds it stays 0.
struct Cmd
{
    int position;
    int kind;
    const char* argument;
    int match;
};

// What a run must hold; height 0 means the base font's height, a face of
// nullptr the base face.
struct RunWant
{
    int position;
    int weight = 400;
    int height = 0;
    const char* face = nullptr;
    COLORREF colour = 0;
    int italic = 0;
    int superscript = 0;
};

// Markup goes in with an offset that is added to the command positions; plain is the text left
// once the tags are taken out.
struct Row
{
    const char* markup;
    int offset;
    const char* plain;
    std::vector<Cmd> commands;
    std::vector<RunWant> runs; // empty: not checked
};

QByteArray ReadFixture(const char* name)
{
    QFile f(QStringLiteral(TAVELLE_FIXTURES "/text_format/") + QLatin1String(name));
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

QByteArray Store(CTextFormat& format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        Archive ar(&buffer, Archive::Store);
        format.Serialize(ar);
    } // the archive writes what it holds when it closes
    return buffer.data();
}

// An ArchiveError is left to pass through, so that the tests on damaged records can look at its
// cause.
void Load(CTextFormat& format, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    Archive ar(&buffer, Archive::Load);
    format.Serialize(ar);
}

} // namespace

// Positions count a CRLF as one: in "ab\r\n<b>c</b>" the c has index 4 in the string, but its
// command stands at 3.
TEST(TextFormat, ReaderCommandsAndRuns)
{
    const CLogFont base;
    const int h20 = base.PointsToHeight(20);
    const int h14 = base.PointsToHeight(14);
    const int h12 = base.PointsToHeight(12);
    LOGFONT courier = CLogFont::theDefaultLogFont();
    courier.lfFaceName = QStringLiteral("Courier New");
    // Worked out from a Courier New font for the row that sets the face before the size, since the
    // same point size can give a different height in another face.
    const int courier20 = CLogFont(courier).PointsToHeight(20);
    // A size with a plus sign is relative, so it is first resolved against the base font's point
    // size and then turned into a height.
    const int plus50 =
        base.PointsToHeight(ParseSizeValue(QStringLiteral("+50"), base.GetPointSize()));
    // Tags the reader does not accept stay in the text: <bold>, <br/>, unquoted or empty values,
    // the spelling color, and </font> with nothing open. A <br> becomes a newline without a
    // command, &nbsp; a space with one. A closing font tag ends the innermost open font, so in the
    // nested row the size closes with match 1 before the face with match 0. After </b> the weight
    // is 0, not 400. #FF8000 is expected as 0x0080FF because a COLORREF keeps red in its low byte,
    // and the name red leaves the colour at 0.
    const Row rows[] = {
        {"a<b>b</b>c", 0, "abc", {{1, 0x83, "", 0}, {2, 0x03, "", 0}}, {{0}, {1, 700}, {2, 0}}},
        {"<B >x< /b>", 0, "x", {{0, 0x83, "", 0}, {1, 0x03, "", 0}}, {{0, 700}, {1, 0}}},
        {"<bold>x", 0, "<bold>x", {}, {{0}}},
        {"<br/>", 0, "<br/>", {}, {}},
        {"</br>", 0, "</br>", {}, {}},
        {"<Br >", 0, "\n", {}, {}},
        {"a< br >b", 0, "a\nb", {}, {}},
        {"<font size=12>x", 0, "<font size=12>x", {}, {}},
        {"<font face=\"\">", 0, "<font face=\"\">", {}, {}},
        {"<font color=\"#FF0000\">", 0, "<font color=\"#FF0000\">", {}, {}},
        {"<font colour=\"red\">x</font>",
         0,
         "x",
         {{0, 0x82, "red", 0}, {1, 0x02, "", 0}},
         {{0}, {1}}},
        {"<font colour=\"#FF8000\">x</font>y",
         0,
         "xy",
         {{0, 0x82, "#FF8000", 0}, {1, 0x02, "", 0}},
         {{0, 400, 0, nullptr, 0x0080FF}, {1}}},
        {"</font>", 0, "</font>", {}, {}},
        {"a<font face=\"Arial\">b<font size=\"20\">x</font>y</font>z",
         0,
         "abxyz",
         {{1, 0x80, "Arial", 0}, {2, 0x81, "20", 0}, {3, 0x01, "", 1}, {4, 0x00, "", 0}},
         {{0}, {1, 400, 0, "Arial"}, {2, 400, h20, "Arial"}, {3, 400, 0, "Arial"}, {4}}},
        {"<font face=\"Courier New\"><font size=\"20\">x</font>y</font>",
         0,
         "xy",
         {{0, 0x80, "Courier New", 0}, {0, 0x81, "20", 0}, {1, 0x01, "", 1}, {2, 0x00, "", 0}},
         {{0, 400, courier20, "Courier New"}, {1}, {2}}},
        {"<font size=\"+50\">x", 0, "x", {{0, 0x81, "+50", 0}}, {{0, 400, plus50}}},
        {"<font size=\"abc\">x", 0, "x", {{0, 0x81, "abc", 0}}, {{0, 400, 3}}},
        {"<font size=\"14\"><b>x</font>y</b>",
         0,
         "xy",
         {{0, 0x81, "14", 0}, {0, 0x83, "", 0}, {1, 0x01, "", 0}, {2, 0x03, "", 0}},
         {{0, 700, h14}, {1}, {2, 0}}},
        {"z<font size=\"12\">a</font><font size=\"14\">b</font>c",
         0,
         "zabc",
         {{1, 0x81, "12", 0}, {2, 0x01, "", 0}, {2, 0x81, "14", 0}, {3, 0x01, "", 2}},
         {{0}, {1, 400, h12}, {2, 400, h14}, {3}}},
        {"a&nbsp;b", 0, "a b", {{1, 0x88, "", 0}}, {{0}}},
        {"&NBSP;", 0, " ", {{0, 0x88, "", 0}}, {}},
        {"&amp;", 0, "&amp;", {}, {}},
        {"A & B; C", 0, "A & B; C", {}, {}},
        {"&nbsp x;", 0, "&nbsp x;", {}, {}},
        {"A & <b>B;", 0, "A & B;", {{4, 0x83, "", 0}}, {{0}, {4, 700}}},
        {"<b>x", 3, "x", {{3, 0x83, "", 0}}, {{0}, {3, 700}}},
        {"ab\r\n<b>c</b>", 0, "ab\r\nc", {{3, 0x83, "", 0}, {4, 0x03, "", 0}}, {}},
        {"x<b", 0, "x<b", {}, {}},
        {"< x<b>y", 0, "< xy", {{3, 0x83, "", 0}}, {{0}, {3, 700}}},
        {"<<b>x", 0, "x", {{0, 0x83, "", 0}}, {{0, 700}}},
        {"<fontface=\"A\">", 0, "", {{0, 0x80, "A", 0}}, {}},
        {"<font facex=\"A\">", 0, "", {{0, 0x80, "x=", 0}}, {}},
        {"<i><u>x</u></i>",
         0,
         "x",
         {{0, 0x84, "", 0}, {0, 0x85, "", 0}, {1, 0x05, "", 0}, {1, 0x04, "", 0}},
         {{0, 400, 0, nullptr, 0, 1}, {1}}},
        {"<sup>2</sup>", 0, "2", {{0, 0x86, "", 0}, {1, 0x06, "", 0}}, {}},
        {"<SUB >2</ sub>", 0, "2", {{0, 0x87, "", 0}, {1, 0x07, "", 0}}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.markup);
        CTextFormat format;
        QString text = QString::fromLatin1(row.markup);
        // Parse rewrites text in place, so the row's markup is copied into a new string first.
        format.Parse(text, row.offset, base, 0);
        EXPECT_EQ(text, QString::fromLatin1(row.plain));
        const FormatCommands& cmds = format.GetCommands();
        // The sizes must agree before the loop indexes both lists; on a mismatch the assertion
        // ends the whole test.
        ASSERT_EQ(cmds.size(), row.commands.size());
        for (size_t i = 0; i < cmds.size(); ++i) {
            EXPECT_EQ(cmds[i].position, row.commands[i].position) << i;
            EXPECT_EQ(cmds[i].kind, row.commands[i].kind) << i;
            EXPECT_EQ(cmds[i].argument, QString::fromLatin1(row.commands[i].argument)) << i;
            EXPECT_EQ(cmds[i].match, row.commands[i].match) << i;
        }
        if (row.runs.empty())
            continue;
        const TextRuns& runs = format.GetRuns();
        ASSERT_EQ(runs.size(), row.runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            const RunWant& want = row.runs[i];
            const CLogFont& font = *runs[i].font;
            EXPECT_EQ(runs[i].position, want.position) << i;
            EXPECT_EQ(font.lfWeight, want.weight) << i;
            EXPECT_EQ(font.lfHeight, want.height ? want.height : base.lfHeight) << i;
            EXPECT_EQ(font.lfFaceName, want.face ? QString::fromLatin1(want.face) : base.lfFaceName)
                << i;
            EXPECT_EQ(runs[i].colour, want.colour) << i;
            EXPECT_EQ(font.lfItalic, want.italic) << i;
            EXPECT_EQ(runs[i].superscript, want.superscript) << i;
            // A run also needs the font it is drawn with, not just the record describing it.
            ASSERT_TRUE(runs[i].drawFont) << i;
        }
    }
}

TEST(TextFormat, SuperscriptShrinksAndGrowsBackAfterSnapping)
{
    const CLogFont base; // 47: 11.92 points
    CTextFormat format;
    QString text = QStringLiteral("x<sup>2<sup>3</sup></sup>y");
    format.Parse(text, 0, base, 0);
    const TextRuns& runs = format.GetRuns();
    // The plain text is x23y, with runs at 0, 1, 2 and 3. Both closing tags stand at 3 and share
    // one run.
    ASSERT_EQ(runs.size(), 4u);
    // Each superscript takes two thirds of the current size: 11.92 points become about 7.95, which
    // is then snapped to a whole height.
    const int h1 = base.PointsToHeight(base.GetPointSize() / 3 * 2);
    EXPECT_EQ(runs[1].font->lfHeight, h1);
    EXPECT_EQ(runs[1].superscript, 1);
    // The second step starts from the snapped height h1 and not from the exact two thirds, because
    // each run is built from the font before it.
    const int h2 = base.PointsToHeight(base.GetPointSize(h1) / 3 * 2);
    EXPECT_EQ(runs[2].font->lfHeight, h2);
    // Two closings at 3: each multiplies by 1.5 again.
    const int back1 = base.PointsToHeight(base.GetPointSize(h2) * 0.5 * 3);
    // Snapping loses a little at each step, so the final height is derived the same way instead of
    // being assumed equal to the base height.
    EXPECT_EQ(runs[3].font->lfHeight, base.PointsToHeight(base.GetPointSize(back1) * 0.5 * 3));
    EXPECT_EQ(runs[3].superscript, 0);
}

// Writing gives back the parsed markup in its standard spelling: lower case, without stray spaces,
// and with a space before face. A <Br> returns as a newline because it left no command to write.
TEST(TextFormat, WriterAndQueries)
{
    const CLogFont base;
    struct Case
    {
        const char* markup;
        int offset;
        const char* written; // nullptr: the markup itself
    } cases[] = {
        {"a&nbsp;b", 0, nullptr},
        {"<b>x", 3, nullptr},
        {"ab\r\n<b>c</b>", 0, nullptr},
        {"a<font face=\"Arial\">b<font size=\"20\">x</font>y</font>z", 0, nullptr},
        {"<B >x< /b>", 0, "<b>x</b>"},
        {"x<Br>y", 0, "x\ny"},
        {"<fontface=\"A\">x", 0, "<font face=\"A\">x"},
        {"&NBSP;", 0, "&nbsp;"},
    };
    for (const Case& c : cases) {
        CTextFormat format;
        QString text = QString::fromLatin1(c.markup);
        format.Parse(text, c.offset, base, 0);
        // Command positions include the offset given to Parse, so Write needs the same one to find
        // its places in the text.
        EXPECT_EQ(format.Write(text, c.offset),
                  QString::fromLatin1(c.written ? c.written : c.markup))
            << c.markup;
    }
    CTextFormat format;
    QString text = QStringLiteral("a&nbsp;b");
    format.Parse(text, 0, base, 0);
    // The non-breaking space is an ordinary space in the text, and the command at its position is
    // what tells the two apart.
    EXPECT_TRUE(format.IsNonBreakingAt(1));
    EXPECT_FALSE(format.IsNonBreakingAt(0));
    EXPECT_FALSE(format.IsNonBreakingAt(2));
}

TEST(TextFormat, RunsFromALine)
{
    const CLogFont base;
    CTextFormat format;
    EXPECT_TRUE(format.GetRunsFrom(0).empty()); // nothing built yet
    QString text = QStringLiteral("ab<b>cde</b>fg<i>h");
    format.Parse(text, 0, base, 0x00FF00);
    ASSERT_EQ(format.GetRuns().size(), 4u); // 0, 2, 5, 7
    // Position 3 lies inside the run that starts at 2, so that run comes first and is moved to 0.
    // The later ones move by 3: 5 becomes 2 and 7 becomes 4.
    const TextRuns from = format.GetRunsFrom(3);
    ASSERT_EQ(from.size(), 3u);
    EXPECT_EQ(from[0].position, 0);
    EXPECT_EQ(from[1].position, 2);
    EXPECT_EQ(from[2].position, 4);
    EXPECT_EQ(from[0].font->lfWeight, 700);
    EXPECT_EQ(from[0].colour, 0x00FF00u);
    // The copies share the runs' fonts.
    EXPECT_EQ(from[0].font.get(), format.GetRuns()[1].font.get());
    // A negative start gives an empty list, as does a format with no runs.
    EXPECT_EQ(format.GetRunsFrom(-1).size(), 0u);
}

TEST(TextFormat, ACommandShiftedPastTheEndOfTheRangeStaysBehindTheText)
{
    const CLogFont base;
    CTextFormat format;
    QString text = QStringLiteral("<b>x");
    // The offset puts the bold command at the highest position the type can hold.
    format.Parse(text, std::numeric_limits<qint32>::max(), base, 0);
    // Adding 5 here would overflow, so the position must stay at the maximum. If it wrapped round
    // to a negative one, the bold would apply to the whole text.
    format.ShiftCommands(5);
    format.RebuildRuns(base, 0);
    ASSERT_EQ(format.GetCommands().size(), 1u);
    EXPECT_EQ(format.GetCommands()[0].position, std::numeric_limits<qint32>::max());
    EXPECT_EQ(format.GetRuns().front().font->lfWeight, base.lfWeight); // the text is not bold
}

TEST(TextFormat, CopiesOwnTheirFonts)
{
    const CLogFont base;
    CTextFormat format;
    QString text = QStringLiteral("a<b>b</b>c");
    format.Parse(text, 0, base, 0);
    CTextFormat copy;
    // The target already has a run, so the count of three below shows that assignment replaces the
    // old runs instead of adding to them.
    copy.AddRun(base, 0);
    copy = format;
    ASSERT_EQ(copy.GetRuns().size(), 3u);
    EXPECT_EQ(copy.GetCommands(), format.GetCommands());
    for (size_t i = 0; i < 3; ++i) {
        // Unlike the list from GetRunsFrom, a copied format has font objects of its own with equal
        // contents.
        EXPECT_NE(copy.GetRuns()[i].font.get(), format.GetRuns()[i].font.get());
        EXPECT_TRUE(copy.GetRuns()[i].font->GetLogFont() == format.GetRuns()[i].font->GetLogFont());
    }
    // Assigns the object to itself through a second name. Clearing the target before copying would
    // lose the runs here.
    const CTextFormat& same = copy;
    copy = same;
    EXPECT_EQ(copy.GetRuns().size(), 3u);
    EXPECT_EQ(Store(copy), Store(format));

    CTextFormat fresh;
    // The first run added to an empty format starts at 0, which the record also demands of its
    // first run.
    fresh.AddRun(base, 0x123456);
    ASSERT_EQ(fresh.GetRuns().size(), 1u);
    EXPECT_EQ(fresh.GetRuns()[0].position, 0);
    EXPECT_EQ(fresh.GetRuns()[0].colour, 0x123456u);
}

TEST(TextFormatRecord, MatchesTheGeneratorAndReadsBack)
{
    CTextFormat format;
    QString text = QStringLiteral("a<b>b</b>c");
    format.Parse(text, 0, CLogFont(), 0);
    const QByteArray fixture = ReadFixture("bold_run.bin");
    // Compared byte for byte with a prepared record, so a mistake made the same way in both
    // storing and loading would still show up.
    EXPECT_EQ(Store(format), fixture);

    CTextFormat loaded;
    Load(loaded, fixture);
    EXPECT_EQ(loaded.GetCommands(), format.GetCommands());
    ASSERT_EQ(loaded.GetRuns().size(), 3u);
    EXPECT_EQ(loaded.GetRuns()[1].font->lfWeight, 700);
    EXPECT_EQ(loaded.GetRuns()[2].font->lfWeight, 0);
    // The drawing font has to be there after loading too, and not just after a parse.
    EXPECT_TRUE(loaded.GetRuns()[2].drawFont);
    // Storing what was loaded must give the same bytes, so nothing in the record is lost on the
    // way in.
    EXPECT_EQ(Store(loaded), fixture);
}

TEST(TextFormatRecord, RefusesDamagedRecordsAndKeepsItsOwn)
{
    struct Case
    {
        const char* fixture;
        // Impossible counts are reported as BadCount. Counts that are fine but come with wrong
        // contents, such as an unknown kind, a bad match or runs out of order, are BadData.
        ArchiveError::Cause cause;
    } cases[] = {
        {"oversized_commands.bin", ArchiveError::BadCount},
        {"negative_commands.bin", ArchiveError::BadCount},
        {"oversized_runs.bin", ArchiveError::BadCount},
        {"negative_runs.bin", ArchiveError::BadCount},
        {"match_out_of_range.bin", ArchiveError::BadData},
        {"match_wrong_kind.bin", ArchiveError::BadData},
        {"match_on_bold.bin", ArchiveError::BadData},
        {"unknown_kind.bin", ArchiveError::BadData},
        {"no_runs.bin", ArchiveError::BadData},
        {"first_run_not_zero.bin", ArchiveError::BadData},
        {"runs_not_increasing.bin", ArchiveError::BadData},
    };
    // One format with contents of its own is used for all the cases, so a load that changed it
    // would also show in those after it.
    CTextFormat format;
    QString text = QStringLiteral("x<i>y");
    format.Parse(text, 0, CLogFont(), 0);
    const QByteArray before = Store(format);
    ASSERT_FALSE(before.isEmpty());
    for (const Case& c : cases) {
        try {
            Load(format, ReadFixture(c.fixture));
            // Reached only when Load did not throw, so a damaged record that is accepted counts as
            // a failure.
            ADD_FAILURE() << c.fixture << " was accepted";
        } catch (const ArchiveError& e) {
            EXPECT_EQ(e.cause(), c.cause) << c.fixture;
        }
        // A refused record must leave the format exactly as it was, even when the damage lies
        // behind parts that read correctly.
        EXPECT_EQ(Store(format), before) << c.fixture;
    }
    // A record cut short is the archive's own error.
    const QByteArray bold = ReadFixture("bold_run.bin");
    // Three bytes are missing at the end, so the read runs out close to the finish, after most of
    // the record has been taken in.
    EXPECT_THROW(Load(format, bold.left(bold.size() - 3)), ArchiveError);
    EXPECT_EQ(Store(format), before);
}
