#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Asks for a new password a second time (dialog "Confirm Password"). It has
// no Cancel button; Escape closes it with the text left empty.
class CPasswordDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CPasswordDlg(QWidget* parent = nullptr);

    void accept() override;

    QString m_strPassword; // the confirmation, stored by OK only

    QLineEdit* PasswordEdit() const { return m_password; }

private:
    QLineEdit* m_password;
};
