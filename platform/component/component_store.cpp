/*
 * Keeps class, ProgID and type library registrations in INI-like text files, one for the user and
 * one for the system. Lookups read the files afresh, the user's first, through ReadFile() and
 * Parse(), which bring known section and key names to one spelling so that they can be found by
 * canonical name. Changes go through Update(), which reads the user file, lets a callback edit the
 * sections and writes the result back with Serialize(). The system file is only read.
 */
#include "platform/component/component_store.h"

#include "platform/ascii.h"
#include "platform/atomic_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {

const QString ClassPrefix = QStringLiteral("CLSID/");
const QString ProgIdPrefix = QStringLiteral("ProgID/");
const QString TypeLibPrefix = QStringLiteral("TypeLib/");

// Key spellings as written; keys read in any letter case are mapped to these.
const QStringList KnownKeys = {
    QStringLiteral("Name"),    QStringLiteral("Module"),         QStringLiteral("ProgID"),
    QStringLiteral("CLSID"),   QStringLiteral("ThreadingModel"), QStringLiteral("MiscStatus"),
    QStringLiteral("TypeLib"), QStringLiteral("Version"),
};

QString ClassSection(const Guid& clsid)
{
    return ClassPrefix + clsid.ToString();
}
QString TypeLibSection(const Guid& libid, const QString& version)
{
    return TypeLibPrefix + libid.ToString() + QLatin1Char('/') + version;
}

bool StartsWithNoCase(const QString& text, const QString& prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// The section name in its canonical spelling: known prefixes and ids in our letter case. An id
// that does not parse leaves the name as it was, so it is never found.
QString CanonicalSection(const QString& name)
{
    // The id is parsed and printed again, so a header in another letter case gets the same key
    // that ClassSection() builds for a lookup.
    if (StartsWithNoCase(name, ClassPrefix)) {
        const auto id = Guid::FromString(QStringView(name).mid(ClassPrefix.size()));
        return id ? ClassSection(*id) : name;
    }
    // Only the prefix is respelled here. The ProgID keeps its letter case, and FindProgId()
    // compares it without regard to case.
    if (StartsWithNoCase(name, ProgIdPrefix))
        return ProgIdPrefix + name.mid(ProgIdPrefix.size());
    if (StartsWithNoCase(name, TypeLibPrefix)) {
        const QString rest = name.mid(TypeLibPrefix.size());
        // An id in braces takes 38 characters: 32 digits, four hyphens and two braces. The slash
        // is therefore at index 38 and the version starts at 39; the size test demands at least
        // one character of version.
        const auto id = Guid::FromString(QStringView(rest).left(38));
        if (id && rest.size() > 39 && rest.at(38) == QLatin1Char('/'))
            return TypeLibSection(*id, rest.mid(39));
    }
    return name;
}

QString CanonicalKey(const QString& key)
{
    for (const QString& known : KnownKeys)
        if (key.compare(known, Qt::CaseInsensitive) == 0)
            return known;
    return key;
}

// Values are written with "\\" for a backslash and "\uXXXX" for a control character or a
// space at either end, so that every value reads back exactly.
QString Unescape(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[i + 1];
        if (next == QLatin1Char('u') && i + 5 < value.size()) {
            int code = 0;
            for (qsizetype k = i + 2; k < i + 6 && code >= 0; ++k) {
                const int digit = platform::HexDigitValue(value[k].unicode());
                code = digit < 0 ? -1 : code * 16 + digit;
            }
            if (code >= 0) {
                out += QChar(char16_t(code));
                i += 5;
                continue;
            }
        }
        out += next;
        ++i;
    }
    return out;
}

QString Escape(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        const bool atEnd = i == 0 || i == value.size() - 1;
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f || (atEnd && c.isSpace()))
            out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// A name that can stand in a section header or as a key.
bool IsPlainName(const QString& name)
{
    // Parse() trims names, so one with outer spaces would read back changed. Brackets, an equals
    // sign or a line break would alter how the line is split.
    if (name.isEmpty() || name.trimmed() != name)
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c == QLatin1Char('[') || c == QLatin1Char(']') ||
            c == QLatin1Char('=') || c == QLatin1Char('\x7f'))
            return false;
    return true;
}

// Gives nullopt when the file cannot be opened or is over the limit. An empty file is different:
// it parses to no sections. Update() relies on the difference.
std::optional<ComponentStore::Sections> ReadFile(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() > ComponentStore::MaxFileSize)
        return std::nullopt;
    // One byte more than the limit is requested, so a file that grew after the size test is still
    // refused instead of being cut short.
    const QByteArray bytes = file.read(ComponentStore::MaxFileSize + 1);
    if (bytes.size() > ComponentStore::MaxFileSize)
        return std::nullopt;
    return ComponentStore::Parse(bytes);
}

} // namespace

ComponentStore::ComponentStore() : ComponentStore(DefaultUserFile(), DefaultSystemFile()) {}

ComponentStore::ComponentStore(QString userFile, QString systemFile)
    : m_userFile(std::move(userFile)), m_systemFile(std::move(systemFile))
{
}

QString ComponentStore::DefaultUserFile()
{
    const QString env = qEnvironmentVariable("BRENNOCK_COMPONENT_FILE");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Brennock/Components.conf");
}

QString ComponentStore::DefaultSystemFile()
{
    return QStringLiteral("/etc/xdg/Brennock/Components.conf");
}

ComponentStore::Sections ComponentStore::Parse(const QByteArray& bytes)
{
    Sections sections;
    // Points at the section being filled; null drops key lines until the next good header. It is
    // reassigned at each header, the one place where sections grows.
    Section* current = nullptr;
    const QString text = QString::fromUtf8(bytes);
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.front() == QLatin1Char(';') || line.front() == QLatin1Char('#'))
            continue;
        if (line.front() == QLatin1Char('[')) {
            current = nullptr;
            // A header with no closing bracket or no name leaves current null, so its keys do not
            // land in the section before it.
            if (line.back() != QLatin1Char(']') || line.size() < 3)
                continue;
            const QString name = line.mid(1, line.size() - 2).trimmed().toString();
            if (!name.isEmpty())
                current = &sections[CanonicalSection(name)];
            continue;
        }
        // The first equals sign splits the line, so a value may contain more of them. The test
        // below covers both a line without one and a line without a key.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!current || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toString();
        // Trimming comes before unescaping; the other order would strip the end spaces that
        // Escape() protected.
        if (!key.isEmpty())
            current->insert(CanonicalKey(key), Unescape(line.mid(eq + 1).trimmed()));
    }
    return sections;
}

QByteArray ComponentStore::Serialize(const Sections& sections)
{
    QString text;
    for (auto s = sections.cbegin(); s != sections.cend(); ++s) {
        if (!IsPlainName(s.key()))
            continue;
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QLatin1Char('[') + s.key() + QStringLiteral("]\n");
        for (auto v = s->cbegin(); v != s->cend(); ++v)
            if (IsPlainName(v.key()))
                text += v.key() + QLatin1Char('=') + Escape(v.value()) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

// The first file with the section answers alone; the two files are not merged. A user section
// without Module therefore hides a complete system one, and FindClass() finds no class. An
// unreadable file is passed over.
std::optional<ComponentStore::Section> ComponentStore::FindSection(const QString& name) const
{
    for (const QString& path : {m_userFile, m_systemFile}) {
        const auto sections = ReadFile(path);
        if (!sections)
            continue;
        const auto it = sections->constFind(name);
        if (it != sections->cend())
            return *it;
    }
    return std::nullopt;
}

std::optional<ClassRegistration> ComponentStore::FindClass(const Guid& clsid) const
{
    const auto section = FindSection(ClassSection(clsid));
    if (!section)
        return std::nullopt;
    ClassRegistration reg;
    reg.clsid = clsid;
    reg.modulePath = section->value(QStringLiteral("Module"));
    if (reg.modulePath.isEmpty())
        return std::nullopt;
    reg.name = section->value(QStringLiteral("Name"));
    reg.progId = section->value(QStringLiteral("ProgID"));
    reg.threadingModel = section->value(QStringLiteral("ThreadingModel"));
    bool ok = false;
    // A missing or malformed number leaves ok false and gives 0. Likewise a bad TypeLib id becomes
    // a default Guid rather than failing the lookup.
    const uint misc = section->value(QStringLiteral("MiscStatus")).toUInt(&ok);
    reg.miscStatus = ok ? misc : 0;
    reg.typeLib = Guid::FromString(section->value(QStringLiteral("TypeLib"))).value_or(Guid());
    reg.version = section->value(QStringLiteral("Version"));
    return reg;
}

std::optional<Guid> ComponentStore::FindProgId(const QString& progId) const
{
    if (!IsPlainName(progId))
        return std::nullopt;
    for (const QString& path : {m_userFile, m_systemFile}) {
        const auto sections = ReadFile(path);
        if (!sections)
            continue;
        for (auto s = sections->cbegin(); s != sections->cend(); ++s) {
            // Equal length plus the prefix and ending tests amount to a comparison of the whole
            // name, ignoring case in the ProgID part only. Parse() has already respelled the
            // prefix.
            if (s.key().size() != ProgIdPrefix.size() + progId.size() ||
                !s.key().endsWith(progId, Qt::CaseInsensitive) || !s.key().startsWith(ProgIdPrefix))
                continue;
            // The first file that has the ProgID answers, even with a damaged id.
            return Guid::FromString(s->value(QStringLiteral("CLSID")));
        }
    }
    return std::nullopt;
}

std::optional<TypeLibRegistration> ComponentStore::FindTypeLib(const Guid& libid,
                                                               const QString& version) const
{
    const auto section = FindSection(TypeLibSection(libid, version));
    if (!section)
        return std::nullopt;
    TypeLibRegistration reg;
    reg.libid = libid;
    reg.version = version;
    reg.name = section->value(QStringLiteral("Name"));
    reg.modulePath = section->value(QStringLiteral("Module"));
    return reg;
}

bool ComponentStore::Update(const std::function<bool(Sections&)>& change, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (m_userFile.isEmpty())
        return fail(
            QCoreApplication::translate("platform::ComponentStore", "No component store file"));
    Sections sections;
    const QFileInfo info(m_userFile);
    if (info.exists()) {
        // An existing file that cannot be read stops the update. Treating it as empty would
        // replace all the registrations in it with the new one alone.
        const auto read = ReadFile(m_userFile);
        if (!read)
            return fail(QCoreApplication::translate("platform::ComponentStore", "Cannot read %1")
                            .arg(m_userFile));
        sections = *read;
    }
    if (!change(sections))
        return true; // nothing to change
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return fail(
            QCoreApplication::translate("platform::ComponentStore", "Cannot create the folder %1")
                .arg(folder));
    QString why;
    if (!WriteFileAtomically(m_userFile, Serialize(sections), &why))
        return fail(why);
    return true;
}

bool ComponentStore::RegisterClass(const ClassRegistration& reg, QString* error)
{
    // Serialize() skips names that are not plain without reporting it, so a bad ProgID has to be
    // refused here.
    if (!IsPlainName(reg.progId) || reg.progId.contains(QLatin1Char('/')) ||
        reg.modulePath.isEmpty()) {
        if (error)
            *error = QCoreApplication::translate("platform::ComponentStore",
                                                 "Invalid class registration");
        return false;
    }
    return Update(
        [&](Sections& sections) {
            Section cls;
            cls.insert(QStringLiteral("Name"), reg.name);
            cls.insert(QStringLiteral("Module"), reg.modulePath);
            cls.insert(QStringLiteral("ProgID"), reg.progId);
            cls.insert(QStringLiteral("ThreadingModel"), reg.threadingModel);
            cls.insert(QStringLiteral("MiscStatus"), QString::number(reg.miscStatus));
            if (!reg.typeLib.IsNull())
                cls.insert(QStringLiteral("TypeLib"), reg.typeLib.ToString());
            if (!reg.version.isEmpty())
                cls.insert(QStringLiteral("Version"), reg.version);
            Section prog;
            prog.insert(QStringLiteral("Name"), reg.name);
            prog.insert(QStringLiteral("CLSID"), reg.clsid.ToString());
            // Both sections go out in one write, so the class and its ProgID reach the file
            // together or not at all.
            sections.insert(ClassSection(reg.clsid), cls);
            sections.insert(ProgIdPrefix + reg.progId, prog);
            return true;
        },
        error);
}

bool ComponentStore::UnregisterClass(const Guid& clsid, const QString& progId, QString* error)
{
    return Update(
        [&](Sections& sections) {
            bool changed = sections.remove(ClassSection(clsid)) > 0;
            const QString prog = ProgIdPrefix + progId;
            const auto it = sections.constFind(prog);
            // The ProgID goes only when it still names this class; one that has since been
            // registered for another class stays.
            if (!progId.isEmpty() && it != sections.cend() &&
                Guid::FromString(it->value(QStringLiteral("CLSID"))) == clsid) {
                sections.remove(prog);
                changed = true;
            }
            // False makes Update() leave the file alone and still report success, so unregistering
            // an absent class is not an error.
            return changed;
        },
        error);
}

bool ComponentStore::RegisterTypeLib(const TypeLibRegistration& reg, QString* error)
{
    // An empty version is refused as well: CanonicalSection() needs at least one character after
    // the slash to recognise the section.
    if (!IsPlainName(reg.version) || reg.version.contains(QLatin1Char('/'))) {
        if (error)
            *error = QCoreApplication::translate("platform::ComponentStore",
                                                 "Invalid type library version");
        return false;
    }
    return Update(
        [&](Sections& sections) {
            Section lib;
            lib.insert(QStringLiteral("Name"), reg.name);
            lib.insert(QStringLiteral("Module"), reg.modulePath);
            sections.insert(TypeLibSection(reg.libid, reg.version), lib);
            return true;
        },
        error);
}

bool ComponentStore::UnregisterTypeLib(const Guid& libid, const QString& version, QString* error)
{
    // The version is matched exactly, letter case included, since only the prefix and the id are
    // brought to one spelling.
    return Update(
        [&](Sections& sections) { return sections.remove(TypeLibSection(libid, version)) > 0; },
        error);
}

} // namespace platform
