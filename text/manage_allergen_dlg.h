#pragma once

#include <QDialog>

class CAllergenList;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// "Manage Allergens & Exceptions": edits the allergen entries and the
// exceptions of the allergen list. Every change reaches the list at once;
// nothing here writes the definition file.
class ManageAllergenDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kTemplateId = 327;
    explicit ManageAllergenDlg(QWidget* parent = nullptr, CAllergenList* list = nullptr);

    void OnAllergenEdited();
    void OnAllergenSelection();
    void OnAddAllergen();
    void OnRemoveAllergens();
    void OnExceptionEdited();
    void OnExceptionSelection();
    void OnAddException();
    void OnRemoveExceptions();
    void OnUpdate();
    void OnRemoveAll();

    QLineEdit* AllergenEdit() const { return m_allergenEdit; }
    QListWidget* AllergenListBox() const { return m_allergens; }
    QPushButton* AddAllergenButton() const { return m_addAllergen; }
    QPushButton* RemoveAllergenButton() const { return m_removeAllergen; }
    QPushButton* UpdateButton() const { return m_update; }
    QLineEdit* ExceptionEdit() const { return m_exceptionEdit; }
    QListWidget* ExceptionListBox() const { return m_exceptions; }
    QPushButton* AddExceptionButton() const { return m_addException; }
    QPushButton* RemoveExceptionButton() const { return m_removeException; }
    QLabel* MessageText() const { return m_message; }

private:
    // The search of the typing rule: selects the row of the same text (case
    // ignored) and tells whether there was one.
    bool selectTyped(QListWidget* list, const QString& text);
    void selectionRule(QListWidget* list, QLineEdit* edit, QPushButton* add, QPushButton* remove,
                       QPushButton* update);
    void addRow(QListWidget* list, const QString& text);
    void fill();

    CAllergenList* m_list;
    QLineEdit* m_allergenEdit = nullptr;
    QListWidget* m_allergens = nullptr;
    QPushButton* m_addAllergen = nullptr;
    QPushButton* m_removeAllergen = nullptr;
    QPushButton* m_update = nullptr;
    QPushButton* m_removeAll = nullptr;
    QLineEdit* m_exceptionEdit = nullptr;
    QListWidget* m_exceptions = nullptr;
    QPushButton* m_addException = nullptr;
    QPushButton* m_removeException = nullptr;
    QLabel* m_message = nullptr;
};
