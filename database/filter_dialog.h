#pragma once

#include "database/record_selection.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The compound "Filter" dialog: a Like condition on up to three fields,
// tried on the dialog's own copy of the link, with the number of records it
// generates. On OK the caller gives the document's link Statement().
class CFilterDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kRows = 3;

    explicit CFilterDialog(const CDatabaseLink& link, QWidget* parent = nullptr);

    void OnChangeData();
    void OnApply();
    void OnReset();

    int Count() const { return m_session.Count(); }
    QString Statement() const { return m_session.Statement(); }

    QComboBox* FieldCombo(int row) const { return m_fields[row]; }
    QLineEdit* DataBox(int row) const { return m_data[row]; }
    QPushButton* ApplyButton() const { return m_apply; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* ResetButton() const { return m_reset; }
    QLabel* CountText() const { return m_count; }

private:
    QList<CompoundFilterRow> rows() const;
    void updateButtons();

    CompoundFilterSession m_session;
    QComboBox* m_fields[kRows] = {};
    QLineEdit* m_data[kRows] = {};
    QLabel* m_count = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_reset = nullptr;
};
