/*
 * Builds the property form of a PDF417 element and keeps its controls in step with the element's
 * parameter block. LoadFormat shows Element->Params through showParams; an edit goes back through
 * onApply, which reads the whole set of controls into a Pdf417Fields, applies that to
 * Element->Params and refreshes the element. Picking a listed module width is the exception:
 * onPreset writes that one parameter directly. m_filling is raised while code sets the controls,
 * so that their signals do not write a half-filled form back.
 */
#include "barcode/matrix/pdf417_view.h"

#include "barcode/matrix/matrix_form_settings.h"
#include "barcode/matrix/pdf417.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

using namespace matrixform;

namespace {

// The range is set before the constructor connects valueChanged, so a start value of 0 that gets
// clamped up to range.low does not reach onApply. The parent owns the box.
QSpinBox* spin(QWidget* parent, const char* name, IntRange range)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(range.low, range.high);
    return box;
}

} // namespace

CPDF417View::CPDF417View(QWidget* parent, CPDF417* element)
    : CMatrixForm(kFormId, parent, element), Element(element)
{
    setObjectName(QStringLiteral("CPDF417View"));
    QGroupBox* group = FormatGroup();
    auto* grid = new QGridLayout(group);

    auto* ecc = new QGroupBox(tr("Error Correction"), group);
    auto* eccGrid = new QGridLayout(ecc);
    m_byPercentage = new QRadioButton(tr("Percentage"), ecc);
    m_byLevel = new QRadioButton(tr("Level"), ecc);
    m_percentage = spin(ecc, "percentage", kPdf417Percentage);
    m_level = spin(ecc, "level", kPdf417Level);
    eccGrid->addWidget(m_byPercentage, 0, 0);
    eccGrid->addWidget(m_percentage, 0, 1);
    eccGrid->addWidget(m_byLevel, 1, 0);
    eccGrid->addWidget(m_level, 1, 1);
    auto* eccButtons = new QButtonGroup(this);
    eccButtons->addButton(m_byPercentage);
    eccButtons->addButton(m_byLevel);
    grid->addWidget(ecc, 0, 0, 1, 3);

    grid->addWidget(new QLabel(tr("X Dimension"), group), 1, 0);
    m_xDimension = new QComboBox(group);
    m_xDimension->setObjectName(QStringLiteral("xDimension"));
    // Typed widths are allowed, but NoInsert keeps them out of the list, which would otherwise
    // gain an entry when Enter is pressed.
    m_xDimension->setEditable(true);
    m_xDimension->setInsertPolicy(QComboBox::NoInsert);
    m_xDimension->addItems(Pdf417XDimensionEntries());
    grid->addWidget(m_xDimension, 1, 1);
    grid->addWidget(new QLabel(tr("mil"), group), 1, 2);

    auto* module = new QGroupBox(tr("Module Dimensions"), group);
    auto* moduleRow = new QHBoxLayout(module);
    m_moduleAspect = spin(module, "moduleAspect", kPdf417ModuleAspect);
    moduleRow->addWidget(new QLabel(tr("Aspect Ratio"), module));
    moduleRow->addWidget(m_moduleAspect);
    moduleRow->addWidget(new QLabel(tr(": 1"), module));
    grid->addWidget(module, 2, 0, 1, 3);

    auto* shape = new QGroupBox(tr("Symbol Dimensions"), group);
    auto* shapeGrid = new QGridLayout(shape);
    m_byAspect = new QRadioButton(tr("Aspect Ratio (H:W)"), shape);
    m_aspectHeight = spin(shape, "aspectHeight", kPdf417AspectPart);
    m_aspectWidth = spin(shape, "aspectWidth", kPdf417AspectPart);
    m_byRowsColumns = new QRadioButton(tr("Rows x Columns"), shape);
    m_rows = spin(shape, "rows", kPdf417Rows);
    m_columns = spin(shape, "columns", kPdf417Columns);
    m_useAsLimits = new QCheckBox(tr("Use As Limits"), shape);
    m_useAsLimits->setObjectName(QStringLiteral("useAsLimits"));
    shapeGrid->addWidget(m_byAspect, 0, 0);
    shapeGrid->addWidget(m_aspectHeight, 0, 1);
    shapeGrid->addWidget(m_aspectWidth, 0, 2);
    shapeGrid->addWidget(m_byRowsColumns, 1, 0);
    shapeGrid->addWidget(m_rows, 1, 1);
    shapeGrid->addWidget(m_columns, 1, 2);
    shapeGrid->addWidget(m_useAsLimits, 2, 0, 1, 3);
    auto* shapeButtons = new QButtonGroup(this);
    shapeButtons->addButton(m_byAspect);
    shapeButtons->addButton(m_byRowsColumns);
    grid->addWidget(shape, 3, 0, 1, 3);

    m_truncated = new QCheckBox(tr("Truncated"), group);
    m_truncated->setObjectName(QStringLiteral("truncated"));
    m_binary = new QCheckBox(tr("Binary/ASCII Plus"), group);
    m_binary->setObjectName(QStringLiteral("binary"));
    m_defaults = new QPushButton(tr("Defaults"), group);
    m_defaults->setObjectName(QStringLiteral("defaults"));
    // In a dialog a push button is auto-default unless told otherwise, and Enter in one of the
    // fields could then reset the form.
    m_defaults->setAutoDefault(false);
    grid->addWidget(m_truncated, 4, 0);
    grid->addWidget(m_binary, 4, 1);
    grid->addWidget(m_defaults, 5, 0);

    // clicked comes from the user's click and not from setChecked, so showParams can set these
    // buttons without a call to onApply. The list type is spelled out because radio buttons and
    // check boxes are mixed.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             m_byPercentage, m_byLevel, m_byAspect, m_useAsLimits, m_truncated, m_binary})
        connect(b, &QAbstractButton::clicked, this, &CPDF417View::onApply);
    connect(m_byRowsColumns, &QAbstractButton::clicked, this, &CPDF417View::onRowsColumns);
    // Unlike clicked, valueChanged also fires when code calls setValue; this is the connection
    // that makes the m_filling guard necessary.
    for (QSpinBox* s :
         {m_percentage, m_level, m_moduleAspect, m_aspectHeight, m_aspectWidth, m_rows, m_columns})
        connect(s, &QSpinBox::valueChanged, this, &CPDF417View::onApply);
    // textEdited reports typing alone. setEditText and the choice of a list entry do not raise it,
    // so a preset goes through onPreset and not through here as well.
    connect(m_xDimension->lineEdit(), &QLineEdit::textEdited, this, &CPDF417View::onApply);
    connect(m_xDimension, &QComboBox::activated, this, &CPDF417View::onPreset);
    connect(m_defaults, &QPushButton::clicked, this, &CPDF417View::onDefaults);
}

CPDF417View::~CPDF417View() = default;

void CPDF417View::LoadFormat()
{
    showParams(Element->Params);
}

// Fills the controls from a copy of the fields taken first, so params may be the element's own
// block. The spin boxes clamp to their ranges: a stored value outside them shows as the nearest
// limit, and the next onApply reads that limit.
void CPDF417View::showParams(const tagPDF417PARAMS& params)
{
    const Pdf417Fields f = Pdf417Fields::FromParams(params);
    // Without this, the first setValue that changes a number would run onApply, which would store
    // the new number together with the old contents of the controls not yet filled.
    ++m_filling;
    m_percentage->setValue(f.percentage);
    m_level->setValue(f.level);
    m_xDimension->setEditText(MilText(f.xDimension));
    m_moduleAspect->setValue(f.moduleAspect);
    m_aspectHeight->setValue(f.aspectHeight);
    m_aspectWidth->setValue(f.aspectWidth);
    m_rows->setValue(f.rows);
    m_columns->setValue(f.columns);
    m_truncated->setChecked(f.truncated);
    m_binary->setChecked(f.binary);
    // Both buttons of a pair are set because the checked button of an exclusive group ignores
    // setChecked(false); it goes off when its partner is checked.
    m_byAspect->setChecked(f.byAspectRatio);
    m_byRowsColumns->setChecked(!f.byAspectRatio);
    m_useAsLimits->setChecked(f.useAsLimits);
    m_byPercentage->setChecked(f.byPercentage);
    m_byLevel->setChecked(!f.byPercentage);
    --m_filling;
    setUpControls();
}

// Disabled fields keep their numbers, so switching back to the other choice brings them up again.
// onApply reads them too, whether enabled or not.
void CPDF417View::setUpControls()
{
    const bool byAspect = m_byAspect->isChecked();
    for (QWidget* w : {m_aspectHeight, m_aspectWidth})
        w->setEnabled(byAspect);
    for (QWidget* w : std::initializer_list<QWidget*>{m_rows, m_columns, m_useAsLimits})
        w->setEnabled(!byAspect);
    m_percentage->setEnabled(m_byPercentage->isChecked());
    m_level->setEnabled(!m_byPercentage->isChecked());
}

// Stores the whole form in the element, from whichever control the change came. It does nothing
// while the form is initialising or being filled by code, or when there is no element.
void CPDF417View::onApply()
{
    if (Initialising() || m_filling || !Element)
        return;
    bool ok = false;
    const double x = m_xDimension->currentText().trimmed().toDouble(&ok);
    // Runs at each keystroke in the width field, so the text may be empty or half typed. In that
    // case nothing is written and the element keeps its last parameters.
    if (!ok || x < kMinXDimension || x > kMaxXDimension)
        return;
    Pdf417Fields f;
    f.percentage = m_percentage->value();
    f.level = m_level->value();
    f.xDimension = x;
    f.moduleAspect = m_moduleAspect->value();
    f.aspectHeight = m_aspectHeight->value();
    f.aspectWidth = m_aspectWidth->value();
    f.rows = m_rows->value();
    f.columns = m_columns->value();
    f.truncated = m_truncated->isChecked();
    f.binary = m_binary->isChecked();
    f.byAspectRatio = m_byAspect->isChecked();
    f.useAsLimits = m_useAsLimits->isChecked();
    f.byPercentage = m_byPercentage->isChecked();
    f.Apply(Element->Params);
    Element->Refresh();
    setUpControls();
}

// A click on Rows x Columns ticks Use As Limits before storing, even if the user had cleared it
// earlier. The tick must come before onApply, which reads the box. Clearing it afterwards is a
// separate click that stores the cleared state.
void CPDF417View::onRowsColumns()
{
    ++m_filling;
    m_useAsLimits->setChecked(true);
    --m_filling;
    onApply();
}

void CPDF417View::onPreset(int index)
{
    if (Initialising() || !Element || index < 0)
        return;
    // The entries are fixed module widths, not snapped to the printer.
    bool ok = false;
    const double x = m_xDimension->itemText(index).toDouble(&ok);
    if (!ok)
        return;
    // Params holds hundredths of a mil, as in its default of 1299 for 12.99 mil, hence the
    // conversion from the entry's mil text. The other parameters stay untouched.
    Element->Params.xDimension = HundredthsOfMil(x);
    Element->Refresh();
}

// Resets the element by way of the controls: showParams fills them from a fresh parameter block,
// and onApply then reads them back into Element->Params. showParams has lowered m_filling again by
// then, so onApply is not turned away.
void CPDF417View::onDefaults()
{
    if (Initialising() || !Element)
        return;
    tagPDF417PARAMS defaults;
    Pdf417Fields::Defaults().Apply(defaults);
    showParams(defaults);
    onApply();
}
