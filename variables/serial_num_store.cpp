#include "variables/serial_num_store.h"

#include "platform/archive.h"
#include "platform/atomic_file.h"
#include "platform/messages.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CSerialNumStore theSerialNumStore;

namespace {

int lockWaitMs = 5000;

void report(const QString& path, const QString& why)
{
    platform::ShowMessageText(
        QStringLiteral("Serial number file %1:\n%2").arg(QDir::toNativeSeparators(path), why),
        platform::MB_OK | platform::MB_ICONERROR);
}

// Writes the map, or deletes the file when the map is empty.
bool writeMap(const QString& path, const QMap<QString, QString>& map, bool exists, QString* error)
{
    if (!map.isEmpty())
        return platform::WriteFileAtomically(path, CSerialNumStore::Encode(map), error);
    if (exists && !QFile::remove(path)) {
        *error = QStringLiteral("The file cannot be deleted.");
        return false;
    }
    return true;
}

} // namespace

CSerialNumStore::Lock::Lock(const QString& storePath)
    : m_fd(::open(QFile::encodeName(storePath + QStringLiteral(".lock")).constData(),
                  O_RDWR | O_CREAT | O_CLOEXEC, 0600))
{
}

CSerialNumStore::Lock::~Lock()
{
    // Closing the descriptor releases the lock.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CSerialNumStore::Lock::Acquire(int waitMs, QString* why)
{
    if (m_fd < 0) {
        if (why)
            *why = QStringLiteral("Its lock file cannot be made.");
        return false;
    }
    // Tried every few milliseconds: the lock is held only while the file is
    // read and written, and a program printing without pause must not keep
    // another out for the whole wait.
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            if (why)
                *why = QStringLiteral("It cannot be locked.");
            return false;
        }
        if (deadline.hasExpired()) {
            if (why)
                *why = QStringLiteral("The file is in use.");
            return false;
        }
        QThread::msleep(1 + QRandomGenerator::global()->bounded(4));
    }
}

QByteArray CSerialNumStore::Encode(const QMap<QString, QString>& map)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        platform::Archive ar(&buffer, platform::Archive::Store);
        ar.WriteCount(quint64(map.size()));
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            ar.WriteString(it.key());
            ar.WriteString(it.value());
        }
        ar.Flush();
    }
    return bytes;
}

bool CSerialNumStore::Decode(const QByteArray& bytes, QMap<QString, QString>& map, QString* error)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        platform::Archive ar(&buffer, platform::Archive::Load);
        // Each pair holds two strings of at least one length byte each.
        const quint64 count = ar.ReadCount(2);
        for (quint64 i = 0; i < count; ++i) {
            QString name = ar.ReadString();
            QString value = ar.ReadString();
            map.insert(name, value);
        }
    } catch (const platform::ArchiveError& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

bool CSerialNumStore::readFile(const QString& path, QMap<QString, QString>& map, bool* exists,
                               QString* error) const
{
    QFile file(path);
    *exists = file.exists();
    if (!*exists)
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    return Decode(bytes, map, error);
}

bool CSerialNumStore::Load(const QString& folder)
{
    QString path = m_path;
    if (!folder.isEmpty())
        path = QDir(folder).filePath(QFileInfo(m_path).fileName());
    if (path.isEmpty())
        return true;
    QMap<QString, QString> read;
    bool exists = false;
    QString error;
    const bool ok = readFile(path, read, &exists, &error);
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        m_map.insert(it.key(), it.value());
    if (!ok)
        report(path, error);
    return ok;
}

bool CSerialNumStore::Save()
{
    if (m_path.isEmpty())
        return true;
    Lock lock(m_path);
    if (QString why; !lock.Acquire(lockWaitMs, &why)) {
        report(m_path, why);
        return false;
    }
    // The file as the other program may have left it, with this program's
    // own changes merged into it.
    QMap<QString, QString> merged;
    bool exists = false;
    QString error;
    if (!readFile(m_path, merged, &exists, &error)) {
        report(m_path, error + QStringLiteral("\nThe file was left as it is."));
        return false;
    }
    for (auto it = m_changed.cbegin(); it != m_changed.cend(); ++it)
        if (m_map.contains(it.key()))
            merged.insert(it.key(), mergedValue(it.key(), merged));
    if (!writeMap(m_path, merged, exists, &error)) {
        report(m_path, error);
        return false;
    }
    m_map = merged;
    m_changed.clear();
    return true;
}

QString CSerialNumStore::Merged(const QString& fileValue, const QString& ours, bool deliberate,
                                const Order& order)
{
    if (deliberate || fileValue.isNull())
        return ours;
    return order && order(ours, fileValue) ? ours : fileValue;
}

QString CSerialNumStore::mergedValue(const QString& name, const QMap<QString, QString>& file) const
{
    const Change change = m_changed.value(name);
    const auto it = file.constFind(name);
    return Merged(it == file.cend() ? QString() : it.value(), m_map.value(name), change.deliberate,
                  change.order);
}

bool CSerialNumStore::Take(const QString& name, const QString& fallback, const Next& next,
                           QString* taken, QString* left)
{
    taken->clear();
    left->clear();
    if (m_path.isEmpty()) {
        // No store file (a program without data folder): the numbers are
        // this program's alone.
        *taken = m_changed.contains(name) ? m_map.value(name) : fallback;
        *left = taken->isEmpty() ? *taken : next(*taken);
        m_map.insert(name, *left);
        m_changed.remove(name);
        return true;
    }
    Lock lock(m_path);
    if (QString why; !lock.Acquire(lockWaitMs, &why)) {
        report(m_path, why + QStringLiteral("\nNothing was printed."));
        return false;
    }
    QMap<QString, QString> file;
    bool exists = false;
    QString error;
    if (!readFile(m_path, file, &exists, &error)) {
        report(m_path,
               error + QStringLiteral("\nThe file was left as it is; nothing was printed."));
        return false;
    }
    const auto found = file.constFind(name);
    if (m_changed.contains(name))
        *taken = mergedValue(name, file);
    else
        *taken = found != file.cend() ? found.value() : fallback;
    if (taken->isEmpty())
        return true;
    *left = next(*taken);
    if (found == file.cend() || found.value() != *left) {
        file.insert(name, *left);
        if (!writeMap(m_path, file, exists, &error)) {
            report(m_path, error + QStringLiteral("\nNothing was printed."));
            taken->clear();
            left->clear();
            return false;
        }
    }
    m_map.insert(name, *left);
    m_changed.remove(name);
    return true;
}

bool CSerialNumStore::GiveBack(const QString& name, const QString& expected, const QString& value)
{
    if (m_path.isEmpty()) {
        if (m_map.value(name) == expected)
            m_map.insert(name, value);
        return true;
    }
    Lock lock(m_path);
    if (!lock.Acquire(lockWaitMs))
        return false;
    QMap<QString, QString> file;
    bool exists = false;
    QString error;
    if (!readFile(m_path, file, &exists, &error) || file.value(name) != expected)
        return false;
    file.insert(name, value);
    if (!writeMap(m_path, file, exists, &error))
        return false;
    m_map.insert(name, value);
    return true;
}

void CSerialNumStore::SetLockWait(int ms)
{
    lockWaitMs = ms;
}

QString CSerialNumStore::Refresh(const QString& name)
{
    if (!m_path.isEmpty() && !m_changed.contains(name)) {
        Lock lock(m_path);
        if (lock.Acquire(lockWaitMs)) {
            QMap<QString, QString> read;
            bool exists = false;
            QString error;
            if (readFile(m_path, read, &exists, &error) && read.contains(name))
                m_map.insert(name, read.value(name));
        }
    }
    return m_map.value(name);
}

void CSerialNumStore::Merge(const CSerialNumStore& other)
{
    for (auto it = other.m_map.cbegin(); it != other.m_map.cend(); ++it) {
        if (!m_map.contains(it.key()))
            Offer(it.key(), it.value());
    }
}

bool CSerialNumStore::Lookup(const QString& name, QString& value) const
{
    const auto it = m_map.constFind(name);
    if (it == m_map.cend())
        return false;
    value = it.value();
    return true;
}

void CSerialNumStore::SetAt(const QString& name, const QString& value)
{
    m_map.insert(name, value);
    m_changed.insert(name, Change{true, {}});
}

void CSerialNumStore::Offer(const QString& name, const QString& value, Order order)
{
    m_map.insert(name, value);
    m_changed.insert(name, Change{false, std::move(order)});
}

void CSerialNumStore::RemoveAll()
{
    m_map.clear();
    m_changed.clear();
}
