#pragma once

#include <QString>

class QSqlDatabase;

namespace platform {

// The SQLite files the programs write (a label's data store, the print log) are opened only
// as files of their own, never as another file reached through their name.
//
// OpenDatabaseFile opens db, a connection of Qt's SQLite driver, on the existing file at path,
// never creating it: the name is opened without following a symbolic link and without waiting
// (O_NOFOLLOW | O_NONBLOCK), and the descriptor must be a regular file with no other name (one
// hard link); only then does SQLite open the path. After the open, the file SQLite names as
// opened must be the path itself (SQLite resolves links first) and the very file checked (same
// device and inode, as SQLite's own handle sees it). The side files SQLite reads and writes
// beside it (-journal, -wal, -shm) must be regular files of one name where they exist, so a
// named pipe in their place is refused, never waited on. options are Qt's connect options (a
// busy timeout); readOnly opens the file for reading only. False with *why naming the file and
// what is wrong with it, db then closed.
bool OpenDatabaseFile(QSqlDatabase& db, const QString& path, bool readOnly, const QString& options,
                      QString* why);

// The side-file rule alone: false with "<side file> is not a file" (or has other names) when a
// -journal, -wal or -shm beside path exists and is not a regular file of one name.
bool CheckDatabaseSideFiles(const QString& path, QString* why);

// For tests only: called with the file's name after its checks and before SQLite opens it,
// where a test puts something else in its place. The programs never set it.
using BeforeDatabaseOpen = void (*)(const char* name);
void SetBeforeDatabaseOpenForTests(BeforeDatabaseOpen hook);

} // namespace platform
