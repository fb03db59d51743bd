/*
 * Divides a rectangle of the label into rows of cells that can each hold an element, even another
 * table. The grid comes from layout markup, a stored record, another table or, while the user
 * draws a table, a single full cell; LayoutCells turns the shares into rectangles and fits the
 * elements into them. Cells own their elements while the label's list merely refers to them, so
 * elements join through Adopt and leave through DeleteRows, which takes them off the list before
 * destroying them. During data entry OnChildChanged closes the gaps of empty rows, and the next
 * LayoutCells restores the full grid.
 */
#include "text/table.h"

#include "model/data_node.h"
#include "model/element_kinds.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "model/guide_service.h"
#include "model/helpers.h"
#include "model/line.h"
#include "model/record_geometry.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/no_memory.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <climits>
#include <cmath>

// One row with one cell. TrackCreate stores this text as Layout and builds the same grid by hand,
// so the two have to agree.
const char* const CTable::kDefaultLayout = "<table>\n\t<tr>\n\t\t<td></td>\n\t</tr>\n</table>";

namespace {

constexpr int kFull = 10000; // 100 % in hundredths of a percent

// Tables nest inside their own records, which the archive does not count as
// objects: the depth of the table records being read now.
thread_local int tLoadDepth = 0;

// Holds one level of nesting for as long as a table record is being read. The limit is tested
// before the count goes up, because a constructor that throws runs no destructor. When reading
// fails further in, unwinding runs the destructors and brings the count back.
class LoadDepth
{
public:
    LoadDepth()
    {
        if (tLoadDepth >= platform::Archive::kMaxDepth)
            throw platform::ArchiveError(platform::ArchiveError::TooDeep,
                                         "tables nested too deeply");
        ++tLoadDepth;
    }
    ~LoadDepth() { --tLoadDepth; }
    LoadDepth(const LoadDepth&) = delete;
    LoadDepth& operator=(const LoadDepth&) = delete;
};

bool isNameLetter(QChar c)
{
    // Letters of any script count, not just A to Z.
    return c.isLetter();
}

// The shape of an element name: a letter, then letters, digits and
// underscores.
bool isElementName(const QString& name)
{
    if (name.isEmpty() || !isNameLetter(name.at(0)))
        return false;
    return std::all_of(name.begin() + 1, name.end(), [](QChar c) {
        return isNameLetter(c) || c.isDigit() || c == QLatin1Char('_');
    });
}

// The content rectangle of a cell: the cell less its paddings.
platform::Rect contentOf(const platform::Rect& cell, int width, int height, int padH, int padV)
{
    platform::Rect r = cell;
    if (padH != 0) {
        // The padding is taken off both sides: 10 percent of a cell 400 wide is 40, which leaves
        // 320 between them.
        const int d = int(std::trunc(padH / 100.0 * width));
        r.left += d;
        r.right -= d;
    }
    if (padV != 0) {
        const int d = int(std::trunc(padV / 100.0 * height));
        r.top += d;
        r.bottom -= d;
    }
    return r;
}

// A reader of the layout markup once its blanks are gone. Tags and
// attribute names compare without regard to case.
class LayoutReader
{
public:
    explicit LayoutReader(QString text) : m_text(std::move(text)) {}

    bool atEnd() const { return m_pos >= m_text.size(); }
    // At the end this is a null character, which differs from any tag character. A loop that waits
    // for a closing bracket therefore has to test atEnd as well.
    QChar peek() const { return atEnd() ? QChar() : m_text.at(m_pos); }
    void skip() { ++m_pos; }
    // Consumes word when the text continues with it.
    bool take(QLatin1String word)
    {
        // On a mismatch the position stays, so the next word can be tried at the same place.
        if (QStringView(m_text).mid(m_pos).startsWith(word, Qt::CaseInsensitive)) {
            m_pos += word.size();
            return true;
        }
        return false;
    }
    bool sees(QLatin1String word) const
    {
        return QStringView(m_text).mid(m_pos).startsWith(word, Qt::CaseInsensitive);
    }
    // Digits forming a value of at most INT_MAX; none gives 0 with digits
    // false. False on overflow.
    bool number(qint64& value, bool& digits)
    {
        value = 0;
        digits = false;
        while (!atEnd() && peek() >= QLatin1Char('0') && peek() <= QLatin1Char('9')) {
            value = value * 10 + (peek().unicode() - u'0');
            // Tested after each digit: value is at most INT_MAX before the next step, so the
            // multiplication by ten stays far inside qint64.
            if (value > INT_MAX)
                return false;
            digits = true;
            skip();
        }
        return true;
    }
    // A percentage after an attribute name and its opening quote: at least
    // one digit, a value other than 0, then "%" and the closing quote.
    bool percent(qint64& value)
    {
        bool digits = false;
        // The markup cannot state 0, since ResolveSizes takes a share of 0 as one that was not
        // given.
        return number(value, digits) && digits && value != 0 && take(QLatin1String("%\""));
    }

private:
    QString m_text;
    qsizetype m_pos = 0;
};

// A row's shares, sizes and separator flag, without its cells.
tagROWDEF rowShape(const tagROWDEF& from)
{
    // Hidden is not carried over; LayoutCells and OnChildChanged work it out for the table at
    // hand.
    tagROWDEF row;
    row.HeightPercent = from.HeightPercent;
    row.Height = from.Height;
    row.Separator = from.Separator;
    return row;
}

// A cell's shares, sizes, kind, paddings and rectangles, without its element.
tagCELLDEF cellShape(const tagCELLDEF& from)
{
    // Highlight stays behind as well, because it marks a cell on the screen and is no part of the
    // layout.
    tagCELLDEF cell;
    cell.WidthPercent = from.WidthPercent;
    cell.Width = from.Width;
    cell.Kind = from.Kind;
    cell.PaddingHorz = from.PaddingHorz;
    cell.PaddingVert = from.PaddingVert;
    cell.CellRect = from.CellRect;
    cell.ContentRect = from.ContentRect;
    return cell;
}

// A copy of a cell's element, in no state, when the cell's kind can be made.
std::unique_ptr<CElement> cloneChild(const tagCELLDEF& from)
{
    std::unique_ptr<CElement> child;
    if (from.Child && CellClassName(from.Kind))
        child = CloneElement(*from.Child);
    // The copy must not take over a passing state of its source, such as StateDataEntry.
    if (child)
        child->State = 0;
    return child;
}

} // namespace

// Null means that no element can be made for the kind, either because it has no record or because
// the factory cannot create its class.
const char* CellClassName(int kind)
{
    if (!CellKindHasRecord(kind))
        return nullptr;
    const element_kinds::Kind* row = element_kinds::OfType(kind);
    if (!row || !ElementFactory::creatable(row->className))
        return nullptr;
    return row->className;
}

// Part of the stored format: Serialize writes and expects an element's record after a cell for
// these kinds alone. Adding or removing a kind here changes how tables already stored are read.
// Whether the class can be created is a separate question, answered by CellClassName.
bool CellKindHasRecord(int kind)
{
    switch (kind) {
    case TypeLine:
    case TypeBox:
    case TypeEllipse:
    case TypeText:
    case TypePrice:
    case TypePicture:
    case TypeSymbol:
    case TypeTable:
    case TypeArcText:
        return true;
    default:
        return false;
    }
}

// --- Construction ---

CTable::CTable() = default;

// The elements are cloned, so both tables own theirs independently.
CTable::CTable(const CTable& other)
    : CElement(other), TableElementServices(other), TableRect(other.TableRect), Layout(other.Layout)
{
    CopyRowsFrom(other);
}

CTable& CTable::operator=(const CTable& other)
{
    // Without this test DeleteRows would destroy the very rows that are about to be copied.
    if (this == &other)
        return *this;
    CElement::operator=(other);
    TableRect = other.TableRect;
    Layout = other.Layout;
    DeleteRows();
    CopyRowsFrom(other);
    return *this;
}

// The list refers to the elements by pointer, so they leave it before the rows go.
CTable::~CTable()
{
    DeleteRows();
}

// Visits the direct children in row and cell order and passes over cells without an element.
// Nested tables reach their own children through the call f makes on them. f must not change the
// rows, which are being walked.
template <class F> void CTable::ForEachChild(F f) const
{
    for (const tagROWDEF& row : Rows)
        for (const tagCELLDEF& cell : row.Cells)
            if (cell.Child)
                f(*cell.Child);
}

// The old elements must already be gone through DeleteRows: clearing Rows here would destroy them
// without taking them off the list.
void CTable::CopyRowsFrom(const CTable& other)
{
    Rows.clear();
    Rows.reserve(other.Rows.size());
    for (const tagROWDEF& from : other.Rows) {
        tagROWDEF row = rowShape(from);
        row.Cells.reserve(from.Cells.size());
        for (const tagCELLDEF& c : from.Cells) {
            tagCELLDEF cell = cellShape(c);
            cell.Child = cloneChild(c);
            row.Cells.push_back(std::move(cell));
        }
        Rows.push_back(std::move(row));
    }
    ForEachChild([this](CElement& child) { Adopt(child); });
}

// Ties the element to this table and, once the table has a list, enters it there. Without a list
// only owner and child mark are set, and AddChildrenToList calls again later. An element already
// listed is not added twice, so the method can run over all children after a change.
void CTable::Adopt(CElement& element)
{
    element.IsChild = 1;
    element.Owner = this;
    if (!m_list || m_list->Contains(&element))
        return;
    // A well-formed name that is still free is kept; one that is malformed or taken is replaced.
    if (!isElementName(element.Name) || m_list->FindElement(element.Name))
        element.MakeUniqueName(*m_list);
    m_list->AddTail(&element);
}

// Takes the element out of the data graph and the list but does not destroy it; that is left to
// the cell that owns it.
void CTable::Release(CElement& element)
{
    if (!m_list || !m_list->Contains(&element))
        return;
    if (theDataNodeMap.GetCount() > 0)
        theDataNodeMap.RemoveElement(&element);
    m_list->RemoveElement(&element);
}

void CTable::DeleteRows()
{
    for (tagROWDEF& row : Rows)
        for (tagCELLDEF& cell : row.Cells)
            if (cell.Child) {
                // Release needs a living element, so it comes before the reset.
                Release(*cell.Child);
                cell.Child.reset();
            }
    Rows.clear();
}

// Compares the number of rows and of cells in each row. Kinds, shares and sizes may still differ.
bool CTable::HasSameShape(const CTable& other) const
{
    if (Rows.size() != other.Rows.size())
        return false;
    for (size_t r = 0; r < Rows.size(); ++r)
        if (Rows[r].Cells.size() != other.Rows[r].Cells.size())
            return false;
    return true;
}

// Takes over the other table's grid but keeps this table's own elements where it can, along with
// their data. If both have a text at row 0, cell 1, the existing text stays; if the kind there has
// changed, the other table's element is cloned. Name, state and the rest of the CElement part are
// not assigned.
void CTable::AssignLayout(const CTable& other)
{
    if (this == &other)
        return;
    TableRect = other.TableRect;
    Layout = other.Layout;
    std::vector<tagROWDEF> rows;
    rows.reserve(other.Rows.size());
    for (size_t r = 0; r < other.Rows.size(); ++r) {
        const tagROWDEF& from = other.Rows[r];
        tagROWDEF row = rowShape(from);
        for (size_t c = 0; c < from.Cells.size(); ++c) {
            const tagCELLDEF& src = from.Cells[c];
            tagCELLDEF cell = cellShape(src);
            // The element of a cell that keeps its place and kind stays.
            if (r < Rows.size() && c < Rows[r].Cells.size() && Rows[r].Cells[c].Kind == src.Kind)
                cell.Child = std::move(Rows[r].Cells[c].Child);
            // Reached for a new cell, for a changed kind, and for a cell that had no element so
            // far.
            if (!cell.Child)
                cell.Child = cloneChild(src);
            row.Cells.push_back(std::move(cell));
        }
        rows.push_back(std::move(row));
    }
    // What no cell kept leaves with the old rows.
    DeleteRows();
    Rows = std::move(rows);
    // Kept elements are still listed and are passed over; clones get their owner, a name and a
    // place in the list.
    ForEachChild([this](CElement& child) { Adopt(child); });
}

// --- Layout markup ---

bool CTable::ParseLayout(const QString& markup)
{
    // The old elements go before the markup is read, so after a false result the table has no rows
    // at all. Layout is not set here and remains the caller's task.
    DeleteRows();
    QString text = markup;
    // Blanks vanish between tag and attribute too: td width="50%" becomes tdwidth="50%". The
    // reader therefore looks for words directly after one another and needs no separators.
    text.remove(QLatin1Char(' '));
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\t'));
    LayoutReader in(text);

    std::vector<tagROWDEF> rows;
    const auto parse = [&]() -> bool {
        if (!in.take(QLatin1String("<table>")))
            return false;
        while (in.take(QLatin1String("<tr"))) {
            tagROWDEF& row = rows.emplace_back();
            while (in.peek() != QLatin1Char('>')) {
                // At the end of the text peek differs from the closing bracket, so an unfinished
                // tag would keep this loop running.
                if (in.atEnd())
                    return false;
                qint64 v = 0;
                if (in.take(QLatin1String("height=\""))) {
                    if (!in.percent(v))
                        return false;
                    // Percent become hundredths: 25 is stored as 2500, and values above 100 are
                    // held at 10000.
                    row.HeightPercent = int(std::min<qint64>(v * 100, kFull));
                } else if (in.take(QLatin1String("separator"))) {
                    // The word alone sets the flag; a value written after it is skipped like other
                    // unknown text.
                    row.Separator = 1;
                } else {
                    // Unknown text is passed over one character at a time, so a known attribute
                    // behind it is still found.
                    in.skip();
                }
            }
            in.skip();
            while (in.take(QLatin1String("<td"))) {
                tagCELLDEF& cell = row.Cells.emplace_back();
                while (in.peek() != QLatin1Char('>')) {
                    if (in.atEnd())
                        return false;
                    qint64 v = 0;
                    if (in.take(QLatin1String("width=\""))) {
                        if (!in.percent(v))
                            return false;
                        cell.WidthPercent = int(std::min<qint64>(v * 100, kFull));
                    } else if (in.take(QLatin1String("type=\""))) {
                        bool digits = false;
                        // Digits are not demanded here: an empty type reads as kind 0.
                        if (!in.number(v, digits) || !in.take(QLatin1String("\"")))
                            return false;
                        cell.Kind = int(v);
                    } else if (in.take(QLatin1String("padding-horz=\""))) {
                        if (!in.percent(v))
                            return false;
                        // Paddings stay in whole percent, unlike the shares in hundredths.
                        cell.PaddingHorz = int(std::min<qint64>(v, 100));
                    } else if (in.take(QLatin1String("padding-vert=\""))) {
                        if (!in.percent(v))
                            return false;
                        cell.PaddingVert = int(std::min<qint64>(v, 100));
                    } else {
                        in.skip();
                    }
                }
                in.skip();
                // A cell has no content.
                if (!in.take(QLatin1String("</td>")))
                    return false;
            }
            if (!in.take(QLatin1String("</tr>")))
                return false;
        }
        // Text after the closing tag is not looked at.
        return in.take(QLatin1String("</table>"));
    };
    if (!parse())
        return false;
    Rows = std::move(rows);
    // Shares come first, then elements, then the layout: LayoutCells needs the finished shares and
    // fits only elements that already exist.
    if (!ResolveSizes()) {
        DeleteRows();
        return false;
    }
    CreateCellElements();
    LayoutCells(nullptr);
    return true;
}

// Divides what the given shares leave among those not given. With rows of 5000, 0 and 0 the two
// open ones get 2500 each; three open rows get 3333 each, and the odd hundredth stays unused. The
// widths are worked out in the same way for each row on its own. Shares adding up to more than 100
// percent give false.
bool CTable::ResolveSizes()
{
    qint64 sum = 0;
    int unset = 0;
    for (const tagROWDEF& row : Rows) {
        sum += row.HeightPercent;
        unset += row.HeightPercent == 0 ? 1 : 0;
    }
    if (sum > kFull)
        return false;
    // The division is reached only for a row that was counted in unset, so the divisor is at least
    // 1.
    for (tagROWDEF& row : Rows)
        if (row.HeightPercent == 0)
            row.HeightPercent = int((kFull - sum) / unset);
    for (tagROWDEF& row : Rows) {
        qint64 total = 0;
        int open = 0;
        for (const tagCELLDEF& cell : row.Cells) {
            total += cell.WidthPercent;
            if (total > kFull)
                return false;
            open += cell.WidthPercent == 0 ? 1 : 0;
        }
        for (tagCELLDEF& cell : row.Cells)
            if (cell.WidthPercent == 0)
                cell.WidthPercent = int((kFull - total) / open);
    }
    return true;
}

// Fills only cells that have no element yet, so existing ones survive a further call. A kind
// without a class is passed over and is no failure. The first element that cannot be made ends the
// loop with false, and those made before it stay.
bool CTable::CreateCellElements()
{
    for (tagROWDEF& row : Rows) {
        for (tagCELLDEF& cell : row.Cells) {
            const char* name = CellClassName(cell.Kind);
            if (cell.Child || !name)
                continue;
            std::unique_ptr<CElement> child;
            if (!platform::tryRun([&] { child = ElementFactory::create(name); }) || !child)
                return false;
            switch (cell.Kind) {
            case TypeLine:
                if (auto* line = dynamic_cast<CLine*>(child.get()))
                    line->SetEndPoints(nullptr, 0, 10, 10, 10);
                break;
            case TypeText:
                child->SetSampleData(nullptr, platform::StringTable::text(msg::kSampleTextTitle));
                break;
            case TypePrice:
                child->SetSampleData(nullptr, QStringLiteral("1.00"));
                break;
            case TypeSymbol:
                child->SetSampleData(nullptr, QStringLiteral("!"));
                break;
            default:
                break;
            }
            cell.Child = std::move(child);
            Adopt(*cell.Child);
        }
    }
    return true;
}

// Works out all sizes and rectangles from TableRect and the shares, so it also undoes whatever
// OnChildChanged moved or hid. Sizes are cut to whole units: three cells of 3333 in a table 1000
// wide get 333 each, and 1 unit stays free at the right.
void CTable::LayoutCells(LabelWindow* window)
{
    const int tableWidth = TableRect.right - TableRect.left;
    const int tableHeight = TableRect.bottom - TableRect.top;
    int y = TableRect.top;
    for (tagROWDEF& row : Rows) {
        row.Height = int(std::trunc(tableHeight * (row.HeightPercent / double(kFull))));
        row.Hidden = 0;
        int x = TableRect.left;
        for (tagCELLDEF& cell : row.Cells) {
            cell.Width = int(std::trunc(tableWidth * (cell.WidthPercent / double(kFull))));
            cell.CellRect = {x, y, x + cell.Width, y + row.Height};
            cell.ContentRect = contentOf(cell.CellRect, cell.Width, row.Height, cell.PaddingHorz,
                                         cell.PaddingVert);
            // A nested table lays out its own cells from its SetBounds, so the whole nesting
            // follows from the outermost call.
            if (cell.Child)
                cell.Child->SetBounds(window, cell.ContentRect);
            x += cell.Width;
        }
        y += row.Height;
    }
}

// --- The list and the data graph ---

void CTable::AddChildrenToList(CElementList& list)
{
    // Set first, because Adopt enters the children into m_list.
    m_list = &list;
    ForEachChild([this](CElement& child) { Adopt(child); });
}

void CTable::RemoveChildrenFromList(CElementList& list)
{
    // The elements only leave the list; their cells still own them.
    ForEachChild([&](CElement& child) { list.RemoveElement(&child); });
    // Otherwise a later Adopt or Release would work on a list the table has already left.
    if (m_list == &list)
        m_list = nullptr;
}

void CTable::AddPastedChildren(CElementList& list)
{
    // Names are made unique as the children join the list with their table.
    ForEachChild([&](CElement& child) {
        child.State = 0;
        // Only the sources from SourceFixed to SourceKeyboard survive pasting. A later one, such
        // as a database, becomes keyboard entry and an earlier one becomes fixed data, both with
        // an empty source name.
        if (child.DataSource > SourceKeyboard)
            child.SetDataSource(SourceKeyboard, QString());
        else if (child.DataSource < SourceFixed)
            child.SetDataSource(SourceFixed, QString());
        // Children of a nested table need the same treatment, so the call goes down the nesting.
        if (auto* table = dynamic_cast<CTable*>(&child))
            table->AddPastedChildren(list);
    });
}

// Uses the content rectangle as it was last worked out, so LayoutCells or OnChildChanged must have
// run for the present size.
void CTable::FitCellElement(LabelWindow* window, CElement& element)
{
    for (tagROWDEF& row : Rows)
        for (tagCELLDEF& cell : row.Cells)
            if (cell.Child.get() == &element)
                element.SetBounds(window, cell.ContentRect);
}

void CTable::HighlightCell(LabelWindow* window, const CElement& element, bool on)
{
    for (tagROWDEF& row : Rows) {
        for (tagCELLDEF& cell : row.Cells) {
            if (cell.Child.get() != &element)
                continue;
            // The mark is set even without a window; only the repainting depends on one.
            cell.Highlight = on ? 1 : 0;
            if (!window)
                continue;
            QRect r = LogicalRectToDevice(window->mapping(), cell.CellRect.left, cell.CellRect.top,
                                          cell.CellRect.right, cell.CellRect.bottom);
            // Slightly larger than the cell, so that rounding to device pixels leaves nothing of
            // the frame behind.
            window->invalidateRect(r.adjusted(-1, -1, 2, 2), true);
        }
    }
}

// A plain double click on a nested table shows the properties of that table. With control held the
// search goes on inside it and ends at the element in the innermost cell hit. Cells without an
// element do not react.
void CTable::OnCellDoubleClick(LabelWindow* window, bool control, QPoint point,
                               const std::function<void(CElement*)>& showProperties)
{
    if (!TableRect.normalized().contains(point))
        return;
    for (tagROWDEF& row : Rows) {
        for (tagCELLDEF& cell : row.Cells) {
            if (!cell.Child || !cell.CellRect.contains(point))
                continue;
            auto* nested = dynamic_cast<CTable*>(cell.Child.get());
            if (nested && control)
                nested->OnCellDoubleClick(window, control, point, showProperties);
            else if (showProperties)
                showProperties(cell.Child.get());
        }
    }
}

// --- Record ---

void CTable::Serialize(platform::Archive& ar)
{
    // The order of the fields is the format and has to match the reading half below: a cell's
    // rectangles follow its element's record, and a row's own numbers follow its cells.
    if (ar.IsStoring()) {
        CElement::Serialize(ar);
        ar << TableRect;
        ar.WriteString(Layout);
        ar << qint32(Rows.size());
        for (const tagROWDEF& row : Rows) {
            ar << qint32(row.Cells.size());
            for (const tagCELLDEF& cell : row.Cells) {
                // A cell whose element could not be made is stored as an
                // empty cell: its kind would announce a record that is not
                // there.
                const bool record = CellKindHasRecord(cell.Kind) && cell.Child;
                const int kind = CellKindHasRecord(cell.Kind) && !cell.Child ? TypeNone : cell.Kind;
                ar << qint32(cell.WidthPercent) << qint32(cell.Width) << qint32(cell.PaddingHorz)
                   << qint32(cell.PaddingVert) << qint32(kind);
                if (record)
                    cell.Child->Serialize(ar);
                ar << cell.CellRect << cell.ContentRect;
            }
            ar << qint32(row.HeightPercent) << qint32(row.Height) << qint32(row.Separator);
        }
        return;
    }

    // Raised before anything is read and held until the method is left, so each nested record
    // counts while its outer ones are still open.
    const LoadDepth depth;
    CElement::Serialize(ar);
    platform::Rect rect;
    ReadRecordGeometry(ar, rect);
    const QString layout = ar.ReadString();
    // A row takes at least its cell count and three sizes, a cell its five
    // numbers and two rectangles.
    const auto count = [&ar](qint64 minBytes) {
        qint32 n = 0;
        ar >> n;
        const qint64 left = ar.bytesLeft();
        // Refuses an impossible count before the loop starts to create rows or cells: with 160
        // bytes left, at most 10 rows of 16 bytes can follow. A negative bytesLeft turns the
        // comparison with the remaining length off.
        if (n < 0 || (left >= 0 && qint64(n) * minBytes > left))
            throw platform::ArchiveError(platform::ArchiveError::BadCount,
                                         "a table count larger than the bytes left");
        return n;
    };
    // Shares (hundredths of a percent) and paddings (percent) lie in the
    // ranges the markup gives. The cells of a row, and the rows, are placed
    // one after another, some skipped while printing: the table's corner
    // and all their sizes together stay within the coordinate bound.
    const auto share = [&ar](qint32 max) {
        qint32 v = 0;
        ar >> v;
        if (v < 0 || v > max)
            throw platform::ArchiveError(platform::ArchiveError::BadData,
                                         "a table share or padding out of range");
        return v;
    };
    // Rows, rectangle and layout are read into locals. If reading throws, the new elements go with
    // this vector and the table keeps its old grid, though the CElement part has been read by
    // then.
    std::vector<tagROWDEF> rows;
    const qint32 rowCount = count(16);
    qint64 rowsSpan = 0;
    for (qint32 r = 0; r < rowCount; ++r) {
        tagROWDEF& row = rows.emplace_back();
        // Five numbers of 4 bytes and two rectangles of 16 make 52. An element's record comes on
        // top, so this is the lower limit.
        const qint32 cellCount = count(52);
        qint64 cellsSpan = 0;
        for (qint32 c = 0; c < cellCount; ++c) {
            tagCELLDEF& cell = row.Cells.emplace_back();
            qint32 width, kind;
            const qint32 widthPercent = share(kFull);
            ReadRecordGeometry(ar, width);
            // Sizes are added up by absolute value, so a negative one cannot balance a large one:
            // a left edge of 90 with widths 100 and -50 gives 190, then 240. The sum is kept in 64
            // bits to hold many cells.
            CheckRecordCoordinate(std::abs(qint64(rect.left)) + (cellsSpan += std::abs(width)));
            const qint32 padH = share(100);
            const qint32 padV = share(100);
            ar >> kind;
            cell.WidthPercent = widthPercent;
            cell.Width = width;
            cell.PaddingHorz = padH;
            cell.PaddingVert = padV;
            cell.Kind = kind;
            // Asks whether a record follows, not whether the class can be created. A kind without
            // a record is kept as a number, and its cell stays empty.
            if (CellKindHasRecord(kind)) {
                // The record cannot be skipped without its class.
                const char* name = CellClassName(kind);
                if (!name)
                    throw platform::ArchiveError(platform::ArchiveError::UnknownClass,
                                                 "a table cell of a class not available");
                cell.Child = ElementFactory::create(name);
                if (!cell.Child)
                    throw platform::ArchiveError(platform::ArchiveError::UnknownClass,
                                                 "a table cell that cannot be created");
                cell.Child->Serialize(ar);
            }
            ReadRecordGeometry(ar, cell.CellRect);
            ReadRecordGeometry(ar, cell.ContentRect);
        }
        qint32 height, separator;
        const qint32 heightPercent = share(kFull);
        ReadRecordGeometry(ar, height);
        CheckRecordCoordinate(std::abs(qint64(rect.top)) + (rowsSpan += std::abs(height)));
        ar >> separator;
        row.HeightPercent = heightPercent;
        row.Height = height;
        row.Separator = separator;
    }
    // From here on nothing more is read, so the old elements can go.
    DeleteRows();
    TableRect = rect;
    Layout = layout;
    Rows = std::move(rows);
    ForEachChild([this](CElement& child) { Adopt(child); });
}

// --- Overrides of CElement ---

void CTable::PlaceAt(LabelWindow*, int x, int y)
{
    // An empty rectangle at the starting point, which TrackCreate then pulls open.
    TableRect = {x, y, x, y};
}

void CTable::TrackCreate(LabelWindow* window, int x, int y, bool)
{
    const QPoint p = services::guides().SnapPoint(window, QPoint(x, y));
    // Called before and after the change, so that both the old and the new area are repainted.
    Invalidate(window, true);
    // The left edge moves only to a point further left and the right edge only to one at or beyond
    // the left, so the two do not cross. The same goes for top and bottom.
    if (p.x() < TableRect.left)
        TableRect.left = p.x();
    else
        TableRect.right = p.x();
    if (p.y() < TableRect.top)
        TableRect.top = p.y();
    else
        TableRect.bottom = p.y();
    Layout = QString::fromLatin1(kDefaultLayout);
    // The grid is built anew on each move of the pointer. Both shares are full, so LayoutCells
    // gives the single cell the whole rectangle.
    DeleteRows();
    tagROWDEF& row = Rows.emplace_back();
    row.HeightPercent = kFull;
    tagCELLDEF& cell = row.Cells.emplace_back();
    cell.WidthPercent = kFull;
    UpdateBounds(window);
    LayoutCells(window);
    Invalidate(window, false);
}

// The children's boxes are brought up to date but do not widen the table's own, which follows
// TableRect alone.
void CTable::CalcBounds(LabelWindow* window)
{
    Bounds = TableRect.normalized();
    ForEachChild([&](CElement& child) { child.CalcBounds(window); });
}

void CTable::DrawBody(QPainter& dc, const platform::Rect& clip)
{
    const bool paper = IsPrinterDC(dc);
    // Data entry counts as printing for the layout: skipped separators, grid lines and tracker do
    // not show. Do Not Print, however, takes effect on paper only.
    const bool printing = paper || (State & StateDataEntry);
    for (const tagROWDEF& row : Rows) {
        if (printing && row.Separator && row.Hidden)
            continue;
        // A cell element marked Do Not Print stays off the paper, as it
        // would outside a table.
        for (const tagCELLDEF& cell : row.Cells)
            if (cell.Child && !(paper && cell.Child->NotPrinted))
                cell.Child->Draw(dc, clip);
    }
    if (printing)
        return;

    dc.save();
    QPen grid(QColor(128, 128, 128), 0, Qt::DotLine);
    // A cosmetic pen keeps its width in device pixels, so the grid stays thin at any zoom.
    grid.setCosmetic(true);
    dc.setPen(grid);
    dc.setBrush(Qt::NoBrush);
    const platform::Rect t = TableRect.normalized();
    if (!IsChild)
        dc.drawRect(QRectF(t.left, t.top, t.width(), t.height()));
    int y = t.top;
    for (size_t r = 0; r < Rows.size(); ++r) {
        const tagROWDEF& row = Rows[r];
        int x = t.left;
        // Lines are drawn between cells only. The comparison is written with c + 1 because size()
        // - 1 would wrap around for a row without cells.
        for (size_t c = 0; c + 1 < row.Cells.size(); ++c) {
            x += row.Cells[c].Width;
            dc.drawLine(QLineF(x, y, x, y + row.Height));
        }
        y += row.Height;
        if (r + 1 < Rows.size())
            dc.drawLine(QLineF(t.left, y, t.right, y));
    }
    QPen red;
    if (CreateCheckedPen(red, 10, RGB(255, 0, 0))) {
        dc.setPen(red);
        for (const tagROWDEF& row : Rows)
            for (const tagCELLDEF& cell : row.Cells)
                if (cell.Highlight) {
                    const platform::Rect& c = cell.CellRect;
                    // Inside the frame: the pen's middle runs half its width in.
                    dc.drawRect(QRectF(c.left + 5, c.top + 5, c.width() - 10, c.height() - 10));
                }
    }
    dc.restore();
    DrawTracker(dc);
}

// The base moves the table itself, then the children get the same call. The other tracking steps
// below work alike, so a child goes through the whole sequence from begin to end together with its
// table.
void CTable::BeginMove(LabelWindow* window)
{
    CElement::BeginMove(window);
    ForEachChild([&](CElement& child) { child.BeginMove(window); });
}

void CTable::TrackMove(LabelWindow* window, int dx, int dy)
{
    CElement::TrackMove(window, dx, dy);
    ForEachChild([&](CElement& child) { child.TrackMove(window, dx, dy); });
}

void CTable::EndMove(LabelWindow* window)
{
    CElement::EndMove(window);
    ForEachChild([&](CElement& child) { child.EndMove(window); });
}

void CTable::BeginResize(LabelWindow* window, int handle)
{
    CElement::BeginResize(window, handle);
    ForEachChild([&](CElement& child) { child.BeginResize(window, handle); });
}

void CTable::TrackResize(LabelWindow* window, int dx, int dy, bool constrain)
{
    CElement::TrackResize(window, dx, dy, constrain);
    ForEachChild([&](CElement& child) { child.TrackResize(window, dx, dy, constrain); });
}

void CTable::EndResize(LabelWindow* window)
{
    CElement::EndResize(window);
    ForEachChild([&](CElement& child) { child.EndResize(window); });
}

void CTable::ApplyTracking(LabelWindow* window)
{
    // Dragging a handle past the opposite side can turn the rectangle over; normalised, it gives
    // LayoutCells sizes that are not negative. The cells are then placed from their shares,
    // whatever tracking did to the children.
    TableRect = TrackRect.normalized();
    LayoutCells(window);
}

void CTable::UpdateTracking(LabelWindow* window)
{
    CElement::UpdateTracking(window);
    ForEachChild([&](CElement& child) { child.UpdateTracking(window); });
}

void CTable::EndDataEntry()
{
    // Brings back the rows that OnChildChanged moved up or hid during data entry.
    LayoutCells(theLabelWnd);
    CElement::EndDataEntry();
}

void CTable::RestoreResources(LabelWindow* window)
{
    CElement::RestoreResources(window);
    ForEachChild([&](CElement& child) { child.RestoreResources(window); });
}

// A single cell without an element already makes the table count as not empty, while a table with
// no cells counts as empty.
bool CTable::IsDataEmpty() const
{
    for (const tagROWDEF& row : Rows)
        for (const tagCELLDEF& cell : row.Cells)
            if (!cell.Child || !cell.Child->IsDataEmpty())
                return false;
    return true;
}

void CTable::SetBounds(LabelWindow* window, const platform::Rect& rect)
{
    // Without a window only the geometry changes, which is how ParseLayout lays out a table that
    // is not on the screen.
    if (window)
        Invalidate(window, true);
    TableRect = rect;
    LayoutCells(window);
    if (!window)
        return;
    UpdateBounds(window);
    Invalidate(window, false);
    StartRect = TrackRect;
}

// Closes the gaps left by rows without data. With three rows of height 100 starting at 0 and the
// middle one empty, the third moves from 200 up to 100. Row heights and cell widths are those
// LayoutCells left, so it must have run before.
void CTable::OnChildChanged(LabelWindow* window)
{
    int y = TableRect.top;
    int previousSeparator = 0;
    for (tagROWDEF& row : Rows) {
        bool hasChild = false, allEmpty = true;
        for (const tagCELLDEF& cell : row.Cells) {
            if (!cell.Child)
                continue;
            hasChild = true;
            allEmpty = allEmpty && cell.Child->IsDataEmpty();
        }
        // An empty row takes no height, as y does not advance. A row without any elements is not
        // regarded as empty and keeps its space.
        if (hasChild && allEmpty)
            continue;
        // Of separators with only empty rows between them just the first is shown; the others take
        // no height and are skipped by DrawBody. previousSeparator starts at 0, so a separator at
        // the very top stays.
        if (row.Separator && previousSeparator == 1) {
            row.Hidden = 1;
            continue;
        }
        int x = TableRect.left;
        for (tagCELLDEF& cell : row.Cells) {
            if (cell.Child) {
                const platform::Rect placed{x, y, x + cell.Width, y + row.Height};
                // Only cells that really move are fitted again, which spares the other elements a
                // new layout and repaint.
                if (!(placed == cell.CellRect)) {
                    cell.CellRect = placed;
                    cell.ContentRect = contentOf(placed, cell.Width, row.Height, cell.PaddingHorz,
                                                 cell.PaddingVert);
                    cell.Child->SetBounds(window, cell.ContentRect);
                }
            }
            // Cells without an element still take their width, so the columns keep their places.
            x += cell.Width;
        }
        y += row.Height;
        row.Hidden = 0;
        // Reached by shown rows only; skipped ones do not separate two separators.
        previousSeparator = row.Separator;
    }
}

void CTable::OnDatabaseUnlinked()
{
    ForEachChild([](CElement& child) {
        if (child.DataSource == SourceDatabase)
            child.DataSource = SourceKeyboard;
    });
}

void CTable::Refresh()
{
    Invalidate(theLabelWnd, true);
    LayoutCells(theLabelWnd);
    // Follows the layout, since the children's boxes depend on where their cells now lie.
    UpdateBounds(theLabelWnd);
    Invalidate(theLabelWnd, false);
    RefitInCell(theLabelWnd);
}
