#include "platform/root_only.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace platform {
namespace {

// The path and the folders above it, nearest first, ending with "/".
QStringList pathAndFolders(const QString& path)
{
    QStringList chain;
    QString at = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (true) {
        chain << at;
        if (at == QLatin1String("/"))
            break;
        const qsizetype slash = at.lastIndexOf(QLatin1Char('/'));
        at = slash <= 0 ? QStringLiteral("/") : at.left(slash);
    }
    return chain;
}

} // namespace

QString ChangeableByOthers(const QString& path)
{
    QStringList chain = pathAndFolders(path);
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (!resolved.isEmpty())
        for (const QString& at : pathAndFolders(resolved))
            if (!chain.contains(at))
                chain << at;
    for (const QString& at : chain) {
        struct stat st
        {
        };
        if (::stat(QFile::encodeName(at).constData(), &st) != 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            return QCoreApplication::translate("platform::AdminStore", "%1 cannot be looked at: %2")
                .arg(QDir::toNativeSeparators(at), reason);
        }
        if (st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return QCoreApplication::translate("platform::AdminStore",
                                               "%1 can be changed by users other than root")
                .arg(QDir::toNativeSeparators(at));
    }
    return {};
}

QString UntrustedAbsence(const QString& path)
{
    QStringList folders = pathAndFolders(path);
    folders.removeFirst(); // the file itself is missing
    for (const QString& at : std::as_const(folders)) {
        struct stat st
        {
        };
        if (::stat(QFile::encodeName(at).constData(), &st) != 0) {
            if (errno == ENOENT)
                continue;
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            return QCoreApplication::translate("platform::AdminStore",
                                               "it is missing, and %1 cannot be looked at: %2")
                .arg(QDir::toNativeSeparators(at), reason);
        }
        if (st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return QCoreApplication::translate(
                       "platform::AdminStore",
                       "it is missing, and %1 can be changed by users other than root")
                .arg(QDir::toNativeSeparators(at));
    }
    return {};
}

} // namespace platform
