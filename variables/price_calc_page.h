#pragma once

#include "variables/variable.h"

#include <QWizardPage>

class CPriceCalculation;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The "Calculation Type" page: the five calculations, each with a picture,
// and the chosen one's description.
class CPriceCalcPage1 : public QWizardPage
{
    Q_OBJECT
public:
    explicit CPriceCalcPage1(CPriceCalculation* variable, QWidget* parent = nullptr);

    QRadioButton* TypeButton(int type) const { return m_buttons[type]; }
    QLabel* Description() const { return m_description; }

private:
    void OnType(int type);

    CPriceCalculation* m_variable;
    QRadioButton* m_buttons[5];
    QLabel* m_description;
};

// The "Input" page of one source (index 0 or 1): a fixed value, a value typed
// at print time, a database field or another element.
class CPriceCalcPage2 : public QWizardPage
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

    CPriceCalcPage2(CPriceCalculation* variable, int index, const VariableContext& label,
                    QWidget* parent = nullptr);

    // Activation: the description of the source for the current type.
    void initializePage() override;
    // Leaving the page: false after 63146 (no fixed value) or 63087 (a
    // circular data path), and when a list choice has nothing selected.
    bool OnKillActive();
    bool validatePage() override { return OnKillActive(); }

    // What clicking a choice's button does.
    void Choose(int choice);
    int Chosen() const;
    QRadioButton* ChoiceButton(int choice) const { return m_buttons[choice]; }
    QLineEdit* ValueBox() const { return m_value; }
    QLineEdit* PromptBox() const { return m_prompt; }
    QComboBox* FieldList() const { return m_fields; }
    QComboBox* ElementList() const { return m_elements; }
    QLabel* Description() const { return m_description; }

private:
    void UpdateDescription();
    void FillFields();
    bool FieldsAvailable() const;
    void Enable(int choice);

    CPriceCalculation* m_variable;
    int m_index;
    const VariableContext m_label;
    QRadioButton* m_buttons[4];
    QLineEdit* m_value;
    QLineEdit* m_prompt;
    QComboBox* m_fields;
    QComboBox* m_elements;
    QLabel* m_description;
};

// The "Rounding" page: the step and whether to round to the nearest step.
class CPriceCalcPage3 : public QWizardPage
{
    Q_OBJECT
public:
    explicit CPriceCalcPage3(CPriceCalculation* variable, QWidget* parent = nullptr);

    void initializePage() override;
    // Leaving the page: stores the step, within its limits, and the rounding.
    bool OnKillActive();
    bool validatePage() override { return OnKillActive(); }

    QLineEdit* StepBox() const { return m_step; }
    QLabel* CurrencyLabel() const { return m_currency; }
    QLabel* PercentLabel() const { return m_percent; }
    QCheckBox* RoundDownCheck() const { return m_down; }

private:
    void ShowUnit();

    CPriceCalculation* m_variable;
    QLineEdit* m_step;
    QLabel* m_currency;
    QLabel* m_percent;
    QCheckBox* m_down;
};

// Installs the wizard and the "Price Calculation Properties" sheet as the
// price calculation's editor.
void InstallPriceCalculationPages();
