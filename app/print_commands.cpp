/*
 * Carries a print request from the dialog's answer to one of three outputs, and builds the print
 * view used for data entry. Both paths lean on program-wide objects: the printer, the page-label
 * counter and the preferences. Cancelling or failing at a step ends the request with false or
 * null.
 */
#include "app/print_commands.h"

#include "app/preferences.h"
#include "document/sign_data.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "printing/page_labels.h"
#include "printing/print_dialog.h"
#include "printing/print_document.h"
#include "printing/print_queue.h"
#include "printing/print_view.h"
#include "printing/printer.h"
#include "printing/sign_wnd.h"

#include <QFileInfo>
#include <QObject>

bool PrintWithDialog(QWidget* parent, const CSignData* document, std::function<bool()> labelSaved)
{
    CPrintQueue* queue = thePrinter.PrintQueue();
    PrintChoiceContext context;
    context.LabelsPerSheet = thePrinter.LabelsPerSheet();
    // A missing queue and one with an empty location both count as unavailable.
    context.QueueAvailable = queue && !queue->Location().isEmpty();
    context.LabelSaved = std::move(labelSaved);
    CMyPrintDialog dialog(context, parent);
    if (dialog.DoModal() != platform::IDOK)
        return false;
    if (!SkipWarningAllowsPrint(parent, dialog.SkipQuantity))
        return false;

    const PrintDocument job = document
                                  ? LabelPrintDocument(document->Title, document->GetPathName())
                                  : LabelPrintDocument({}, {});
    switch (dialog.Destination) {
    case DestinationToQueue:
        // The pointer is tested again because the dialog was given only a flag, not the queue
        // itself.
        if (!queue)
            return false;
        if (!queue->AddRecord(dialog.CopyQuantity)) {
            // A label changed since the dialog: it must be saved first.
            ShowQueueRefusal(*queue);
            return false;
        }
        return queue->EndJob();
    case DestinationToFile: {
        QString path;
        if (!thePrinter.AskOutputFileName(path, parent))
            return false;
        // The counter is shared between jobs, so each direct print restarts it at 1.
        thePageLabels.PageNumber = 1;
        const bool printed =
            thePrinter.PrintLabels(job, dialog.CopyQuantity, path, dialog.SkipQuantity);
        // EndJob stands first so that it runs even after a failed print; the other order would
        // short-circuit past it.
        return thePrinter.EndJob() && printed;
    }
    default: {
        thePageLabels.PageNumber = 1;
        const bool printed =
            thePrinter.PrintLabels(job, dialog.CopyQuantity, QString(), dialog.SkipQuantity);
        return thePrinter.EndJob() && printed;
    }
    }
}

std::unique_ptr<CPrintView> CreateDataEntryPrintView(QWidget* parent)
{
    // The lambda captures nothing and reads thePreferences on each call, so later changes are
    // picked up.
    SetPreviewPreferenceSource([] {
        PreviewPreferences p;
        p.ViewMode = thePreferences.GeneralPreferences.ViewMode;
        p.Shadow = thePreferences.GeneralPreferences.Shadow != 0;
        return p;
    });
    auto printView = std::make_unique<CPrintView>();
    printView->setObjectName(QStringLiteral("printView"));
    if (!printView->Create(parent)) {
        platform::ShowMessage(msg::kNoResource, platform::MB_ICONERROR);
        // Returning here also destroys the half-made view, which printView still owns.
        return nullptr;
    }
    return printView;
}
