// The design view's File/Print and the data-entry mode it starts for labels
// with variable data.
#include "designer/design_view.h"

#include "app/preferences.h"
#include "designer/guide_ctrl.h"
#include "designer/main_frame.h"
#include "designer/ruler.h"
#include "document/print_check.h"
#include "document/sign_data.h"
#include "model/element_list.h"
#include "platform/messages.h"
#include "printing/page_labels.h"
#include "printing/print_dialog.h"
#include "printing/print_queue.h"
#include "printing/print_view.h"
#include "printing/printer.h"
#include "printing/sign_wnd.h"
#include "variables/variable.h"

#include <QFileInfo>

namespace {

constexpr int kNoResource = 63001; // "Unable to allocate resource"

// The preview windows follow the designer's preferences.
void installPreviewPreferences()
{
    SetPreviewPreferenceSource([] {
        PreviewPreferences p;
        p.ViewMode = thePreferences.GeneralPreferences.ViewMode;
        p.Shadow = thePreferences.GeneralPreferences.Shadow != 0;
        return p;
    });
}

} // namespace

void CDesignView::registerPrintCommands()
{
    CommandTable& t = m_commands;
    t.Add({IdFilePrint, tr("&Print..."), "print", false, [this] { return OnFilePrint(); },
           [this] {
               return CommandUiState{true, CanPrint(), false};
           },
           tr("Print"), QKeySequence::Print});
    t.Add({IdCancelDataEntry, tr("Cancel Data Entry"), nullptr, false,
           [this] { return OnCancelDataEntry(); }});
}

CSignData* CDesignView::document() const
{
    if (m_document)
        return m_document;
    auto* frame = qobject_cast<CMainFrame*>(window());
    return frame ? frame->GetDocument() : nullptr;
}

bool CDesignView::CanPrint() const
{
    if (m_nToolMode == ModeDataEntry)
        return false;
    // Data entry needs its pane.
    return !theElementList.HasVariableData() || CMainFrame::HasFormView(CMainFrame::FormDataEntry);
}

bool CDesignView::OnFilePrint()
{
    if (m_nToolMode == ModeDataEntry)
        return false;
    // Elements that cannot be put on paper here stay blank: asked first.
    if (!ConfirmPrintingUnprintable(theElementList))
        return false;
    if (theElementList.HasVariableData())
        return enterDataEntry();
    return printWithDialog();
}

bool CDesignView::printWithDialog()
{
    CSignData* doc = document();
    CPrintQueue* queue = thePrinter.PrintQueue();
    PrintChoiceContext context;
    context.LabelsPerSheet = thePrinter.LabelsPerSheet();
    context.QueueAvailable = queue && !queue->Location().isEmpty();
    context.LabelSaved = [doc] {
        return doc && !doc->GetPathName().isEmpty() && !doc->IsModified();
    };
    CMyPrintDialog dialog(context, this);
    if (dialog.DoModal() != platform::IDOK)
        return false;
    if (!SkipWarningAllowsPrint(this, dialog.SkipQuantity))
        return false;

    PrintDocument job;
    job.LabelPath = doc ? doc->GetPathName() : QString();
    job.Title = doc && !doc->Title.isEmpty() ? doc->Title
                : !job.LabelPath.isEmpty()   ? QFileInfo(job.LabelPath).fileName()
                                             : tr("Untitled");
    switch (dialog.Destination) {
    case DestinationToQueue: {
        if (!queue)
            return false;
        if (!queue->AddRecord(dialog.CopyQuantity)) {
            // A label changed since the dialog: it must be saved first.
            if (queue->LastError() == CPrintQueue::Error::UnsavedLabel)
                platform::ShowMessage(63167, platform::MB_OK | platform::MB_ICONWARNING);
            return false;
        }
        return queue->EndJob();
    }
    case DestinationToFile: {
        QString path;
        if (!thePrinter.AskOutputFileName(path, this))
            return false;
        thePageLabels.PageNumber = 1;
        const bool printed =
            thePrinter.PrintLabels(job, dialog.CopyQuantity, path, dialog.SkipQuantity);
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

bool CDesignView::enterDataEntry()
{
    auto* frame = qobject_cast<CMainFrame*>(window());
    theVariableList.PurgeUnused();
    installPreviewPreferences();
    auto printView = std::make_unique<CPrintView>();
    printView->setObjectName(QStringLiteral("printView"));
    if (!printView->Create(this)) {
        platform::ShowMessage(kNoResource, platform::MB_ICONERROR);
        return false;
    }
    m_printView = std::move(printView);
    if (frame && !frame->SetDataEntryMode(true)) {
        // No data-entry pane: no data entry.
        m_printView.reset();
        return false;
    }
    SetToolMode(ModeDataEntry, Qt::ArrowCursor);
    for (CRuler* r : m_rulers)
        if (r)
            r->SetHidden(true);
    OnViewWholeLabel();
    m_printView->RecalcLayout();
    return true;
}

bool CDesignView::OnCancelDataEntry()
{
    if (m_nToolMode != ModeDataEntry)
        return false;
    SetToolMode(ModeSelect, Qt::ArrowCursor);
    m_printView.reset();
    if (auto* frame = qobject_cast<CMainFrame*>(window()))
        frame->SetDataEntryMode(false);
    if (theGuideCtrl.ShowRuler)
        for (CRuler* r : m_rulers)
            if (r)
                r->SetHidden(false);
    OnViewWholeLabel();
    viewport()->update();
    return true;
}
