#pragma once

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>

namespace platform {

// Named texts kept in a file of their own as an archived string map (no
// header) that both label programs share. A save takes a lock, re-reads the
// file and applies only this program's own changes (new, replaced and
// removed names) before writing the whole map back atomically; an empty
// result deletes the file. A file that could not be read at load is never
// written back, so what could not be read survives.
class SharedMapFile
{
public:
    enum class ReadResult
    {
        Missing,
        Read,
        Damaged,
        Unreadable
    };

    void SetAt(const QString& name, const QString& text);
    bool RemoveKey(const QString& name);
    void RemoveAll();
    int GetCount() const { return int(m_map.size()); }
    bool IsEmpty() const { return m_map.isEmpty(); }
    const QMap<QString, QString>& Map() const { return m_map; }

    const QString& FilePath() const { return m_path; }
    bool LoadFailed() const { return m_loadFailed; }
    // True when this program changed the map since the last load or save.
    bool IsModified() const { return !m_changed.isEmpty() || !m_removed.isEmpty(); }

    // The file's content from bytes: the pairs read before any damage are
    // added to map; false when the bytes are damaged (trailing bytes too).
    static bool ReadMap(const QByteArray& bytes, QMap<QString, QString>& map);
    static QByteArray WriteMap(const QMap<QString, QString>& map);

protected:
    // Empties the map and reads path into it (a missing file leaves it
    // empty); after Damaged the pairs read before the damage stay.
    ReadResult LoadFile(const QString& path);
    // Writes to the file last loaded (or path when given). False when there
    // is no file name, or with *reason set when the file could not be read at
    // load, is held by the other program, is damaged now or cannot be
    // written; the old file stays intact.
    bool SaveFile(const QString& path, QString* reason);

private:
    QMap<QString, QString> m_map;
    // Names this program set or removed since the file was last read.
    QSet<QString> m_changed;
    QSet<QString> m_removed;
    QString m_path;
    bool m_loadFailed = false;
};

} // namespace platform
