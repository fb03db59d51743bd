/*
 * Asks for the manager's password and slows down repeated wrong attempts. The OK button leads to
 * accept(), which checks the typed text against up to two stored forms and either closes the
 * dialog or records a failure in m_backoff. From then on m_wait calls UpdateOk() until m_backoff
 * is ready again, so the button's state follows the back-off and is never decided on its own.
 */
#include "login_dlg.h"

#include "platform/admin_store.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/window_title.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

CLoginDlg::CLoginDlg(const QString& appName, const QString& managerPassword,
                     const QString& masterPassword, platform::LogonBackoff::Clock clock,
                     QWidget* parent)
    : QDialog(parent), m_managerPassword(managerPassword), m_masterPassword(masterPassword),
      m_backoff(std::move(clock))
{
    setObjectName(QStringLiteral("CLoginDlg"));
    setWindowTitle(tr("%1 Login").arg(appName));

    m_userName = new QLineEdit(this);
    m_userName->setObjectName(QStringLiteral("UserName"));
    m_userName->setReadOnly(true);
    // The name is for display: accept() looks at the password alone.
    m_userName->setText(platform::StringTable::text(admin_msg::kManager));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);

    auto* nameLabel = new QLabel(tr("&User Name"), this);
    nameLabel->setBuddy(m_userName);
    auto* passwordLabel = new QLabel(tr("&Password"), this);
    passwordLabel->setBuddy(m_password);
    auto* form = new QFormLayout;
    form->addRow(nameLabel, m_userName);
    form->addRow(passwordLabel, m_password);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(tr("OK"));
    m_ok->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CLoginDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CLoginDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    platform::FitTitle(this);
    m_password->setFocus();

    // While OK is refused the button is greyed; this looks again now and then.
    m_wait = new QTimer(this);
    // Only the interval is set here; accept() starts the timer after a wrong password.
    m_wait->setInterval(100);
    connect(m_wait, &QTimer::timeout, this, &CLoginDlg::UpdateOk);
}

CLoginDlg::~CLoginDlg() = default;

void CLoginDlg::UpdateOk()
{
    const bool ready = m_backoff.ready();
    m_ok->setEnabled(ready);
    // Nothing is left to watch once OK is back, so the timer rests until the next failure.
    if (ready)
        m_wait->stop();
}

void CLoginDlg::accept()
{
    // accept() is public and can be called while the button is greyed, so the wait is enforced
    // here too.
    if (!m_backoff.ready())
        return; // still waiting after a wrong password
    const QString typed = m_password->text();
    // The master password is tried only if the manager's does not match, and an empty one is never
    // handed to verifyPassword().
    const bool right = platform::AdminStore::verifyPassword(m_managerPassword, typed) ||
                       (!m_masterPassword.isEmpty() &&
                        platform::AdminStore::verifyPassword(m_masterPassword, typed));
    if (right) {
        m_backoff.succeeded();
        m_password->clear();
        QDialog::accept();
        return;
    }
    // The pause runs from when the message is closed, so reading it gains no time.
    platform::ShowMessage(admin_msg::kInvalidPassword, platform::MB_OK);
    m_backoff.failed();
    m_password->clear();
    m_password->setFocus();
    // Greys OK at once instead of at the first tick, 100 ms later. The timer is started afterwards
    // and runs until UpdateOk() finds the wait over.
    UpdateOk();
    m_wait->start();
}
