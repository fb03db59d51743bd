#pragma once

#include "platform/logon_backoff.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTimer;

// The administration program's log-on: only the manager (user 0) may
// administer, so the dialog asks for the manager's password alone. The
// password is compared exactly with the stored hash, or with the
// installation's master password when it has one. After each wrong password
// OK is refused for a while (platform::LogonBackoff).
class CLoginDlg : public QDialog
{
    Q_OBJECT

public:
    // managerPassword and masterPassword are stored forms (hashes);
    // masterPassword is empty when the installation has none.
    CLoginDlg(const QString& appName, const QString& managerPassword, const QString& masterPassword,
              platform::LogonBackoff::Clock clock = {}, QWidget* parent = nullptr);
    ~CLoginDlg() override;

    // Closes with OK when the password is right; otherwise shows "Invalid
    // password.", empties the field and stays open, OK refused for a while.
    void accept() override;

    QLineEdit* UserNameEdit() const { return m_userName; }
    QLineEdit* PasswordEdit() const { return m_password; }
    QPushButton* OkButton() const { return m_ok; }
    const platform::LogonBackoff& Backoff() const { return m_backoff; }

private:
    void UpdateOk();

    QString m_managerPassword;
    QString m_masterPassword;
    platform::LogonBackoff m_backoff;
    QLineEdit* m_userName;
    QLineEdit* m_password;
    QPushButton* m_ok;
    QTimer* m_wait;
};
