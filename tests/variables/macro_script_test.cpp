/*
 * Exercises macro script variables and the combinations built on them, from binding a script's
 * inputs to loading, saving and printing. A script's text lives in the global script store, and a
 * variable compiles it by name and binds each input to a code and a name. Values are then fed in
 * with SetSourceValue under that same pair and read back with GetValue. The tests share global
 * state, namely the store, the element list, the file version, the code page and the script
 * environment. The fixture therefore sets these up before each test and empties or unhooks most of
 * them afterwards.
 */
#include "test_variable.h"

#include "script_test_support.h"
#include "test_label.h"
#include "variables/macro_script.h"
#include "variables/script_object.h"
#include "variables/script_store.h"
#include "variables/variable_classes.h"
#include "variables/variable_graph.h"

#include "model/element.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "model/load_abandoned.h"
#include "model/template_writer.h"
#include "platform/codepage.h"
#include "support/message_capture.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

using testing_support::fixture;

namespace {

QByteArray readFixture(const char* name)
{
    return testing_support::readFixture(QStringLiteral("scripts/") + QLatin1String(name));
}

// Takes the bytes by value because QBuffer needs a modifiable array that lives as long as the
// archive does. The atEnd check catches a Serialize that stops before the end of the record. When
// Serialize throws, the exception passes straight through, which the tests of bad records and of a
// cancelled load depend on.
void read(platform::Serializable& object, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    platform::Archive ar(&buffer, platform::Archive::Load);
    object.Serialize(ar);
    EXPECT_TRUE(ar.atEnd());
}

// The archive is flushed before the array is returned, so that output it still holds reaches the
// buffer and a comparison with a fixture sees the whole record.
QByteArray write(platform::Serializable& object)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    platform::Archive ar(&buffer, platform::Archive::Store);
    object.Serialize(ar);
    ar.Flush();
    return bytes;
}

using Pairs = std::vector<std::pair<int, QString>>;

// Joins the two parallel lists of GetSources by index into (code, name) pairs, so that one
// comparison checks codes, names and their order. It relies on both lists having the same length.
Pairs sources(const CMacroScript& v)
{
    QList<int> codes;
    QStringList names;
    v.GetSources(codes, names);
    Pairs out;
    for (qsizetype i = 0; i < codes.size(); ++i)
        out.emplace_back(codes.at(i), names.at(i));
    return out;
}

class MacroScriptTest : public ::testing::Test
{
protected:
    // Runs before each test, so every test starts with an empty store and with file version 609,
    // even after a test that changed the version. The code page is fixed as well, because names
    // and script texts depend on which characters it has.
    void SetUp() override
    {
        RegisterVariableClasses();
        platform::CodePage::setName(QStringLiteral("windows-1252"));
        theScriptStore.RemoveAll();
        macro_script_services::setEnvironment(&env);
        theFileVersion = 609;
        InstallVariableGraph({theDataNodeMap, theElementList, variables});
    }
    // The graph and the environment are unhooked first, since they refer to members of this
    // fixture that are destroyed after TearDown. Only then are the lists and the store emptied, so
    // nothing looks into them while they go.
    void TearDown() override
    {
        RemoveVariableGraph();
        macro_script_services::setEnvironment(nullptr);
        variables.DeleteAll();
        theElementList.DeleteAll();
        theScriptStore.RemoveAll();
    }
    // The list takes ownership, and the returned pointer is valid only until the variable leaves
    // the list, at the latest at DeleteAll in TearDown.
    CTestVariable* addVariable(int kind, const char* name)
    {
        auto v = std::make_unique<CTestVariable>();
        v->kind = kind;
        v->Name = QString::fromLatin1(name);
        CTestVariable* raw = v.get();
        variables.Add(std::move(v));
        return raw;
    }
    void addElement(const char* name)
    {
        auto e = std::make_unique<CElement>();
        e->Name = QString::fromLatin1(name);
        theElementList.Append(std::move(e));
    }
    // Writes the text directly under the name, without the question that a load asks when the name
    // is taken by another text.
    void store(const char* name, const char* text)
    {
        theScriptStore.SetAt(QString::fromLatin1(name), QString::fromUtf8(text));
    }

    // Handed out by address in SetUp, so a test that changes it, for example by moving the clock,
    // affects scripts that are already compiled.
    ScriptEnvironment env = script_test::pinned();
    CVariableList variables;
};

// PRICE matches a variable and gets code 6, while QTY matches only an element and gets code 10.
// Names are matched without regard to letter case and reported in upper case.
TEST_F(MacroScriptTest, BindsInputsToVariablesThenElements)
{
    addVariable(CVariable::kindPriceCalculation, "Price");
    addElement("Qty");
    store("TOTAL", "RETURN STR$(PRICE * QTY)");
    CMacroScript total(QStringLiteral("TOTAL"));
    EXPECT_EQ(total.GetName(), QStringLiteral("TOTAL"));
    EXPECT_EQ(sources(total), (Pairs{{6, "PRICE"}, {10, "QTY"}}));

    // A value arrives only when code and name both fit, the name in any letter case. With PRICE =
    // 3 and QTY = 4 the script returns 3 * 4 = 12.
    total.SetSourceValue(QStringLiteral("3"), 6, QStringLiteral("price"), 0);
    total.SetSourceValue(QStringLiteral("4"), 10, QStringLiteral("Qty"), 0);
    EXPECT_EQ(total.GetValue(), QStringLiteral("12"));
    // Another code under the same name reaches nothing.
    total.SetSourceValue(QStringLiteral("5"), 10, QStringLiteral("PRICE"), 0);
    EXPECT_EQ(total.GetValue(), QStringLiteral("12"));

    // Edited to read PRICE and TAX: PRICE keeps its binding even when the
    // variable is gone; TAX is bound afresh.
    variables.DeleteAll();
    addVariable(CVariable::kindOptionList, "Tax");
    // With the variable list emptied, a fresh lookup of PRICE would find nothing, so its 6 can
    // only come from the earlier binding. TAX was not an input before and is looked up now, giving
    // the option list's 3.
    ASSERT_TRUE(total.Compile(QStringLiteral("RETURN STR$(PRICE + TAX)")));
    EXPECT_EQ(sources(total), (Pairs{{6, "PRICE"}, {3, "TAX"}}));
}

TEST_F(MacroScriptTest, OptionListWinsOverElement)
{
    addElement("Qty");
    addVariable(CVariable::kindIncNumber, "Qty");
    // The option list is added last, after an element and another variable of the same name, so
    // the expected 3 cannot come from simply taking the first match. The trailing $ in the script
    // is not part of the input's name.
    addVariable(CVariable::kindOptionList, "Qty");
    store("S", "RETURN QTY$");
    CMacroScript s(QStringLiteral("S"));
    EXPECT_EQ(sources(s), (Pairs{{3, "QTY"}}));
}

// The result of a script without inputs is held for the whole print run. Moving the clock on by 60
// seconds therefore leaves 12:00 in place until the next BeginPrinting, which gives 12:01. Having
// no inputs also does not count as insufficient data, so no message appears.
TEST_F(MacroScriptTest, InputlessScriptRunsOncePerPrintRun)
{
    TestLabel label;
    store("CLOCK", "RETURN TIME$(\"%H:%M\")");
    CMacroScript clock(QStringLiteral("CLOCK"));
    MessageCapture messages;
    clock.BeginPrinting(label);
    EXPECT_EQ(clock.GetValue(), QStringLiteral("12:00"));
    env.setCurrentTime(env.currentTime() + 60);
    EXPECT_EQ(clock.GetValue(), QStringLiteral("12:00"));
    clock.BeginPrinting(label);
    EXPECT_EQ(clock.GetValue(), QStringLiteral("12:01"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(MacroScriptTest, UnboundInputWarnsOncePerRun)
{
    TestLabel label;
    store("PRICED", "RETURN PRICE$");
    CMacroScript v(QStringLiteral("PRICED"));
    // Code -1 marks an input that matched neither a variable nor an element.
    EXPECT_EQ(sources(v), (Pairs{{-1, "PRICE"}}));
    MessageCapture messages;
    v.BeginPrinting(label);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text,
              QStringLiteral("Insufficient data supplied to macro script \"PRICED\"\n"
                             "Output may contain errors!"));
    EXPECT_EQ(messages.messages[0].style, unsigned(platform::MB_ICONWARNING));
    // Reading the value again within the run must not repeat the warning, because a label can ask
    // for it many times.
    for (int i = 0; i < 3; ++i)
        v.GetValue();
    EXPECT_EQ(messages.messages.size(), 1);
}

// The loop would need far more than the 1000 steps allowed, so each run is cut off and yields an
// empty text. A$ is there to give the script an input that can be fed before each read.
TEST_F(MacroScriptTest, StepBudgetNoticeOncePerRun)
{
    TestLabel label;
    store("LOOP", "L: X = X + 1\nIF X < 2000000 THEN GOTO L\nRETURN STR$(X) + A$");
    CMacroScript v(QStringLiteral("LOOP"));
    v.Script().SetStepLimit(1000);
    MessageCapture messages;
    v.BeginPrinting(label);
    // BeginPrinting can already report the unbound A, so the capture is emptied here and the final
    // count covers only what the three reads below say.
    messages.messages.clear();
    for (int i = 0; i < 3; ++i) {
        // Passes -1, the code of an unbound name, and supplies data again before every read. The
        // notice must still come only once in the run.
        v.SetSourceValue(QStringLiteral("x"), -1, QStringLiteral("A"), 0);
        EXPECT_EQ(v.GetValue(), QString());
    }
    EXPECT_EQ(messages.messages.size(), 1);
}

// A copy takes over Name and the script name and has working bindings of its own: b is fed 7 and
// returns "7!" without a being touched. Assigning c to itself must leave its script name intact.
TEST_F(MacroScriptTest, CopyRecompilesFromTheStore)
{
    addElement("Qty");
    store("S", "RETURN QTY$ + \"!\"");
    CMacroScript a(QStringLiteral("S"));
    a.Name = QStringLiteral("Mine");
    CMacroScript b(a);
    EXPECT_EQ(b.Name, QStringLiteral("Mine"));
    EXPECT_EQ(sources(b), (Pairs{{10, "QTY"}}));
    b.SetSourceValue(QStringLiteral("7"), 10, QStringLiteral("QTY"), 0);
    EXPECT_EQ(b.GetValue(), QStringLiteral("7!"));
    CMacroScript c;
    c = b;
    c = c;
    EXPECT_EQ(c.GetScriptName(), QStringLiteral("S"));
}

// The store already holds the same text as the record, so loading asks nothing. No variable or
// element exists here, which means the codes 6 and 10 come from the record and not from a lookup.
// Writing the variable again must give the fixture byte for byte.
TEST_F(MacroScriptTest, RecordRoundTripsTheFixture)
{
    store("TOTAL", "RETURN STR$(PRICE * QTY)");
    CMacroScript v;
    MessageCapture messages;
    read(v, readFixture("macro_total.bin"));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(v.Name, QStringLiteral("Total"));
    EXPECT_EQ(v.SourceKinds(), (QVector<qint32>{6, 10}));
    EXPECT_EQ(write(v), readFixture("macro_total.bin"));
    v.SetSourceValue(QStringLiteral("2"), 6, QStringLiteral("Price"), 0);
    v.SetSourceValue(QStringLiteral("5"), 10, QStringLiteral("Qty"), 0);
    EXPECT_EQ(v.GetValue(), QStringLiteral("10"));
}

// A name missing from the store is simply added, whereas a different text under the same name
// leads to a question. Yes takes the record's text, No keeps the stored one, and Cancel abandons
// the whole load with an exception.
TEST_F(MacroScriptTest, LoadRulesOfTheStore)
{
    const QString loaded = QStringLiteral("RETURN STR$(PRICE * QTY)");
    {
        // Absent: stored.
        CMacroScript v;
        MessageCapture messages;
        read(v, readFixture("macro_total.bin"));
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(theScriptStore.Text(QStringLiteral("TOTAL")), loaded);
    }
    struct
    {
        const char* stored;
        int answer;
        bool replaced;
    } cases[] = {
        {"RETURN \"other\"", platform::IDYES, true},
        {"RETURN \"other\"", platform::IDNO, false},
        // Letter case alone differs: asked too.
        {"return str$(price * qty)", platform::IDYES, true},
        {"return str$(price * qty)", platform::IDNO, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        store("TOTAL", c.stored);
        CMacroScript v;
        // Built with the answer before the read, because the question is asked from inside
        // Serialize and is answered by this capture.
        MessageCapture messages(c.answer);
        read(v, readFixture("macro_total.bin"));
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_TRUE(messages.messages[0].text.startsWith(
            QStringLiteral("A macro script with the name 'TOTAL' already exists")));
        EXPECT_EQ(messages.messages[0].style,
                  unsigned(platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION));
        EXPECT_EQ(theScriptStore.Text(QStringLiteral("TOTAL")),
                  c.replaced ? loaded : QString::fromLatin1(c.stored));
    }
    store("TOTAL", "RETURN 1");
    CMacroScript v;
    MessageCapture messages(platform::IDCANCEL);
    // LoadAbandoned is a different exception from the ArchiveError of a damaged record, so a
    // caller can tell a user's cancel from bad data. The stored text must survive the cancel
    // unchanged.
    EXPECT_THROW(read(v, readFixture("macro_total.bin")), LoadAbandoned);
    EXPECT_EQ(theScriptStore.Text(QStringLiteral("TOTAL")), QStringLiteral("RETURN 1"));
}

TEST_F(MacroScriptTest, AScriptOverTheLimitIsNamedWithItsFileOnce)
{
    // A record carrying a script one byte over the limit, read from a file
    // and from memory.
    const QString big =
        QStringLiteral("REM ") + QString(CScriptObject::MaxSourceBytes - 3, QLatin1Char('x'));
    // "REM " has 4 characters, and with MaxSourceBytes - 3 more the text is MaxSourceBytes + 1
    // long. All of it is ASCII, so that is also the byte count: 1048577 against the limit of
    // 1048576.
    store("BIG", big.toLatin1().constData());
    CMacroScript v(QStringLiteral("BIG"));
    const QByteArray record = write(v);
    // Emptying the store makes the next load find the name absent, so the only message to expect
    // is the one about the length.
    theScriptStore.RemoveAll();

    const QString path =
        testing_support::makeFolder(QStringLiteral("big-script")) + QStringLiteral("/big.lab");
    testing_support::writeFile(path, record);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    MessageCapture messages;
    CMacroScript fromFile;
    // The archive is opened on the QFile here instead of through read(), whose QBuffer has no path
    // that the message could name.
    platform::Archive ar(&file, platform::Archive::Load);
    fromFile.Serialize(ar);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text,
              QStringLiteral("The macro script \"BIG\" in %1 is longer than the limit of "
                             "1048576 bytes (1 MiB) and cannot run.")
                  .arg(path));

    // Copies and undo steps are read from memory and say nothing.
    CMacroScript fromMemory;
    // The first load has put the same text into the store, so this one raises no question either,
    // and the count stays at 1.
    read(fromMemory, record);
    EXPECT_EQ(messages.messages.size(), 1);

    // The store names its own file.
    const QString storeFile =
        testing_support::makeFolder(QStringLiteral("big-store")) + QStringLiteral("/Tavelle.mss");
    ASSERT_TRUE(theScriptStore.Save(storeFile));
    // A separate store is used for rereading, so the message comes from its Load alone and
    // theScriptStore is not involved.
    CScriptStore reread;
    reread.Load(storeFile);
    ASSERT_EQ(messages.messages.size(), 2);
    EXPECT_TRUE(messages.messages[1].text.contains(storeFile));
}

// The meaning of a stored code depends on the file version. The first fixture gives 10 at version
// 329 but 8 at 350, and the second gives 10 at 350 but 9 at 400, so the two codes were renumbered
// at different versions.
TEST_F(MacroScriptTest, OldSourceCodesAreRenumbered)
{
    struct
    {
        const char* fixture;
        int version;
        int kind;
    } cases[] = {
        {"macro_kind8.bin", 329, 10},
        {"macro_kind9.bin", 350, 10},
        {"macro_kind9.bin", 400, 9},
        {"macro_kind8.bin", 350, 8},
    };
    for (const auto& c : cases) {
        // The version is global and must be set before the read, since Serialize takes no version
        // as an argument. SetUp puts it back to 609 for the next test.
        theFileVersion = c.version;
        CMacroScript v;
        read(v, readFixture(c.fixture));
        EXPECT_EQ(v.SourceKinds(), QVector<qint32>{c.kind}) << c.fixture << " " << c.version;
    }
}

// A record that breaks a rule ends the load with an ArchiveError and without any message box. The
// name 9ABC, which starts with a digit, must not be left behind in the store.
TEST_F(MacroScriptTest, BadRecordsAreArchiveErrors)
{
    for (const char* name :
         {"macro_bad_name.bin", "macro_empty_name.bin", "macro_space_name.bin", "macro_unequal.bin",
          "combination_bad_kind.bin", "combination_unequal.bin"}) {
        SCOPED_TRACE(name);
        CCombination v;
        MessageCapture messages;
        // The prefix of the fixture's name decides which class reads it, because the two kinds of
        // variable have different records.
        if (QByteArray(name).startsWith("macro")) {
            CMacroScript m;
            EXPECT_THROW(read(m, readFixture(name)), platform::ArchiveError);
        } else {
            EXPECT_THROW(read(v, readFixture(name)), platform::ArchiveError);
        }
        EXPECT_TRUE(messages.empty());
    }
    EXPECT_FALSE(theScriptStore.Contains(QStringLiteral("9ABC")));
    // Old names with code-page letters load.
    CMacroScript v;
    // The letter Ä is in the windows-1252 page chosen in SetUp, so the name decodes and is
    // accepted.
    read(v, readFixture("macro_umlaut_name.bin"));
    EXPECT_EQ(v.GetScriptName(), QStringLiteral("PREIS_Ä"));
}

// The script contains < and > and the prompt contains &, so the comparison with the fixture covers
// escaping in both places, together with the CRLF line ends of the script.
TEST_F(MacroScriptTest, TemplateBlockIsEscaped)
{
    store("TOTAL", "X = 1\r\nIF X < 2 THEN RETURN \"a>b\"\r\nRETURN \"\"");
    CMacroScript v(QStringLiteral("TOTAL"));
    v.Name = QStringLiteral("Total");
    v.Prompt = QStringLiteral("Price & tax");
    TemplateWriter out;
    v.WriteTemplate(out);
    EXPECT_EQ(out.bytes(), readFixture("macro_template.txt"));
}

// ---- combinations -------------------------------------------------------

TEST_F(MacroScriptTest, CombinationBuildsRunsAndNamesItsScript)
{
    addElement("Code");
    store("COMB000", "RETURN 0");
    store("COMB001", "RETURN 1");
    CCombination c;
    c.Name = QStringLiteral("Joined");
    c.AddPart(CCombination::partElement, QStringLiteral("Code"));
    c.AddPart(CCombination::partText, QStringLiteral("-"));
    c.AddPart(CCombination::partCode, QStringLiteral("65"));
    // An element part becomes its name with $, a text part a quoted literal and a code part CHR$
    // of its number. The parts are joined with + in the order they were added.
    EXPECT_EQ(c.ScriptText(), QStringLiteral("RETURN Code$ + \"-\" + CHR$(65)"));
    EXPECT_EQ(c.GetPartLabel(2), QStringLiteral("CHR$(65)"));
    ASSERT_TRUE(c.BuildScript());
    // COMB000 and COMB001 are taken, so the first free number is 2. The generated name is kept
    // apart from Name, which stays "Joined".
    EXPECT_EQ(c.GetScriptName(), QStringLiteral("COMB002"));
    EXPECT_EQ(c.GetName(), QStringLiteral("Joined"));
    EXPECT_EQ(theScriptStore.Text(QStringLiteral("COMB002")), c.ScriptText());
    EXPECT_EQ(sources(c), (Pairs{{10, "CODE"}}));
    c.SetSourceValue(QStringLiteral("AB"), 10, QStringLiteral("Code"), 0);
    // "AB" from the element, "-" from the text and CHR$(65), which is "A", give "AB-A".
    EXPECT_EQ(c.GetValue(), QStringLiteral("AB-A"));

    // An edit rewrites the same name.
    c.RemovePart(1);
    ASSERT_TRUE(c.BuildScript());
    EXPECT_EQ(c.GetScriptName(), QStringLiteral("COMB002"));
    EXPECT_EQ(theScriptStore.Text(QStringLiteral("COMB002")),
              QStringLiteral("RETURN Code$ + CHR$(65)"));
    EXPECT_FALSE(theScriptStore.Contains(QStringLiteral("COMB003")));
}

TEST_F(MacroScriptTest, CombinationLiteralsAreQuoted)
{
    TestLabel label;
    CCombination c;
    // The text holds quotes and ends in a backslash, which would close or spoil a literal pasted
    // in as it stands. It must come back from the script character for character.
    c.AddPart(CCombination::partText, QStringLiteral("say \"hi\"\\"));
    ASSERT_TRUE(c.BuildScript()) << c.GetErrors().toStdString();
    c.BeginPrinting(label);
    EXPECT_EQ(c.GetValue(), QStringLiteral("say \"hi\"\\"));
}

TEST_F(MacroScriptTest, CombinationThatDoesNotCompileStoresNothing)
{
    CCombination c;
    // The element name turns into Date$, which does not compile. The script is tried before
    // anything is stored, so both the script name and the store stay empty.
    c.AddPart(CCombination::partElement, QStringLiteral("Date"));
    EXPECT_FALSE(c.BuildScript());
    EXPECT_FALSE(c.GetErrors().isEmpty());
    EXPECT_TRUE(c.GetScriptName().isEmpty());
    EXPECT_TRUE(theScriptStore.IsEmpty());

    // A free text is script text: one the code page lacks is refused, the character named.
    CCombination text;
    // U+738B has no place in windows-1252, so the text could not be stored without loss.
    text.AddPart(CCombination::partText, QStringLiteral("\u738B"));
    EXPECT_FALSE(text.BuildScript());
    EXPECT_TRUE(text.GetErrors().contains(QStringLiteral("U+738B")))
        << text.GetErrors().toStdString();
    EXPECT_TRUE(theScriptStore.IsEmpty());
}

// A plain macro script would look among the variables first, but a part added as an element must
// read the element, so code 10 is expected even though a variable has the same name.
TEST_F(MacroScriptTest, CombinationElementPartReadsTheElement)
{
    addVariable(CVariable::kindPriceCalculation, "Price");
    addElement("Price");
    CCombination c;
    c.AddPart(CCombination::partElement, QStringLiteral("Price"));
    ASSERT_TRUE(c.BuildScript());
    EXPECT_EQ(sources(c), (Pairs{{10, "PRICE"}}));
}

TEST_F(MacroScriptTest, CombinationRecordAndRemovalWithTheLabel)
{
    auto c = std::make_unique<CCombination>();
    MessageCapture messages;
    read(*c, readFixture("combination.bin"));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(c->GetPartCount(), 3);
    EXPECT_EQ(c->GetName(), QStringLiteral("Joined"));
    EXPECT_EQ(write(*c), readFixture("combination.bin"));
    // Loading the record has stored its script under this name, which is what the removal below
    // takes away again.
    EXPECT_TRUE(theScriptStore.Contains(QStringLiteral("COMB000")));
    CCombination copy(*c);
    EXPECT_EQ(copy.ScriptText(), c->ScriptText());

    // The list owns the combination from here on and c is null, so every check through c has to
    // come before this line.
    variables.Add(std::move(c));
    variables.RemoveCombinationScripts();
    EXPECT_FALSE(theScriptStore.Contains(QStringLiteral("COMB000")));
}

// The factory can create these kinds because SetUp has registered the classes. A combination also
// counts as a macro script in the registry.
TEST_F(MacroScriptTest, KindsAreRegistered)
{
    TestLabel label;
    auto v = VariableFactory::create(CVariable::kindMacroScript);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->GetKindName(), QStringLiteral("Macro Script"));
    auto c = VariableFactory::create(CVariable::kindCombination);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetKindName(), QStringLiteral("Combination"));
    EXPECT_TRUE(platform::ClassRegistry::isKindOf("CCombination", "CMacroScript"));
    // Without dialogs nothing opens and nothing changes.
    EXPECT_FALSE(v->RunWizard(nullptr, label));
    EXPECT_FALSE(c->EditProperties(nullptr, label));
}

} // namespace
