#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace platform {
class AdminStore;
}

// Access levels of tagUSERPROFILE::access.
enum AccessLevel : int
{
    AccessAll = 0, // the manager, user 0
    AccessDesignAndPrint = 1,
    AccessPrintOnly = 2,
};

// One user of the label programs: name, stored password form (a salted
// Argon2id hash, an old store's plain text, or empty for a new default
// manager, which is hashed when written) and access level.
struct tagUSERPROFILE
{
    QString name;
    QString password;
    int access = AccessAll;
};

// The users, each record owned by the list; user 0 is the manager.
class CUserList
{
public:
    CUserList() = default;
    CUserList(const CUserList&) = delete;
    CUserList& operator=(const CUserList&) = delete;

    // Drops this list's records and fills it with copies of other's, in order.
    void CopyFrom(const CUserList& other);
    // One record left: "Manager" (string 63007), empty password, level 0.
    void ResetToDefault();
    void RemoveAll() { m_users.clear(); }

    int GetSize() const { return int(m_users.size()); }
    tagUSERPROFILE* GetAt(int n) const { return m_users.at(size_t(n)).get(); }
    void Add(std::unique_ptr<tagUSERPROFILE> user) { m_users.push_back(std::move(user)); }
    void SetAt(int n, std::unique_ptr<tagUSERPROFILE> user)
    {
        m_users.at(size_t(n)) = std::move(user);
    }
    void RemoveAt(int n) { m_users.erase(m_users.begin() + n); }

private:
    std::vector<std::unique_ptr<tagUSERPROFILE>> m_users;
};

// The print-log modes of AdminSettings::PrintLogMode.
enum PrintLogMode : int
{
    PrintLogOff = 0,
    PrintLogContinuous = 1,
    PrintLogLastDays = 2,
};

// The administration program's settings, held for the whole run. Column
// widths are kept as the 16-bit values the store takes.
struct AdminSettings
{
    int PrintLogMode = PrintLogOff;
    int duration = 7; // days kept in PrintLogLastDays, 1..999
    int access = 0;   // nonzero: the programs ask for a log-on
    QList<quint16> printLogWidths;
    QList<quint16> userWidths;
    CUserList users;
    QString printLogDatabase;    // where the label programs keep the print log (read only)
    bool printLogShared = false; // the system store names it: opened only as itself

    AdminSettings() { users.ResetToDefault(); }

    // Reads the store: mode clamped to 0..2, duration to 1..999, widths cut to
    // 16 bits; User0 replaces the default manager, later users are appended.
    void Load(const platform::AdminStore& store);
    // Puts every setting into the store (the caller syncs it).
    void Save(platform::AdminStore& store) const;
};

// The text of an access level ("All", "Design and Print", "Print Only"),
// empty outside 0..2.
QString AccessLevelText(int level);
