// Tables on the real design view: drawn out with the table tool, pasted
// through the clipboard, double-clicked into.
#include "text/table.h"
#include "text/text_classes.h"

#include "tools_fixture.h"
#include <QSet>

namespace {

// A table with a text and a nested table holding a symbol, in the label.
CTable* addNestedTable(const platform::Rect& rect)
{
    // The table class has to be registered before this call, so each test calls
    // RegisterTextElementClasses first. The new table belongs to theElementList, and the pointer
    // returned at the end is only borrowed.
    auto* t = static_cast<CTable*>(theElementList.CreateElement("CTable"));
    t->TableRect = rect;
    // The layout is parsed into a copy that is not in the element list, and the listed table then
    // takes it over through AssignLayout. The nested table below is filled in the same two steps.
    // The cell of type 9 is the one that holds it.
    CTable copy(*t);
    EXPECT_TRUE(copy.ParseLayout(
        QStringLiteral("<table><tr><td type=\"3\"></td><td type=\"9\"></td></tr></table>")));
    t->AssignLayout(copy);
    t->LayoutCells(nullptr);
    auto* nested = static_cast<CTable*>(t->Rows[0].Cells[1].Child.get());
    CTable inner(*nested);
    EXPECT_TRUE(inner.ParseLayout(QStringLiteral(
        "<table><tr><td type=\"8\"></td></tr><tr><td type=\"1\"></td></tr></table>")));
    nested->AssignLayout(inner);
    // Done once both levels have their layout, so that the refreshed table and its bounds take in
    // the nested cells too.
    t->Refresh();
    t->UpdateBounds(nullptr);
    return t;
}

} // namespace

TEST_F(ToolsTest, TheTableToolDrawsOutOneRowAndOneCell)
{
    RegisterTextElementClasses();
    ASSERT_TRUE(v().OnCommand(IdInsertTable));
    press(100, 50);
    // The last round has i = 29 and moves to (390, 166). The release comes at (400, 170), but the
    // expected rectangle ends at (390, 166): the last move sets the corner and the release does
    // not.
    for (int i = 0; i < 30; ++i)
        moveTo(100 + 10 * i, 50 + 4 * i);
    release(400, 170);
    ASSERT_EQ(theElementList.GetCount(), 1);
    auto* table = dynamic_cast<CTable*>(theElementList.GetAt(0));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Name, QStringLiteral("Table1"));
    EXPECT_EQ(table->TableRect, platform::Rect(100, 50, 390, 166));
    ASSERT_EQ(table->Rows.size(), 1u);
    ASSERT_EQ(table->Rows[0].Cells.size(), 1u);
    // A new table's single cell fills it completely.
    EXPECT_EQ(table->Rows[0].Cells[0].CellRect, table->TableRect);
    EXPECT_EQ(theUndoCtrl.GetCount(), 1);
}

TEST_F(ToolsTest, PastedTablesGetFreshChildNamesAndPrintTimeSources)
{
    RegisterTextElementClasses();
    CTable* original = addNestedTable({50, 50, 250, 150});
    CElement* text = original->Rows[0].Cells[0].Child.get();
    auto* nested = static_cast<CTable*>(original->Rows[0].Cells[1].Child.get());
    text->SetDataSource(SourceDatabase, QStringLiteral("Name"));
    // The nested child takes its data from the text in the outer table, so the copy holds a link
    // between two of its own children as well as a database source.
    nested->Rows[0].Cells[0].Child->SetDataSource(SourceElement, text->Name);
    const QStringList before = names();
    // Children are in the element list too: the outer table, its text and nested table, and the
    // two elements inside the nested one make five. Two pastes bring this to 15, and undoing one
    // leaves 10.
    ASSERT_EQ(before.size(), 5);

    v().Selection().Select(&v(), original);
    ASSERT_TRUE(v().Selection().Copy(&v()));
    ASSERT_TRUE(v().OnCommand(IdEditPaste));
    ASSERT_TRUE(v().OnCommand(IdEditPaste));
    ASSERT_EQ(theElementList.GetCount(), 15);
    QSet<QString> distinct;
    for (const CElement* e : theElementList) {
        // Lower case makes names that differ only in case count as the same, which the total of 15
        // would then reveal.
        distinct.insert(e->Name.toLower());
        // Picks out the pasted children, whose owner is neither of the two original tables. The
        // comparison relies on the numeric order of the source constants: no pasted child may keep
        // a source above SourceKeyboard.
        if (e->IsChild && e->Owner != original && e->Owner != nested) {
            EXPECT_LE(e->DataSource, SourceKeyboard) << e->Name.toStdString();
        }
    }
    EXPECT_EQ(distinct.size(), 15);
    // The original keeps its names and sources.
    EXPECT_EQ(names().mid(0, 5), before);
    EXPECT_EQ(text->DataSource, SourceDatabase);

    // Undo and redo of the second paste keep every name.
    const QStringList after = names();
    ASSERT_TRUE(theUndoCtrl.Undo(&v()));
    EXPECT_EQ(theElementList.GetCount(), 10);
    ASSERT_TRUE(theUndoCtrl.Redo(&v()));
    // Sorted on both sides because only the set of names has to survive the redo, not the place of
    // each element in the list.
    QStringList redone = names();
    QStringList expected = after;
    redone.sort();
    expected.sort();
    EXPECT_EQ(redone, expected);
}

TEST_F(ToolsTest, DoubleClickShowsACellElementAndCtrlReachesANestedCell)
{
    RegisterTextElementClasses();
    CTable* table = addNestedTable({50, 50, 250, 150});
    auto* nested = static_cast<CTable*>(table->Rows[0].Cells[1].Child.get());
    // Supplies the handler that the view calls for a double click in a table. It captures nothing
    // from the test, and the fixture empties the services in TearDown, so it needs no cleanup
    // here.
    CDesignView::Services().TableCellDoubleClick =
        [](CElement& element, CDesignView* view, Qt::KeyboardModifiers modifiers, QPoint point) {
            if (auto* t = dynamic_cast<CTable*>(&element))
                t->OnCellDoubleClick(view, modifiers & Qt::ControlModifier, point,
                                     [view](CElement* cell) { view->ShowPropertyView(cell); });
        };
    QSignalSpy shown(view.get(), &CDesignView::primaryChanged);
    v().Selection().Select(&v(), table);
    // The second press of a double click on the selected table.
    const auto doubleClick = [&](Qt::KeyboardModifiers modifiers) {
        // Cleared for each click, so that the last recorded signal belongs to this one. No signal
        // gives a null pointer.
        shown.clear();
        // This point lies in the right-hand cell of the table and, within the nested table there,
        // in the lower row.
        const QPoint p = dev(200, 130);
        QMouseEvent e(QEvent::MouseButtonDblClick, p, port()->mapToGlobal(p), Qt::LeftButton,
                      Qt::LeftButton, modifiers);
        QApplication::sendEvent(port(), &e);
        return shown.isEmpty() ? nullptr : shown.last().at(0).value<CElement*>();
    };
    // The same point gives two answers: with Ctrl the search goes down to the element in the
    // nested cell, without it the nested table itself is shown.
    EXPECT_EQ(doubleClick(Qt::ControlModifier), nested->Rows[1].Cells[0].Child.get());
    EXPECT_EQ(doubleClick({}), nested);
}
