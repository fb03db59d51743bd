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

    // Before SQLite opens the path: false with *why ("it is a symbolic link", ...). A log that
    // does not exist gives false with the system's reason and *missing set.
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
