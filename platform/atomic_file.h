#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

// Writes a file whole or not at all. Bytes go to a temporary file in the target's folder;
// Commit() checks every write and the flush, syncs the file to disk, checks its size, renames
// it over the target and syncs the folder. On any failure the temporary file is removed, the
// previous file stays byte-identical and ErrorString() says why. Every file the programs
// write goes through this class.
class AtomicFile : public QIODevice
{
    Q_OBJECT
public:
    explicit AtomicFile(const QString& path, QObject* parent = nullptr);
    ~AtomicFile() override;

    // Opens the temporary file for writing; false with ErrorString() set when it cannot.
    bool Open();
    // Makes the written bytes the file's content; false (target untouched) on any failure.
    bool Commit();
    // Drops what was written; the target stays as it was.
    void Cancel();

    QString FileName() const { return m_path; }
    QString ErrorString() const;

    bool isSequential() const override { return true; }

    // Test seam: the hook is asked before each low-level step ("write", "flush", "sync",
    // "rename") with the step's ordinal (1-based per step kind); returning false fails it.
    using FailureHook = std::function<bool(const char* step, int ordinal)>;
    static void SetFailureHookForTesting(FailureHook hook);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool Step(const char* step, int& counter);
    void Fail(const QString& reason);

    QString m_path;
    std::unique_ptr<QFile> m_temp;
    qint64 m_written = 0;
    QString m_error;
    int m_writes = 0;
    int m_flushes = 0;
    int m_syncs = 0;
    int m_renames = 0;
};

// Makes the names in a folder (files created or renamed there) survive a crash.
bool SyncFolder(const QString& folder);

// Writes bytes to path through AtomicFile; false with *error set on failure.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace platform
