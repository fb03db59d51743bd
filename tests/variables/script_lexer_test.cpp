/*
 * Checks how script source is cut into tokens, and how new tokens and the token stack behave.
 * scan() calls GetToken() repeatedly, with a position that moves on from call to call, until the
 * end of the text or an error. The tests then compare kind, code, text and offset of what was
 * collected. Keywords and names are recognised in either case and stored in upper case, while
 * string literals keep theirs.
 */
#include "variables/script_object.h"

#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ScriptCode;

namespace {

struct Scanned
{
    int kind;
    int code;
    QByteArray text;
    int position;
};

std::vector<Scanned> scan(const QByteArray& text)
{
    std::vector<Scanned> out;
    int position = 0;
    // The limit ends the loop even if GetToken() stops moving forward. The list then lacks its
    // closing token and the comparison fails, instead of the test hanging.
    for (int guard = 0; guard < 100; ++guard) {
        // A new token for each call, so no value from the previous one can show through.
        CScriptToken t;
        const int kind = CScriptObject::GetToken(text, position, t);
        out.push_back({kind, t.GetCode(), t.GetText(), t.GetPosition()});
        if (kind == EndOfText || kind == Error)
            break;
    }
    return out;
}

std::string describe(const std::vector<Scanned>& tokens)
{
    std::string s;
    for (const Scanned& t : tokens)
        s += "(" + std::to_string(t.kind) + "," + std::to_string(t.code) + " " +
             t.text.toStdString() + ") ";
    return s;
}

struct LexCase
{
    const char* text;
    std::vector<std::pair<int, int>> tokens; // (kind, code), the end of text included
};

TEST(ScriptLexer, TokenKindsAndCodes)
{
    // Kinds and codes are written as numbers, so renumbering the enumeration fails here. A suffix
    // can change the meaning of a word: MID$ is a function but MID a variable, and FOR$ and FLOAT#
    // are variables too. There is no exponent form, so 1E5 splits into 1 and E5. A number may end
    // in a point but not begin with one. A blank between < and > makes two operators of them.
    const LexCase cases[] = {
        {"A=1", {{34, 37}, {44, 47}, {35, 35}, {63, 63}}},
        {"a = 1", {{34, 37}, {44, 47}, {35, 35}, {63, 63}}},
        {"mid$", {{17, 21}, {63, 63}}},
        {"MID", {{34, 37}, {63, 63}}},
        {"FOR$", {{34, 39}, {63, 63}}},
        {"rate#", {{34, 40}, {63, 63}}},
        {"FLOAT#", {{34, 40}, {63, 63}}},
        {"Label:", {{58, 58}, {63, 63}}},
        {"label", {{58, 58}, {63, 63}}},
        {"3.25", {{36, 36}, {63, 63}}},
        {"3.", {{36, 36}, {63, 63}}},
        {".5", {{-1, 0}}},
        {"1E5", {{35, 35}, {34, 37}, {63, 63}}},
        {"' c\nA", {{62, 62}, {62, 62}, {34, 37}, {63, 63}}},
        {"' last comment", {{63, 63}}},
        {"<>", {{44, 48}, {63, 63}}},
        {"< >", {{44, 50}, {44, 49}, {63, 63}}},
        {"=<", {{44, 47}, {44, 50}, {63, 63}}},
        {"<= >=", {{44, 46}, {44, 45}, {63, 63}}},
        {"\"abc", {{-1, 0}}},
        {"\"abc\\", {{-1, 0}}},
        {"a;b", {{34, 37}, {-1, 0}}},
        {"x MOD y AND z OR w",
         {{34, 37}, {54, 57}, {34, 37}, {41, 42}, {34, 37}, {41, 43}, {34, 37}, {63, 63}}},
        {"for to step next if then else endif goto return end",
         {{0, 0},
          {1, 1},
          {2, 2},
          {3, 3},
          {4, 4},
          {5, 5},
          {6, 6},
          {7, 7},
          {8, 8},
          {9, 9},
          {10, 10},
          {63, 63}}},
        {"asc len val instr int fval float",
         {{11, 12}, {11, 13}, {11, 14}, {11, 15}, {11, 16}, {31, 33}, {31, 32}, {63, 63}}},
        {"chr$ date$ left$ right$ str$ time$ ucase$ lcase$ csum$ ltrim$ rtrim$ trim$",
         {{17, 18},
          {17, 19},
          {17, 20},
          {17, 22},
          {17, 23},
          {17, 24},
          {17, 25},
          {17, 26},
          {17, 27},
          {17, 28},
          {17, 29},
          {17, 30},
          {63, 63}}},
        {"+-*/,()\t\r\n",
         {{51, 52},
          {51, 53},
          {54, 55},
          {54, 56},
          {59, 59},
          {60, 60},
          {61, 61},
          {62, 62},
          {63, 63}}},
        {"A\xe9", {{34, 37}, {-1, 0}}},
    };
    for (const LexCase& c : cases) {
        const std::vector<Scanned> got = scan(QByteArray(c.text));
        std::vector<std::pair<int, int>> pairs;
        // For errors only the kind is compared. The code is replaced by 0, so the table does not
        // depend on it.
        for (const Scanned& t : got)
            pairs.emplace_back(t.kind, t.kind == Error ? 0 : t.code);
        EXPECT_EQ(pairs, c.tokens) << c.text << " -> " << describe(got);
    }
}

TEST(ScriptLexer, TextsAndPositions)
{
    // The position is the offset of the token's first character, with blanks counted: a, = and 1
    // begin at 0, 2 and 4.
    auto tokens = scan("a = 1");
    EXPECT_EQ(tokens[0].text, "A");
    EXPECT_EQ(tokens[0].position, 0);
    EXPECT_EQ(tokens[1].position, 2);
    EXPECT_EQ(tokens[2].position, 4);

    EXPECT_EQ(scan("FOR$")[0].text, "FOR$");
    // The colon stays part of the text when it is written, so LABEL: and LABEL are different texts
    // for the same kind of token.
    EXPECT_EQ(scan("Label:")[0].text, "LABEL:");
    EXPECT_EQ(scan("label")[0].text, "LABEL");
    EXPECT_EQ(scan("total_2$")[0].text, "TOTAL_2$");
    tokens = scan("1E5");
    EXPECT_EQ(tokens[0].text, "1");
    EXPECT_EQ(tokens[1].text, "E5");
    // An error token holds the offset just after the offending character.
    EXPECT_EQ(scan("ab;")[1].position, 3);
}

TEST(ScriptLexer, StringLiterals)
{
    platform::CodePage::setName(QStringLiteral("windows-1252"));
    // A backslash takes the next character literally but in upper case. It does not make control
    // characters, so \n gives the letter N and \x gives X. Unescaped characters keep their case,
    // and a literal may run over a line break.
    struct
    {
        const char* source;
        QByteArray text;
    } cases[] = {
        {"\"a\\\"b\"", "a\"b"},
        {"\"\\x\"", "X"},
        {"\"x\\ny\"", "xNy"},
        {"\"Mixed Case\"", "Mixed Case"},
        {"\"two\nlines\"", "two\nlines"},
        {"\"\xe9\"", "\xe9"},   // é keeps its case
        {"\"\\\xe9\"", "\xc9"}, // an escaped é is read upper-cased: É
        {"\"\"", ""},
    };
    for (const auto& c : cases) {
        const auto tokens = scan(QByteArray(c.source));
        // This has to be fatal. If the literal were an error, scan() would stop after one token
        // and reading tokens[1] would go past the end of the vector.
        ASSERT_EQ(tokens[0].kind, StringLiteral) << c.source;
        EXPECT_EQ(tokens[0].text, c.text) << c.source;
        EXPECT_EQ(tokens[1].kind, EndOfText) << c.source;
    }
}

TEST(ScriptLexer, LiteralValues)
{
    CScriptToken t;
    int position = 0;
    CScriptObject::GetToken("3.25", position, t);
    EXPECT_DOUBLE_EQ(t.GetFloat(), 3.25);
    EXPECT_EQ(t.GetValueType(), FloatType);

    // The language reads "." whatever the user's locale.
    const QLocale previous;
    // German uses a comma as decimal separator, so a conversion that followed the default locale
    // would not read 2.5 here.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    CScriptToken f;
    position = 0;
    CScriptObject::GetToken("2.5", position, f);
    EXPECT_DOUBLE_EQ(f.GetFloat(), 2.5);
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow.
    QLocale::setDefault(previous);

    // Integers that are too large stop at 2147483647 instead of wrapping. The last value does not
    // even fit in 64 bits, so the digits cannot simply be gathered in a wider integer and cut down
    // afterwards.
    struct
    {
        const char* source;
        qint32 value;
    } ints[] = {{"0", 0},
                {"42", 42},
                {"2147483647", 2147483647},
                {"2147483648", 2147483647},
                {"99999999999999999999", 2147483647}};
    for (const auto& c : ints) {
        CScriptToken i;
        position = 0;
        CScriptObject::GetToken(c.source, position, i);
        EXPECT_EQ(i.GetInt(), c.value) << c.source;
        EXPECT_EQ(i.GetValueType(), IntType);
    }
}

TEST(ScriptLexer, NewTokenAndStack)
{
    CScriptToken t;
    // Code 0 is also the code of FOR, so a new token can only be told apart by its kind, 64.
    EXPECT_EQ(t.GetKind(), 64);
    EXPECT_EQ(t.GetCode(), 0);
    EXPECT_EQ(t.GetValueType(), -1);
    EXPECT_EQ(t.GetInt(), 0);
    EXPECT_FALSE(t.IsTrue());

    CScriptToken a, b;
    CScriptTokenStack stack;
    // An empty stack answers null to both Pop() and Peek(), before anything was pushed and again
    // after the last token is gone. The stack works with plain pointers to tokens that are local
    // to this test, so Pop() must hand them back without deleting them.
    EXPECT_EQ(stack.Pop(), nullptr);
    EXPECT_EQ(stack.Peek(), nullptr);
    stack.Push(&a);
    stack.Push(&b);
    EXPECT_EQ(stack.GetCount(), 2);
    EXPECT_EQ(stack.Peek(), &b);
    EXPECT_EQ(stack.Pop(), &b);
    EXPECT_EQ(stack.Pop(), &a);
    EXPECT_EQ(stack.Pop(), nullptr);
}

} // namespace
