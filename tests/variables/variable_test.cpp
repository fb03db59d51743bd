/*
 * Checks how a variable list finds, creates, deletes, purges, prints, stores and exports its
 * variables, and what the base variable class answers. Most tests fill the fixture's list with
 * settable test variables through add() and compare what the list returns or which calls reached
 * the variables. The list reaches the data graph, the scripts and the progress display through
 * global pointers, so a test puts its own recording object there and TearDown resets the pointers.
 * Archive and template tests compare exact bytes, either with fixture files or with text written
 * out in the test.
 */
#include "test_variable.h"

#include "test_label.h"

#include "support/message_capture.h"
#include "support/test_support.h"

#include "model/data_node.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "model/progress_sink.h"
#include "variables/variable_graph.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <set>

using testing_support::fixture;

namespace {

// Fixture names are relative to the "records/" folder of the test fixtures.
QByteArray readFixture(const char* name)
{
    return testing_support::readFixture(QStringLiteral("records/") + QLatin1String(name));
}

// Counts the steps reported while it is installed as theProgressDialog.
class CountingProgress : public ProgressSink
{
public:
    int steps = 0;
    void StepIt() override { ++steps; }
};

// The data graph as the list asks it: a set of used variables, and a log of
// the variables it was told to forget.
class FakeGraph : public VariableGraph
{
public:
    std::set<const CVariable*> used;
    std::vector<QString> removed;
    // Variables are told apart by address, so two of the same name can differ in use.
    int IsVariableUsed(const CVariable& v) const override { return used.count(&v) ? 1 : 0; }
    // The name is copied because the variable itself may be deleted right after this call, while
    // the test reads the log later.
    void RemoveVariable(const CVariable& v) override { removed.push_back(v.GetName()); }
};

class FakeScripts : public ScriptStoreAccess
{
public:
    QStringList removed;
    void RemoveScript(const QString& name) override { removed << name; }
};

// Each test gets a new list, but the file version, the service pointers and the progress pointer
// are global and need setting and resetting around it.
class VariableListTest : public ::testing::Test
{
protected:
    void SetUp() override { theFileVersion = 609; }
    // The graph, scripts and progress objects are mostly locals of the test bodies. Their pointers
    // must be cleared here, or the next test would call into objects that no longer exist.
    void TearDown() override
    {
        list.DeleteAll();
        variable_services::setGraph(nullptr);
        variable_services::setScripts(nullptr);
        theProgressDialog = nullptr;
    }

    // Gives the list a new variable and returns a plain pointer for the test to set it up further.
    // The list owns the variable, so the pointer is valid only until the list deletes it.
    CTestVariable* add(int kind, const QString& name)
    {
        auto v = std::make_unique<CTestVariable>();
        v->kind = kind;
        v->Name = name;
        // The pointer has to be taken before the move, which leaves v null.
        CTestVariable* p = v.get();
        EXPECT_TRUE(list.Add(std::move(v)));
        return p;
    }

    // Registers the test class for the incrementing-number kind, so that CreateVariable and the
    // archive can make one by kind or class name. It is declared before the list and therefore
    // outlives it, as members are destroyed in reverse order.
    std::unique_ptr<ScopedVariableClass> testClass =
        scopedVariableClass<CTestVariable>("CTestVariable", CVariable::kindIncNumber);
    CVariableList list;
};

} // namespace

// Kinds 11 to 17 have a name and a class. The rows for -1, 10 and 18 pin the edges, where both
// answers are empty strings and not an error.
TEST(VariableKinds, NamesAndClassesFollowTheKindTable)
{
    struct Row
    {
        int kind;
        const char* name;
        const char* className;
    };
    const Row rows[] = {
        {-1, "", ""},
        {10, "", ""},
        {11, "Option List", "COptionList"},
        {12, "Incrementing Number", "CIncNumber"},
        {13, "Date/Time Stamp", "CDateTime"},
        {14, "Price Calculation", "CPriceCalculation"},
        {15, "Macro Script", "CMacroScript"},
        {16, "UCC/EAN", "CUccEanData"},
        {17, "Combination", "CCombination"},
        {18, "", ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(CVariable::KindName(r.kind), QString::fromLatin1(r.name)) << r.kind;
        EXPECT_EQ(CVariable::KindClassName(r.kind), QByteArray(r.className)) << r.kind;
    }
    // A plain base variable has no kind: it answers -1, and the kind name follows from that as
    // empty. It still counts as one progress step.
    const CVariable base;
    EXPECT_EQ(base.GetKind(), -1);
    EXPECT_TRUE(base.GetKindName().isEmpty());
    EXPECT_EQ(base.GetProgressSteps(), 1);
    EXPECT_EQ(base.EntryIndex, 0);
    EXPECT_TRUE(base.Name.isEmpty() && base.Prompt.isEmpty());
}

// The kind and the whole name must both match: "batch" is not found among the option lists, nor
// "Batc" as a mere prefix.
TEST_F(VariableListTest, FindIgnoresLetterCaseWithinTheKindOnly)
{
    CTestVariable* number = add(CVariable::kindIncNumber, QStringLiteral("Batch"));
    add(CVariable::kindOptionList, QStringLiteral("Size"));
    EXPECT_EQ(list.Find(CVariable::kindIncNumber, QStringLiteral("bATCH")), number);
    EXPECT_EQ(list.Find(CVariable::kindOptionList, QStringLiteral("batch")), nullptr);
    EXPECT_EQ(list.Find(CVariable::kindIncNumber, QStringLiteral("Batc")), nullptr);
    // Only ASCII letters fold, as the file's names are compared byte by byte.
    add(CVariable::kindIncNumber, QStringLiteral("Größe"));
    // Here the capital Ö differs from the stored ö, so the name is not found. In the next search
    // only G, R and E differ in case, and those fold.
    EXPECT_EQ(list.Find(CVariable::kindIncNumber, QStringLiteral("GRÖßE")), nullptr);
    EXPECT_NE(list.Find(CVariable::kindIncNumber, QStringLiteral("GRößE")), nullptr);
}

// A new variable goes to the end of the list and has only its name set. A kind that cannot be
// created gives null.
TEST_F(VariableListTest, CreateVariableAppendsANamedDefaultOfAKnownKind)
{
    add(CVariable::kindOptionList, QStringLiteral("First"));
    CVariable* v = list.CreateVariable(CVariable::kindIncNumber, QStringLiteral("Serial"));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(list.GetCount(), 2);
    // The returned pointer is the list's own object at index 1, behind "First", so changes made
    // through it show in the list.
    EXPECT_EQ(list.GetAt(1), v);
    EXPECT_EQ(v->Name, QStringLiteral("Serial"));
    EXPECT_TRUE(v->Prompt.isEmpty());
    EXPECT_EQ(v->EntryIndex, 0);
    // Kinds outside 11 to 17, and kinds whose class this program lacks.
    for (int kind : {-1, 0, 10, 18})
        EXPECT_EQ(list.CreateVariable(kind, QStringLiteral("X")), nullptr) << kind;
    EXPECT_EQ(list.CreateVariable(CVariable::kindCombination, QStringLiteral("X")), nullptr);
    // The refused calls left nothing behind: the count is still the two from before.
    EXPECT_EQ(list.GetCount(), 2);
}

// The queries are answered from the variables as they are now, not from a stored result: setting
// prompted on C changes the answer without any call to the list.
TEST_F(VariableListTest, DeleteCountAndKindQueries)
{
    CTestVariable* a = add(CVariable::kindOptionList, QStringLiteral("A"));
    add(CVariable::kindIncNumber, QStringLiteral("B"));
    CTestVariable* c = add(CVariable::kindDateTime, QStringLiteral("C"));
    EXPECT_TRUE(list.HasOptionList());
    EXPECT_FALSE(list.HasPromptedDateTime());
    c->prompted = true;
    EXPECT_TRUE(list.HasPromptedDateTime());
    EXPECT_EQ(list.CountKind(CVariable::kindIncNumber), 1);
    EXPECT_EQ(list.CountKind(CVariable::kindMacroScript), 0);

    // It was never added, so Delete reports false and leaves the list alone.
    CTestVariable outsider;
    EXPECT_FALSE(list.Delete(&outsider));
    // A is the only option list, so its removal turns HasOptionList false and leaves B and C.
    EXPECT_TRUE(list.Delete(a));
    EXPECT_FALSE(list.HasOptionList());
    EXPECT_EQ(list.GetCount(), 2);
    list.DeleteAll();
    EXPECT_TRUE(list.IsEmpty());
}

// Without an argument the query asks whether any variable takes a database field. With one it
// looks for that field, ignoring letter case, so "packdate" finds "PackDate".
TEST_F(VariableListTest, DatabaseFieldQueriesAndUnlink)
{
    CTestVariable* a = add(CVariable::kindDateTime, QStringLiteral("Packed"));
    add(CVariable::kindIncNumber, QStringLiteral("Serial"));
    EXPECT_FALSE(list.UsesDatabaseField());
    a->databaseField = QStringLiteral("PackDate");
    EXPECT_TRUE(list.UsesDatabaseField());
    EXPECT_TRUE(list.UsesDatabaseField(QStringLiteral("packdate")));
    EXPECT_FALSE(list.UsesDatabaseField(QStringLiteral("Other")));
    // Unlinking goes through each variable's own UnlinkDatabase, which for the test variable
    // empties the field name.
    list.UnlinkDatabase();
    EXPECT_FALSE(list.UsesDatabaseField());
}

// Only PrepareLabel goes by use. Begin, advance and end reach every variable, used or not, as the
// call counts show.
TEST_F(VariableListTest, PrintRunAsksOnlyUsedVariablesAndStopsAtTheFirstRefusal)
{
    FakeGraph graph;
    variable_services::setGraph(&graph);
    std::vector<const char*> calls;
    CTestVariable* a = add(CVariable::kindIncNumber, QStringLiteral("A"));
    CTestVariable* unused = add(CVariable::kindIncNumber, QStringLiteral("Unused"));
    CTestVariable* c = add(CVariable::kindDateTime, QStringLiteral("C"));
    CTestVariable* d = add(CVariable::kindDateTime, QStringLiteral("D"));
    // All four write to one log, so its size counts the calls over the whole list.
    for (CTestVariable* v : {a, unused, c, d})
        v->calls = &calls;
    graph.used = {a, c, d};

    TestLabel label;
    list.BeginPrinting(label.with(list));
    // Four calls, one for each variable, the unused one included.
    EXPECT_EQ(calls.size(), 4u);
    calls.clear();
    EXPECT_TRUE(list.PrepareLabel(label.with(list)));
    EXPECT_EQ(calls.size(), 3u); // the unused one is not asked
    calls.clear();
    c->prepareAnswer = false;
    // A agrees and C refuses, so the log holds two calls and the refusal becomes the list's
    // answer.
    EXPECT_FALSE(list.PrepareLabel(label.with(list)));
    EXPECT_EQ(calls.size(), 2u); // d is not asked after c refused
    calls.clear();
    list.AdvanceLabel(label.with(list));
    list.EndPrinting();
    // Four advance calls and four end calls. The refusal before does not keep any variable out of
    // these steps.
    EXPECT_EQ(calls.size(), 8u);

    // With no variable to refuse, preparing succeeds.
    CVariableList empty;
    EXPECT_TRUE(empty.PrepareLabel(label.with(empty)));
    EXPECT_EQ(empty.GetProgressSteps(), 0);
}

// For each variable it deletes, the list also tells the graph to forget it. The names arrive in
// list order, and the kept variable remains the same object, not a copy.
TEST_F(VariableListTest, PurgeUnusedDeletesWhatNothingTakesDataFrom)
{
    FakeGraph graph;
    variable_services::setGraph(&graph);
    CTestVariable* keep = add(CVariable::kindIncNumber, QStringLiteral("Keep"));
    add(CVariable::kindIncNumber, QStringLiteral("Drop1"));
    add(CVariable::kindOptionList, QStringLiteral("Drop2"));
    graph.used = {keep};
    list.PurgeUnused();
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0), keep);
    EXPECT_EQ(graph.removed,
              (std::vector<QString>{QStringLiteral("Drop1"), QStringLiteral("Drop2")}));
}

// The fixture installs no graph, so there is nobody to ask about use. Purging must then keep
// everything, or a program without a graph would lose its variables.
TEST_F(VariableListTest, WithoutAGraphEveryVariableCountsAsUsed)
{
    add(CVariable::kindIncNumber, QStringLiteral("A"));
    list.PurgeUnused();
    EXPECT_EQ(list.GetCount(), 1);
}

// Runs the list against the real variable graph over the global node map and element list, where
// the other tests use a fake one.
TEST_F(VariableListTest, PurgeAndPrepareFollowTheLabelsDataGraph)
{
    InstallVariableGraph({theDataNodeMap, theElementList, list});
    // The kind stays at the class default, the incrementing number, which the lookup by kind below
    // relies on.
    auto make = [](const char* name) {
        auto v = std::make_unique<CTestVariable>();
        v->Name = QString::fromLatin1(name);
        return v;
    };
    auto fedOwner = make("Fed");
    auto aloneOwner = make("Alone");
    // Plain pointers are kept because ownership moves into the list with the next calls.
    CTestVariable* fed = fedOwner.get();
    CTestVariable* alone = aloneOwner.get();
    ASSERT_TRUE(list.Add(std::move(fedOwner)));
    ASSERT_TRUE(list.Add(std::move(aloneOwner)));
    std::vector<const char*> calls;
    fed->calls = alone->calls = &calls;
    // The list tells the graph which variables the label has.
    EXPECT_EQ(services::variables().VariableCount(), 2);
    EXPECT_EQ(services::variables().FindVariable(CVariable::kindIncNumber, QStringLiteral("fED")),
              fed);
    ASSERT_TRUE(theDataNodeMap.Rebuild());
    // Rebuild made one node for each of the two variables.
    EXPECT_EQ(theDataNodeMap.GetCount(), 2);
    // Nothing takes data from either: neither is asked, both are purged.
    EXPECT_TRUE(list.PrepareLabel({theDataNodeMap, theElementList, list}));
    EXPECT_TRUE(calls.empty());
    list.PurgeUnused();
    EXPECT_EQ(list.GetCount(), 0);
    // Purging removed the variables' nodes too, so the map holds none for a deleted variable.
    EXPECT_EQ(theDataNodeMap.GetCount(), 0);
    // The node map is global and the installed graph refers to this fixture's list. Both are
    // undone here, while the list still exists.
    theDataNodeMap.RemoveAll();
    RemoveVariableGraph();
}

// A combination's script is removed under its script name, not the variable's name: "~Comb1", not
// "Code". The macro script named "Check" must survive, since its kind is not a combination.
TEST_F(VariableListTest, RemoveCombinationScriptsForgetsOnlyCombinationScripts)
{
    FakeScripts scripts;
    variable_services::setScripts(&scripts);
    add(CVariable::kindCombination, QStringLiteral("Code"))->scriptName = QStringLiteral("~Comb1");
    add(CVariable::kindMacroScript, QStringLiteral("Check"))->scriptName = QStringLiteral("Check");
    add(CVariable::kindCombination, QStringLiteral("Other"))->scriptName = QStringLiteral("~Comb2");
    list.RemoveCombinationScripts();
    EXPECT_EQ(scripts.removed, (QStringList{QStringLiteral("~Comb1"), QStringLiteral("~Comb2")}));
}

// The two counts differ: the announced steps are 1 + 2 = 3, from each variable's own figure, while
// saving reports two.
TEST_F(VariableListTest, ProgressStepsAddUpAndEveryRecordStepsOnce)
{
    add(CVariable::kindIncNumber, QStringLiteral("A"));
    add(CVariable::kindOptionList, QStringLiteral("B"))->steps = 2;
    EXPECT_EQ(list.GetProgressSteps(), 3);

    CountingProgress progress;
    theProgressDialog = &progress;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        platform::Archive ar(&buffer, platform::Archive::Store);
        // B announces two steps, but its Serialize adds none to the one of the base record.
        list.Serialize(ar);
    }
    // The base record steps once per variable, load and save alike.
    EXPECT_EQ(progress.steps, 2);
}

// Even with no variables the section's opening and closing tags are written.
TEST_F(VariableListTest, TemplateOfAnEmptyListIsTheBareTags)
{
    TemplateWriter out;
    list.WriteTemplate(out);
    EXPECT_EQ(out.bytes(), readFixture("variables_empty_template.txt"));
}

// The common lines come from the base class, between the test variable's own tag and its value
// line. Quotes, ampersands and angle brackets in names and prompts become entities, so "<A&B>" is
// written as "&lt;A&amp;B&gt;".
TEST_F(VariableListTest, TemplateLinesOfTheBaseAreEscaped)
{
    CTestVariable* v = add(CVariable::kindIncNumber, QStringLiteral("Lot <A&B>"));
    v->Prompt = QStringLiteral("Say \"lot\"");
    v->EntryIndex = 12;
    v->value = QStringLiteral("7");
    TemplateWriter out;
    list.WriteTemplate(out);
    // The test variable writes plain "\n", while the output has "\r\n" throughout.
    const QByteArray expected = "<variables>\r\n\r\n"
                                "  <test-variable>\r\n\r\n"
                                "    <name=\"Lot &lt;A&amp;B&gt;\"/>\r\n"
                                "    <data-entry-index=\"12\"/>\r\n"
                                "    <prompt=\"Say &quot;lot&quot;\"/>\r\n"
                                "    <value=\"7\"/>\r\n"
                                "\r\n  </test-variable>\r\n\r\n"
                                "</variables>\r\n\r\n";
    EXPECT_EQ(out.bytes(), expected);
}

// Loads two records, checks their fields and saves them again. The bytes must come out identical,
// which also covers the parts of the record no field check looks at.
TEST_F(VariableListTest, ObjectListReadsAndWritesTheFixtureBytes)
{
    const QByteArray bytes = readFixture("variables_two.bin");
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    {
        platform::Archive ar(&in, platform::Archive::Load);
        list.Serialize(ar);
        // Nothing may be left over: a reader that stops early would otherwise go unnoticed.
        EXPECT_TRUE(ar.atEnd());
    }
    ASSERT_EQ(list.GetCount(), 2);
    // The cast proves that the archive made objects of the registered class, and gives access to
    // value, which the base class lacks.
    const auto* first = dynamic_cast<CTestVariable*>(list.GetAt(0));
    const auto* second = dynamic_cast<CTestVariable*>(list.GetAt(1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Name, QStringLiteral("Batch"));
    EXPECT_EQ(first->Prompt, QStringLiteral("Batch number"));
    EXPECT_EQ(first->EntryIndex, 2);
    EXPECT_EQ(first->value, QStringLiteral("B-17"));
    EXPECT_EQ(second->Name, QStringLiteral("Expiry"));
    EXPECT_EQ(second->EntryIndex, 1);
    EXPECT_EQ(second->value, QStringLiteral("2024-12"));

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    {
        platform::Archive ar(&out, platform::Archive::Store);
        list.Serialize(ar);
    }
    EXPECT_EQ(out.data(), bytes);

    // An empty list has its own fixture.
    CVariableList empty;
    QBuffer none;
    none.open(QIODevice::WriteOnly);
    {
        platform::Archive ar(&none, platform::Archive::Store);
        empty.Serialize(ar);
    }
    EXPECT_EQ(none.data(), readFixture("variables_empty.bin"));
}

// A record that cannot be loaded throws, and the list stays as it was.
TEST_F(VariableListTest, ForeignOrDamagedRecordsAreArchiveErrorsAndAddNothing)
{
    // A class that is known to archives but is no variable.
    struct NotVariable : platform::Serializable
    {
        QString a, b, c;
        qint32 i = 0;
        void Serialize(platform::Archive& ar) override { ar.io(a).io(b).io(i).io(c); }
        QByteArray className() const override { return "CTestNotVariable"; }
    };
    // The class stays registered only while this object lives, so it is kept until the loop is
    // done.
    const auto notVariable = platform::scopedClass<NotVariable>("CTestNotVariable", "");
    add(CVariable::kindIncNumber, QStringLiteral("Before"));
    for (const char* name :
         {"variables_unknown_class.bin", "variables_wrong_base.bin", "variables_truncated.bin"}) {
        QBuffer in;
        in.setData(readFixture(name));
        in.open(QIODevice::ReadOnly);
        platform::Archive ar(&in, platform::Archive::Load);
        EXPECT_THROW(list.Serialize(ar), platform::ArchiveError) << name;
        // The count is still the one variable added before: a failed load neither adds a record
        // nor drops what was there.
        EXPECT_EQ(list.GetCount(), 1) << name;
    }
}

// A null pointer is refused with false, so callers need no check of their own before Add.
TEST_F(VariableListTest, AddRefusesNothingToAdd)
{
    EXPECT_FALSE(list.Add(nullptr));
    EXPECT_TRUE(list.IsEmpty());
}
