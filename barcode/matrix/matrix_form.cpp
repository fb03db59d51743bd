/*
 * Builds the rows that the matrix symbol forms share and keeps them in step with one barcode
 * element. The constructor only lays out widgets; OnInitialUpdate fills them once from the
 * element, and from then on the handlers write edits straight back. Two guards tell filling from
 * editing: m_initialising holds the handlers off until the first fill is done, and m_filling
 * blocks position changes while the form itself writes those rows. The element is not owned and
 * may be null.
 */
#include "barcode/matrix/matrix_form.h"

#include "barcode/barcode.h"
#include "model/data_node.h"
#include "model/data_source_panel.h"
#include "model/database_service.h"
#include "model/element_list.h"
#include "model/form_parts.h"
#include "model/printer_service.h"
#include "model/unit_edit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

CMatrixForm::CMatrixForm(int formId, QWidget* parent, CBarcode* element, bool sourcePanel)
    : CElementView(formId, parent), m_element(element)
{
    QVBoxLayout* form = FormLayout();
    AddNameAndPrintRows(this, form, [this] { onPrintOption(); });

    m_orientation = AddPositionRows(this, form, form_parts::PositionTurn::Orientation).orientation;

    m_format = new QGroupBox(tr("Format"), this);
    m_format->setObjectName(QStringLiteral("format"));
    form->addWidget(m_format);

    if (sourcePanel) {
        CDataSourcePanel::Options panelOptions;
        panelOptions.Types = CDataSourcePanel::TextTypes();
        panelOptions.DataGroup = true;
        panelOptions.ConstraintsGroup = true;
        panelOptions.PromptLimit = 20;
        m_panel = new CDataSourcePanel(panelOptions, this);
        form->addWidget(m_panel);
    }
    // The stretch stays last in the layout; CGS1DMatrixView counts on this when it inserts its
    // buttons one place before the end.
    form->addStretch();

    connect(m_name, &QLineEdit::textEdited, this, &CMatrixForm::onChangeName);
    for (CUnitEdit* edit : {m_x, m_y}) {
        edit->SetLeadingPointFix(true);
        connect(edit, &CUnitEdit::valueEdited, this, &CMatrixForm::onChangePosition);
    }
    // activated is emitted only for a choice by the user, not when code sets the current index.
    connect(m_orientation, &QComboBox::activated, this, &CMatrixForm::onChangePosition);
}

CMatrixForm::~CMatrixForm() = default;

void CMatrixForm::OnInitialUpdate()
{
    CElementView::OnInitialUpdate();
    if (!m_element || m_loaded)
        return;
    m_loaded = true;
    ++m_filling;
    m_name->setText(m_element->Name);
    const bool native = services::printer().IsNativeSymbology(m_element->SymbologyId());
    ShowPrintOption(m_element->NotPrinted, m_element->NativePrint, native);
    // This virtual call cannot be made in the constructor, where the derived form does not exist
    // yet.
    LoadFormat();
    if (m_panel) {
        m_panel->SetElement(m_element);
        m_panel->Fill();
    }
    ShowUnits();
    --m_filling;
    // Must be cleared before UpdateGeometry, which returns at once while it is set.
    m_initialising = false;
    UpdateGeometry();
}

void CMatrixForm::UpdateGeometry()
{
    if (m_initialising || !m_element)
        return;
    ++m_filling;
    ShowOriginAndTurn(m_orientation, m_element->Origin, m_element->Orientation);
    --m_filling;
}

void CMatrixForm::onChangeName(const QString& text)
{
    if (m_initialising || !m_element)
        return;
    if (m_panel) {
        m_panel->RenameElement(text);
        return;
    }
    QString name = text;
    // An empty or refused name leaves the element under its last accepted name while the user goes
    // on typing.
    if (name.isEmpty() || !theElementList.IsValidElementName(m_element, name))
        return;
    // Both calls below need the old name, so it is saved before the assignment.
    const QString previous = m_element->Name;
    m_element->Name = name;
    theDataNodeMap.UpdateElement(m_element, previous);
    services::database().UpdateStoreColumn(*m_element, previous);
}

void CMatrixForm::onPrintOption()
{
    if (m_initialising || !m_element)
        return;
    m_element->NotPrinted = m_doNotPrint->isChecked() ? 1 : 0;
    m_element->NativePrint = m_native->isChecked() ? PrintNative : 0;
}

void CMatrixForm::onChangePosition()
{
    if (m_initialising || m_filling || !m_element)
        return;
    // Only the user's own edit of these rows applies: the focus is on the
    // orientation list, or in the X or Y box and that box holds text.
    QWidget* focus = window()->focusWidget();
    const bool typed =
        (focus == m_x && !m_x->text().isEmpty()) || (focus == m_y && !m_y->text().isEmpty());
    if (focus != m_orientation && !typed)
        return;
    if (ReadOriginAndTurn(m_orientation, &m_element->Origin, &m_element->Orientation))
        m_element->Refresh();
}
