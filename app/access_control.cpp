/*
 * Holds the users copied from the administration store and decides who may log on. LoadUsers() has
 * to run before LogOn(), which hands the list to the log-on dialog; the dialog in turn calls
 * CheckUser() for each attempt. The current user is a plain pointer into the loaded list, so it
 * lasts only until the next load.
 */
#include "app/access_control.h"

#include "app/access_dlg.h"
#include "platform/admin_store.h"
#include "platform/messages.h"

CAccessControl theAccessControl;

CAccessControl::CAccessControl() = default;
CAccessControl::~CAccessControl() = default;

void CAccessControl::LoadUsers()
{
    const platform::AdminStore store(platform::AdminStore::ForLabelPrograms);
    LoadUsers(store);
}

void CAccessControl::LoadUsers(const platform::AdminStore& store)
{
    // Dropped before the list is cleared, since it points at one of the entries about to be
    // destroyed.
    m_currentUser = nullptr;
    m_users.clear();
    m_storeError.clear();
    m_accessControl = store.accessFlag();
    if (!store.isReadable()) {
        m_storeError = store.unreadableMessage();
        return; // on, with nobody who can log on
    }
    for (const platform::AdminUser& u : store.users()) {
        auto user = std::make_unique<tagUSERPROFILE>();
        user->name = u.name;
        user->password = u.password;
        user->access = u.access;
        m_users.push_back(std::move(user));
    }
}

bool CAccessControl::LogOn(bool shutDown, QWidget* parent)
{
    // No user is chosen on this path, so GetUserName() can be empty although the log-on succeeded.
    if (m_accessControl == 0)
        return true;
    if (!m_storeError.isEmpty()) {
        platform::ShowMessageText(m_storeError, platform::MB_OK | platform::MB_ICONERROR);
        return false;
    }
    CAccessDlg dlg(m_users, m_allowPrintOnly, parent);
    dlg.m_bShutDown = shutDown;
    if (dlg.exec() != QDialog::Accepted || !dlg.m_pUser)
        return false;
    m_currentUser = dlg.m_pUser;
    return true;
}

QString CAccessControl::GetUserName() const
{
    return m_currentUser ? m_currentUser->name : QString();
}

CAccessControl::Check CAccessControl::CheckUser(const UserArray& users, const QString& name,
                                                const QString& password, bool allowPrintOnly,
                                                const tagUSERPROFILE** found)
{
    const tagUSERPROFILE* user = nullptr;
    for (const auto& u : users) {
        if (u->name.compare(name, Qt::CaseInsensitive) == 0) {
            user = u.get();
            break;
        }
    }
    if (!user)
        return Check::UnknownUser;
    // Tested before the level, so the answer about missing rights goes only to someone who knew
    // the password.
    if (!platform::AdminStore::verifyPassword(user->password, password))
        return Check::InvalidPassword;
    // With allowPrintOnly false, level 1 passes and level 2 is refused; level 3 is refused by the
    // next test either way.
    if (user->access == AccessPrintOnly && !allowPrintOnly)
        return Check::NoAccessRights;
    if (user->access < AccessAll || user->access > AccessPrintOnly)
        return Check::NoAccessRights; // a level this program does not know lets nobody in
    if (found)
        *found = user;
    return Check::Accepted;
}
