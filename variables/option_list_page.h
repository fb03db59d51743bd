#pragma once

#include <QWizard>
#include <QWizardPage>

class CListCtrlEx;
class COptionList;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The wizard's page ids: each page names its successor.
enum OptionPageId
{
    optionPageStart = 0,
    optionPageEntries = 1,
    optionPageType = 2,
    optionPageData = 3,
    optionPageDatabase = 4,
};

// The wizard buttons a page offers; Cancel is always offered.
enum OptionWizardButton
{
    wizardBack = 1,
    wizardNext = 2,
    wizardFinish = 4,
};

// A page of the option list's wizard: it names the buttons it offers and the
// control that takes the focus when it becomes active.
class COptionPage : public QWizardPage
{
    Q_OBJECT
public:
    using QWizardPage::QWizardPage;
    virtual int OfferedButtons() const = 0;
    virtual QWidget* FirstFocus() const = 0;
};

// Page 1: the list typed in now, or taken from a database.
class COptionPage1 : public COptionPage
{
    Q_OBJECT
public:
    explicit COptionPage1(COptionList* variable, QWidget* parent = nullptr);
    // The database choice, offered only while links can connect, runs the
    // connection wizard on the list's own link and stays without a
    // connection.
    bool validatePage() override;
    int nextId() const override;
    int OfferedButtons() const override { return wizardNext; }
    QWidget* FirstFocus() const override;

    QRadioButton* TypedRadio() const { return m_typed; }
    QRadioButton* DatabaseRadio() const { return m_database; }

private:
    COptionList* m_variable;
    QRadioButton* m_typed;
    QRadioButton* m_database;
};

// Pages 2 and 4: the entries of a fixed list, without (page 2) or with
// (page 4) a printed data text each.
class COptionEntryPage : public COptionPage
{
    Q_OBJECT
public:
    COptionEntryPage(COptionList* variable, bool withData, QWidget* parent = nullptr);

    void initializePage() override;
    // An empty list: 63094 and the page stays; else the entries are stored.
    bool OnKillActive();
    bool validatePage() override { return OnKillActive(); }
    int nextId() const override;
    int OfferedButtons() const override;
    QWidget* FirstFocus() const override;

    void OnAdd();
    void OnUpdate();
    void OnRemove();
    void OnSort();
    // To top, up, down, to bottom.
    void OnMove(int move);

    QPlainTextEdit* OptionBox() const { return m_option; }
    QLineEdit* OptionLine() const { return m_optionLine; }
    QLineEdit* DataBox() const { return m_data; }
    QLineEdit* PromptBox() const { return m_prompt; }
    CListCtrlEx* List() const { return m_list; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* UpdateButton() const { return m_update; }
    QPushButton* RemoveButton() const { return m_remove; }
    QPushButton* SortButton() const { return m_sort; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString optionText() const;
    void setOptionText(const QString& text);
    void fillList();
    void OnOptionChanged();
    void OnDataChanged();
    void OnSelectionChanged();
    void updateSort();
    void appendRow(const QString& option, const QString& data);

    COptionList* m_variable;
    bool m_withData;
    bool m_editing = false;
    QPlainTextEdit* m_option = nullptr;
    QLineEdit* m_optionLine = nullptr;
    QLineEdit* m_data = nullptr;
    QLineEdit* m_prompt;
    CListCtrlEx* m_list;
    QPushButton* m_add;
    QPushButton* m_update;
    QPushButton* m_remove;
    QPushButton* m_sort;
};

// Page 3: whether the typed entries are printed or only offered for choice,
// each with data of its own.
class COptionPage3 : public COptionPage
{
    Q_OBJECT
public:
    explicit COptionPage3(COptionList* variable, QWidget* parent = nullptr);
    void initializePage() override;
    // Finishing the normal list makes the data texts its entries.
    bool validatePage() override;
    int nextId() const override;
    // Back with Finish for the normal list, Back with Next for separate data.
    int OfferedButtons() const override;
    QWidget* FirstFocus() const override;
    QRadioButton* NormalRadio() const { return m_normal; }
    QRadioButton* SeparateRadio() const { return m_separate; }

private:
    COptionList* m_variable;
    QRadioButton* m_normal;
    QRadioButton* m_separate;
};

// Page 5: the database list: the link, its key, the selection and data
// fields and the prompt.
class COptionPage5 : public COptionPage
{
    Q_OBJECT
public:
    explicit COptionPage5(COptionList* variable, QWidget* parent = nullptr);
    // Becoming active after page 1 connected the link.
    void initializePage() override { Refresh(); }
    // Without a connection the page stays, without a message.
    bool OnKillActive();
    bool validatePage() override { return OnKillActive(); }
    int nextId() const override { return -1; }
    int OfferedButtons() const override { return wizardFinish; }
    QWidget* FirstFocus() const override;
    void Refresh();
    void OnChange();

    QComboBox* KeyList() const { return m_key; }
    QComboBox* SelectionList() const { return m_selection; }
    QComboBox* DataList() const { return m_dataField; }
    QCheckBox* SeparateCheck() const { return m_separate; }
    QLineEdit* PromptBox() const { return m_prompt; }

private:
    void OnSeparate(bool on);

    COptionList* m_variable;
    QLabel* m_file;
    QLabel* m_type;
    QLabel* m_table;
    QComboBox* m_key;
    QComboBox* m_selection;
    QComboBox* m_dataField;
    QCheckBox* m_separate;
    QLineEdit* m_prompt;
    QPushButton* m_change;
};

// The creation wizard over an option list: the five pages, each showing the
// buttons it offers. Back stays in its place, greyed when not offered;
// Finish takes the place of Next.
class COptionWizard : public QWizard
{
    Q_OBJECT
public:
    explicit COptionWizard(COptionList* variable, QWidget* parent = nullptr);
    // The Back button: the page is left as by Next, and an entry page
    // reached shows the working copy's entries.
    void OnBack();

private:
    void applyPage();
};

// Installs the wizard and the "Option List Properties" sheet as the option
// list's editor.
void InstallOptionListPages();
