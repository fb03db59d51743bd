#pragma once

#include <QByteArray>
#include <QString>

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

// The server number an xvfb-run -a of this process starts from: base plus a
// share of the process id (alone, -a starts every run at :99, and runs
// started at once can take the same one).
QString xvfbServerNumber(int base);

} // namespace testing_support
