#pragma once

#include <QDialog>

class CCombination;
class CElementList;
class QLineEdit;
class QListWidget;
class QPushButton;

// The "Combination" dialog: element texts, literal texts and character codes
// joined in order. OK builds the combination's script; when it does not
// compile the compiler's errors are shown and the dialog stays open.
class CCombDialog : public QDialog
{
    Q_OBJECT
public:
    // elements: the label's, whose texts the combination may join.
    explicit CCombDialog(const CElementList& elements, QWidget* parent = nullptr);
    // The combination edited (borrowed); set before exec().
    void SetCombination(CCombination* combination);

    void OnAdd();
    void OnRemove();
    void accept() override;

    QListWidget* ElementList() const { return m_elements; }
    QListWidget* PartList() const { return m_parts; }
    QLineEdit* FreeText() const { return m_text; }
    QLineEdit* Code() const { return m_code; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* RemoveButton() const { return m_remove; }
    QPushButton* OkButton() const { return m_ok; }

private:
    void UpdateButtons();

    CCombination* m_combination = nullptr;
    QListWidget* m_elements;
    QListWidget* m_parts;
    QLineEdit* m_text;
    QLineEdit* m_code;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_ok;
};

// The names of the elements whose data source is not a fixed value.
QStringList VariableElementNames(const CElementList& elements);
