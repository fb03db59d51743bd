#pragma once

#include "variables/variable.h"

#include <QWizardPage>

class CIncNumber;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The "Start Value" page of the incrementing number: a fixed start, one typed
// at print time, a serial-number counter with its next number, a database
// field or another element.
class CIncPage1 : public QWizardPage
{
    Q_OBJECT
public:
    enum Choice
    {
        choiceFixed = 0,
        choiceKeyboard = 1,
        choiceSerial = 2,
        choiceDatabase = 3,
        choiceElement = 4,
    };

    CIncPage1(CIncNumber* variable, const VariableContext& label, QWidget* parent = nullptr);

    void initializePage() override;
    // Leaving the page: false after 63099 (no fixed start), 63107 (no
    // counter name or next number) or 63087 (a circular data path).
    bool OnKillActive();
    bool validatePage() override { return OnKillActive(); }
    // Writes the serial-number counter the page was last left with into the
    // store; the editor calls it on Finish or OK only.
    void CommitCounter() const;

    // What clicking a choice's button does.
    void Choose(int choice);
    int Chosen() const;
    QRadioButton* ChoiceButton(int choice) const { return m_buttons[choice]; }
    QLineEdit* ValueBox() const { return m_value; }
    QLineEdit* PromptBox() const { return m_prompt; }
    QComboBox* CounterBox() const { return m_counter; }
    QLineEdit* NextNumberBox() const { return m_next; }
    QComboBox* FieldList() const { return m_fields; }
    QComboBox* ElementList() const { return m_elements; }

private:
    void Enable(int choice);
    void FillFields();
    void ShowCounter(const QString& name);

    CIncNumber* m_variable;
    const VariableContext m_label;
    QString m_counterName;
    QString m_counterValue;
    QRadioButton* m_buttons[5];
    QLineEdit* m_value;
    QLineEdit* m_prompt;
    QComboBox* m_counter;
    QLabel* m_nextLabel;
    QLineEdit* m_next;
    QComboBox* m_fields;
    QComboBox* m_elements;
};

// The "Increment" page: up or down by how much, every N labels or once per
// page or row, and the counting style with its custom sequence.
class CIncPage2 : public QWizardPage
{
    Q_OBJECT
public:
    explicit CIncPage2(CIncNumber* variable, QWidget* parent = nullptr);

    // Leaving the page: false after the range message for By or Every, or
    // after 63100 (a custom style without a sequence).
    bool OnKillActive();
    bool validatePage() override { return OnKillActive(); }

    QRadioButton* IncrementRadio() const { return m_increment; }
    QRadioButton* DecrementRadio() const { return m_decrement; }
    QLineEdit* ByBox() const { return m_by; }
    QLineEdit* EveryBox() const { return m_every; }
    QRadioButton* UnitRadio(int unit) const { return m_units[unit]; }
    QComboBox* StyleList() const { return m_style; }
    QLineEdit* SequenceBox() const { return m_sequence; }

private:
    void UpdateControls(QWidget* focus);

    CIncNumber* m_variable;
    QRadioButton* m_increment;
    QRadioButton* m_decrement;
    QLineEdit* m_by;
    QLineEdit* m_every;
    QRadioButton* m_units[3];
    QComboBox* m_style;
    QLabel* m_sequenceLabel;
    QLineEdit* m_sequence;
};

// The "Limit Value" page: what happens at the limit and where the limit
// comes from.
class CIncPage3 : public QWizardPage
{
    Q_OBJECT
public:
    enum Choice
    {
        choiceFixed = 0,
        choiceKeyboard = 1,
        choiceDatabase = 2,
        choiceElement = 3,
    };

    CIncPage3(CIncNumber* variable, const VariableContext& label, QWidget* parent = nullptr);

    void initializePage() override;
    // Leaving the page: false after 63101 (no fixed limit) or 63087.
    bool OnKillActive();
    bool validatePage() override { return OnKillActive(); }

    void Choose(int choice);
    int Chosen() const;
    QComboBox* ActionList() const { return m_action; }
    QRadioButton* ChoiceButton(int choice) const { return m_buttons[choice]; }
    QLineEdit* ValueBox() const { return m_value; }
    QLineEdit* PromptBox() const { return m_prompt; }
    QComboBox* FieldList() const { return m_fields; }
    QComboBox* ElementList() const { return m_elements; }

private:
    void UpdateControls(bool focus);
    void FillFields();

    CIncNumber* m_variable;
    const VariableContext m_label;
    int m_choice = choiceFixed;
    QComboBox* m_action;
    QRadioButton* m_buttons[4];
    QLineEdit* m_value;
    QLineEdit* m_prompt;
    QComboBox* m_fields;
    QComboBox* m_elements;
};

// Installs the wizard and the "Incrementing Number Properties" sheet as the
// incrementing number's editor.
void InstallIncNumberPages();
