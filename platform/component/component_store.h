#pragma once

#include "platform/component/guid.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

// A registered class: section "CLSID/{id}" of the store.
struct ClassRegistration
{
    Guid clsid;
    QString name;       // the type name shown to users
    QString modulePath; // absolute path of the module that serves it
    QString progId;
    QString threadingModel;
    std::uint32_t miscStatus = 0;
    Guid typeLib;
    QString version; // of the type library, "1.0"

    bool operator==(const ClassRegistration&) const = default;
};

// A registered type library: section "TypeLib/{id}/<version>".
struct TypeLibRegistration
{
    Guid libid;
    QString version;
    QString name;
    QString modulePath;

    bool operator==(const TypeLibRegistration&) const = default;
};

// The registration store of components: an INI file that replaces the registry's class,
// ProgID and type-library keys. It is read from the user's file (BRENNOCK_COMPONENT_FILE when
// set, else $XDG_CONFIG_HOME/Brennock/Components.conf) and, for sections that file lacks, from
// the system file /etc/xdg/Brennock/Components.conf. Changes go to the user's file, which is
// always written whole through WriteFileAtomically: on failure the old file stays and the
// error is reported.
//
// Anything damaged (a bad id, a missing section or value, an unreadable or oversized file)
// reads as "not registered".
class ComponentStore
{
public:
    // Sections in file order of names; keys within a section kept as written.
    using Section = QMap<QString, QString>;
    using Sections = QMap<QString, Section>;

    ComponentStore();
    ComponentStore(QString userFile, QString systemFile);

    static QString DefaultUserFile();
    static QString DefaultSystemFile();
    QString UserFile() const { return m_userFile; }
    QString SystemFile() const { return m_systemFile; }

    std::optional<ClassRegistration> FindClass(const Guid& clsid) const;
    // The class id a ProgID names (letter case ignored).
    std::optional<Guid> FindProgId(const QString& progId) const;
    std::optional<TypeLibRegistration> FindTypeLib(const Guid& libid, const QString& version) const;

    // Writes the class section and its ProgID section; false with *error on failure.
    bool RegisterClass(const ClassRegistration& reg, QString* error = nullptr);
    // Removes the class section and the ProgID section (when it names this class).
    bool UnregisterClass(const Guid& clsid, const QString& progId, QString* error = nullptr);
    bool RegisterTypeLib(const TypeLibRegistration& reg, QString* error = nullptr);
    bool UnregisterTypeLib(const Guid& libid, const QString& version, QString* error = nullptr);

    // The file format. Parse never fails: what it cannot read it skips.
    static Sections Parse(const QByteArray& bytes);
    static QByteArray Serialize(const Sections& sections);
    // Files above this size are not read.
    static constexpr qint64 MaxFileSize = 1 << 20;

private:
    std::optional<Section> FindSection(const QString& name) const;
    bool Update(const std::function<bool(Sections&)>& change, QString* error);

    QString m_userFile;
    QString m_systemFile;
};

} // namespace platform
