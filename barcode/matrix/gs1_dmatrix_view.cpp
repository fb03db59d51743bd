/*
 * Adds the GS1 source buttons to a Data Matrix form built without its own source panel, and points
 * them at the form's element whenever the format rows are loaded.
 */
#include "barcode/matrix/gs1_dmatrix_view.h"

#include "barcode/matrix/data_matrix.h"
#include "barcode/matrix/gs1_source_buttons.h"

#include <QVBoxLayout>

CGS1DMatrixView::CGS1DMatrixView(QWidget* parent, CGS1DMatrix* element)
    : CDataMatrixView(kFormId, parent, element, false)
{
    setObjectName(QStringLiteral("CGS1DMatrixView"));
    m_source = new CGS1SourceButtons(this);
    // Under the Format group, above the closing stretch.
    QVBoxLayout* form = FormLayout();
    form->insertWidget(form->count() - 1, m_source);
}

CGS1DMatrixView::~CGS1DMatrixView() = default;

void CGS1DMatrixView::LoadFormat()
{
    CDataMatrixView::LoadFormat();
    m_source->SetElement(Element);
}
