/*
 * Binds the designer's windows and dialogs to interfaces that the application and the design view
 * call without knowing the concrete classes. DesignerFrames hands out one factory, which builds
 * the main frame wrapper, runs the label file dialog and passes the guide settings on to
 * theGuideCtrl. Its InstallViewServices fills callback slots that belong to CDesignView and
 * CSelection, not to the factory, so the slots are shared by all views. Control later comes back
 * through those slots into the table, picture, barcode, paper and price-format code.
 */
#include "designer/designer_frames.h"

#include "app/frame_factory.h"
#include "barcode/barcode_select.h"
#include "barcode/matrix/databar_select_dlg.h"
#include "database/database_link.h"
#include "designer/design_view.h"
#include "designer/guide_ctrl.h"
#include "designer/label_properties_dlg.h"
#include "designer/main_frame.h"
#include "designer/selection.h"
#include "document/open_label.h"
#include "model/data_node.h"
#include "model/element.h"
#include "model/element_list.h"
#include "model/image.h"
#include "model/image_select.h"
#include "printing/paper_design.h"
#include "printing/paper_select.h"
#include "text/quillo_dlg.h"
#include "text/symbol_select.h"
#include "text/table.h"
#include "text/text_classes.h"
#include "text/text_tab1.h"
#include "variables/price_format.h"
#include "variables/ucc_ean_data.h"

namespace {

class DesignerFrame final : public FrameOfShell<CMainFrame>
{
public:
    using FrameOfShell::FrameOfShell;

    bool SaveModified() override { return m_frame->SaveModified(); }
    void ClearPropertyView() override { m_frame->ShowPropertyView(nullptr); }
    void ShowWholeLabel() override
    {
        if (CDesignView* view = m_frame->GetDesignView())
            view->OnViewWholeLabel();
    }
    void OnPrinterChanged() override
    {
        // The view may be null. The elements are told first, then the property pane, and the
        // repaint is asked for last, after both have taken in the new printer.
        CDesignView* view = m_frame->GetDesignView();
        theElementList.OnPrinterChanged(view);
        // The cell may hold a widget that is no PaneView, or none. The cast then gives null and
        // the pane step is skipped.
        if (auto* pane = dynamic_cast<PaneView*>(m_frame->PaneWidget(0, 1)))
            pane->OnSettingsChanged();
        if (view)
            view->InvalidateAll(true);
    }
};

class DesignerFrameFactory final : public FrameFactory
{
public:
    std::unique_ptr<ProgramFrame> CreateMainFrame(FrameHost& host) override
    {
        // The rich-text editor's control, installed beside the program, is
        // registered for this user the first time the designer opens.
        CQuilloDlg::RegisterIfMissing(CTextTab1::EditorHost());
        // The caller owns the wrapper.
        return std::make_unique<DesignerFrame>(host);
    }
    QString ChooseLabelFile(QWidget* parent, bool open, const QString& name) override
    {
        return CSignSelect::Run(parent, open, name);
    }
    void InstallViewServices() override
    {
        // A pasted or duplicated element entered at print time gets its data
        // store column.
        CSelection::UpdateStoreColumn = [](CElement& element) {
            theDatabaseLink.UpdateStoreColumn(element, element.Name);
        };
        CDesignView::Services().StartTextBox = [](CElement& text, CDesignView* view, QPoint point) {
            StartTextBoxAt(text, view, point);
        };
        CDesignView::Services().TableCellDoubleClick = [](CElement& element, CDesignView* view,
                                                          Qt::KeyboardModifiers modifiers,
                                                          QPoint point) {
            // Elements other than tables are ignored.
            if (auto* table = dynamic_cast<CTable*>(&element))
                table->OnCellDoubleClick(view, modifiers & Qt::ControlModifier, point,
                                         [view](CElement* cell) {
                                             // The lambda holds the plain view pointer, so the
                                             // view must still exist when the table calls back
                                             // with a cell.
                                             if (view)
                                                 view->ShowPropertyView(cell);
                                         });
        };
        CDesignView::Services().ChoosePictureFile = ChoosePictureFile;
        CDesignView::Services().LoadPicture = [](CElement& element, const QString& path) {
            // An element that is not an image gives false, and the short-circuit keeps LoadFile
            // from being called through a null pointer.
            auto* picture = dynamic_cast<CImage*>(&element);
            return picture && picture->LoadFile(nullptr, path);
        };
        CDesignView::Services().SelectBarcodeType = SelectBarcodeType;
        CDesignView::Services().SelectDataBarType = SelectDataBarType;
        CDesignView::Services().NewGS1Source = [](QWidget* parent, CElement& barcode, int ai) {
            // The variables are fetched at each call, so they belong to the label open then, not
            // at installation.
            return NewGS1Source(parent, barcode, ai, OpenLabelVariables());
        };
        CDesignView::Services().DesignPaper = [](QWidget* parent, tagPAPERINFO& stock,
                                                 bool editExisting) {
            CPaperDesign dialog(parent);
            // The dialog works on its own copy. The caller's stock is overwritten only after OK,
            // so Cancel leaves it as it was.
            dialog.Stock = stock;
            dialog.EditExisting = editExisting;
            if (dialog.exec() != QDialog::Accepted)
                return false;
            stock = dialog.Stock;
            return true;
        };
        CDesignView::Services().SelectSymbol = CSymbolSelect::Run;
        CDesignView::Services().SelectPaper = [](QWidget* parent, QString& stock, QString& bin) {
            CPaperSelect dialog(parent);
            if (dialog.exec() != QDialog::Accepted)
                return false;
            // Both strings are results only: their old values are not shown to the dialog, and
            // they stay unchanged on Cancel.
            stock = dialog.StockName;
            bin = dialog.BinName;
            return true;
        };
        // The designer's price-format commands choose among the user's
        // formats only.
        CDesignView::PriceFormats().NewFormat = [](QWidget* parent) {
            return thePriceFormatList.NewFormat(parent) != nullptr;
        };
        CDesignView::PriceFormats().SelectFormat = [](QWidget* parent) {
            const tagPRICEFORMAT* f = thePriceFormatList.SelectFormat(parent, QString(), false);
            // An empty name tells the caller that nothing was chosen.
            return f ? f->name : QString();
        };
        CDesignView::PriceFormats().EditFormat = [](QWidget* parent, const QString& name) {
            // Formats travel between these callbacks by name, so the entry is looked up afresh for
            // each edit.
            return thePriceFormatList.EditFormat(parent, thePriceFormatList.Find(name));
        };
    }
    void LoadViewSettings() override { theGuideCtrl.LoadSettings(); }
    void SaveViewSettings() override { theGuideCtrl.SaveSettings(); }
};

} // namespace

FrameFactory& DesignerFrames()
{
    // Built on the first call and kept until the program ends. Callers share this object and must
    // not delete it.
    static DesignerFrameFactory factory;
    return factory;
}
