/*
 * Builds the form that edits an arc text element and carries each change into it. Handlers read a
 * control, store the value in Element and call its Refresh, which shows the sample text again and
 * renders it. OnInitialUpdate fills the controls from the element, and UpdateGeometry refills
 * centre, radius and point size. m_loading is set during such fills so that the signals they cause
 * are not taken for user edits. Element holds tenths of a millimetre, while the view's CentreX,
 * CentreY and Radius hold the displayed unit.
 */
#include "text/arc_text_view.h"

#include "model/data_source_panel.h"
#include "model/font_controls.h"
#include "model/form_parts.h"
#include "model/helpers.h"
#include "model/unit_edit.h"
#include "text/arc_text.h"
#include "text/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Rounds positive lengths to the nearest tenth: 12.34 mm becomes 123.
int ToTenths(double millimetres)
{
    return int(std::trunc(millimetres * 10 + 0.5));
}

} // namespace

// Only creates and connects the controls; values come later, in OnInitialUpdate, so a null element
// is accepted here.
CArcTextView::CArcTextView(QWidget* parent, CArcText* element)
    : CElementView(kFormId, parent), Element(element)
{
    setObjectName(QStringLiteral("CArcTextView"));
    QVBoxLayout* form = FormLayout();

    auto* nameCaption = new QLabel(tr("Element Name"), this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    nameCaption->setBuddy(m_name);
    form->addWidget(nameCaption);
    form->addWidget(m_name);
    m_doNotPrint = new QCheckBox(tr("Do Not Print"), this);
    m_doNotPrint->setObjectName(QStringLiteral("doNotPrint"));
    form->addWidget(m_doNotPrint);

    auto* position = new QGroupBox(tr("Position"), this);
    auto* grid = new QGridLayout(position);
    auto x = form_parts::AddLengthRow(grid, 0, tr("X"), CUnitEdit::Coordinate, QStringLiteral("x"));
    auto y = form_parts::AddLengthRow(grid, 1, tr("Y"), CUnitEdit::Coordinate, QStringLiteral("y"));
    auto radius =
        form_parts::AddLengthRow(grid, 2, tr("Radius"), CUnitEdit::Size, QStringLiteral("radius"));
    auto angle = form_parts::AddLengthRow(grid, 3, tr("Start Angle"), CUnitEdit::Number,
                                          QStringLiteral("startAngle"));
    m_x = x.edit;
    m_y = y.edit;
    m_radius = radius.edit;
    m_startAngle = angle.edit;
    m_startAngle->SetRange(0, 359);
    // Only the three lengths have a unit label that follows the display unit; the start angle is a
    // plain number and has no entry.
    m_units[0] = x.unit;
    m_units[1] = y.unit;
    m_units[2] = m_radiusUnit = radius.unit;
    auto* alignCaption = new QLabel(tr("Alignment"), position);
    m_alignment = new QComboBox(position);
    m_alignment->setObjectName(QStringLiteral("alignment"));
    // The row index is stored as the element's Alignment, so the order must match
    // ArcTextAlignment: row 1 is ArcAlignCentre.
    m_alignment->addItems({tr("Left"), tr("Centre"), tr("Right")});
    alignCaption->setBuddy(m_alignment);
    grid->addWidget(alignCaption, 4, 0);
    grid->addWidget(m_alignment, 4, 1, 1, 2);
    auto* directionCaption = new QLabel(tr("Direction"), position);
    m_direction = new QComboBox(position);
    m_direction->setObjectName(QStringLiteral("direction"));
    // These rows likewise follow ArcTextDirection, 0 clockwise and 1 anticlockwise.
    m_direction->addItems({tr("Clockwise"), tr("Anticlockwise")});
    directionCaption->setBuddy(m_direction);
    grid->addWidget(directionCaption, 5, 0);
    grid->addWidget(m_direction, 5, 1, 1, 2);
    form->addWidget(position);

    auto* colour = new QGroupBox(tr("Colour"), this);
    auto* colourGrid = new QGridLayout(colour);
    // The swatch works on the view's own Colour; the element gets the choice only in
    // onChooseColour.
    auto swatch = form_parts::AddColourRow(colourGrid, 0, QString(), Swatch, this, &Colour,
                                           QStringLiteral("colour"), [this] { onChooseColour(); });
    m_swatch = swatch.swatch;
    form->addWidget(colour);

    auto* font = new QGroupBox(tr("Font"), this);
    auto* fontGrid = new QGridLayout(font);
    m_faces = new CFaceList(font);
    m_faces->setObjectName(QStringLiteral("faces"));
    fontGrid->addWidget(m_faces, 0, 0, 1, 2);
    auto* sizeCaption = new QLabel(tr("Point Size"), font);
    m_size = new QComboBox(font);
    m_size->setObjectName(QStringLiteral("pointSize"));
    m_size->setEditable(true);
    sizeCaption->setBuddy(m_size);
    fontGrid->addWidget(sizeCaption, 1, 0);
    fontGrid->addWidget(m_size, 1, 1);
    auto* styleCaption = new QLabel(tr("Style"), font);
    m_style = new QComboBox(font);
    m_style->setObjectName(QStringLiteral("style"));
    FillStyleCombo(m_style);
    styleCaption->setBuddy(m_style);
    fontGrid->addWidget(styleCaption, 2, 0);
    fontGrid->addWidget(m_style, 2, 1);
    m_underline = new QCheckBox(tr("Underline"), font);
    m_underline->setObjectName(QStringLiteral("underline"));
    m_strikeOut = new QCheckBox(tr("Strikeout"), font);
    m_strikeOut->setObjectName(QStringLiteral("strikeOut"));
    fontGrid->addWidget(m_underline, 3, 0);
    fontGrid->addWidget(m_strikeOut, 3, 1);
    form->addWidget(font);

    auto* text = new QGroupBox(tr("Text"), this);
    auto* textRows = new QVBoxLayout(text);
    m_text = new QPlainTextEdit(text);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setTabChangesFocus(true);
    textRows->addWidget(m_text);
    form->addWidget(text);

    CDataSourcePanel::Options panelOptions;
    panelOptions.Types = CDataSourcePanel::TextTypes();
    // A date/time source shows its current time as the sample.
    panelOptions.ShowCurrentTime = [this](const QString& now) {
        // The time goes through the text box, so onTextChanged stores it as the sample just like
        // typed text.
        m_text->setPlainText(now);
        onTextChanged();
    };
    m_panel = new CDataSourcePanel(panelOptions, this);
    form->addWidget(m_panel);
    // The element's spell-check flag, stored with the label.
    m_spellCheck = new QCheckBox(tr("Spell check prior to print"), this);
    m_spellCheck->setObjectName(QStringLiteral("spellCheck"));
    form->addWidget(m_spellCheck);
    form->addStretch();

    for (CUnitEdit* edit : {m_x, m_y, m_radius, m_startAngle})
        edit->SetLeadingPointFix(true);
    // Each edit applies its own value: a refused one elsewhere does not hold
    // the others back.
    const std::pair<CUnitEdit*, double*> centre[] = {
        {m_x, &CentreX}, {m_y, &CentreY}, {m_radius, &Radius}};
    // A C++17 lambda cannot capture a structured binding by name, so the pointer is copied into a
    // capture of its own. It points at a field of this view, which is also the connection's
    // receiver, so it stays valid as long as the slot can run.
    for (const auto& [edit, member] : centre)
        connect(edit, &CUnitEdit::valueEdited, this, [this, member = member](double v) {
            *member = v;
            onPositionEdited();
        });
    connect(m_startAngle, &CUnitEdit::valueEdited, this, &CArcTextView::onStartAngleEdited);
    // textEdited, clicked and activated fire for user actions only, not for setText, setChecked or
    // setCurrentIndex. The text, face and point size signals further down also fire when code
    // changes the control, which is why their handlers depend on m_loading.
    connect(m_name, &QLineEdit::textEdited, this, &CArcTextView::onNameEdited);
    connect(m_doNotPrint, &QCheckBox::clicked, this, &CArcTextView::onDoNotPrint);
    // Only the flag is stored; it changes nothing in the picture, so no Refresh follows.
    connect(m_spellCheck, &QCheckBox::clicked, this, [this](bool on) {
        if (!m_loading && Element)
            Element->ForceSpellCheck = on ? 1 : 0;
    });
    connect(m_alignment, &QComboBox::activated, this, &CArcTextView::onLayoutChosen);
    connect(m_direction, &QComboBox::activated, this, &CArcTextView::onLayoutChosen);
    connect(m_text, &QPlainTextEdit::textChanged, this, &CArcTextView::onTextChanged);
    connect(m_faces, &QListWidget::itemSelectionChanged, this, &CArcTextView::onFaceChanged);
    connect(m_size, &QComboBox::editTextChanged, this, &CArcTextView::onPointSize);
    connect(m_style, &QComboBox::activated, this, &CArcTextView::onStyle);
    connect(m_underline, &QCheckBox::clicked, this, &CArcTextView::onStyle);
    connect(m_strikeOut, &QCheckBox::clicked, this, &CArcTextView::onStyle);
}

CArcTextView::~CArcTextView() = default;

void CArcTextView::OnInitialUpdate()
{
    CElementView::OnInitialUpdate();
    if (!Element)
        return;
    // From here to the reset below, handlers return at once. Without it, filling the text box or
    // the font list would write half-loaded values back into the element.
    m_loading = true;
    m_name->setText(Element->Name);
    m_doNotPrint->setChecked(Element->NotPrinted != 0);
    m_spellCheck->setChecked(Element->ForceSpellCheck != 0);
    StartAngle = Element->StartAngle;
    m_startAngle->SetValue(StartAngle);
    m_alignment->setCurrentIndex(Element->Alignment);
    m_direction->setCurrentIndex(Element->Direction);
    Colour = Element->Colour;
    Swatch.Attach(m_swatch, this, &Colour);
    FillFontControls(Element->Font, m_faces, m_style, m_size, m_underline, m_strikeOut);
    // onFaceChanged compares with this row to tell a new face from the one already in use.
    m_lastFace = m_faces->GetSelectedItem();
    // Shows the design text, not CurrentText, which may hold data at the moment.
    // NormaliseLineBreaks is applied on the way back in onTextChanged.
    m_text->setPlainText(ExpandLineBreaks(Element->SampleText));
    m_panel->SetElement(Element);
    m_panel->Fill();
    for (QLabel* unit : m_units)
        unit->setText(display_units::UnitText());
    // The limit is in the displayed unit: 1500 mm, or 60 inches, which is 1524 mm. It is set
    // before UpdateGeometry enters the radius.
    m_radius->SetRange(0, display_units::IsInches() ? 60 : 1500);
    m_loading = false;
    UpdateGeometry();
}

void CArcTextView::UpdateGeometry()
{
    if (!Element)
        return;
    // The old state is put back at the end instead of false, so a call made during a larger fill
    // does not end that fill's protection early.
    const bool loading = m_loading;
    m_loading = true;
    // Tenths become millimetres and then, if wanted, inches: 254 gives 25.4 mm, shown as 1 inch.
    CentreX = Element->CentreX / 10.0;
    CentreY = Element->CentreY / 10.0;
    Radius = Element->Radius / 10.0;
    // Changing the size box fires editTextChanged, so without the guard onPointSize would set the
    // font height from the displayed number.
    FillSizeCombo(Element->Font, m_size);
    ShowPointSize(Element->Font, m_size);
    if (display_units::IsInches())
        for (double* v : {&CentreX, &CentreY, &Radius})
            MillimetresToInches(*v);
    m_x->SetValue(CentreX);
    m_y->SetValue(CentreY);
    m_radius->SetValue(Radius);
    m_loading = loading;
}

// The new name goes through the panel's RenameElement; Element->Name is not assigned here.
void CArcTextView::onNameEdited(const QString& text)
{
    if (Element && !m_loading)
        m_panel->RenameElement(text);
}

void CArcTextView::onDoNotPrint()
{
    if (!Element || m_loading)
        return;
    Element->NotPrinted = m_doNotPrint->isChecked() ? 1 : 0;
    Element->Refresh();
}

void CArcTextView::onPositionEdited()
{
    if (!Element || m_loading)
        return;
    // Conversion works on copies, because the fields must stay in the displayed unit. Converting
    // them in place would multiply the untouched ones by 25.4 again at the next edit.
    double cx = CentreX, cy = CentreY, radius = Radius;
    if (display_units::IsInches())
        for (double* v : {&cx, &cy, &radius})
            InchesToMillimetres(*v);
    // Below the smallest radius (0.1 mm, 0.01 in) nothing is taken and
    // nothing said: it is what ".5" or "0.05" passes through while typed.
    if (radius < 0.1)
        return;
    // All three values are written, whichever box was edited: 1 inch is 25.4 mm and is stored as
    // 254. The font keeps its height, unlike when the circle is resized by dragging.
    Element->CentreX = ToTenths(cx);
    Element->CentreY = ToTenths(cy);
    Element->Radius = ToTenths(radius);
    Element->Refresh();
}

void CArcTextView::onStartAngleEdited(double value)
{
    if (!Element || m_loading)
        return;
    // A fraction is cut off, so 45.9 is stored as 45.
    StartAngle = int(value);
    Element->StartAngle = StartAngle;
    Element->Refresh();
}

// One handler serves both boxes and stores both rows, so it need not know which was changed.
void CArcTextView::onLayoutChosen()
{
    if (!Element || m_loading)
        return;
    Element->Alignment = m_alignment->currentIndex();
    Element->Direction = m_direction->currentIndex();
    Element->Refresh();
}

void CArcTextView::onTextChanged()
{
    if (!Element || m_loading)
        return;
    // The box itself is not rewritten, so the cursor stays where the user is typing.
    Element->SampleText = NormaliseLineBreaks(m_text->toPlainText());
    Element->Refresh();
}

void CArcTextView::onFaceChanged()
{
    if (!Element || m_loading)
        return;
    const int face = m_faces->GetSelectedItem();
    // onFaceClick selects the previous row again, which fires this handler a second time. That
    // nested call finds face equal to m_lastFace and returns without touching the font.
    if (face < 0) {
        // A click on the empty part of the list: the face stays.
        onFaceClick();
        return;
    }
    if (face == m_lastFace)
        return;
    m_lastFace = face;
    // The call below is handed the size box, and a change to it would otherwise run onPointSize in
    // the middle of the face change.
    m_loading = true;
    OnFaceListChanged(Element->Font, m_faces, m_size);
    m_loading = false;
    Element->Refresh();
}

void CArcTextView::onFaceClick()
{
    if (m_faces->GetSelectedItem() < 0 && m_lastFace >= 0)
        m_faces->SelectItem(m_lastFace);
}

void CArcTextView::onPointSize(const QString& text)
{
    if (!Element || m_loading)
        return;
    // The number the text starts with, as "12pt" means 12.
    const double points = CText::ReadNumber(text);
    // The handler runs at each keystroke, so typing "12" applies 1 and then 12. Zero or less
    // leaves the font as it is.
    if (points <= 0)
        return;
    Element->Font.SetHeight(Element->Font.PointsToHeight(points));
    Element->Refresh();
}

void CArcTextView::onStyle()
{
    if (!Element || m_loading)
        return;
    // Starts from the element's present font, so face and height survive a change of style.
    LOGFONT font = Element->Font.GetLogFont();
    const int style = m_style->currentIndex();
    // Rows 2 and 3 are bold, rows 1 and 3 italic: row 3 gives weight 700 with italic, row 0 gives
    // weight 0 and upright. FillStyleCombo has to keep to this order.
    font.lfWeight = style >= 2 ? 700 : 0;
    font.lfItalic = (style == 1 || style == 3) ? 1 : 0;
    font.lfUnderline = m_underline->isChecked() ? 1 : 0;
    font.lfStrikeOut = m_strikeOut->isChecked() ? 1 : 0;
    Element->Font.SetLogFont(font);
    Element->Refresh();
}

void CArcTextView::onChooseColour()
{
    // When ChooseColour returns false, the element is neither changed nor rendered again.
    if (!Element || !Swatch.ChooseColour())
        return;
    Element->Colour = Colour;
    Element->Refresh();
}
