/*
 * Checks the help tree for script authors and its text templates. Groups() returns groups,
 * subgroups and items, and an item's syntax may hold placeholders written as «name». The tests
 * look items up by their text, fill the placeholders and compile the outcome. They also check that
 * a cursor inside a placeholder is widened to select all of it.
 */
#include "variables/script_help.h"
#include "variables/script_object.h"

#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace {

// Returns a pointer into groups, so the caller must keep that vector alive and unchanged while
// using the item. The first match wins, and null means there is none.
const script_help::Item* findItem(const std::vector<script_help::Group>& groups, const char* text)
{
    for (const auto& g : groups)
        for (const auto& s : g.subGroups)
            for (const auto& i : s.items)
                if (i.text == QLatin1String(text))
                    return &i;
    return nullptr;
}

// Fills every placeholder in order with the given texts.
QString fill(QString syntax, const QStringList& values)
{
    // Each pass replaces the first placeholder still left, so the values must be in the order of
    // the template and must not contain « themselves.
    for (const QString& v : values) {
        const qsizetype open = syntax.indexOf(QChar(0x00AB));
        const qsizetype close = syntax.indexOf(QChar(0x00BB), open);
        EXPECT_GE(open, 0);
        EXPECT_GT(close, open);
        syntax.replace(open, close - open + 1, v);
    }
    // A remaining « means that the template has more placeholders than the case has values.
    EXPECT_EQ(syntax.indexOf(QChar(0x00AB)), -1) << syntax.toStdString();
    return syntax;
}

TEST(ScriptHelp, TreeShape)
{
    const auto groups = script_help::Groups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].name, QStringLiteral("Operators"));
    EXPECT_EQ(groups[1].subGroups[0].items.size(), 6u);
    const auto* asc = findItem(groups, "ASC");
    ASSERT_TRUE(asc);
    EXPECT_EQ(script_help::DescriptionLine(*asc),
              QStringLiteral("ASC(«string»)  :  ASCII value of first character in «string»"));
    EXPECT_TRUE(findItem(groups, "INSTR")->description.contains(QStringLiteral("returns -1")));

    // Passing variable names adds a fourth group. Its three subgroups hold the same name in its
    // integer, float and string form: Qty, Qty# and Qty$.
    const auto withVariables = script_help::Groups({QStringLiteral("Qty")});
    ASSERT_EQ(withVariables.size(), 4u);
    EXPECT_EQ(withVariables[3].name, QStringLiteral("Variables"));
    const QStringList expected{QStringLiteral("Qty"), QStringLiteral("Qty#"),
                               QStringLiteral("Qty$")};
    for (int i = 0; i < 3; ++i) {
        const auto& item = withVariables[3].subGroups[size_t(i)].items.at(0);
        EXPECT_EQ(item.text, expected[i]);
        EXPECT_EQ(script_help::DescriptionLine(item), expected[i]);
    }
}

TEST(ScriptHelp, BlockItemsCompileOnceFilled)
{
    platform::CodePage::setName(QStringLiteral("windows-1252"));
    const auto groups = script_help::Groups();
    // A template alone is not a whole script, so before and after supply the assignments and the
    // RETURN around it. For GOTO, after also has to define the label DONE, or the jump would have
    // no target.
    struct
    {
        const char* item;
        QStringList values;
        const char* before;
        const char* after;
    } cases[] = {
        {"IF...THEN", {"X = 1", "Y = 2"}, "X = 1\n", "\nRETURN STR$(Y)"},
        {"IF...THEN...ENDIF", {"X = 1", "Y = 2"}, "X = 1\n", "\nRETURN STR$(Y)"},
        {"IF...THEN...ELSE...ENDIF", {"X = 1", "Y = 2", "Y = 3"}, "X = 1\n", "\nRETURN STR$(Y)"},
        {"FOR...TO...NEXT", {"I = 1", "3", "S = S + I", "I"}, "", "\nRETURN STR$(S)"},
        {"GOTO", {"DONE"}, "", "\nY = 1\nDONE:\nRETURN STR$(Y)"},
    };
    for (const auto& c : cases) {
        const auto* item = findItem(groups, c.item);
        ASSERT_TRUE(item) << c.item;
        const QString text =
            QString::fromLatin1(c.before) + fill(item->syntax, c.values) + QLatin1String(c.after);
        CScriptObject script;
        // The script is only compiled here, not run, so the table says nothing about the value it
        // would return.
        EXPECT_TRUE(script.Compile(text)) << c.item << "\n"
                                          << text.toStdString() << "\n"
                                          << script.GetErrors().toStdString();
    }
}

TEST(ScriptHelp, SnapSelection)
{
    const QString text = QStringLiteral("X = ASC(«string») + 1");
    const int open = int(text.indexOf(QChar(0x00AB)));
    const int close = int(text.indexOf(QChar(0x00BB)));
    // A click anywhere inside, or right before «, selects the 8 characters.
    for (int at : {open, open + 1, open + 4, close}) {
        // An empty selection goes in at each place. In this text « is at 8 and » at 15, so the
        // answer is the pair 8 and 16, the end lying just after ». A cursor at 16 is already
        // outside and stays where it is.
        const auto [s, e] = script_help::SnapSelection(text, at, at);
        EXPECT_EQ(s, open) << at;
        EXPECT_EQ(e, close + 1) << at;
        EXPECT_EQ(e - s, 8);
    }
    // Outside a placeholder nothing moves.
    for (int at : {0, 2, close + 1, int(text.size())})
        EXPECT_EQ(script_help::SnapSelection(text, at, at), std::make_pair(at, at)) << at;
}

} // namespace
