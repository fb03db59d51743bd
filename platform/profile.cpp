#include "profile.h"

#include "atomic_file.h"
#include "messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace platform {
namespace {

// Each stored value carries its kind: "dword:0000002a", "sz:text", "hex:0102".
// A bare value (hand-written) reads as a string, and as a DWORD when it is a
// plain decimal number.
const QString kDword = QStringLiteral("dword:");
const QString kString = QStringLiteral("sz:");
const QString kBinary = QStringLiteral("hex:");

QString key(const QString& section, const QString& name)
{
    return section.isEmpty() ? name : section + QLatin1Char('/') + name;
}

// QSettings parses the sections of an INI file lazily and can miss a key of "[Users]" when
// "[Users/User0]" sections follow it; a miss is asked again once every section is parsed.
QVariant lookUp(QSettings& settings, const QString& key)
{
    QVariant v = settings.value(key);
    if (!v.isValid()) {
        settings.allKeys();
        v = settings.value(key);
    }
    return v;
}

bool isTyped(const QString& v)
{
    return v.startsWith(kDword) || v.startsWith(kString) || v.startsWith(kBinary);
}

} // namespace

Profile::Profile(const QString& iniPath, Mode mode) : m_path(iniPath), m_mode(mode)
{
    if (!stage(&m_stage, &m_settings)) {
        m_unreadable = true;
        m_error = QStringLiteral("%1 could not be read").arg(iniPath);
    }
}

Profile::~Profile()
{
    if (m_mode != Mode::Direct || m_changes.empty() || sync())
        return;
    qWarning("%s", qPrintable(m_error));
    // The user hears of a store that cannot be saved once in a run, not at
    // every preference that follows.
    static QSet<QString> reported;
    if (reported.contains(m_path))
        return;
    reported.insert(m_path);
    ShowMessageText(QStringLiteral("Unable to save your preferences to %1.\n\n%2")
                        .arg(QDir::toNativeSeparators(m_path), m_error),
                    MB_ICONWARNING);
}

bool Profile::stage(std::unique_ptr<QTemporaryDir>* folder,
                    std::unique_ptr<QSettings>* settings) const
{
    *folder = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                              QStringLiteral("/brennock-store-XXXXXX"));
    const QString copyPath = (*folder)->filePath(QStringLiteral("store.conf"));
    bool ok = (*folder)->isValid();
    QFile source(m_path);
    if (ok && source.exists()) {
        QFile copy(copyPath);
        ok = source.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly) &&
             copy.write(source.readAll()) == source.size();
    }
    *settings = std::make_unique<QSettings>(copyPath, QSettings::IniFormat);
    return ok;
}

QString Profile::programFile(const QString& program)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/Brennock/") + program + QStringLiteral(".conf");
}

QString Profile::adminFile()
{
    const QByteArray env = qgetenv("BRENNOCK_ADMIN_FILE");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    const QString system = QStringLiteral("/etc/xdg/Brennock/Admin.conf");
    if (QFileInfo::exists(system))
        return system;
    return programFile(QStringLiteral("Admin"));
}

QString Profile::path() const
{
    return m_path;
}

QString Profile::raw(const QString& section, const QString& name, bool* found) const
{
    const QVariant v = lookUp(*m_settings, key(section, name));
    *found = v.isValid();
    if (v.userType() == QMetaType::QStringList) // an unquoted comma in a hand-written value
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

void Profile::setRaw(const QString& section, const QString& name, const QString& value)
{
    m_settings->setValue(key(section, name), value);
    m_changes.push_back({key(section, name), value, false});
}

quint32 Profile::readDword(const QString& section, const QString& name, quint32 def) const
{
    bool found = false;
    const QString v = raw(section, name, &found);
    if (!found)
        return def;
    bool ok = false;
    quint32 result = 0;
    if (v.startsWith(kDword))
        result = v.mid(kDword.size()).toUInt(&ok, 16);
    else if (!isTyped(v))
        result = quint32(v.toLongLong(&ok, 10));
    return ok ? result : def;
}

QString Profile::readString(const QString& section, const QString& name, const QString& def) const
{
    bool found = false;
    const QString v = raw(section, name, &found);
    if (!found)
        return def;
    if (v.startsWith(kString))
        return v.mid(kString.size());
    return isTyped(v) ? def : v;
}

QByteArray Profile::readBinary(const QString& section, const QString& name,
                               const QByteArray& def) const
{
    bool found = false;
    const QString v = raw(section, name, &found);
    if (!found || !v.startsWith(kBinary))
        return def;
    return QByteArray::fromHex(v.mid(kBinary.size()).toLatin1());
}

void Profile::writeDword(const QString& section, const QString& name, quint32 value)
{
    setRaw(section, name, kDword + QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')));
}

void Profile::writeString(const QString& section, const QString& name, const QString& value)
{
    setRaw(section, name, kString + value);
}

void Profile::writeBinary(const QString& section, const QString& name, const QByteArray& value)
{
    setRaw(section, name, kBinary + QString::fromLatin1(value.toHex()));
}

Profile::ValueKind Profile::kind(const QString& section, const QString& name) const
{
    const QVariant v = lookUp(*m_settings, key(section, name));
    if (!v.isValid())
        return ValueKind::Missing;
    if (v.userType() != QMetaType::QString && v.userType() != QMetaType::QStringList)
        return ValueKind::Other;
    bool found = false;
    const QString text = raw(section, name, &found);
    if (text.startsWith(kDword))
        return ValueKind::Dword;
    if (text.startsWith(kBinary))
        return ValueKind::Binary;
    return ValueKind::String;
}

bool Profile::contains(const QString& section, const QString& name) const
{
    return lookUp(*m_settings, key(section, name)).isValid();
}

void Profile::remove(const QString& section, const QString& name)
{
    m_settings->remove(key(section, name));
    m_changes.push_back({key(section, name), {}, true});
}

void Profile::removeSection(const QString& section)
{
    m_settings->remove(section);
    m_changes.push_back({section, {}, true});
}

QStringList Profile::valueNames(const QString& section) const
{
    m_settings->beginGroup(section);
    QStringList names = m_settings->childKeys();
    m_settings->endGroup();
    return names;
}

QStringList Profile::sections(const QString& parent) const
{
    // Taken from the keys: childGroups() misses sections written as "[Parent/Child]", the
    // layout a store written by hand has.
    const QString prefix = parent.isEmpty() ? QString() : parent + QLatin1Char('/');
    QStringList groups;
    for (const QString& k : m_settings->allKeys()) {
        if (!k.startsWith(prefix))
            continue;
        const qsizetype slash = k.indexOf(QLatin1Char('/'), prefix.size());
        if (slash > prefix.size()) {
            const QString group = k.mid(prefix.size(), slash - prefix.size());
            if (!groups.contains(group))
                groups << group;
        }
    }
    return groups;
}

bool Profile::sync()
{
    if (m_unreadable) {
        m_error = QStringLiteral("%1 could not be read and is left as it was").arg(m_path);
        return false;
    }
    m_error.clear();
    if (m_changes.empty())
        return true;
    // The file as it is now, with this profile's changes on top.
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<QSettings> fresh;
    if (!stage(&folder, &fresh)) {
        m_error = QStringLiteral("%1 could not be read and is left as it was").arg(m_path);
        return false;
    }
    for (const Change& c : m_changes) {
        if (c.remove)
            fresh->remove(c.key);
        else
            fresh->setValue(c.key, c.value);
    }
    fresh->sync();
    QFile staged(fresh->fileName());
    if (fresh->status() != QSettings::NoError ||
        (staged.exists() && !staged.open(QIODevice::ReadOnly))) {
        m_error = QStringLiteral("the settings could not be prepared for %1").arg(m_path);
        return false;
    }
    if (!staged.isOpen() && !QFileInfo::exists(m_path)) {
        m_changes.clear(); // only removals from a store that never existed
        return true;
    }
    const QByteArray bytes = staged.isOpen() ? staged.readAll() : QByteArray();
    staged.close();
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QString why;
    if (!WriteFileAtomically(m_path, bytes, &why)) {
        m_error = why;
        return false;
    }
    m_changes.clear();
    m_settings = std::move(fresh);
    m_stage = std::move(folder);
    return true;
}

} // namespace platform
