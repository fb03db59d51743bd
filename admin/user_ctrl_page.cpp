/*
 * Edits the user list and the switch for access restrictions. The first showing copies the users
 * from the settings into the page's own list; adding, editing and deleting work on that copy, and
 * only OnOK writes it back. The grid's model reads the list but is not told of changes, so each of
 * these actions ends in AfterChange. Row 0 is the manager, who can be edited but not deleted.
 * Column widths skip the copy and go to the settings as they change.
 */
#include "user_ctrl_page.h"

#include "admin/user_dialog.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

CUserListModel::CUserListModel(const CUserList& users, QObject* parent)
    : QAbstractTableModel(parent), m_users(users)
{
}

int CUserListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_users.GetSize();
}

int CUserListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant CUserListModel::data(const QModelIndex& index, int role) const
{
    // The row is checked against the list itself, which may already be shorter than the view
    // believes until Refresh is called.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_users.GetSize())
        return {};
    const tagUSERPROFILE* user = m_users.GetAt(index.row());
    return index.column() == 0 ? user->name : AccessLevelText(user->access);
}

QVariant CUserListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == 0 ? tr("Name") : tr("Access Level");
}

void CUserListModel::Refresh()
{
    // The reset encloses no change because the list has already been changed by the caller; it
    // only makes the views read everything again and forget their selection.
    beginResetModel();
    endResetModel();
}

CUserCtrlPage::CUserCtrlPage(AdminSettings& settings, QWidget* parent)
    : QWidget(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("CUserCtrlPage"));
    setWindowTitle(tr("Users"));
    // Adding and editing run the dialog through this function, so a caller can replace it with one
    // that answers by itself.
    runUserDialog = [](CUserDialog& dlg) { return dlg.exec(); };

    m_accessCheck = new QCheckBox(tr("&Apply Access Restrictions"), this);
    m_accessCheck->setObjectName(QStringLiteral("ApplyAccessRestrictions"));
    m_model = new CUserListModel(m_users, this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("Grid"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setTabKeyNavigation(false);
    m_grid->verticalHeader()->hide();
    m_add = new QPushButton(tr("Add User"), this);
    m_edit = new QPushButton(tr("Edit User"), this);
    m_delete = new QPushButton(tr("Delete User"), this);
    m_add->setObjectName(QStringLiteral("AddUser"));
    m_edit->setObjectName(QStringLiteral("EditUser"));
    m_delete->setObjectName(QStringLiteral("DeleteUser"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_accessCheck);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    connect(m_add, &QPushButton::clicked, this, &CUserCtrlPage::OnAddUser);
    connect(m_edit, &QPushButton::clicked, this, &CUserCtrlPage::OnEditUser);
    connect(m_delete, &QPushButton::clicked, this, &CUserCtrlPage::OnDeleteUser);
    // Has to follow setModel, which creates the selection model.
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CUserCtrlPage::OnSelChange);
    // A reset clears the selection without selectionChanged, so the buttons need this signal as
    // well.
    connect(m_model, &QAbstractItemModel::modelReset, this, &CUserCtrlPage::OnSelChange);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            &CUserCtrlPage::OnColResize);
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
}

CUserCtrlPage::~CUserCtrlPage()
{
    // The children go after this object: their last signals must not reach it.
    m_model->disconnect(this);
    m_grid->horizontalHeader()->disconnect(this);
    if (m_grid->selectionModel())
        m_grid->selectionModel()->disconnect(this);
}

void CUserCtrlPage::showEvent(QShowEvent* event)
{
    if (!m_initialised)
        OnInitDialog();
    QWidget::showEvent(event);
}

void CUserCtrlPage::OnInitDialog()
{
    if (m_initialised)
        return;
    // Also tells OnOK and RestrictionsChecked that the controls and the list now hold the
    // settings' values.
    m_initialised = true;
    m_accessCheck->setChecked(m_settings.access != 0);
    m_users.CopyFrom(m_settings.users);
    // The rows must be known to the view before the widths below are measured from the cells.
    m_model->Refresh();
    // Stored widths are applied; a column without one is made as wide as its
    // title and cells ("Design and Print" on one line) and records that width.
    const int columns = m_model->columnCount();
    for (int n = 0; n < columns; ++n) {
        if (n < m_settings.userWidths.size()) {
            m_grid->setColumnWidth(n, m_settings.userWidths.at(n));
        } else {
            // The wider of the present width and the contents wins: 100 and 130 give 130, 100 and
            // 60 stay at 100. The call to OnColResize records the width even when it did not
            // change and the header therefore sent no signal.
            const int present = m_grid->columnWidth(n);
            m_grid->resizeColumnToContents(n);
            m_grid->setColumnWidth(n, std::max(present, m_grid->columnWidth(n)));
            OnColResize(n, present, m_grid->columnWidth(n));
        }
    }
    AfterChange();
}

void CUserCtrlPage::OnOK()
{
    // Until the first showing the page's list has not been filled from the settings, so writing it
    // back would lose the stored users.
    if (!m_initialised)
        return;
    m_settings.access = m_accessCheck->isChecked() ? 1 : 0;
    m_settings.users.CopyFrom(m_users);
}

bool CUserCtrlPage::RestrictionsChecked() const
{
    // Before the first showing the check box does not yet reflect the settings, so the stored
    // value answers instead.
    return m_initialised ? m_accessCheck->isChecked() : m_settings.access != 0;
}

int CUserCtrlPage::SelectedRow() const
{
    const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void CUserCtrlPage::AfterChange()
{
    // The refresh comes first, so the grid has the new rows before the selection and the buttons
    // are put back to "nothing selected".
    m_model->Refresh();
    m_grid->clearSelection();
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
}

void CUserCtrlPage::OnSelChange()
{
    const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
    const bool one = rows.size() == 1;
    m_edit->setEnabled(one);
    // Row 0 is the manager, so Delete stays off there while Edit is allowed.
    m_delete->setEnabled(one && rows.first().row() != 0);
}

void CUserCtrlPage::OnColResize(int column, int, int newWidth)
{
    if (column < 0)
        return;
    // Entries up to this column are filled with 0 so that the index below is valid.
    while (m_settings.userWidths.size() <= column)
        m_settings.userWidths.append(0);
    m_settings.userWidths[column] = quint16(newWidth & 0xFFFF);
}

void CUserCtrlPage::OnAddUser()
{
    // The new user stays outside the list while the dialog fills it in; if the dialog is
    // cancelled, the pointer frees it and the list is untouched.
    auto user = std::make_unique<tagUSERPROFILE>();
    user->access = AccessPrintOnly;
    CUserDialog dlg(this, m_users, *user, true);
    if (runUserDialog(dlg) != QDialog::Accepted)
        return;
    m_users.Add(std::move(user));
    AfterChange();
}

void CUserCtrlPage::OnEditUser()
{
    const int row = SelectedRow();
    if (row < 0 || row >= m_users.GetSize())
        return;
    // The dialog gets the list's own entry by reference, so nothing has to be stored after it is
    // accepted; the grid only needs a refresh.
    CUserDialog dlg(this, m_users, *m_users.GetAt(row), false);
    if (runUserDialog(dlg) != QDialog::Accepted)
        return;
    AfterChange();
}

void CUserCtrlPage::OnDeleteUser()
{
    const int row = SelectedRow();
    // One test covers both -1, for no selection, and row 0.
    if (row <= 0 || row >= m_users.GetSize())
        return; // the manager stays
    const QString text = platform::FormatString(platform::StringTable::text(admin_msg::kDeleteUser),
                                                {m_users.GetAt(row)->name});
    if (platform::ShowMessageText(text, platform::MB_YESNO | platform::MB_ICONQUESTION) !=
        platform::IDYES)
        return;
    // Only the page's copy loses the user; the settings keep the entry until OnOK.
    m_users.RemoveAt(row);
    AfterChange();
}
