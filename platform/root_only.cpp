#include "platform/root_only.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <deque>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The most links one walk follows, as the system's own lookup (ELOOP beyond).
constexpr int kMostLinks = 40;

// What a walk along a path finds.
struct PathWalk
{
    QStringList folders; // every folder a name was looked up in, in the order met
    QString reached;     // the path's own file, its links resolved; empty when it is missing
    QString dangling;    // the link whose target is missing, when the walk ended in one
    QString target;      // that link's target as it stands
    QString failedAt;    // what could not be looked at, with errorNumber
    int errorNumber = 0;
};

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Walks path name by name with lstat, following each symbolic link as the system does: its
// target's names take the place of the link's.
PathWalk walk(const QString& path)
{
    PathWalk w;
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());

    struct Name
    {
        QString name;
        QString link;   // the link whose target gave the name; empty for the path's own
        QString target; // that link's target as it stands
    };
    std::deque<Name> pending;
    for (const QString& name : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        pending.push_back({name, {}, {}});
    QString at = QStringLiteral("/");
    int links = 0;
    while (!pending.empty()) {
        const Name next = pending.front();
        pending.pop_front();
        if (next.name == QLatin1String("."))
            continue;
        if (next.name == QLatin1String("..")) {
            const qsizetype slash = at.lastIndexOf(QLatin1Char('/'));
            at = slash <= 0 ? QStringLiteral("/") : at.left(slash);
            continue;
        }
        if (!w.folders.contains(at))
            w.folders << at;
        const QString entry =
            (at == QLatin1String("/") ? QString() : at) + QLatin1Char('/') + next.name;
        const QByteArray name = QFile::encodeName(entry);
        struct stat st
        {
        };
        if (::lstat(name.constData(), &st) != 0) {
            const int error = errno;
            if (error != ENOENT && error != ENOTDIR) {
                w.failedAt = entry;
                w.errorNumber = error;
            } else if (!next.link.isEmpty()) {
                w.dangling = next.link;
                w.target = next.target;
            }
            return w;
        }
        if (!S_ISLNK(st.st_mode)) {
            at = entry;
            continue;
        }
        if (++links > kMostLinks) {
            w.failedAt = entry;
            w.errorNumber = ELOOP;
            return w;
        }
        QByteArray target(st.st_size > 0 ? qsizetype(st.st_size) + 1 : 4096, '\0');
        const ssize_t length = ::readlink(name.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size()) {
            w.failedAt = entry;
            w.errorNumber = length < 0 ? errno : ENAMETOOLONG;
            return w;
        }
        target.truncate(length);
        const QString to = QFile::decodeName(target);
        const QStringList names = to.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (auto it = names.crbegin(); it != names.crend(); ++it)
            pending.push_front({*it, entry, to});
        if (to.startsWith(QLatin1Char('/')))
            at = QStringLiteral("/");
    }
    w.reached = at;
    return w;
}

// Whether folder is one of the folders above root (never root itself), which are taken as
// root's own.
bool isAbove(const QString& folder, const QString& root)
{
    const QString top = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    if (folder == top)
        return false;
    return folder == QLatin1String("/") || top.startsWith(folder + QLatin1Char('/'));
}

// Why a user other than root could change what is at path (a walk's own, without links), or
// empty; missing tells how an absence is worded.
QString othersMayChange(const QString& at, bool missing)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(at).constData(), &st) != 0) {
        const QString reason = systemReason(errno);
        return missing ? QCoreApplication::translate("platform::AdminStore",
                                                     "it is missing, and %1 cannot be looked "
                                                     "at: %2")
                             .arg(QDir::toNativeSeparators(at), reason)
                       : QCoreApplication::translate("platform::AdminStore",
                                                     "%1 cannot be looked at: %2")
                             .arg(QDir::toNativeSeparators(at), reason);
    }
    if (st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return {};
    return missing ? QCoreApplication::translate(
                         "platform::AdminStore",
                         "it is missing, and %1 can be changed by users other than root")
                         .arg(QDir::toNativeSeparators(at))
                   : QCoreApplication::translate("platform::AdminStore",
                                                 "%1 can be changed by users other than root")
                         .arg(QDir::toNativeSeparators(at));
}

} // namespace

QString ChangeableByOthers(const QString& path, const QString& root)
{
    const PathWalk w = walk(path);
    if (w.reached.isEmpty()) {
        const QString at = w.failedAt.isEmpty() ? path : w.failedAt;
        return QCoreApplication::translate("platform::AdminStore", "%1 cannot be looked at: %2")
            .arg(QDir::toNativeSeparators(at),
                 systemReason(w.errorNumber ? w.errorNumber : ENOENT));
    }
    QStringList chain{w.reached};
    for (auto it = w.folders.crbegin(); it != w.folders.crend(); ++it)
        if (!isAbove(*it, root))
            chain << *it;
    for (const QString& at : std::as_const(chain))
        if (const QString why = othersMayChange(at, false); !why.isEmpty())
            return why;
    return {};
}

QString UntrustedAbsence(const QString& path, const QString& root)
{
    const PathWalk w = walk(path);
    if (!w.reached.isEmpty())
        return {};
    if (!w.failedAt.isEmpty())
        return QCoreApplication::translate("platform::AdminStore",
                                           "it is missing, and %1 cannot be looked at: %2")
            .arg(QDir::toNativeSeparators(w.failedAt), systemReason(w.errorNumber));
    // A link that leads nowhere: whatever it named was taken away, and who took it is not
    // known (it may have been a folder anyone could rename).
    if (!w.dangling.isEmpty())
        return QCoreApplication::translate(
                   "platform::AdminStore",
                   "it is missing, and %1 is a symbolic link to %2, which is missing")
            .arg(QDir::toNativeSeparators(w.dangling), w.target);
    for (auto it = w.folders.crbegin(); it != w.folders.crend(); ++it)
        if (!isAbove(*it, root))
            if (const QString why = othersMayChange(*it, true); !why.isEmpty())
                return why;
    return {};
}

} // namespace platform
