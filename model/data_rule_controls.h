#pragma once

class CElement;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;

// The data-rule controls of a form: filtering with its allowed characters,
// coercion, prefix and suffix, the length rule with its limit, truncation,
// padding and the pad character. Every form that shows the rules builds
// them here, one way; the form connects them and writes the element.
class CDataRuleControls
{
public:
    // The controls, for the host's tests.
    QComboBox* FilterCombo() const { return m_filter; }
    QLabel* AllowLabel() const { return m_allowLabel; }
    QLineEdit* AllowEdit() const { return m_allow; }
    QComboBox* CoercionCombo() const { return m_coercion; }
    QLineEdit* PrefixEdit() const { return m_prefix; }
    QLineEdit* SuffixEdit() const { return m_suffix; }
    QComboBox* LengthCombo() const { return m_length; }
    QLabel* AtLabel() const { return m_atLabel; }
    QLineEdit* AtEdit() const { return m_at; }
    QComboBox* TruncateCombo() const { return m_truncate; }
    QComboBox* PadCombo() const { return m_pad; }
    QLabel* UsingLabel() const { return m_usingLabel; }
    QLineEdit* UsingEdit() const { return m_using; }

protected:
    CDataRuleControls() = default;
    ~CDataRuleControls() = default;

    // The rows in a grid from row on, a caption beside each control; row
    // ends past the last. The filter list offers "Number" when numberFilter.
    void AddDataRuleRows(QGridLayout* grid, int& row, bool numberFilter);
    // The controls from the element's rules. Without a length rule the limit
    // box offers the length of the data as it stands.
    void FillDataRules(const CElement& e);
    // Enables, shows and labels the controls. Fixed data takes no rules: the
    // lists and boxes show none (the element keeps its own). The length rule
    // and its limit are open only with lengthRules.
    void ShowDataRules(bool fixed, bool lengthRules);
    // A length rule that cannot truncate or pad resets that side in the
    // element and on its list, so that an old value does not act again under
    // a later rule.
    void DropUnusedSides(CElement& e, int rule);

    QComboBox* m_filter = nullptr;
    QLabel* m_allowLabel = nullptr;
    QLineEdit* m_allow = nullptr;
    QComboBox* m_coercion = nullptr;
    QLineEdit* m_prefix = nullptr;
    QLineEdit* m_suffix = nullptr;
    QComboBox* m_length = nullptr;
    QLabel* m_atLabel = nullptr;
    QLineEdit* m_at = nullptr;
    QComboBox* m_truncate = nullptr;
    QComboBox* m_pad = nullptr;
    QLabel* m_usingLabel = nullptr;
    QLineEdit* m_using = nullptr;
};
