// The table element: its layout markup, cell layout, children in the element
// list, record, print-time collapse, layout changes and cell hooks.
#include "text/table.h"

#include "model/data_node.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "model/helpers.h"
#include "model/label_window.h"
#include "model/line.h"
#include "model/model_classes.h"
#include "support/test_support.h"
#include "text/arc_text.h"
#include "text/symbol.h"
#include "text/text.h"
#include "text/text_classes.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSet>

#include <gtest/gtest.h>

using platform::Archive;
using platform::ArchiveError;
using platform::Rect;

namespace {

// Registration is needed once for the whole suite, not for each test. Most tests build their table
// in a local list, which destroys the table and its children when the test ends.
class TableTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterModelElementClasses();
        RegisterTextElementClasses();
    }
};

// A label window that records what it is asked to repaint.
class RecordingWindow : public LabelWindow
{
public:
    // With the identity mapping, logical and device coordinates are the same, so the recorded
    // rectangles can be worked out by hand.
    QTransform mapping() const override { return QTransform(); }
    void invalidateRect(const QRect& r, bool erase) override { rects.push_back({r, erase}); }
    std::vector<std::pair<QRect, bool>> rects;
};

// Rows as "height[S]:width/kind/padH/padV,..." joined by " | ".
std::string describe(const CTable& t)
{
    // Row heights and cell widths are in hundredths of a percent, so 10000 is the whole; paddings
    // are whole percents. A kind of -1 is a cell whose markup has no type.
    QStringList rows;
    for (const tagROWDEF& row : t.Rows) {
        QStringList cells;
        for (const tagCELLDEF& c : row.Cells)
            cells << QStringLiteral("%1/%2/%3/%4")
                         .arg(c.WidthPercent)
                         .arg(c.Kind)
                         .arg(c.PaddingHorz)
                         .arg(c.PaddingVert);
        rows << QStringLiteral("%1%2:%3")
                    .arg(row.HeightPercent)
                    .arg(row.Separator ? QStringLiteral("S") : QString())
                    .arg(cells.join(QLatin1Char(',')));
    }
    return rows.join(QStringLiteral(" | ")).toStdString();
}

// A table in list with the markup's rows over rect, as the property view
// leaves it.
CTable* makeTable(CElementList& list, const QString& markup, Rect rect = {0, 0, 1000, 600})
{
    // The markup is parsed into a copy and then assigned, so AssignLayout can compare the new rows
    // with those the table has and keep the elements that stay. The list owns the table; the
    // caller only borrows the pointer.
    auto* t = static_cast<CTable*>(list.CreateElement("CTable"));
    t->TableRect = rect;
    CTable copy(*t);
    // ASSERT cannot be used in a function that returns a value, so bad markup is reported here and
    // the table is still returned.
    EXPECT_TRUE(copy.ParseLayout(markup)) << markup.toStdString();
    copy.Layout = markup;
    t->AssignLayout(copy);
    t->LayoutCells(nullptr);
    return t;
}

CElement* child(const CTable& t, size_t row, size_t cell)
{
    // at() throws for a row or cell that does not exist, which fails the test. A null result means
    // the cell is there but has no element.
    return t.Rows.at(row).Cells.at(cell).Child.get();
}

QByteArray store(CTable& t)
{
    // The version is a global that the records depend on, so store and load both set it to the
    // same value rather than rely on an earlier test.
    theFileVersion = 609;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        Archive ar(&buffer, Archive::Store);
        t.Serialize(ar);
        // The archive is flushed and gone before the buffer is read, so no bytes are left behind
        // in it.
        ar.Flush();
    }
    return buffer.data();
}

// The archive error's cause, or -1 when the whole record loaded.
int load(CTable& t, const QByteArray& bytes)
{
    theFileVersion = 609;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    Archive ar(&buffer, Archive::Load);
    try {
        t.Serialize(ar);
    } catch (const ArchiveError& e) {
        return e.cause();
    }
    // A load that succeeds must also use up the record; bytes left over fail the test although -1
    // is returned.
    EXPECT_TRUE(ar.atEnd());
    return -1;
}

} // namespace

// --- Layout markup ---

TEST_F(TableTest, ParsesTheLayoutMarkup)
{
    // A null rows stands for markup that ParseLayout refuses. An empty string stands for markup it
    // accepts that gives no rows, as "<table></table>" does.
    struct Case
    {
        const char* markup;
        const char* rows; // empty: invalid
    };
    // Parts without a size share what is left equally: after 40% two rows get (10000 - 4000) / 2 =
    // 3000 each, and three cells get 10000 / 3 = 3333. A single size above 100% is cut to 100%,
    // but sizes that add up to more, such as 60% and 41%, are refused. An empty type is kind 0, a
    // missing one is -1.
    const Case cases[] = {
        {"<table><tr></tr></table>", "10000:"},
        {"<table></table>", ""},
        {"<table>\n\t<tr>\n\t\t<td></td>\n\t</tr>\n</table>", "10000:10000/-1/0/0"},
        {"<table><tr height=\"40%\"></tr><tr></tr><tr></tr></table>", "4000: | 3000: | 3000:"},
        {"<table><tr><td></td><td></td><td></td></tr></table>",
         "10000:3333/-1/0/0,3333/-1/0/0,3333/-1/0/0"},
        {"<table><tr height=\"150%\"><td width=\"150%\" padding-horz=\"150%\" "
         "padding-vert=\"20%\"></td></tr></table>",
         "10000:10000/-1/100/20"},
        {"<table><tr><td type=\"\"></td><td type=\"8\"></td><td type=\"6\"></td></tr></table>",
         "10000:3333/0/0/0,3333/8/0/0,3333/6/0/0"},
        // Upper case, blanks anywhere, a later attribute replacing an earlier.
        {"<TABLE><TR SEPARATOR HEIGHT=\"50%\"><TD WIDTH = \" 2 0 % \" TYPE=\"3\" "
         "width=\"30%\"></TD></TR></TABLE>",
         "5000S:3000/3/0/0"},
        {"<table><tr><td width=\"60%\"></td></tr></table> anything <after>", "10000:6000/-1/0/0"},
        {"<table><tr height=\"60%\"></tr><tr height=\"50%\"></tr></table>", nullptr},
        {"<table><tr><td width=\"60%\"></td><td width=\"41%\"></td></tr></table>", nullptr},
        {"<table><tr height=\"0%\"></tr></table>", nullptr},
        {"<table><tr><td width=\"0%\"></td></tr></table>", nullptr},
        {"<table><tr><td width=\"50\"></td></tr></table>", nullptr},
        {"<table><tr><td>text</td></tr></table>", nullptr},
        {"<table><tr><td></td></table>", nullptr},
        {"<table><tr><td></td></tr>", nullptr},
        {"<tr><td></td></tr></table>", nullptr},
        {"<table><tr height=\"50%\"", nullptr},
        {"<table><tr><td type=\"3%\"></td></tr></table>", nullptr},
        // Digit strings beyond 32 bits are errors.
        {"<table><tr><td width=\"99999999999%\"></td></tr></table>", nullptr},
        {"<table><tr><td type=\"4294967299\"></td></tr></table>", nullptr},
        {"<table><tr height=\"2147483647%\"></tr></table>", "10000:"},
    };
    for (const Case& c : cases) {
        CTable t;
        const bool ok = t.ParseLayout(QString::fromUtf8(c.markup));
        SCOPED_TRACE(c.markup);
        EXPECT_EQ(ok, c.rows != nullptr);
        // Refused markup must leave the new table without rows, not with those read up to the
        // error.
        EXPECT_EQ(describe(t), c.rows ? c.rows : "");
    }
}

TEST_F(TableTest, LaysOutCellsWithTheirPaddings)
{
    CTable t;
    // The rectangle is left, top, right, bottom: 100 wide and 200 high.
    t.TableRect = {100, 50, 200, 250};
    ASSERT_TRUE(t.ParseLayout(
        QStringLiteral("<table><tr height=\"25%\"><td width=\"33%\" padding-horz=\"10%\" "
                       "padding-vert=\"20%\"></td><td width=\"67%\"></td></tr><tr></tr></table>")));
    t.LayoutCells(nullptr);
    const tagROWDEF& row = t.Rows[0];
    // 25% of 200 is 50, and the row without a height takes the other 150.
    EXPECT_EQ(row.Height, 50);
    EXPECT_EQ(t.Rows[1].Height, 150);
    // The horizontal padding is a share of the cell's own width: 10% of 33 is 3.3, cut to 3. The
    // vertical one is a share of the row: 20% of 50 is 10.
    EXPECT_EQ(row.Cells[0].Width, 33);
    EXPECT_EQ(row.Cells[1].Width, 67);
    EXPECT_EQ(row.Cells[0].CellRect, Rect(100, 50, 133, 100));
    // 3 units off either side, 10 off the top and the bottom.
    EXPECT_EQ(row.Cells[0].ContentRect, Rect(103, 60, 130, 90));
    // A cell starts where the one before it ends, at 100 + 33 = 133, and this one reaches the
    // table's right edge at 200.
    EXPECT_EQ(row.Cells[1].CellRect, Rect(133, 50, 200, 100));
    EXPECT_EQ(row.Cells[1].ContentRect, row.Cells[1].CellRect);
}

TEST_F(TableTest, CellsGetElementsOfTheirKindWithDefaultContents)
{
    CElementList list;
    CTable* t = makeTable(
        list, QStringLiteral("<table><tr><td type=\"0\"></td><td type=\"3\"></td>"
                             "<td type=\"8\"></td><td type=\"10\"></td><td type=\"9\"></td>"
                             "<td type=\"6\"></td><td type=\"4\"></td><td></td>"
                             "<td type=\"1\"></td></tr></table>"));
    // One entry for each cell, in the order of the markup. Kinds 6 and 4 and the cell without a
    // type make no element here, so their child stays null.
    const int expected[] = {TypeLine, TypeText, TypeSymbol, TypeArcText, TypeTable,
                            TypeNone, TypeNone, TypeNone,   TypeBox};
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        CElement* c = child(*t, 0, i);
        if (expected[i] == TypeNone) {
            EXPECT_EQ(c, nullptr);
            continue;
        }
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetType(), expected[i]);
        // A child is owned by its cell but is also found in the label's list, marked as a child
        // and pointing back to its table.
        EXPECT_EQ(c->IsChild, 1);
        EXPECT_EQ(c->Owner, t);
        EXPECT_TRUE(list.Contains(c));
    }
    EXPECT_EQ(child(*t, 0, 1)->GetSampleData(), QStringLiteral("Sample Text"));
    EXPECT_EQ(child(*t, 0, 2)->GetSampleData(), QStringLiteral("!"));
    // The line, fitted to its cell, lies across it.
    auto* line = static_cast<CLine*>(child(*t, 0, 0));
    EXPECT_TRUE(line->IsHorizontal());
    // Every element has a name of its own.
    QSet<QString> names;
    // Names are compared in lower case, so two that differ only in case would count as one.
    for (const CElement* e : list)
        names.insert(e->Name.toLower());
    EXPECT_EQ(names.size(), list.GetCount());
    // The table and the six children. The nested table adds nothing more, as its default single
    // cell has no type.
    EXPECT_EQ(list.GetCount(), 1 + 6);
}

TEST_F(TableTest, DraggingOutANewTableLeavesOneRowAndOneCell)
{
    CTable t;
    t.PlaceAt(nullptr, 100, 100);
    // The left edge 40 comes from the first step (100 - 60). The right and bottom edges come from
    // the last, i = 49: 100 + 343 - 60 = 383 and 100 + 147 = 247.
    for (int i = 0; i < 50; ++i)
        t.TrackCreate(nullptr, 100 + 7 * i - 60, 100 + 3 * i, false);
    EXPECT_EQ(t.TableRect, Rect(40, 100, 383, 247));
    // Fifty tracking steps must not pile up rows: the table still has its default single row and
    // cell.
    EXPECT_EQ(describe(t), "10000:10000/-1/0/0");
    EXPECT_EQ(t.Layout, QString::fromLatin1(CTable::kDefaultLayout));
    EXPECT_EQ(t.Rows[0].Cells[0].CellRect, t.TableRect);
    EXPECT_EQ(t.Bounds, t.TableRect);
}

// --- The element list ---

TEST_F(TableTest, ChildrenKeepFreeNamesAcrossLeavingAndJoiningAList)
{
    // A table that leaves the list takes its children out with it, and brings them back when it
    // joins again. Names given away in the meantime have to be settled at that moment.
    CElementList list;
    CTable* t = makeTable(
        list, QStringLiteral("<table><tr><td type=\"3\"></td><td type=\"3\"></td></tr></table>"));
    CElement* a = child(*t, 0, 0);
    CElement* b = child(*t, 0, 1);
    a->Name = QStringLiteral("Price_Label");
    // The name is kept as a copy, since b is renamed further down.
    const QString bName = b->Name;
    // Undo of an insertion and its redo.
    std::unique_ptr<CElement> held = list.Detach(t);
    // held now owns the table, and the table its cells, so a and b remain valid while they are in
    // no list.
    ASSERT_TRUE(held);
    EXPECT_FALSE(list.Contains(a));
    // Meanwhile another element takes b's name.
    CElement* other = list.CreateElement("CText");
    other->Name = bName;
    // The returning child gives way: b gets a new name and the element already in the list keeps
    // its own. The free name "Price_Label" is left alone.
    list.Append(std::move(held));
    EXPECT_TRUE(list.Contains(a));
    EXPECT_EQ(a->Name, QStringLiteral("Price_Label"));
    EXPECT_NE(b->Name.toLower(), bName.toLower());
    // Finding b by its new name shows that the lookup follows the renaming.
    EXPECT_EQ(list.FindElement(b->Name), b);
}

TEST_F(TableTest, AReplacedCellElementLeavesTheListAndTheDataGraph)
{
    // The global list is used here, together with the global data graph, because the replaced
    // element has to vanish from both.
    CTable* t =
        makeTable(theElementList, QStringLiteral("<table><tr><td type=\"3\"></td></tr></table>"));
    CElement* text = child(*t, 0, 0);
    text->SetDataSource(SourceKeyboard, QString());
    // Adding the table also adds a node for its keyboard text, which the next check relies on.
    theDataNodeMap.AddElement(t, true);
    ASSERT_NE(theDataNodeMap.FindNode(text), nullptr);
    EXPECT_EQ(theElementList.GetCount(), 2);
    // The cell changes from kind 3 to kind 8, so the text is destroyed and a symbol takes its
    // place. text must not be used after AssignLayout.
    CTable copy(*t);
    ASSERT_TRUE(copy.ParseLayout(QStringLiteral("<table><tr><td type=\"8\"></td></tr></table>")));
    t->AssignLayout(copy);
    // Still two elements, as the symbol came in when the text went. The graph is empty, because
    // the text's node went with it.
    EXPECT_EQ(theElementList.GetCount(), 2);
    EXPECT_EQ(theDataNodeMap.GetCount(), 0);
    EXPECT_EQ(child(*t, 0, 0)->GetType(), TypeSymbol);
    EXPECT_TRUE(theElementList.Contains(child(*t, 0, 0)));
    // Both globals outlive this test, so they are emptied again. The table leaves the graph before
    // it is deleted, so the graph is not left with a pointer to it.
    theDataNodeMap.RemoveElement(t);
    theElementList.DeleteElement(t);
    EXPECT_EQ(theElementList.GetCount(), 0);
    theDataNodeMap.RemoveAll();
}

// --- Layout changes ---

TEST_F(TableTest, ANewLayoutKeepsTheElementsOfCellsThatStay)
{
    // A cell keeps its element when the new layout has a cell of the same kind at the same row and
    // column. Sizes do not matter, and a cell that moves counts as new.
    CElementList list;
    CTable* t = makeTable(
        list, QStringLiteral("<table><tr><td type=\"3\"></td><td type=\"8\"></td></tr></table>"));
    struct Case
    {
        const char* markup;
        bool textKept, symbolKept;
    };
    const Case cases[] = {
        // Only sizes: everything stays.
        {"<table><tr><td type=\"3\" width=\"70%\"></td><td type=\"8\"></td></tr></table>", true,
         true},
        // A row added below: the cells above keep their elements.
        {"<table><tr><td type=\"3\"></td><td type=\"8\"></td></tr><tr><td type=\"3\"></td></tr>"
         "</table>",
         true, true},
        // The symbol's cell becomes a box: a new element there only.
        {"<table><tr><td type=\"3\"></td><td type=\"1\"></td></tr></table>", true, false},
        // A cell added in front: both move, both are new.
        {"<table><tr><td></td><td type=\"3\"></td><td type=\"8\"></td></tr></table>", false, false},
    };
    // The cases run on one table, each from the layout the last one left. The third drops the row
    // the second added, and in the last the second cell holds the box, not the symbol.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        // The old pointers are only compared after the change; what they point to may be gone by
        // then.
        CElement* oldText = child(*t, 0, 0);
        CElement* oldSecond = child(*t, 0, 1);
        CTable copy(*t);
        ASSERT_TRUE(copy.ParseLayout(QString::fromUtf8(c.markup)));
        t->AssignLayout(copy);
        t->Refresh();
        // In the last case cell 0 becomes a cell without a type, so its child is null, and the
        // text's kind now stands in cell 1, where the box was.
        EXPECT_EQ(child(*t, 0, 0) == oldText, c.textKept);
        EXPECT_EQ(child(*t, 0, 1) == oldSecond, c.symbolKept);
        // The list holds exactly the table and its children.
        int children = 0;
        for (const tagROWDEF& row : t->Rows)
            for (const tagCELLDEF& cell : row.Cells)
                if (cell.Child) {
                    ++children;
                    EXPECT_TRUE(list.Contains(cell.Child.get()));
                    EXPECT_EQ(cell.Child->Owner, t);
                }
        // The exact count shows that replaced elements have left the list as well as that new ones
        // have joined it.
        EXPECT_EQ(list.GetCount(), 1 + children);
    }
}

TEST_F(TableTest, AddingARowKeepsTheDataOfTheOtherCells)
{
    CElementList list;
    CTable* t = makeTable(list, QStringLiteral("<table><tr><td type=\"3\"></td></tr></table>"));
    CElement* text = child(*t, 0, 0);
    // The data, the name and the source are all changed from their defaults, so an element made
    // anew could not pass for the old one.
    text->SetSampleData(nullptr, QStringLiteral("Best before"));
    text->Name = QStringLiteral("BestBefore");
    text->SetDataSource(SourceKeyboard, QString());
    CTable copy(*t);
    ASSERT_TRUE(copy.ParseLayout(QStringLiteral(
        "<table><tr><td type=\"3\"></td></tr><tr><td type=\"8\"></td></tr></table>")));
    t->AssignLayout(copy);
    t->Refresh();
    // It must be the same object, not an equal copy; the checks below also read through the old
    // pointer.
    ASSERT_EQ(child(*t, 0, 0), text);
    EXPECT_EQ(text->GetSampleData(), QStringLiteral("Best before"));
    EXPECT_EQ(text->Name, QStringLiteral("BestBefore"));
    EXPECT_EQ(text->DataSource, SourceKeyboard);
    EXPECT_EQ(child(*t, 1, 0)->GetSampleData(), QStringLiteral("!"));
    // Laid out in the upper half now.
    EXPECT_EQ(t->Rows[0].Cells[0].CellRect, Rect(0, 0, 1000, 300));
}

// A label read into a list of its own is handed over whole to the label's
// list, empty or not: the same elements in the same order, and every table,
// the nested one too, now adopts new cells into the list that holds it.
TEST_F(TableTest, AListHandedOverWholeTakesItsTablesAlong)
{
    // Both cases matter: a target that is empty and one that already has an element, which must
    // stay in front.
    for (const bool targetEmpty : {true, false}) {
        SCOPED_TRACE(targetEmpty);
        CElementList from;
        from.CreateElement("CBox");
        CTable* t = makeTable(from, QStringLiteral("<table><tr><td type=\"3\"></td></tr>"
                                                   "<tr><td type=\"9\"></td></tr></table>"));
        from.CreateElement("CLine");
        // The table of kind 9 in the second row is fetched before the move. The pointer stays
        // good, because the elements themselves are handed over, not copied.
        auto* nested = static_cast<CTable*>(child(*t, 1, 0));
        std::vector<CElement*> expected;
        CElementList to;
        if (!targetEmpty)
            expected.push_back(to.CreateElement("CEllipse"));
        // Walking the list gives the children as well as the top elements, so the expected order
        // covers both.
        for (CElement* e : from)
            expected.push_back(e);

        to.AppendAll(from);
        EXPECT_TRUE(from.IsEmpty());
        EXPECT_EQ(std::vector<CElement*>(to.begin(), to.end()), expected);
        // The lookup by name has to work in the new list too, not just the sequence.
        for (CElement* e : expected)
            EXPECT_EQ(to.FindElement(e->Name), e) << e->Name.toStdString();

        // New cells join the list that holds the tables now (the inner table
        // first: the outer one's new layout drops the row that holds it).
        for (CTable* table : {nested, t}) {
            CTable copy(*table);
            ASSERT_TRUE(copy.ParseLayout(QStringLiteral(
                "<table><tr><td type=\"3\"></td><td type=\"3\"></td></tr></table>")));
            table->AssignLayout(copy);
            table->Refresh();
            // Cell 1 is new in either table, so its element shows which list the table now adopts
            // into.
            EXPECT_TRUE(to.Contains(child(*table, 0, 1)));
            EXPECT_FALSE(from.Contains(child(*table, 0, 1)));
        }

        // Taken out again, the tables let go of the list.
        std::vector<std::unique_ptr<CElement>> taken = to.TakeAll();
        EXPECT_TRUE(to.IsEmpty());
        CTable copy(*t);
        ASSERT_TRUE(
            copy.ParseLayout(QStringLiteral("<table><tr><td type=\"3\"></td></tr></table>")));
        // The table must work without any list now: the change may not put anything back into the
        // one it came from.
        t->AssignLayout(copy);
        t->Refresh();
        EXPECT_TRUE(to.IsEmpty());
    }
}

// --- Record ---

TEST_F(TableTest, ReadsTheFixtureWithItsNestedTableAndChildren)
{
    CTable t;
    // -1 means that the record loaded to its last byte; with anything less the checks below would
    // have nothing to look at.
    ASSERT_EQ(load(t, testing_support::readFixture(QStringLiteral("table/table.bin"))), -1);
    EXPECT_EQ(t.Name, QStringLiteral("Table1"));
    EXPECT_EQ(t.TableRect, Rect(100, 100, 900, 300));
    // The first row has a symbol, an arc text, a cell of kind 6 and one without a type. The second
    // is a separator that holds the nested table.
    EXPECT_EQ(describe(t),
              "5000:2500/8/10/0,2500/10/0/0,2500/6/0/0,2500/-1/0/0 | 5000S:10000/9/0/0");
    // Sizes and rectangles as stored; no layout on load.
    EXPECT_EQ(t.Rows[0].Cells[0].ContentRect, Rect(120, 100, 280, 200));
    auto* symbol = dynamic_cast<CSymbol*>(child(t, 0, 0));
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->Name, QStringLiteral("Symbol7"));
    EXPECT_EQ(symbol->Data, QStringLiteral("!"));
    auto* arc = dynamic_cast<CArcText*>(child(t, 0, 1));
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->Name, QStringLiteral("Arc9"));
    // Kind 6 is stored like the others, but its cell comes back without an element.
    EXPECT_EQ(child(t, 0, 2), nullptr);
    auto* inner = dynamic_cast<CTable*>(child(t, 1, 0));
    ASSERT_NE(inner, nullptr);
    // The owner pointers are set again on loading, at both levels of nesting.
    EXPECT_EQ(inner->Owner, &t);
    EXPECT_EQ(child(*inner, 0, 0)->Name, QStringLiteral("Symbol8"));
    EXPECT_EQ(child(*inner, 0, 0)->Owner, inner);

    // Written again, byte for byte.
    EXPECT_EQ(store(t), testing_support::readFixture(QStringLiteral("table/table.bin")));
}

TEST_F(TableTest, ASavedTableComesBackWithItsChildrenAndTheirNames)
{
    CElementList list;
    CTable* t = makeTable(list, QStringLiteral("<table><tr><td type=\"3\"></td><td type=\"8\"></td>"
                                               "<td type=\"10\"></td><td type=\"6\"></td></tr>"
                                               "<tr><td type=\"9\"></td></tr></table>"));
    auto* nested = static_cast<CTable*>(child(*t, 1, 0));
    // A new nested table has one cell without a type, so it is given a text first; otherwise no
    // child would be stored at the second level.
    CTable copy(*nested);
    ASSERT_TRUE(copy.ParseLayout(QStringLiteral("<table><tr><td type=\"3\"></td></tr></table>")));
    nested->AssignLayout(copy);
    child(*t, 0, 0)->SetSampleData(nullptr, QStringLiteral("Ingredients"));
    child(*nested, 0, 0)->Name = QStringLiteral("Inner");

    // The list writes the table only; the table writes its children.
    theFileVersion = 609;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        Archive ar(&buffer, Archive::Store);
        list.Serialize(ar);
        ar.Flush();
    }
    // The record starts with the number of elements, low byte first. It is 1 although the list
    // holds six, as the five children are written inside their tables.
    EXPECT_EQ(buffer.data().left(2), QByteArray("\x01\x00", 2));

    QStringList names;
    for (const CElement* e : list)
        names << e->Name;
    CElementList loaded;
    // A QBuffer has to be closed before it can be opened in another mode, and opening it again
    // starts at the first byte.
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    {
        Archive ar(&buffer, Archive::Load);
        loaded.Serialize(ar);
    }
    QStringList loadedNames;
    for (const CElement* e : loaded)
        loadedNames << e->Name;
    // The names are sorted because only the set of names matters here, not the order in which
    // loading adds the children.
    names.sort();
    loadedNames.sort();
    EXPECT_EQ(loadedNames, names);
    auto* back = dynamic_cast<CTable*>(loaded.GetAt(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(describe(*back), describe(*t));
    EXPECT_EQ(child(*back, 0, 0)->GetSampleData(), QStringLiteral("Ingredients"));
    EXPECT_EQ(child(*back, 0, 3), nullptr);
    // Loading puts even the child of the nested table into the outermost list.
    EXPECT_TRUE(loaded.Contains(child(*static_cast<CTable*>(child(*back, 1, 0)), 0, 0)));
}

TEST_F(TableTest, RefusesRecordsItCannotRead)
{
    struct Case
    {
        const char* fixture;
        int cause;
    };
    // The first record, nested 32 deep, loads; with 40 levels the depth is refused. The others
    // fail for a count, a class or a value that the record may not hold.
    const Case cases[] = {
        {"table/table_nested_32.bin", -1},
        {"table/table_nested_40.bin", ArchiveError::TooDeep},
        {"table/table_rows_oversized.bin", ArchiveError::BadCount},
        {"table/table_rows_negative.bin", ArchiveError::BadCount},
        {"table/table_cells_oversized.bin", ArchiveError::BadCount},
        {"table/table_price_cell.bin", ArchiveError::UnknownClass},
        {"table/table_far_corner.bin", ArchiveError::BadData},
        {"table/table_cells_beyond.bin", ArchiveError::BadData},
        {"table/table_padding_beyond.bin", ArchiveError::BadData},
        {"table/table_far_child.bin", ArchiveError::BadData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        CTable t;
        // These odd values show whether a failed load has touched the table: it must still have
        // them and have no rows.
        t.TableRect = {1, 2, 3, 4};
        const QByteArray bytes = testing_support::readFixture(QString::fromLatin1(c.fixture));
        EXPECT_EQ(load(t, bytes), c.cause);
        if (c.cause != -1) {
            // A record that fails changes nothing.
            EXPECT_TRUE(t.Rows.empty());
            EXPECT_EQ(t.TableRect, Rect(1, 2, 3, 4));
        }
        // Every cut of a record is the archive error.
        if (c.cause == -1)
            for (int cut = 1; cut < 8; ++cut) {
                CTable shortTable;
                EXPECT_NE(load(shortTable, bytes.left(bytes.size() - cut)), -1);
            }
    }
}

// --- Printing ---

TEST_F(TableTest, RowsWithoutDataCollapseWhilePrinting)
{
    // Five rows of 20% of 500 are 100 units each. Rows 0, 2 and 4 are texts; 1 and 3 are
    // separators.
    CElementList list;
    CTable* t = makeTable(list,
                          QStringLiteral("<table>"
                                         "<tr height=\"20%\"><td type=\"3\"></td></tr>"
                                         "<tr height=\"20%\" separator><td type=\"1\"></td></tr>"
                                         "<tr height=\"20%\"><td type=\"3\"></td></tr>"
                                         "<tr height=\"20%\" separator><td type=\"1\"></td></tr>"
                                         "<tr height=\"20%\"><td type=\"3\"></td></tr></table>"),
                          {0, 0, 100, 500});
    // The position is read from the table on each call, so it follows every new layout.
    auto top = [&](size_t row) { return t->Rows[row].Cells[0].CellRect.top; };
    auto* middle = static_cast<CText*>(child(*t, 2, 0));
    // With data in the middle nothing collapses, and row 4 starts at 4 * 100 = 400.
    middle->SetData(QStringLiteral("x"), SourceKeyboard, QString(), 1);
    EXPECT_EQ(top(4), 400);
    // The middle row goes: the second separator meets the first and hides,
    // the last row moves up under the first separator.
    middle->SetData(QString(), SourceKeyboard, QString(), 1);
    EXPECT_EQ(t->Rows[1].Hidden, 0);
    EXPECT_EQ(t->Rows[3].Hidden, 1);
    // Only rows 0 and 1 are left above the last one, so it starts at 2 * 100 = 200. Its content
    // rectangle has to move along, as that is where the element goes.
    EXPECT_EQ(top(4), 200);
    EXPECT_EQ(t->Rows[4].Cells[0].ContentRect.top, 200);
    // The rows come back when the middle has data again.
    middle->SetData(QStringLiteral("y"), SourceKeyboard, QString(), 1);
    EXPECT_EQ(t->Rows[3].Hidden, 0);
    EXPECT_EQ(top(4), 400);
    // A second round gives the same 200, so the collapse starts from the design layout each time
    // and does not add up.
    middle->SetData(QString(), SourceKeyboard, QString(), 1);
    EXPECT_EQ(top(4), 200);
    // The end of data entry restores the design layout.
    t->EndDataEntry();
    // The middle text was last set empty, yet its row is back: the collapse lasts only until data
    // entry ends.
    EXPECT_EQ(top(4), 400);
    EXPECT_EQ(t->Rows[3].Hidden, 0);
    EXPECT_FALSE(t->IsDataEmpty());
}

TEST_F(TableTest, DrawsItsGridOnScreenOnlyAndTheHighlightInRed)
{
    CElementList list;
    CTable* t = makeTable(
        list, QStringLiteral("<table><tr><td type=\"1\"></td><td></td></tr><tr></tr></table>"),
        {10, 10, 190, 90});
    // The table is 180 by 80 from (10, 10), so its column boundary is at x = 100 and its row
    // boundary at y = 50.
    t->UpdateBounds(nullptr);
    auto render = [&](bool printer) {
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        // The printer scope has to last until Draw is done. It is declared before the painter, so
        // the painter is destroyed first.
        std::unique_ptr<PrinterDeviceScope> scope;
        if (printer)
            scope = std::make_unique<PrinterDeviceScope>(&image);
        QPainter p(&image);
        t->Draw(p, Rect(0, 0, 200, 100));
        return image;
    };
    auto grey = [](const QImage& image, int x, int y) {
        // The pixels around the point count too, so a line that is rounded one pixel to either
        // side is still found.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (image.pixel(x + dx, y + dy) == qRgb(128, 128, 128))
                    return true;
        return false;
    };
    // Somewhere along the row boundary at y = 50 and the cell boundary x = 100.
    auto lineAt = [&](const QImage& image, bool horizontal) {
        // The row boundary is searched from x = 120 to 179. The cell boundary is searched from y =
        // 20 + 120 / 6 = 40 to 20 + 179 / 6 = 49, above the second row, which has no cells.
        for (int i = 120; i < 180; ++i)
            if (horizontal ? grey(image, i, 50) : grey(image, 100, 20 + i / 6))
                return true;
        return false;
    };
    const QImage screen = render(false);
    EXPECT_TRUE(lineAt(screen, true));
    EXPECT_TRUE(lineAt(screen, false));
    const QImage paper = render(true);
    EXPECT_FALSE(lineAt(paper, true));
    EXPECT_FALSE(lineAt(paper, false));
    // The box of the first cell is on paper unless it is marked Do Not Print.
    auto inkOnLeftEdge = [](const QImage& image) {
        // The box's left edge is at x = 10; the search from 8 to 15 allows for the width of the
        // line. y = 30 is halfway down the first row, clear of its corners.
        for (int x = 8; x < 16; ++x)
            if (image.pixel(x, 30) != qRgb(255, 255, 255))
                return true;
        return false;
    };
    EXPECT_TRUE(inkOnLeftEdge(paper));
    // The mark takes the box off paper only; on the screen it must still be drawn.
    child(*t, 0, 0)->NotPrinted = 1;
    EXPECT_FALSE(inkOnLeftEdge(render(true)));
    EXPECT_TRUE(inkOnLeftEdge(render(false)));
    child(*t, 0, 0)->NotPrinted = 0;

    RecordingWindow window;
    // Highlighting asks the window for one repaint, with erase, of the cell widened by 1 at the
    // left and top and 2 at the right and bottom, so the edge lines are covered as well.
    t->HighlightCell(&window, *child(*t, 0, 0), true);
    ASSERT_EQ(window.rects.size(), 1u);
    EXPECT_EQ(window.rects[0].first,
              LogicalRectToDevice(QTransform(), 10, 10, 100, 50).adjusted(-1, -1, 2, 2));
    EXPECT_TRUE(window.rects[0].second);
    EXPECT_EQ(render(false).pixel(12, 30), qRgb(255, 0, 0));
    // The highlight can be changed without a window; then no repaint is asked for and the next
    // drawing shows the change.
    t->HighlightCell(nullptr, *child(*t, 0, 0), false);
    EXPECT_NE(render(false).pixel(12, 30), qRgb(255, 0, 0));
}

// --- Cell hooks ---

TEST_F(TableTest, DoubleClickShowsTheCellElementAndWithControlEntersANestedTable)
{
    CElementList list;
    CTable* t = makeTable(
        list, QStringLiteral("<table><tr><td type=\"3\"></td><td type=\"9\"></td></tr></table>"),
        {0, 0, 200, 100});
    // The nested table fills the right half, x from 100 to 200. After the new layout its symbol is
    // above y = 50 and its box below.
    auto* nested = static_cast<CTable*>(child(*t, 0, 1));
    CTable copy(*nested);
    ASSERT_TRUE(copy.ParseLayout(QStringLiteral(
        "<table><tr><td type=\"8\"></td></tr><tr><td type=\"1\"></td></tr></table>")));
    nested->AssignLayout(copy);
    // Refreshing the outer table also lays out the nested one, whose cells the points below have
    // to hit.
    t->Refresh();
    struct Case
    {
        QPoint point;
        bool control;
        CElement* shown;
    };
    // Without Control a click on the nested table shows the table itself; with it, the child under
    // the point. On a plain cell Control makes no difference, and a point outside the table shows
    // nothing.
    const Case cases[] = {
        {{50, 50}, false, child(*t, 0, 0)},
        {{50, 50}, true, child(*t, 0, 0)},
        {{150, 80}, false, nested},
        {{150, 80}, true, child(*nested, 1, 0)},
        {{150, 20}, true, child(*nested, 0, 0)},
        {{250, 50}, false, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<CElement*> shown;
        // The callback collects what it is given, so a second call for one click would fail the
        // size check.
        t->OnCellDoubleClick(nullptr, c.control, c.point, [&](CElement* e) { shown.push_back(e); });
        if (!c.shown) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], c.shown);
    }
}

TEST_F(TableTest, PastedTablesGetFreshChildNamesAndKeyboardSources)
{
    CElementList label;
    CTable* original =
        makeTable(label, QStringLiteral("<table><tr><td type=\"3\"></td><td type=\"9\"></td>"
                                        "</tr></table>"));
    auto* nested = static_cast<CTable*>(child(*original, 0, 1));
    CTable copy(*nested);
    ASSERT_TRUE(copy.ParseLayout(QStringLiteral("<table><tr><td type=\"8\"></td></tr></table>")));
    nested->AssignLayout(copy);
    // Both children get a source other than the keyboard, one at each level, so the reset can be
    // seen in the pasted copies.
    child(*original, 0, 0)->SetDataSource(SourceDatabase, QStringLiteral("Name"));
    child(*nested, 0, 0)->SetDataSource(SourceElement, QStringLiteral("Text1"));

    // The second paste has to avoid the names of the first as well as those of the original.
    for (int paste = 0; paste < 2; ++paste) {
        SCOPED_TRACE(paste);
        // What the clipboard holds: a copy in a list of its own.
        CElementList clipboard;
        clipboard.Append(CloneElement(*original));
        // The pasted table leaves the clipboard's list before that list is destroyed, and pasted
        // owns it until the label takes it.
        std::unique_ptr<CElement> pasted = clipboard.Detach(clipboard.GetAt(0));
        ASSERT_TRUE(pasted);
        // The names are settled against the label while the table is still outside it: first the
        // table's own, then its children's in AddPastedChildren. Only then does it join the list.
        pasted->MakeUniqueName(label);
        static_cast<CTable*>(pasted.get())->AddPastedChildren(label);
        auto* table = static_cast<CTable*>(label.Append(std::move(pasted)));
        ASSERT_NE(table, nullptr);
        auto* pastedNested = static_cast<CTable*>(child(*table, 0, 1));
        for (CElement* c : {child(*table, 0, 0), static_cast<CElement*>(pastedNested),
                            child(*pastedNested, 0, 0)}) {
            EXPECT_TRUE(label.Contains(c));
            // The lookup returns the first match for a name, so getting c itself back shows that
            // no other element answers to it.
            EXPECT_EQ(label.FindElement(c->Name), c) << c->Name.toStdString();
            // This holds for the nested table as well, whose own source is not set here; the two
            // children must have exactly the keyboard source, as checked below.
            EXPECT_LE(c->DataSource, SourceKeyboard);
        }
        EXPECT_EQ(child(*table, 0, 0)->DataSource, SourceKeyboard);
        EXPECT_EQ(child(*pastedNested, 0, 0)->DataSource, SourceKeyboard);
    }
    // Three tables of four elements each, all names distinct.
    QSet<QString> names;
    for (const CElement* e : label)
        names.insert(e->Name.toLower());
    EXPECT_EQ(label.GetCount(), 12);
    EXPECT_EQ(names.size(), 12);
}

TEST_F(TableTest, FitsACellElementAgainAndUnlinksItsDatabaseChildren)
{
    CElementList list;
    CTable* t = makeTable(
        list, QStringLiteral("<table><tr><td type=\"1\"></td><td type=\"1\"></td></tr></table>"),
        {0, 0, 200, 100});
    CElement* box = child(*t, 0, 1);
    // The box is moved out of its cell on purpose, so that only FitCellElement can bring it back
    // to the right half, 100 to 200.
    box->SetBounds(nullptr, {0, 0, 5, 5});
    t->FitCellElement(nullptr, *box);
    // Bounds is worked out from the element's new place, so it is calculated again before it is
    // read.
    box->CalcBounds(nullptr);
    EXPECT_EQ(box->Bounds, Rect(100, 0, 200, 100));

    box->DataSource = SourceDatabase;
    // The table gets the same source as its child to show the difference: OnDatabaseUnlinked turns
    // the child to the keyboard and leaves the table's own source as it is.
    t->DataSource = SourceDatabase;
    t->OnDatabaseUnlinked();
    EXPECT_EQ(box->DataSource, SourceKeyboard);
    EXPECT_EQ(t->DataSource, SourceDatabase);
    EXPECT_EQ(t->GetContextMenuId(), 357);
}
