#pragma once

#include "variables/ucc_ean_data.h"

#include <QDialog>

#include <functional>

class CElementList;
class CListCtrlEx;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "GS1 Barcode Data": the ordered application-identifier parts of a GS1
// data variable and the settings of the selected part. The caller fills
// Parts before exec() and reads it back after OK; Cancel empties it.
class CUccEanDialog : public QDialog
{
    Q_OBJECT
public:
    // elements: the label's, which parts may take their data from.
    explicit CUccEanDialog(const CElementList& elements, QWidget* parent = nullptr);

    CUccSubStringArray Parts;
    // The one AI the list is limited to; -1 for none.
    int OnlyAI = -1;
    // The AI chooser of "Add...": the AI chosen, -1 on Cancel.
    std::function<int(QWidget* parent)> ChooseAI;

    // The initial fill; runs once, when the dialog is first shown.
    void OnInitDialog();
    void OnAdd();
    void OnDelete();
    void OnUp();
    void OnDown();
    void accept() override;
    void reject() override;

    CListCtrlEx* PartList() const { return m_list; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* UpButton() const { return m_up; }
    QPushButton* DownButton() const { return m_down; }
    QComboBox* TypeCombo() const { return m_type; }
    QComboBox* NameCombo() const { return m_name; }
    QLineEdit* PromptEdit() const { return m_prompt; }
    QLineEdit* SampleEdit() const { return m_sample; }
    QSpinBox* DecimalsEdit() const { return m_decimals; }
    QLabel* FormatLabel() const { return m_format; }
    QLineEdit* PrefixEdit() const { return m_prefix; }
    QLineEdit* SuffixEdit() const { return m_suffix; }
    QCheckBox* CheckDigitBox() const { return m_check; }
    QPushButton* OkButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnSelectPart(int row);
    void OnTypeChanged();
    void OnNameChanged();
    // Shows the current part's settings.
    void FillPart();
    void UpdateControls();
    void AppendRow(const tagUCCSUBSTRING& part);
    void SelectRow(int row);
    void CopyPrompt();
    void MovePart(int by);

    tagUCCSUBSTRING* m_current = nullptr;
    bool m_initialised = false;
    // Set while the controls are filled from a part: their handlers stay
    // quiet.
    bool m_filling = false;

    const CElementList& m_elements;
    CListCtrlEx* m_list;
    QPushButton* m_add;
    QPushButton* m_delete;
    QPushButton* m_up;
    QPushButton* m_down;
    QComboBox* m_type;
    QLabel* m_nameLabel;
    QComboBox* m_name;
    QLabel* m_promptLabel;
    QLineEdit* m_prompt;
    QLineEdit* m_sample;
    QLabel* m_decimalsLabel;
    QSpinBox* m_decimals;
    QLabel* m_format;
    QLabel* m_prefixLabel;
    QLineEdit* m_prefix;
    QLabel* m_suffixLabel;
    QLineEdit* m_suffix;
    QCheckBox* m_check;
    QPushButton* m_ok;
};

// "GS1 Application Identifiers": every AI of theAIDefTable with its title;
// after OK (or a double click on a row) ChosenAI holds the AI.
class CUccAppIDDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CUccAppIDDlg(QWidget* parent = nullptr);

    int ChosenAI = -1;

    CListCtrlEx* List() const { return m_list; }
    QPushButton* OkButton() const { return m_ok; }

private:
    void TakeSelection();

    CListCtrlEx* m_list;
    QPushButton* m_ok;
};

// Installs the data dialog that CUccEanData::NewSource and EditSource run.
void InstallGS1DataDialogs();
