#pragma once

#include "model/element.h"
#include "model/element_hooks.h"
#include "platform/geometry.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CElementList;
class LabelWindow;

// One cell of a table row: its share of the row, the kind of element it
// holds and that element, and the rectangles of the last layout.
struct tagCELLDEF
{
    // Hundredths of a percent of the table width (10000 = 100 %).
    int WidthPercent = 0;
    // Computed width in tenths of a millimetre.
    int Width = 0;
    // Element type code of the child; -1 for an empty cell.
    int Kind = TypeNone;
    // Percent of the cell width and of the row height, 0 to 100.
    int PaddingHorz = 0;
    int PaddingVert = 0;
    // The cell's element; owned by the table.
    std::unique_ptr<CElement> Child;
    platform::Rect CellRect;
    // The cell less its paddings; the child is fitted into it.
    platform::Rect ContentRect;
    // 1 while the property pane shows the child: drawn as a red frame.
    int Highlight = 0;
};

// One row of a table: its cells left to right and its height.
struct tagROWDEF
{
    std::vector<tagCELLDEF> Cells;
    // Hundredths of a percent of the table height; 0 while unset.
    int HeightPercent = 0;
    // Computed height in tenths of a millimetre.
    int Height = 0;
    // 1 for a separator row.
    int Separator = 0;
    // 1 while the print-time collapse hides this separator row.
    int Hidden = 0;
};

// The table element: a rectangle of the label divided into rows and cells,
// each cell holding at most one other element (its child). A small markup
// describes the grid; the table lays its children out in their cells, draws
// them, collapses rows whose data is empty while printing and carries the
// children inside its own record. The children also stand in the element
// list the table is in, so that they have unique names, take part in data
// entry and can feed other elements; the table alone creates and deletes
// them.
class CTable : public CElement, public TableElementServices
{
public:
    // One row holding one empty cell, as a new table gets.
    static const char* const kDefaultLayout;

    CTable();
    // Copies the element part, the rectangle, the markup, every row and
    // cell, and every child (a new element of the child's class). The copy's
    // children are in no list until the copy joins one.
    CTable(const CTable& other);
    // The same as the copy, after the table's own children were deleted;
    // while the table is in a list the new children join it.
    CTable& operator=(const CTable& other);
    ~CTable() override;

    QByteArray className() const override { return QByteArrayLiteral("CTable"); }
    // The common record, the rectangle, the markup, then each row with its
    // cells and the record of each cell's child. Loading replaces the rows
    // only when the whole record was read.
    void Serialize(platform::Archive& ar) override;

    // Replaces the rows by those the markup describes, creates the children
    // and lays them out. False for malformed markup or sizes above 100 %;
    // the table then has no rows. The markup itself is not stored here.
    bool ParseLayout(const QString& markup);
    // Creates the child of every empty cell whose kind has a class, with its
    // default contents; false when one could not be made (the rest stay
    // empty).
    bool CreateCellElements();
    // Gives the rows without height and the cells without width an equal
    // share of what is left; false when the given sizes exceed 100 %.
    bool ResolveSizes();
    // Computes every row height, cell width and rectangle from the table
    // rectangle and fits the children (no row is collapsed afterwards).
    void LayoutCells(LabelWindow* window);
    // Deletes every child, cell and row; children leave the data graph and
    // their list first.
    void DeleteRows();
    // Takes over the layout of other (a copy the property view parsed).
    // Every cell whose row, column and kind stay keeps its element with all
    // its settings and data; new cells and cells of another kind get a copy
    // of other's element.
    void AssignLayout(const CTable& other);
    // Same row count and the same cell count in every row.
    bool HasSameShape(const CTable& other) const;

    // The property pane shows (on) or no longer shows the element of a cell:
    // its cells are framed in red, or no longer.
    void HighlightCell(LabelWindow* window, const CElement& element, bool on);
    // A double click at a logical point: the element of the cell under it is
    // shown; with control held, a nested table passes the click on to its
    // own cells.
    void OnCellDoubleClick(LabelWindow* window, bool control, QPoint point,
                           const std::function<void(CElement*)>& showProperties);

    // --- TableElementServices ---
    // Appends every child the list lacks; a child keeps its name when that
    // is a valid name no other element of the list carries, else it gets a
    // new one.
    void AddChildrenToList(CElementList& list) override;
    void RemoveChildrenFromList(CElementList& list) override;
    void FitCellElement(LabelWindow* window, CElement& element) override;
    // After a paste, before the table joins the list: the sources of the
    // children (nested ones too) above Keyboard become Keyboard. Their names
    // are made unique when they join the list with the table.
    void AddPastedChildren(CElementList& list);

    // --- Overrides of CElement ---
    void PlaceAt(LabelWindow* window, int x, int y) override;
    void TrackCreate(LabelWindow* window, int x, int y, bool constrain) override;
    void CalcBounds(LabelWindow* window) override;
    void DrawBody(QPainter& dc, const platform::Rect& clip) override;
    void BeginMove(LabelWindow* window) override;
    void TrackMove(LabelWindow* window, int dx, int dy) override;
    void EndMove(LabelWindow* window) override;
    void BeginResize(LabelWindow* window, int handle) override;
    void TrackResize(LabelWindow* window, int dx, int dy, bool constrain) override;
    void EndResize(LabelWindow* window) override;
    void ApplyTracking(LabelWindow* window) override;
    void UpdateTracking(LabelWindow* window) override;
    // No menu resource exists for it: the label's menu shows instead.
    int GetContextMenuId() const override { return 357; }
    int GetType() const override { return TypeTable; }
    QString GetTypeName() const override { return QStringLiteral("Table"); }
    void EndDataEntry() override;
    void RestoreResources(LabelWindow* window) override;
    // True when every cell holds an element and none of them has data.
    bool IsDataEmpty() const override;
    void SetBounds(LabelWindow* window, const platform::Rect& rect) override;
    // Print-time collapse: rows whose elements all lost their data take no
    // room, the rows below move up; a separator row that would follow
    // another is hidden.
    void OnChildChanged(LabelWindow* window) override;
    void OnDatabaseUnlinked() override;
    void Refresh() override;

    // --- Members ---
    platform::Rect TableRect;
    // The markup last applied, line breaks as LF.
    QString Layout;
    std::vector<tagROWDEF> Rows;

private:
    // Builds rows and cells like other's, with copies of its children.
    void CopyRowsFrom(const CTable& other);
    // Makes element a child of this table; joins the table's list.
    void Adopt(CElement& element);
    // Takes a child out of the data graph and its list.
    void Release(CElement& element);
    // Calls f on every child.
    template <class F> void ForEachChild(F f) const;

    // The owning list the table stands in, while it stands in one.
    CElementList* m_list = nullptr;
};

// The class of a cell kind that has a class this program can create; null
// for other kinds (barcodes, objects, unknown numbers, classes not built).
const char* CellClassName(int kind);
// Whether a cell of that kind carries its element's record in files.
bool CellKindHasRecord(int kind);
