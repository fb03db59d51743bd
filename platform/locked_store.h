#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace platform {

// The lock every program takes around a read-modify-write of a file it shares with the
// others: an advisory lock (flock) on a lock file, which the system releases when its holder
// ends, however it ends, so a crashed program never leaves the file locked. The lock file is
// removed when the lock is let go; a program that locked a lock file just removed tries again
// on the new one. Held from Acquire until destroyed.
class StoreLock
{
public:
    enum class Failure
    {
        None,
        CannotCreate, // the lock file cannot be made
        CannotLock,   // the system refuses the lock
        InUse,        // another program held it for the whole wait
    };

    // lockPath is the lock file itself, "<file>.lock" for a store file.
    explicit StoreLock(const QString& lockPath);
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    // Waits up to waitMs; false, with failure() and Reason() set, when the lock is not had.
    bool Acquire(int waitMs);
    Failure failure() const { return m_failure; }
    // Why the lock was not had, with the system's reason: "The file is in use by another
    // program.", "The lock file P cannot be created: R." or "The lock file P cannot be
    // locked: R.".
    QString Reason() const;

private:
    void release();

    QString m_path;
    int m_fd = -1;
    Failure m_failure = Failure::None;
    int m_errno = 0;
};

// What a store makes of its file's present content under the lock.
struct StoreChange
{
    enum Action
    {
        Write,  // the file becomes bytes
        Remove, // the file is deleted (nothing is left in the store)
        Keep,   // the file stays as it is: nothing to write
        Fail,   // the content cannot be merged (damaged): error says why
    };
    Action action = Keep;
    QByteArray bytes;
    QString error;

    static StoreChange write(QByteArray bytes) { return {Write, std::move(bytes), {}}; }
    static StoreChange remove() { return {Remove, {}, {}}; }
    static StoreChange keep() { return {}; }
    static StoreChange fail(QString error) { return {Fail, {}, std::move(error)}; }
};

// Where an update of a store file stopped, and why.
struct StoreUpdateError
{
    enum Stage
    {
        None,
        Lock,   // lockFailure and reason from StoreLock
        Read,   // the file is there and cannot be read: the system's reason
        Merge,  // the store's own reason (StoreChange::Fail)
        Write,  // the atomic write's reason; the file is as it was
        Remove, // the file could not be deleted (no reason given)
    };
    Stage stage = None;
    StoreLock::Failure lockFailure = StoreLock::Failure::None;
    QString reason;
};

// The one sequence by which the programs change a file they share: the lock on
// "<path>.lock" (waiting up to lockWaitMs), the file read again as the others may have left
// it (nullopt when there is none), merge deciding from that content what the file holds
// next, and that written whole through AtomicFile or the file deleted. True when done (Keep
// included); false with *error set when a step failed, the file then as it was.
using StoreMerge = std::function<StoreChange(const std::optional<QByteArray>& current)>;
bool UpdateLockedFile(const QString& path, int lockWaitMs, const StoreMerge& merge,
                      StoreUpdateError* error = nullptr);

} // namespace platform
