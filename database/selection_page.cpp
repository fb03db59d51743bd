/*
 * Shows a link's records in a grid under a row of buttons, and turns clicks into filter, sort and
 * display changes on that link. The two selection buttons read the key values of the selected rows
 * and feed them to m_selection; applySelection then hands the resulting condition to the link.
 * m_lastFilter remembers the link's filter as this page last left it, so that one set elsewhere
 * can be told apart. RefreshGrid ends these actions, and m_updating keeps its own column resizing
 * from being recorded as the user's.
 */
#include "selection_page.h"

#include "database/database_link.h"
#include "database/filter_dialog.h"
#include "database/record_grid_model.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "platform/messages.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The four selection buttons: their command ids, which are also their
// string-table entries (description, line feed, tooltip), and their icons.
struct PageButton
{
    int id;
    const char* icon;
};

// The order must match the handlers array in the constructor, since one index i picks from both.
const PageButton kButtons[] = {
    {1350, "filter_selection"},
    {1351, "filter_excluding"},
    {1352, "filter_remove"},
    {1353, "toggle_fields"},
};

// The longest tooltip: the notification's 80-character field with its terminator.
constexpr int kMaxToolTip = 79;

} // namespace

CFilterPage1::CFilterPage1(CDatabaseLink& link, const CElementList& elements,
                           std::function<void()> markModified, QWidget* parent)
    : QWidget(parent), m_link(link), m_elements(elements), m_markModified(std::move(markModified))
{
    m_grid = new QTableView(this);
    m_model = new RecordGridModel(m_link, this);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view itself does not sort; a header click goes to OnHeaderClicked, which has the link do
    // it.
    m_grid->setSortingEnabled(false);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &CFilterPage1::OnHeaderClicked);
    // The header emits this for resizes made by code too, which is why OnColumnResized checks
    // m_updating.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { OnColumnResized(column, width); });

    auto* buttons = new QHBoxLayout;
    const std::function<void()> handlers[] = {
        [this] { OnFilterBySelection(); },
        [this] { OnFilterExcludingSelection(); },
        [this] { OnRemoveFilter(); },
        [this] { OnToggleFieldDisplay(); },
    };
    for (int i = 0; i < 4; ++i) {
        // For a text "Keep", line feed, "Keep the rows", lf is 4: the status tip is "Keep" and the
        // tooltip "Keep the rows". Without a line feed lf is -1, so the tooltip stays empty and
        // left(-1) yields the whole text.
        const QString text = platform::StringTable::text(kButtons[i].id);
        const qsizetype lf = text.indexOf(QLatin1Char('\n'));
        const QString tip = lf < 0 ? QString() : text.mid(lf + 1).left(kMaxToolTip);
        auto* b = new QPushButton(this);
        b->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(kButtons[i].icon))));
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        b->setStatusTip(text.left(lf));
        connect(b, &QPushButton::clicked, this, handlers[i]);
        buttons->addWidget(b);
        m_buttons.append({kButtons[i].id, b});
    }
    auto* compound = new QPushButton(tr("Compound Filter..."), this);
    connect(compound, &QPushButton::clicked, this, &CFilterPage1::OnCompoundFilter);
    buttons->addWidget(compound);
    m_buttons.append({1548, compound});
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_grid, 1);
}

QPushButton* CFilterPage1::Button(int id) const
{
    for (const auto& [buttonId, button] : m_buttons)
        if (buttonId == id)
            return button;
    return nullptr;
}

void CFilterPage1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RefreshGrid();
}

void CFilterPage1::RefreshGrid()
{
    // Showing, resizing and hiding columns below all make the header report new sizes. Without
    // this flag they would overwrite theGridColumnWidths and call m_markModified on a mere reload.
    m_updating = true;
    m_model->Refresh();
    QHeaderView* header = m_grid->horizontalHeader();
    // Widths first, every column shown, so that a hidden one keeps its own.
    QVector<int> current;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        m_grid->setColumnHidden(c, false);
        current << header->sectionSize(c);
    }
    const QVector<int> widths = ApplyGridColumnWidths(theGridColumnWidths, current);
    for (int c = 0; c < widths.size(); ++c)
        if (widths[c] > 0)
            header->resizeSection(c, widths[c]);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QString field = m_model->headerData(c, Qt::Horizontal).toString();
        m_grid->setColumnHidden(
            c, !GridShowsField(field, theShowAllFields != 0, m_link.LinkType, m_elements));
    }
    m_updating = false;
}

void CFilterPage1::OnColumnResized(int column, int width)
{
    if (m_updating || column < 0 || width <= 0)
        return;
    // Growing the list fills the gap with 0: a first resize of column 3 in an empty list gives 0,
    // 0, 0 and then the width.
    if (column >= theGridColumnWidths.size())
        theGridColumnWidths.resize(column + 1);
    theGridColumnWidths[column] = width;
    if (m_markModified)
        m_markModified();
}

void CFilterPage1::OnHeaderClicked(int column)
{
    // The header text serves as the field name here and in RefreshGrid, so the model's headers
    // must stay the bare names.
    m_link.SortBy(m_model->headerData(column, Qt::Horizontal).toString());
    RefreshGrid();
}

// Gives the key values of the selected rows as text, or an empty list when the link's fields lack
// the key. Row numbers refer to the link's present records, so callers read the keys before they
// change the filter.
QStringList CFilterPage1::selectedKeys() const
{
    const QString key = m_link.GetKeyField();
    const int keyColumn = m_link.FieldNames().indexOf(key);
    QStringList keys;
    if (keyColumn < 0 || !m_grid->selectionModel())
        return keys;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        keys << CDatabaseLink::FormatVariant(m_link.RowValues(index.row()).value(keyColumn));
    return keys;
}

void CFilterPage1::applySelection()
{
    const QString key = m_link.GetKeyField();
    const QString condition =
        m_selection.Condition(key, m_link.GetFieldType(key), m_link.SqlFormat);
    // An empty condition leaves nothing to restrict, so the filter is taken off.
    if (condition.isEmpty())
        m_link.RemoveFilter();
    else
        m_link.SetFilter(condition);
    // Read back from the link instead of copying condition, so that OnFilterExcludingSelection
    // compares two texts of the same origin.
    m_lastFilter = m_link.GetFilter();
    RefreshGrid();
}

void CFilterPage1::OnFilterBySelection()
{
    const QStringList keys = selectedKeys();
    if (keys.isEmpty())
        return;
    m_selection.Keep(keys);
    applySelection();
}

void CFilterPage1::OnFilterExcludingSelection()
{
    const QStringList keys = selectedKeys();
    if (keys.isEmpty())
        return;
    // A filter this page did not set becomes the base of the selection, so that the exclusion
    // narrows it. Otherwise the condition built from m_selection alone would replace it.
    if (m_link.GetFilter() != m_lastFilter)
        m_selection.Reset(m_link.GetFilter());
    m_selection.Exclude(keys);
    applySelection();
}

void CFilterPage1::OnRemoveFilter()
{
    m_link.RemoveFilter();
    // Keys left in m_selection would bring the old restriction back with the next exclusion.
    m_selection.Reset();
    m_lastFilter.clear();
    RefreshGrid();
}

void CFilterPage1::OnToggleFieldDisplay()
{
    theShowAllFields = theShowAllFields ? 0 : 1;
    RefreshGrid();
    if (m_markModified)
        m_markModified();
}

void CFilterPage1::OnCompoundFilter()
{
    CFilterDialog dialog(m_link, this);
    // Cancelling leaves the selection, m_lastFilter and the grid as they were.
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_link.Requery(dialog.Statement());
    m_selection.Reset();
    m_lastFilter = m_link.GetFilter();
    RefreshGrid();
}
