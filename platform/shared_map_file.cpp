#include "shared_map_file.h"

#include "platform/archive.h"
#include "platform/atomic_file.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace platform {

namespace {

// How long a save waits for the other program to finish its own.
constexpr int kLockTimeoutMs = 5000;

} // namespace

bool SharedMapFile::ReadMap(const QByteArray& bytes, QMap<QString, QString>& map)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    try {
        Archive ar(&buffer, Archive::Load);
        SerializeStringMap(ar, map);
        // Bytes after the map are damage too: the file is not ours to rewrite.
        return ar.atEnd();
    } catch (const ArchiveError&) {
        return false;
    }
}

QByteArray SharedMapFile::WriteMap(const QMap<QString, QString>& map)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Archive ar(&buffer, Archive::Store);
    QMap<QString, QString> copy = map;
    SerializeStringMap(ar, copy);
    ar.Flush();
    return bytes;
}

namespace {

SharedMapFile::ReadResult readFile(const QString& path, QMap<QString, QString>& map)
{
    using R = SharedMapFile::ReadResult;
    QFile file(path);
    if (!file.exists())
        return R::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return R::Unreadable;
    return SharedMapFile::ReadMap(file.readAll(), map) ? R::Read : R::Damaged;
}

} // namespace

SharedMapFile::ReadResult SharedMapFile::LoadFile(const QString& path)
{
    m_path = path;
    m_map.clear();
    m_changed.clear();
    m_removed.clear();
    const ReadResult result = readFile(path, m_map);
    m_loadFailed = result == ReadResult::Damaged || result == ReadResult::Unreadable;
    return result;
}

bool SharedMapFile::SaveFile(const QString& path, QString* reason)
{
    if (!path.isEmpty())
        m_path = path;
    if (m_path.isEmpty())
        return false;
    if (m_loadFailed) {
        *reason = QStringLiteral(
            "The file could not be read when the program started; it is left as it is.");
        return false;
    }
    QLockFile lock(m_path + QStringLiteral(".lock"));
    lock.setStaleLockTime(30000);
    if (!lock.tryLock(kLockTimeoutMs)) {
        *reason = LockFailureReason(lock, m_path + QStringLiteral(".lock"));
        return false;
    }
    // What the other program saved meanwhile, then this program's changes.
    QMap<QString, QString> merged;
    switch (readFile(m_path, merged)) {
    case ReadResult::Missing:
    case ReadResult::Read:
        break;
    case ReadResult::Unreadable:
    case ReadResult::Damaged:
        *reason = QStringLiteral("The file is damaged or cannot be read; it is left as it is.");
        return false;
    }
    for (const QString& name : std::as_const(m_removed))
        merged.remove(name);
    for (const QString& name : std::as_const(m_changed)) {
        const auto it = m_map.constFind(name);
        if (it != m_map.cend())
            merged.insert(name, it.value());
    }

    if (merged.isEmpty()) {
        if (QFileInfo::exists(m_path) && !QFile::remove(m_path)) {
            *reason = QStringLiteral("The empty file could not be deleted.");
            return false;
        }
    } else {
        AtomicFile file(m_path);
        bool ok = file.Open();
        if (ok) {
            try {
                Archive ar(&file, Archive::Store);
                SerializeStringMap(ar, merged);
                ar.Flush();
            } catch (const ArchiveError&) {
                ok = false;
            }
        }
        if (!ok || !file.Commit()) {
            file.Cancel();
            *reason = file.ErrorString();
            return false;
        }
    }
    m_map = merged;
    m_changed.clear();
    m_removed.clear();
    return true;
}

void SharedMapFile::SetAt(const QString& name, const QString& text)
{
    m_map.insert(name, text);
    m_changed.insert(name);
    m_removed.remove(name);
}

bool SharedMapFile::RemoveKey(const QString& name)
{
    if (!m_map.remove(name))
        return false;
    m_changed.remove(name);
    m_removed.insert(name);
    return true;
}

void SharedMapFile::RemoveAll()
{
    for (auto it = m_map.cbegin(); it != m_map.cend(); ++it)
        m_removed.insert(it.key());
    m_changed.clear();
    m_map.clear();
}

} // namespace platform
