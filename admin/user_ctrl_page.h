#pragma once

#include "admin/admin_settings.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <functional>

class CUserDialog;
class QCheckBox;
class QItemSelection;
class QPushButton;
class QTableView;

// The user list as the users grid shows it: Name and Access Level, one row
// per user, row n being user n of the list.
class CUserListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit CUserListModel(const CUserList& users, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Reads the list again after it changed.
    void Refresh();

private:
    const CUserList& m_users;
};

// The users page (caption "Users"): the access-restriction switch and the
// user list, worked on as a copy that goes back to the settings only when
// the sheet closes with OK and the page was shown.
class CUserCtrlPage : public QWidget
{
    Q_OBJECT

public:
    explicit CUserCtrlPage(AdminSettings& settings, QWidget* parent = nullptr);
    ~CUserCtrlPage() override;

    // First showing: copies the settings' list, applies or records widths.
    void OnInitDialog();
    // The sheet's OK: the switch and the working list go to the settings.
    void OnOK();
    void OnAddUser();
    void OnEditUser();
    void OnDeleteUser();

    bool WasShown() const { return m_initialised; }
    // The switch and the manager's password form as OK would store them.
    bool RestrictionsChecked() const;
    const CUserList& WorkingList() const { return m_users; }

    // Runs the user dialog; by default modally.
    std::function<int(CUserDialog&)> runUserDialog;

    QCheckBox* AccessCheck() const { return m_accessCheck; }
    QTableView* Grid() const { return m_grid; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* EditButton() const { return m_edit; }
    QPushButton* DeleteButton() const { return m_delete; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnSelChange();
    void OnColResize(int column, int oldWidth, int newWidth);
    int SelectedRow() const;
    void AfterChange();

    AdminSettings& m_settings;
    CUserList m_users;
    bool m_initialised = false;
    CUserListModel* m_model;
    QCheckBox* m_accessCheck;
    QTableView* m_grid;
    QPushButton* m_add;
    QPushButton* m_edit;
    QPushButton* m_delete;
};
