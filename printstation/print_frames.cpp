#include "printstation/print_frames.h"

#include "app/frame_factory.h"
#include "document/data_view.h"
#include "document/sign_data.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "printing/printer.h"
#include "printstation/browse_view.h"
#include "printstation/main_frame.h"

#include <QFileDialog>

namespace {

class PrintStationFrame final : public FrameOfShell<CMainFrame>
{
public:
    using FrameOfShell::FrameOfShell;

    // The print station never changes a label, so never asks to save one.
    bool SaveModified() override { return true; }
    void ClearPropertyView() override {}
    // No design view to show the label in.
    void ShowWholeLabel() override {}
    void OnPrinterChanged() override
    {
        theElementList.OnPrinterChanged(nullptr);
        thePrinter.EnsureDC();
        m_frame->SetPrinterText(thePrinter.DeviceName());
    }
    bool Navigate(const QString& path) override
    {
        CBrowseView* view = m_frame->GetBrowseView();
        return view && view->Navigate(path);
    }
};

class PrintStationFrameFactory final : public FrameFactory
{
public:
    std::unique_ptr<ProgramFrame> CreateMainFrame(FrameHost& host) override
    {
        return std::make_unique<PrintStationFrame>(host);
    }
    // The print station only opens labels, and never writes one.
    QString ChooseLabelFile(QWidget* parent, bool open, const QString&) override
    {
        if (!open)
            return {};
        return QFileDialog::getOpenFileName(parent, QString(),
                                            DialogStartFolder(theLastTemplatePath),
                                            QObject::tr("Labels (*.lab *.LAB)"));
    }
};

} // namespace

FrameFactory& PrintStationFrames()
{
    static PrintStationFrameFactory factory;
    return factory;
}

void RegisterPrintStationDataEntry()
{
    // The bottom row of the pane docked along the bottom is measured by it.
    if (!CMainFrame::HasFormView(CMainFrame::FormPrintPanel))
        CMainFrame::RegisterFormView(CMainFrame::FormPrintPanel, [](QWidget* parent) {
            return CDataView::MakePrintPanelForm(parent);
        });
    if (CMainFrame::HasFormView(CMainFrame::FormDataEntry))
        return;
    CMainFrame::RegisterFormView(CMainFrame::FormDataEntry, [](QWidget* parent) {
        auto* frame = parent ? qobject_cast<CMainFrame*>(parent->window()) : nullptr;
        return static_cast<QWidget*>(new CDataView(frame ? frame->GetDocument() : nullptr, parent));
    });
}
