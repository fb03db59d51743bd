/*
 * Builds the property form of one symbol and writes each edit straight into the element and its
 * text run, followed by a Refresh. OnInitialUpdate fills the whole form from the element;
 * UpdateGeometry reads back position, angle and point size alone. Setting a control can raise the
 * same signal as an edit by the user, so m_loading is up while values flow from the element to the
 * form. The run holds tenths of a millimetre and a counter-clockwise orientation, whereas the form
 * shows millimetres or inches and a clockwise angle.
 */
#include "text/symbol_view.h"

#include "model/data_source_panel.h"
#include "model/element_list.h"
#include "model/font_controls.h"
#include "model/form_parts.h"
#include "model/helpers.h"
#include "model/label_window.h"
#include "model/unit_edit.h"
#include "text/symbol.h"
#include "text/symbol_select.h"
#include "text/text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

// Only builds and connects the controls. The values come with OnInitialUpdate, and m_loading is
// true until then, so signals raised during construction do not write to the element.
CSymbolView::CSymbolView(QWidget* parent, CSymbol* element)
    : CElementView(kFormId, parent), Element(element)
{
    setObjectName(QStringLiteral("CSymbolView"));
    QVBoxLayout* form = FormLayout();

    AddNameAndPrintRows(this, form, [this] { onPrintOption(); });

    auto* position = new QGroupBox(tr("Position"), this);
    auto* positionGrid = new QGridLayout(position);
    auto x = form_parts::AddLengthRow(positionGrid, 0, tr("X"), CUnitEdit::Coordinate,
                                      QStringLiteral("x"));
    auto y = form_parts::AddLengthRow(positionGrid, 1, tr("Y"), CUnitEdit::Coordinate,
                                      QStringLiteral("y"));
    auto angle = form_parts::AddLengthRow(positionGrid, 2, tr("Angle"), CUnitEdit::Number,
                                          QStringLiteral("angle"));
    form->addWidget(position);
    m_x = x.edit;
    m_y = y.edit;
    m_angle = angle.edit;
    m_xUnit = x.unit;
    m_yUnit = y.unit;
    m_angle->SetRange(0, 360);
    for (CUnitEdit* edit : {m_x, m_y, m_angle})
        edit->SetLeadingPointFix(true);
    // Each edit applies its own value: a refused one elsewhere does not hold
    // the others back.
    connect(m_x, &CUnitEdit::valueEdited, this, [this](double v) {
        X = v;
        onPositionEdited();
    });
    connect(m_y, &CUnitEdit::valueEdited, this, [this](double v) {
        Y = v;
        onPositionEdited();
    });
    connect(m_angle, &CUnitEdit::valueEdited, this, [this](double v) {
        // The run is turned by whole degrees: 12.9 becomes 12.
        Angle = int(v);
        onPositionEdited();
    });

    auto* symbol = new QGroupBox(tr("Symbol"), this);
    auto* symbolGrid = new QGridLayout(symbol);
    auto* sizeCaption = new QLabel(tr("Point Size"), symbol);
    m_pointSize = new QComboBox(symbol);
    m_pointSize->setObjectName(QStringLiteral("pointSize"));
    m_pointSize->setEditable(true);
    sizeCaption->setBuddy(m_pointSize);
    symbolGrid->addWidget(sizeCaption, 0, 0);
    symbolGrid->addWidget(m_pointSize, 0, 1);
    m_characters = new QComboBox(symbol);
    m_characters->setObjectName(QStringLiteral("characters"));
    symbolGrid->addWidget(m_characters, 1, 0, 1, 2);
    m_ascii = new QLabel(symbol);
    m_ascii->setObjectName(QStringLiteral("ascii"));
    m_decimal = new QLabel(symbol);
    m_decimal->setObjectName(QStringLiteral("decimal"));
    symbolGrid->addWidget(new QLabel(tr("ASCII"), symbol), 2, 0);
    symbolGrid->addWidget(m_ascii, 2, 1);
    symbolGrid->addWidget(new QLabel(tr("Decimal"), symbol), 3, 0);
    symbolGrid->addWidget(m_decimal, 3, 1);
    form->addWidget(symbol);
    // This signal comes for typed text and for a picked size alike, but also when UpdateGeometry
    // fills the box; m_loading holds that case back.
    connect(m_pointSize, &QComboBox::editTextChanged, this, &CSymbolView::OnPointSize);
    // activated is raised by the user's choice and not by setCurrentIndex, so showing the
    // element's character does not write it back.
    connect(m_characters, &QComboBox::activated, this, &CSymbolView::OnCharacter);

    auto* colour = new QGroupBox(tr("Colour"), this);
    auto* colourGrid = new QGridLayout(colour);
    auto text =
        form_parts::AddColourRow(colourGrid, 0, tr("Text Colour"), TextSwatch, this, &TextColour,
                                 QStringLiteral("textColour"), [this] { onChooseTextColour(); });
    m_coloured = new QCheckBox(tr("Coloured Background"), colour);
    m_coloured->setObjectName(QStringLiteral("colouredBackground"));
    colourGrid->addWidget(m_coloured, 1, 0, 1, 3);
    auto background = form_parts::AddColourRow(
        colourGrid, 2, tr("Background Colour"), BackgroundSwatch, this, &BackgroundColour,
        QStringLiteral("backgroundColour"), [this] { onChooseBackgroundColour(); });
    form->addWidget(colour);

    CDataSourcePanel::Options panelOptions;
    panelOptions.Types = CDataSourcePanel::TextTypes();
    panelOptions.StoreColumnForNewOptionList = true;
    // A date/time source sets the prompt only: the symbol keeps its character.
    panelOptions.ShowCurrentTime = [](const QString&) {};
    m_panel = new CDataSourcePanel(panelOptions, this);
    form->addWidget(m_panel);
    form->addStretch();
    m_textSwatch = text.swatch;
    m_backgroundCaption = background.caption;
    m_backgroundSwatch = background.swatch;
    m_backgroundSelect = background.select;
    // clicked, unlike toggled, stays silent when OnInitialUpdate calls setChecked.
    connect(m_coloured, &QCheckBox::clicked, this, &CSymbolView::onColouredBackground);
    connect(m_name, &QLineEdit::textEdited, this, &CSymbolView::onNameEdited);
}

CSymbolView::~CSymbolView() = default;

void CSymbolView::OnInitialUpdate()
{
    if (!Element)
        return;
    m_loading = true;
    Name = Element->Name;
    m_name->setText(Name);
    ShowUnits();
    CElementView::OnInitialUpdate();

    // A symbol has no native printing.
    ShowPrintOption(Element->NotPrinted != 0, false, false);

    CLogFont* font = Element->Run.GetFont();
    FillFontControls(*font, nullptr, nullptr, m_pointSize, nullptr, nullptr);

    // A copy of the font, so the fixed height of the list does not touch the size of the symbol
    // itself.
    LOGFONT shown = font->GetLogFont();
    shown.lfHeight = 47;
    symbol_characters::Fill(m_characters, shown);
    const QString data = Element->GetSampleData();
    // Only the first character counts. "A" is 65 and selects index 32; empty data gives code 0,
    // which lies outside the list and selects nothing.
    const int code = data.isEmpty() ? 0 : data.at(0).unicode();
    const int index = code >= symbol_characters::kFirst && code <= symbol_characters::kLast
                          ? code - symbol_characters::kFirst
                          : -1;
    m_characters->setCurrentIndex(index);
    showCode(index);

    // The colours are copied from the element before the swatches are attached to these variables.
    TextColour = Element->Run.Colour;
    BackgroundColour = Element->BackgroundColour;
    m_coloured->setChecked(Element->ColouredBackground != 0);
    TextSwatch.Attach(m_textSwatch, this, &TextColour);
    BackgroundSwatch.Attach(m_backgroundSwatch, this, &BackgroundColour);
    showBackgroundControls();
    m_panel->SetElement(Element);
    m_panel->Fill();
    m_loading = false;
    UpdateGeometry();
}

void CSymbolView::UpdateGeometry()
{
    if (!Element)
        return;
    // The former value is put back at the end instead of false, so a call made while the form is
    // still loading does not end the loading.
    const bool loading = m_loading;
    m_loading = true;
    X = Element->Run.X / 10.0;
    Y = Element->Run.Y / 10.0;
    const int orientation = Element->Run.GetFont()->lfOrientation;
    // The font counts tenths of a degree counter-clockwise, the form degrees clockwise: 900
    // becomes 360 - 90 = 270. An orientation of 0 is treated apart, as it would otherwise show as
    // 360.
    Angle = orientation <= 0 ? 0 : 360 - orientation / 10;
    FillSizeCombo(*Element->Run.GetFont(), m_pointSize);
    ShowPointSize(*Element->Run.GetFont(), m_pointSize);
    if (display_units::IsInches()) {
        MillimetresToInches(X);
        MillimetresToInches(Y);
    }
    m_x->SetValue(X);
    m_y->SetValue(Y);
    m_angle->SetValue(Angle);
    m_loading = loading;
}

// Without a selected item, index -1, the labels show a blank and its code 32.
void CSymbolView::showCode(int index)
{
    symbol_characters::Show(index < 0 ? ' ' : index + symbol_characters::kFirst, m_ascii,
                            m_decimal);
}

void CSymbolView::showBackgroundControls()
{
    const bool on = m_coloured->isChecked();
    for (QWidget* w :
         {static_cast<QWidget*>(m_backgroundCaption), m_backgroundSwatch, m_backgroundSelect})
        w->setVisible(on);
}

void CSymbolView::onNameEdited(const QString& text)
{
    if (!Element || m_loading)
        return;
    // The panel may turn the new name down; Name follows the element only after a successful
    // rename.
    if (m_panel->RenameElement(text))
        Name = Element->Name;
}

void CSymbolView::onPrintOption()
{
    if (!Element || m_loading)
        return;
    Element->NotPrinted = m_doNotPrint->isChecked() ? 1 : 0;
    Element->NativePrint = 0;
    Element->Refresh();
}

// Writes position and angle together, whichever of them was edited. The conversion from inches
// works on copies because X and Y stay in display units for the next edit.
void CSymbolView::onPositionEdited()
{
    if (!Element || m_loading)
        return;
    double x = X, y = Y;
    if (display_units::IsInches()) {
        InchesToMillimetres(x);
        InchesToMillimetres(y);
    }
    // Millimetres become tenths, and the rest is cut off towards zero: 12.37 is stored as 123,
    // -12.37 as -123.
    Element->Run.X = int(std::trunc(x * 10));
    Element->Run.Y = int(std::trunc(y * 10));
    Element->Run.SetAngle(Angle);
    Element->Refresh();
}

void CSymbolView::OnPointSize(const QString& text)
{
    if (!Element || m_loading)
        return;
    // The number the text starts with, as "12pt" means 12.
    const double points = CText::ReadNumber(text);
    // While a size is being typed the text may not hold a usable number yet; the symbol then keeps
    // its present size.
    if (points <= 0)
        return;
    Element->Run.SetPointSize(points);
    Element->Refresh();
}

void CSymbolView::OnCharacter()
{
    const int index = m_characters->currentIndex();
    if (!Element || m_loading || index < 0)
        return;
    // SetCharacter changes data and glyph without redrawing, so Refresh has to follow.
    Element->SetCharacter(symbol_characters::Character(index));
    Element->Refresh();
    showCode(index);
}

void CSymbolView::onChooseTextColour()
{
    // ChooseColour leaves the choice in TextColour, from where it goes into the run; a false
    // result changes nothing.
    if (!Element || !TextSwatch.ChooseColour())
        return;
    Element->Run.Colour = TextColour;
    Element->Refresh();
}

void CSymbolView::onChooseBackgroundColour()
{
    if (!Element || !BackgroundSwatch.ChooseColour())
        return;
    Element->BackgroundColour = BackgroundColour;
    Element->Refresh();
}

void CSymbolView::onColouredBackground()
{
    if (!Element || m_loading)
        return;
    Element->ColouredBackground = m_coloured->isChecked() ? 1 : 0;
    Element->Refresh();
    showBackgroundControls();
}
