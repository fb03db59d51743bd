#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>

class CDatabaseLink;
class CFilterList;
class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The "Filter" page of the Advanced Filter sheet: a whole SQL statement
// composed from field names, operator buttons and quoted values, applied to
// the link it was given and kept under a name in the filter list. The page
// changes the link only on Apply.
class CFilterPage2 : public QWidget
{
    Q_OBJECT
public:
    CFilterPage2(CDatabaseLink& link, CFilterList& filters, QWidget* parent = nullptr);

    // One operator button: its caption, the text it inserts and whether the
    // focus then goes to the Value box.
    struct Operator
    {
        const char* caption;
        const char* text;
        bool focusValue;
    };
    static const Operator kOperators[23];

    // Fills the lists and sets the buttons as the page opens.
    void OnInitDialog();
    // Takes the statement from the link; every time the page is shown.
    void OnSetActive();

    void InsertIntoStatement(const QString& text);
    void OnSelChangeField();
    void OnAddValue();
    void OnChangeValue();
    void OnChangeStatement();
    void OnApply();
    void OnClear();
    void OnSelChangeFilterName();
    void OnEditChangeFilterName();
    void OnAddFilter();
    void OnRemoveFilter();

    const QString& Statement() const { return m_statement; }
    int LastFieldType() const { return m_lastFieldType; }

    QListWidget* FieldList() const { return m_fields; }
    QPlainTextEdit* ValueBox() const { return m_value; }
    QPlainTextEdit* StatementBox() const { return m_statementBox; }
    QPushButton* AddValueButton() const { return m_addValue; }
    QPushButton* ClearButton() const { return m_clear; }
    QPushButton* ApplyButton() const { return m_apply; }
    QComboBox* FilterNameCombo() const { return m_filterName; }
    QPushButton* AddFilterButton() const { return m_addFilter; }
    QPushButton* RemoveFilterButton() const { return m_removeFilter; }
    // The operator button of that caption; nullptr when none.
    QPushButton* OperatorButton(const QString& caption) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showStatement();
    void setFilterButtons(bool add, bool remove);
    void clearFilterSelection();

    CDatabaseLink& m_link;
    CFilterList& m_filters;
    QString m_statement;
    int m_lastFieldType = -1;
    // Set while the page itself changes a box, so that only typing counts.
    bool m_updating = false;

    QListWidget* m_fields;
    QPlainTextEdit* m_value;
    QPushButton* m_addValue;
    QPlainTextEdit* m_statementBox;
    QPushButton* m_clear;
    QPushButton* m_apply;
    QComboBox* m_filterName;
    QPushButton* m_addFilter;
    QPushButton* m_removeFilter;
};

// The "Advanced Filter" sheet: its pages as tabs and a Close button, no
// Apply Now; closing undoes nothing a page applied.
class CAdvancedFilterSheet : public QDialog
{
    Q_OBJECT
public:
    explicit CAdvancedFilterSheet(QWidget* parent = nullptr);
    // The sheet takes ownership of the page.
    void AddPage(QWidget* page, const QString& title);
    QTabWidget* Tabs() const { return m_tabs; }

private:
    QTabWidget* m_tabs;
};
