#pragma once

#include "app/access_control.h"
#include "platform/logon_backoff.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTimer;

// The log-on dialog of the label programs: a user name and a password,
// checked against the user list of the administration store. After a wrong
// password OK is refused for a while, longer with every further one.
class CAccessDlg : public QDialog
{
    Q_OBJECT

public:
    // clock: the back-off's clock (tests move it by hand); none: the process's.
    CAccessDlg(const UserArray& users, bool allowPrintOnly, QWidget* parent = nullptr,
               platform::LogonBackoff::Clock clock = {});
    ~CAccessDlg() override;

    // Checks the typed name and password; closes with OK when they are
    // accepted, otherwise says why and stays open.
    void accept() override;

    QString m_strUserName;                   // as typed, when OK was last pressed
    bool m_bShutDown = false;                // Cancel reads "Shut Down"
    const tagUSERPROFILE* m_pUser = nullptr; // the user found, after OK

    QLineEdit* UserNameEdit() const { return m_userName; }
    QLineEdit* PasswordEdit() const { return m_password; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    const platform::LogonBackoff& Backoff() const { return m_backoff; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    const UserArray& m_users;
    bool m_allowPrintOnly;
    QLineEdit* m_userName;
    QLineEdit* m_password;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    platform::LogonBackoff m_backoff;
    // Looks again now and then whether OK may be pressed.
    QTimer* m_wait;
};
