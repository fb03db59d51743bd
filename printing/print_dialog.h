#pragma once

#include "printing/print_destination.h"

#include <QDialog>

#include <functional>

class CSpinEdit;
class QCheckBox;
class QComboBox;

// Runs a modal dialog and returns its result (QDialog::Accepted or
// Rejected). The programs run it with exec(); tests install a runner that
// works the dialog and closes it.
using ModalRunner = std::function<int(QDialog& dialog)>;
int RunModal(QDialog& dialog);
// Installs a runner; an empty one restores exec(). Returns the previous one.
ModalRunner SetModalRunner(ModalRunner runner);

// What the print dialog and the print panel are told about the label.
struct PrintChoiceContext
{
    // rows x columns of the current stock.
    int LabelsPerSheet = 1;
    // A print-queue folder is set.
    bool QueueAvailable = false;
    // The label may go into the queue: it has a file and no unsaved changes
    // (the queue names the saved file).
    std::function<bool()> LabelSaved;
};

// The designer's "Print" dialog: the destination (printer, file or print
// queue), the copies and the label positions of a part-used sheet to skip.
class CMyPrintDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxCopies = 9999;

    CMyPrintDialog(const PrintChoiceContext& context, QWidget* parent = nullptr);

    // Filled by an accepted dialog.
    PrintDestination Destination = DestinationToPrinter;
    int CopyQuantity = 1;
    int SkipQuantity = 0;

    // IDOK or IDCANCEL.
    int DoModal();

    // A destination chosen in the list (the selection-change rule).
    void OnDestinationChanged(int index);
    // OK: the values are read and checked; an out-of-range value is
    // reported and the dialog stays open. True when it was accepted.
    bool TryAccept();

    QComboBox* DestinationList() const { return m_destination; }
    CSpinEdit* CopyEdit() const { return m_copies; }
    CSpinEdit* SkipEdit() const { return m_skip; }

    void accept() override { TryAccept(); }

private:
    PrintChoiceContext m_context;
    QComboBox* m_destination;
    CSpinEdit* m_copies;
    CSpinEdit* m_skip;
};

// The "Warning" shown before a part-used sheet goes through the printer
// again. DontWarnAgain holds the check box however the dialog closes.
class CSkipDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CSkipDlg(QWidget* parent = nullptr);

    bool DontWarnAgain = false;

    // IDOK or IDCANCEL.
    int DoModal();
    QCheckBox* CheckBox() const { return m_check; }

    void accept() override;
    void reject() override;

    static QString WarningText();

private:
    QCheckBox* m_check;
};

// The skip warning rule before printing with skip positions: with skip > 0
// and the "Settings" "SkipDialog" value of the program's profile non-zero (or
// absent), CSkipDlg runs; a ticked box writes "SkipDialog" = 0 whichever
// button closed it. True when printing goes on.
bool SkipWarningAllowsPrint(QWidget* parent, int skip);
// The program's profile file the rule reads and writes (the application's
// name, "Tavelle" when it has none).
QString SkipWarningProfilePath();

// The range message of an integer field, "Please enter an integer between
// %1 and %2.", shown as a warning.
void ShowIntegerRangeMessage(int lower, int upper);
