#pragma once

#include <QDialog>

class CSpellCheck;
class QLineEdit;
class QListWidget;
class QPushButton;

// "Spelling: Unknown Word": shows the word the check stopped at and its
// suggestions; the user ignores it, changes it or adds it to the user
// dictionary, and the check goes on until the text is done (OK), an error
// ends it or the user cancels.
class CMisspellDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kTemplateId = 204;
    explicit CMisspellDlg(QWidget* parent = nullptr);

    // Makes every spell-checking host run this dialog for an unknown word.
    static void Install();

    void OnInitDialog();
    void OnSuggestion();
    void OnIgnore();
    void OnIgnoreAll();
    void OnChange();
    void OnChangeAll();
    void OnAddToDictionary();
    void OnHelp();
    // Continues after a change or after ignoring the word, by the flag, and
    // applies the result rule; nothing calls it.
    void Continue(bool afterChange);

    CSpellCheck* m_pSpellCheck = nullptr;

    QLineEdit* NotFoundEdit() const { return m_notFound; }
    QLineEdit* ChangeToEdit() const { return m_changeTo; }
    QListWidget* SuggestionList() const { return m_suggestions; }
    QPushButton* Button(int id) const;

private:
    // Fills the controls from the control's current word.
    void refill();
    // Ends the dialog or shows the next word, by the result of a continue.
    void resultRule(int code);

    QLineEdit* m_notFound = nullptr;
    QLineEdit* m_changeTo = nullptr;
    QListWidget* m_suggestions = nullptr;
};
