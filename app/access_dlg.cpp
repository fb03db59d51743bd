/*
 * Runs log-on attempts until one is accepted or the user cancels. accept() passes the typed text
 * to CAccessControl::CheckUser() and either closes with the user found or clears fields for
 * another try. A wrong password starts the back-off, and a timer then polls it to enable OK again.
 * The user list is held by reference and the result points into it, so the list must outlive both.
 */
#include "app/access_dlg.h"

#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

CAccessDlg::CAccessDlg(const UserArray& users, bool allowPrintOnly, QWidget* parent,
                       platform::LogonBackoff::Clock clock)
    : QDialog(parent), m_users(users), m_allowPrintOnly(allowPrintOnly), m_backoff(std::move(clock))
{
    setWindowTitle(tr("User Login"));
    setObjectName(QStringLiteral("CAccessDlg"));

    m_userName = new QLineEdit(this);
    m_userName->setObjectName(QStringLiteral("UserName"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);

    auto* form = new QFormLayout;
    auto* nameLabel = new QLabel(tr("&User Name"), this);
    nameLabel->setBuddy(m_userName);
    auto* passwordLabel = new QLabel(tr("&Password"), this);
    passwordLabel->setBuddy(m_password);
    form->addRow(nameLabel, m_userName);
    form->addRow(passwordLabel, m_password);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(tr("OK"));
    m_ok->setDefault(true);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    m_cancel->setText(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CAccessDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAccessDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    m_userName->setFocus();

    // Runs only after a wrong password. Each tick, ten a second, copies the back-off's state to
    // the OK button, and the first tick that finds it ready stops the timer.
    m_wait = new QTimer(this);
    m_wait->setInterval(100);
    connect(m_wait, &QTimer::timeout, this, [this] {
        const bool ready = m_backoff.ready();
        m_ok->setEnabled(ready);
        if (ready)
            m_wait->stop();
    });
}

CAccessDlg::~CAccessDlg() = default;

void CAccessDlg::showEvent(QShowEvent* event)
{
    // Done on showing, not in the constructor, because the caller sets m_bShutDown after the
    // dialog is built.
    if (m_bShutDown)
        m_cancel->setText(platform::StringTable::text(msg::kShutDown));
    QDialog::showEvent(event);
}

void CAccessDlg::accept()
{
    // Tested here as well as through the disabled button, because accept() can be called without a
    // click on OK.
    if (!m_backoff.ready())
        return; // still waiting after a wrong password
    m_strUserName = m_userName->text();
    // CheckUser() sets this only for an accepted log-on, so m_pUser never receives a user who was
    // refused.
    const tagUSERPROFILE* found = nullptr;
    const auto result = CAccessControl::CheckUser(m_users, m_strUserName, m_password->text(),
                                                  m_allowPrintOnly, &found);
    switch (result) {
    case CAccessControl::Check::Accepted:
        m_backoff.succeeded();
        m_password->clear();
        m_pUser = found;
        QDialog::accept();
        return;
    case CAccessControl::Check::UnknownUser:
        platform::ShowMessage(msg::kUnknownUser, platform::MB_OK);
        // Both fields are emptied because the name itself has to be typed again; after a wrong
        // password the name stays and only the password is cleared.
        m_userName->clear();
        m_password->clear();
        m_userName->setFocus();
        return;
    case CAccessControl::Check::InvalidPassword:
        // The pause runs from when the message is closed, so reading it gains no time.
        platform::ShowMessage(msg::kInvalidPassword, platform::MB_OK);
        m_backoff.failed();
        m_password->clear();
        m_password->setFocus();
        // Updates the button at once, without waiting up to 100 ms for the first tick.
        m_ok->setEnabled(m_backoff.ready());
        m_wait->start();
        return;
    case CAccessControl::Check::NoAccessRights:
        platform::ShowMessage(msg::kNoAccessRights, platform::MB_ICONERROR);
        m_userName->clear();
        m_password->clear();
        m_userName->setFocus();
        return;
    }
}
