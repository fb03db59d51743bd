// The data-dependency graph: keys, building and linking, the cycle and delete
// checks, renames, depth-first data flow and per-label data.
#include "graph_fakes.h"

#include "../support/message_capture.h"

namespace {

using DataGraph = GraphTest;

// Keeps the order of the links, so the comparisons below check order as well as content.
QStringList namesOf(const std::vector<CDataNode*>& nodes)
{
    QStringList out;
    for (const CDataNode* n : nodes)
        out << n->GetName();
    return out;
}

} // namespace

TEST_F(DataGraph, KeysIgnoreCaseAndVariableKeysCarryTheKind)
{
    // Keys are upper case, and a variable's key starts with the number of its kind: kind 11 and
    // "Size" give "11SIZE". SourceKey must build the same string from a source code and a name,
    // because that is how a dependant finds the node it reads from.
    EXPECT_EQ(CDataNodeMap::ElementKey("price"), "PRICE");
    EXPECT_EQ(CDataNodeMap::VariableKey(KindOptionList, "Size"), "11SIZE");
    EXPECT_EQ(CDataNodeMap::SourceKey(SourceOptionList, "Size"), "11SIZE");
    EXPECT_EQ(CDataNodeMap::SourceKey(SourceCombination, "mix"), "17MIX");
    EXPECT_EQ(CDataNodeMap::SourceKey(SourceElement, "Price1"), "PRICE1");
    // These sources refer to no node, so their key is empty and no link comes from them.
    for (int code : {SourceFixed, SourceKeyboard, SourceDatabase, SourceSerialNumber})
        EXPECT_TRUE(CDataNodeMap::SourceKey(code, "x").isEmpty()) << code;

    CDataNode* lower = theDataNodeMap.AddElement(element("price"), true);
    CDataNode* upper = theDataNodeMap.AddElement(element("Price"), true);
    ASSERT_NE(lower, nullptr);
    // "price" and "Price" share the key PRICE, so the second call returns the existing node
    // instead of adding one.
    EXPECT_EQ(upper, lower);
    // A variable of the same name never meets the element.
    CDataNode* size = theDataNodeMap.AddVariable(&variable(KindOptionList, "price"), true);
    EXPECT_NE(size, lower);
    EXPECT_EQ(size->Key(), "11PRICE");
    EXPECT_EQ(theDataNodeMap.GetCount(), 2);
}

TEST_F(DataGraph, FixedElementsHaveNoNode)
{
    // A null result is the normal answer for a fixed element, so callers have to allow for it.
    EXPECT_EQ(theDataNodeMap.AddElement(element("Logo", SourceFixed), true), nullptr);
    EXPECT_EQ(theDataNodeMap.GetCount(), 0);
}

TEST_F(DataGraph, RebuildAddsElementsThenVariablesAndLinksThem)
{
    element("Title", SourceFixed);
    CGraphShape* code = element("Code", SourceOptionList, "Size");
    CGraphShape* copy = element("Copy", SourceElement, "code"); // names ignore case
    FakeVariable& size = variable(KindOptionList, "Size");
    FakeVariable& mix = variable(KindCombination, "Mix");
    // Only the first two sources name nodes. The keyboard source makes no link, which is why Mix
    // has just Size and Code as sources below.
    mix.from(SourceOptionList, "Size").from(SourceElement, "Code").from(SourceKeyboard, "x");
    variable(KindDateTime, "When").from(SourceElement, "Missing"); // skipped silently

    ASSERT_TRUE(theDataNodeMap.Rebuild());
    QStringList order;
    for (const auto& n : theDataNodeMap.Nodes())
        order << n->GetName();
    // Title is left out because it is fixed. Code stands before Size although it reads from it, so
    // linking must not rely on a source being added before its dependants.
    EXPECT_EQ(order, QStringList({"Code", "Copy", "Size", "Mix", "When"}));

    const CDataNode* sizeNode = theDataNodeMap.FindNode(&size);
    const CDataNode* codeNode = theDataNodeMap.FindNode(code);
    ASSERT_TRUE(sizeNode && codeNode);
    EXPECT_EQ(namesOf(sizeNode->Dependants()), QStringList({"Code", "Mix"}));
    EXPECT_EQ(namesOf(codeNode->Dependants()), QStringList({"Copy", "Mix"}));
    EXPECT_EQ(namesOf(theDataNodeMap.FindNode(&mix)->Sources()), QStringList({"Size", "Code"}));
    EXPECT_EQ(sizeNode->Kind, KindOptionList);
    EXPECT_EQ(codeNode->Kind, TypeBox);
    // Copy reads Code and Code reads Size, so this holds only if the whole chain is followed.
    // FeedsInto asks the same from the other end.
    EXPECT_TRUE(theDataNodeMap.FindNode(copy)->DependsOn(sizeNode));
    EXPECT_TRUE(sizeNode->FeedsInto(theDataNodeMap.FindNode(copy)));
    // Counts direct dependants only: Code and Mix make 2, while Copy, one step further on, is not
    // counted.
    EXPECT_EQ(theDataNodeMap.IsVariableUsed(&size), 2);
}

TEST_F(DataGraph, AVariableThatWouldFeedItselfIsRefused)
{
    FakeVariable& self = variable(KindCombination, "Mix");
    // The different case matters: "mix" and "Mix" give the same key, so the variable names itself.
    self.from(SourceCombination, "mix");
    FakeVariable& list = variable(KindOptionList, "Size");
    FakeVariable& loop = variable(KindMacroScript, "Loop");
    loop.from(SourceElement, "Code");
    element("Code", SourceMacroScript, "Loop");
    // Rebuild succeeds although these sources form loops; refusing them with a message is left to
    // the checks below.
    ASSERT_TRUE(theDataNodeMap.Rebuild());

    MessageCapture messages;
    // Checks the sources the variable already has. Each refusal adds one message, so two calls
    // give two ids.
    EXPECT_FALSE(theDataNodeMap.CheckVariableSources(&self));
    // The script takes data from an element that takes data from the script.
    EXPECT_FALSE(theDataNodeMap.CheckVariableSources(&loop));
    ASSERT_EQ(messages.ids(), QList<int>({63087, 63087}));
    EXPECT_EQ(messages.messages[0].text, "Element or variable forms part of a circular data path.");
    // The warning flag has more than one bit set, so the masked style is compared with the whole
    // flag; a test for non-zero would accept other icons too.
    EXPECT_EQ(messages.messages[0].style & platform::MB_ICONWARNING, platform::MB_ICONWARNING);

    messages.messages.clear();
    list.from(SourceKeyboard, "k");
    EXPECT_TRUE(theDataNodeMap.CheckVariableSources(&list));
    EXPECT_TRUE(messages.empty());
}

TEST_F(DataGraph, ElementSourcesThatCloseACycleAreRefused)
{
    // The data runs from A through B and C into Fed, so anything along that chain would close a
    // loop if A read from it.
    CGraphShape* a = element("A");
    element("B", SourceElement, "A");
    element("C", SourceElement, "B");
    variable(KindMacroScript, "Fed").from(SourceElement, "C");
    ASSERT_TRUE(theDataNodeMap.Rebuild());

    MessageCapture messages;
    // The source is passed in as a proposal, unlike CheckVariableSources, which reads what the
    // variable holds. The three refusals cover A itself, an element two steps down and a variable
    // at the end.
    EXPECT_FALSE(theDataNodeMap.CheckElementSource(a, SourceElement, "a"));
    EXPECT_FALSE(theDataNodeMap.CheckElementSource(a, SourceElement, "C"));
    EXPECT_FALSE(theDataNodeMap.CheckElementSource(a, SourceMacroScript, "Fed"));
    EXPECT_EQ(messages.ids(), QList<int>({63087, 63087, 63087}));
    messages.messages.clear();
    EXPECT_TRUE(theDataNodeMap.CheckElementSource(a, SourceOptionList, "Size"));
    // A database source has an empty key, so the name "A" does not refer to the element here and
    // cannot close a loop.
    EXPECT_TRUE(theDataNodeMap.CheckElementSource(a, SourceDatabase, "A"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(DataGraph, DeletingAnElementThatFeedsOthersIsRefused)
{
    CGraphShape* source = element("Weight");
    CGraphShape* fed = element("Label", SourceElement, "Weight");
    CGraphShape* loose = element("Loose");
    ASSERT_TRUE(theDataNodeMap.Rebuild());

    MessageCapture messages;
    EXPECT_FALSE(theDataNodeMap.CanDeleteElement(source));
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text,
              "Element 'Weight' is acting as a data source and may not be deleted.");
    EXPECT_EQ(messages.messages[0].style & platform::MB_ICONWARNING, platform::MB_ICONWARNING);
    // Only outgoing links block a deletion: Label reads from Weight but feeds nothing, so it may
    // go.
    EXPECT_TRUE(theDataNodeMap.CanDeleteElement(fed));
    EXPECT_TRUE(theDataNodeMap.CanDeleteElement(loose));
    // Still 1, so a permitted deletion stays silent.
    EXPECT_EQ(messages.messages.size(), 1);
}

TEST_F(DataGraph, PropagationIsDepthFirst)
{
    // Entry feeds Tail and Upper (a variable that upper-cases); Upper feeds
    // Shown and Twice; Twice is also fed by Tail.
    CGraphShape* entry = element("Entry");
    FakeVariable& upper = variable(KindMacroScript, "Upper");
    upper.from(SourceElement, "Entry");
    upper.transform = [](const QString& s) { return s.toUpper(); };
    element("Shown", SourceMacroScript, "Upper");
    FakeVariable& twice = variable(KindCombination, "Twice");
    twice.from(SourceMacroScript, "Upper").from(SourceElement, "Tail");
    element("Tail", SourceElement, "Entry");
    ASSERT_TRUE(theDataNodeMap.Rebuild());

    entry->data = "abc";
    theDataNodeMap.PropagateElement(entry);
    // Elements come before variables among the dependants, although Upper was created before Tail.
    // The log below depends on this order.
    EXPECT_EQ(namesOf(theDataNodeMap.FindNode(entry)->Dependants()),
              QStringList({"Tail", "Upper"}));
    // Each entry is a name and the value it received. Tail gets "abc" and passes it to Twice
    // before Upper has its turn. Upper receives "abc" but hands on "ABC", first to Shown and then
    // to Twice, so Twice is set two times and the later value is the one that stays.
    EXPECT_EQ(log, std::vector<QString>(
                       {"Tail<abc", "Twice<abc", "Upper<abc", "Shown<ABC", "Twice<ABC"}));

    log.clear();
    // Setting a variable directly starts the flow at that variable: it receives "x", its
    // dependants get the transformed "X", and nothing upstream is touched.
    theDataNodeMap.SetData(&upper, "x", SourceKeyboard, "k", 1);
    EXPECT_EQ(log, std::vector<QString>({"Upper<x", "Shown<X", "Twice<X"}));

    log.clear();
    theDataNodeMap.PropagateElement(element("Alone")); // no node, nothing happens
    theDataNodeMap.PropagateVariable(&twice);          // no dependants
    EXPECT_TRUE(log.empty());

    theDataNodeMap.Refresh(entry);
    // A refresh includes the element it starts from. The count of 1 also shows that the
    // propagation above did not refresh anything.
    EXPECT_EQ(entry->refreshes, 1);
    EXPECT_EQ(upper.changes, 1);
    EXPECT_EQ(twice.changes, 1); // reached twice, refreshed once
}

TEST_F(DataGraph, RenamingAnElementRenamesWhatItFeeds)
{
    CGraphShape* a = element("Code");
    CGraphShape* b = element("Copy", SourceElement, "Code");
    FakeVariable& mix = variable(KindCombination, "Mix");
    // The same name appears as an element source and as keyboard text, so a rename that looked at
    // names alone would change both.
    mix.from(SourceElement, "code").from(SourceKeyboard, "Code");
    ASSERT_TRUE(theDataNodeMap.Rebuild());

    a->Name = "Article";
    // The caller changes the name first and then passes the old one, because the node is still
    // filed under CODE.
    CDataNode* node = theDataNodeMap.UpdateElement(a, "Code");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Key(), "ARTICLE");
    EXPECT_EQ(theDataNodeMap.Lookup("CODE"), nullptr);
    // Dependants keep their source by name, so the name has to follow or the next relink would
    // lose the source.
    EXPECT_EQ(b->SourceName, "Article");
    // The variable renames its element source too, and only that one.
    EXPECT_EQ(mix.names, QStringList({"Article", "Code"}));
    EXPECT_EQ(namesOf(node->Dependants()), QStringList({"Copy", "Mix"}));

    // The next relink still finds the source.
    theDataNodeMap.UpdateVariable(&mix, "Mix");
    EXPECT_EQ(namesOf(theDataNodeMap.FindNode(&mix)->Sources()), QStringList({"Article"}));
}

TEST_F(DataGraph, AnElementTakesItsOwnOptionListAlongWhenRenamed)
{
    struct Case
    {
        int linkType;
        int kind;
        bool prompted;
        bool columnRenamed;
    };
    const Case cases[] = {
        {1, KindOptionList, false, true},  // data store: the column follows
        {0, KindOptionList, false, false}, // a data source has no store columns
        {1, KindDateTime, true, true},     // a date asked for at print time
        {1, KindDateTime, false, false},   {1, KindIncrementingNumber, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Elements, variables and recorded renames are shared between the rounds, and leftovers
        // would bring in a second Size1.
        theElementList.DeleteAll();
        variables.variables.clear();
        store.renames.clear();
        store.linkType = c.linkType;
        // The element reads from a variable that carries its own name. That match is what makes
        // the variable follow the rename.
        CGraphShape* e = element("Size1", DataSourceOfVariableKind(c.kind), "Size1");
        FakeVariable& list = variable(c.kind, "Size1");
        list.prompted = c.prompted;
        ASSERT_TRUE(theDataNodeMap.Rebuild());

        e->Name = "Colour";
        theDataNodeMap.UpdateElement(e, "Size1");
        EXPECT_EQ(list.name, "Colour");
        EXPECT_EQ(e->SourceName, "Colour");
        const CDataNode* node = theDataNodeMap.FindNode(&list);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->Key(), CDataNodeMap::VariableKey(c.kind, "COLOUR"));
        EXPECT_EQ(namesOf(node->Dependants()), QStringList({"Colour"}));
        const std::vector<std::pair<QString, QString>> renamed{{"Size1", "Colour"}};
        // The column follows only with link type 1 and a variable that is an option list or is
        // prompted for. The pair is old name, then new name. The empty value has the type of
        // renamed so that both branches of the conditional agree.
        EXPECT_EQ(store.renames, c.columnRenamed ? renamed : decltype(renamed){});
    }
}

TEST_F(DataGraph, AnOptionListKeepsItsNameWhenAnotherListHasTheNewOne)
{
    // A list left behind by a deleted element still carries that name.
    FakeVariable& left = variable(KindOptionList, "Colour");
    FakeVariable& list = variable(KindOptionList, "Size1");
    CGraphShape* e = element("Size1", SourceOptionList, "Size1");
    store.linkType = 1;
    ASSERT_TRUE(theDataNodeMap.Rebuild());

    e->Name = "Colour";
    ASSERT_NE(theDataNodeMap.UpdateElement(e, "Size1"), nullptr);
    EXPECT_EQ(list.name, "Size1");
    // The source name has to stay with the list's unchanged name, or the element would be linked
    // to the list left behind.
    EXPECT_EQ(e->SourceName, "Size1");
    EXPECT_TRUE(store.renames.empty());
    const CDataNode* node = theDataNodeMap.FindNode(&list);
    ASSERT_NE(node, nullptr);
    // "Colour" is the renamed element here, not the list of that name.
    EXPECT_EQ(namesOf(node->Dependants()), QStringList({"Colour"}));
    EXPECT_TRUE(theDataNodeMap.FindNode(&left)->Dependants().empty());

    // The list that stayed behind leaves the graph with nothing of it left.
    theDataNodeMap.RemoveVariable(&list);
    EXPECT_TRUE(theDataNodeMap.FindNode(e)->Sources().empty());
    // The element and the other list remain.
    EXPECT_EQ(theDataNodeMap.GetCount(), 2);
}

TEST_F(DataGraph, ASourceSetToFixedLeavesNoNodeBehind)
{
    CGraphShape* a = element("Entry");
    CGraphShape* b = element("Copy", SourceElement, "Entry");
    ASSERT_TRUE(theDataNodeMap.Rebuild());
    EXPECT_EQ(theDataNodeMap.IsElementUsed(a), 1);

    // Fixed and renamed in one go.
    a->DataSource = SourceFixed;
    a->Name = "Heading";
    // Null because a fixed element has no node. The old name is still needed to find the node to
    // delete, and neither key may be left.
    EXPECT_EQ(theDataNodeMap.UpdateElement(a, "Entry"), nullptr);
    EXPECT_EQ(theDataNodeMap.Lookup("ENTRY"), nullptr);
    EXPECT_EQ(theDataNodeMap.Lookup("HEADING"), nullptr);
    EXPECT_EQ(theDataNodeMap.GetCount(), 1);
    const CDataNode* copy = theDataNodeMap.FindNode(b);
    ASSERT_NE(copy, nullptr);
    // The link is cleared on the dependant's side too; otherwise Copy would point to a deleted
    // node.
    EXPECT_TRUE(copy->Sources().empty());
    b->data = "kept";
    theDataNodeMap.PropagateElement(b); // walks nothing that was deleted

    // An element that takes the name and a source again feeds its waiting
    // dependant.
    CGraphShape* again = element("Entry");
    // Copy still names "Entry" as its source although the link is gone, so the new node picks it
    // up without Copy being changed.
    CDataNode* node = theDataNodeMap.AddElement(again, true);
    EXPECT_EQ(namesOf(node->Dependants()), QStringList({"Copy"}));
}

TEST_F(DataGraph, RemovedNodesLeaveNoLinks)
{
    CGraphShape* a = element("A");
    element("B", SourceElement, "A");
    FakeVariable& v = variable(KindMacroScript, "V");
    v.from(SourceElement, "B");
    ASSERT_TRUE(theDataNodeMap.Rebuild());

    // B sits in the middle, so removing V tests its outgoing link and removing A its incoming one.
    theDataNodeMap.RemoveVariable(&v);
    EXPECT_TRUE(theDataNodeMap.Lookup("B")->Dependants().empty());
    theDataNodeMap.RemoveElement(a);
    EXPECT_TRUE(theDataNodeMap.Lookup("B")->Sources().empty());
    EXPECT_EQ(theDataNodeMap.GetCount(), 1);
    theDataNodeMap.RemoveAll();
    EXPECT_EQ(theDataNodeMap.GetCount(), 0);
}

TEST_F(DataGraph, TableCellsJoinAndLeaveWithTheirTable)
{
    auto table = std::make_unique<CTestTable>();
    table->Name = "Grid";
    CTestShape* cell = table->addCell(std::make_unique<CTestShape>());
    cell->DataSource = SourceKeyboard;
    table->addCell(std::make_unique<CTestShape>()); // a fixed cell
    // The move leaves table empty, so the test goes on with the raw pointers t and cell.
    CElement* t = theElementList.Append(std::move(table));
    ASSERT_NE(t, nullptr);
    cell->Name = "Cell";

    // Null speaks for the table alone: its cell with a keyboard source gets a node all the same.
    EXPECT_EQ(theDataNodeMap.AddElement(t, true), nullptr); // the table itself is fixed
    EXPECT_NE(theDataNodeMap.FindNode(cell), nullptr);
    theDataNodeMap.RemoveElement(t);
    EXPECT_EQ(theDataNodeMap.GetCount(), 0);
}

TEST_F(DataGraph, UpdateVariableReKeysAndRenamesItsDependants)
{
    FakeVariable& list = variable(KindOptionList, "Size");
    CGraphShape* e = element("Code", SourceOptionList, "Size");
    ASSERT_TRUE(theDataNodeMap.Rebuild());
    store.linkType = 1;

    list.name = "Sizes";
    // The variable already has its new name and the old one is passed in, as with elements. The
    // key goes from 11SIZE to 11SIZES, and the dependant and the store column follow.
    const CDataNode* node = theDataNodeMap.UpdateVariable(&list, "Size");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Key(), "11SIZES");
    EXPECT_EQ(e->SourceName, "Sizes");
    EXPECT_EQ(store.renames, (std::vector<std::pair<QString, QString>>{{"Size", "Sizes"}}));

    // A variable the graph did not know yet is added and linked.
    FakeVariable& fresh = variables.add(KindCombination, "Fresh");
    fresh.from(SourceOptionList, "sizes");
    ASSERT_NE(theDataNodeMap.UpdateVariable(&fresh, "Fresh"), nullptr);
    // Code and Fresh make 2; "sizes" finds the list because keys ignore case.
    EXPECT_EQ(theDataNodeMap.IsVariableUsed(&list), 2);
}

TEST_F(DataGraph, NeedsDataPerLabel)
{
    CGraphShape* entry = element("Entry");
    CGraphShape* once = element("Once");
    // Data asked for only at the start of a batch is not needed again for each label.
    once->StartDataOnly = 1;
    CGraphShape* fed = element("Fed", SourceElement, "Entry");
    CGraphShape* script = element("Script", SourceMacroScript, "S");
    FakeVariable& counter = variable(KindIncrementingNumber, "N");
    element("Number", SourceIncrementingNumber, "N");
    FakeVariable& list = variable(KindOptionList, "L");
    element("Listed", SourceOptionList, "L");
    FakeVariable& unused = variable(KindOptionList, "Unused");
    FakeVariable& chain = variable(KindCombination, "Chain");
    variable(KindMacroScript, "S").from(SourceCombination, "Chain");
    ASSERT_TRUE(theDataNodeMap.Rebuild());

    EXPECT_TRUE(theDataNodeMap.NeedsDataPerLabel(entry));
    EXPECT_FALSE(theDataNodeMap.NeedsDataPerLabel(once));
    // Fed and Script get their values from other nodes, and the counter makes its own, so none of
    // them waits for input.
    EXPECT_FALSE(theDataNodeMap.NeedsDataPerLabel(fed));
    EXPECT_FALSE(theDataNodeMap.NeedsDataPerLabel(script));
    EXPECT_FALSE(theDataNodeMap.NeedsDataPerLabel(&counter));
    // An option list needs a choice for each label only while something reads from it, so Unused
    // does not.
    EXPECT_TRUE(theDataNodeMap.NeedsDataPerLabel(&list));
    EXPECT_FALSE(theDataNodeMap.NeedsDataPerLabel(&unused));
    // Chain feeds a script that feeds an element whose source is a script.
    EXPECT_FALSE(theDataNodeMap.NeedsDataPerLabel(&chain));
    // Created after the rebuild, so it has no node, and the answer is then false.
    EXPECT_FALSE(theDataNodeMap.NeedsDataPerLabel(element("NoNode")));
}
