#pragma once

#include "printing/print_dialogs.h"

#include <QDialog>

class QLabel;

// The modeless dialog shown while a print job runs: the document, the
// printer and where the output goes, and Cancel. Cancel (and Escape, and
// closing the window) only sets thePrintAbortFlag; the dialog stays until the
// job ends. The print loop lets events through between labels so that the
// button is heard.
class CPrintAbortDlg : public QDialog, public PrintAbortWindow
{
    Q_OBJECT
public:
    explicit CPrintAbortDlg(QWidget* parent = nullptr);
    ~CPrintAbortDlg() override;

    // Whether the program has widgets at all (a command-line print has none).
    static bool Available();

    void SetDocumentName(const QString& name) override;
    void SetPrinterName(const QString& name) override;
    // "on <port>" or "to <file>".
    void SetPortLine(const QString& line) override;
    void SetWaitLine(const QString& line) override;

    QString DocumentName() const override;
    QString PrinterName() const override;
    QString PortLine() const override;
    void SetShown(bool shown) override { setVisible(shown); }
    bool IsShown() const override { return isVisible(); }

    // Cancel and Escape.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_document;
    QLabel* m_printer;
    QLabel* m_port;
    QLabel* m_wait;
};
