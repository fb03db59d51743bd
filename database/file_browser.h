#pragma once

#include "database/shell_item.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The file filter of the database file page: one or more patterns separated
// by ';' ("*.txt;*.csv"). An entry is listed when its extension (from the last
// '.' of its name, dot included) equals, ignoring case, a pattern without its
// first character. "*.*" lists everything, folders included.
QStringList FilterPatterns(const QString& filter);
bool ListsEverything(const QString& filter);
bool MatchesFilter(const QString& name, const QString& filter);

// Whether a native folder is the root of a removable medium.
using RemovableRootCheck = std::function<bool(const QString& folder)>;

// Whether the block device (a /dev path, a partition or a whole disk) sits on
// a disk whose removable attribute under sysBlock is 1.
bool IsRemovableDevice(const QString& device,
                       const QString& sysBlock = QStringLiteral("/sys/block"));
// Whether folder is a mount point whose block device is removable.
bool IsRemovableMountPoint(const QString& folder);

// The entries of a native folder, hidden ones left out, as the page lists
// them under filter. Folders are filtered like files; a folder for which
// removable answers true is a removable medium's root. Unreadable: empty.
QList<tagSHELLITEM> ListFolder(const QString& folder, const QString& filter,
                               const RemovableRootCheck& removable = IsRemovableMountPoint);
// The sub-folders of a native folder (no hidden ones), for the folder tree.
QList<tagSHELLITEM> ListSubfolders(const QString& folder);
// One entry as the lists hold it; removable, when given, is asked of a folder.
tagSHELLITEM MakeShellItem(const QString& path, const RemovableRootCheck& removable = {});

// Where the page goes for a native path: the deepest folder reached and, when
// the last part names no folder, the file to select in it. A folder part is
// found by its exact name, else by the only name equal but for letter case;
// a part not found ends the walk with nothing (found is false).
struct BrowseTarget
{
    bool found = false;
    QString folder;
    QString file;
};
BrowseTarget ResolveBrowsePath(const QString& path);

// What the text of the path box means when Next is pressed.
struct PathBoxEntry
{
    bool isFilter = false; // a new filter: the page stays
    QString filter;        // the new filter
    QString folder;        // the folder to go to; empty: refill the selected one
    QString file;          // otherwise the file to connect to
};

// Text holding '*' or '?' is a new filter: every ';'-separated pattern keeps
// "*" and its extension, a pattern without '.' is dropped, and with none left
// the type's pattern returns; a folder part before the first pattern is the
// folder to go to. Any other text is a file, taken in selectedFolder when it
// has no folder part. Letter case is kept throughout.
PathBoxEntry ReadPathBox(const QString& text, const QString& typePattern,
                         const QString& selectedFolder);

// The list's sort mode after a click on a column header: the same column
// toggles the descending bit, another becomes the column, ascending.
int SortModeAfterClick(int sortMode, int column);
