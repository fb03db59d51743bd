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
#include "model/element_kinds.h"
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

namespace {

template <class View, class Element> QWidget* makeForm(QWidget* parent, CElement* element)
{
    return new PaneForm<View>(parent, dynamic_cast<Element*>(element));
}

// The element classes with a form of their own; the classes derived from
// them in archives share it (an ellipse the box's, most barcodes the
// barcode's, an embedded object the paper settings').
struct ElementForm
{
    const char* className;
    int form;
    QWidget* (*make)(QWidget* parent, CElement* element);
};

// clang-format off
const ElementForm kElementForms[] = {
    {"CLine", CMainFrame::FormLine, makeForm<CLineView, CLine>},
    {"CBox", CMainFrame::FormBox, makeForm<CBoxView, CBox>},
    {"CImage", CMainFrame::FormPicture, makeForm<CImageView, CImage>},
    {"CText", CMainFrame::FormText, makeForm<CTextView, CText>},
    {"CSymbol", CMainFrame::FormSymbol, makeForm<CSymbolView, CSymbol>},
    {"CArcText", CMainFrame::FormArcText, makeForm<CArcTextView, CArcText>},
    {"CTable", CMainFrame::FormTable, makeForm<CTableView, CTable>},
    {"CPriceField", CMainFrame::FormPrice, makeForm<CPriceView, CPriceField>},
    {"CBarcode", CMainFrame::FormBarcode, makeForm<CBarcodeView, CBarcode>},
    {"CDataMatrix", CMainFrame::FormDataMatrix, makeForm<CDataMatrixView, CDataMatrix>},
    {"CPDF417", CMainFrame::FormPDF417, makeForm<CPDF417View, CPDF417>},
    {"CUccEan128", CMainFrame::FormUccEan, makeForm<CUccEanView, CUccEan128>},
    {"CGS1DMatrix", CMainFrame::FormGS1DataMatrix, makeForm<CGS1DMatrixView, CGS1DMatrix>},
    {"CGS1DataBar", CMainFrame::FormGS1DataBar, makeForm<CGS1DataBarView, CGS1DataBar>},
    {"CQRCode", CMainFrame::FormQRCode, makeForm<CQRCodeView, CQRCode>},
    {"CElement", CMainFrame::FormSettings, makeForm<CSettingsView, CElement>},
};
// clang-format on

} // namespace

void RegisterElementForms()
{
    display_units::SetSource([] { return theGuideCtrl.DisplayUnits; });
    // The source panels of the forms make macro-script variables and show
    // the time of date/time stamps.
    InstallFormVariables();
    // A form registered before (a test's stand-in) is kept.
    for (const ElementForm& f : kElementForms)
        if (!CMainFrame::HasFormView(f.form))
            CMainFrame::RegisterFormView(f.form, f.make);
}

int ElementFormOf(const QByteArray& className)
{
    QByteArray name = className;
    while (!name.isEmpty()) {
        for (const ElementForm& f : kElementForms)
            if (name == f.className)
                return f.form;
        const element_kinds::Kind* kind = element_kinds::OfClass(name);
        name = kind ? QByteArray(kind->archiveBase) : QByteArray();
    }
    return CMainFrame::FormSettings;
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
