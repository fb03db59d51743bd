/*
 * Checks the dialog that sets the order of data entry: which elements and variables get a row, how
 * rows move, and how row positions become entry indices on accept. The fixture builds a label with
 * elements, variables and the data graph over them, and the tests call the dialog's handlers
 * directly without showing it. Variables must be configured first and then joined to the graph by
 * link(), before the dialog is built, because it reads its rows from the label at that point.
 */
#include "test_label.h"

#include "model/data_node.h"
#include "model/element_list.h"
#include "model/list_ctrl_ex.h"
#include "model/test_elements.h"
#include "variables/date_time.h"
#include "variables/entry_list_dlg.h"
#include "variables/inc_number.h"
#include "variables/macro_script.h"
#include "variables/option_list.h"
#include "variables/price_calc.h"

#include <gtest/gtest.h>

namespace {

// A label of elements and variables, with the data graph over them; every
// variable gets an element that shows it, so something takes data from it.
class EntryOrderTest : public ::testing::Test
{
protected:
    TestLabel label;

    void TearDown() override
    {
        // The graph was built from pointers to the elements and variables, so it is emptied before
        // they are deleted.
        label.nodes.RemoveAll();
        for (CElement* e : m_elements)
            label.elements.DeleteElement(e);
        label.variables.DeleteAll();
    }
    // Joins the graph at once, so every field is set before AddElement. The label owns the
    // element; the returned pointer is good until TearDown.
    CElement* element(const QString& name, int source, int index, const QString& prompt = {})
    {
        auto shape = std::make_unique<CTestShape>();
        shape->Name = name;
        shape->DataSource = source;
        shape->SourceName = source == SourceKeyboard ? QString() : QStringLiteral("F");
        shape->DataEntryIndex = index;
        shape->Prompt = prompt;
        CElement* e = label.elements.Append(std::move(shape));
        m_elements.push_back(e);
        label.nodes.AddElement(e, true);
        return e;
    }
    // Only adds the variable to the list. Its node waits for link(), which lets the test set
    // sources and prompts through the returned pointer first.
    template <class T> T* variable(const QString& name, int index)
    {
        auto v = std::make_unique<T>();
        v->Name = name;
        v->EntryIndex = index;
        T* raw = v.get();
        label.variables.Add(std::move(v));
        return raw;
    }
    // The variables are set up: their nodes and the elements showing them.
    void link()
    {
        for (int i = 0; i < label.variables.GetCount(); ++i) {
            CVariable* v = label.variables.GetAt(i);
            label.nodes.AddVariable(v, true);
            auto shape = std::make_unique<CTestShape>();
            shape->Name = QStringLiteral("Shows ") + v->Name;
            // An element's data source for a variable is the variable's kind less 8: a date stamp
            // of kind 13 gives 5, a price calculation of kind 14 gives 6.
            shape->DataSource = v->GetKind() - 8;
            shape->SourceName = v->Name;
            CElement* e = label.elements.Append(std::move(shape));
            m_elements.push_back(e);
            label.nodes.AddElement(e, true);
        }
    }
    static QStringList names(const CEntryListDlg& dialog)
    {
        QStringList out;
        for (int i = 0; i < dialog.List()->GetItemCount(); ++i)
            out << dialog.List()->GetItemText(i, 0);
        return out;
    }
    // Not an owner: it remembers what to delete from the label, including the elements made by
    // link().
    std::vector<CElement*> m_elements;
};

} // namespace

TEST_F(EntryOrderTest, IndicesBecomePositions)
{
    CElement* a = element(QStringLiteral("A"), SourceKeyboard, 5, QStringLiteral("a?"));
    CElement* b = element(QStringLiteral("B"), SourceDatabase, 2);
    CElement* c = element(QStringLiteral("C"), SourceKeyboard, 9);
    element(QStringLiteral("Fixed"), SourceFixed, 0);
    EXPECT_TRUE(CEntryListDlg::IsAvailable(label.elements));
    CEntryListDlg dialog(label);
    // Sorted by their indices 2, 5 and 9. The gaps close on accept, which stores the row numbers
    // 0, 1 and 2. The fixed element asks for nothing and has no row.
    EXPECT_EQ(names(dialog),
              (QStringList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_EQ(dialog.List()->GetItemText(1, 1), QStringLiteral("a?"));
    EXPECT_EQ(dialog.List()->GetSelectedItem(), 0);
    dialog.accept();
    EXPECT_EQ(a->DataEntryIndex, 1);
    EXPECT_EQ(b->DataEntryIndex, 0);
    EXPECT_EQ(c->DataEntryIndex, 2);
}

TEST_F(EntryOrderTest, MovesKeepTheSelectionAndCancelChangesNothing)
{
    CElement* a = element(QStringLiteral("A"), SourceKeyboard, 0);
    element(QStringLiteral("B"), SourceKeyboard, 1);
    element(QStringLiteral("C"), SourceKeyboard, 2);
    CEntryListDlg dialog(label);
    CListCtrlEx* list = dialog.List();
    // At the top, up and to top do nothing.
    dialog.OnMoveUp();
    dialog.OnMoveToTop();
    EXPECT_EQ(names(dialog),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    dialog.OnMoveDown();
    EXPECT_EQ(names(dialog),
              (QStringList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")}));
    // The selection travels with the moved row, so repeated moves act on the same entry.
    EXPECT_EQ(list->GetSelectedItem(), 1);
    dialog.OnMoveToBottom();
    EXPECT_EQ(names(dialog),
              (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
    EXPECT_EQ(list->GetSelectedItem(), 2);
    dialog.OnMoveDown();
    EXPECT_EQ(list->GetSelectedItem(), 2);
    // Row 1 is C at this point, so moving it to the top gives C, B, A.
    list->SelectItem(1);
    dialog.OnMoveToTop();
    EXPECT_EQ(names(dialog),
              (QStringList{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_EQ(list->GetSelectedItem(), 0);
    // A click on empty space keeps the selection.
    list->clearSelection();
    EXPECT_EQ(list->GetSelectedItem(), 0);
    dialog.reject();
    // A stands in the last row by now, yet its index is still 0: moves change only the list until
    // accept.
    EXPECT_EQ(a->DataEntryIndex, 0);
}

// An element and a variable of one name keep their own rows' positions.
TEST_F(EntryOrderTest, ElementAndVariableOfOneNameKeepTheirOwnPositions)
{
    CElement* size = element(QStringLiteral("Size"), SourceKeyboard, 0);
    auto* list = variable<COptionList>(QStringLiteral("SIZE"), 1);
    link();
    CEntryListDlg dialog(label);
    ASSERT_EQ(names(dialog), (QStringList{QStringLiteral("Size"), QStringLiteral("SIZE")}));
    // The icon is the variable's kind, which tells this row from the element's, as the names
    // differ only in case.
    EXPECT_EQ(dialog.List()->GetItemImage(1), int(CVariable::kindOptionList));
    dialog.List()->SelectItem(1);
    dialog.OnMoveToTop();
    dialog.accept();
    // Matching rows by name without regard to case could write both positions to one object.
    EXPECT_EQ(list->EntryIndex, 0);
    EXPECT_EQ(size->DataEntryIndex, 1);
}

TEST_F(EntryOrderTest, VariablesListedOnlyWhenTheyAskAtTheKeyboard)
{
    // Asks for both start and limit, but gets a single row, with the start prompt first in line.
    auto* start = variable<CIncNumber>(QStringLiteral("Start"), 0);
    start->StartSource = CIncNumber::sourceKeyboard;
    start->StartPrompt = QStringLiteral("First?");
    start->LimitSource = CIncNumber::sourceKeyboard;
    start->LimitPrompt = QStringLiteral("Last?");
    // Only the limit is asked for, so its prompt is shown.
    auto* limit = variable<CIncNumber>(QStringLiteral("Limit"), 1);
    limit->LimitSource = CIncNumber::sourceKeyboard;
    limit->LimitPrompt = QStringLiteral("Last?");
    variable<CIncNumber>(QStringLiteral("Fixed"), 2);
    auto* days = variable<CDateTime>(QStringLiteral("Days"), 3);
    days->allowAdditional = 1;
    days->source = CDateTime::sourceKeyboard;
    days->Prompt = QStringLiteral("Extra days?");
    variable<CDateTime>(QStringLiteral("Plain"), 4);
    // A variable fed from a database field gets no row, although an element fed from one does.
    auto* fromField = variable<CDateTime>(QStringLiteral("Field"), 5);
    fromField->allowAdditional = 1;
    fromField->source = CDateTime::sourceDatabase;
    auto* price = variable<CPriceCalculation>(QStringLiteral("Price"), 6);
    // Only the second source asks at the keyboard, so its prompt is shown and not the first one's.
    price->sourceKind[1] = CPriceCalculation::sourceKeyboard;
    price->sourcePrompt[0] = QStringLiteral("one");
    price->sourcePrompt[1] = QStringLiteral("two");
    variable<CPriceCalculation>(QStringLiteral("NoPrice"), 7);
    // Nothing takes data from this one.
    auto unused = std::make_unique<COptionList>();
    unused->Name = QStringLiteral("Unused");
    link();
    // Added after link() on purpose, so it gets neither a node nor an element that shows it.
    label.variables.Add(std::move(unused));

    CEntryListDlg dialog(label);
    EXPECT_EQ(names(dialog), (QStringList{QStringLiteral("Start"), QStringLiteral("Limit"),
                                          QStringLiteral("Days"), QStringLiteral("Price")}));
    const QStringList prompts{QStringLiteral("First?"), QStringLiteral("Last?"),
                              QStringLiteral("Extra days?"), QStringLiteral("two")};
    for (int i = 0; i < prompts.size(); ++i)
        EXPECT_EQ(dialog.List()->GetItemText(i, 1), prompts.at(i)) << i;
    // Macro scripts never.
    CMacroScript script;
    EXPECT_FALSE(CEntryListDlg::VariableRow(script, nullptr));
}

TEST_F(EntryOrderTest, EmptyLabelShowsAnEmptyList)
{
    EXPECT_FALSE(CEntryListDlg::IsAvailable(label.elements));
    CEntryListDlg dialog(label);
    EXPECT_EQ(dialog.List()->GetItemCount(), 0);
    EXPECT_EQ(dialog.List()->columnCount(), 2);
    // With no rows there is no selection to move; the call must do nothing, and accept must still
    // close the dialog as accepted.
    dialog.OnMoveDown();
    dialog.accept();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}
