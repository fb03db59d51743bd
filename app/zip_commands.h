#pragma once

#include <QString>

#include <functional>

class CSignData;
class CommandTable;
class QWidget;

// Gives the declared rows of File/Export As Zip... (the designer only) and
// File/Import From Zip... (both label programs) their handlers. document
// answers the open label (null while none); open opens the label the import
// names.
void SetZipCommands(CommandTable& table, QWidget* window, std::function<CSignData*()> document,
                    std::function<bool(const QString&)> open, bool withExport);
