#include "platform/shared_log_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
SharedLogFile::SharedLogFile(const QString& path) : m_path(path) {}

bool SharedLogFile::checkFolders(QString* why) const
{
    if (!QDir::isAbsolutePath(m_path)) {
        *why = QCoreApplication::translate("platform::SharedLogFile",
                                           "it is not named by an absolute path");
        return false;
    }
    // Each folder as written, from the top: a folder that is not there yet is made later, as
    // a folder of its own.
    const QStringList names = m_path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString at;
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        at += QLatin1Char('/') + names.at(i);
        struct stat st
        {
        };
        if (::lstat(QFile::encodeName(at).constData(), &st) != 0)
            return true;
        if (S_ISLNK(st.st_mode)) {
            *why = QCoreApplication::translate("platform::SharedLogFile",
                                               "the folder %1 on its path is a symbolic link")
                       .arg(QDir::toNativeSeparators(at));
            return false;
        }
    }
    return true;
}

bool SharedLogFile::checkBefore(QString* why, bool* missing)
{
    if (missing)
        *missing = false;
    if (!checkFolders(why))
        return false;
    // O_PATH with O_NOFOLLOW looks at the name itself: a link is seen as a link, and nothing
    // is opened for reading (a named pipe cannot hold the program).
    const QByteArray name = QFile::encodeName(m_path);
    const int fd = ::open(name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (missing)
            *missing = error == ENOENT;
        *why = QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    struct stat file
    {
    };
    const bool looked = ::fstat(fd, &file) == 0;
    const int statError = errno;
    ::close(fd);
    if (!looked) {
        *why = QString::fromLocal8Bit(std::strerror(statError));
        return false;
    }
    if (S_ISLNK(file.st_mode)) {
        *why = QCoreApplication::translate("platform::SharedLogFile", "it is a symbolic link");
        return false;
    }
    if (!S_ISREG(file.st_mode)) {
        *why = QCoreApplication::translate("platform::SharedLogFile", "it is not a file");
        return false;
    }
    const QFileInfo info(m_path);
    const QString folder = info.absolutePath();
    struct stat dir
    {
    };
    if (::stat(QFile::encodeName(folder).constData(), &dir) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (file.st_gid != dir.st_gid && file.st_uid != dir.st_uid) {
        *why = QCoreApplication::translate(
            "platform::SharedLogFile",
            "it belongs neither to the owner nor to the group of its folder");
        return false;
    }
    m_expected = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/') + info.fileName();
    m_device = file.st_dev;
    m_inode = file.st_ino;
    return true;
}

bool SharedLogFile::checkAfter(const QString& opened, QString* why) const
{
    // SQLite resolves the links of a path before it opens it: a name other than the one
    // checked means a link stood in the log's place when it opened.
    if (opened != m_expected) {
        *why = QCoreApplication::translate("platform::SharedLogFile", "it is a symbolic link");
        return false;
    }
    struct stat now
    {
    };
    if (::lstat(QFile::encodeName(m_path).constData(), &now) != 0 || !S_ISREG(now.st_mode) ||
        now.st_dev != m_device || now.st_ino != m_inode) {
        *why = QCoreApplication::translate("platform::SharedLogFile",
                                           "it was replaced while it was opened");
        return false;
    }
    return true;
}

} // namespace platform
