#pragma once

#include <QString>

#include <functional>

// What the loading code calls when a file the label needs is missing: the
// new path, or an empty string when the user aborts. It asks the handler
// when one is set (tests, a headless run that must not ask), else the
// "Missing File" dialog the user interface installed (file_search_dlg.h);
// with neither it aborts.
QString LocateMissingFile(const QString& path);
using MissingFileHandler = std::function<QString(const QString&)>;
MissingFileHandler setMissingFileHandler(MissingFileHandler handler);
// The dialog the user interface installs; an empty one removes it.
void SetMissingFileDialog(MissingFileHandler dialog);
