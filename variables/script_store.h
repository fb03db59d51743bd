#pragma once

#include "variables/variable.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

class QComboBox;

// The macro scripts of the program, by name: one store that every label and
// variable shares. The ".mss" file holds it as an archived string map with no
// header. Both label programs use the same file, so a save takes a lock,
// re-reads the file and applies only this program's own changes (new,
// replaced and removed names) before writing the whole map back atomically.
class CScriptStore : public ScriptStoreAccess
{
public:
    // Reads the file (a missing file is no error). A damaged file is reported;
    // the entries read before the damage stay, and the file is then never
    // written back, so what could not be read survives.
    void Load(const QString& path);
    // Writes the store to the file Load read (or path when given): under a
    // lock, merged with what another program saved meanwhile. An empty result
    // deletes the file. False, after a report, when the file cannot be
    // written, was damaged or could not be locked; the old file stays intact.
    bool Save(const QString& path = QString());

    bool Lookup(const QString& name, QString& text) const;
    bool Contains(const QString& name) const { return m_map.contains(name); }
    QString Text(const QString& name) const { return m_map.value(name); }
    void SetAt(const QString& name, const QString& text);
    bool RemoveKey(const QString& name);
    void RemoveScript(const QString& name) override { RemoveKey(name); }
    void RemoveAll();
    int GetCount() const { return int(m_map.size()); }
    bool IsEmpty() const { return m_map.isEmpty(); }
    // Every name, sorted as the combo boxes show them.
    QStringList Names() const;
    const QMap<QString, QString>& Map() const { return m_map; }

    // Empties the combo, adds every name and selects the first beginning with
    // name (letter case ignored), else the first; returns the number of
    // scripts. Widget code: script_store_combo.cpp in the UI library.
    int FillCombo(QComboBox* combo, const QString& name) const;

    const QString& FilePath() const { return m_path; }
    bool LoadFailed() const { return m_loadFailed; }
    // True when this program changed the store since the last load or save.
    bool IsModified() const { return !m_changed.isEmpty() || !m_removed.isEmpty(); }

    // The file's content from bytes: the pairs read before any damage are
    // added to map; false when the bytes are damaged.
    static bool ReadMap(const QByteArray& bytes, QMap<QString, QString>& map);
    static QByteArray WriteMap(const QMap<QString, QString>& map);

private:
    QMap<QString, QString> m_map;
    // Names this program set or removed since the file was last read.
    QSet<QString> m_changed;
    QSet<QString> m_removed;
    QString m_path;
    bool m_loadFailed = false;
};

extern CScriptStore theScriptStore;

// The form of a script name: a letter, then letters, digits or "_"; letters
// and digits are those of the legacy code page.
bool IsValidScriptName(const QString& name);
