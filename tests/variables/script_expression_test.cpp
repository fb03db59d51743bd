/*
 * Checks how script expressions are typed and evaluated, function by function. Each test builds
 * its token list in postfix order through p, so 7 / 2 is written as 7, 2, slash. run() then
 * confirms the type, evaluates the list against env and keeps the expression alive for later
 * checks. Types appear as numbers: 0 integer, 1 float, 2 string, 3 truth value and -1 for a list
 * that does not type-check. The clock and the decimal separator come from env, so a test can
 * replace env between two evaluations.
 */
#include "script_test_support.h"

#include "platform/codepage.h"
#include "variables/script_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using script_test::pinned;
using script_test::Postfix;

namespace {

// Results that overflow land on these two ends of the range: arithmetic wraps from one to the
// other, while VAL and INT stop at the nearer one.
constexpr qint32 kMin = std::numeric_limits<qint32>::min();
constexpr qint32 kMax = std::numeric_limits<qint32>::max();

// Keeps gtest output readable for the type-check table.
std::string describe(const CScriptExpression& e)
{
    std::string s;
    for (int i = 0; i < e.GetSize(); ++i)
        s += e.GetAt(i)->GetText().toStdString() + " ";
    return s;
}

class ScriptExpressionTest : public ::testing::Test
{
protected:
    // The code page decides what bytes above 127 mean. The UCASE$, LCASE$ and ASC expectations
    // rely on byte 0xE9 being é and 0xC9 being É.
    void SetUp() override { platform::CodePage::setName(QStringLiteral("windows-1252")); }

    // Evaluates e (which must type-check) and returns it.
    CScriptExpression& run(std::unique_ptr<CScriptExpression> e)
    {
        // Only reads the type and does not call CheckTypes(), so e must already carry its type
        // when it arrives here. The check is not fatal: after a failure the evaluation still runs
        // and the test goes on.
        EXPECT_GE(e->GetType(), 0);
        e->Evaluate(env);
        // The vector owns the expressions through pointers. When it grows, only the pointers move,
        // so references returned by earlier calls stay valid until the fixture is destroyed.
        m_kept.push_back(std::move(e));
        return *m_kept.back();
    }
    // s as a string literal token.
    CScriptToken* str(const QByteArray& s)
    {
        // Quotes and backslashes are escaped so that the lexer gives back exactly s: the three
        // characters a"b are sent as "a\"b". Other bytes, line breaks included, go in as they are.
        QByteArray source = "\"";
        for (char c : s) {
            if (c == '"' || c == '\\')
                source += '\\';
            source += c;
        }
        return p.token(source + "\"");
    }
    // The lexer reads a minus sign as an operator of its own, so there is no negative literal.
    // Tests write -1 as the three tokens 0, 1, minus.
    CScriptToken* t(const char* source) { return p.token(source); }

    // A fixed clock, so that date results can be written down. DATE$ with an offset of one day
    // gives 2025-01-01 below, which puts the current day at 2024-12-31.
    ScriptEnvironment env = pinned();
    Postfix p;
    std::vector<std::unique_ptr<CScriptExpression>> m_kept;
};

TEST_F(ScriptExpressionTest, IntegerArithmetic)
{
    // Quotients drop the fraction, and division or MOD by zero gives 0 instead of failing.
    // Overflow wraps around in 32 bits: 2 * 1073741824 is 2147483648, one above kMax, and so
    // becomes kMin.
    struct
    {
        const char* a;
        const char* op;
        const char* b;
        qint32 result;
    } cases[] = {
        {"7", "/", "2", 3},
        {"5", "/", "0", 0},
        {"5", "MOD", "0", 0},
        {"2147483647", "+", "1", kMin},
        {"2", "*", "1073741824", kMin},
        {"7", "MOD", "3", 1},
        {"2", "-", "3", -1},
    };
    for (const auto& c : cases) {
        auto& e = run(p.expr({t(c.a), t(c.b), t(c.op)}));
        EXPECT_EQ(e.GetType(), 0);
        EXPECT_EQ(e.GetIntResult(), c.result) << c.a << c.op << c.b;
    }
    // (0 - 7) / 2 and (0 - 7) MOD 2: toward zero, the dividend's sign.
    EXPECT_EQ(run(p.expr({t("0"), t("7"), t("-"), t("2"), t("/")})).GetIntResult(), -3);
    // -7 is -3 * 2 - 1, so a quotient cut toward zero leaves the remainder -1, not 1.
    EXPECT_EQ(run(p.expr({t("0"), t("7"), t("-"), t("2"), t("MOD")})).GetIntResult(), -1);
    // INT_MIN / -1 and INT_MIN MOD -1 are defined.
    auto& q = run(
        p.expr({t("0"), t("2147483647"), t("-"), t("1"), t("-"), t("0"), t("1"), t("-"), t("/")}));
    // The tokens build kMin as 0 - 2147483647 - 1, then -1 as 0 - 1, and divide the two. The true
    // quotient 2147483648 does not fit, so it wraps back to kMin. A plain C++ division would be
    // undefined here.
    EXPECT_EQ(q.GetIntResult(), kMin);
    auto& r = run(p.expr(
        {t("0"), t("2147483647"), t("-"), t("1"), t("-"), t("0"), t("1"), t("-"), t("MOD")}));
    EXPECT_EQ(r.GetIntResult(), 0);
    // The same limits again on the helper functions directly, without tokens or type check.
    EXPECT_EQ(script::Divide(kMin, -1), kMin);
    EXPECT_EQ(script::Modulo(kMin, -1), 0);
    EXPECT_EQ(script::Subtract(kMin, 1), kMax);
}

TEST_F(ScriptExpressionTest, FloatArithmeticAndComparisons)
{
    auto& d = run(p.expr({t("5.0"), t("0.0"), t("/")}));
    EXPECT_EQ(d.GetType(), 1);
    // Float division by zero gives 0.0 as well, not the infinity that IEEE arithmetic would
    // produce.
    EXPECT_EQ(d.GetFloatResult(), 0.0);
    EXPECT_DOUBLE_EQ(run(p.expr({t("7.5"), t("2.0"), t("MOD")})).GetFloatResult(), 1.5);
    EXPECT_DOUBLE_EQ(run(p.expr({t("1.5"), t("2.0"), t("*")})).GetFloatResult(), 3.0);

    // String comparison respects case, so "A" and "a" differ. Two empty strings are equal.
    struct
    {
        QByteArray a;
        const char* op;
        QByteArray b;
        int truth;
    } strings[] = {{"A", "=", "a", 0}, {"A", "=", "A", 1}, {"A", "<>", "a", 1}, {"", "=", "", 1}};
    for (const auto& c : strings) {
        auto& e = run(p.expr({str(c.a), str(c.b), t(c.op)}));
        // Comparing two strings gives a truth value, so the type is 3 and the result is read with
        // GetTruthResult(), not as a string.
        EXPECT_EQ(e.GetType(), 3);
        EXPECT_EQ(e.GetTruthResult(), c.truth) << c.a.constData() << c.op << c.b.constData();
    }
    EXPECT_EQ(run(p.expr({t("1"), t("2"), t("<")})).GetTruthResult(), 1);
    EXPECT_EQ(run(p.expr({t("2.5"), t("2.5"), t(">=")})).GetTruthResult(), 1);
    // 1 > 2 leaves 0 and 1 = 1 leaves 1. OR joins them to 1, and AND in the next check to 0.
    EXPECT_EQ(
        run(p.expr({t("1"), t("2"), t(">"), t("1"), t("1"), t("="), t("OR")})).GetTruthResult(), 1);
    EXPECT_EQ(
        run(p.expr({t("1"), t("2"), t(">"), t("1"), t("1"), t("="), t("AND")})).GetTruthResult(),
        0);
    EXPECT_EQ(run(p.expr({str("A"), str("B"), t("+")})).GetStringResult(), "AB");
}

TEST_F(ScriptExpressionTest, TypeCheck)
{
    // Both operands must have the same type. Strings allow + but neither - nor <, and AND needs
    // truth values, not integers. A list is also rejected when an operator lacks an operand (1, +)
    // or when more than one value is left over (1, 2).
    struct
    {
        std::vector<CScriptToken*> tokens;
        int type;
    } cases[] = {
        {{t("1"), t("2"), t("+")}, 0},
        {{t("1.0"), t("2.0"), t("+")}, 1},
        {{t("1"), t("2.0"), t("+")}, -1}, // no mixing of integer and float
        {{t("A#"), t("1"), t("+")}, -1},
        {{t("A$"), str("x"), t("+")}, 2},
        {{str("a"), str("b"), t("-")}, -1},
        {{str("a"), str("b"), t("<")}, -1},
        {{t("1"), t("2"), t("AND")}, -1},
        {{t("1"), t("+")}, -1},
        {{t("1"), t("2")}, -1},
        {{t("1")}, 0},
        {{t("(")}, -1},
        // Truth values take no part in arithmetic or comparisons.
        {{t("1"), t("1"), t("="), t("1"), t("1"), t("="), t("+")}, -1},
        {{t("1"), t("1"), t("="), t("1"), t("1"), t("="), t("=")}, -1},
        {{t("1"), t("1"), t("="), t("1"), t("1"), t("="), t("AND")}, 3},
    };
    for (const auto& c : cases) {
        CScriptExpression e;
        // The list is filled by hand because CheckTypes() itself is under test, including for
        // lists that must fail.
        for (CScriptToken* token : c.tokens)
            e.Add(token);
        EXPECT_EQ(e.CheckTypes(), c.type) << describe(e);
    }
}

// Evaluate() must survive a list it cannot work out. In the first case + finds one operand only;
// in the second a lone 5 is valid but CheckTypes() was never called. Both times the integer result
// stays at its initial 0.
TEST_F(ScriptExpressionTest, MalformedKeepsPreviousResult)
{
    CScriptExpression e;
    e.Add(t("1"));
    e.Add(t("+"));
    e.SetType(0); // forced past the type check
    e.Evaluate(env);
    EXPECT_EQ(e.GetIntResult(), 0);
    CScriptExpression untyped;
    untyped.Add(t("5"));
    untyped.Evaluate(env);
    EXPECT_EQ(untyped.GetIntResult(), 0);
}

TEST_F(ScriptExpressionTest, IntegerFunctions)
{
    // Without n the start argument is passed as null and the search begins at the first character.
    // Positions count from 1, and -1 means not found.
    auto instr = [&](const QByteArray& s1, const QByteArray& s2, const char* n) {
        CScriptToken* f = p.call("INSTR", str(s1), str(s2), n ? p.expr({t(n)}) : nullptr);
        return run(p.expr({f})).GetIntResult();
    };
    // An empty search text counts as not found.
    EXPECT_EQ(instr("ABC", "", nullptr), -1);
    EXPECT_EQ(instr("ABC", "D", nullptr), -1);
    EXPECT_EQ(instr("ABC", "ABC", nullptr), 1);
    // The start only limits where the search begins; the answer still counts from the front of the
    // text, so the second B is at 5. A start of 0 works like 1, and a start past the end finds
    // nothing.
    EXPECT_EQ(instr("ABCABC", "B", "3"), 5);
    EXPECT_EQ(instr("ABCABC", "B", "0"), 2);
    EXPECT_EQ(instr("ABC", "C", "4"), -1);
    EXPECT_EQ(instr("ABC", "C", "2147483647"), -1);

    auto intOf = [&](const char* name, std::unique_ptr<CScriptExpression> arg) {
        return run(p.expr({p.call(name, std::move(arg))})).GetIntResult();
    };
    auto chr = [&](const char* code) { return p.call("CHR$", p.expr({t(code)})); };
    // ASC returns the byte as a signed value: 233 - 256 is -23, and É, byte 201, gives 201 - 256 =
    // -55.
    EXPECT_EQ(intOf("ASC", p.expr({chr("233")})), -23);
    EXPECT_EQ(intOf("ASC", p.expr({p.call("UCASE$", p.expr({chr("233")}))})), -55);
    EXPECT_EQ(intOf("ASC", p.expr({str("")})), 0);
    EXPECT_EQ(intOf("ASC", p.expr({str("A")})), 65);
    // LEN stops at the first zero byte. CHR$(0) therefore has length 0, and AB, zero byte, C has
    // length 2.
    EXPECT_EQ(intOf("LEN", p.expr({chr("0")})), 0);
    EXPECT_EQ(intOf("LEN", p.expr({str("ABC")})), 3);
    EXPECT_EQ(intOf("LEN", p.expr({str("AB"), chr("0"), t("+"), str("C"), t("+")})), 2);
    // VAL skips leading white space, takes one optional sign and reads digits up to the first
    // other character. Values out of range stop at kMax or kMin. In "- 1" a blank follows the
    // sign, so no digits are read and the result is 0.
    struct
    {
        QByteArray text;
        qint32 value;
    } vals[] = {{" -12x", -12},
                {"2147483648", kMax},
                {"-2147483649", kMin},
                {"+7", 7},
                {"\t\n42", 42},
                {"x1", 0},
                {"", 0},
                {"- 1", 0}};
    for (const auto& v : vals)
        EXPECT_EQ(intOf("VAL", p.expr({str(v.text)})), v.value) << v.text.constData();

    // INT cuts toward zero, so -2.9 becomes -2. NaN gives 0 and values out of range stop at the
    // nearer limit, cases in which a plain C++ cast would be undefined.
    EXPECT_EQ(intOf("INT", p.expr({t("0.0"), t("2.9"), t("-")})), -2);
    EXPECT_EQ(intOf("INT", p.expr({t("2.9")})), 2);
    EXPECT_EQ(intOf("INT", p.expr({p.call("FVAL", p.expr({str("nan")}))})), 0);
    EXPECT_EQ(intOf("INT", p.expr({p.call("FVAL", p.expr({str("1e300")}))})), kMax);
    EXPECT_EQ(intOf("INT", p.expr({p.call("FVAL", p.expr({str("-1e300")}))})), kMin);
    EXPECT_EQ(intOf("INT", p.expr({t("2147483647.9")})), kMax);
}

TEST_F(ScriptExpressionTest, StringFunctions)
{
    auto text = [&](CScriptToken* f) { return run(p.expr({f})).GetStringResult(); };
    // A null length means the rest of the text.
    auto mid = [&](const char* start, std::unique_ptr<CScriptExpression> length) {
        return text(p.call("MID$", str("ABCDE"), nullptr, p.expr({t(start)}), std::move(length)));
    };
    // The start counts from 1 and anything lower is treated as 1, so start 0 with length 2 gives
    // AB, not A. A start past the end or a negative length gives an empty text, and a length that
    // is too large is cut to what is there.
    EXPECT_EQ(mid("0", p.expr({t("2")})), "AB");
    EXPECT_EQ(mid("2", p.expr({t("2")})), "BC");
    EXPECT_EQ(mid("6", nullptr), "");
    EXPECT_EQ(mid("5", nullptr), "E");
    EXPECT_EQ(mid("2", p.expr({t("0"), t("1"), t("-")})), "");
    EXPECT_EQ(mid("4", p.expr({t("9")})), "DE");
    // The start is kMin here. Computing start - 1 before raising it to 1 would overflow, yet the
    // whole text must come back.
    EXPECT_EQ(text(p.call("MID$", str("ABCDE"), nullptr,
                          p.expr({t("0"), t("2147483647"), t("-"), t("1"), t("-")}))),
              "ABCDE");

    auto side = [&](const char* name, const QByteArray& s, std::unique_ptr<CScriptExpression> n) {
        return text(p.call(name, str(s), nullptr, std::move(n)));
    };
    // A negative count acts like 0, and a count above the length returns the whole text.
    EXPECT_EQ(side("LEFT$", "ABC", p.expr({t("0"), t("1"), t("-")})), "");
    EXPECT_EQ(side("LEFT$", "ABC", p.expr({t("2")})), "AB");
    EXPECT_EQ(side("LEFT$", "ABC", p.expr({t("0")})), "");
    EXPECT_EQ(side("RIGHT$", "ABC", p.expr({t("5")})), "ABC");
    EXPECT_EQ(side("RIGHT$", "ABC", p.expr({t("1")})), "C");

    EXPECT_EQ(text(p.call("STR$", p.expr({t("2.5")}))), "2.500000");
    EXPECT_EQ(text(p.call("STR$", p.expr({t("0"), t("12"), t("-")}))), "-12");
    // 321 is 256 + 65, and 65 is A.
    EXPECT_EQ(text(p.call("CHR$", p.expr({t("321")}))), "A"); // low eight bits
    // The zero byte is really in the string, although LEN reports 0 for it.
    EXPECT_EQ(text(p.call("CHR$", p.expr({t("0")}))), QByteArray(1, '\0'));
    EXPECT_EQ(text(p.call("UCASE$", p.expr({str("ab\xe9\xff\xb5\xdf")}))),
              platform::CodePage::decode("AB\xc9\x9f\xb5\xdf")); // é→É, ÿ→Ÿ; µ and ß have
                                                                 // no one-byte upper case
    EXPECT_EQ(text(p.call("LCASE$", p.expr({str("AB\xc9")}))),
              platform::CodePage::decode("ab\xe9"));
    EXPECT_EQ(text(p.call("TRIM$", p.expr({str(" \t x y\r\n\v\f")}))), "x y");
    EXPECT_EQ(text(p.call("LTRIM$", p.expr({str("  x ")}))), "x ");
    EXPECT_EQ(text(p.call("RTRIM$", p.expr({str("  x ")}))), "  x");
    EXPECT_EQ(text(p.call("CSUM$", t("7"), nullptr, p.expr({str("1")}))), "73");
    EXPECT_EQ(text(p.call("CSUM$", t("8"), nullptr, p.expr({str("1")}))), "");
}

TEST_F(ScriptExpressionTest, UserDecimalSeparator)
{
    // The locale is used during evaluation, so replacing env changes what later run() calls
    // produce. The literal 2.5 is still written with a point.
    env = pinned("de_DE");
    auto text = [&](CScriptToken* f) { return run(p.expr({f})).GetStringResult(); };
    EXPECT_EQ(text(p.call("STR$", p.expr({t("2.5")}))), "2,500000");
    auto fval = [&](const QByteArray& s) {
        return run(p.expr({p.call("FVAL", p.expr({str(s)}))})).GetFloatResult();
    };
    // FVAL accepts only the separator of the locale and stops at any other character. With a comma
    // as separator, 12.34 ends at the point and gives 12.
    EXPECT_DOUBLE_EQ(fval("12,34"), 12.34);
    EXPECT_DOUBLE_EQ(fval("12.34"), 12.0);
    // VAL knows no separator.
    EXPECT_EQ(run(p.expr({p.call("VAL", p.expr({str("12,34")}))})).GetIntResult(), 12);
    env = pinned("en_US");
    EXPECT_DOUBLE_EQ(fval(" 12.34x"), 12.34);
    EXPECT_DOUBLE_EQ(fval("12,34"), 12.0);
    EXPECT_DOUBLE_EQ(fval("x"), 0.0);
}

TEST_F(ScriptExpressionTest, StringsAreCapped)
{
    const QByteArray big(script::MaxStringLength, 'x');
    CScriptToken* a = str(big);
    EXPECT_EQ(a->GetString().size(), script::MaxStringLength);
    // The same token serves as both operands. The sum would be twice the limit and is cut back to
    // MaxStringLength; a literal two characters too long is cut in the same way.
    auto& e = run(p.expr({a, a, t("+")}));
    EXPECT_EQ(e.GetStringResult().size(), script::MaxStringLength);
    CScriptToken* longer = str(big + "yz");
    EXPECT_EQ(longer->GetString().size(), script::MaxStringLength);
}

TEST_F(ScriptExpressionTest, DateAndTime)
{
    // days is null for a call without an offset. A leading minus is skipped with days + 1, and the
    // number is then subtracted from 0.
    auto date = [&](const QByteArray& format, const char* days) {
        std::unique_ptr<CScriptExpression> offset;
        if (days && days[0] == '-')
            offset = p.expr({t("0"), t(days + 1), t("-")});
        else if (days)
            offset = p.expr({t(days)});
        return run(p.expr({p.call("DATE$", str(format), nullptr, std::move(offset))}))
            .GetStringResult();
    };
    // DATE$ has its own week number: this Tuesday, 2024-12-31, gives 53, although ISO counts it in
    // week 01. A doubled percent sign keeps %W as plain text.
    EXPECT_EQ(date("%W", nullptr), "53");
    EXPECT_EQ(date("%Y-%m-%d", "1"), "2025-01-01");
    EXPECT_EQ(date("%Y-%m-%d %W", "4"), "2025-01-04 01");
    EXPECT_EQ(date("%%W", nullptr), "%W");
    EXPECT_EQ(date("%Y", "2147483647"), ""); // beyond the year 9999
    EXPECT_EQ(date("%Y", "-2147483647"), "");
    // 2024-12-31 is day 739251 counted from 0001-01-01 as day 1, so going back 739250 days lands
    // on the first day. One more day back gives an empty string.
    EXPECT_EQ(date("%Y-%m-%d", "-739250"), "1-01-01"); // the first day kept
    EXPECT_EQ(date("%Y", "-739251"), "");
    // TIME$ has no week substitution: %W is the C library's Monday week.
    env.setCurrentTime(1609675200); // 2021-01-03 12:00, a Sunday
    // In weeks that begin on Monday, the days before the first Monday of the year belong to week
    // 00. In 2021 that Monday is January 4. DATE$ gives 53 for the same moment.
    EXPECT_EQ(run(p.expr({p.call("TIME$", str("%H:%M %W"), nullptr, nullptr)})).GetStringResult(),
              "12:00 00");
    EXPECT_EQ(date("%W", nullptr), "53");
}

} // namespace
