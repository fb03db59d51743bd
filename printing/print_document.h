#pragma once

#include "printing/printer.h"

#include <QString>

// The print job of a label: named by its title, else its file's name, else "Untitled".
PrintDocument LabelPrintDocument(const QString& title, const QString& labelPath);
