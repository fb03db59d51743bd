#pragma once

#include <QDateTime>
#include <QString>

// One entry of a folder as the file pickers list it (the browser of the print
// station, the database file page): what the sort and the columns need, read
// once when the entry is listed.
struct tagSHELLITEM
{
    QString path;        // native path; empty for an entry outside the file system
    QString displayName; // the name shown in the folder
    QString typeName;    // the file type's description
    qint64 size = 0;     // bytes; 0 for folders
    QDateTime modified;  // last write; invalid when unknown
    bool fileSystem = false;
    bool folder = false;
    bool removable = false; // a removable medium's root: no modified time shown
};

// Sort columns of CompareShellItems' sort mode (bits 0-1); bit 2 descends.
enum ShellSortColumn : int
{
    ShellSortName = 0,
    ShellSortSize = 1,
    ShellSortType = 2,
    ShellSortModified = 3,
};
constexpr int kShellSortDescending = 4;
// With this bit a descending order also reverses the groups: files before
// folders, other entries before file-system ones (the database file page).
constexpr int kShellSortReverseGroups = 8;

// The order of the file pickers' lists: negative when a comes before b.
// File-system entries come before others and folders before files, in either
// direction unless kShellSortReverseGroups is set; then by the sort column. Names compare without
// regard to case, and names with a drive colon (a ':' after the first character) come first in
// letter order, in either direction. Sizes compare as 64-bit lengths. Modified puts the newest
// first when ascending. Equal entries compare 0, so the order is one a sort may use.
int CompareShellItems(const tagSHELLITEM& a, const tagSHELLITEM& b, int sortMode);
