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
#include "document/open_label.h"
#include "model/box.h"
#include "model/box_view.h"
#include "model/data_node.h"
#include "model/element_kinds.h"
#include "model/element_list.h"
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

#include <iterator>

namespace {

template <class View, class Element> QWidget* makeForm(QWidget* parent, CElement* element)
{
    return new PaneForm<View>(parent, dynamic_cast<Element*>(element));
}

// The element classes with a form of their own; the classes derived from
// them in archives share it (an ellipse the box's, most barcodes the
// barcode's, an embedded object the paper settings'). A form's number is its
// view's kFormId.
struct ElementForm
{
    const char* className;
    int form;
    QWidget* (*make)(QWidget* parent, CElement* element);
};

template <class View, class Element> constexpr ElementForm formOf(const char* className)
{
    return {className, View::kFormId, makeForm<View, Element>};
}

static_assert(CSettingsView::kFormId == CMainFrame::FormSettings);

// clang-format off
constexpr ElementForm kElementForms[] = {
    formOf<CLineView, CLine>("CLine"),
    formOf<CBoxView, CBox>("CBox"),
    formOf<CImageView, CImage>("CImage"),
    formOf<CTextView, CText>("CText"),
    formOf<CSymbolView, CSymbol>("CSymbol"),
    formOf<CArcTextView, CArcText>("CArcText"),
    formOf<CTableView, CTable>("CTable"),
    formOf<CPriceView, CPriceField>("CPriceField"),
    formOf<CBarcodeView, CBarcode>("CBarcode"),
    formOf<CDataMatrixView, CDataMatrix>("CDataMatrix"),
    formOf<CPDF417View, CPDF417>("CPDF417"),
    formOf<CUccEanView, CUccEan128>("CUccEan128"),
    formOf<CGS1DMatrixView, CGS1DMatrix>("CGS1DMatrix"),
    formOf<CGS1DataBarView, CGS1DataBar>("CGS1DataBar"),
    formOf<CQRCodeView, CQRCode>("CQRCode"),
    formOf<CSettingsView, CElement>("CElement"),
};
// clang-format on

// No two panes' forms share a number.
constexpr bool formNumbersDistinct()
{
    const int frameForms[] = {CMainFrame::FormDataEntry, CMainFrame::FormPrintPanel,
                              CNullView::kFormId};
    for (size_t i = 0; i < std::size(kElementForms); ++i) {
        for (size_t j = i + 1; j < std::size(kElementForms); ++j)
            if (kElementForms[i].form == kElementForms[j].form)
                return false;
        for (int other : frameForms)
            if (kElementForms[i].form == other)
                return false;
    }
    return true;
}
static_assert(formNumbersDistinct(), "two forms share a number");

} // namespace

void RegisterElementForms()
{
    display_units::SetSource([] { return theGuideCtrl.DisplayUnits; });
    // The source panels of the forms make macro-script variables and show
    // the time of date/time stamps.
    InstallFormVariables(OpenLabelVariables());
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
