/*
 * Edits a DataBar element through combos, a width box, the GS1 source buttons and the text panel.
 * LoadFormat copies the element into the controls, and onSettings copies the controls back and
 * refreshes the element. List positions stand for values in both directions, so a change to how a
 * list is filled must be matched in both methods. updateStates runs last on each path because it
 * reads the element's type.
 */
#include "barcode/matrix/gs1_databar_view.h"

#include "barcode/barcode_tab2.h"
#include "barcode/matrix/gs1_databar.h"
#include "barcode/matrix/gs1_source_buttons.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int kTypes = 6;
constexpr int kSeparatorFactors = 10;
constexpr int kMinSegments = 2;
constexpr int kMaxSegments = 22;

} // namespace

CGS1DataBarView::CGS1DataBarView(QWidget* parent, CGS1DataBar* element)
    : CMatrixForm(kFormId, parent, element, false), Element(element)
{
    setObjectName(QStringLiteral("CGS1DataBarView"));
    QGroupBox* group = FormatGroup();
    auto* grid = new QGridLayout(group);
    m_type = new QComboBox(group);
    m_type->setObjectName(QStringLiteral("type"));
    m_type->addItems({tr("Omnidirectional"), tr("Truncated"), tr("Stacked"),
                      tr("Stacked Omnidirectional"), tr("Limited"), tr("Expanded")});
    m_xDimension = new QLineEdit(group);
    m_xDimension->setObjectName(QStringLiteral("xDimension"));
    m_separator = new QComboBox(group);
    m_separator->setObjectName(QStringLiteral("separatorHeight"));
    // Position i stands for factor i + 1.
    for (int factor = 1; factor <= kSeparatorFactors; ++factor)
        m_separator->addItem(tr("x%1").arg(factor));
    m_segments = new QComboBox(group);
    m_segments->setObjectName(QStringLiteral("segmentsPerRow"));
    // The even counts 2 to 22 make 11 entries, position i standing for 2i + 2.
    for (int segments = kMinSegments; segments <= kMaxSegments; segments += 2)
        m_segments->addItem(QString::number(segments));
    grid->addWidget(new QLabel(tr("Type"), group), 0, 0);
    grid->addWidget(m_type, 0, 1);
    grid->addWidget(new QLabel(tr("X Dimension"), group), 1, 0);
    grid->addWidget(m_xDimension, 1, 1);
    grid->addWidget(new QLabel(tr("mil"), group), 1, 2);
    grid->addWidget(new QLabel(tr("Separator Height"), group), 2, 0);
    grid->addWidget(m_separator, 2, 1);
    grid->addWidget(new QLabel(tr("Segments Per Row"), group), 3, 0);
    grid->addWidget(m_segments, 3, 1);

    m_source = new CGS1SourceButtons(this);
    // Only Expanded takes other identifiers than the GTIN's.
    m_source->SetAIRestriction(
        [this] { return m_type->currentIndex() + 1 == CGS1DataBar::kExpanded ? -1 : 1; });
    m_text = new CBarcodeTab2(this);
    // No style, check-digit choice, height or data rules: only the text.
    m_text->SymbolGroup()->hide();
    m_text->RulesGroup()->hide();
    QVBoxLayout* form = FormLayout();
    // Each insertion goes just before the layout's last item, which keeps the source buttons above
    // the text panel and that item at the end.
    form->insertWidget(form->count() - 1, m_source);
    form->insertWidget(form->count() - 1, m_text);

    // These signals, like textEdited below, come from the user and not from setCurrentIndex or
    // setText, so loading the form does not write back to the element.
    for (QComboBox* c : {m_type, m_separator, m_segments})
        connect(c, &QComboBox::activated, this, &CGS1DataBarView::onSettings);
    connect(m_xDimension, &QLineEdit::textEdited, this, &CGS1DataBarView::onSettings);
    connect(m_source, &CGS1SourceButtons::sourceChanged, this, &CGS1DataBarView::updateStates);
}

CGS1DataBarView::~CGS1DataBarView() = default;

void CGS1DataBarView::LoadFormat()
{
    const CGS1DataBar& e = *Element;
    const int type = e.Params.type - 1;
    // A stored type outside the list shows as the first entry; the element itself keeps its value
    // until a setting is edited.
    m_type->setCurrentIndex(type >= 0 && type < kTypes ? type : 0);
    // The element holds inches and the box shows mils: 0.015 appears as 15.00.
    m_xDimension->setText(QString::asprintf("%.2f", double(e.XDimension) * 1000.0));
    const int factor = e.SeparatorFactor - 1;
    m_separator->setCurrentIndex(factor >= 0 && factor < kSeparatorFactors ? factor : 0);
    // A stored 22 gives position 10, the last. A count beyond the list also shows the last entry,
    // which means a single row.
    const int segments = (e.Params.segmentsPerRow - kMinSegments) / 2;
    m_segments->setCurrentIndex(
        segments >= 0 && segments < m_segments->count() ? segments : m_segments->count() - 1);
    m_source->SetElement(Element);
    m_text->LoadElement(Element);
    updateStates();
}

void CGS1DataBarView::onSettings()
{
    // Events while the form is being filled must not overwrite the element with half-loaded
    // controls.
    if (Initialising() || !Element)
        return;
    Element->SetDataBarType(m_type->currentIndex());
    // A box that holds no number (on its way to one) keeps the width.
    bool ok = false;
    const float mil = m_xDimension->text().trimmed().toFloat(&ok);
    // A negative number also leaves the width unchanged; 15 is stored as 0.015 inch.
    if (ok && mil >= 0)
        Element->XDimension = mil / 1000.0f;
    Element->SeparatorFactor = m_separator->currentIndex() + 1;
    Element->Params.segmentsPerRow = m_segments->currentIndex() * 2 + kMinSegments;
    // Refreshed once, after all the settings are stored, so no symbol is built from a mix of old
    // and new values.
    Element->Refresh();
    updateStates();
}

void CGS1DataBarView::updateStates()
{
    m_text->SetControlStates();
    // Only Expanded uses the segment count. The element's type is tested, not the combo's, so
    // onSettings has to store the type first.
    m_segments->setEnabled(Element && Element->Params.type == CGS1DataBar::kExpanded);
}
