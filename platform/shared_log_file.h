#pragma once

#include <QString>

#include <sys/types.h>

namespace platform {

// The print log the system store names, as the programs open it: a regular file reached
// without a symbolic link in its own place, that belongs to its folder's owner or to its
// folder's group (as every file made in the group's shared folder does). SQLite opens paths,
// so the file is checked before SQLite opens the path and again after, against the file SQLite
// says it opened (PRAGMA database_list): a link put in its place meanwhile is seen.
class SharedLogFile
{
public:
    explicit SharedLogFile(const QString& path);

    // Whether the path is absolute and no folder on it is a symbolic link (the log is judged on
    // the path it really has, and is never reached through a link): false with *why naming the
    // first link. The programs ask before they make the log's folder or file.
    bool checkFolders(QString* why) const;
    // Before SQLite opens the path: checkFolders(), then the file itself; false with *why ("it
    // is a symbolic link", ...). A log that does not exist gives false with the system's reason
    // and *missing set.
    bool checkBefore(QString* why, bool* missing = nullptr);
    // After: opened is the file SQLite opened; false with *why when it is not the file checked.
    bool checkAfter(const QString& opened, QString* why) const;

private:
    QString m_path;
    QString m_expected; // the path with its folder's links resolved
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

} // namespace platform
