#pragma once

#include <QDialog>
#include <QWizardPage>

class CElementList;
class CMacroScript;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The "Script" page: the user writes a macro script, looks the language up
// in the help tree, tests that it compiles and saves it into the store under
// a name. It sits in a wizard or in a tabbed property sheet; leaving it with
// unsaved changes asks first, and a refusal keeps it.
class CScriptPage1 : public QWizardPage
{
    Q_OBJECT
public:
    // variable: the macro-script variable edited; the page sets its script
    // name and compiles into its script object. elements: the label's, whose
    // names the help offers.
    CScriptPage1(CMacroScript* variable, const CElementList& elements, QWidget* parent = nullptr);

    // Leaving the page: true when nothing is unsaved, or after 63149 and a
    // successful save.
    bool OnKillActive();
    bool validatePage() override { return OnKillActive(); }

    // Compiles and stores the script; false after a message.
    bool SaveScript();
    void Test();
    void Insert();
    void Undo();

    bool IsNew() const { return m_new; }
    bool IsSaved() const { return m_saved; }
    QComboBox* ScriptCombo() const { return m_combo; }
    QPlainTextEdit* Editor() const { return m_editor; }
    QListWidget* GroupList() const { return m_groups; }
    QListWidget* SubGroupList() const { return m_subGroups; }
    QListWidget* ItemList() const { return m_items; }
    QLabel* Description() const { return m_description; }
    QPushButton* SaveButton() const { return m_save; }
    QPushButton* InsertButton() const { return m_insert; }
    QPushButton* TestButton() const { return m_test; }
    QPushButton* UndoButton() const { return m_undo; }

private:
    void OnInitDialog();
    void OnGroupChanged();
    void OnSubGroupChanged();
    void OnItemChanged();
    void OnNameEdited();
    void OnNameChosen(int index);
    void OnEditorChanged();
    void OnEditorSelectionChanged();
    void UpdateSave();
    void ClearItems();

    CMacroScript* m_variable;
    const CElementList& m_elements;
    bool m_new = true;
    bool m_saved = false;
    bool m_snapping = false;
    bool m_loading = false;
    QStringList m_variableNames;

    QComboBox* m_combo;
    QPushButton* m_save;
    QPlainTextEdit* m_editor;
    QListWidget* m_groups;
    QListWidget* m_subGroups;
    QListWidget* m_items;
    QLabel* m_description;
    QPushButton* m_insert;
    QPushButton* m_test;
    QPushButton* m_undo;
};

// A property sheet of pages: OK asks the current page whether it may be
// left; switching tabs does the same and switches back on a refusal.
class CScriptSheet : public QDialog
{
    Q_OBJECT
public:
    CScriptSheet(const QString& caption, QWidget* parent = nullptr);
    void AddPage(QWizardPage* page, const QString& title);
    QTabWidget* Tabs() const { return m_tabs; }
    void accept() override;

private:
    QTabWidget* m_tabs;
    int m_current = 0;
    bool m_switching = false;
};

// Installs the script page and the Combination dialog as the variables'
// dialogs, and the pages of the date/time stamp, the price calculation, the
// incrementing number and the option list, and the GS1 data dialog.
void InstallScriptDialogs();
