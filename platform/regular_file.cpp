/*
 * Opens and reads files while making sure that the thing opened is the regular file that was
 * looked at. The overload returning a descriptor does the checking; the QFile overload and
 * ReadRegularFile both start from it, so neither repeats the checks. Failures come back as -1 or
 * false with a translated message, and a descriptor opened on the way is closed first.
 */
#include "platform/regular_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// One hook for the whole process, with no lock around it; null means nothing is called between the
// check and the open.
BeforeRegularFileOpen theBeforeOpenHook = nullptr;

// Gives -1 so that a caller can report and leave in one statement; error may be null.
int refuse(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return -1;
}

} // namespace

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

int OpenRegularFile(const QString& path, QString* error)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (path.isEmpty())
        return refuse(error,
                      QCoreApplication::translate("platform::RegularFile", "No file is named."));
    // Links followed: what stat and open see is the file itself.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist. The path as given is then used,
    // so that stat fails on it and supplies the system's reason.
    const QByteArray name = QFile::encodeName(resolved.isEmpty() ? path : resolved);
    struct stat before
    {
    };
    if (::stat(name.constData(), &before) != 0)
        return refuse(error,
                      QCoreApplication::translate("platform::RegularFile", "Cannot open %1: %2")
                          .arg(shown, SystemReason(errno)));
    if (!S_ISREG(before.st_mode))
        return refuse(
            error,
            QCoreApplication::translate("platform::RegularFile", "%1 is not a file.").arg(shown));
    // The pointer belongs to the local name, so a hook must not keep it after returning.
    if (theBeforeOpenHook)
        theBeforeOpenHook(name.constData());
    int fd;
    do
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return refuse(error,
                      QCoreApplication::translate("platform::RegularFile", "Cannot open %1: %2")
                          .arg(shown, SystemReason(errno)));
    struct stat after
    {
    };
    // An inode number is unique only within its device, so both must match for the two looks to
    // have seen one file.
    if (::fstat(fd, &after) != 0 || !S_ISREG(after.st_mode) || after.st_dev != before.st_dev ||
        after.st_ino != before.st_ino) {
        ::close(fd);
        return refuse(
            error,
            QCoreApplication::translate("platform::RegularFile", "%1 is not a file.").arg(shown));
    }
    // Reads of a regular file wait as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

void SetBeforeRegularFileOpenForTests(BeforeRegularFileOpen hook)
{
    theBeforeOpenHook = hook;
}

bool OpenRegularFile(QFile* file, const QString& path, QString* error)
{
    const int fd = OpenRegularFile(path, error);
    if (fd < 0)
        return false;
    // With AutoCloseHandle the QFile closes the descriptor from here on; when open fails it is
    // still this function's to close.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = QCoreApplication::translate("platform::RegularFile", "Cannot open %1: %2")
                         .arg(QDir::toNativeSeparators(path), file->errorString());
        return false;
    }
    return true;
}

bool ReadRegularFile(const QString& path, qint64 limit, QByteArray* bytes, QString* error,
                     bool* tooLarge)
{
    bytes->clear();
    if (tooLarge)
        *tooLarge = false;
    const int fd = OpenRegularFile(path, error);
    if (fd < 0)
        return false;
    qint64 total = 0;
    char chunk[65536];
    bool ok = true;
    // A file that says it is larger is refused before a byte is read.
    struct stat st;
    // Starting past the limit skips the loop and reaches the refusal below. If fstat fails, the
    // counted reads still keep the limit.
    if (::fstat(fd, &st) == 0 && qint64(st.st_size) > limit)
        total = limit + 1;
    // At most limit + 1 bytes: the one byte more tells a file over the limit.
    while (total <= limit) {
        // With limit 100000 and full reads, the first asks for 65536 bytes and the second for
        // 100001 - 65536 = 34465.
        const qint64 want = std::min<qint64>(qint64(sizeof chunk), limit + 1 - total);
        const ssize_t n = ::read(fd, chunk, size_t(want));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (error)
                *error = QCoreApplication::translate("platform::RegularFile", "Cannot read %1: %2")
                             .arg(QDir::toNativeSeparators(path), SystemReason(errno));
            ok = false;
            break;
        }
        if (n == 0)
            break;
        total += n;
        // Leaves before appending, so bytes never grows past limit.
        if (total > limit)
            break;
        bytes->append(chunk, qsizetype(n));
    }
    ::close(fd);
    if (ok && total > limit) {
        bytes->clear();
        if (error)
            *error =
                QCoreApplication::translate("platform::RegularFile", "%1 is too large to read.")
                    .arg(QDir::toNativeSeparators(path));
        if (tooLarge)
            *tooLarge = true;
        return false;
    }
    // A read error midway drops the part already gathered, so a false return never leaves half a
    // file.
    if (!ok)
        bytes->clear();
    return ok;
}

} // namespace platform
