#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QProcess;
class QProcessEnvironment;

// Folders of the running test: its private home and the source fixtures.
namespace testing_support {

QString homeFolder();
QString fixture(const QString& name);
// A fresh empty folder below the test's home.
QString makeFolder(const QString& name);
// Writes bytes to path (creating folders); fails the test on error.
void writeFile(const QString& path, const QByteArray& bytes);
// The bytes of a file; empty when it cannot be read.
QByteArray readFile(const QString& path);
// The bytes of a committed fixture (a path below tests/fixtures); a missing
// fixture fails the test.
QByteArray readFixture(const QString& name);

// Starts command under a virtual X server of its own with a screen of the given size
// (1280x800x24, say): the server takes a free display number itself, so suites started at once
// never meet, and only holders of the authority file (made in folder) reach it.
void startUnderX(QProcess& process, const QString& folder, const QString& screen,
                 const QStringList& command);
// The environment of a machine without a display: this one without DISPLAY, WAYLAND_DISPLAY
// and QT_QPA_PLATFORM (a run under a virtual X server gets the server's display).
QProcessEnvironment withoutDisplay();
// The first of the programs named that is not installed; empty when all are.
QString missingProgram(const QStringList& programs);

} // namespace testing_support
