#pragma once

#include <QString>

#include <memory>

class QWidget;
struct PrintSetupChoice;

// The window shown while a print job runs: the document, the printer, where
// the output goes, and Cancel, which sets thePrintAbortFlag. The programs'
// window is CPrintAbortDlg (abort_dlg.h).
class PrintAbortWindow
{
public:
    virtual ~PrintAbortWindow() = default;
    virtual void SetDocumentName(const QString& name) = 0;
    virtual void SetPrinterName(const QString& name) = 0;
    // "on <port>" or "to <file>".
    virtual void SetPortLine(const QString& line) = 0;
    virtual QString DocumentName() const = 0;
    virtual QString PrinterName() const = 0;
    virtual QString PortLine() const = 0;
    virtual void SetShown(bool shown) = 0;
    virtual bool IsShown() const = 0;
    // What the job waits for (the print system's job limit); empty when it goes on.
    virtual void SetWaitLine(const QString& line) { (void)line; }
};

// The dialogs of the printer object, installed by the printing user
// interface (print_setup_dlg.h). Without them a job shows no window, the
// print set-up is cancelled and no output file is asked for.
class PrinterDialogs
{
public:
    virtual ~PrinterDialogs() = default;
    // The window of a job about to start; null when the program has no widgets.
    virtual std::unique_ptr<PrintAbortWindow> CreateAbortWindow() = 0;
    // The print dialog in set-up form, seeded with choice: IDOK with the
    // choice filled in, IDCANCEL otherwise.
    virtual int RunPrintSetup(QWidget* parent, PrintSetupChoice& choice) = 0;
    // The "Print to File" name; empty after Cancel.
    virtual QString AskPrintFileName(QWidget* parent) = 0;
};

// The dialogs in force; null until the user interface installs them.
PrinterDialogs* printerDialogs();
void SetPrinterDialogs(PrinterDialogs* dialogs);
