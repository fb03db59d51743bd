/*
 * Carries the administration settings between the store and the running program. Load() narrows
 * the column widths through cut() and rebuilds the user list on top of ResetToDefault(), so a
 * manager exists even when the store has no users. Save() widens the widths again and copies each
 * user out. Ranges are enforced on the way in; Save() writes the values as they stand.
 */
#include "admin_settings.h"

#include "platform/admin_store.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

namespace {

constexpr int kLevelTexts[] = {admin_msg::kAllLevel, admin_msg::kDesignAndPrintLevel,
                               admin_msg::kPrintOnlyLevel};

// Keeps the low 16 bits instead of clamping: 70000 becomes 4464 and -1 becomes 65535.
QList<quint16> cut(const QList<int>& widths)
{
    QList<quint16> out;
    for (int w : widths)
        out << quint16(w & 0xFFFF);
    return out;
}

QList<int> widen(const QList<quint16>& widths)
{
    QList<int> out;
    for (quint16 w : widths)
        out << int(w);
    return out;
}

} // namespace

void CUserList::CopyFrom(const CUserList& other)
{
    // Without this test clear() would destroy the very records about to be copied.
    if (&other == this)
        return;
    m_users.clear();
    for (const auto& user : other.m_users)
        m_users.push_back(std::make_unique<tagUSERPROFILE>(*user));
}

void CUserList::ResetToDefault()
{
    m_users.clear();
    auto manager = std::make_unique<tagUSERPROFILE>();
    manager->name = platform::StringTable::text(admin_msg::kManager);
    if (manager->name.isEmpty())
        manager->name = QStringLiteral("Manager");
    manager->access = AccessAll;
    m_users.push_back(std::move(manager));
}

void AdminSettings::Load(const platform::AdminStore& store)
{
    PrintLogMode = qBound(0, store.printLogMode(), 2);
    duration = qBound(1, store.printLogDuration(), 999);
    printLogWidths = cut(store.printLogColumns());
    printLogDatabase = store.printLogDatabase();
    printLogShared = store.isSystemStore() && !store.storedPrintLogDatabase().isEmpty();
    access = store.accessFlag();
    userWidths = cut(store.userColumns());
    // The default record has to be there first: with three stored users, n = 0 replaces it through
    // SetAt(), while n = 1 and n = 2 are appended.
    users.ResetToDefault();
    const QList<platform::AdminUser> stored = store.users();
    for (int n = 0; n < stored.size(); ++n) {
        auto user = std::make_unique<tagUSERPROFILE>();
        user->name = stored.at(n).name;
        user->password = stored.at(n).password;
        user->access = stored.at(n).access;
        if (n < users.GetSize())
            users.SetAt(n, std::move(user));
        else
            users.Add(std::move(user));
    }
}

void AdminSettings::Save(platform::AdminStore& store) const
{
    // printLogDatabase and printLogShared are left out, as they are only read from the store.
    store.setPrintLogMode(PrintLogMode);
    store.setPrintLogDuration(duration);
    store.setPrintLogColumns(widen(printLogWidths));
    store.setAccessFlag(access);
    store.setUserColumns(widen(userWidths));
    QList<platform::AdminUser> list;
    for (int n = 0; n < users.GetSize(); ++n) {
        platform::AdminUser user;
        user.name = users.GetAt(n)->name;
        user.password = users.GetAt(n)->password; // plain forms are hashed by the store
        user.access = users.GetAt(n)->access;
        list << user;
    }
    store.setUsers(list);
}

QString AccessLevelText(int level)
{
    // Keeps the index inside kLevelTexts, whose order follows AccessLevel.
    if (level < 0 || level > 2)
        return {};
    return platform::StringTable::text(kLevelTexts[level]);
}
