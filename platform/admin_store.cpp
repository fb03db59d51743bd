#include "admin_store.h"

#include "library_sonames.h"
#include "loaded_library.h"
#include "profile.h"
#include "root_only.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <sodium.h>

namespace platform {
namespace {

const QString kAccess = QStringLiteral("access");
const QString kName = QStringLiteral("name");
const QString kPassword = QStringLiteral("password");
const QString kMode = QStringLiteral("mode");
const QString kDuration = QStringLiteral("duration");
const QString kDatabase = QStringLiteral("Database");
// The values every user entry holds; the administration program writes all three.
const std::array<QString, 3> kEntryValues = {kName, kPassword, kAccess};

// Argon2id with 2 passes over 19 MiB: the widely recommended minimum for
// password storage, quick enough for a log-on dialog. The parameters travel
// in each hash, so raising them later keeps older hashes valid.
constexpr unsigned long long kOpsLimit = 2;
constexpr size_t kMemLimit = 19u * 1024 * 1024;
// A stored hash carries its own cost: beyond this ceiling one log-on check could take
// minutes or all the memory, so such a hash is refused, not computed.
constexpr qint64 kMaxHashMemoryKiB = 256 * 1024;
constexpr qint64 kMaxHashPasses = 10;
constexpr qint64 kMaxHashLanes = 1; // libsodium's Argon2id computes one lane

// The stored form of a password that is there but cannot be read: a hash no password
// matches, so the log-on is refused rather than granted with an empty password.
QString unusableHash()
{
    return QLatin1String(crypto_pwhash_STRPREFIX) + QLatin1Char('!');
}

// Whether the cost parameters of an Argon2id hash string ("$argon2id$v=19$m=..,t=..,p=..$")
// are within the ceiling.
bool hashCostAcceptable(const QByteArray& hash)
{
    const QList<QByteArray> parts = hash.split('$');
    // "", "argon2id", "v=19", "m=..,t=..,p=..", salt, hash
    if (parts.size() != 6)
        return false;
    qint64 m = -1, t = -1, p = -1;
    for (const QByteArray& field : parts[3].split(',')) {
        bool ok = false;
        const qint64 value = field.mid(2).toLongLong(&ok);
        if (!ok || field.size() < 3 || field[1] != '=')
            return false;
        switch (field[0]) {
        case 'm':
            m = value;
            break;
        case 't':
            t = value;
            break;
        case 'p':
            p = value;
            break;
        default:
            return false;
        }
    }
    return m > 0 && m <= kMaxHashMemoryKiB && t > 0 && t <= kMaxHashPasses && p > 0 &&
           p <= kMaxHashLanes;
}

// The functions of libsodium the store calls.
struct Sodium
{
    decltype(&::sodium_init) sodium_init;
    decltype(&::crypto_pwhash_str) crypto_pwhash_str;
    decltype(&::crypto_pwhash_str_verify) crypto_pwhash_str_verify;
    decltype(&::sodium_memcmp) sodium_memcmp;
};

// libsodium, opened and initialised on first use; null with the reason when
// it cannot be: no hash is made then and no password matches.
const Sodium* sodium(QString* error = nullptr)
{
    static const LibraryFunctions<Sodium> functions(
        library_sonames::kSodium, [](LoadedLibrary& library, Sodium& f) {
            TAVELLE_RESOLVE(library, f, sodium_init);
            TAVELLE_RESOLVE(library, f, crypto_pwhash_str);
            TAVELLE_RESOLVE(library, f, crypto_pwhash_str_verify);
            TAVELLE_RESOLVE(library, f, sodium_memcmp);
        });
    static QString why;
    static const Sodium* const ready = [] {
        const Sodium* f = functions.get(&why);
        if (f && f->sodium_init() < 0) {
            why = QCoreApplication::translate("platform::AdminStore",
                                              "libsodium cannot be initialised");
            return static_cast<const Sodium*>(nullptr);
        }
        return f;
    }();
    if (!ready && error)
        *error = why;
    return ready;
}

QString userSection(int n)
{
    return AdminStore::kUsers + QStringLiteral("/User") + QString::number(n);
}

QString columnName(int n)
{
    return QStringLiteral("Col") + QString::number(n);
}

// Whether name is prefix followed by a number as the suite writes it ("Col0", "User12"),
// letter case ignored.
bool isNumbered(const QString& name, const QString& prefix)
{
    if (!name.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    const QString digits = name.mid(prefix.size());
    bool ok = false;
    const uint n = digits.toUInt(&ok, 10);
    return ok && digits == QString::number(n);
}

bool isOneOf(const QString& name, std::initializer_list<const QString*> known)
{
    return std::any_of(known.begin(), known.end(), [&](const QString* k) {
        return name.compare(*k, Qt::CaseInsensitive) == 0;
    });
}

QString boundedText(const QString& text)
{
    return text.toUtf8().size() > AdminStore::kMaxTextBytes ? QString() : text;
}

} // namespace

const QString AdminStore::kUsers = QStringLiteral("Users");
const QString AdminStore::kPrintLogging = QStringLiteral("Print Logging");

void AdminUser::setPassword(const QString& plain)
{
    password = AdminStore::hashPassword(plain);
}

bool AdminUser::checkPassword(const QString& typed) const
{
    return AdminStore::verifyPassword(password, typed);
}

AdminStore::AdminStore(const QString& path)
    : m_profile(std::make_unique<Profile>(path.isEmpty() ? Profile::adminFile() : path,
                                          Profile::Mode::Staged))
{
    m_readError = m_profile->isReadable() ? checkLogOnValues() : m_profile->readError();
    // The system store binds every user: a file that another user could replace or change
    // (through it or a folder above it) cannot say who may log on.
    if (m_readError.isEmpty() && this->isSystemStore())
        m_readError = ChangeableByOthers(this->path());
}

AdminStore::AdminStore(ForLabelProgramsTag, const QString& systemStore, const QString& root)
    : AdminStore(Profile::adminFile(
          systemStore.isEmpty() ? QString::fromLatin1(Profile::kSystemAdminFile) : systemStore))
{
    const QString system =
        systemStore.isEmpty() ? QString::fromLatin1(Profile::kSystemAdminFile) : systemStore;
    if (path() == system) {
        if (!root.isEmpty() && isReadable())
            m_readError = ChangeableByOthers(system, root);
        return;
    }
    const QString untrusted = UntrustedAbsence(system, root.isEmpty() ? QStringLiteral("/") : root);
    if (untrusted.isEmpty())
        return;
    m_profile = std::make_unique<Profile>(system, Profile::Mode::Staged);
    m_readError = untrusted;
}

bool AdminStore::isNumberOrMissing(const QString& section, const QString& name) const
{
    // A number reads the same whatever the default; anything else reads as the default. A
    // "dword:" holds all eight digits, as every writer of the store writes it: one cut short
    // (a digit lost to a line break or a quote) would read as another, smaller number.
    const Profile::ValueKind kind = m_profile->kind(section, name);
    if (kind == Profile::ValueKind::Missing)
        return true;
    if (kind == Profile::ValueKind::Dword &&
        m_profile->storedText(section, name).size() != QStringLiteral("dword:").size() + 8)
        return false;
    return m_profile->readInt(section, name, 0) == m_profile->readInt(section, name, 1);
}

namespace {

// Calls found(section, name) for each value under [Users] that the suite never reads there, and
// found(section, {}) for each such section below it, until found returns false.
void forEachUnknownUsersValue(const Profile& profile,
                              const std::function<bool(const QString&, const QString&)>& found)
{
    const QString masterPassword = QStringLiteral("MasterPassword");
    for (const QString& name : profile.valueNames(AdminStore::kUsers))
        if (!isOneOf(name, {&kAccess, &masterPassword}) && !isNumbered(name, QStringLiteral("Col")))
            if (!found(AdminStore::kUsers, name))
                return;
    for (const QString& entry : profile.sections(AdminStore::kUsers)) {
        const QString section = AdminStore::kUsers + QLatin1Char('/') + entry;
        if (!isNumbered(entry, QStringLiteral("User"))) {
            if (!found(section, {}))
                return;
            continue;
        }
        for (const QString& name : profile.valueNames(section))
            if (!isOneOf(name, {&kName, &kPassword, &kAccess}))
                if (!found(section, name))
                    return;
        for (const QString& below : profile.sections(section))
            if (!found(section + QLatin1Char('/') + below, {}))
                return;
    }
}

} // namespace

QString AdminStore::unknownUsersValue() const
{
    QString unknown;
    forEachUnknownUsersValue(*m_profile, [&](const QString& section, const QString& name) {
        const qsizetype slash = section.lastIndexOf(QLatin1Char('/'));
        const bool whole = name.isEmpty();
        unknown =
            QCoreApplication::translate("platform::AdminStore",
                                        "[%1] holds \"%2\", which is not one of its settings")
                .arg(whole ? section.left(slash) : section, whole ? section.mid(slash + 1) : name);
        return false;
    });
    return unknown;
}

QString AdminStore::checkLogOnValues() const
{
    // Only the values the suite reads under [Users]: a damaged byte in a name there (the
    // access flag's, a password's) must not make the value read as missing.
    const QString unknown = unknownUsersValue();
    if (!unknown.isEmpty())
        return unknown;
    if (m_profile->isCommented(kUsers, kAccess))
        return QCoreApplication::translate("platform::AdminStore",
                                           "the value \"access\" under [Users] is cut short by "
                                           "a ';'");
    // The administration program always writes the flag with the users: entries without it
    // come from damage, which never turns access off.
    if (!m_profile->sections(kUsers).isEmpty() &&
        m_profile->kind(kUsers, kAccess) == Profile::ValueKind::Missing)
        return QCoreApplication::translate("platform::AdminStore",
                                           "it holds user entries but no value \"access\" "
                                           "under [Users]");
    if (!isNumberOrMissing(kUsers, kAccess))
        return QCoreApplication::translate("platform::AdminStore",
                                           "the value \"access\" under [Users] is not a number");
    const QStringList present = m_profile->sections(kUsers);
    for (int n = 0;
         present.contains(QStringLiteral("User") + QString::number(n), Qt::CaseInsensitive); ++n) {
        if (!isNumberOrMissing(userSection(n), kAccess))
            return QCoreApplication::translate("platform::AdminStore",
                                               "the value \"access\" under [%1] is not a number")
                .arg(userSection(n));
    }
    // With access on, a store that yields nobody who can log on (no User0, a gap before the
    // first complete entry, every entry cut short) is damaged: it never turns access off.
    if (m_profile->readInt(kUsers, kAccess, 0) != 0) {
        const QList<AdminUser> list = users();
        if (std::none_of(list.cbegin(), list.cend(),
                         [](const AdminUser& user) { return user.access != AdminUser::kNoLevel; }))
            return QCoreApplication::translate("platform::AdminStore",
                                               "access is on but it holds no complete user entry");
    }
    return {};
}

QString AdminStore::unreadableMessage() const
{
    return QCoreApplication::translate(
               "platform::AdminStore",
               "The administration store %1 cannot be read: %2.\n\nAccess control "
               "stays on and nobody can log on until the file is repaired.")
        .arg(QDir::toNativeSeparators(path()), m_readError);
}

bool AdminStore::ownedByUser() const
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path()).constData(), &st) == 0 && st.st_uid == ::geteuid();
}

void AdminStore::allowRepair()
{
    m_profile->setReplaceUnreadable(true);
}

AdminStore::~AdminStore() = default;

QString AdminStore::path() const
{
    return m_profile->path();
}

bool AdminStore::isSystemStore() const
{
    return path() == QLatin1String(Profile::kSystemAdminFile);
}

int AdminStore::accessFlag() const
{
    // A store that cannot be read, or a flag that is there but is not a number, keeps
    // access control on.
    if (!isReadable())
        return 1;
    const int flag = m_profile->readInt(kUsers, kAccess, 0);
    if (flag == 0 && m_profile->readInt(kUsers, kAccess, 1) != 0 &&
        m_profile->kind(kUsers, kAccess) != Profile::ValueKind::Missing)
        return 1;
    return flag;
}

void AdminStore::setAccessFlag(int value)
{
    m_profile->writeInt(kUsers, kAccess, value);
}

QList<AdminUser> AdminStore::users() const
{
    QList<AdminUser> list;
    const QStringList present = m_profile->sections(kUsers);
    for (int n = 0;
         present.contains(QStringLiteral("User") + QString::number(n), Qt::CaseInsensitive); ++n) {
        const QString section = userSection(n);
        AdminUser user;
        user.name = boundedText(m_profile->readString(section, kName));
        // A password that is there but cannot be read (too long, a number, binary, without
        // its kind, a hash damaged into something else) locks the user out: it is never taken
        // as none.
        switch (m_profile->kind(section, kPassword)) {
        case Profile::ValueKind::Missing:
            break;
        case Profile::ValueKind::String: {
            const QString text = m_profile->readString(section, kPassword);
            const bool readable = text.toUtf8().size() <= kMaxTextBytes &&
                                  (isPasswordHash(text) || !text.contains(QLatin1Char('$')));
            user.password = readable ? text : unusableHash();
            break;
        }
        default:
            user.password = unusableHash();
            break;
        }
        // An entry without its name, password or level, or with a value a comment cut short,
        // is incomplete (a store cut short or damaged): nobody logs on as it.
        const bool complete =
            std::all_of(kEntryValues.cbegin(), kEntryValues.cend(), [&](const QString& value) {
                return m_profile->contains(section, value) &&
                       !m_profile->isCommented(section, value);
            });
        user.access = complete ? m_profile->readInt(section, kAccess, AdminUser::kNoLevel)
                               : AdminUser::kNoLevel;
        list.append(user);
    }
    return list;
}

void AdminStore::setUsers(const QList<AdminUser>& users)
{
    for (int n = 0; n < users.size(); ++n) {
        const AdminUser& user = users.at(n);
        const QString section = userSection(n);
        m_profile->removeSection(section); // no stale values of an earlier user
        m_profile->writeString(section, kName, user.name);
        m_profile->writeString(section, kPassword,
                               isPasswordHash(user.password) ? user.password
                                                             : hashPassword(user.password));
        m_profile->writeInt(section, kAccess, user.access);
    }
    // Keys of removed users go, so the numbering stays without gaps.
    const QStringList present = m_profile->sections(kUsers);
    for (const QString& name : present) {
        if (!name.startsWith(QStringLiteral("User"), Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const int n = name.mid(4).toInt(&ok);
        if (ok && n >= users.size())
            m_profile->removeSection(kUsers + QLatin1Char('/') + name);
    }
}

QList<int> AdminStore::userColumns() const
{
    return readColumns(kUsers);
}

void AdminStore::setUserColumns(const QList<int>& widths)
{
    writeColumns(kUsers, widths);
}

int AdminStore::printLogMode() const
{
    return m_profile->readInt(kPrintLogging, kMode, 0);
}

int AdminStore::printLogDuration() const
{
    return m_profile->readInt(kPrintLogging, kDuration, 7);
}

QList<int> AdminStore::printLogColumns() const
{
    return readColumns(kPrintLogging);
}

QString AdminStore::storedPrintLogDatabase() const
{
    return m_profile->readString(kPrintLogging, kDatabase);
}

QString AdminStore::printLogDatabase() const
{
    const QString stored = m_profile->readString(kPrintLogging, kDatabase);
    return stored.isEmpty() ? defaultPrintLogDatabase() : stored;
}

void AdminStore::setPrintLogMode(int mode)
{
    m_profile->writeInt(kPrintLogging, kMode, mode);
}

void AdminStore::setPrintLogDuration(int days)
{
    m_profile->writeInt(kPrintLogging, kDuration, days);
}

void AdminStore::setPrintLogColumns(const QList<int>& widths)
{
    writeColumns(kPrintLogging, widths);
}

void AdminStore::setPrintLogDatabase(const QString& path)
{
    m_profile->writeString(kPrintLogging, kDatabase, path);
}

QString AdminStore::defaultPrintLogDatabase()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Brennock/PrintLog.db");
}

bool AdminStore::sync()
{
    // Whoever repairs a damaged store (its owner) writes it without the names that damaged it.
    if (!isReadable()) {
        std::vector<std::pair<QString, QString>> unknown;
        forEachUnknownUsersValue(*m_profile, [&](const QString& section, const QString& name) {
            unknown.emplace_back(section, name);
            return true;
        });
        for (const auto& [section, name] : unknown) {
            if (name.isEmpty())
                m_profile->removeSection(section);
            else
                m_profile->remove(section, name);
        }
    }
    return m_profile->sync();
}

QString AdminStore::errorString() const
{
    return m_profile->errorString();
}

QString AdminStore::masterPassword() const
{
    const QString hash = m_profile->readString(kUsers, QStringLiteral("MasterPassword"));
    if (hash.isEmpty() || !isPasswordHash(hash))
        return {};
    const QFileInfo file(path());
    const bool othersWrite = file.permissions() & (QFile::WriteGroup | QFile::WriteOther);
    if (!file.isFile() || file.ownerId() != 0 || othersWrite)
        return {};
    return hash;
}

QList<int> AdminStore::readColumns(const QString& section) const
{
    QList<int> widths;
    for (int n = 0; m_profile->contains(section, columnName(n)); ++n)
        widths.append(m_profile->readInt(section, columnName(n), 0));
    return widths;
}

void AdminStore::writeColumns(const QString& section, const QList<int>& widths)
{
    for (int n = 0; n < widths.size(); ++n)
        m_profile->writeInt(section, columnName(n), widths.at(n));
    for (int n = int(widths.size()); m_profile->contains(section, columnName(n)); ++n)
        m_profile->remove(section, columnName(n));
}

QString AdminStore::hashPassword(const QString& plain)
{
    // When hashing fails (out of memory) the stored form is a hash that no
    // password matches, never the password or an empty text.
    const QString unusable = unusableHash();
    const Sodium* f = sodium();
    if (!f)
        return unusable;
    const QByteArray utf8 = plain.toCaseFolded().toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (f->crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()), kOpsLimit, kMemLimit) !=
        0)
        return unusable;
    return QString::fromLatin1(out);
}

QString AdminStore::passwordHashingError()
{
    QString error;
    sodium(&error);
    return error;
}

QString AdminStore::unusablePassword()
{
    return unusableHash();
}

bool AdminStore::isPasswordHash(const QString& stored)
{
    return stored.startsWith(QLatin1String(crypto_pwhash_STRPREFIX));
}

bool AdminStore::verifyPassword(const QString& stored, const QString& typed)
{
    const Sodium* f = sodium();
    if (!f)
        return false;
    const QString folded = typed.toCaseFolded();
    if (isPasswordHash(stored)) {
        const QByteArray hash = stored.toLatin1();
        if (!hashCostAcceptable(hash))
            return false;
        const auto matches = [&](const QString& text) {
            const QByteArray utf8 = text.toUtf8();
            return f->crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                               quint64(utf8.size())) == 0;
        };
        // As typed first: a hash written before folding holds the text so.
        return matches(typed) || (folded != typed && matches(folded));
    }
    // A password from a store written before hashing.
    const QByteArray plain = stored.toCaseFolded().toUtf8();
    const QByteArray typedUtf8 = folded.toUtf8();
    return plain.size() == typedUtf8.size() &&
           f->sodium_memcmp(plain.constData(), typedUtf8.constData(), size_t(plain.size())) == 0;
}

} // namespace platform
