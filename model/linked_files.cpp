/*
 * Decides what path a label copy stores for a file: the name installed for its cleaned absolute
 * path, else the file's own name.
 */
#include "model/linked_files.h"

#include "model/file_path.h"

#include <QDir>
#include <QFileInfo>

bool CLinkedFiles::ZipExportActive = false;

namespace {

// Borrowed, not copied: the hash must stay alive until another pointer or null replaces it.
const QHash<QString, QString>* theEntryNames = nullptr;

} // namespace

namespace zip_names {

QString Key(const QString& path)
{
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath());
}

void SetEntryNames(const QHash<QString, QString>* names)
{
    theEntryNames = names;
}

QString StoredPath(const QString& folder, const QString& path)
{
    if (theEntryNames) {
        const auto it = theEntryNames->constFind(Key(path));
        if (it != theEntryNames->cend())
            return folder + it.value();
    }
    return folder + CFilePath(path).GetFileName();
}

} // namespace zip_names
