#pragma once

#include <QDialog>

class QPlainTextEdit;

// "Edit Text": long data in a multi-line edit in which Enter is a line
// break. The caller sets Text (and ReadOnly for data that may not change)
// and reads Text back after OK.
class CEditDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CEditDialog(QWidget* parent = nullptr);
    ~CEditDialog() override;

    QString Text;
    int ReadOnly = 0;

    // Fills the edit with Text; disables it when ReadOnly is set.
    bool OnInitDialog();

    QPlainTextEdit* TextEdit() const { return m_edit; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* m_edit = nullptr;
    bool m_initialised = false;
};
