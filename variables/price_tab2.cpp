/*
 * Builds the formatting controls of a price element and carries values both ways between them and
 * the element. SetElement loads the element into the page's members and controls; after that a
 * user's edit runs a slot that writes the element, then calls its Refresh. Lengths are held as
 * doubles in display units and converted from and to tenths where they meet the element. Two
 * guards keep the page's own writes from coming back as edits: Loading, and the counter m_filling.
 * The slots do nothing while Loading is set or Element is null, so SetElement has to run first.
 */
#include "variables/price_tab2.h"

#include "model/form_parts.h"
#include "model/unit_edit.h"
#include "variables/price_field.h"
#include "variables/price_format.h"
#include "variables/price_format_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

void addRow(QGridLayout* grid, int row, const QString& caption, QWidget* field)
{
    // The label takes the widget that owns the grid as its parent, so the callers create the grid
    // on its group box first.
    auto* label = new QLabel(caption, grid->parentWidget());
    label->setBuddy(field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
}

// Every format, the standard one too, sorted as the combo box shows them.
void fillFormatCombo(QComboBox* combo)
{
    // addItems appends, so a refill after the format dialog would double the names without this.
    // Clearing also drops the selection, and the callers set it again.
    combo->clear();
    combo->addItems(SortedFormatNames(thePriceFormatList, true));
}

} // namespace

using form_parts::NewCheck;
using form_parts::NewCombo;
using form_parts::SetIndex;

CPriceTab2::CPriceTab2(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CPriceTab2"));
    auto* form = new QVBoxLayout(this);

    // The colour members go in by address with a callback for each. A callback runs ChooseColour
    // on its swatch, then reads the colour from the same member.
    AddTextColourGroup(
        this, form, &TextColour, [this] { onTextColour(); }, &BackgroundColour,
        [this] { onBackgroundColour(); });

    auto* format = new QGroupBox(tr("Price Format"), this);
    auto* formatRow = new QHBoxLayout(format);
    m_format = NewCombo(format, QStringLiteral("format"), {});
    m_view = new QPushButton(tr("View..."), format);
    m_view->setObjectName(QStringLiteral("viewFormat"));
    // In a QDialog a push button is an auto-default button, and Enter pressed in a field could
    // then open the format dialog.
    m_view->setAutoDefault(false);
    auto* formatLabel = new QLabel(tr("F&ormat"), format);
    formatLabel->setBuddy(m_format);
    formatRow->addWidget(formatLabel);
    formatRow->addWidget(m_format, 1);
    formatRow->addWidget(m_view);
    form->addWidget(format);

    auto* frame = new QGroupBox(tr("Frame"), this);
    auto* frameGrid = new QGridLayout(frame);
    m_copyFit = NewCheck(frame, QStringLiteral("copyFit"), tr("Copy Fit Within Frame"));
    frameGrid->addWidget(m_copyFit, 0, 0, 1, 3);
    auto height = form_parts::AddLengthRow(frameGrid, 1, tr("Height"), CUnitEdit::Size,
                                           QStringLiteral("frameHeight"));
    auto width = form_parts::AddLengthRow(frameGrid, 2, tr("Width"), CUnitEdit::Size,
                                          QStringLiteral("frameWidth"));
    m_height = height.edit;
    m_width = width.edit;
    m_heightUnit = height.unit;
    m_widthUnit = width.unit;
    m_horz = NewCombo(frame, QStringLiteral("horz"), {tr("Left"), tr("Centre"), tr("Right")});
    addRow(frameGrid, 3, tr("Horz Justify"), m_horz);
    m_vert = NewCombo(frame, QStringLiteral("vert"), {tr("Top"), tr("Centre"), tr("Bottom")});
    addRow(frameGrid, 4, tr("Vert Justify"), m_vert);
    form->addWidget(frame);

    auto* crossOut = new QGroupBox(tr("Cross-Out"), this);
    auto* crossGrid = new QGridLayout(crossOut);
    m_crossOut = NewCheck(crossOut, QStringLiteral("crossOut"), tr("Cross-Out"));
    crossGrid->addWidget(m_crossOut, 0, 0, 1, 3);
    auto crossColour = form_parts::AddColourRow(
        crossGrid, 1, tr("Cross-Out Colour"), m_crossOutSwatch, this, &CrossOutColour,
        QStringLiteral("crossOutColour"), [this] { onCrossOutColour(); });
    m_crossOutLabel = crossColour.caption;
    m_crossOutSwatchWnd = crossColour.swatch;
    m_crossOutSelect = crossColour.select;
    m_pattern = NewCombo(crossOut, QStringLiteral("pattern"),
                         {tr("Upward Diagonal"), tr("Downward Diagonal"), tr("Diagonal Cross")});
    addRow(crossGrid, 2, tr("Pattern"), m_pattern);
    auto thickness = form_parts::AddLengthRow(crossGrid, 3, tr("Line Thickness"), CUnitEdit::Size,
                                              QStringLiteral("thickness"));
    m_thickness = thickness.edit;
    m_thicknessUnit = thickness.unit;
    m_endType = NewCombo(crossOut, QStringLiteral("endType"),
                         {tr("Square"), tr("Rounded"), tr("Point-In"), tr("Point-Out")});
    addRow(crossGrid, 4, tr("Line End Type"), m_endType);
    form->addWidget(crossOut);
    form->addStretch();

    // QCheckBox::clicked and QComboBox::activated report user actions, not setChecked or
    // setCurrentIndex, so filling the page does not run the slots through them.
    connect(m_colouredBackground, &QCheckBox::clicked, this, &CPriceTab2::onColouredBackground);
    connect(m_format, &QComboBox::activated, this, &CPriceTab2::onFormatChanged);
    connect(m_view, &QPushButton::clicked, this, &CPriceTab2::onView);
    connect(m_copyFit, &QCheckBox::clicked, this, &CPriceTab2::onFormatChanged);
    for (QComboBox* c : {m_horz, m_vert})
        connect(c, &QComboBox::activated, this, &CPriceTab2::onFormatChanged);
    for (CUnitEdit* e : {m_height, m_width, m_thickness})
        e->SetLeadingPointFix(true);
    connect(m_height, &CUnitEdit::valueEdited, this, &CPriceTab2::onFormatChanged);
    connect(m_width, &CUnitEdit::valueEdited, this, &CPriceTab2::onFormatChanged);
    connect(m_crossOut, &QCheckBox::clicked, this, &CPriceTab2::onCrossOutChanged);
    for (QComboBox* c : {m_pattern, m_endType})
        connect(c, &QComboBox::activated, this, &CPriceTab2::onCrossOutChanged);
    connect(m_thickness, &CUnitEdit::valueEdited, this, &CPriceTab2::onCrossOutChanged);
}

CPriceTab2::~CPriceTab2() = default;

void CPriceTab2::SetElement(CPriceField* element)
{
    Element = element;
    // With no element Loading stays as it was, so a page that was not filled before remains inert.
    if (!Element)
        return;
    Loading = true;
    const CPriceField& e = *Element;
    const bool inches = display_units::IsInches();
    const QString units = display_units::UnitText();
    // Units and ranges are set before loadFrame runs, because it clamps the frame size to the
    // limits of the edits.
    for (QLabel* unit : {m_heightUnit, m_widthUnit, m_thicknessUnit})
        unit->setText(units);
    // One to a thousand points high.
    m_height->SetRange(inches ? 0.0 : 0.4, inches ? 13.9 : 352.8);
    m_width->SetRange(inches ? 0.01 : 0.1, display_units::MaxLength());
    m_thickness->SetRange(0, display_units::MaxLength());

    // The primary amount's colour stands for the whole price here, though the parts may differ;
    // onTextColour then gives the chosen colour to every part.
    TextColour = e.parts[CPriceField::partPrimaryAmount].Colour;
    BackgroundColour = e.backgroundColour;
    // The first cross-out line stands for all of them in the same way; onCrossOutChanged writes
    // one thickness and end type to every line.
    CrossOutColour = e.crossOutLines[0].Colour;
    Thickness = display_units::FromTenths(e.crossOutLines[0].Thickness);

    ++m_filling;
    m_colouredBackground->setChecked(e.colouredBackground != 0);
    m_copyFit->setChecked(e.copyFit != 0);
    SetIndex(m_horz, e.horzJustify);
    SetIndex(m_vert, e.vertJustify);
    m_crossOut->setChecked(e.crossOut != 0);
    SetIndex(m_pattern, e.crossOutPattern);
    SetIndex(m_endType, e.crossOutLines[0].EndStyle);
    fillFormatCombo(m_format);
    // A format name that is not in the list gives -1, which leaves the combo box without a
    // selection.
    m_format->setCurrentIndex(m_format->findText(e.PriceFormatName()));
    m_view->setEnabled(m_format->count() > 1);
    --m_filling;
    // The frame and the control states come last: UpdateControlStates reads the checks and the
    // justification set above.
    loadFrame();
    UpdateControlStates();
    Loading = false;
}

void CPriceTab2::loadFrame()
{
    const CPriceField& e = *Element;
    // While the element has no format rectangle, the text rectangle supplies the size.
    const platform::Rect& r = e.formatRect.isEmpty() ? e.textRect : e.formatRect;
    // A frame the ranges do not take (a price not laid out yet) is shown at
    // the nearest size they do, so that the other controls stay usable.
    FrameHeight =
        std::clamp(display_units::FromTenths(r.height()), m_height->Minimum(), m_height->Maximum());
    // In metric units a width of 0.05 is below the minimum and is shown as 0.1. The clamped size
    // stays in the page until an edit makes onFormatChanged write it to the element.
    FrameWidth =
        std::clamp(display_units::FromTenths(r.width()), m_width->Minimum(), m_width->Maximum());
    writeLengths();
}

void CPriceTab2::writeLengths()
{
    // Should SetValue make an edit report a change, the counter makes onFormatChanged and
    // onCrossOutChanged ignore it. Otherwise lengths written halfway would be read back into the
    // element.
    ++m_filling;
    m_height->SetValue(FrameHeight);
    m_width->SetValue(FrameWidth);
    m_thickness->SetValue(Thickness);
    --m_filling;
}

void CPriceTab2::UpdateGeometry()
{
    // loadFrame uses Element without a test of its own, so the null check belongs here.
    if (Loading || !Element)
        return;
    loadFrame();
}

void CPriceTab2::UpdateControlStates()
{
    ShowBackgroundRow(m_colouredBackground->isChecked());
    const bool crossOut = m_crossOut->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_crossOutLabel), m_crossOutSwatchWnd,
                       static_cast<QWidget*>(m_crossOutSelect)})
        w->setVisible(crossOut);
    for (QWidget* w : {static_cast<QWidget*>(m_pattern), static_cast<QWidget*>(m_thickness),
                       static_cast<QWidget*>(m_endType)})
        w->setEnabled(crossOut);
    const bool copyFit = m_copyFit->isChecked();
    m_vert->setEnabled(copyFit);
    m_height->setEnabled(copyFit);
    // Without copy fit the width still matters for centred or right-justified text, which is
    // placed across the frame. With copy fit off, index 0 (Left) closes the width and index 2
    // (Right) opens it.
    m_width->setEnabled(copyFit || m_horz->currentIndex() != 0);
}

bool CPriceTab2::readLengths()
{
    // The three lengths are read together, so a thickness out of range also holds back a format
    // change, and a bad frame size holds back a cross-out change.
    return form_parts::ReadLengths(
        {{m_height, &FrameHeight}, {m_width, &FrameWidth}, {m_thickness, &Thickness}});
}

void CPriceTab2::onTextColour()
{
    // ChooseColour is tested last, so the user is not asked for a colour that has nowhere to go. A
    // false result leaves the element untouched.
    if (Loading || !Element || !m_textSwatch.ChooseColour())
        return;
    for (CTextBase& part : Element->parts)
        part.Colour = TextColour;
    Element->Refresh();
}

void CPriceTab2::onBackgroundColour()
{
    if (Loading || !Element || !m_backgroundSwatch.ChooseColour())
        return;
    Element->backgroundColour = BackgroundColour;
    Element->Refresh();
}

void CPriceTab2::onCrossOutColour()
{
    if (Loading || !Element || !m_crossOutSwatch.ChooseColour())
        return;
    for (CLine& line : Element->crossOutLines)
        line.SetColour(nullptr, CrossOutColour);
    Element->Refresh();
}

void CPriceTab2::onColouredBackground()
{
    if (Loading || !Element)
        return;
    Element->colouredBackground = m_colouredBackground->isChecked() ? 1 : 0;
    Element->Refresh();
    UpdateControlStates();
}

void CPriceTab2::onFormatChanged()
{
    // readLengths comes last because it may show a message, which must not happen while the page
    // fills itself.
    if (Loading || !Element || m_filling || !readLengths())
        return;
    CPriceField& e = *Element;
    e.horzJustify = m_horz->currentIndex();
    e.vertJustify = m_vert->currentIndex();
    e.copyFit = m_copyFit->isChecked() ? 1 : 0;
    // The frame hangs from the element's origin. An origin of (100, 50) with a frame 200 tenths
    // wide and 80 high gives (100, 50, 300, 130). It is rewritten even when just the format or the
    // justification changed.
    e.formatRect = platform::Rect(e.origin.x(), e.origin.y(),
                                  e.origin.x() + display_units::ToTenths(FrameWidth),
                                  e.origin.y() + display_units::ToTenths(FrameHeight));
    // A name the list does not know leaves the element's present format in place.
    if (const tagPRICEFORMAT* f = thePriceFormatList.Find(m_format->currentText()))
        e.priceFormat = f;
    e.Refresh();
    // A new justification or copy-fit state can open or close the size edits.
    UpdateControlStates();
}

void CPriceTab2::onView()
{
    if (Loading || !Element)
        return;
    const tagPRICEFORMAT* f = thePriceFormatList.SelectFormat(this, m_format->currentText(), true);
    // Without a chosen format both the combo box and the element stay as they are.
    if (!f)
        return;
    ++m_filling;
    // The dialog may have added formats.
    fillFormatCombo(m_format);
    m_format->setCurrentIndex(m_format->findText(f->name));
    m_view->setEnabled(m_format->count() > 1);
    --m_filling;
    Element->priceFormat = f;
    Element->Refresh();
}

void CPriceTab2::onCrossOutChanged()
{
    if (Loading || !Element || m_filling || !readLengths())
        return;
    CPriceField& e = *Element;
    e.crossOut = m_crossOut->isChecked() ? 1 : 0;
    e.crossOutPattern = m_pattern->currentIndex();
    // Converted once, so that all the lines get the same whole thickness.
    const int thickness = display_units::ToTenths(Thickness);
    for (CLine& line : e.crossOutLines) {
        line.SetThickness(nullptr, thickness);
        line.SetEndStyle(nullptr, m_endType->currentIndex());
    }
    e.Refresh();
    UpdateControlStates();
}
