#pragma once

#include "database/statement_list.h"

#include <QDialog>
#include <QString>

class CDatabaseLink;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The "Custom Views" dialog: the views of its own working list, added,
// updated, deleted, tried on the link it was given and chosen with Use. The
// caller fills the list before the dialog runs and reads it back afterwards,
// whichever button closed it.
class CViewListDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CViewListDlg(CDatabaseLink& link, QWidget* parent = nullptr);

    CViewList& Views() { return m_views; }
    // The view chosen with Use; empty after Cancel.
    const QString& ChosenName() const { return m_chosen; }

    // Fills the list box from the working list and sets the buttons; exec
    // calls it.
    void OnInitDialog();
    void UpdateButtons();
    void OnSelChangeViews();
    void OnAdd();
    void OnUpdate();
    void OnDelete();
    // Runs the statement on a copy of the link, so that the link's own
    // record set stays as it was, and shows the number of records.
    void OnTest();
    void OnOK();

    int exec() override;

    QListWidget* ViewList() const { return m_list; }
    QLineEdit* NameBox() const { return m_name; }
    QPlainTextEdit* StatementBox() const { return m_statement; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* UpdateButton() const { return m_update; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* TestButton() const { return m_test; }
    QPushButton* UseButton() const { return m_use; }

private:
    QString selectedName() const;

    CDatabaseLink& m_link;
    CViewList m_views;
    QString m_chosen;
    bool m_updating = false;

    QListWidget* m_list;
    QLineEdit* m_name;
    QPlainTextEdit* m_statement;
    QPushButton* m_add;
    QPushButton* m_update;
    QPushButton* m_delete;
    QPushButton* m_test;
    QPushButton* m_use;
};

// The Custom Views button of the connection wizard: the dialog over the
// application's view list, which takes the dialog's list back whichever
// button closed it. The name chosen with Use; empty after Cancel.
QString RunCustomViewsDialog(CDatabaseLink& link, QWidget* parent);
