// The markup language alone: positions, the small parsing steps, and the
// writer read back by the reader.
#include "text/markup.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

TEST(Markup, CountsPositions)
{
    // Two neighbouring line-break characters that differ make one position, paired from the left:
    // \r\r\n is a lone \r and then a pair, so 2. \v and \f belong to these characters as well,
    // which makes \v\f a single position.
    struct Case
    {
        const char* text;
        int positions;
    } cases[] = {{"", 0},       {"abc", 3},      {"a\r\nb", 3}, {"a\n\rb", 3},
                 {"a\n\nb", 4}, {"\r\n\r\n", 2}, {"\r\n\r", 2}, {"\n\r\n", 2},
                 {"\v\f", 1},   {"\r\r\n", 2},   {"x\r", 2}};
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(CountPositions(text), c.positions) << c.text;
        // The counter gets one character at a time, without looking ahead, and must agree with the
        // function that has the whole text.
        PositionCounter counter;
        for (const QChar ch : text)
            counter.add(ch);
        EXPECT_EQ(counter.count(), c.positions) << c.text;
    }
}

TEST(Markup, LineBreakTag)
{
    // Case, white space around the name and extra opening brackets are tolerated; a slash, a gap
    // inside the name or a missing closing bracket is not.
    for (const char* yes : {"<br>", "<BR>", "<Br >", "< br >", "<<br>", "<\tbR\n>"})
        EXPECT_TRUE(IsLineBreakTag(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"<br/>", "</br>", "<b r>", "<brx>", "<b>", "<>", "<br"})
        EXPECT_FALSE(IsLineBreakTag(QString::fromLatin1(no))) << no;
}

TEST(Markup, ColourAndSizeValues)
{
    quint32 colour = 7;
    EXPECT_TRUE(ParseColourValue(QStringLiteral("#FF8000"), colour));
    // The digits are red, green, blue, while the value holds red in its lowest byte: FF8000
    // becomes 0x0080FF.
    EXPECT_EQ(colour, 0x0080FFu);
    EXPECT_TRUE(ParseColourValue(QStringLiteral("#  0a0B0c"), colour));
    EXPECT_EQ(colour, 0x0C0B0Au);
    for (const char* bad : {"red", "#12345", "#12345G", "FF0000", "#", ""}) {
        colour = 7;
        EXPECT_FALSE(ParseColourValue(QString::fromLatin1(bad), colour)) << bad;
        EXPECT_EQ(colour, 7u) << bad;
    }
    struct Case
    {
        const char* value;
        // A sign makes the value a percentage added to the base size of 10: +50 gives 10 + 5 = 15,
        // and -150 gives -5 with no lower limit. Without a sign the number itself counts, trailing
        // letters are dropped, and text without a number gives 0.
        double points;
    } sizes[] = {{"12", 12}, {"+50", 15}, {"-50", 5}, {"abc", 0},  {"7.5pt", 7.5},
                 {" 9", 9},  {"+0", 10},  {"-", 10},  {"1e1", 10}, {"-150", -5}};
    for (const auto& s : sizes)
        EXPECT_DOUBLE_EQ(ParseSizeValue(QString::fromLatin1(s.value), 10.0), s.points) << s.value;
}

TEST(Markup, WriterClampsPositionsToTheText)
{
    // The bit 0x80 in the kind marks an opening, so 0x83 and 0x03 open and close bold. Positions
    // -4 and 99 are pulled to 0 and 2, the ends of the text.
    FormatCommands cmds = {{-4, 0x83, {}, 0}, {99, 0x03, {}, 0}};
    EXPECT_EQ(WriteMarkup(QStringLiteral("ab"), 0, cmds), "<b>ab</b>");
    cmds = {{5, 0x84, {}, 0}, {2, 0x04, {}, 0}}; // out of order: the second stays where it is
    EXPECT_EQ(WriteMarkup(QStringLiteral("abcdef"), 0, cmds), "abcde<i></i>f");
    // The line-break pair is one position, so the non-breaking space at position 1 takes the place
    // of both characters.
    cmds = {{1, 0x88, {}, 0}};
    EXPECT_EQ(WriteMarkup(QStringLiteral("a\r\nb c"), 0, cmds), "a&nbsp;b c");
}

// Generated plain texts without '<' or '&' and well-formed command lists
// come back from the reader as they were written.
TEST(Markup, WriteThenReadGivesTheTextAndCommandsBack)
{
    // The fixed seed makes a failing round come up again in the next run.
    QRandomGenerator rng(20261214);
    const QString alphabet = QStringLiteral("abXY 09;>=\"\t\r\n\v\f");
    const QString argChars = QStringLiteral("AZaz09 #+-.<&;=\n");
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int length = int(rng.bounded(12));
        for (int i = 0; i < length; ++i)
            text += alphabet[int(rng.bounded(alphabet.size()))];
        // The character index of each position, to place non-breaking spaces.
        std::vector<int> index;
        // Steps by the same pairing rule as CountPositions, so one entry is made per position: a,
        // \r, \n, b gives 0, 1, 3.
        for (int i = 0; i < text.size();) {
            index.push_back(i);
            const bool pair = i + 1 < text.size() && IsLineBreakChar(text[i]) &&
                              IsLineBreakChar(text[i + 1]) && text[i] != text[i + 1];
            i += pair ? 2 : 1;
        }
        const int positions = int(index.size());
        const int offset = int(rng.bounded(3));
        FormatCommands cmds;
        int position = 0;
        int floor = 0; // after a non-breaking space, later commands stand behind it
        const int count = int(rng.bounded(8));
        for (int k = 0; k < count; ++k) {
            // Positions never go down, since the writer does not move back for a command that is
            // out of order.
            position = std::max(floor, position + int(rng.bounded(3)) - 0);
            if (position > positions)
                break;
            tagFORMATCMD cmd;
            cmd.position = position + offset;
            const int choice = int(rng.bounded(10));
            if (choice < 3) { // a font opening
                cmd.kind = quint8(0x80 | rng.bounded(3));
                QString arg(argChars[int(rng.bounded(4))]); // a letter first
                for (int n = int(rng.bounded(5)); n > 0; --n)
                    arg += argChars[int(rng.bounded(argChars.size()))];
                cmd.argument = arg;
            } else if (choice < 5) { // a font closing, matched as the reader matches
                // Walking back, a closing raises the depth and an opening lowers it, until an
                // opening is met at depth 0. After openings A and B and a closing of B, the next
                // closing skips B and finds A.
                int depth = 0, found = -1;
                for (int i = int(cmds.size()) - 1; i >= 0 && found < 0; --i) {
                    const quint8 kind = cmds[size_t(i)].kind;
                    if ((kind & 0x7F) > 2)
                        continue;
                    if (!(kind & 0x80))
                        ++depth;
                    else if (depth == 0)
                        found = i;
                    else
                        --depth;
                }
                if (found < 0)
                    continue;
                cmd.kind = cmds[size_t(found)].kind & 0x7F;
                cmd.match = found;
            } else if (choice < 9) {
                cmd.kind = quint8(3 + rng.bounded(5)) | (rng.bounded(2) ? 0x80 : 0);
            } else {
                const int at = position < positions ? index[size_t(position)] : -1;
                const int next =
                    position + 1 < positions ? index[size_t(position + 1)] : int(text.size());
                if (at < 0 || next - at != 1) // no character, or a line-break pair
                    continue;
                // The reader turns a non-breaking space into a plain space plus the command, so
                // the expected text must hold a space here too. One character replaces one, which
                // keeps index valid.
                text[at] = QLatin1Char(' ');
                cmd.kind = 0x88;
                floor = position + 1;
            }
            cmds.push_back(cmd);
        }
        const QString markup = WriteMarkup(text, offset, cmds);
        // ReadMarkup works in place: the markup goes in through this string, and the plain text
        // comes out of it.
        QString read = markup;
        FormatCommands back;
        ReadMarkup(read, offset, back);
        ASSERT_EQ(read, text) << markup.toStdString();
        ASSERT_EQ(back.size(), cmds.size()) << markup.toStdString();
        for (size_t i = 0; i < cmds.size(); ++i)
            ASSERT_EQ(back[i], cmds[i]) << markup.toStdString() << " command " << i;
    }
}
