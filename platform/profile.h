#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QTemporaryDir;

namespace platform {

// A typed settings store with the rules of the registry it stands in for:
// sections hold named values of three kinds (DWORD, string, binary), kept
// apart; a missing value or one of another kind reads as the caller's default.
// Backed by an INI file; sections may nest with "/" ("Admin/Users").
class Profile
{
public:
    // Either way the file is read into a private copy that takes every change.
    // sync() reads the file afresh, applies this profile's own changes to it and
    // replaces it whole through WriteFileAtomically, so what another profile
    // wrote meanwhile stays and a failed write leaves the file as it was (and is
    // reported). Direct also writes pending changes back when the profile is
    // dropped (the program stores are short-lived objects); Staged drops them.
    // A file that exists but cannot be read is never written over.
    enum class Mode
    {
        Direct,
        Staged
    };

    explicit Profile(const QString& iniPath, Mode mode = Mode::Direct);
    ~Profile();

    // The store of a program: $XDG_CONFIG_HOME/Brennock/<program>.conf.
    static QString programFile(const QString& program);
    // The administration store shared by the label programs and gatrix:
    // $BRENNOCK_ADMIN_FILE, else /etc/xdg/Brennock/Admin.conf when it exists,
    // else $XDG_CONFIG_HOME/Brennock/Admin.conf.
    static QString adminFile();

    QString path() const;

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
    // cannot use. A bare (hand-written) value is a String; Other is anything QSettings
    // read as neither text nor a list of texts.
    enum class ValueKind
    {
        Missing,
        Dword,
        String,
        Binary,
        Other
    };
    ValueKind kind(const QString& section, const QString& name) const;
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
    void setRaw(const QString& section, const QString& name, const QString& value);

    // A change made through this profile, replayed onto the file at sync().
    struct Change
    {
        QString key;
        QString value;
        bool remove = false;
    };
    // Copies the file into a new private folder; false when it exists and cannot be read.
    bool stage(std::unique_ptr<QTemporaryDir>* folder, std::unique_ptr<QSettings>* settings) const;

    QString m_path;
    Mode m_mode;
    bool m_unreadable = false;
    std::vector<Change> m_changes;
    std::unique_ptr<QTemporaryDir> m_stage; // the private copy's folder
    QString m_error;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace platform
