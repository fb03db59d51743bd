/*
 * Lets the user edit a line through a form and writes each accepted change into the element at
 * once. The view keeps its own copies of the values in the display unit, millimetres or inches,
 * while the element holds whole tenths of a millimetre. OnInitialUpdate loads name, thickness,
 * colour and end style, and UpdateGeometry derives the rest from the end points and fills the
 * controls. The points and the pair of length and angle describe the same line, so editing one
 * side recalculates the other, and both paths end in applyPoints.
 */
#include "model/line_view.h"

#include "model/element_list.h"
#include "model/form_parts.h"
#include "model/helpers.h"
#include "model/label_window.h"
#include "model/line.h"
#include "model/native_shape.h"
#include "model/unit_edit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

CLineView::CLineView(QWidget* parent, CLine* element)
    : CElementView(kFormId, parent), Element(element)
{
    setObjectName(QStringLiteral("CLineView"));
    QVBoxLayout* form = FormLayout();

    auto* nameGrid = new QGridLayout;
    auto* nameCaption = new QLabel(tr("Element Name"), this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    nameCaption->setBuddy(m_name);
    nameGrid->addWidget(nameCaption, 0, 0);
    nameGrid->addWidget(m_name, 1, 0);
    form->addLayout(nameGrid);

    m_print = form_parts::AddPrintOptionGroup(this, form, tr("Print"), [this] { onPrintOption(); });

    const auto [sx, sy] = form_parts::AddPointGroup(
        this, form, tr("Start"), QStringLiteral("startX"), QStringLiteral("startY"));

    QGridLayout* bodyGrid = form_parts::AddPlainGrid(this, form);
    auto length = form_parts::AddLengthRow(bodyGrid, 0, tr("Length"), CUnitEdit::Coordinate,
                                           QStringLiteral("length"));
    auto thickness = form_parts::AddLengthRow(bodyGrid, 1, tr("Thickness"), CUnitEdit::Size,
                                              QStringLiteral("thickness"));
    // The position in this list is stored as the element's EndStyle, so the entries must stay in
    // the order of LineEndStyle: Point-In is third, index 2, which is LineEndPointIn.
    m_endType =
        form_parts::AddComboRow(bodyGrid, 2, tr("End Type"), QStringLiteral("endType"),
                                {tr("Square"), tr("Rounded"), tr("Point-In"), tr("Point-Out")})
            .combo;
    auto angle = form_parts::AddLengthRow(bodyGrid, 3, tr("Angle"), CUnitEdit::Number,
                                          QStringLiteral("angle"));

    const auto [ex, ey] = form_parts::AddPointGroup(this, form, tr("End"), QStringLiteral("endX"),
                                                    QStringLiteral("endY"));

    auto* colour = new QGroupBox(tr("Colour"), this);
    auto* colourGrid = new QGridLayout(colour);
    auto swatch = form_parts::AddColourRow(colourGrid, 0, QString(), ColourSwatch, this, &Colour,
                                           QStringLiteral("colour"), [this] { onChooseColour(); });
    form->addWidget(colour);
    form->addStretch();

    m_startX = sx.edit;
    m_startY = sy.edit;
    m_length = length.edit;
    m_thickness = thickness.edit;
    m_angle = angle.edit;
    m_endX = ex.edit;
    m_endY = ey.edit;
    m_swatch = swatch.swatch;
    m_select = swatch.select;
    // The angle's label is left out because degrees do not change with the display unit.
    m_units = {sx.unit, sy.unit, ex.unit, ey.unit, length.unit, thickness.unit};

    // textEdited and activated are sent for the user's own input, not when UpdateGeometry sets the
    // text or index, so filling the form does not write back into the element.
    connect(m_name, &QLineEdit::textEdited, this, &CLineView::onNameEdited);
    connect(m_endType, &QComboBox::activated, this, &CLineView::onEndTypeChosen);
    connect(m_thickness, &CUnitEdit::valueEdited, this, &CLineView::onThicknessEdited);
    const std::pair<CUnitEdit*, double*> points[] = {
        {m_startX, &StartX}, {m_startY, &StartY}, {m_endX, &EndX}, {m_endY, &EndY}};
    // The array is gone once the constructor ends, so each connection keeps its own copy of the
    // pointer to the member it feeds.
    for (const auto& [edit, member] : points)
        connect(edit, &CUnitEdit::valueEdited, this,
                [this, member = member](double v) { onPointEdited(member, v); });
    connect(m_length, &CUnitEdit::valueEdited, this,
            [this](double v) { onLengthOrAngleEdited(&Length, v); });
    connect(m_angle, &CUnitEdit::valueEdited, this,
            [this](double v) { onLengthOrAngleEdited(&Angle, v); });
}

CLineView::~CLineView() = default;

void CLineView::OnInitialUpdate()
{
    if (!Element)
        return;
    // These copies must be taken before UpdateGeometry runs at the end, because it shows them in
    // the controls without asking the element again.
    Name = Element->Name;
    Thickness = display_units::FromTenths(Element->Thickness);
    Colour = Element->Colour;
    EndStyle = Element->EndStyle;
    for (QLabel* unit : m_units)
        unit->setText(display_units::UnitText());
    CElementView::OnInitialUpdate();

    const bool native = CanPrintNativeLines();
    form_parts::ShowPrintOption(m_print, Element->NotPrinted, Element->NativePrint, native);
    ColourSwatch.Attach(m_swatch, this, &Colour);
    UpdateGeometry();
}

void CLineView::UpdateGeometry()
{
    if (!Element)
        return;
    // Tenths of a millimetre become millimetres here; the conversion to inches follows below, once
    // all lengths are known.
    StartX = Element->Start.x() / 10.0;
    StartY = Element->Start.y() / 10.0;
    EndX = Element->End.x() / 10.0;
    EndY = Element->End.y() / 10.0;
    // The length is rounded to a whole tenth: end points (0,0) and (100,100) give 141.42, then
    // 141, shown as 14.1 mm.
    Length = std::trunc(Element->GetLength() + 0.5) / 10;
    double d = std::atan2(double(Element->End.y() - Element->Start.y()),
                          double(Element->End.x() - Element->Start.x())) *
               180 / kPi;
    if (d < 0)
        d += 360;
    // Whole degrees are kept, so -45 becomes 315, and 359.6 is shown as 360.
    Angle = std::trunc(d + 0.5);
    // Thickness is not in this list because FromTenths supplied it when the form was loaded, and
    // converting it again on every update would shrink it each time.
    if (display_units::IsInches())
        for (double* v : {&StartX, &StartY, &EndX, &EndY, &Length})
            MillimetresToInches(*v);

    m_name->setText(Name);
    m_startX->SetValue(StartX);
    m_startY->SetValue(StartY);
    m_endX->SetValue(EndX);
    m_endY->SetValue(EndY);
    m_length->SetValue(Length);
    m_thickness->SetValue(Thickness);
    m_angle->SetValue(Angle);
    m_endType->setCurrentIndex(EndStyle);
}

void CLineView::onNameEdited(const QString& text)
{
    // An empty or refused name is not taken over: the typed text stays in the edit while the
    // element keeps its old name, and the next UpdateGeometry puts that name back.
    if (!Element || text.isEmpty())
        return;
    QString name = text;
    if (!theElementList.IsValidElementName(Element, name))
        return;
    Name = name;
    Element->Name = name;
}

void CLineView::onPrintOption()
{
    if (!Element)
        return;
    // The two flags follow the radio buttons; with neither of these chosen both are 0, the
    // standard way of printing.
    Element->NotPrinted = m_print.doNotPrint->isChecked() ? 1 : 0;
    Element->NativePrint = m_print.native->isChecked() ? 1 : 0;
    Element->Refresh();
}

void CLineView::onPointEdited(double* member, double value)
{
    *member = value;
    // All four coordinates are in the same display unit, so length and angle need no conversion.
    // Start (10,10) and End (40,50) give offsets of 30 and 40, a length of 50 and an angle of
    // about 53.13, which is not rounded here.
    const double dx = EndX - StartX;
    const double dy = EndY - StartY;
    Angle = std::atan2(dy, dx) * 180 / kPi;
    if (Angle < 0)
        Angle += 360;
    Length = std::sqrt(dx * dx + dy * dy);
    m_angle->SetValue(Angle);
    m_length->SetValue(Length);
    applyPoints();
}

void CLineView::onLengthOrAngleEdited(double* member, double value)
{
    *member = value;
    // Start stays fixed and End is placed anew. With Start (10,10), length 20 and angle 90, End
    // becomes (10,30). After UpdateGeometry the angle held here is in whole degrees, so an edit of
    // the length alone also places End by that rounded angle.
    double a = Angle / 180 * kPi;
    if (a > kPi)
        a -= 2 * kPi;
    EndX = std::cos(a) * Length + StartX;
    EndY = std::sin(a) * Length + StartY;
    m_endX->SetValue(EndX);
    m_endY->SetValue(EndY);
    applyPoints();
}

void CLineView::applyPoints()
{
    if (!Element)
        return;
    // The conversion works on copies because the members must stay in the unit the form shows. One
    // inch becomes 25.4 mm and then 254 tenths.
    double x1 = StartX, y1 = StartY, x2 = EndX, y2 = EndY;
    if (display_units::IsInches())
        for (double* v : {&x1, &y1, &x2, &y2})
            InchesToMillimetres(*v);
    Element->SetEndPoints(
        theLabelWnd, display_units::MillimetresToTenths(x1), display_units::MillimetresToTenths(y1),
        display_units::MillimetresToTenths(x2), display_units::MillimetresToTenths(y2));
}

void CLineView::onThicknessEdited(double value)
{
    Thickness = value;
    // The element is given tenths straight from the display value, without the step through
    // millimetres that applyPoints makes.
    if (Element)
        Element->SetThickness(theLabelWnd, display_units::ToTenths(value));
}

void CLineView::onEndTypeChosen(int index)
{
    EndStyle = index;
    if (Element)
        Element->SetEndStyle(theLabelWnd, index);
}

void CLineView::onChooseColour()
{
    // Colour is the variable the swatch was attached to, so after an accepted choice it is what
    // goes to the element. A cancelled choice leaves the element alone.
    if (ColourSwatch.ChooseColour() && Element)
        Element->SetColour(theLabelWnd, Colour);
}
