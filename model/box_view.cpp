/*
 * Builds the property form of a box or an ellipse and carries edits from its controls to the
 * element. The constructor creates and connects the controls; OnInitialUpdate copies the element
 * into the form's members and then into the controls, while Initialising holds back the handlers
 * that would write those values back. After that a handler takes a control's value into its
 * member, from there into the element, and calls Refresh. The members hold lengths in the display
 * unit and the element holds tenths of a millimetre, so UpdateGeometry converts one way and
 * onGeometryEdited the other.
 */
#include "model/box_view.h"

#include "model/box.h"
#include "model/data_source_panel.h"
#include "model/element_list.h"
#include "model/form_parts.h"
#include "model/helpers.h"
#include "model/label_window.h"
#include "model/native_shape.h"
#include "model/unit_edit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

CBoxView::CBoxView(QWidget* parent, CBox* element) : CElementView(kFormId, parent), Element(element)
{
    setObjectName(QStringLiteral("CBoxView"));
    QVBoxLayout* form = FormLayout();

    m_name = form_parts::AddNameRow(this, form);
    m_print = form_parts::AddPrintOptionGroup(this, form, tr("Print"), [this] { onPrintOption(); });

    const auto [x, y] = form_parts::AddPointGroup(
        this, form, tr("Origin"), QStringLiteral("originX"), QStringLiteral("originY"));

    QGridLayout* grid = form_parts::AddPlainGrid(this, form);
    QWidget* body = grid->parentWidget();
    auto width = form_parts::AddLengthRow(grid, 0, tr("Width"), CUnitEdit::Coordinate,
                                          QStringLiteral("width"));
    auto height = form_parts::AddLengthRow(grid, 1, tr("Height"), CUnitEdit::Coordinate,
                                           QStringLiteral("height"));
    auto thickness = form_parts::AddLengthRow(grid, 2, tr("Thickness"), CUnitEdit::Size,
                                              QStringLiteral("thickness"));
    // The position in this list is the number of quarter turns: index 3 is 270 degrees.
    // UpdateGeometry divides by 90 and onGeometryEdited multiplies by 90, so the order must stay.
    QStringList turns;
    for (int degrees : {0, 90, 180, 270})
        turns << QString::number(degrees) + QChar(0x00B0);
    m_orientation =
        form_parts::AddComboRow(grid, 3, tr("Orientation"), QStringLiteral("orientation"), turns)
            .combo;
    // The entries stand in the order of BoxCornerType, because the index chosen is stored as the
    // element's corner type without a conversion.
    const form_parts::ComboRow corners =
        form_parts::AddComboRow(grid, 4, tr("Corner Type"), QStringLiteral("cornerType"),
                                {tr("Square"), tr("Rounded"), tr("Chamfered")});
    m_cornerTypeLabel = corners.caption;
    m_cornerType = corners.combo;
    m_radiusLabel = new QLabel(tr("Corner Radius"), body);
    m_radius = new QSpinBox(body);
    m_radius->setObjectName(QStringLiteral("cornerRadius"));
    m_radius->setRange(0, 100);
    m_radiusLabel->setBuddy(m_radius);
    m_percent = new QLabel(QStringLiteral("%"), body);
    grid->addWidget(m_radiusLabel, 5, 0);
    grid->addWidget(m_radius, 5, 1);
    grid->addWidget(m_percent, 5, 2);

    auto* colours = new QGroupBox(tr("Colours"), this);
    auto* colourGrid = new QGridLayout(colours);
    auto outline = form_parts::AddColourRow(colourGrid, 0, tr("Outline Colour"), OutlineSwatch,
                                            this, &OutlineColour, QStringLiteral("outline"),
                                            [this] { onChooseOutline(); });
    m_fill = new QCheckBox(tr("Fill Colour"), colours);
    m_fill->setObjectName(QStringLiteral("fill"));
    auto fill = form_parts::AddColourRow(colourGrid, 1, QString(), FillSwatch, this, &FillColour,
                                         QStringLiteral("fillColour"), [this] { onChooseFill(); });
    // The fill row was added with an empty caption; the check box takes the caption's cell and
    // switches the swatch and button beside it.
    colourGrid->addWidget(m_fill, 1, 0);
    form->addWidget(colours);

    CDataSourcePanel::Options panelOptions;
    panelOptions.Types = CDataSourcePanel::ShapeTypes();
    panelOptions.StoreColumnForNewOptionList = true;
    m_panel = new CDataSourcePanel(panelOptions, this);
    form->addWidget(m_panel);
    form->addStretch();

    m_originX = x.edit;
    m_originY = y.edit;
    m_width = width.edit;
    m_height = height.edit;
    m_thickness = thickness.edit;
    m_outlineSwatch = outline.swatch;
    m_outlineSelect = outline.select;
    m_fillSwatch = fill.swatch;
    m_fillSelect = fill.select;
    m_units = {x.unit, y.unit, width.unit, height.unit, thickness.unit};

    connect(m_name, &QLineEdit::textEdited, this, &CBoxView::onNameEdited);
    // Each field writes its own member, and onGeometryEdited then reads all five. An edit of one
    // field therefore uses the stored values of the other four, not their displayed text.
    const std::pair<CUnitEdit*, double*> fields[] = {{m_originX, &OriginX},
                                                     {m_originY, &OriginY},
                                                     {m_width, &Width},
                                                     {m_height, &Height},
                                                     {m_thickness, &Thickness}};
    for (const auto& [edit, member] : fields) {
        // ".5" becomes "0.5" as it is typed.
        edit->SetLeadingPointFix(true);
        // The capture copies the pointer under its own name, because a structured binding cannot
        // be captured directly before C++20.
        connect(edit, &CUnitEdit::valueEdited, this, [this, member = member](double v) {
            *member = v;
            onGeometryEdited();
        });
    }
    // Unlike currentIndexChanged, activated comes only from the user's choice, so the
    // setCurrentIndex in UpdateGeometry does not lead back here.
    connect(m_orientation, &QComboBox::activated, this, [this](int index) {
        Orientation = index;
        onGeometryEdited();
    });
    connect(m_cornerType, &QComboBox::activated, this, &CBoxView::onCornersChanged);
    // A spin box also emits valueChanged when code calls setValue; onCornersChanged relies on
    // Initialising to ignore the call made while the form is filled.
    connect(m_radius, &QSpinBox::valueChanged, this, &CBoxView::onCornersChanged);
    connect(m_fill, &QCheckBox::clicked, this, &CBoxView::onFillClicked);
}

CBoxView::~CBoxView() = default;

bool CBoxView::isEllipse() const
{
    return Element && Element->GetType() == TypeEllipse;
}

// Can be run again for another element: it raises Initialising, reads the element afresh and
// attaches the swatches anew.
void CBoxView::OnInitialUpdate()
{
    if (!Element)
        return;
    Initialising = true;
    // UpdateGeometry shows Name and Thickness from these members without reading them from the
    // element, so they must be set before it runs.
    Name = Element->Name;
    Thickness = display_units::FromTenths(Element->Thickness);
    CornerType = Element->CornerType;
    CornerRadius = Element->CornerRadius;
    OutlineColour = Element->OutlineColour;
    Fill = Element->Fill;
    FillColour = Element->FillColour;
    for (QLabel* unit : m_units)
        unit->setText(display_units::UnitText());
    CElementView::OnInitialUpdate();

    // An ellipse never prints natively; a box only on a printer that draws
    // boxes itself.
    const bool native = !isEllipse() && CanPrintNativeBoxes();
    form_parts::ShowPrintOption(m_print, Element->NotPrinted, Element->NativePrint, native);

    const bool corners = !isEllipse();
    for (QWidget* w : {static_cast<QWidget*>(m_cornerTypeLabel),
                       static_cast<QWidget*>(m_cornerType), static_cast<QWidget*>(m_radiusLabel),
                       static_cast<QWidget*>(m_radius), static_cast<QWidget*>(m_percent)})
        w->setVisible(corners);
    // A type outside 0 to 2 is shown as Square, but the element keeps its value until the user
    // changes a corner control.
    m_cornerType->setCurrentIndex(CornerType >= 0 && CornerType < 3 ? CornerType : 0);
    // The shown radius is clamped: 120 appears as 100. With Initialising still set, the resulting
    // valueChanged does not write the clamped number to the element.
    m_radius->setValue(qBound(0, CornerRadius, 100));
    m_radius->setEnabled(CornerType != BoxCornerSquare);

    // The swatches paint the form's copies of the colours, not the element's, so both colours must
    // have been read by now.
    OutlineSwatch.Attach(m_outlineSwatch, this, &OutlineColour);
    FillSwatch.Attach(m_fillSwatch, this, &FillColour);
    m_fill->setChecked(Fill != 0);
    m_fillSwatch->setVisible(Fill != 0);
    m_fillSelect->setVisible(Fill != 0);

    m_panel->SetElement(Element);
    m_panel->Fill();
    Initialising = false;
    UpdateGeometry();
}

// Reads position, size and orientation back from the element's corners. Width and height are the
// box's own, so at 90 or 270 degrees the horizontal extent is the height. With corner 0 at (400,
// 200) and corner 2 at (100, 300), the extents are 30 and 10 mm; at 90 degrees the form shows
// width 10 and height 30.
void CBoxView::UpdateGeometry()
{
    if (!Element)
        return;
    const bool upright = Element->Orientation == 0 || Element->Orientation == 180;
    const std::array<QPoint, 4>& c = Element->Corners;
    OriginX = c[0].x() / 10.0;
    OriginY = c[0].y() / 10.0;
    // Corner 2 lies opposite corner 0, and may be to its left or above it after a turn, hence the
    // absolute values.
    const double dx = std::abs(c[2].x() - c[0].x()) / 10.0;
    const double dy = std::abs(c[2].y() - c[0].y()) / 10.0;
    Width = upright ? dx : dy;
    Height = upright ? dy : dx;
    Orientation = Element->Orientation / 90;
    // Thickness is not in this list because FromTenths has already given it in the display unit.
    if (display_units::IsInches())
        for (double* v : {&OriginX, &OriginY, &Width, &Height})
            MillimetresToInches(*v);

    m_name->setText(Name);
    m_originX->SetValue(OriginX);
    m_originY->SetValue(OriginY);
    m_width->SetValue(Width);
    m_height->SetValue(Height);
    m_thickness->SetValue(Thickness);
    m_orientation->setCurrentIndex(Orientation >= 0 && Orientation < 4 ? Orientation : 0);
}

// The panel does the renaming and may refuse it. Name follows only an accepted name and is read
// back from the element; after a refusal the next UpdateGeometry puts the last accepted name into
// the field.
void CBoxView::onNameEdited(const QString& text)
{
    if (Initialising || !Element)
        return;
    if (m_panel->RenameElement(text))
        Name = Element->Name;
}

// Two flags stand for three radio buttons: the standard choice is the state in which both are 0.
void CBoxView::onPrintOption()
{
    if (!Element)
        return;
    Element->NotPrinted = m_print.doNotPrint->isChecked() ? 1 : 0;
    Element->NativePrint = m_print.native->isChecked() ? 1 : 0;
    Element->Refresh();
}

void CBoxView::onGeometryEdited()
{
    if (Initialising || !Element)
        return;
    // The conversion works on copies, because the members must stay in the display unit for the
    // next edit. A width of 1 inch becomes 25.4 mm here and 254 tenths below.
    double x = OriginX, y = OriginY, w = Width, h = Height, t = Thickness;
    if (display_units::IsInches())
        for (double* v : {&x, &y, &w, &h, &t})
            InchesToMillimetres(*v);
    // The old extent is repainted; Refresh paints the new one.
    Element->Invalidate(theLabelWnd, false);
    // The orientation has to be set before SetRect, which places the corners according to it.
    Element->Orientation = Orientation * 90;
    // Width and height are converted by themselves and then added to the converted origin, so
    // moving the box cannot change its size through rounding. An origin of 10 mm and a width of
    // 25.4 mm give a left edge of 100 and a right edge of 354.
    const int left = display_units::MillimetresToTenths(x);
    const int top = display_units::MillimetresToTenths(y);
    // Corner 0 at the origin, laid out for the orientation with the box's
    // own width and height.
    Element->SetRect(nullptr,
                     platform::Rect(left, top, display_units::MillimetresToTenths(w) + left,
                                    display_units::MillimetresToTenths(h) + top));
    Element->Thickness = display_units::MillimetresToTenths(t);
    Element->Refresh();
}

// Serves both the type and the radius control, so it reads both whichever one changed. The radius
// has no effect on square corners and is disabled for them.
void CBoxView::onCornersChanged()
{
    if (Initialising || !Element)
        return;
    CornerType = m_cornerType->currentIndex();
    CornerRadius = m_radius->value();
    Element->CornerType = CornerType;
    Element->CornerRadius = CornerRadius;
    Element->Refresh();
    m_radius->setEnabled(CornerType != BoxCornerSquare);
}

// Only the flag changes. The fill colour stays in the form and the element, so switching the fill
// on again brings back the same colour.
void CBoxView::onFillClicked()
{
    if (!Element)
        return;
    Fill = m_fill->isChecked() ? 1 : 0;
    Element->Fill = Fill;
    Element->Refresh();
    m_fillSwatch->setVisible(Fill != 0);
    m_fillSelect->setVisible(Fill != 0);
}

void CBoxView::onChooseOutline()
{
    // ChooseColour has already stored the new colour in OutlineColour through the pointer given to
    // Attach; what remains is to pass it to the element. After a cancel neither has changed.
    if (!Element || !OutlineSwatch.ChooseColour())
        return;
    Element->OutlineColour = OutlineColour;
    Element->Refresh();
}

void CBoxView::onChooseFill()
{
    // As with the outline, the dialog writes the form's FillColour first, and a cancelled dialog
    // leaves the element alone.
    if (!Element || !FillSwatch.ChooseColour())
        return;
    Element->FillColour = FillColour;
    Element->Refresh();
}
