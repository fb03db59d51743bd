#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

class QComboBox;

// Named counters that outlive a label and a program run: an incrementing
// number with a serial-number start reads its start from a counter and
// writes the next number back at the end of each run. Names are compared
// exactly ("Batch" and "batch" are two counters). The file is shared by both
// label programs: every write takes a lock, re-reads the file, applies this
// program's own changes and writes the whole store; a damaged file is never
// written over.
class CSerialNumStore
{
public:
    // The store file; Load with no folder and Save use it.
    void SetFilePath(const QString& path) { m_path = path; }
    const QString& FilePath() const { return m_path; }

    // Reads the store file (or the file of the same name in folder) into the
    // store: entries read are added, an existing name takes the value read.
    // A missing file is an empty store; a damaged one is reported and the
    // pairs read before the damage stay. False only for a damaged file.
    bool Load(const QString& folder = QString());
    // Writes the whole store (this program's changes over the file's current
    // content), or deletes the file when nothing is left. False (reported,
    // file untouched) when the file is damaged or cannot be written.
    bool Save();
    // Adds the counters of other this store lacks; existing ones keep theirs.
    void Merge(const CSerialNumStore& other);
    // Empties the combo box, adds every name and selects the first that
    // begins with name without regard to case, else the first; returns the
    // number of counters. Widget code: serial_num_store_combo.cpp.
    int FillCombo(QComboBox* combo, const QString& name) const;

    bool Lookup(const QString& name, QString& value) const;
    QString Value(const QString& name) const { return m_map.value(name); }
    bool Contains(const QString& name) const { return m_map.contains(name); }
    // Sets a counter; it is this program's change, written by the next Save.
    void SetAt(const QString& name, const QString& value);
    // Reads the counter afresh from the file under the lock (the other label
    // program may have moved it) unless this program changed it since.
    QString Refresh(const QString& name);
    QStringList Names() const { return m_map.keys(); }
    int GetCount() const { return int(m_map.size()); }
    bool IsEmpty() const { return m_map.isEmpty(); }
    // Whether this program changed a counter since the last Save.
    bool IsModified() const { return !m_changed.isEmpty(); }
    void RemoveAll();

    // The store file's bytes: a count, then name and value strings.
    static QByteArray Encode(const QMap<QString, QString>& map);
    // Reads bytes into map; false (with error set) at the first damage, the
    // pairs before it having been set.
    static bool Decode(const QByteArray& bytes, QMap<QString, QString>& map, QString* error);

private:
    bool readFile(const QString& path, QMap<QString, QString>& map, bool* exists,
                  QString* error) const;

    QString m_path;
    QMap<QString, QString> m_map;
    QSet<QString> m_changed;
};

extern CSerialNumStore theSerialNumStore;
