/*
 * Lets the user edit or replace the GS1 data variable that a barcode element is linked to. The
 * owning form hands the element over through SetElement; either button then runs a dialog on a
 * variable, copies the resulting barcode data into the element's Sample, refreshes the element and
 * emits sourceChanged. The element is not owned here, and both buttons do nothing while it is
 * null.
 */
#include "barcode/matrix/gs1_source_buttons.h"

#include "barcode/barcode.h"
#include "model/data_node.h"
#include "model/element_list.h"
#include "model/gs1_source.h"
#include "model/variable_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CGS1SourceButtons::CGS1SourceButtons(QWidget* parent) : QGroupBox(tr("Source"), parent)
{
    setObjectName(QStringLiteral("gs1Source"));
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("sourceName"));
    m_text->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_text);
    auto* buttons = new QHBoxLayout;
    m_edit = new QPushButton(tr("Edit Data Source..."), this);
    m_edit->setObjectName(QStringLiteral("editDataSource"));
    m_new = new QPushButton(tr("New Data Source..."), this);
    m_new->setObjectName(QStringLiteral("newDataSource"));
    for (QPushButton* b : {m_edit, m_new}) {
        // In a QDialog, an auto-default button could be pressed by Enter typed in another field.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(m_edit, &QPushButton::clicked, this, &CGS1SourceButtons::onEdit);
    connect(m_new, &QPushButton::clicked, this, &CGS1SourceButtons::onNew);
}

CGS1SourceButtons::~CGS1SourceButtons() = default;

void CGS1SourceButtons::SetElement(CBarcode* element)
{
    m_element = element;
    m_text->setText(element ? element->SourceName : QString());
}

void CGS1SourceButtons::SetAIRestriction(std::function<int()> onlyAI)
{
    m_onlyAI = std::move(onlyAI);
}

int CGS1SourceButtons::onlyAI() const
{
    return m_onlyAI ? m_onlyAI() : -1;
}

void CGS1SourceButtons::onEdit()
{
    if (!m_element)
        return;
    GS1DataSource* source = FindGS1DataSource(m_element->SourceName);
    if (!source)
        return;
    // Cancel leaves the variable as it was; the element is brought up to it
    // all the same.
    source->EditSource(window(), onlyAI(), theElementList, theDataNodeMap);
    m_element->Sample = source->GetBarcodeData();
    m_element->Refresh();
    emit sourceChanged();
}

void CGS1SourceButtons::onNew()
{
    if (!m_element)
        return;
    VariableService& variables = services::variables();
    DataNodeVariable* made = variables.CreateVariable(KindGS1Data, m_element->Name);
    auto* source = dynamic_cast<GS1DataSource*>(made);
    // Nothing in the element has changed yet, so this exit only has to delete the variable just
    // made.
    if (!source || !source->NewSource(window(), onlyAI(), theElementList)) {
        if (made)
            variables.DeleteVariable(made);
        return;
    }
    // The variable linked before stays in the list until unused variables
    // are purged.
    theDataNodeMap.AddVariable(made, true);
    m_element->DataSource = SourceGS1Data;
    m_element->SourceName = made->GetName();
    // The second argument is the name the element had before, as CMatrixForm::onChangeName passes
    // it; only the link changes here, so it is the current name.
    theDataNodeMap.UpdateElement(m_element, m_element->Name);
    m_element->Sample = source->GetBarcodeData();
    m_element->Refresh();
    m_text->setText(m_element->SourceName);
    emit sourceChanged();
}
