// The design view's File/Print and the data-entry mode it starts for labels
// with variable data.
#include "designer/design_view.h"

#include "app/print_commands.h"
#include "designer/guide_ctrl.h"
#include "designer/main_frame.h"
#include "designer/ruler.h"
#include "document/open_label.h"
#include "document/print_check.h"
#include "document/sign_data.h"
#include "document/value_check.h"
#include "model/element_list.h"
#include "printing/print_view.h"
#include "variables/variable.h"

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
    // A label whose data cannot be read is not printed: one message says why.
    if (!ConfirmDatabaseFields())
        return false;
    // Fixed data its element cannot print (a barcode's placeholder) is not printed either.
    if (!ConfirmFixedValues(theElementList))
        return false;
    if (theElementList.HasVariableData())
        return enterDataEntry();
    return printWithDialog();
}

bool CDesignView::printWithDialog()
{
    CSignData* doc = document();
    return PrintWithDialog(
        this, doc, [doc] { return doc && !doc->GetPathName().isEmpty() && !doc->IsModified(); });
}

bool CDesignView::enterDataEntry()
{
    auto* frame = qobject_cast<CMainFrame*>(window());
    theVariableList.PurgeUnused();
    std::unique_ptr<CPrintView> printView = CreateDataEntryPrintView(this);
    if (!printView)
        return false;
    m_printView = std::move(printView);
    m_beforeDataEntry = {m_nZoomMode, m_nZoom, m_viewportOrigin};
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
    // The label as it was shown before: fitted whole, or at its zoom and
    // scrolled where it was.
    const ShownLabel before = m_beforeDataEntry;
    if (before.zoomMode == ZoomWholeLabel) {
        OnViewWholeLabel();
        m_fitOnNextSize = true;
    } else {
        m_nZoomMode = before.zoomMode;
        m_nZoom = before.zoom;
        setExtentForZoom(m_nZoom);
        m_viewportOrigin = before.origin;
        afterZoom();
    }
    viewport()->update();
    return true;
}
