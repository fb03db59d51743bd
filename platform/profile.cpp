#include "profile.h"

#include "ascii.h"
#include "atomic_file.h"
#include "messages.h"
#include "regular_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Each stored value carries its kind: "dword:0000002a", "sz:text", "hex:0102".
// A bare value (hand-written) reads as a string, and as a DWORD when it is a
// plain decimal number.
const QString kDword = QStringLiteral("dword:");
const QString kString = QStringLiteral("sz:");
const QString kBinary = QStringLiteral("hex:");

// A store is a few kilobytes; a file far beyond that is not one.
constexpr qint64 kMaxStoreBytes = 16 * 1024 * 1024;

QString key(const QString& section, const QString& name)
{
    return section.isEmpty() ? name : section + QLatin1Char('/') + name;
}

bool isTyped(const QString& v)
{
    return v.startsWith(kDword) || v.startsWith(kString) || v.startsWith(kBinary);
}

// Whether something is at path, counting a path that cannot be looked at
// (a folder on the way that is closed to this user) as there.
bool present(const QString& path, int* error = nullptr)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        return true;
    if (error)
        *error = errno;
    return errno != ENOENT && errno != ENOTDIR;
}

// The values last parsed from each store, by the text they were parsed from: a run reads
// its stores many times over (every preference page, the paper, the printer), and parsing
// is the cost. Keyed by the text itself, so whatever wrote the file since (this run, the
// other label program, a hand) is always seen: the file is still read every time.
class ParsedStores
{
public:
    std::shared_ptr<const ProfileIni::Values> find(const QString& path, const QByteArray& bytes)
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_stores.find(path);
        if (it == m_stores.end() || it->second.bytes != bytes)
            return nullptr;
        return it->second.values;
    }
    void keep(const QString& path, const QByteArray& bytes,
              const std::shared_ptr<const ProfileIni::Values>& values)
    {
        const std::lock_guard lock(m_mutex);
        m_stores[path] = {bytes, values};
        ++m_parses;
    }
    int parses()
    {
        const std::lock_guard lock(m_mutex);
        return m_parses;
    }

private:
    struct Parsed
    {
        QByteArray bytes;
        std::shared_ptr<const ProfileIni::Values> values;
    };
    std::mutex m_mutex;
    std::map<QString, Parsed> m_stores;
    int m_parses = 0;
};

ParsedStores& parsedStores()
{
    static ParsedStores stores;
    return stores;
}

} // namespace

const char* const Profile::kSystemAdminFile = "/etc/xdg/Brennock/Admin.conf";

Profile::Profile(const QString& iniPath, Mode mode) : m_path(iniPath), m_mode(mode)
{
    if (!load(&m_values, &m_exists, &m_readError)) {
        m_unreadable = true;
        m_error = QCoreApplication::translate("platform::Profile", "%1 cannot be read: %2")
                      .arg(iniPath, m_readError);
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
    ShowMessageText(QCoreApplication::translate("platform::Profile",
                                                "Unable to save your preferences to %1.\n\n%2")
                        .arg(QDir::toNativeSeparators(m_path), m_error),
                    MB_ICONWARNING);
}

bool Profile::load(std::shared_ptr<const ProfileIni::Values>* values, bool* exists,
                   QString* why) const
{
    static const auto kNone = std::make_shared<const ProfileIni::Values>();
    *values = kNone;
    int error = 0;
    *exists = present(m_path, &error);
    if (!*exists)
        return true;
    if (error != 0) {
        *why = SystemReason(error);
        return false;
    }
    // A store is a regular file, opened without waiting: a named pipe or a device in its place
    // (a link to /dev/null included) is no store and never hangs the program.
    struct stat st
    {
    };
    const QByteArray name = QFile::encodeName(m_path);
    if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        *why = S_ISDIR(st.st_mode)
                   ? QCoreApplication::translate("platform::Profile", "it is a folder")
                   : QCoreApplication::translate("platform::Profile", "it is not a file");
        return false;
    }
    QFile file;
    if (!OpenRegularFile(&file, m_path, nullptr)) {
        // The system's reason, asked again of the file (which may have changed meanwhile).
        const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0) {
            ::close(fd);
            *why = QCoreApplication::translate("platform::Profile", "it is not a file");
        } else {
            *why = SystemReason(errno);
        }
        return false;
    }
    // Up to one byte past the limit, in steps the size of the file: a buffer of the limit's
    // size for a store of a few kilobytes is a large allocation at every read.
    QByteArray bytes;
    qint64 step = std::clamp<qint64>(file.size() + 1, 4096, kMaxStoreBytes + 1);
    while (bytes.size() <= kMaxStoreBytes) {
        const QByteArray chunk = file.read(std::min(step, kMaxStoreBytes + 1 - bytes.size()));
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        step *= 2;
    }
    if (file.error() != QFileDevice::NoError) {
        *why = file.errorString();
        return false;
    }
    if (bytes.size() > kMaxStoreBytes) {
        *why = QCoreApplication::translate("platform::Profile", "it is larger than %1 bytes")
                   .arg(kMaxStoreBytes);
        return false;
    }
    if (auto parsed = parsedStores().find(m_path, bytes)) {
        *values = std::move(parsed);
        return true;
    }
    auto parsed = std::make_shared<ProfileIni::Values>();
    const bool whole = ProfileIni::parse(bytes, parsed.get(), why);
    *values = parsed; // after a fault, what came before it
    if (whole)
        parsedStores().keep(m_path, bytes, *values);
    return whole;
}

int Profile::storeParses()
{
    return parsedStores().parses();
}

QString Profile::programFile(const QString& program)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/Brennock/") + program + QStringLiteral(".conf");
}

QString Profile::adminFile()
{
    return adminFile(QString::fromLatin1(kSystemAdminFile));
}

QString Profile::adminFile(const QString& systemStore)
{
    // The administrator's store binds every user: no environment can move it.
    if (!systemStore.isEmpty() && present(systemStore))
        return systemStore;
    const QByteArray env = qgetenv("BRENNOCK_ADMIN_FILE");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return programFile(QStringLiteral("Admin"));
}

QString Profile::path() const
{
    return m_path;
}

ProfileIni::Values& Profile::ownValues()
{
    if (!m_ownValues) {
        m_ownValues = std::make_shared<ProfileIni::Values>(*m_values);
        m_values = m_ownValues;
    }
    return *m_ownValues;
}

const ProfileIni::Value* Profile::find(const QString& section, const QString& name) const
{
    const auto it = m_values->find(ProfileIni::fold(key(section, name)));
    return it == m_values->end() ? nullptr : &it->second;
}

QString Profile::raw(const QString& section, const QString& name, bool* found) const
{
    const ProfileIni::Value* v = find(section, name);
    *found = v && !v->other;
    return *found ? v->text : QString();
}

void Profile::setRaw(const QString& section, const QString& name, const QString& value)
{
    const QString k = key(section, name);
    ownValues()[ProfileIni::fold(k)] = ProfileIni::Value{k, value, false};
    m_changes.push_back({k, value, false});
}

quint32 Profile::readDword(const QString& section, const QString& name, quint32 def) const
{
    bool found = false;
    const QString v = raw(section, name, &found);
    if (!found)
        return def;
    bool ok = false;
    quint32 result = 0;
    if (v.startsWith(kDword)) {
        // Hexadecimal digits alone: a space, a sign or "0x" among them is no number (the
        // conversion would pass over them, and " 0000000" would read as 0).
        const QString digits = v.mid(kDword.size());
        ok = !digits.isEmpty() && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) {
            return HexDigitValue(c.unicode()) >= 0;
        });
        if (ok)
            result = digits.toUInt(&ok, 16);
    } else if (!isTyped(v)) {
        // A bare number is a 32-bit value, signed or not: one beyond that range is no value
        // (cut to 32 bits, 4294967296 would read as 0).
        const qint64 n = v.toLongLong(&ok, 10);
        ok = ok && n >= qint64(std::numeric_limits<qint32>::min()) &&
             n <= qint64(std::numeric_limits<quint32>::max());
        result = quint32(n);
    }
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
    const ProfileIni::Value* v = find(section, name);
    if (!v)
        return ValueKind::Missing;
    if (v->other)
        return ValueKind::Other;
    if (v->text.startsWith(kDword))
        return ValueKind::Dword;
    if (v->text.startsWith(kBinary))
        return ValueKind::Binary;
    return v->text.startsWith(kString) ? ValueKind::String : ValueKind::Bare;
}

bool Profile::isCommented(const QString& section, const QString& name) const
{
    const ProfileIni::Value* v = find(section, name);
    return v && v->commented;
}

QString Profile::storedText(const QString& section, const QString& name) const
{
    bool found = false;
    return raw(section, name, &found);
}

bool Profile::contains(const QString& section, const QString& name) const
{
    return find(section, name) != nullptr;
}

namespace {

// Removes a value, or a section with everything under it.
void erase(ProfileIni::Values& values, const QString& k, bool whole)
{
    const QString folded = ProfileIni::fold(k);
    values.erase(folded);
    if (!whole)
        return;
    const QString prefix = folded + QLatin1Char('/');
    for (auto it = values.lower_bound(prefix); it != values.end() && it->first.startsWith(prefix);)
        it = values.erase(it);
}

} // namespace

void Profile::remove(const QString& section, const QString& name)
{
    erase(ownValues(), key(section, name), false);
    m_changes.push_back({key(section, name), {}, true});
}

void Profile::removeSection(const QString& section)
{
    erase(ownValues(), section, true);
    m_changes.push_back({section, {}, true});
}

QStringList Profile::valueNames(const QString& section) const
{
    const QString prefix =
        section.isEmpty() ? QString() : ProfileIni::fold(section) + QLatin1Char('/');
    QStringList names;
    for (auto it = m_values->lower_bound(prefix);
         it != m_values->end() && it->first.startsWith(prefix); ++it) {
        if (it->first.indexOf(QLatin1Char('/'), prefix.size()) < 0)
            names << it->second.key.mid(prefix.size());
    }
    return names;
}

QStringList Profile::sections(const QString& parent) const
{
    const QString prefix =
        parent.isEmpty() ? QString() : ProfileIni::fold(parent) + QLatin1Char('/');
    QStringList groups;
    QStringList folded;
    for (auto it = m_values->lower_bound(prefix);
         it != m_values->end() && it->first.startsWith(prefix); ++it) {
        const qsizetype slash = it->first.indexOf(QLatin1Char('/'), prefix.size());
        if (slash <= prefix.size())
            continue;
        const QString group = it->first.mid(prefix.size(), slash - prefix.size());
        if (!folded.contains(group)) {
            folded << group;
            groups << it->second.key.mid(prefix.size(), slash - prefix.size());
        }
    }
    return groups;
}

bool Profile::sync()
{
    m_error.clear();
    if (m_unreadable && !m_replaceUnreadable) {
        m_error = QCoreApplication::translate("platform::Profile",
                                              "%1 cannot be read (%2) and is left as it was")
                      .arg(m_path, m_readError);
        return false;
    }
    if (m_changes.empty())
        return true;
    // The file as it is now, with this profile's changes on top; a file that cannot be
    // read is replaced by this profile's content only when its owner repairs it.
    std::shared_ptr<const ProfileIni::Values> before;
    ProfileIni::Values fresh;
    bool exists = false;
    bool unchanged = false;
    QString why;
    if (!load(&before, &exists, &why)) {
        if (!m_replaceUnreadable) {
            m_error = QCoreApplication::translate("platform::Profile",
                                                  "%1 cannot be read (%2) and is left as it was")
                          .arg(m_path, why);
            return false;
        }
        fresh = *m_values;
    } else {
        fresh = *before;
        for (const Change& c : m_changes) {
            if (c.remove)
                erase(fresh, c.key, true);
            else
                fresh[ProfileIni::fold(c.key)] = ProfileIni::Value{c.key, c.value, false};
        }
        // Values written back as the file already holds them: nothing to write (a print
        // command that changed nothing leaves the file, and the disk, alone).
        unchanged = exists && fresh == *before;
    }
    if (fresh.empty() && !exists) {
        m_changes.clear(); // only removals from a store that never existed
        return true;
    }
    if (!unchanged) {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        if (!WriteFileAtomically(m_path, ProfileIni::serialise(fresh), &why, kNewFileMode)) {
            m_error = why;
            return false;
        }
    }
    m_changes.clear();
    m_ownValues = std::make_shared<ProfileIni::Values>(std::move(fresh));
    m_values = m_ownValues;
    m_unreadable = false;
    m_readError.clear();
    m_exists = true;
    return true;
}

} // namespace platform
