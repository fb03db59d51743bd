#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace platform {

// The system's text for an errno value, for the reasons the messages give.
QString SystemReason(int error);

// Opens a file from outside (a label's data file, a file it names) for reading only when it is
// a regular file: the path, its symbolic links followed, is checked with stat before it is
// opened, opened without waiting (O_NONBLOCK: a named pipe put in its place between the check
// and the open cannot hang the program) and checked again with fstat, which must find the same
// regular file. A named pipe, socket, device or folder is refused with "... is not a file."; a
// file that cannot be opened with "Cannot open ...: " and the system's reason. Returns the
// descriptor (close-on-exec) or -1 with *error set.
int OpenRegularFile(const QString& path, QString* error);

// The same, into file, which then owns the descriptor.
bool OpenRegularFile(QFile* file, const QString& path, QString* error);

// Reads a regular file opened as above whole when it holds at most limit bytes: reads stop at
// limit + 1 bytes whatever the file says of its size. False with *error set when it cannot be
// opened or read, or holds more ("... is too large to read.", and *tooLarge set).
bool ReadRegularFile(const QString& path, qint64 limit, QByteArray* bytes, QString* error,
                     bool* tooLarge = nullptr);

// For tests only: called with the file's name after its check with stat and before its open,
// where a test puts something else in the file's place. The programs never set it.
using BeforeRegularFileOpen = void (*)(const char* name);
void SetBeforeRegularFileOpenForTests(BeforeRegularFileOpen hook);

} // namespace platform
