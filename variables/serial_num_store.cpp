#include "variables/serial_num_store.h"

#include "platform/archive.h"
#include "platform/atomic_file.h"
#include "platform/messages.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

CSerialNumStore theSerialNumStore;

namespace {

constexpr int kLockWaitMs = 5000;

QString lockPath(const QString& path)
{
    return path + QStringLiteral(".lock");
}

void report(const QString& path, const QString& why)
{
    platform::ShowMessageText(
        QStringLiteral("Serial number file %1:\n%2").arg(QDir::toNativeSeparators(path), why),
        platform::MB_OK | platform::MB_ICONERROR);
}

} // namespace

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
    QLockFile lock(lockPath(m_path));
    if (!lock.tryLock(kLockWaitMs)) {
        report(m_path, platform::LockFailureReason(lock, lockPath(m_path)));
        return false;
    }
    // The file as the other program may have left it, with this program's
    // own changes over it.
    QMap<QString, QString> merged;
    bool exists = false;
    QString error;
    if (!readFile(m_path, merged, &exists, &error)) {
        report(m_path, error + QStringLiteral("\nThe file was left as it is."));
        return false;
    }
    for (const QString& name : std::as_const(m_changed))
        if (m_map.contains(name))
            merged.insert(name, m_map.value(name));
    if (merged.isEmpty()) {
        if (exists && !QFile::remove(m_path)) {
            report(m_path, QStringLiteral("The file cannot be deleted."));
            return false;
        }
    } else if (!platform::WriteFileAtomically(m_path, Encode(merged), &error)) {
        report(m_path, error);
        return false;
    }
    m_map = merged;
    m_changed.clear();
    return true;
}

QString CSerialNumStore::Refresh(const QString& name)
{
    if (!m_path.isEmpty() && !m_changed.contains(name)) {
        QLockFile lock(lockPath(m_path));
        if (lock.tryLock(kLockWaitMs)) {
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
            SetAt(it.key(), it.value());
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
    m_changed.insert(name);
}

void CSerialNumStore::RemoveAll()
{
    m_map.clear();
    m_changed.clear();
}
