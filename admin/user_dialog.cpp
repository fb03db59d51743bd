/*
 * Builds the form for one user record and, on OK, checks it and writes it back. The constructor
 * fills the access list and then strips it down to the levels this record may have, so accept()
 * can take the level without testing it. accept() works on local copies and leaves the dialog open
 * at the first failed check. The record is a reference to the caller's object and changes only at
 * the very end, so Cancel or a refused OK leaves it untouched.
 */
#include "user_dialog.h"

#include "admin/password_dlg.h"
#include "platform/admin_store.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CUserDialog::CUserDialog(QWidget* parent, const CUserList& list, tagUSERPROFILE& record, bool isNew)
    : QDialog(parent), m_list(list), m_record(record), m_isNew(isNew)
{
    setObjectName(QStringLiteral("CUserDialog"));
    // Kept as a replaceable function, so a caller can supply the confirmation without a second
    // modal dialog; accept() only needs the text back.
    confirmPassword = [](QWidget* owner) {
        CPasswordDlg dlg(owner);
        dlg.exec();
        return dlg.m_strPassword;
    };

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("UserName"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_access = new QComboBox(this);
    m_access->setObjectName(QStringLiteral("AccessLevel"));
    auto* form = new QFormLayout;
    auto* nameLabel = new QLabel(tr("&User Name"), this);
    nameLabel->setBuddy(m_name);
    auto* passwordLabel = new QLabel(tr("&Password"), this);
    passwordLabel->setBuddy(m_password);
    auto* accessLabel = new QLabel(tr("&Access Level"), this);
    accessLabel->setBuddy(m_access);
    form->addRow(nameLabel, m_name);
    form->addRow(passwordLabel, m_password);
    form->addRow(accessLabel, m_access);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(tr("OK"));
    ok->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    // accept() is virtual, so OK runs the checks below before the dialog can close.
    connect(buttons, &QDialogButtonBox::accepted, this, &CUserDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CUserDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // The level travels as item data because rows are removed below: once row 0 is gone, level 1
    // sits in row 0, and a row number no longer equals a level.
    for (int level = AccessAll; level <= AccessPrintOnly; ++level)
        m_access->addItem(AccessLevelText(level), level);

    // The manager is recognised by address, not by name or level. The caller must therefore pass
    // the very record held in the list; a copy of it would be treated as an ordinary user.
    const bool manager = !isNew && list.GetSize() > 0 && list.GetAt(0) == &record;
    if (isNew) {
        m_access->removeItem(0);
        m_access->setCurrentIndex(m_access->findData(int(AccessPrintOnly)));
        setWindowTitle(platform::StringTable::text(admin_msg::kNewUser));
        m_name->setFocus();
    } else {
        m_name->setText(record.name);
        m_name->setReadOnly(true);
        if (manager) {
            // Removed from the bottom up, because each removal shifts the rows after it. Taking
            // row 1 first would move Print Only to row 1, and removing row 2 would then do
            // nothing.
            m_access->removeItem(2);
            m_access->removeItem(1);
            m_access->setCurrentIndex(0);
        } else {
            m_access->removeItem(0);
            // Level 0 (only ever the manager's) shows the next level down, an
            // unknown level the lowest; OK stores what is shown.
            const bool designs =
                record.access == AccessAll || record.access == AccessDesignAndPrint;
            // Level 1 shows as 1 and a stored level 7 shows as 2.
            const int shown = designs ? int(AccessDesignAndPrint) : int(AccessPrintOnly);
            m_access->setCurrentIndex(m_access->findData(shown));
        }
        setWindowTitle(platform::StringTable::text(admin_msg::kUserEdit));
        m_password->setFocus();
    }
}

void CUserDialog::accept()
{
    // In edit mode the name is kept exactly as stored; the trimming, length and duplicate tests
    // below are for new users only.
    QString name = m_record.name;
    if (m_isNew) {
        name = m_name->text().trimmed();
        // The limit counts UTF-8 bytes, not characters, so a name with accented letters reaches it
        // sooner: "é" takes two bytes.
        if (name.isEmpty() || name.toUtf8().size() > platform::AdminStore::kMaxTextBytes) {
            platform::ShowMessage(admin_msg::kInvalidUserName, platform::MB_ICONWARNING);
            m_name->setFocus();
            return;
        }
        for (int n = 0; n < m_list.GetSize(); ++n) {
            // Letter case is ignored because the log-on picks the first user whose name matches
            // that way. With "Anna" in the list, a later "ANNA" could never be reached.
            if (m_list.GetAt(n)->name.compare(name, Qt::CaseInsensitive) == 0) {
                platform::ShowMessage(admin_msg::kDuplicateUserName, platform::MB_ICONWARNING);
                m_name->selectAll();
                m_name->setFocus();
                return;
            }
        }
    }
    // A new user's password is always confirmed, even an empty one; in edit
    // mode an empty field keeps the stored password.
    const QString typed = m_password->text();
    QString password = m_record.password;
    if (m_isNew || !typed.isEmpty()) {
        // The confirmation compares as the log-on does: letter case ignored.
        if (confirmPassword(this).toCaseFolded() != typed.toCaseFolded()) {
            platform::ShowMessage(admin_msg::kPasswordsDiffer, platform::MB_ICONWARNING);
            m_password->clear();
            m_password->setFocus();
            return;
        }
        // The hash is made from the first field, not from the confirmation: "Secret" confirmed as
        // "SECRET" passes, and "Secret" is what gets hashed.
        password = platform::AdminStore::hashPassword(typed);
        // A password that cannot be hashed is never stored as one nobody can
        // log on with: the user would be locked out without a word.
        if (password == platform::AdminStore::unusablePassword()) {
            const QString why = platform::AdminStore::passwordHashingError();
            platform::ShowMessageText(
                why.isEmpty() ? tr("The password cannot be stored: it could not be hashed.")
                              : tr("The password cannot be stored: %1").arg(why),
                platform::MB_ICONERROR);
            m_password->clear();
            m_password->setFocus();
            return;
        }
    }
    // Every check has passed, so the three fields change together and the record is never left
    // half edited.
    m_record.name = name;
    m_record.password = password;
    m_record.access = m_access->currentData().toInt();
    m_password->clear();
    QDialog::accept();
}
