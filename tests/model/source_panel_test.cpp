// The data-source panel on a host of its own with every group: the type
// steps and their refusals, the fit checks against the data graph, the
// data-entry boxes and the constraints.
#include "source_panel_fixture.h"

#include "support/test_support.h"
#include "variables/variable_database.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Tests run against one label element, Text1, which starts with a Fixed source. A test first
// writes the element's fields and the variables, then calls host(), because Fill is what carries
// the element's state into the controls. After that it drives the controls with choose, paste or
// click and checks four places for the result: the element, the data graph, the variable list and
// the recorded messages.
class SourcePanel : public SourcePanelTest
{
protected:
    void SetUp() override
    {
        // The base goes first because it installs the variable graph and the fake database link
        // and resets the wizard answers that a previous test may have changed.
        SourcePanelTest::SetUp();
        element = addElement(QStringLiteral("Text1"));
        // The angle brackets count: the raw-length test names them as prefix and suffix, so five
        // characters become three.
        element->data = QStringLiteral("<ABC>");
        element->sample = QStringLiteral("<ABC>");
    }

    // The host's panel over the element, filled.
    std::unique_ptr<CDataSourcePanel> host()
    {
        // The panel has no parent and is not shown, so tests ask isVisibleTo(p.get()), which tells
        // whether a control would appear once the panel does; isVisible would be false throughout.
        // The returned pointer owns the panel, while the element stays with theElementList.
        CDataSourcePanel::Options o;
        o.Types = CDataSourcePanel::TextTypes();
        o.DataGroup = true;
        o.ConstraintsGroup = true;
        // The prompt test sits on both sides of this limit: 20 characters are taken, 21 are
        // refused.
        o.PromptLimit = 20;
        auto p = std::make_unique<CDataSourcePanel>(o);
        p->SetElement(element);
        p->Fill();
        return p;
    }

    // choose() moves the combo to the new entry before the panel reacts, so reading the old text
    // here after a refusal proves that the panel put the type back.
    static QString typeText(const CDataSourcePanel& p) { return p.TypeCombo()->currentText(); }

    // Not owned: theElementList holds the element. A test may point this at another element, but
    // must do so before host(), which hands it to the panel.
    CTestShape* element = nullptr;
};

} // namespace

// Uses the untouched Fixed element, for which the name list and the prompt are disabled.
TEST_F(SourcePanel, OffersTheTypesInTheirOrderAndLabelsTheNameList)
{
    auto p = host();
    QStringList types;
    for (int i = 0; i < p->TypeCombo()->count(); ++i)
        types << p->TypeCombo()->itemText(i);
    // Comparing whole lists catches a missing, extra or moved entry alike.
    EXPECT_EQ(types,
              QStringList({"Fixed", "Keyboard", "Database", "Option List", "Incrementing Number",
                           "Date/Time Stamp", "Combination", "Macro Script", "Another Element"}));
    EXPECT_EQ(p->NameLabel()->text(), QStringLiteral("Name"));
    EXPECT_FALSE(p->NameCombo()->isEnabled());
    EXPECT_FALSE(p->PromptEdit()->isEnabled());
    EXPECT_EQ(p->DataEdit()->toPlainText(), QStringLiteral("<ABC>"));
}

// Both flags that must be cleared start at 1, and StartDataOnly is checked to become 1, so the
// test sees each of the three change.
TEST_F(SourcePanel, IncrementingNumberSetsStartOfBatchAndClearsTheOtherTwo)
{
    element->DataSource = SourceKeyboard;
    element->MustEnterData = 1;
    element->UseSampleData = 1;
    addVariable(CVariable::kindIncNumber, QStringLiteral("Counter"), QStringLiteral("Count"));
    auto p = host();
    EXPECT_TRUE(p->MustEnterCheck()->isChecked());

    // The number is the string id of the type's entry. choose() looks up its text, sets the index
    // and then emits activated itself, since Qt sends that signal for user choices and not for
    // setCurrentIndex.
    choose(p->TypeCombo(), 63122);
    EXPECT_EQ(element->DataSource, SourceIncrementingNumber);
    EXPECT_EQ(element->SourceName, QStringLiteral("Counter"));
    EXPECT_EQ(element->Prompt, QStringLiteral("Count"));
    EXPECT_EQ(element->StartDataOnly, 1);
    EXPECT_EQ(element->MustEnterData, 0);
    EXPECT_EQ(element->UseSampleData, 0);
    EXPECT_TRUE(p->StartOfBatchCheck()->isChecked());
    EXPECT_FALSE(p->MustEnterCheck()->isChecked());
    EXPECT_FALSE(p->UseSampleCheck()->isChecked());
    EXPECT_TRUE(p->EditButton()->isVisibleTo(p.get()));
    // The element now takes the counter's data through the graph.
    const CDataNode* node = theDataNodeMap.FindNode(element);
    // The test set DataSource directly without telling the graph, so a node found here was made by
    // the panel's type change. ASSERT is used because the next lines dereference it.
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->Sources().size(), 1u);
    EXPECT_EQ(node->Sources()[0]->GetName(), QStringLiteral("Counter"));
    EXPECT_TRUE(messages.empty());
}

// With no option list to choose from, picking the type has to make one through the wizard. A
// cancelled wizard must leave neither a variable nor a graph node behind; a finished one gives a
// list named after the element.
TEST_F(SourcePanel, OptionListWithoutListsRunsTheWizardAndCancelPutsTheTypeBack)
{
    auto p = host();
    // The answer is a static member because the variable being asked is created during the choice,
    // when the test has no pointer to it.
    CPanelVariable::wizardAnswer = false;
    choose(p->TypeCombo(), 63121);
    EXPECT_EQ(CPanelVariable::wizards, 1);
    EXPECT_EQ(typeText(*p), QStringLiteral("Fixed"));
    EXPECT_EQ(element->DataSource, SourceFixed);
    EXPECT_EQ(variables.GetCount(), 0);
    EXPECT_EQ(theDataNodeMap.GetCount(), 0);

    // Finished, the new list carries the element's name and feeds it.
    CPanelVariable::wizardAnswer = true;
    // RunWizard copies this into the new variable's Prompt, from where the panel passes it on to
    // the element.
    CPanelVariable::wizardPrompt = QStringLiteral("Size?");
    choose(p->TypeCombo(), 63121);
    EXPECT_EQ(element->DataSource, SourceOptionList);
    ASSERT_EQ(variables.GetCount(), 1);
    EXPECT_EQ(variables.GetAt(0)->GetName(), QStringLiteral("Text1"));
    EXPECT_EQ(element->SourceName, QStringLiteral("Text1"));
    EXPECT_EQ(element->Prompt, QStringLiteral("Size?"));
    EXPECT_EQ(theDataNodeMap.IsVariableUsed(variables.GetAt(0)), 1);
    // The list already carries the element's name: no second New...
    EXPECT_FALSE(p->NewButton()->isVisibleTo(p.get()));
}

TEST_F(SourcePanel, DatabaseRefusalsPutTheTypeBack)
{
    // The first three fields set up the link and its wizard; the last two are the expected message
    // ids and the number of times the wizard ran.
    struct Row
    {
        bool canConnect;
        int linkType;
        bool wizardAnswer;
        QList<int> messages;
        int wizards;
    };
    // The first two rows let the wizard succeed if it is asked, so running it in spite of the
    // refusal would show up in the wizard count. The third row expects no message, as the user
    // cancelled and needs no explanation.
    const Row rows[] = {
        {false, LINK_NONE, true, {63080}, 0},      // no database support
        {true, LINK_DATA_STORE, true, {63081}, 0}, // the link keeps a data store
        {true, LINK_NONE, false, {}, 1},           // the connection wizard cancelled
    };
    // The rows share one element, one link and one message recorder, so the loop sets the source
    // and prompt again, makes a new panel and clears the counts before each choice.
    for (const Row& r : rows) {
        element->DataSource = SourceKeyboard;
        element->Prompt = QStringLiteral("Name?");
        auto p = host();
        link.canConnect = r.canConnect;
        link.wizardAnswer = r.wizardAnswer;
        link.wizards = 0;
        theDatabaseLink.LinkType = r.linkType;
        messages.messages.clear();
        choose(p->TypeCombo(), 63086);
        EXPECT_EQ(messages.ids(), r.messages);
        for (const platform::Message& m : messages.messages)
            EXPECT_TRUE(m.style & platform::MB_ICONINFORMATION);
        EXPECT_EQ(link.wizards, r.wizards);
        EXPECT_EQ(typeText(*p), QStringLiteral("Keyboard"));
        EXPECT_EQ(element->DataSource, SourceKeyboard);
        EXPECT_EQ(element->Prompt, QStringLiteral("Name?"));
        // The label would read "Field" had the database type stayed in force.
        EXPECT_EQ(p->NameLabel()->text(), QStringLiteral("Name"));
    }
}

// The element's old name "price" differs from the field "Price" in case alone. It is matched and
// takes the field's spelling. Price is second in the list, so simply taking the first field would
// give "Code" and fail.
TEST_F(SourcePanel, DatabaseAfterTheWizardListsTheFields)
{
    link.wizardAnswer = true;
    link.fields = {QStringLiteral("Code"), QStringLiteral("Price")};
    element->SourceName = QStringLiteral("price");
    // Starts at 0 to show that choosing the database source turns read-only on.
    element->DatabaseReadOnly = 0;
    auto p = host();
    choose(p->TypeCombo(), 63086);
    EXPECT_EQ(element->DataSource, SourceDatabase);
    EXPECT_EQ(element->SourceName, QStringLiteral("Price"));
    EXPECT_EQ(element->Prompt, QStringLiteral("Price"));
    EXPECT_EQ(element->DatabaseReadOnly, 1);
    EXPECT_EQ(p->NameLabel()->text(), QStringLiteral("Field"));
    EXPECT_TRUE(p->ReadOnlyCheck()->isChecked());
    EXPECT_TRUE(p->ReadOnlyCheck()->isVisibleTo(p.get()));
    EXPECT_FALSE(p->MustEnterCheck()->isEnabled());
    // The data store follows the new source.
    ASSERT_FALSE(link.storeColumns.empty());
    // The first half of the recorded pair is the element's name; the second would be its previous
    // name.
    EXPECT_EQ(link.storeColumns.back().first, QStringLiteral("Text1"));
}

// The program's own database service, no stand-in: the label's link
// connected to a text file lists the file's columns as the Field choices.
TEST_F(SourcePanel, TheProgramsServiceListsTheFieldsOfAConnectedTextFile)
{
    // SetUp put the fake link in place; this installs the program's own service again for this
    // test.
    InstallDatabaseServices();
    const QString path =
        testing_support::makeFolder(QStringLiteral("panel")) + QStringLiteral("/articles.csv");
    testing_support::writeFile(path, "Name,Code,Price\r\nBolt,00123,1.50\r\nNut,00124,0.20\r\n");
    // This local name hides the fixture's fake of the same name, so from here on link means the
    // program's global database link.
    CDatabaseLink& link = theDatabaseLink;
    link.JetPresent = true;
    ASSERT_TRUE(link.SetFileType(DBFILE_TEXT));
    link.TextDelimiter = ',';
    // The file's first line holds the column names, which is where Name, Code and Price come from.
    link.TextHeader = 1;
    ASSERT_TRUE(link.Connect(path, true));
    QString table;
    ASSERT_TRUE(link.GetTableNameFromFile(table));
    ASSERT_TRUE(link.OpenTable(table));
    // The kind of link matters to the type choice: the refusal test shows that LINK_NONE leads to
    // the connection wizard and LINK_DATA_STORE to a message.
    link.LinkType = LINK_DATA_SOURCE;
    link.CloseRecordset();

    auto p = host();
    choose(p->TypeCombo(), 63086);
    EXPECT_EQ(element->DataSource, SourceDatabase);
    QStringList offered;
    for (int i = 0; i < p->NameCombo()->count(); ++i)
        offered << p->NameCombo()->itemText(i);
    // The fields are offered in the file's column order, not sorted; sorting would put Code first.
    EXPECT_EQ(offered, QStringList({"Name", "Code", "Price"}));
    choose(p->NameCombo(), QStringLiteral("Code"));
    EXPECT_EQ(element->SourceName, QStringLiteral("Code"));
    // The variables' pages ask the same service.
    EXPECT_EQ(variable_services::databaseLink().FieldNames(), offered);
    EXPECT_TRUE(messages.empty());
    // The link is global and the fixture's TearDown resets just its LinkType, so the connection
    // and JetPresent are put back here.
    link.Close();
    link.JetPresent = false;
}

// Box1 is Fixed and so has no changing data to pass on. Text1 itself has a Keyboard source, which
// must not count as a candidate for its own data.
TEST_F(SourcePanel, AnotherElementWhileEveryOtherIsFixedShows63082)
{
    addElement(QStringLiteral("Box1"));
    element->DataSource = SourceKeyboard;
    // DataSource was written directly, so the graph has to be told; addElement did not do it
    // because Text1 was Fixed then.
    theDataNodeMap.UpdateElement(element, element->Name);
    auto p = host();
    choose(p->TypeCombo(), 63126);
    EXPECT_EQ(messages.ids(), QList<int>{63082});
    EXPECT_EQ(typeText(*p), QStringLiteral("Keyboard"));
    EXPECT_EQ(element->DataSource, SourceKeyboard);
}

// Text2 is the one other element on offer, and accepting it would close the loop Text1, Text2,
// Text1. The refusal must leave the element without a source name or graph node. The second half
// closes the same kind of loop through a variable.
TEST_F(SourcePanel, ASourceThatWouldFeedTheElementItselfShows63087)
{
    // Text2 takes its data from Text1: Text1 may not take data from Text2.
    addElement(QStringLiteral("Text2"), SourceElement, QStringLiteral("Text1"));
    auto p = host();
    choose(p->TypeCombo(), 63126);
    EXPECT_EQ(messages.ids(), QList<int>{63087});
    EXPECT_EQ(typeText(*p), QStringLiteral("Fixed"));
    EXPECT_EQ(element->DataSource, SourceFixed);
    EXPECT_TRUE(element->SourceName.isEmpty());
    EXPECT_EQ(theDataNodeMap.FindNode(element), nullptr);

    // The same through a variable: a counter that takes Text1's data.
    class Fed : public CPanelVariable
    {
    public:
        // The two lists run in parallel, a source kind and a name at the same position, and the
        // return value is the number of pairs. Here it declares that the variable takes its data
        // from Text1.
        int GetSources(QList<int>& codes, QStringList& names) const override
        {
            codes << SourceElement;
            names << QStringLiteral("Text1");
            return 1;
        }
    };
    auto fed = std::make_unique<Fed>();
    fed->kind = CVariable::kindIncNumber;
    fed->Name = QStringLiteral("Loop");
    // The raw pointer is taken before the move, since the graph call below still needs it.
    Fed* loop = fed.get();
    variables.Add(std::move(fed));
    // Follows the fixture's addVariable, list first and then graph, written out because that
    // helper makes plain CPanelVariable objects without sources.
    theDataNodeMap.AddVariable(loop, true);
    // Drops the first refusal's message, so the id checked below belongs to the second.
    messages.messages.clear();
    choose(p->TypeCombo(), 63122);
    EXPECT_EQ(messages.ids(), QList<int>{63087});
    EXPECT_EQ(typeText(*p), QStringLiteral("Fixed"));
    EXPECT_EQ(element->DataSource, SourceFixed);
    // An accepted incrementing number sets this to 1, so 0 shows that the refused choice left no
    // trace in the flags.
    EXPECT_EQ(element->StartDataOnly, 0);
}

// Fixed is not refused for an element in use. Text1 leaves the graph, while Text2 keeps its node
// with no sources in it.
TEST_F(SourcePanel, FixedForAnElementThatFeedsOthersDetachesThem)
{
    element->DataSource = SourceKeyboard;
    theDataNodeMap.UpdateElement(element, element->Name);
    CTestShape* other = addElement(QStringLiteral("Text2"), SourceElement, QStringLiteral("Text1"));
    // Confirms the starting point; without the link the final check for empty sources would prove
    // nothing.
    ASSERT_EQ(theDataNodeMap.IsElementUsed(element), 1);
    auto p = host();
    choose(p->TypeCombo(), 63084);
    EXPECT_EQ(element->DataSource, SourceFixed);
    EXPECT_EQ(theDataNodeMap.FindNode(element), nullptr);
    ASSERT_NE(theDataNodeMap.FindNode(other), nullptr);
    EXPECT_TRUE(theDataNodeMap.FindNode(other)->Sources().empty());
}

// Must-enter and use-sample exclude each other: ticking the first clears the second in both the
// box and the element. Unticking it makes the second available again; whether its tick returns is
// not asked.
TEST_F(SourcePanel, MustEnterClearsAndDisablesUseSample)
{
    element->DataSource = SourceKeyboard;
    element->UseSampleData = 1;
    auto p = host();
    ASSERT_TRUE(p->UseSampleCheck()->isEnabled());
    ASSERT_TRUE(p->UseSampleCheck()->isChecked());
    p->MustEnterCheck()->click();
    EXPECT_FALSE(p->UseSampleCheck()->isChecked());
    EXPECT_FALSE(p->UseSampleCheck()->isEnabled());
    EXPECT_EQ(element->MustEnterData, 1);
    EXPECT_EQ(element->UseSampleData, 0);
    p->MustEnterCheck()->click();
    EXPECT_TRUE(p->UseSampleCheck()->isEnabled());
    EXPECT_EQ(element->MustEnterData, 0);
}

// One panel goes through the four rules in turn. A fixed length may need both cutting and filling,
// a maximum just cutting, a minimum just filling and an unrestricted length neither. The side that
// no longer applies is reset in the element as well as disabled.
TEST_F(SourcePanel, KeyboardLengthRulesLabelTheBoxAndResetTheirSides)
{
    element->DataSource = SourceKeyboard;
    element->LengthRule = LengthFixed;
    element->LengthLimit = 8;
    // Truncation and padding both start set, so that each later reset is a visible change.
    element->Truncation = TruncateLeft;
    element->Padding = PadRight;
    element->PadChar = '0';
    auto p = host();
    EXPECT_EQ(p->AtLabel()->text(), QStringLiteral("&At"));
    EXPECT_EQ(p->AtEdit()->text(), QStringLiteral("8"));
    EXPECT_TRUE(p->UsingEdit()->isVisibleTo(p.get()));
    EXPECT_EQ(p->UsingEdit()->text(), QStringLiteral("0"));

    choose(p->LengthCombo(), QStringLiteral("Maximum"));
    EXPECT_EQ(p->AtLabel()->text(), QStringLiteral("&Is"));
    EXPECT_FALSE(p->PadCombo()->isEnabled());
    EXPECT_TRUE(p->TruncateCombo()->isEnabled());
    EXPECT_EQ(element->Padding, PadNone);
    // Cutting still applies under a maximum, so TruncateLeft has to survive this step and is reset
    // by the minimum rule below.
    EXPECT_EQ(element->Truncation, TruncateLeft);
    EXPECT_FALSE(p->UsingEdit()->isVisibleTo(p.get()));

    choose(p->LengthCombo(), QStringLiteral("Minimum"));
    EXPECT_EQ(p->AtLabel()->text(), QStringLiteral("&Is"));
    EXPECT_EQ(element->Truncation, TruncateNone);
    // Comparing the index with the enum value relies on the combo listing its entries in enum
    // order.
    EXPECT_EQ(p->TruncateCombo()->currentIndex(), TruncateNone);
    EXPECT_FALSE(p->TruncateCombo()->isEnabled());
    EXPECT_TRUE(p->PadCombo()->isEnabled());
    EXPECT_EQ(element->LengthRule, LengthMinimum);

    choose(p->LengthCombo(), QStringLiteral("Unrestricted"));
    EXPECT_FALSE(p->AtEdit()->isVisibleTo(p.get()));
    EXPECT_FALSE(p->TruncateCombo()->isEnabled());
    EXPECT_FALSE(p->PadCombo()->isEnabled());
}

// Under Fixed the rules are hidden from view but not erased: the controls look empty while the
// element keeps its custom filter and prefix.
TEST_F(SourcePanel, LengthIsOnlyForKeyboardAndFixedShowsNoRules)
{
    element->Filter = FilterCustom;
    element->FilterList = QStringLiteral("AB");
    element->Prefix = QStringLiteral("<");
    auto p = host();
    // Fixed: the view shows no rules, the element keeps its own.
    EXPECT_EQ(p->FilterCombo()->currentIndex(), FilterNone);
    EXPECT_FALSE(p->FilterCombo()->isEnabled());
    EXPECT_TRUE(p->PrefixEdit()->text().isEmpty());
    EXPECT_EQ(element->Filter, FilterCustom);
    EXPECT_EQ(element->Prefix, QStringLiteral("<"));
    EXPECT_FALSE(p->LengthCombo()->isEnabled());
    EXPECT_FALSE(p->AllowEdit()->isVisibleTo(p.get()));

    choose(p->TypeCombo(), 63085);
    EXPECT_TRUE(p->LengthCombo()->isEnabled());
    EXPECT_TRUE(p->FilterCombo()->isEnabled());
    // The box for allowed characters belongs to the Custom filter and appears with it.
    choose(p->FilterCombo(), QStringLiteral("Custom"));
    EXPECT_TRUE(p->AllowEdit()->isVisibleTo(p.get()));
    paste(p->AllowEdit(), QStringLiteral("XYZ"));
    EXPECT_EQ(element->FilterList, QStringLiteral("XYZ"));
}

// The displayed length is worked out for view: "<ABC>" has 5 characters, less 1 for the prefix and
// 1 for the suffix gives 3. The element's own limit must stay at -1, so showing the number may not
// write it back.
TEST_F(SourcePanel, UnrestrictedAtShowsTheRawDataLength)
{
    element->DataSource = SourceKeyboard;
    element->Prefix = QStringLiteral("<");
    element->Suffix = QStringLiteral(">");
    auto p = host();
    // "<ABC>" without its prefix and suffix.
    EXPECT_EQ(p->AtEdit()->text(), QStringLiteral("3"));
    EXPECT_EQ(element->LengthLimit, -1);
}

// Different letters tell the two prompts apart: after the refusal the element still holds twenty
// p's, so the long text was turned down whole and not cut to 20 q's.
TEST_F(SourcePanel, APromptOfTwentyOneCharactersIsRefused)
{
    element->DataSource = SourceKeyboard;
    element->Prompt = QStringLiteral("Old");
    auto p = host();
    paste(p->PromptEdit(), QString(20, QLatin1Char('p')));
    EXPECT_EQ(element->Prompt, QString(20, QLatin1Char('p')));
    EXPECT_TRUE(messages.empty());
    paste(p->PromptEdit(), QString(21, QLatin1Char('q')));
    EXPECT_EQ(element->Prompt, QString(20, QLatin1Char('p')));
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("20")));
}

TEST_F(SourcePanel, NameChoicesTakeThePromptsOfVariablesAndElements)
{
    addVariable(CVariable::kindOptionList, QStringLiteral("Colours"), QStringLiteral("Colour?"));
    addVariable(CVariable::kindOptionList, QStringLiteral("Sizes"), QString());
    // Having a Keyboard source makes this element a possible choice later; with a Fixed one,
    // Another Element would be refused.
    addElement(QStringLiteral("Other"), SourceKeyboard)->Prompt = QStringLiteral("Other?");
    auto p = host();
    choose(p->TypeCombo(), 63121);
    EXPECT_EQ(element->SourceName, QStringLiteral("Colours"));
    EXPECT_EQ(element->Prompt, QStringLiteral("Colour?"));
    // A variable without a prompt leaves the element's.
    choose(p->NameCombo(), QStringLiteral("Sizes"));
    EXPECT_EQ(element->SourceName, QStringLiteral("Sizes"));
    // The element keeps "Colour?" while the prompt box, checked next, is empty and read-only, so
    // the box and the element differ here on purpose.
    EXPECT_EQ(element->Prompt, QStringLiteral("Colour?"));
    EXPECT_TRUE(p->PromptEdit()->text().isEmpty());
    EXPECT_TRUE(p->PromptEdit()->isReadOnly());
    const CDataNode* node = theDataNodeMap.FindNode(element);
    ASSERT_NE(node, nullptr);
    // Exactly one source shows that the link to Colours was replaced, not added to.
    ASSERT_EQ(node->Sources().size(), 1u);
    EXPECT_EQ(node->Sources()[0]->GetName(), QStringLiteral("Sizes"));

    choose(p->TypeCombo(), 63126);
    EXPECT_EQ(element->SourceName, QStringLiteral("Other"));
    EXPECT_EQ(element->Prompt, QStringLiteral("Other?"));
    // The element itself is not offered.
    EXPECT_EQ(p->NameCombo()->findText(QStringLiteral("Text1")), -1);
}

// New is offered while no list carries the element's name, and it disappears once the wizard has
// made Text1. Edit then acts on whichever variable the name list has selected.
TEST_F(SourcePanel, NewMakesAVariableForTheElementAndEditTakesItsPrompt)
{
    CPanelVariable* sizes =
        addVariable(CVariable::kindOptionList, QStringLiteral("Sizes"), QStringLiteral("Size?"));
    auto p = host();
    choose(p->TypeCombo(), 63121);
    ASSERT_TRUE(p->NewButton()->isVisibleTo(p.get()));
    CPanelVariable::wizardPrompt = QStringLiteral("Mine?");
    p->NewButton()->click();
    EXPECT_EQ(element->SourceName, QStringLiteral("Text1"));
    EXPECT_EQ(element->Prompt, QStringLiteral("Mine?"));
    EXPECT_FALSE(p->NewButton()->isVisibleTo(p.get()));
    EXPECT_EQ(variables.GetCount(), 2);

    choose(p->NameCombo(), QStringLiteral("Sizes"));
    // The fake property sheet changes nothing, so the test alters the prompt itself before the
    // click. EditProperties returns wizardAnswer, still true from SetUp, and the panel then takes
    // the prompt over.
    sizes->Prompt = QStringLiteral("Edited?");
    p->EditButton()->click();
    EXPECT_EQ(element->Prompt, QStringLiteral("Edited?"));
    EXPECT_EQ(p->PromptEdit()->text(), QStringLiteral("Edited?"));
}

TEST_F(SourcePanel, TypingInTheDataBoxSetsTheSample)
{
    class Sampled : public CTestShape
    {
    public:
        // Stores exactly what the panel passes, so the test can read it back from sample.
        void SetSampleData(LabelWindow*, const QString& data) override { sample = data; }
    };
    Sampled* s = addElement<Sampled>(QStringLiteral("Text9"));
    s->sample = QStringLiteral("AB");
    // Must come before host(), which binds the panel to whatever element points at.
    element = s;
    auto p = host();
    EXPECT_EQ(p->DataEdit()->toPlainText(), QStringLiteral("AB"));
    // Keys go in at the cursor; with it at the start the result would be "CAB" instead of "ABC".
    p->DataEdit()->moveCursor(QTextCursor::End);
    QTest::keyClicks(p->DataEdit(), QStringLiteral("C"));
    EXPECT_EQ(s->sample, QStringLiteral("ABC"));
}

// Choosing a script creates a macro script variable of the same name, and that variable lives as
// long as some element uses it. The test moves Text1 between scripts and types, with and without a
// second user, and looks the variables up by kind and name after each move.
TEST_F(SourcePanel, AMacroScriptGoesWithTheLastElementThatUsedIt)
{
    theScriptStore.SetAt(QStringLiteral("TOTAL"), QStringLiteral("RETURN \"1\""));
    theScriptStore.SetAt(QStringLiteral("WEIGHT"), QStringLiteral("RETURN \"2\""));
    auto p = host();
    choose(p->TypeCombo(), 63125);
    EXPECT_EQ(element->DataSource, SourceMacroScript);
    EXPECT_EQ(element->SourceName, QStringLiteral("TOTAL"));
    ASSERT_NE(variables.Find(CVariable::kindMacroScript, QStringLiteral("TOTAL")), nullptr);
    EXPECT_TRUE(p->NewButton()->isVisibleTo(p.get()));

    // Another script: the first one's variable goes, nothing else used it.
    choose(p->NameCombo(), QStringLiteral("WEIGHT"));
    EXPECT_EQ(element->SourceName, QStringLiteral("WEIGHT"));
    EXPECT_EQ(variables.Find(CVariable::kindMacroScript, QStringLiteral("TOTAL")), nullptr);
    ASSERT_NE(variables.Find(CVariable::kindMacroScript, QStringLiteral("WEIGHT")), nullptr);

    // Another element also takes WEIGHT: moving away leaves it in place.
    CTestShape* other =
        addElement(QStringLiteral("Text2"), SourceMacroScript, QStringLiteral("WEIGHT"));
    choose(p->TypeCombo(), 63085);
    EXPECT_EQ(element->DataSource, SourceKeyboard);
    EXPECT_NE(variables.Find(CVariable::kindMacroScript, QStringLiteral("WEIGHT")), nullptr);

    // Once the last user moves away, the variable goes.
    other->DataSource = SourceFixed;
    // The direct write to DataSource does not reach the graph, which would otherwise still count
    // Text2 as a user of WEIGHT.
    theDataNodeMap.UpdateElement(other, other->Name);
    choose(p->TypeCombo(), 63125);
    // Text1 takes a script once more and then leaves it as the last user. Which script it took is
    // not checked, so both names must be gone afterwards.
    choose(p->TypeCombo(), 63084);
    EXPECT_EQ(variables.Find(CVariable::kindMacroScript, QStringLiteral("WEIGHT")), nullptr);
    EXPECT_EQ(variables.Find(CVariable::kindMacroScript, QStringLiteral("TOTAL")), nullptr);
    // The script store is global and the fixture does not empty it, so the scripts would otherwise
    // show up in later tests.
    theScriptStore.RemoveAll();
}
