#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace platform {

class Profile;

// One user of the label programs as the administration store keeps it.
// `password` is the stored form: a salted Argon2id hash string, or, in a
// store written before hashing, the password itself (compared ignoring letter
// case, and replaced by its hash on the next write) when it holds no '$'.
struct AdminUser
{
    QString name;
    QString password;
    // 0 all (the manager, user 0), 1 design and print, 2 print only; kNoLevel when the
    // entry is incomplete (that user cannot log on).
    int access = 0;
    static constexpr int kNoLevel = -1;

    // Replaces the stored form with a fresh hash of `plain` (case-folded).
    void setPassword(const QString& plain);
    // True when `typed` is this user's password, ignoring letter case.
    bool checkPassword(const QString& typed) const;
};

// The administration store shared by the label programs (which only read it)
// and the administration program (which writes it). An INI file at
// Profile::adminFile() with these sections:
//
//   [Users]            access   nonzero: the programs ask for a log-on
//                      Col%d    users grid column widths (administration only)
//   [Users/User%d]     name, password (hash), access   for 0, 1, 2, ... without gaps
//   [Print%20Logging]  mode, duration, Col%d, Database (path of the print-log database)
//
// Values are returned raw; range clamps belong to their users.
class AdminStore
{
public:
    // Opens the store at `path`; the default is Profile::adminFile().
    explicit AdminStore(const QString& path = {});
    // The store the label programs obey: Profile::adminFile(), except that a system store that
    // is missing while a folder on its real path (every symbolic link on it followed: its own
    // folder, each link's target and every folder above them) could be changed by a user other
    // than root, or while a link on its path leads nowhere, counts as that store, unreadable
    // (its absence could be anyone's doing): access control on, nobody logs on, and
    // readError() names the folder or the link (UntrustedAbsence). systemStore is
    // Profile::kSystemAdminFile but in tests, which may also give a root (see
    // ChangeableByOthers) above which folders are not judged: a system store that is there is
    // then judged on its real path as the system's own is.
    enum ForLabelProgramsTag
    {
        ForLabelPrograms
    };
    AdminStore(ForLabelProgramsTag, const QString& systemStore = {}, const QString& root = {});
    ~AdminStore();
    AdminStore(const AdminStore&) = delete;
    AdminStore& operator=(const AdminStore&) = delete;

    QString path() const;
    // Whether this is the system store (Profile::kSystemAdminFile), which binds every user.
    bool isSystemStore() const;

    // Whether the store can say who may log on. False when the file exists
    // but cannot be opened, read or parsed, when [Users] or a user entry holds
    // a value the suite does not read there, when user entries stand without
    // the access flag or the flag is cut short by a comment, when the access
    // flag or a user's level is there but not a number, when access is on and
    // no entry is complete, or when this is the system store and a user other
    // than root could change it: access control is then on and nobody logs on. readError() says
    // why; what could be read stays readable.
    bool isReadable() const { return m_readError.isEmpty(); }
    QString readError() const { return m_readError; }
    // "<file> cannot be read: <reason>. ..." for the programs to show.
    QString unreadableMessage() const;
    // Whether this process's user owns the file (may repair it).
    bool ownedByUser() const;
    // Lets sync() replace a file that could not be read (its owner repairing it).
    void allowRepair();

    // --- Users ---
    // The raw "access" value under Users (0 when missing); nonzero whenever
    // the store is not readable.
    int accessFlag() const;
    void setAccessFlag(int value);

    // User0, User1, ... up to the first missing one. An entry that lacks its
    // "name", "password" or "access", or one of whose values a comment cut
    // short, is incomplete: its level reads as AdminUser::kNoLevel. A password
    // that is there but cannot be used (not text, too long, a damaged hash)
    // reads as unusablePassword().
    QList<AdminUser> users() const;
    // Writes the list as User0.. in order and removes the keys of users beyond
    // it. Any password still in plain form is hashed first, so the file never
    // holds a password.
    void setUsers(const QList<AdminUser>& users);

    QList<int> userColumns() const;
    void setUserColumns(const QList<int>& widths);

    // --- Print Logging ---
    int printLogMode() const;               // "mode", default 0
    int printLogDuration() const;           // "duration", default 7
    QList<int> printLogColumns() const;     // "Col0", "Col1", ... up to the first missing
    QString printLogDatabase() const;       // "Database", default defaultPrintLogDatabase()
    QString storedPrintLogDatabase() const; // "Database" as stored, empty when missing
    void setPrintLogMode(int mode);
    void setPrintLogDuration(int days);
    void setPrintLogColumns(const QList<int>& widths);
    void setPrintLogDatabase(const QString& path);

    // $XDG_DATA_HOME/Brennock/PrintLog.db
    static QString defaultPrintLogDatabase();

    // Writes pending changes (the whole file or nothing, through
    // WriteFileAtomically); false on failure, with errorString() saying why.
    bool sync();
    QString errorString() const;

    // The installation's master password hash ("MasterPassword" under Users),
    // honoured only when the store file belongs to root and nobody else may
    // write it, and only in hashed form; empty otherwise. Never written here.
    QString masterPassword() const;

    // --- Password hashing (libsodium crypto_pwhash_str, Argon2id) ---
    // Passwords compare ignoring letter case: the hash is of the case-folded
    // text.
    static QString hashPassword(const QString& plain);
    static bool isPasswordHash(const QString& stored);
    // Whether `typed` matches a stored form (hash or legacy plain text),
    // ignoring letter case. A hash written before passwords were folded holds
    // the text as it was typed: `typed` is tried as it stands, then folded, so
    // such a store keeps its password (in that letter case, or all in lower
    // case) until the password is next set.
    static bool verifyPassword(const QString& stored, const QString& typed);
    // A stored form no password matches.
    static QString unusablePassword();
    // Why passwords can be neither hashed nor checked (libsodium cannot be
    // loaded), or empty: hashPassword() then gives unusablePassword() and
    // verifyPassword() refuses every password.
    static QString passwordHashingError();

    // The longest text (in UTF-8 bytes) the store reads back: the programs
    // have always read into a 1024-byte buffer, terminator included. A
    // longer one reads as empty.
    static constexpr int kMaxTextBytes = 1023;

    static const QString kUsers;        // "Users"
    static const QString kPrintLogging; // "Print Logging"

private:
    QList<int> readColumns(const QString& section) const;
    void writeColumns(const QString& section, const QList<int>& widths);
    // The reason the values deciding log-ons cannot be trusted, or empty.
    QString checkLogOnValues() const;
    // A value under [Users] or a user entry that the suite never reads there, or empty.
    QString unknownUsersValue() const;
    bool isNumberOrMissing(const QString& section, const QString& name) const;

    std::unique_ptr<Profile> m_profile;
    QString m_readError;
};

} // namespace platform
