#include "platform/atomic_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

AtomicFile::FailureHook& failureHook()
{
    static AtomicFile::FailureHook hook;
    return hook;
}

AtomicFile::Writer& writer()
{
    static AtomicFile::Writer w;
    return w;
}

bool syncDescriptor(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// The file a path names once its symbolic links are followed (the path itself when it is none,
// or when the links go round in circles, which the rename then reports).
QString followLinks(const QString& path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st
        {
        };
        if (::lstat(encoded(current).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        const QString link = QFile::symLinkTarget(current);
        if (link.isEmpty())
            return current;
        current = QDir::cleanPath(QFileInfo(link).isAbsolute() ? link
                                                               : QFileInfo(current).absolutePath() +
                                                                     QLatin1Char('/') + link);
    }
    return current;
}

// Temporary files of writes that never finished: ".NAME.PID.XXXXXXXX.tmp", the writer's
// process id in the name; ".NAME.XXXXXXXX.tmp" from writers before it.
const QRegularExpression& leftoverName()
{
    static const QRegularExpression re(
        QStringLiteral("^\\..+?(?:\\.([0-9]{1,10}))?\\.[0-9a-f]{8}\\.tmp$"));
    return re;
}

// A leftover whose writer has ended goes after ten minutes; one that names no writer after
// an hour.
constexpr qint64 kLeftoverAgeSeconds = 600;
constexpr qint64 kUnnamedLeftoverAgeSeconds = 3600;

bool processExists(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Removes this user's leftovers in folder whose writer is gone; another user's, or a write
// still running, are left alone.
void removeLeftovers(const QString& folder)
{
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    const std::time_t now = std::time(nullptr);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = leftoverName().match(name);
        if (!match.hasMatch())
            continue;
        const QByteArray path = encoded(folder + QLatin1Char('/') + name);
        struct stat st
        {
        };
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        const QString pid = match.captured(1);
        if (pid.isEmpty()
                ? now - st.st_mtime < kUnnamedLeftoverAgeSeconds
                : now - st.st_mtime < kLeftoverAgeSeconds || processExists(pid.toLongLong()))
            continue;
        ::unlink(path.constData());
    }
}

} // namespace

QString WriteErrorText(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return QCoreApplication::translate("platform::AtomicFile", "the disk is full");
    return QString::fromLocal8Bit(std::strerror(error ? error : EIO));
}

AtomicFile::AtomicFile(const QString& path, QObject* parent)
    : QIODevice(parent), m_path(QFileInfo(path).absoluteFilePath())
{
}

AtomicFile::~AtomicFile()
{
    if (m_fd >= 0)
        Cancel();
}

void AtomicFile::SetFailureHookForTesting(FailureHook hook)
{
    failureHook() = std::move(hook);
}

void AtomicFile::SetWriterForTesting(Writer w)
{
    writer() = std::move(w);
}

bool AtomicFile::Step(const char* step, int& counter)
{
    ++counter;
    const FailureHook& hook = failureHook();
    return !hook || hook(step, counter);
}

void AtomicFile::Fail(const QString& reason)
{
    if (m_error.isEmpty())
        m_error = reason;
}

QString AtomicFile::ErrorString() const
{
    return m_error;
}

bool AtomicFile::Open()
{
    m_error.clear();
    m_written = 0;
    m_pending.clear();
    // Links that go round in circles lead to no file: the system's reason, and nothing
    // replaced.
    struct stat linked
    {
    };
    if (m_followLinks && ::stat(encoded(m_path).constData(), &linked) != 0 && errno == ELOOP) {
        Fail(WriteErrorText(ELOOP));
        return false;
    }
    m_target = m_followLinks ? followLinks(m_path) : m_path;
    const QFileInfo target(m_target);
    if (target.isDir()) {
        Fail(QCoreApplication::translate("platform::AtomicFile", "%1 is a folder")
                 .arg(QDir::toNativeSeparators(m_target)));
        return false;
    }
    // A name of our own beside the target, created exclusively and private to this user
    // while the bytes go in.
    for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
        const QString name =
            QStringLiteral("%1/.%2.%3.%4.tmp")
                .arg(target.absolutePath(), target.fileName())
                .arg(qint64(::getpid()))
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const int fd =
            ::open(encoded(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_tempName = name;
        } else if (errno != EEXIST) {
            Fail(WriteErrorText(errno));
            return false;
        }
    }
    if (m_fd < 0) {
        Fail(QCoreApplication::translate("platform::AtomicFile",
                                         "no temporary file could be created"));
        return false;
    }
    // The mode the umask gives a new file, before the file is made private.
    struct stat st
    {
    };
    if (!m_haveNewFileMode && ::fstat(m_fd, &st) == 0)
        m_newFileMode = st.st_mode & 07777;
    if (!m_haveNewFileMode && m_newFileMode == 0)
        m_newFileMode = 0644;
    ::fchmod(m_fd, 0600);
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 AtomicFile::readData(char*, qint64)
{
    return -1;
}

qint64 AtomicFile::writeData(const char* data, qint64 size)
{
    if (m_fd < 0 || !m_error.isEmpty())
        return -1;
    if (!Step("write", m_writes)) {
        Fail(QCoreApplication::translate("platform::AtomicFile", "write failed"));
        return -1;
    }
    // Writers such as the PDF writer hand over a few bytes at a time: they are gathered and
    // go to the system in large pieces (a system call for every few bytes cost more than the
    // PDF itself). A failure of a later piece fails the commit.
    if (m_pending.size() + size > WriteBufferSize && !writePending())
        return -1;
    if (size >= WriteBufferSize) {
        if (!writeOut(data, size))
            return -1;
    } else {
        m_pending.append(data, size);
    }
    m_written += size;
    return size;
}

bool AtomicFile::writePending()
{
    const bool ok = writeOut(m_pending.constData(), m_pending.size());
    m_pending.resize(0); // keeps its room for the next bytes
    return ok;
}

bool AtomicFile::writeOut(const char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        errno = 0;
        const size_t chunk = size_t(size - done);
        const ssize_t n =
            writer() ? writer()(m_fd, data + done, chunk) : ::write(m_fd, data + done, chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            Fail(WriteErrorText(errno));
            return false;
        }
        if (n == 0) {
            // Nothing more goes in and the system gives no reason: the disk is full.
            Fail(WriteErrorText(ENOSPC));
            return false;
        }
        done += n;
    }
    return true;
}

// The replaced file's mode, owner and group (or the new-file mode). When the group cannot be
// kept the group's rights are dropped: they were given to that group, not to this user's.
bool AtomicFile::applyOwnership()
{
    struct stat st
    {
    };
    mode_t mode = m_newFileMode;
    if ((m_followLinks ? ::stat(encoded(m_target).constData(), &st)
                       : ::lstat(encoded(m_target).constData(), &st)) == 0 &&
        !S_ISLNK(st.st_mode)) {
        mode = st.st_mode & 07777;
        struct stat mine
        {
        };
        ::fstat(m_fd, &mine);
        if (mine.st_uid != st.st_uid || mine.st_gid != st.st_gid) {
            if (::fchown(m_fd, st.st_uid, st.st_gid) != 0 &&
                ::fchown(m_fd, uid_t(-1), st.st_gid) != 0)
                mode &= ~mode_t(S_IRWXG | S_ISGID);
        }
    }
    if (::fchmod(m_fd, mode) != 0) {
        Fail(WriteErrorText(errno));
        return false;
    }
    return true;
}

bool AtomicFile::Commit()
{
    if (m_fd < 0) {
        Fail(QCoreApplication::translate("platform::AtomicFile", "the file was not open"));
        return false;
    }
    bool ok = m_error.isEmpty() && writePending();
    if (ok && !Step("flush", m_flushes)) {
        Fail(QCoreApplication::translate("platform::AtomicFile", "flush failed"));
        ok = false;
    }
    errno = 0;
    if (ok && (!Step("sync", m_syncs) || !syncDescriptor(m_fd))) {
        Fail(WriteErrorText(errno));
        ok = false;
    }
    struct stat st
    {
    };
    if (ok && (::fstat(m_fd, &st) != 0 || st.st_size != m_written)) {
        Fail(QCoreApplication::translate("platform::AtomicFile", "%1 of %2 bytes reached the disk")
                 .arg(st.st_size)
                 .arg(m_written));
        ok = false;
    }
    if (ok)
        ok = applyOwnership();
    if (!ok) {
        Cancel();
        return false;
    }
    closeTemp(false);
    if (!Step("rename", m_renames) ||
        std::rename(encoded(m_tempName).constData(), encoded(m_target).constData()) != 0) {
        Fail(WriteErrorText(errno));
        QFile::remove(m_tempName);
        QIODevice::close();
        return false;
    }
    QIODevice::close();
    // The rename itself must survive a crash: sync the folder too.
    const QString folder = QFileInfo(m_target).absolutePath();
    SyncFolder(folder);
    removeLeftovers(folder);
    return true;
}

bool SyncFolder(const QString& folder)
{
    const int dir = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const bool ok = syncDescriptor(dir);
    ::close(dir);
    return ok;
}

void AtomicFile::closeTemp(bool remove)
{
    m_pending.clear();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        if (remove)
            ::unlink(encoded(m_tempName).constData());
    }
}

void AtomicFile::Cancel()
{
    closeTemp(true);
    if (isOpen())
        QIODevice::close();
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error,
                         mode_t newFileMode)
{
    AtomicFile file(path);
    if (newFileMode != 0)
        file.SetNewFileMode(newFileMode);
    bool ok = file.Open() && file.write(bytes) == bytes.size() && file.Commit();
    if (!ok) {
        file.Cancel();
        if (error)
            *error = file.ErrorString();
    }
    return ok;
}

QString LockFailureReason(const QLockFile& lock, const QString& lockPath)
{
    if (lock.error() == QLockFile::LockFailedError)
        return QCoreApplication::translate("platform::AtomicFile",
                                           "The file is in use by another program.");
    // QLockFile keeps the system's reason to itself: creating a file of the same size beside
    // the lock finds it out.
    const QString probe =
        QStringLiteral("%1/.%2.%3.tmp")
            .arg(QFileInfo(lockPath).absolutePath(), QFileInfo(lockPath).fileName())
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    int error = 0;
    const int fd =
        ::open(encoded(probe).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno;
    } else {
        const QByteArray content(64, '0');
        const ssize_t n = ::write(fd, content.constData(), size_t(content.size()));
        error = n == content.size() ? 0 : (n < 0 ? errno : ENOSPC);
        if (error == 0 && !syncDescriptor(fd))
            error = errno;
        ::close(fd);
        ::unlink(encoded(probe).constData());
    }
    const QString why = error != 0 ? WriteErrorText(error)
                                   : QCoreApplication::translate("platform::AtomicFile",
                                                                 "the system gave no reason");
    return QCoreApplication::translate("platform::AtomicFile",
                                       "The lock file %1 cannot be created: %2.")
        .arg(QDir::toNativeSeparators(lockPath), why);
}

} // namespace platform
