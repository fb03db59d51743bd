#pragma once

#include <QString>

class QWidget;
struct PrintSetupChoice;

// The dialogs of the printer object: the print set-up dialog and the
// print-to-file name. The printer object calls them; they change nothing
// themselves.

// The print dialog in set-up form (printer, paper and orientation; no page
// range, selection or print to file), seeded with choice. IDOK with choice
// holding the user's printer, paper and orientation; IDCANCEL otherwise.
int RunPrintSetupDialog(QWidget* parent, PrintSetupChoice& choice);

// The "Print to File" save dialog: PDF files by default, with a prompt before
// overwriting. The chosen path; empty after Cancel.
QString AskPrintFileName(QWidget* parent);

// Installs the dialogs above and the abort dialog as the printer object's
// dialogs (print_dialogs.h).
void InstallPrinterDialogs();

// The dialog's file-type filter in Qt's form from the "text|pattern|...||"
// form of the string tables.
QString ConvertFileFilter(const QString& tableFilter);
