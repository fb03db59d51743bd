/*
 * Fills, sizes, searches and selects rows of a read-only table whose item data and image index
 * live in the column 0 cell, under two user roles. Columns must be added before rows, because both
 * ways of inserting an item refuse a column the table lacks. Column 0 creates the row and later
 * columns only fill an existing one, so each row is written from column 0 on.
 */
#include "model/list_ctrl_ex.h"

#include "platform/messages.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {

constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

Qt::Alignment alignmentOf(int format)
{
    // Only the low two bits choose the alignment; other bits are ignored, and the value 3 falls to
    // left.
    switch (format & 3) {
    case CListCtrlEx::FormatRight:
        return Qt::AlignRight | Qt::AlignVCenter;
    case CListCtrlEx::FormatCentre:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

CListCtrlEx::CListCtrlEx(QWidget* parent) : QTableWidget(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
}

QTableWidgetItem* CListCtrlEx::newCell(int column, const QString& text) const
{
    auto* cell = new QTableWidgetItem(text);
    // The alignment is copied from the header when the cell is made, so a later change to the
    // header does not reach existing cells.
    if (QTableWidgetItem* header = horizontalHeaderItem(column))
        cell->setTextAlignment(Qt::Alignment::fromInt(header->textAlignment()));
    return cell;
}

bool CListCtrlEx::SetCellText(int item, int column, const QString& text)
{
    if (item < 0 || column < 0 || column >= columnCount())
        return false;
    // Column 0 always inserts, even where a row exists: item 0 pushes the present first row down.
    // An index past the end appends, so item 9 in a list of 3 becomes row 3.
    if (column == 0) {
        const int row = std::min(item, rowCount());
        insertRow(row);
        setItem(row, 0, newCell(0, text));
        return true;
    }
    if (item >= rowCount())
        return false;
    if (QTableWidgetItem* cell = this->item(item, column))
        cell->setText(text);
    else
        setItem(item, column, newCell(column, text));
    return true;
}

bool CListCtrlEx::InsertImageItem(int image, const QString& text, qintptr data)
{
    if (columnCount() == 0)
        return false;
    // Each item goes in front of the earlier ones, so a series of calls ends up in reverse order.
    insertRow(0);
    QTableWidgetItem* cell = newCell(0, text);
    cell->setData(kDataRole, QVariant::fromValue<qint64>(data));
    cell->setData(kImageRole, image);
    // An index outside the image list shows no icon, but GetItemImage still answers it. The icon
    // is taken now, so the image list has to be set first.
    if (image >= 0 && image < m_images.size())
        cell->setIcon(m_images[image]);
    setItem(0, 0, cell);
    return true;
}

void CListCtrlEx::AutoSizeColumn(int column, bool flag)
{
    if (column < 0 || column >= columnCount())
        return;
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    if (QTableWidgetItem* header = horizontalHeaderItem(column))
        widest = horizontalHeader()->fontMetrics().horizontalAdvance(header->text());
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem* cell = item(row, column);
        // A cell that was never given text has no item object.
        if (!cell)
            continue;
        int w = metrics.horizontalAdvance(cell->text());
        if (!cell->icon().isNull())
            w += iconSize().isValid() ? iconSize().width()
                                      : style()->pixelMetric(QStyle::PM_SmallIconSize);
        widest = std::max(widest, w);
    }
    // With a widest text of 80 pixels the column becomes 111 wide, or 95 when flag is false.
    setColumnWidth(column, widest + (flag ? 31 : 15));
}

int CListCtrlEx::FindItemByText(const QString& text) const
{
    for (int row = 0; row < rowCount(); ++row)
        if (GetItemText(row) == text)
            return row;
    return -1;
}

int CListCtrlEx::addColumn(int column, const QString& title, int format, int width)
{
    // Column 10 in a table of 2 columns lands at 2; the caller gets the position really used.
    column = std::clamp(column, 0, columnCount());
    QTableWidget::insertColumn(column);
    auto* header = new QTableWidgetItem(title);
    header->setTextAlignment(alignmentOf(format));
    setHorizontalHeaderItem(column, header);
    // The fill helpers compute a negative width when they get no window; it becomes 0 here.
    setColumnWidth(column, std::max(width, 0));
    return column;
}

int CListCtrlEx::InsertColumnFromString(int column, int stringId, int format, int width, int)
{
    const QString title = platform::StringTable::text(stringId);
    if (title.isEmpty())
        return -1;
    return addColumn(column, title, format, width);
}

void CListCtrlEx::DeleteAll()
{
    setRowCount(0);
    while (columnCount() > 0)
        removeColumn(0);
}

bool CListCtrlEx::SelectItem(int index)
{
    if (index < 0 || index >= rowCount())
        return false;
    scrollTo(model()->index(index, 0));
    setCurrentCell(index, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

int CListCtrlEx::SelectItemByText(const QString& text)
{
    const int index = FindItemByText(text);
    if (index >= 0)
        SelectItem(index);
    return index;
}

void CListCtrlEx::InsertFullWidthColumn(QWidget* window)
{
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int width = window ? window->frameGeometry().width() : 0;
    addColumn(0, QString(), FormatLeft, width - scrollBar - 4);
}

void CListCtrlEx::InsertTwoColumns(QWidget* window, int firstId, int secondId)
{
    const int width = ((window ? window->frameGeometry().width() : 0) - 4) / 2;
    addColumn(0, platform::StringTable::text(firstId), FormatLeft, width);
    addColumn(1, platform::StringTable::text(secondId), FormatLeft, width);
}

QString CListCtrlEx::GetItemText(int item, int column) const
{
    const QTableWidgetItem* cell = this->item(item, column);
    return cell ? cell->text() : QString();
}

qintptr CListCtrlEx::GetItemData(int item) const
{
    const QTableWidgetItem* cell = this->item(item, 0);
    // 0 is also the answer for a missing item, so it cannot be told from a stored 0.
    return cell ? qintptr(cell->data(kDataRole).toLongLong()) : 0;
}

bool CListCtrlEx::SetItemData(int item, qintptr data)
{
    QTableWidgetItem* cell = this->item(item, 0);
    if (!cell)
        return false;
    cell->setData(kDataRole, QVariant::fromValue<qint64>(data));
    return true;
}

int CListCtrlEx::GetItemImage(int item) const
{
    const QTableWidgetItem* cell = this->item(item, 0);
    if (!cell)
        return -1;
    const QVariant image = cell->data(kImageRole);
    // Items made by SetCellText carry no image value and answer -1 here.
    return image.isValid() ? image.toInt() : -1;
}

int CListCtrlEx::GetSelectedItem() const
{
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    return ranges.isEmpty() ? -1 : ranges.first().topRow();
}
