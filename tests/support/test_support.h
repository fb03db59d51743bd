#pragma once

#include <QString>

// Folders of the running test: its private home and the source fixtures.
namespace testing_support {

QString homeFolder();
QString fixture(const QString& name);
// A fresh empty folder below the test's home.
QString makeFolder(const QString& name);
// Writes bytes to path (creating folders); fails the test on error.
void writeFile(const QString& path, const QByteArray& bytes);

} // namespace testing_support
