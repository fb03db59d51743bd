#include "designer/element_forms.h"

#include "barcode/barcode.h"
#include "barcode/barcode_view.h"
#include "barcode/matrix/data_matrix.h"
#include "barcode/matrix/data_matrix_view.h"
#include "barcode/matrix/gs1_128.h"
#include "barcode/matrix/gs1_databar.h"
#include "barcode/matrix/gs1_databar_view.h"
#include "barcode/matrix/gs1_dmatrix_view.h"
#include "barcode/matrix/pdf417.h"
#include "barcode/matrix/pdf417_view.h"
#include "barcode/matrix/qr_code.h"
#include "barcode/matrix/qr_code_view.h"
#include "barcode/matrix/ucc_ean_view.h"
#include "designer/guide_ctrl.h"
#include "document/data_view.h"
#include "model/box.h"
#include "model/box_view.h"
#include "model/image.h"
#include "model/image_view.h"
#include "model/line.h"
#include "model/line_view.h"
#include "model/unit_edit.h"
#include "printing/settings_view.h"
#include "text/arc_text.h"
#include "text/arc_text_view.h"
#include "text/symbol.h"
#include "text/symbol_view.h"
#include "text/table.h"
#include "text/table_view.h"
#include "text/text.h"
#include "text/text_view.h"
#include "variables/form_variables.h"
#include "variables/price_field.h"
#include "variables/price_view.h"

void RegisterElementForms()
{
    display_units::SetSource([] { return theGuideCtrl.DisplayUnits; });
    // The source panels of the forms make macro-script variables and show
    // the time of date/time stamps.
    InstallFormVariables();
    // A form registered before (a test's stand-in) is kept.
    if (!CMainFrame::HasFormView(CMainFrame::FormLine))
        RegisterElementForm<CLineView, CLine>(CMainFrame::FormLine);
    // Boxes and ellipses share the form.
    if (!CMainFrame::HasFormView(CMainFrame::FormBox))
        RegisterElementForm<CBoxView, CBox>(CMainFrame::FormBox);
    if (!CMainFrame::HasFormView(CMainFrame::FormPicture))
        RegisterElementForm<CImageView, CImage>(CMainFrame::FormPicture);
    if (!CMainFrame::HasFormView(CMainFrame::FormText))
        RegisterElementForm<CTextView, CText>(CMainFrame::FormText);
    if (!CMainFrame::HasFormView(CMainFrame::FormSymbol))
        RegisterElementForm<CSymbolView, CSymbol>(CMainFrame::FormSymbol);
    if (!CMainFrame::HasFormView(CMainFrame::FormArcText))
        RegisterElementForm<CArcTextView, CArcText>(CMainFrame::FormArcText);
    if (!CMainFrame::HasFormView(CMainFrame::FormTable))
        RegisterElementForm<CTableView, CTable>(CMainFrame::FormTable);
    if (!CMainFrame::HasFormView(CMainFrame::FormPrice))
        RegisterElementForm<CPriceView, CPriceField>(CMainFrame::FormPrice);
    if (!CMainFrame::HasFormView(CMainFrame::FormBarcode))
        RegisterElementForm<CBarcodeView, CBarcode>(CMainFrame::FormBarcode);
    if (!CMainFrame::HasFormView(CMainFrame::FormDataMatrix))
        RegisterElementForm<CDataMatrixView, CDataMatrix>(CMainFrame::FormDataMatrix);
    if (!CMainFrame::HasFormView(CMainFrame::FormPDF417))
        RegisterElementForm<CPDF417View, CPDF417>(CMainFrame::FormPDF417);
    if (!CMainFrame::HasFormView(CMainFrame::FormUccEan))
        RegisterElementForm<CUccEanView, CUccEan128>(CMainFrame::FormUccEan);
    if (!CMainFrame::HasFormView(CMainFrame::FormGS1DataMatrix))
        RegisterElementForm<CGS1DMatrixView, CGS1DMatrix>(CMainFrame::FormGS1DataMatrix);
    if (!CMainFrame::HasFormView(CMainFrame::FormGS1DataBar))
        RegisterElementForm<CGS1DataBarView, CGS1DataBar>(CMainFrame::FormGS1DataBar);
    if (!CMainFrame::HasFormView(CMainFrame::FormQRCode))
        RegisterElementForm<CQRCodeView, CQRCode>(CMainFrame::FormQRCode);
    if (!CMainFrame::HasFormView(CMainFrame::FormSettings))
        RegisterElementForm<CSettingsView, CElement>(CMainFrame::FormSettings);
}

namespace {

// The data-entry pane as the frame's pane takes it.
class CDesignerDataView final : public CDataView, public PaneView
{
public:
    using CDataView::CDataView;
    void OnInitialUpdate() override { CDataView::OnInitialUpdate(); }
    void RecalcLayout() override { CDataView::RecalcLayout(); }
};

} // namespace

void RegisterDataEntryForm()
{
    // The bottom row of the pane docked along the bottom is measured by it.
    if (!CMainFrame::HasFormView(CMainFrame::FormPrintPanel))
        CMainFrame::RegisterFormView(CMainFrame::FormPrintPanel, [](QWidget* parent, CElement*) {
            return CDataView::MakePrintPanelForm(parent);
        });
    if (CMainFrame::HasFormView(CMainFrame::FormDataEntry))
        return;
    CMainFrame::RegisterFormView(CMainFrame::FormDataEntry, [](QWidget* parent, CElement*) {
        auto* frame = parent ? qobject_cast<CMainFrame*>(parent->window()) : nullptr;
        return static_cast<QWidget*>(
            new CDesignerDataView(frame ? frame->GetDocument() : nullptr, parent));
    });
}
