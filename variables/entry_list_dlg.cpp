/*
 * Builds the dialog that shows elements and variables in one list and lets the user reorder them.
 * fill makes the rows and a parallel list of entries, and each row carries the index of its entry,
 * so it finds its object again wherever it moves. Every move gives all rows a new position as item
 * data and has sortByData rebuild the list in that order. The label is untouched until accept
 * writes the row positions back, so Cancel leaves the old order.
 */
#include "variables/entry_list_dlg.h"
#include "platform/message_ids.h"
#include "variables/move_buttons.h"

#include "model/data_node.h"
#include "model/data_node_tree.h"
#include "model/element.h"
#include "model/element_list.h"
#include "model/list_ctrl_ex.h"
#include "variables/date_time.h"
#include "variables/inc_number.h"
#include "variables/price_calc.h"
#include "variables/variable.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Which element or variable a row stands for: an index into the entries.
constexpr int kEntryRole = Qt::UserRole + 2;

} // namespace

// The list gets its rows only after the icons are set, and the selection handler is connected
// last, so the changes fill makes do not reach it.
CEntryListDlg::CEntryListDlg(const VariableContext& label, QWidget* parent)
    : QDialog(parent), m_label(label)
{
    setWindowTitle(tr("Data Entry Order"));
    m_list = new CListCtrlEx(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    QList<QIcon> images;
    for (int kind = 0; kind < DataNodeKindCount; ++kind)
        images << DataNodeKindIcon(kind);
    // An icon's place in this list is its kind number: fill passes an element's type or a
    // variable's kind straight through as the image number, so the icons must stay in kind order
    // without gaps.
    m_list->SetImageList(images);

    auto* buttons = new QVBoxLayout;
    const struct
    {
        MoveButton move;
        const char* tip;
        void (CEntryListDlg::*slot)();
    } moves[] = {
        {moveTop, QT_TR_NOOP("Move to Top"), &CEntryListDlg::OnMoveToTop},
        {moveUp, QT_TR_NOOP("Move Up"), &CEntryListDlg::OnMoveUp},
        {moveDown, QT_TR_NOOP("Move Down"), &CEntryListDlg::OnMoveDown},
        {moveBottom, QT_TR_NOOP("Move to Bottom"), &CEntryListDlg::OnMoveToBottom},
    };
    for (const auto& m : moves) {
        auto* b = new QPushButton(MoveButtonIcon(m.move), QString(), this);
        // The tips are only marked for translation in the table above; the translation itself
        // happens here, in the dialog's own context.
        b->setToolTip(tr(m.tip));
        // The button shows an icon and no text, so a screen reader needs the name.
        b->setAccessibleName(tr(m.tip));
        connect(b, &QPushButton::clicked, this, m.slot);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &CEntryListDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(m_list, 1);
    row->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row, 1);
    layout->addWidget(box);

    fill();
    // An item is always selected: a click on empty space selects the last
    // selected item again.
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] {
        // Selecting the remembered row raises the signal again, this time with a row selected, so
        // it ends in the first branch. The range check matters while sortByData has the list
        // emptied or half filled.
        const int selected = m_list->GetSelectedItem();
        if (selected >= 0)
            m_selected = selected;
        else if (m_selected >= 0 && m_selected < m_list->GetItemCount())
            m_list->SelectItem(m_selected);
    });
}

// The text may be set even when the result is false, so callers have to go by the result. An
// unlisted kind gives false and an empty prompt.
bool CEntryListDlg::VariableRow(const CVariable& variable, QString* prompt)
{
    QString text;
    bool row = false;
    switch (variable.GetKind()) {
    case CVariable::kindOptionList:
        row = true;
        text = variable.Prompt;
        break;
    case CVariable::kindIncNumber:
        if (const auto* n = dynamic_cast<const CIncNumber*>(&variable)) {
            const bool start = n->StartSource == CIncNumber::sourceKeyboard;
            // One row stands for both values. If start and limit are both typed in, the start
            // prompt is shown; the limit prompt appears only when the start is not typed in.
            row = start || n->LimitSource == CIncNumber::sourceKeyboard;
            text = start ? n->StartPrompt : n->LimitPrompt;
        }
        break;
    case CVariable::kindDateTime:
        if (const auto* d = dynamic_cast<const CDateTime*>(&variable)) {
            // The keyboard source counts only while additional days are allowed; a source left
            // over from an earlier setting makes no row.
            row = d->allowAdditional != 0 && d->source == CDateTime::sourceKeyboard;
            text = d->Prompt;
        }
        break;
    case CVariable::kindPriceCalculation:
        if (const auto* c = dynamic_cast<const CPriceCalculation*>(&variable)) {
            const bool first = c->sourceKind[0] == CPriceCalculation::sourceKeyboard;
            row = first || c->sourceKind[1] == CPriceCalculation::sourceKeyboard;
            // The first source's prompt wins when both are typed in, as with the start prompt
            // above.
            text = c->sourcePrompt[first ? 0 : 1];
        }
        break;
    default:
        break;
    }
    if (prompt)
        *prompt = text;
    return row;
}

// An empty list gives false. The test is wider than the one in fill, which gives an element its
// own row only for a keyboard or database source.
bool CEntryListDlg::IsAvailable(const CElementList& elements)
{
    return std::any_of(elements.begin(), elements.end(),
                       [](const CElement* e) { return e->DataSource != SourceFixed; });
}

void CEntryListDlg::fill()
{
    m_list->InsertColumnFromString(0, msg::kNameHeader, CListCtrlEx::FormatLeft, 100, 0);
    m_list->InsertColumnFromString(1, msg::kPromptHeader, CListCtrlEx::FormatLeft, 100, 1);
    m_list->horizontalHeader()->setStretchLastSection(true);
    // Each item goes in at the top, so before sorting the list runs backwards.
    const auto add = [this](int image, const QString& text, qint32 index, const QString& prompt,
                            Entry entry) {
        m_list->InsertImageItem(image, text, index);
        m_list->SetCellText(0, 1, prompt);
        // The index is taken before the push, so it is that of the entry about to be added.
        m_list->item(0, 0)->setData(kEntryRole, int(m_entries.size()));
        m_entries.push_back(entry);
    };
    for (const CElement* e : m_label.elements) {
        if (e->DataSource == SourceKeyboard || e->DataSource == SourceDatabase)
            add(e->GetType(), e->Name, e->DataEntryIndex, e->Prompt, Entry{e->Id(), nullptr});
    }
    for (int i = 0; i < m_label.variables.GetCount(); ++i) {
        CVariable* v = m_label.variables.GetAt(i);
        QString prompt;
        if (m_label.nodes.IsVariableUsed(v) && VariableRow(*v, &prompt))
            add(v->GetKind(), v->GetName(), v->EntryIndex, prompt, Entry{0, v});
    }
    m_list->AutoSizeColumn(0, true);
    m_list->AutoSizeColumn(1, false);
    // With equal indices the later added row ends up higher: A then B, both 0, stand as B, A
    // before the sort, and the stable sort leaves them so.
    sortByData();
    for (int i = 0; i < m_list->GetItemCount(); ++i)
        m_list->SetItemData(i, i);
    if (m_list->SelectItem(0))
        m_selected = 0;
}

// Rows are copied out, sorted by item data and inserted afresh. Whatever a row must keep has to be
// a field of Row, since clearing the list drops the old items.
void CEntryListDlg::sortByData()
{
    struct Row
    {
        qintptr data;
        int image;
        QString text;
        QString prompt;
        int entry;
    };
    std::vector<Row> rows;
    for (int i = 0; i < m_list->GetItemCount(); ++i)
        rows.push_back({m_list->GetItemData(i), m_list->GetItemImage(i), m_list->GetItemText(i, 0),
                        m_list->GetItemText(i, 1), m_list->item(i, 0)->data(kEntryRole).toInt()});
    // Equal keys keep the list's order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.data < b.data; });
    m_list->setRowCount(0);
    // Each insert goes in at the top, so the last row goes in first.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        m_list->InsertImageItem(it->image, it->text, it->data);
        m_list->SetCellText(0, 1, it->prompt);
        m_list->item(0, 0)->setData(kEntryRole, it->entry);
    }
}

void CEntryListDlg::moveSelected(int to)
{
    const int from = m_list->GetSelectedItem();
    const int count = m_list->GetItemCount();
    // This one check serves all four buttons: Up on the first row asks for -1, Down on the last
    // asks for count, and both do nothing.
    if (from < 0 || to < 0 || to >= count || to == from)
        return;
    // The rows between move one place towards the row's old position.
    for (int i = 0; i < count; ++i) {
        // With A B C D and B moved from 1 to 3, A keeps 0, B gets 3, C gets 1 and D gets 2, which
        // sorts to A C D B.
        int position = i;
        if (i == from)
            position = to;
        else if (from < to && i > from && i <= to)
            position = i - 1;
        else if (to < from && i >= to && i < from)
            position = i + 1;
        m_list->SetItemData(i, position);
    }
    sortByData();
    // The rebuild made new items, so the row has to be selected again at its new place.
    m_list->SelectItem(to);
    m_selected = to;
}

void CEntryListDlg::OnMoveToTop()
{
    moveSelected(0);
}

void CEntryListDlg::OnMoveUp()
{
    moveSelected(m_list->GetSelectedItem() - 1);
}

void CEntryListDlg::OnMoveDown()
{
    const int selected = m_list->GetSelectedItem();
    // With nothing selected, -1 + 1 would name row 0, so -1 is passed on instead.
    moveSelected(selected < 0 ? -1 : selected + 1);
}

void CEntryListDlg::OnMoveToBottom()
{
    moveSelected(m_list->GetItemCount() - 1);
}

void CEntryListDlg::accept()
{
    for (int i = 0; i < m_list->GetItemCount(); ++i) {
        const int index = m_list->item(i, 0)->data(kEntryRole).toInt();
        if (index < 0 || index >= int(m_entries.size()))
            continue;
        const Entry& entry = m_entries[size_t(index)];
        if (entry.variable) {
            // The pointer was stored when the dialog was filled, so it is looked up in the label's
            // list before it is written through.
            if (m_label.variables.Contains(entry.variable))
                entry.variable->EntryIndex = i;
            continue;
        }
        for (CElement* e : m_label.elements)
            if (e->Id() == entry.element)
                e->DataEntryIndex = i;
    }
    QDialog::accept();
}
