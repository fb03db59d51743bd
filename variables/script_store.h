#pragma once

#include "platform/shared_map_file.h"
#include "variables/variable.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

class QComboBox;

// The macro scripts of the program, by name: one store that every label and
// variable shares, kept in the ".mss" file that both label programs share.
class CScriptStore : public ScriptStoreAccess, public platform::SharedMapFile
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
    bool Contains(const QString& name) const { return Map().contains(name); }
    QString Text(const QString& name) const { return Map().value(name); }
    void RemoveScript(const QString& name) override { RemoveKey(name); }
    // Every name, sorted as the combo boxes show them.
    QStringList Names() const;

    // Empties the combo, adds every name and selects the first beginning with
    // name (letter case ignored), else the first; returns the number of
    // scripts. Widget code: script_store_combo.cpp in the UI library.
    int FillCombo(QComboBox* combo, const QString& name) const;
};

extern CScriptStore theScriptStore;

// The form of a script name: a letter, then letters, digits or "_"; letters
// and digits are those of the legacy code page.
bool IsValidScriptName(const QString& name);

// Says that the script name, read from file, is longer than a script may be
// and will not run; false when it is within the limit.
bool ReportOversizedScript(const QString& name, const QString& text, const QString& file);
