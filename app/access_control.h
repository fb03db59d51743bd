#pragma once

#include <QString>

#include <memory>
#include <vector>

class QWidget;

namespace platform {
class AdminStore;
}

// One user who may log on, as the administration program keeps the list.
struct tagUSERPROFILE
{
    QString name;     // log-on name
    QString password; // the stored form: a salted hash (or an old store's plain text)
    int access = 0;   // AccessLevel
};

// Access levels of tagUSERPROFILE::access.
enum AccessLevel : int
{
    AccessAll = 0, // the manager, user 0
    AccessDesignAndPrint = 1,
    AccessPrintOnly = 2, // only the print station lets these users in
};

using UserArray = std::vector<std::unique_ptr<tagUSERPROFILE>>;

// The users of the label programs and who is logged on. The list is read
// once from the administration store, which the label programs never write.
class CAccessControl
{
public:
    // Outcome of checking a typed name and password against the list.
    enum class Check
    {
        Accepted,
        UnknownUser,
        InvalidPassword,
        NoAccessRights
    };

    CAccessControl();
    ~CAccessControl();
    CAccessControl(const CAccessControl&) = delete;
    CAccessControl& operator=(const CAccessControl&) = delete;

    // Reads the access-control flag and User0, User1, ... up to the first
    // missing one. A store that exists but cannot be read, or that says
    // access is on and holds no complete user, turns access control on with
    // nobody able to log on (StoreError() says why). The first form reads
    // the store the label programs obey (AdminStore::ForLabelPrograms): a
    // missing system store whose folders others could change locks too.
    void LoadUsers();
    void LoadUsers(const platform::AdminStore& store);

    // TRUE at once when access control is off. Otherwise runs the log-on
    // dialog (Cancel reads "Shut Down" with shutDown set): OK makes the user
    // found the current user and returns true; Cancel returns false and
    // leaves the current user as it was.
    bool LogOn(bool shutDown, QWidget* parent = nullptr);

    // The current user's name; empty when nobody has logged on.
    QString GetUserName() const;

    bool IsAccessControlOn() const { return m_accessControl != 0; }
    // The message naming the administration store and why it cannot be read;
    // empty when it was read.
    const QString& StoreError() const { return m_storeError; }
    const UserArray& Users() const { return m_users; }
    const tagUSERPROFILE* CurrentUser() const { return m_currentUser; }

    // The print station lets users of level 2 (Print Only) in; the designer
    // does not. Set once at start-up by the edition.
    void SetAllowPrintOnly(bool allow) { m_allowPrintOnly = allow; }
    bool AllowPrintOnly() const { return m_allowPrintOnly; }

    // The first user whose name equals `name` ignoring case decides: its
    // password must match exactly and its level must be let in. `found` gets
    // that user when the check is accepted.
    static Check CheckUser(const UserArray& users, const QString& name, const QString& password,
                           bool allowPrintOnly, const tagUSERPROFILE** found = nullptr);

private:
    int m_accessControl = 0;
    UserArray m_users;
    const tagUSERPROFILE* m_currentUser = nullptr;
    bool m_allowPrintOnly = false;
    QString m_storeError;
};

extern CAccessControl theAccessControl;
