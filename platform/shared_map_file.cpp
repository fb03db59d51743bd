/*
 * Keeps a map of strings in a file that another program may also write. LoadFile fills the map,
 * the setters change it in memory and note the names touched, and SaveFile applies just those
 * names to what the file holds by then. A name is never noted as both changed and removed, so the
 * order in which SaveFile applies the two sets does not matter.
 */
#include "shared_map_file.h"

#include "platform/archive.h"
#include "platform/locked_store.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>

namespace platform {

namespace {

// How long a save waits for the other program to finish its own.
constexpr int kLockTimeoutMs = 5000;

} // namespace

// On false, map may already have been altered, so callers should not use it.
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

// The same serialising function loads and stores through a non-const map, hence the copy. Flush
// comes before the return so that bytes holds everything the archive was given.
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
    // A missing file is no failure: the map starts empty and a later save may create the file.
    m_loadFailed = result == ReadResult::Damaged || result == ReadResult::Unreadable;
    return result;
}

// Loaded a=1, b=2; this program sets a=3 while the other saves b=5 and c=7: the result is a=3,
// b=5, c=7. When the update fails, the map and the noted names stay as they were, so a later call
// can try again.
bool SharedMapFile::SaveFile(const QString& path, QString* reason)
{
    // A path given here replaces the loaded one for later saves too, even if this save fails.
    if (!path.isEmpty())
        m_path = path;
    if (m_path.isEmpty())
        return false;
    if (m_loadFailed) {
        *reason = QCoreApplication::translate(
            "platform::SharedMapFile",
            "The file could not be read when the program started; it is left as it is.");
        return false;
    }
    // What the other program saved meanwhile, then this program's changes.
    QMap<QString, QString> merged;
    StoreUpdateError failed;
    const bool saved = UpdateLockedFile(
        m_path, kLockTimeoutMs,
        [&](const std::optional<QByteArray>& current) {
            if (current && !ReadMap(*current, merged))
                return StoreChange::fail(QCoreApplication::translate(
                    "platform::SharedMapFile",
                    "The file is damaged or cannot be read; it is left as it is."));
            for (const QString& name : std::as_const(m_removed))
                merged.remove(name);
            for (const QString& name : std::as_const(m_changed)) {
                const auto it = m_map.constFind(name);
                if (it != m_map.cend())
                    merged.insert(name, it.value());
            }
            // An empty result deletes the file instead of writing an empty map.
            return merged.isEmpty() ? StoreChange::remove() : StoreChange::write(WriteMap(merged));
        },
        &failed);
    if (!saved) {
        switch (failed.stage) {
        case StoreUpdateError::Read:
            *reason = QCoreApplication::translate(
                "platform::SharedMapFile",
                "The file is damaged or cannot be read; it is left as it is.");
            break;
        case StoreUpdateError::Remove:
            *reason = QCoreApplication::translate("platform::SharedMapFile",
                                                  "The empty file could not be deleted.");
            break;
        default:
            *reason = failed.reason;
            break;
        }
        return false;
    }
    // Takes in the other program's entries as well; the noted names are now in the file and must
    // not be applied again over its later changes.
    m_map = merged;
    m_changed.clear();
    m_removed.clear();
    return true;
}

// Setting the text a name already has still counts as a change, and so replaces what the other
// program saved for it.
void SharedMapFile::SetAt(const QString& name, const QString& text)
{
    m_map.insert(name, text);
    m_changed.insert(name);
    m_removed.remove(name);
}

// A name not in this map gives false and is not noted, so an entry the other program added since
// stays in the file.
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
    // Notes just the names known here; entries the other program added since the last load or save
    // survive the next one.
    for (auto it = m_map.cbegin(); it != m_map.cend(); ++it)
        m_removed.insert(it.key());
    m_changed.clear();
    m_map.clear();
}

} // namespace platform
