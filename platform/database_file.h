#pragma once

#include <QString>

#include <memory>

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

// Why the table `table` of db (an SQLite connection) is not the program's own plain table, or
// empty: a view or a virtual table in its place, or a trigger on it (which would run what the
// file brings whenever the program writes a row, or drop the row unseen), each named ("its
// table \"PrintLog\" is a view", "the trigger \"t\" is on its table \"PrintLog\""). Names
// compare as SQLite does, ASCII letter case ignored. Every other object (an index on the table,
// another table, a view beside it) stays. A table that is missing gives empty; a schema that
// cannot be read gives SQLite's reason.
QString OwnTableDamage(const QSqlDatabase& db, const QString& table);

// Ends what runs on db (an SQLite connection of Qt's driver) once `seconds` have passed since
// it was made, while it lives: a thread of its own interrupts the connection at the deadline
// (SQLite ends the running statement after its step, which fails as "interrupted"), and a
// termination signal ends it at once. For the program's own files, whose statements have no
// window to wait in.
class DatabaseFileDeadline
{
public:
    DatabaseFileDeadline(const QSqlDatabase& db, int seconds);
    ~DatabaseFileDeadline();
    DatabaseFileDeadline(const DatabaseFileDeadline&) = delete;
    DatabaseFileDeadline& operator=(const DatabaseFileDeadline&) = delete;

    // Whether the deadline passed (a statement failing since failed for it).
    bool expired() const;

private:
    struct Watcher;
    std::unique_ptr<Watcher> m_watcher;
};

// For tests only: called with the file's name after its checks and before SQLite opens it,
// where a test puts something else in its place. The programs never set it.
using BeforeDatabaseOpen = void (*)(const char* name);
void SetBeforeDatabaseOpenForTests(BeforeDatabaseOpen hook);

} // namespace platform
