/*
 * Changes a shared file under an exclusive lock held on a separate lock file. UpdateLockedFile
 * takes the lock, reads the present content, hands it to merge and carries out the change that
 * comes back. The lock is a local object there, so each return lets it go only after the work on
 * the file is over. The lock file's descriptor links acquiring to releasing: outside Acquire it is
 * negative unless the lock is held.
 */
#include "platform/locked_store.h"

#include "platform/atomic_file.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

StoreLock::StoreLock(const QString& lockPath) : m_path(lockPath) {}

StoreLock::~StoreLock()
{
    release();
}

void StoreLock::release()
{
    // Without the lock the path must be left alone: the file there may be the one another program
    // holds.
    if (m_fd < 0)
        return;
    // Removed while still held, so that nobody locks a file about to go; closing the
    // descriptor releases the lock.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}

bool StoreLock::Acquire(int waitMs)
{
    const QByteArray name = QFile::encodeName(m_path);
    m_failure = Failure::None;
    m_errno = 0;
    // Tried every few milliseconds: the lock is held only while the file is read and
    // written, and a program writing without pause must not keep another out for the whole
    // wait.
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (m_fd < 0) {
            m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (m_fd < 0) {
                m_errno = errno;
                m_failure = Failure::CannotCreate;
                return false;
            }
        }
        // LOCK_NB makes a busy lock fail at once with EWOULDBLOCK, so that the loop can watch its
        // deadline.
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            // The holder before may have removed the file on letting go: this lock counts
            // only while the path still names the file locked.
            struct stat held
            {
            };
            struct stat named
            {
            };
            // Say A holds the lock and B has the same file open: A unlinks and closes it, and B's
            // flock succeeds on a file without a name, while C can create and lock a new one at
            // the path. Device and inode then differ, or stat finds nothing, and B opens the path
            // again.
            if (::fstat(m_fd, &held) == 0 && ::stat(name.constData(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino)
                return true;
            ::close(m_fd);
            m_fd = -1;
            continue;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            m_errno = errno;
            m_failure = Failure::CannotLock;
            ::close(m_fd);
            m_fd = -1;
            return false;
        }
        // Looked at only after an attempt, so a waitMs of 0 still tries once.
        if (deadline.hasExpired()) {
            m_failure = Failure::InUse;
            ::close(m_fd);
            m_fd = -1;
            return false;
        }
        // Sleeps 1 to 4 ms, at random so that waiting programs do not keep in step.
        QThread::msleep(1 + QRandomGenerator::global()->bounded(4));
    }
}

QString StoreLock::Reason() const
{
    switch (m_failure) {
    case Failure::None:
        return {};
    case Failure::InUse:
        return QCoreApplication::translate("platform::StoreLock",
                                           "The file is in use by another program.");
    case Failure::CannotCreate:
        return QCoreApplication::translate("platform::StoreLock",
                                           "The lock file %1 cannot be created: %2.")
            .arg(QDir::toNativeSeparators(m_path), WriteErrorText(m_errno));
    case Failure::CannotLock:
        break;
    }
    return QCoreApplication::translate("platform::StoreLock",
                                       "The lock file %1 cannot be locked: %2.")
        .arg(QDir::toNativeSeparators(m_path), WriteErrorText(m_errno));
}

bool UpdateLockedFile(const QString& path, int lockWaitMs, const StoreMerge& merge,
                      StoreUpdateError* error)
{
    StoreUpdateError failed;
    auto fail = [&](StoreUpdateError::Stage stage, const QString& reason) {
        failed.stage = stage;
        failed.reason = reason;
        if (error)
            *error = failed;
        return false;
    };

    StoreLock lock(path + QStringLiteral(".lock"));
    if (!lock.Acquire(lockWaitMs)) {
        failed.lockFailure = lock.failure();
        return fail(StoreUpdateError::Lock, lock.Reason());
    }
    // Stays nullopt when there is no file, which merge can tell from an existing empty one.
    std::optional<QByteArray> current;
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return fail(StoreUpdateError::Read, file.errorString());
        current = file.readAll();
        // readAll returns what it got even after an error; unchecked, merge would take a partial
        // content for the whole.
        if (file.error() != QFileDevice::NoError)
            return fail(StoreUpdateError::Read, file.errorString());
        file.close();
    }
    const StoreChange change = merge(current);
    switch (change.action) {
    case StoreChange::Keep:
        break;
    case StoreChange::Fail:
        return fail(StoreUpdateError::Merge, change.error);
    case StoreChange::Remove:
        if (current && !QFile::remove(path))
            return fail(StoreUpdateError::Remove, QString());
        break;
    case StoreChange::Write:
        if (QString reason; !WriteFileAtomically(path, change.bytes, &reason))
            return fail(StoreUpdateError::Write, reason);
        break;
    }
    // Still holds its defaults here, so an error left from an earlier call is cleared.
    if (error)
        *error = failed;
    return true;
}

} // namespace platform
