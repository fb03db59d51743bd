#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <functional>

#include <sys/types.h>

class QLockFile;

namespace platform {

// Writes a file whole or not at all. Bytes go to a private temporary file
// ".NAME.PID.XXXXXXXX.tmp" (PID the writer's process id) in the target's folder; Commit() checks
// every write, syncs the file to disk, checks its size, gives it the replaced file's mode, owner
// and group (or the new-file mode), renames it over the target and syncs the folder. A symbolic
// link is followed: its target is replaced and the link stays; links that go round in circles
// fail Open() with the system's reason and replace nothing. On any failure the temporary file
// is removed, the previous file stays byte-identical and ErrorString() says why ("the disk is
// full", or the system's reason). After a commit, temporary files of this user that writes
// which never finished left in the folder are removed: over ten minutes old when their
// writer's process is gone (over an hour for names without a process id). Every file the
// programs write goes through this class.
class AtomicFile : public QIODevice
{
    Q_OBJECT
public:
    explicit AtomicFile(const QString& path, QObject* parent = nullptr);
    // The mode a file that did not exist is created with; by default 0666 less the umask.
    // Stores that may hold secrets ask for 0600.
    void SetNewFileMode(mode_t mode)
    {
        m_newFileMode = mode;
        m_haveNewFileMode = true;
    }
    ~AtomicFile() override;

    // Opens the temporary file for writing; false with ErrorString() set when it cannot.
    bool Open();
    // Makes the written bytes the file's content; false (target untouched) on any failure.
    bool Commit();
    // Drops what was written; the target stays as it was.
    void Cancel();

    QString FileName() const { return m_path; }
    // Replaces a symbolic link at the path itself instead of the file it points at: for
    // writers of files from outside (an imported archive), whose links must not lead out.
    void SetReplaceLinks() { m_followLinks = false; }
    // The file actually replaced: the path with its symbolic links followed.
    QString TargetName() const { return m_target; }
    QString ErrorString() const;

    bool isSequential() const override { return true; }

    // Test seam: the hook is asked before each step ("write": each call that writes bytes;
    // "flush", "sync", "rename") with the step's ordinal (1-based per step kind); returning
    // false fails it.
    using FailureHook = std::function<bool(const char* step, int ordinal)>;
    static void SetFailureHookForTesting(FailureHook hook);
    // Test seam: replaces write(2) for the temporary file (a full disk, short writes).
    using Writer = std::function<ssize_t(int fd, const char* data, size_t size)>;
    static void SetWriterForTesting(Writer writer);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool Step(const char* step, int& counter);
    void Fail(const QString& reason);
    void closeTemp(bool remove);
    bool applyOwnership();
    // Sends the gathered bytes, or the given ones, to the temporary file; false with the
    // error set when the system does not take them all.
    bool writePending();
    bool writeOut(const char* data, qint64 size);

    static constexpr qint64 WriteBufferSize = 64 * 1024;

    QString m_path;
    QString m_target;
    QString m_tempName;
    int m_fd = -1;
    mode_t m_newFileMode = 0;
    bool m_haveNewFileMode = false;
    bool m_followLinks = true;
    qint64 m_written = 0;
    QByteArray m_pending; // written, not yet handed to the system
    QString m_error;
    int m_writes = 0;
    int m_flushes = 0;
    int m_syncs = 0;
    int m_renames = 0;
};

// Makes the names in a folder (files created or renamed there) survive a crash.
bool SyncFolder(const QString& folder);

// Writes bytes to path through AtomicFile; false with *error set on failure. newFileMode, when
// not 0, is the mode a file that did not exist is created with.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                         mode_t newFileMode = 0);

// The system's reason for an error number, with ENOSPC and EDQUOT said plainly.
QString WriteErrorText(int error);

// Why a lock file could not be taken: another program holding it, or the system's reason the
// lock file could not be created (a full disk, a folder closed to this user).
QString LockFailureReason(const QLockFile& lock, const QString& lockPath);

} // namespace platform
