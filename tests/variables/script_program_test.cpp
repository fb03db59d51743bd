/*
 * Compiles short scripts in a small BASIC-like language, runs them and checks results, input lists
 * and error texts. Table rows go through result(), which compiles, sets inputs, runs and reads the
 * result on a new script object, or through firstError(), which stops at the failed compile. Each
 * test starts with the windows-1252 code page and an environment from pinned(), which fix the
 * characters, dates and decimal signs expected. Some tests reuse one object to check that nothing
 * carries over from an earlier compile or run.
 */
#include "script_test_support.h"

#include "platform/codepage.h"
#include "support/print_to.h"

#include <gtest/gtest.h>

#include <ostream>

using script_test::pinned;

namespace {

// One value handed to a script before it runs. The name leaves out the suffix the script writes,
// and the type has to fit it: 37 for an integer such as B, 39 for a string such as A$, 40 for a
// floating point variable such as C#.
struct Input
{
    const char* name;
    int type;
    const char* value;
};

class ScriptProgramTest : public ::testing::Test
{
protected:
    // The code page decides what CHR$ and ASC give and which source characters compile. In this
    // one é is byte 233, which ASC returns as 233 - 256 = -23.
    void SetUp() override { platform::CodePage::setName(QStringLiteral("windows-1252")); }

    // Compiles and runs text (with \n for line breaks) with the inputs given.
    QString result(const char* text, std::initializer_list<Input> inputs = {},
                   const ScriptEnvironment* environment = nullptr)
    {
        CScriptObject script(environment ? environment : &env);
        // EXPECT is used because the fatal ASSERT macros need a function that returns void. The
        // lines below therefore still run after a failed compile.
        EXPECT_TRUE(script.Compile(QByteArray(text))) << text << "\n"
                                                      << script.GetErrors().toStdString();
        for (const Input& in : inputs)
            script.SetVariable(QString::fromLatin1(in.name), in.type, QString::fromUtf8(in.value));
        script.Run();
        // A script stopped at the step limit also has an empty result, so without this check a row
        // that expects "" could pass for a script that never ended.
        EXPECT_FALSE(script.StepLimitReached()) << text;
        return script.GetResult();
    }
    // The first message of a failed compile.
    QString firstError(const QByteArray& text)
    {
        CScriptObject script(&env);
        EXPECT_FALSE(script.Compile(text)) << text.constData();
        return script.GetErrors().section(QLatin1Char('\n'), 0, 0);
    }

    ScriptEnvironment env = pinned();
};

TEST_F(ScriptProgramTest, Programs)
{
    // MOD takes the sign of its left operand, so (0 - 7) MOD 2 is -1. Division by zero gives 0,
    // and 2147483647 + 1 wraps to -2147483648. The lowest integer divided by -1 wraps too, where
    // plain C++ int arithmetic would be undefined.
    struct
    {
        // FOR tests its variable before the first pass, and upwards even with a negative step: 3
        // TO 1 STEP 0 - 1 makes no pass, while 1 TO 10 STEP 3 adds 1 + 4 + 7 + 10 = 22. An
        // unassigned variable counts as 0 or as an empty string. A jump to a label behind the last
        // statement ends the script with an empty result.
        const char* text;
        // The pinned clock stands at 12:00 on 31 December 2024, so DATE$ with an offset of 1 gives
        // 2025-01-01. Twenty doublings of "x" would make 1048576 characters, but the string stops
        // at 65536. The joined CSUM$ row reads as X, 73 and 00.
        const char* result;
    } cases[] = {
        {"RETURN 7 / 2", "3"},
        {"RETURN (0 - 7) MOD 2", "-1"},
        {"RETURN 5 / 0", "0"},
        {"RETURN 2 + 3 * 4", "14"},
        {"RETURN 10 - 4 - 3", "3"},
        {"RETURN (2 + 3) * 4", "20"},
        {"RETURN ((2 + 3) * (4 - 1)) MOD 7", "1"},
        {"RETURN 2.5", "2.500000"},
        {"RETURN FLOAT(1) + 0.5", "1.500000"},
        {"RETURN INT(0.0 - 2.9)", "-2"},
        {"RETURN \"A\" + \"B\"", "AB"},
        {"RETURN \"x\\ny\"", "xNy"},
        {"RETURN \"a\\\"b\"", "a\"b"},
        {"FOR I = 1 TO 3\nS = S + I\nNEXT I\nRETURN S", "6"},
        {"FOR I = 1 TO 0\nS = S + I\nNEXT I\nRETURN S", "0"},
        {"FOR I = 1 TO 10 STEP 3\nS = S + I\nNEXT I\nRETURN S", "22"},
        {"FOR I = 3 TO 1 STEP 0 - 1\nS = S + I\nNEXT I\nRETURN S", "0"},
        {"FOR I = 1 TO 3\nFOR J = 1 TO 2\nS = S + I * J\nNEXT J\nNEXT I\nRETURN S", "18"},
        {"I = 0\nL: I = I + 1\nIF I < 5 THEN GOTO L\nRETURN I", "5"},
        {"IF \"A\" = \"a\" THEN RETURN 1\nRETURN 0", "0"},
        {"GOTO L\nRETURN 1\nL:", ""},
        {"GOTO L\nL: RETURN 2", "2"},
        {"RETURN MID$(\"ABCDE\", 0, 2)", "AB"},
        {"RETURN INSTR(\"ABCABC\", \"B\", 3)", "5"},
        {"RETURN CSUM$(0, \"abc\") + CSUM$(7, \"1\") + CSUM$(7, \"\")", "X7300"},
        {"RETURN ASC(CHR$(233))", "-23"},
        {"RETURN LEN(CHR$(0))", "0"},
        {"RETURN 2147483647 + 1", "-2147483648"},
        {"RETURN (0 - 2147483647 - 1) / (0 - 1)", "-2147483648"},
        {"RETURN (0 - 2147483647 - 1) MOD (0 - 1)", "0"},
        {"RETURN DATE$(\"%W\")", "53"},
        {"RETURN DATE$(\"%Y-%m-%d\", 1)", "2025-01-01"},
        {"RETURN TIME$(\"%H:%M\")", "12:00"},
        {"A$ = \"x\"\nFOR I = 1 TO 20\nA$ = A$ + A$\nNEXT I\nRETURN STR$(LEN(A$))", "65536"},
        {"RETURN UCASE$(LEFT$(\"abc\", 2)) + RIGHT$(\"xyz\", 1) + TRIM$(\"  q  \")", "ABzq"},
        {"RETURN STR$(VAL(\"12\") + 1) + STR$(FVAL(\"0.5\"))", "130.500000"},
        {"C = 7\nRETURN CSUM$(C, \"1\")", "73"},
        {"IF 1 = 1 AND (2 > 1 OR 1 > 2) THEN RETURN 1\nRETURN 0", "1"},
        {"RETURN MID$(\"ABCDE\", 1 + 1)", "BCDE"},
        {"' comment\nRETURN 1 ' trailing", "1"},
        {"LABEL\nRETURN 1", "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(result(c.text), QString::fromUtf8(c.result)) << c.text;

    const ScriptEnvironment de = pinned("de_DE");
    EXPECT_EQ(result("RETURN 2.5", {}, &de), QStringLiteral("2,500000"));
}

TEST_F(ScriptProgramTest, InputsAndRuns)
{
    {
        CScriptObject script(&env);
        ASSERT_TRUE(script.Compile(QByteArray("RETURN X + 1")));
        // Names match without regard to case, and an integer input takes the leading digits:
        // "7abc" counts as 7, so the result is 8.
        script.SetVariable(QStringLiteral("x"), 37, QStringLiteral("7abc"));
        script.Run();
        EXPECT_EQ(script.GetResult(), QStringLiteral("8"));
        QStringList names;
        QList<int> types;
        EXPECT_EQ(script.GetInputs(names, types), 1);
        EXPECT_EQ(names, QStringList{QStringLiteral("X")});
        EXPECT_EQ(types, QList<int>{37});
    }
    // A value of the wrong type is ignored, not converted: X stays 0 and the result is 1.
    EXPECT_EQ(result("RETURN X + 1", {{"X", 39, "5"}}), QStringLiteral("1"));
    EXPECT_EQ(result("RETURN X + 1", {{"X", 37, "5"}}), QStringLiteral("6"));
    EXPECT_EQ(result("RETURN A$ + \"!\"", {{"a", 39, "hé"}}), QStringLiteral("hé!"));
    EXPECT_EQ(result("RETURN A$", {{"a", 39, "€ и"}}), QStringLiteral("€ и"));

    {
        CScriptObject script(&env);
        // The script assigns A itself, so A is no input: the 41 is ignored. Were variables kept
        // between runs, the second run would give 2.
        ASSERT_TRUE(script.Compile(QByteArray("A = A + 1\nRETURN A")));
        script.SetVariable(QStringLiteral("A"), 37, QStringLiteral("41"));
        script.Run();
        EXPECT_EQ(script.GetResult(), QStringLiteral("1"));
        script.Run();
        EXPECT_EQ(script.GetResult(), QStringLiteral("1"));
        QStringList names;
        QList<int> types;
        EXPECT_EQ(script.GetInputs(names, types), 0);
    }
    {
        CScriptObject script(&env);
        ASSERT_TRUE(script.Compile(QByteArray("RETURN A$ + STR$(B) + STR$(C#) + A$")));
        QStringList names;
        QList<int> types;
        EXPECT_EQ(script.GetInputs(names, types), 3);
        EXPECT_EQ(names,
                  (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
        EXPECT_EQ(types, (QList<int>{39, 37, 40}));
    }

    // The first branch has to jump over the ELSE part; if it fell through, R$ would be "other"
    // even for A = 1.
    const char* ifBlock = "IF A = 1 THEN\nR$ = \"one\"\nELSE\nR$ = \"other\"\nENDIF\nRETURN R$";
    EXPECT_EQ(result(ifBlock, {{"A", 37, "1"}}), QStringLiteral("one"));
    EXPECT_EQ(result(ifBlock, {{"A", 37, "2"}}), QStringLiteral("other"));
    const char* noElse = "IF A = 1 THEN\nR$ = \"one\"\nENDIF\nRETURN R$ + \".\"";
    EXPECT_EQ(result(noElse, {{"A", 37, "1"}}), QStringLiteral("one."));
    EXPECT_EQ(result(noElse, {{"A", 37, "0"}}), QStringLiteral("."));
    EXPECT_EQ(result("IF A = 1 THEN RETURN 1\nRETURN 2", {{"A", 37, "1"}}), QStringLiteral("1"));
    EXPECT_EQ(result("IF A = 1 THEN RETURN 1\nRETURN 2", {{"A", 37, "0"}}), QStringLiteral("2"));

    // Rounds to two decimals with integers: 12.34 * 1.2 = 14.808, times 100 plus 0.5 is 1481.3, so
    // P is 1481. P / 100 gives 14 and P MOD 100 gives 81. The "0" in front and RIGHT$ keep two
    // digits, so a remainder of 5 would print as 05.
    const char* price =
        "P# = FVAL(PRICE$) * 1.2\nP = INT(P# * 100.0 + 0.5)\n"
        "C$ = \"0\" + STR$(P MOD 100)\nRETURN STR$(P / 100) + \".\" + RIGHT$(C$, 2)";
    EXPECT_EQ(result(price, {{"PRICE", 39, "12.34"}}), QStringLiteral("14.81"));
    const ScriptEnvironment de = pinned("de_DE");
    // FVAL reads the decimal comma of the environment, while literals such as 1.2 keep the point.
    // The result has a point because the script joins it from integers and its own ".".
    EXPECT_EQ(result(price, {{"PRICE", 39, "12,34"}}, &de), QStringLiteral("14.81"));
    EXPECT_EQ(result("RETURN R# * 2.0", {{"R", 40, "1,5"}}, &de), QStringLiteral("3,000000"));
}

TEST_F(ScriptProgramTest, StepLimit)
{
    // The first script loops for ever; the second counts 1, 0, -1 and so on, away from its limit
    // of 3. The flag has to be checked, since an empty result can also come from a script that
    // ended normally.
    for (const char* text :
         {"L: GOTO L\nRETURN 1", "FOR I = 1 TO 3 STEP 0 - 1\nNEXT I\nRETURN 1"}) {
        CScriptObject script(&env);
        ASSERT_TRUE(script.Compile(QByteArray(text))) << script.GetErrors().toStdString();
        script.Run();
        EXPECT_EQ(script.GetResult(), QString()) << text;
        EXPECT_TRUE(script.StepLimitReached()) << text;
    }
    // A script without statements runs to an empty result.
    CScriptObject empty(&env);
    EXPECT_FALSE(empty.Compile(QByteArray()));
    empty.Run();
    EXPECT_EQ(empty.GetResult(), QString());
    EXPECT_FALSE(empty.StepLimitReached());
}

TEST_F(ScriptProgramTest, CompileErrors)
{
    // A false condition needs a statement to continue at, so a script that ends with a one-line IF
    // or with ENDIF is refused, even when both branches return.
    struct
    {
        // There is no unary minus, so X = -1 lacks an operand and scripts write 0 - 1. Integers
        // and floating point numbers do not mix either: B# + 1 is refused where B# + 1.0 compiles.
        QByteArray text;
        // Only the first message is compared; ErrorTexts covers whole texts. Labels and variables
        // share one set of names, and the first use decides: after L: the name L cannot be
        // assigned, and after A = 1 the label A: is refused.
        const char* message;
    } cases[] = {
        {"", "No source code found"},
        {"' note", "No source code found"},
        {"\n\n' note\n", "No source code found"},
        {"L:", "No source code found"},
        {"A = 1", "Script must end with RETURN or GOTO"},
        {"L: GOTO L", "Script must have a RETURN statement"},
        {"GOTO M\nRETURN 1", "Cannot find label - M"},
        {"IF A = 1 THEN RETURN 1", "IF statement branch out of range"},
        {"IF A = 1 THEN\nRETURN 1\nELSE\nRETURN 2\nENDIF", "IF statement branch out of range"},
        {"IF A = 1 THEN\nRETURN 1\nRETURN 2", "IF statement incomplete - no ENDIF found"},
        {"FOR I = 1 TO 3\nRETURN I", "FOR loop does not nave NEXT statement"},
        {"FOR I = 1 TO 3\nNEXT J\nRETURN 1", "NEXT does not match previous FOR"},
        {"FOR I = 1 TO 3\nNEXT\nRETURN 1", "Integer expected"},
        {"NEXT I\nRETURN 1", "NEXT without FOR"},
        {"X = -1", "Expected an operand"},
        {"RETURN", "Expected an operand"},
        {"A# = B# + 1", "Invalid expression or wrong type (cannot parse)"},
        {"IF (A = 1) + (B = 1) THEN RETURN 1\nRETURN 0",
         "Invalid expression or wrong type (cannot parse)"},
        {"GOTO L:", "Label expected"},
        {"A = 1;", "Invalid input"},
        {"RETURN 1 = 1", "Expected integer or string expression"},
        {"L:\nL = 1\nRETURN L", "Symbol name already exists but is wrong type"},
        {"ELSE\nRETURN 1", "ELSE without IF"},
        {"ENDIF\nRETURN 1", "ENDIF without IF"},
        {"IF A THEN RETURN 1\nRETURN 2", "Invalid conditional expression"},
        {"IF 1 = 1 THEN IF 2 = 2 THEN RETURN 1\nRETURN 2", "Nested IF statements not allowed"},
        {"IF 1 = 1 THEN\nIF 2 = 2 THEN\nENDIF\nENDIF\nRETURN 2",
         "Nested IF statements not allowed"},
        {"IF 1 = 1 THEN FOR I = 1 TO 2\nNEXT I\nRETURN 2", "FOR not allowed after THEN"},
        {"IF 1 = 1\nRETURN 1", "IF without THEN"},
        {"A 1\nRETURN 1", "\"=\" missing"},
        {"RETURN 1 TO", "Expression expected or invalid expression"},
        {"FOR I = 1\nNEXT I\nRETURN 1", "Missing TO after FOR statement"},
        {"FOR I = 1.0 TO 3\nNEXT I\nRETURN 1", "Expected an integer expression"},
        {"FOR I = TO 3\nNEXT I\nRETURN 1", "Expected an operand"},
        {"FOR I = 1 TO 3 THEN\nNEXT I\nRETURN 1", "Invalid delimiter for limit expression"},
        {"FOR I = 1 TO 3 STEP 1 TO\nNEXT I\nRETURN 1", "Invalid delimiter for STEP expression"},
        {"FOR A$ = 1 TO 3\nNEXT I\nRETURN 1", "Integer expected"},
        {"L:\nL:\nRETURN 1", "Label or symbol already exists"},
        {"A = 1\nA:\nRETURN 1", "Label or symbol already exists"},
        {"RETURN 1 2", "Expected an operator"},
        {"RETURN (1 + 2", "Unmatched brackets in expression"},
        {"RETURN ASC \"A\"", "Left bracket missing"},
        {"RETURN ASC(1)", "String expected"},
        {"RETURN INT(1)", "Expected floating point expression"},
        {"RETURN FLOAT(1.0)", "Expected an integer expression"},
        {"RETURN INSTR(1, \"A\")", "Expected string variable or literal"},
        {"RETURN INSTR(\"A\" \"A\")", "Comma expected"},
        {"RETURN INSTR(\"A\", \"A\" 1)", "Expected comma or right parenthesis"},
        {"RETURN INSTR(\"A\", \"A\", )", "Expression expected or invalid expression"},
        {"RETURN LEFT$(\"A\", \"B\")", "Expected an integer expression"},
        {"RETURN STR$(\"A\")", "Expression expected or invalid expression"},
        {"RETURN TIME$(\"%H\", 1)", "Right bracket missing"},
        {"RETURN CSUM$(\"1\", \"1\")", "Integer expected"},
        {"RETURN CSUM$(1, 2)", "String expected"},
        {"A$ = MID$(B$, INSTR(B$, C$), 2)\nRETURN A$", "Unmatched brackets in expression"},
        {"TO\nRETURN 1", "Invalid statement"},
        {"1\nRETURN 1", "Invalid statement"},
        {"RETURN L\nL:", "Label or symbol already exists"},
        {"L:\nRETURN L", "Symbol name already exists but is wrong type"},
        {"LABEL\nRETURN LABE", "Symbol name already exists but is wrong type"}, // the label LABE
        // An ELSE jump that no ENDIF closes is a jump to no label.
        {"IF A = 1 THEN\nR = 1\nELSE\nR = 2\nELSE\nR = 3\nENDIF\nRETURN R", "Cannot find label - "},
        {"IF A = 1 THEN\nRETURN 1\nELSE\nRETURN 2", "Cannot find label - "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstError(c.text), QString::fromLatin1(c.message)) << c.text.constData();

    // Counterparts of rows above that must compile: matching operand types, a negative number made
    // by subtraction, and a label used before its definition.
    EXPECT_TRUE(CScriptObject(&env).Compile(QByteArray("A# = B# + 1.0\nRETURN A#")));
    EXPECT_TRUE(CScriptObject(&env).Compile(QByteArray("X = 0 - 1\nRETURN X")));
    EXPECT_TRUE(CScriptObject(&env).Compile(QByteArray("GOTO L\nRETURN 1\nL: RETURN 2")));
}

TEST_F(ScriptProgramTest, SourceOverOneMebibyteIsRefusedBeforeCompiling)
{
    CScriptObject script(&env);
    // Exactly the limit compiles: blanks, then a statement.
    QByteArray text(CScriptObject::MaxSourceBytes - 9, ' ');
    // Nine bytes, the line break and RETURN 1, which fill the room left after 1048576 - 9 =
    // 1048567 blanks. The blank prepended below changes nothing but the size, so only the limit
    // can cause the refusal.
    text += "\nRETURN 1";
    ASSERT_EQ(text.size(), 1 << 20);
    EXPECT_TRUE(script.Compile(text)) << script.GetErrors().toStdString();
    text.prepend(' ');
    EXPECT_FALSE(script.Compile(text));
    EXPECT_EQ(script.GetErrors(),
              QStringLiteral("Source code longer than the limit of 1048576 bytes (1 MiB)\n"));
    // The same object compiled a valid source just before, and none of its tokens may be left
    // after the refusal.
    EXPECT_TRUE(script.GetTokens().empty());
}

TEST_F(ScriptProgramTest, ErrorTexts)
{
    CScriptObject script(&env);
    EXPECT_FALSE(script.Compile(QByteArray("A = 1;")));
    // The messages come first, then a blank line, then for each message the source line up to the
    // place it refers to. Since one object serves the whole test, the later checks also show that
    // Compile drops the previous messages.
    EXPECT_EQ(script.GetErrors(), QStringLiteral("Invalid input\n\nA = 1;\n"));

    EXPECT_FALSE(script.Compile(QByteArray("RETURN")));
    EXPECT_EQ(script.GetErrors(),
              QStringLiteral("Expected an operand\nInvalid expression or wrong type (cannot "
                             "parse)\n\nRETURN\nRETURN\n"));

    EXPECT_FALSE(script.Compile(QByteArray("A = 1\n  FOR I = 1 TO 3\nRETURN I")));
    // The place is the FOR without a NEXT, not the end of the script, so only the two blanks in
    // front of it are printed.
    EXPECT_EQ(script.GetErrors(), QStringLiteral("FOR loop does not nave NEXT statement\n\n  \n"));

    EXPECT_FALSE(script.Compile(QByteArray("GOTO NOWHERE\nRETURN 1")));
    EXPECT_EQ(script.GetErrors(), QStringLiteral("Cannot find label - NOWHERE\n"));

    struct
    {
        const char* text;
        // In the last row, messages and lines match in order: the label L at "A = ", the missing
        // operator at "RETURN 1 " and the failed expression at "RETURN ".
        const char* errors;
    } cases[] = {
        // A token at the very start: its line up to it is empty.
        {"TO\nRETURN 1", "Invalid statement\n\n\n"},
        {"ELSE\nRETURN 1", "ELSE without IF\n\n\n"},
        // A label read as a variable is reported once; the compile goes on
        // and fails at its end.
        {"L:\nRETURN L", "Symbol name already exists but is wrong type\n\nRETURN \n"},
        {"L:\nA$ = CSUM$(L, \"1\")\nRETURN A$",
         "Symbol name already exists but is wrong type\n\nA$ = CSUM$(\n"},
        {"L:\nA = L + 1\nRETURN 1 2",
         "Symbol name already exists but is wrong type\nExpected an operator\n"
         "Invalid expression or wrong type (cannot parse)\n\nA = \nRETURN 1 \nRETURN \n"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(script.Compile(QByteArray(c.text))) << c.text;
        EXPECT_EQ(script.GetErrors(), QString::fromLatin1(c.errors)) << c.text;
    }
}

TEST_F(ScriptProgramTest, DeepNestingFails)
{
    // Too deep a source has to end in an ordinary compile error. Where the depth is allowed the
    // script is also run, so that Compile accepts nothing Run cannot finish.
    for (const int depth : {256, 257, 10000}) {
        QByteArray text = "RETURN " + QByteArray(depth, '(') + "1" + QByteArray(depth, ')');
        CScriptObject script(&env);
        const bool ok = script.Compile(text);
        EXPECT_EQ(ok, depth <= CScriptObject::MaxNesting) << depth;
        if (!ok)
            EXPECT_EQ(script.GetErrors().section(QLatin1Char('\n'), 0, 0),
                      QStringLiteral("Invalid expression or wrong type (cannot parse)"));
        else {
            script.Run();
            EXPECT_EQ(script.GetResult(), QStringLiteral("1"));
        }
    }
    // The types fit at every level, since STR$ makes text of a number and LEN a number of text, so
    // depth alone can refuse these 20000 nested calls. The loop above covers only plain brackets.
    QByteArray calls = "RETURN ";
    for (int i = 0; i < 10000; ++i)
        calls += "LEN(STR$(";
    calls += "1";
    for (int i = 0; i < 10000; ++i)
        calls += "))";
    CScriptObject script(&env);
    EXPECT_FALSE(script.Compile(calls));
}

} // namespace

// A value with characters the code page lacks comes out of the script as it
// went in, each character one character to the string functions; text of the
// script itself that the code page lacks is refused where it is compiled.
TEST_F(ScriptProgramTest, ValuesKeepCharactersTheCodePageLacks)
{
    // Positions count characters, not bytes or UTF-16 units: "𝄞x王𝄢" has length 4 although 𝄞 and 𝄢
    // take two units each in a QString, and INSTR finds Ł in "𝄞Łx𝄞Ł" at 2 and, searching from 3,
    // at 5.
    struct
    {
        // ASC gives a signed byte for characters of the code page, so € is 128 - 256 = -128. CHR$
        // takes such values back: U+0081 gives -127, -127 MOD 256 stays -127, and CHR$ makes
        // U+0081 of it again.
        const char* text;
        // The value "a\xc2\x81" "b" is split in two literals because a hex escape takes in all hex
        // digits that follow, and b would be one of them.
        std::initializer_list<Input> inputs;
        QString result;
    } cases[] = {
        {"RETURN VAL$", {{"VAL", 39, "Łukasz"}}, QStringLiteral("Łukasz")},
        {"RETURN VAL$", {{"VAL", 39, "Łukasz 王"}}, QStringLiteral("Łukasz 王")},
        {"RETURN A$ + \" \" + B$",
         {{"A", 39, "Łukasz"}, {"B", 39, "王"}},
         QStringLiteral("Łukasz 王")},
        {"RETURN STR$(LEN(VAL$))", {{"VAL", 39, "Łukasz 王"}}, QStringLiteral("8")},
        {"RETURN MID$(VAL$, 8, 1) + LEFT$(VAL$, 1)",
         {{"VAL", 39, "Łukasz 王"}},
         QStringLiteral("王Ł")},
        {"RETURN UCASE$(VAL$)", {{"VAL", 39, "Łukasz"}}, QStringLiteral("ŁUKASZ")},
        {"RETURN LCASE$(VAL$)", {{"VAL", 39, "ŁUKASZ 王"}}, QStringLiteral("łukasz 王")},
        {"RETURN VAL$",
         {{"VAL", 39,
           "a\xc2\x81"
           "b"}},
         QStringLiteral("a\u0081b")},
        // However many characters the code page lacks.
        {"RETURN VAL$", {{"VAL", 39, "ŁŻŚĆŃ"}}, QStringLiteral("ŁŻŚĆŃ")},
        {"RETURN VAL$ + \" \" + STR$(LEN(VAL$))",
         {{"VAL", 39, "欧阳娜娜张伟王芳李娜刘洋陈静杨秀英黄勇强"}},
         QStringLiteral("欧阳娜娜张伟王芳李娜刘洋陈静杨秀英黄勇强 20")},
        // A character beyond the basic plane is one character.
        {"RETURN STR$(LEN(VAL$)) + MID$(VAL$, 2, 1) + LEFT$(VAL$, 1) + RIGHT$(VAL$, 2)",
         {{"VAL", 39, "𝄞x王𝄢"}},
         QStringLiteral("4x𝄞王𝄢")},
        {"RETURN STR$(INSTR(A$, B$)) + STR$(INSTR(A$, B$, 3))",
         {{"A", 39, "𝄞Łx𝄞Ł"}, {"B", 39, "Ł"}},
         QStringLiteral("25")},
        {"RETURN UCASE$(VAL$)", {{"VAL", 39, "\xf0\x90\x90\xa8"}}, QStringLiteral("\U00010400")},
        // Texts the code page would make one stay two.
        {"IF A$ = B$ THEN\nRETURN \"same\"\nENDIF\nRETURN \"different\"",
         {{"A", 39, "Łukasz"}, {"B", 39, "Żukasz"}},
         QStringLiteral("different")},
        // CHR$ and ASC give the code page's characters for 0 to 255 whatever
        // the inputs hold; ASC of a character the page lacks is its code point.
        {"RETURN VAL$ + CHR$(129)", {{"VAL", 39, "Ł"}}, QStringLiteral("Ł\u0081")},
        {"RETURN STR$(ASC(CHR$(129))) + \" \" + STR$(ASC(CHR$(128)))",
         {{"VAL", 39, "Ł"}},
         QStringLiteral("-127 -128")},
        {"RETURN STR$(ASC(VAL$)) + \" \" + STR$(ASC(A$)) + \" \" + STR$(ASC(B$))",
         {{"VAL", 39, "Łukasz"}, {"A", 39, "€"}, {"B", 39, "𝄞"}},
         QStringLiteral("321 -128 119070")},
        {"RETURN CHR$(ASC(VAL$) MOD 256)", {{"VAL", 39, "\xc2\x81"}}, QStringLiteral("\u0081")},
        // 129-136 are the barcodes' controls by their own code points, never the page's
        // characters ("\u2026" for 133), and read back as the bytes they were made from.
        {"RETURN CHR$(130) + CHR$(133) + CHR$(136) + CHR$(137)",
         {{"VAL", 39, "x"}},
         QStringLiteral("\u0082\u0085\u0088\u2030")},
        {"RETURN STR$(ASC(CHR$(133))) + \" \" + STR$(ASC(VAL$))",
         {{"VAL", 39, "\xe2\x80\xa6"}},
         QStringLiteral("-123 -123")},
        // Numbers read only ASCII digits; check characters only the code
        // page's characters.
        {"RETURN STR$(VAL(VAL$)) + \"/\" + CSUM$(7, VAL$)",
         {{"VAL", 39, " 12王"}},
         QStringLiteral("12/")},
        {"RETURN DATE$(F$)", {{"F", 39, "%Y 年 %m 月 %W"}}, QStringLiteral("2024 年 12 月 53")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(result(c.text, c.inputs), c.result) << c.text;
    CScriptObject script(&env);
    // Given a QString, Compile has to convert the text to the code page itself, so it can name the
    // line and the character, here Ł. The QByteArray sources elsewhere are bytes already.
    EXPECT_FALSE(script.Compile(QStringLiteral("A$ = \"x\"\nRETURN \"Łukasz\"")));
    EXPECT_EQ(script.GetErrors().section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("Line 2: the character U+0141 is not in the code page windows-1252."));
}
