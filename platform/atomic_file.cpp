#include "platform/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

AtomicFile::FailureHook& failureHook()
{
    static AtomicFile::FailureHook hook;
    return hook;
}

bool syncDescriptor(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

} // namespace

AtomicFile::AtomicFile(const QString& path, QObject* parent)
    : QIODevice(parent), m_path(QFileInfo(path).absoluteFilePath())
{
}

AtomicFile::~AtomicFile()
{
    if (m_temp)
        Cancel();
}

void AtomicFile::SetFailureHookForTesting(FailureHook hook)
{
    failureHook() = std::move(hook);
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
    const QFileInfo target(m_path);
    if (target.isDir()) {
        Fail(QStringLiteral("%1 is a folder").arg(QDir::toNativeSeparators(m_path)));
        return false;
    }
    // A name of our own beside the target, created exclusively so nothing else is reused.
    for (int attempt = 0; attempt < 16 && !m_temp; ++attempt) {
        const QString name =
            QStringLiteral("%1/.%2.%3.tmp")
                .arg(target.absolutePath(), target.fileName())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        auto file = std::make_unique<QFile>(name);
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            m_temp = std::move(file);
        } else if (file->error() != QFileDevice::OpenError || QFile::exists(name) == false) {
            Fail(file->errorString());
            return false;
        }
    }
    if (!m_temp) {
        Fail(QStringLiteral("no temporary file could be created"));
        return false;
    }
    // Keep the permissions of the file being replaced.
    if (target.exists())
        m_temp->setPermissions(QFile::permissions(m_path));
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 AtomicFile::readData(char*, qint64)
{
    return -1;
}

qint64 AtomicFile::writeData(const char* data, qint64 size)
{
    if (!m_temp || !m_error.isEmpty())
        return -1;
    if (!Step("write", m_writes)) {
        Fail(QStringLiteral("write failed"));
        return -1;
    }
    const qint64 n = m_temp->write(data, size);
    if (n != size) {
        Fail(m_temp->errorString());
        return -1;
    }
    m_written += n;
    return n;
}

bool AtomicFile::Commit()
{
    if (!m_temp) {
        Fail(QStringLiteral("the file was not open"));
        return false;
    }
    bool ok = m_error.isEmpty();
    if (ok && (!Step("flush", m_flushes) || !m_temp->flush())) {
        Fail(m_temp->error() != QFileDevice::NoError ? m_temp->errorString()
                                                     : QStringLiteral("flush failed"));
        ok = false;
    }
    if (ok && (!Step("sync", m_syncs) || !syncDescriptor(m_temp->handle()))) {
        Fail(QString::fromLocal8Bit(std::strerror(errno ? errno : EIO)));
        ok = false;
    }
    if (ok && m_temp->size() != m_written) {
        Fail(QStringLiteral("%1 of %2 bytes reached the disk").arg(m_temp->size()).arg(m_written));
        ok = false;
    }
    if (!ok) {
        Cancel();
        return false;
    }
    const QString tempName = m_temp->fileName();
    m_temp->close();
    if (!Step("rename", m_renames) || std::rename(QFile::encodeName(tempName).constData(),
                                                  QFile::encodeName(m_path).constData()) != 0) {
        Fail(QString::fromLocal8Bit(std::strerror(errno ? errno : EIO)));
        QFile::remove(tempName);
        m_temp.reset();
        QIODevice::close();
        return false;
    }
    m_temp.reset();
    QIODevice::close();
    // The rename itself must survive a crash: sync the folder too.
    SyncFolder(QFileInfo(m_path).absolutePath());
    return true;
}

bool SyncFolder(const QString& folder)
{
    const int dir =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const bool ok = syncDescriptor(dir);
    ::close(dir);
    return ok;
}

void AtomicFile::Cancel()
{
    if (m_temp) {
        const QString tempName = m_temp->fileName();
        m_temp->close();
        QFile::remove(tempName);
        m_temp.reset();
    }
    if (isOpen())
        QIODevice::close();
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    AtomicFile file(path);
    bool ok = file.Open() && file.write(bytes) == bytes.size() && file.Commit();
    if (!ok) {
        file.Cancel();
        if (error)
            *error = file.ErrorString();
    }
    return ok;
}

} // namespace platform
