#pragma once

#include "platform/profile_ini.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace platform {

// A typed settings store with the rules of the registry it stands in for:
// sections hold named values of three kinds (DWORD, string, binary), kept
// apart; a missing value or one of another kind reads as the caller's default.
// Backed by an INI file; sections may nest with "/" ("Admin/Users").
class Profile
{
public:
    // Either way the file is read into memory, where every change is made; nothing
    // else is written anywhere. sync() reads the file afresh, applies this profile's own changes to
    // it and replaces it whole through WriteFileAtomically, so what another profile wrote meanwhile
    // stays and a failed write leaves the file as it was (and is reported). Direct also writes
    // pending changes back when the profile is dropped (the program stores are short-lived
    // objects); Staged drops them. A file that exists but cannot be read is never written over.
    enum class Mode
    {
        Direct,
        Staged
    };

    explicit Profile(const QString& iniPath, Mode mode = Mode::Direct);
    ~Profile();
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    // The store of a program: $XDG_CONFIG_HOME/Brennock/<program>.conf.
    static QString programFile(const QString& program);
    // The administration store shared by the label programs and gatrix: the
    // system store when it exists (or cannot be looked at), whatever the
    // environment says; else $BRENNOCK_ADMIN_FILE; else
    // $XDG_CONFIG_HOME/Brennock/Admin.conf. The second form names the system
    // store (tests).
    static QString adminFile();
    static QString adminFile(const QString& systemStore);
    static const char* const kSystemAdminFile; // "/etc/xdg/Brennock/Admin.conf"

    // Files this class creates are private to their owner: they may hold hashes.
    static constexpr unsigned kNewFileMode = 0600;

    QString path() const;

    // How many times this process has parsed a store's text: a text parsed before is
    // taken from memory (the file is still read every time, so every change is seen).
    static int storeParses();

    // Whether the file exists (or cannot be looked at), and whether it was
    // read whole: false when it exists but cannot be opened, read or parsed;
    // readError() then says why, and the profile reads as what came before
    // the fault.
    bool exists() const { return m_exists; }
    bool isReadable() const { return !m_unreadable; }
    QString readError() const { return m_readError; }
    // Lets sync() replace a file that could not be read with this profile's
    // content (its owner repairing it); otherwise such a file is never written.
    void setReplaceUnreadable(bool replace) { m_replaceUnreadable = replace; }

    quint32 readDword(const QString& section, const QString& name, quint32 def) const;
    int readInt(const QString& section, const QString& name, int def) const
    {
        return int(readDword(section, name, quint32(def)));
    }
    QString readString(const QString& section, const QString& name, const QString& def = {}) const;
    QByteArray readBinary(const QString& section, const QString& name,
                          const QByteArray& def = {}) const;

    void writeDword(const QString& section, const QString& name, quint32 value);
    void writeInt(const QString& section, const QString& name, int value)
    {
        writeDword(section, name, quint32(value));
    }
    void writeString(const QString& section, const QString& name, const QString& value);
    void writeBinary(const QString& section, const QString& name, const QByteArray& value);

    bool contains(const QString& section, const QString& name) const;
    // What a stored value holds, for readers that must tell a missing value from one they
    // cannot use. Bare is a value without its kind (hand-written), read as text or as a
    // number; Other is a value written in QSettings' form for something other than text
    // ("@Variant(...)").
    enum class ValueKind
    {
        Missing,
        Dword,
        String,
        Binary,
        Bare,
        Other
    };
    ValueKind kind(const QString& section, const QString& name) const;
    // Whether an unquoted ';' cut the stored value short (the rest of its line a comment).
    bool isCommented(const QString& section, const QString& name) const;
    // The value as stored, its kind included ("dword:0000002a"); empty when missing.
    QString storedText(const QString& section, const QString& name) const;
    void remove(const QString& section, const QString& name);
    void removeSection(const QString& section);
    QStringList valueNames(const QString& section) const;
    QStringList sections(const QString& parent = {}) const;

    // Writes pending changes to disk; false when the file cannot be written
    // (errorString() then says why).
    bool sync();
    QString errorString() const { return m_error; }

private:
    QString raw(const QString& section, const QString& name, bool* found) const;
    const ProfileIni::Value* find(const QString& section, const QString& name) const;
    void setRaw(const QString& section, const QString& name, const QString& value);
    // Reads the file into *values (shared with every profile that read the same text); false
    // when it exists and cannot be read whole.
    bool load(std::shared_ptr<const ProfileIni::Values>* values, bool* exists, QString* why) const;
    // The values for a change: this profile's own copy from the first change on.
    ProfileIni::Values& ownValues();

    // A change made through this profile, replayed onto the file at sync().
    struct Change
    {
        QString key;
        QString value;
        bool remove = false;
    };
    QString m_path;
    Mode m_mode;
    bool m_exists = false;
    bool m_unreadable = false;
    bool m_replaceUnreadable = false;
    QString m_readError;
    std::vector<Change> m_changes;
    QString m_error;
    // The values as read, shared with the other profiles that read the same text, until the
    // first change gives this profile its own copy.
    std::shared_ptr<const ProfileIni::Values> m_values;
    std::shared_ptr<ProfileIni::Values> m_ownValues;
};

} // namespace platform
