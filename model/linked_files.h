#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// An element that draws from files outside the label file (a picture)
// answers their native paths, in the order it uses them, so that the zip
// export can pack them beside the label.
class CLinkedFiles
{
public:
    virtual ~CLinkedFiles() = default;
    virtual QStringList GetLinkedFiles() const = 0;

    // Set only while the zip export writes a label copy: the files are then
    // stored as theZipPictureFolder and zip_names::StoredPath's name.
    static bool ZipExportActive;
};

// While the zip export writes a label copy, each file it packs has an entry
// name of its own (two files of one name get "~2", "~3"); the writers of file
// paths ask here for the name the copy refers to.
namespace zip_names {

// The key a path is known by: its absolute, cleaned native form.
QString Key(const QString& path);
// Installs the entry names by key for the copy being written; null removes
// them.
void SetEntryNames(const QHash<QString, QString>* names);
// folder followed by the entry name of path: the name installed for it, else
// the file's own name with its extension.
QString StoredPath(const QString& folder, const QString& path);

} // namespace zip_names
