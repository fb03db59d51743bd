/*
 * Assembles the property form of a GS1-128 element by putting two child panels into the common
 * matrix form and giving both the same element. A change in the source panel makes the formatting
 * panel set its control states again.
 */
#include "barcode/matrix/ucc_ean_view.h"

#include "barcode/barcode_tab2.h"
#include "barcode/matrix/gs1_128.h"
#include "barcode/matrix/gs1_source_buttons.h"

#include <QGroupBox>
#include <QVBoxLayout>

CUccEanView::CUccEanView(QWidget* parent, CUccEan128* element)
    : CMatrixForm(kFormId, parent, element, false), Element(element)
{
    setObjectName(QStringLiteral("CUccEanView"));
    // The symbol's settings are the barcode form's.
    FormatGroup()->hide();
    m_source = new CGS1SourceButtons(this);
    m_formatting = new CBarcodeTab2(this);
    m_formatting->RulesGroup()->hide();
    QVBoxLayout* form = FormLayout();
    // Inserting at count() - 1 keeps both panels ahead of the layout's last item, the source
    // first.
    form->insertWidget(form->count() - 1, m_source);
    form->insertWidget(form->count() - 1, m_formatting);
    connect(m_source, &CGS1SourceButtons::sourceChanged, m_formatting,
            &CBarcodeTab2::SetControlStates);
}

CUccEanView::~CUccEanView() = default;

void CUccEanView::LoadFormat()
{
    m_source->SetElement(Element);
    m_formatting->LoadElement(Element);
}

void CUccEanView::UpdateGeometry()
{
    CMatrixForm::UpdateGeometry();
    m_formatting->UpdateGeometry();
}
