/*
 * Builds a property page for a text element's colours, frame, numeric format and data rules. The
 * page keeps its own set of values between the controls and the element: loading copies element to
 * values to controls, and most handlers go the other way with UpdateData(true), store the fields
 * they are in charge of and refresh the element. UpdateRuleControls then enables, hides or clears
 * controls to suit the values. Loading, m_filling and m_showing keep a page that is only being
 * filled from changing the element. A value changed in code has to be shown with
 * UpdateData(false), or the next read of the controls brings the old one back.
 */
#include "text/text_tab2.h"

#include "model/box.h"
#include "model/font_controls.h"
#include "model/form_parts.h"
#include "model/helpers.h"
#include "model/unit_edit.h"
#include "platform/codepage.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "text/allergen_list.h"
#include "text/manage_allergen_dlg.h"
#include "text/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// A spin box pulls a value outside lower to upper to the nearest bound, so a stored amount of 0 in
// a box from 1 to 999 shows as 1.
QSpinBox* spin(QWidget* parent, const QString& name, int lower, int upper)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(lower, upper);
    return s;
}

} // namespace

using form_parts::NewCheck;
using form_parts::NewCombo;
using form_parts::NewLineEdit;
using form_parts::SetIndex;

CTextTab2::CTextTab2(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CTextTab2"));
    auto* form = new QVBoxLayout(this);

    // Colours.
    AddTextColourGroup(
        this, form, &TextColour, [this] { OnTextColour(); }, &BackgroundColour,
        [this] { OnBackgroundColour(); });

    // Frame and size constraints.
    auto* frame = new QGroupBox(tr("Frame"), this);
    auto* frameGrid = new QGridLayout(frame);
    m_copyFit = NewCheck(frame, QStringLiteral("copyFit"), tr("Copy Fit Text Within Frame"));
    frameGrid->addWidget(m_copyFit, 0, 0, 1, 4);
    auto height = form_parts::AddLengthRow(frameGrid, 1, tr("Frame Height"), CUnitEdit::Size,
                                           QStringLiteral("frameHeight"));
    auto width = form_parts::AddLengthRow(frameGrid, 2, tr("Frame Width"), CUnitEdit::Size,
                                          QStringLiteral("frameWidth"));
    m_frameHeight = height.edit;
    m_frameWidth = width.edit;
    m_frameHeightUnit = height.unit;
    m_frameWidthUnit = width.unit;
    // Rows 0 to 2 hold the copy-fit check and the two lengths. addRow works on this counter by
    // reference, and it is set back to 0 for each new group.
    int row = 3;
    auto addRow = [&](QGridLayout* grid, const QString& caption, QWidget* field,
                      QLabel** label = nullptr) {
        auto* l = new QLabel(caption, grid->parentWidget());
        l->setBuddy(field);
        grid->addWidget(l, row, 0);
        grid->addWidget(field, row, 1);
        if (label)
            *label = l;
        ++row;
    };
    // The index of an entry is the number stored in the element, here and in the other combos, so
    // entries must not be reordered or inserted without changing the codes to match.
    m_horz = NewCombo(frame, QStringLiteral("horz"),
                      {tr("Left"), tr("Centre"), tr("Right"), tr("Middle")});
    addRow(frameGrid, tr("Horz"), m_horz);
    m_vert = NewCombo(frame, QStringLiteral("vert"), {tr("Top"), tr("Centre"), tr("Bottom")});
    addRow(frameGrid, tr("Vert"), m_vert);
    m_spacing =
        NewCombo(frame, QStringLiteral("spacing"), {tr("Normal"), tr("Relative"), tr("Fixed")});
    addRow(frameGrid, tr("Spacing"), m_spacing);
    m_amount = spin(frame, QStringLiteral("spacingAmount"), 1, 999);
    m_amountUnit = new QLabel(QStringLiteral("%"), frame);
    m_amountUnit->setObjectName(QStringLiteral("spacingUnit"));
    // addRow has already moved on to the next row, so row - 1 puts the amount and its unit beside
    // the spacing combo.
    frameGrid->addWidget(m_amount, row - 1, 2);
    frameGrid->addWidget(m_amountUnit, row - 1, 3);
    m_preserve = NewCheck(frame, QStringLiteral("preserveLineBreaks"), tr("Preserve Line Breaks"));
    frameGrid->addWidget(m_preserve, row++, 0, 1, 4);
    m_restrict = NewCheck(frame, QStringLiteral("restrictLines"), tr("Restrict Lines To :"));
    m_lines = spin(frame, QStringLiteral("lines"), 1, 999);
    frameGrid->addWidget(m_restrict, row, 0);
    frameGrid->addWidget(m_lines, row++, 1);
    // Left empty here, because the sizes depend on the element's font; LoadElement fills both
    // lists.
    m_minSize = NewCombo(frame, QStringLiteral("minPointSize"), {});
    m_maxSize = NewCombo(frame, QStringLiteral("maxPointSize"), {});
    for (QComboBox* c : {m_minSize, m_maxSize}) {
        c->setEditable(true);
        // A typed size is used as it is and not added to the list.
        c->setInsertPolicy(QComboBox::NoInsert);
    }
    addRow(frameGrid, tr("Min Point Size"), m_minSize);
    addRow(frameGrid, tr("Max Point Size"), m_maxSize);
    form->addWidget(frame);

    // Numeric format.
    auto* numeric = new QGroupBox(tr("Numeric"), this);
    auto* numericGrid = new QGridLayout(numeric);
    row = 0;
    // The order is that of the Numeric codes: OnNumericFormat compares the chosen index with them
    // directly.
    m_format =
        NewCombo(numeric, QStringLiteral("format"),
                 {tr("None"), tr("Currency"), tr("Weight (kg)"), tr("Weight (lb)"), tr("Number")});
    addRow(numericGrid, tr("Format"), m_format);
    m_places = spin(numeric, QStringLiteral("decimalPlaces"), 0, 99);
    addRow(numericGrid, tr("Decimal Places"), m_places);
    m_primary = NewLineEdit(numeric, QStringLiteral("primarySymbol"));
    addRow(numericGrid, tr("Symbol"), m_primary);
    m_secondary = NewLineEdit(numeric, QStringLiteral("secondarySymbol"));
    addRow(numericGrid, tr("Secondary Symbol"), m_secondary);
    m_useSecondary =
        NewCheck(numeric, QStringLiteral("useSecondary"), tr("Use if value less than 1"));
    numericGrid->addWidget(m_useSecondary, row++, 1);
    form->addWidget(numeric);

    // Data rules.
    auto* rules = new QGroupBox(tr("Data Rules"), this);
    auto* rulesGrid = new QGridLayout(rules);
    row = 0;
    // The controls from m_filter to m_using that are connected below are not made in this
    // constructor, so this call has to come before those connections.
    AddDataRuleRows(rulesGrid, row, true);
    // Shown, but the page neither loads nor stores it.
    m_spellCheck = NewCheck(rules, QStringLiteral("spellCheck"), tr("Spell check prior to print"));
    rulesGrid->addWidget(m_spellCheck, row++, 0, 1, 2);
    // Nothing shows it.
    m_allergens = new QPushButton(tr("Manage Allergens"), rules);
    m_allergens->setObjectName(QStringLiteral("manageAllergens"));
    m_allergens->setAutoDefault(false);
    m_allergens->hide();
    rulesGrid->addWidget(m_allergens, row++, 0, 1, 2);
    connect(m_allergens, &QPushButton::clicked, this, &CTextTab2::OnManageAllergens);
    form->addWidget(rules);
    form->addStretch();

    // Notifications.
    connect(m_colouredBackground, &QCheckBox::clicked, this, [this] { OnColouredBackground(); });
    for (QCheckBox* c : {m_copyFit, m_preserve, m_restrict})
        connect(c, &QCheckBox::clicked, this, [this] { OnConstraints(); });
    for (CUnitEdit* e : {m_frameHeight, m_frameWidth}) {
        e->SetLeadingPointFix(true);
        connect(e, &CUnitEdit::valueEdited, this, [this] { OnConstraints(); });
    }
    // valueChanged also fires when the code sets the value, so these boxes need the m_filling
    // test.
    for (QSpinBox* s : {m_amount, m_lines})
        connect(s, &QSpinBox::valueChanged, this, [this] {
            if (!m_filling)
                OnConstraints();
        });
    for (QComboBox* c : {m_horz, m_vert})
        connect(c, &QComboBox::activated, this, [this] { OnConstraints(); });
    connect(m_spacing, &QComboBox::activated, this, [this] { OnSpacingMode(); });
    // Typing and choosing from the list are separate signals; both end in OnPointSize, the second
    // with the text of the chosen entry.
    connect(m_minSize->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& t) { OnPointSize(false, t); });
    connect(m_minSize, &QComboBox::activated, this,
            [this](int i) { OnPointSize(false, m_minSize->itemText(i)); });
    connect(m_maxSize->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& t) { OnPointSize(true, t); });
    connect(m_maxSize, &QComboBox::activated, this,
            [this](int i) { OnPointSize(true, m_maxSize->itemText(i)); });
    connect(m_format, &QComboBox::activated, this, [this] { OnNumericFormat(); });
    connect(m_places, &QSpinBox::valueChanged, this, [this] {
        if (!m_filling)
            OnNumericDetails();
    });
    for (QLineEdit* e : {m_primary, m_secondary})
        connect(e, &QLineEdit::textEdited, this, [this] { OnNumericDetails(); });
    connect(m_useSecondary, &QCheckBox::clicked, this, [this] { OnNumericDetails(); });
    connect(m_filter, &QComboBox::activated, this, [this] { OnFilter(); });
    connect(m_allow, &QLineEdit::textEdited, this, [this] { OnAllowList(); });
    connect(m_coercion, &QComboBox::activated, this, [this] { OnCoercion(); });
    for (QLineEdit* e : {m_prefix, m_suffix})
        connect(e, &QLineEdit::textEdited, this, [this] { OnChangeAffix(); });
    connect(m_length, &QComboBox::activated, this, [this] { OnLengthConstraint(); });
    connect(m_at, &QLineEdit::textEdited, this, [this] { OnChangeLengthAt(); });
    connect(m_truncate, &QComboBox::activated, this, [this] { OnTruncate(); });
    connect(m_pad, &QComboBox::activated, this, [this] { OnPad(); });
    connect(m_using, &QLineEdit::textEdited, this, [this] { OnChangePadChar(); });
    connect(m_spellCheck, &QCheckBox::clicked, this, [this] { OnSpellCheck(); });
}

CTextTab2::~CTextTab2() = default;

// --- Loading ---

void CTextTab2::LoadElement(CText* element)
{
    Element = element;
    if (!Element)
        return;
    // Held until the end of the load, so that a handler such as OnConstraints cannot store
    // half-loaded values in the element.
    Loading = true;
    const CText& e = *Element;
    TextColour = e.TextColour;
    ColouredBackground = e.ColouredBackground != 0;
    BackgroundColour = e.BackgroundColour;
    const QString units = display_units::UnitText();
    m_frameHeightUnit->setText(units);
    m_frameWidthUnit->setText(units);
    const double maximum = display_units::MaxLength();
    // The smallest frame length is 0.01 inch or 0.1 mm, by the unit the page shows.
    const double minimum = display_units::IsInches() ? 0.01 : 0.1;
    m_frameHeight->SetRange(minimum, maximum);
    m_frameWidth->SetRange(minimum, maximum);

    loadRules();
    CopyFit = e.CopyFitOn == 1;
    loadFrame();
    // A frame too narrow to type into is widened on the page; the height is
    // taken as it is.
    FrameWidth = std::max(FrameWidth, minimum);
    Horizontal = e.HorzJustify;
    Vertical = e.VertJustify;
    SpacingMode = e.LineSpacing;
    SpacingAmount = e.LineSpaceAmount;
    PreserveLineBreaks = e.PreserveLineBreaks != 0;
    loadLineLimit();

    // The size lists of the base font.
    CLogFont font = e.BaseFont;
    // The lists come before loadPointSizes, because filling a list may change the text in its box,
    // which has to end up as the element's limit.
    ++m_filling;
    FillFontControls(font, nullptr, nullptr, m_minSize, nullptr, nullptr);
    FillFontControls(font, nullptr, nullptr, m_maxSize, nullptr, nullptr);
    --m_filling;
    loadPointSizes();

    UpdateData(false);
    showBackground();
    // With m_showing set, UpdateRuleControls may clear values on the page but not in the element,
    // so opening the page changes nothing in the label.
    ++m_showing;
    UpdateRuleControls(e.DataSource);
    --m_showing;
    Loading = false;
}

// Copies the rules and the numeric format from the element into the page's values; the controls
// follow with the next UpdateData(false). Needs a loaded Element.
void CTextTab2::loadRules()
{
    const CText& e = *Element;
    Filter = e.Filter;
    Allow = e.FilterList;
    Prefix = e.Prefix;
    Suffix = e.Suffix;
    Coercion = e.Coercion;
    Length = e.LengthRule;
    // Without a rule the box offers the length of the data as it stands.
    At = e.LengthRule != LengthUnrestricted ? e.LengthLimit : int(e.GetRawData().size());
    Truncate = e.Truncation;
    Pad = e.Padding;
    // The element holds one code page byte and the box a character. A zero byte means no padding
    // character and shows as an empty box.
    Using = e.PadChar ? platform::CodePage::decode(QByteArray(1, e.PadChar)).left(1) : QString();
    Format = e.NumFormat;
    DecimalPlaces = e.DecimalPlaces;
    PrimarySymbol = e.PrimarySymbol;
    SecondarySymbol = e.SecondarySymbol;
    UseSecondary = e.UseSecondarySymbol != 0;
    SpellCheck = e.ForceSpellCheck != 0;
}

void CTextTab2::loadFrame()
{
    const CText& e = *Element;
    // With copy-fit the frame is the user's own; without it the boxes show the size the text takes
    // up. OnConstraints has to allow for this when copy-fit is switched on.
    const platform::Rect& r = e.CopyFitOn == 1 ? e.FormatRect : e.TextRect;
    FrameHeight = display_units::FromTenths(r.height());
    FrameWidth = display_units::FromTenths(r.width());
}

void CTextTab2::loadLineLimit()
{
    const CText& e = *Element;
    // -1 means no limit. The box then shows the present number of lines: three laid-out lines give
    // 3, and a text without lines gives 1, the least the box takes.
    RestrictLines = e.MaxLines != -1;
    Lines = std::max(RestrictLines ? e.MaxLines : int(e.Lines.size()), 1);
}

void CTextTab2::loadPointSizes()
{
    const CText& e = *Element;
    ++m_filling;
    // The limits are held as font heights, and the base font turns them into point sizes, so the
    // texts are made again when the page is entered.
    m_minSize->setEditText(e.BaseFont.FormatPointSize(e.MinHeight));
    m_maxSize->setEditText(e.BaseFont.FormatPointSize(e.MaxHeight));
    --m_filling;
}

void CTextTab2::RefreshPage(int flag)
{
    if (!flag || !Element)
        return;
    // Only what the Text page can have altered is read again here; colours, frame and alignment
    // keep the page's present values.
    loadLineLimit();
    loadPointSizes();
    // The Text page may have changed the source meanwhile: the rules and the
    // format are shown as the element has them.
    loadRules();
    UpdateData(false);
    // As in LoadElement, entering the page must not clear the element's secondary symbol.
    ++m_showing;
    UpdateRuleControls(Element->DataSource);
    --m_showing;
}

void CTextTab2::UpdateGeometry()
{
    if (Loading || !Element)
        return;
    // Only the frame is read from the element; the other controls are set again from the values
    // the page already has.
    loadFrame();
    UpdateData(false);
}

// With save false the values go to the controls, which cannot fail. With save true the controls
// are read into the values; false comes back if a frame length is refused, and the handlers then
// leave the element as it was.
bool CTextTab2::UpdateData(bool save)
{
    if (!save) {
        // Without this count, setting m_amount would call OnConstraints at once, which would read
        // back controls that have not been filled yet, such as m_lines.
        ++m_filling;
        m_colouredBackground->setChecked(ColouredBackground);
        m_copyFit->setChecked(CopyFit);
        m_frameHeight->SetValue(FrameHeight);
        m_frameWidth->SetValue(FrameWidth);
        SetIndex(m_horz, Horizontal);
        SetIndex(m_vert, Vertical);
        SetIndex(m_spacing, SpacingMode);
        m_amount->setValue(SpacingAmount);
        m_preserve->setChecked(PreserveLineBreaks);
        m_restrict->setChecked(RestrictLines);
        m_lines->setValue(Lines);
        SetIndex(m_filter, Filter);
        m_allow->setText(Allow);
        m_prefix->setText(Prefix);
        m_suffix->setText(Suffix);
        SetIndex(m_coercion, Coercion);
        SetIndex(m_length, Length);
        m_at->setText(QString::number(At));
        SetIndex(m_truncate, Truncate);
        SetIndex(m_pad, Pad);
        m_using->setText(Using);
        m_spellCheck->setChecked(SpellCheck);
        SetIndex(m_format, Format);
        m_places->setValue(DecimalPlaces);
        m_primary->setText(PrimarySymbol);
        m_secondary->setText(SecondarySymbol);
        m_useSecondary->setChecked(UseSecondary);
        --m_filling;
        return true;
    }
    // The frame sizes first: one out of range refuses the whole transfer.
    if (!form_parts::ReadLengths({{m_frameHeight, &FrameHeight}, {m_frameWidth, &FrameWidth}}))
        return false;
    ColouredBackground = m_colouredBackground->isChecked();
    CopyFit = m_copyFit->isChecked();
    Horizontal = m_horz->currentIndex();
    Vertical = m_vert->currentIndex();
    SpacingMode = m_spacing->currentIndex();
    SpacingAmount = m_amount->value();
    PreserveLineBreaks = m_preserve->isChecked();
    RestrictLines = m_restrict->isChecked();
    Lines = m_lines->value();
    Filter = m_filter->currentIndex();
    Allow = m_allow->text();
    Prefix = m_prefix->text();
    Suffix = m_suffix->text();
    Coercion = m_coercion->currentIndex();
    Length = m_length->currentIndex();
    bool ok = false;
    // Text that is no number, such as an emptied box, leaves At at its last value: clearing "12"
    // to type "15" keeps 12 until the first digit.
    const int at = m_at->text().toInt(&ok);
    if (ok)
        At = at;
    Truncate = m_truncate->currentIndex();
    Pad = m_pad->currentIndex();
    Using = m_using->text();
    SpellCheck = m_spellCheck->isChecked();
    Format = m_format->currentIndex();
    DecimalPlaces = m_places->value();
    PrimarySymbol = m_primary->text();
    SecondarySymbol = m_secondary->text();
    UseSecondary = m_useSecondary->isChecked();
    return true;
}

// --- Controls by source and values ---

void CTextTab2::UpdateRuleControls(int source)
{
    // Decides by the page's values and not by the controls, so callers bring the values up to date
    // first.
    const bool fixed = source == SourceFixed;
    if (fixed) {
        // Fixed data takes no rules: the page shows them off and leaves the
        // element's alone. A numeric format the element keeps (a label can
        // hold one) is shown as it prints, unavailable.
        Filter = FilterNone;
        Prefix.clear();
        Suffix.clear();
        Length = LengthUnrestricted;
        Truncate = TruncateNone;
        Pad = PadNone;
        SpellCheck = false;
        for (QWidget* w : std::initializer_list<QWidget*>{m_format, m_places, m_primary,
                                                          m_secondary, m_useSecondary})
            w->setEnabled(false);
        // Shows the blanked values. From here on the page no longer holds the element's rules, so
        // a handler may store only the fields it is in charge of; one that stored them all would
        // wipe the rules the element keeps.
        UpdateData(false);
    } else {
        m_format->setEnabled(true);
        const bool none = Format == NumericNone;
        const bool lb = Format == NumericWeightLb;
        const bool number = Format == NumericNumber;
        // No format turns all four off. Number leaves the decimal places, pounds add the symbol,
        // and currency and kilograms have the secondary symbol as well.
        m_places->setEnabled(!none);
        m_primary->setEnabled(!none && !number);
        m_secondary->setEnabled(!none && !lb && !number);
        m_useSecondary->setEnabled(!none && !lb && !number);
        if (!none)
            m_coercion->setEnabled(false);
        // The secondary symbol goes with values below 1, and without decimal places it is dropped.
        if (DecimalPlaces == 0) {
            SecondarySymbol.clear();
            UseSecondary = false;
            // After an edit the element loses its secondary symbol too; while the page is only
            // being shown it is left alone.
            if (Element && !m_showing) {
                Element->SecondarySymbol.clear();
                Element->UseSecondarySymbol = 0;
            }
            m_secondary->setEnabled(false);
            m_useSecondary->setEnabled(false);
            UpdateData(false);
        }
    }
    // This has to come before the length rule below, which switches truncation and padding off
    // again where they do not apply.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_filter, m_prefix, m_suffix, m_length, m_truncate, m_pad})
        w->setEnabled(!fixed);

    const bool custom = Filter == FilterCustom;
    m_allowLabel->setVisible(custom);
    m_allow->setVisible(custom);

    // Without a length rule there is nothing to cut or fill up to, so the length box is hidden and
    // both choices are off.
    const bool showAt = Length != LengthUnrestricted;
    m_atLabel->setVisible(showAt);
    m_at->setVisible(showAt);
    if (!showAt) {
        m_truncate->setEnabled(false);
        m_pad->setEnabled(false);
    } else {
        m_atLabel->setText(
            platform::StringTable::text(Length == LengthFixed ? msg::kAtLabel : msg::kIsLabel));
        if (!fixed) {
            // A minimum has nothing to cut and a maximum nothing to fill up; a fixed length allows
            // both.
            m_truncate->setEnabled(Length != LengthMinimum);
            m_pad->setEnabled(Length != LengthMaximum);
        }
    }
    const bool padding = Pad != PadNone;
    m_usingLabel->setVisible(padding);
    m_using->setVisible(padding);

    // These settings belong to copy-fit: without it the text itself decides the size of the frame.
    for (QWidget* w : std::initializer_list<QWidget*>{m_frameHeight, m_frameWidth, m_minSize,
                                                      m_maxSize, m_vert, m_preserve})
        w->setEnabled(CopyFit);
    m_lines->setEnabled(RestrictLines);
    m_amount->setEnabled(SpacingMode != SpacingNormal);
    // A fixed amount counts lines per inch; a relative one is a percentage of the font's line
    // height.
    m_amountUnit->setText(SpacingMode == SpacingFixed ? tr("lpi") : QStringLiteral("%"));
}

void CTextTab2::showBackground()
{
    ShowBackgroundRow(ColouredBackground);
}

// --- Colours ---

void CTextTab2::fillBorder()
{
    // Reads the element's background fields, so they have to be set before the call. Without it an
    // existing border would keep its former fill.
    if (Element->Border)
        Element->Border->SetFill(nullptr, Element->ColouredBackground, Element->BackgroundColour);
}

void CTextTab2::OnTextColour()
{
    // The constructor handed over the address of TextColour, so once a colour has been chosen the
    // value is already in it. If the choice is cancelled, nothing is stored.
    if (!Element || !m_textSwatch.ChooseColour())
        return;
    Element->TextColour = TextColour;
    Element->Refresh();
}

void CTextTab2::OnBackgroundColour()
{
    if (!Element || !m_backgroundSwatch.ChooseColour())
        return;
    Element->BackgroundColour = BackgroundColour;
    fillBorder();
    Element->Refresh();
}

void CTextTab2::OnColouredBackground()
{
    if (!Element || !UpdateData(true))
        return;
    // Stored first, since fillBorder takes the setting from the element.
    Element->ColouredBackground = ColouredBackground ? 1 : 0;
    fillBorder();
    Element->Refresh();
    showBackground();
}

// --- Frame and size ---

int CTextTab2::ConvertSpacing(int oldMode, int newMode, int amount, int pitch)
{
    // The pitch is the font's line height in tenths of a millimetre, and 254 of them make an inch.
    // With pitch 40, 6 lines per inch become 254 / 6 / 40 = 105.8, so 106 percent, and 106 percent
    // goes back to 254 / 42.4 = 5.99, so 6. Changes without a formula here keep the amount, as
    // does a pitch or amount of zero or less. With pitch 600, 100 percent comes to 0 and is raised
    // to 1.
    double converted = amount;
    if (newMode == SpacingNormal)
        converted = 100;
    else if (pitch > 0 && amount > 0 && newMode == SpacingRelative && oldMode == SpacingFixed)
        converted = std::trunc(1.0 / amount * 254 / pitch * 100 + 0.5);
    else if (pitch > 0 && amount > 0 && newMode == SpacingFixed && oldMode != SpacingFixed)
        converted = std::trunc(254 / (pitch / 100.0 * amount) + 0.5);
    // The amount box takes 1 to 999: a conversion never leaves it.
    return int(std::clamp(converted, 1.0, 999.0));
}

void CTextTab2::OnSpacingMode()
{
    if (Loading || !Element)
        return;
    // The former mode has to be kept now, since UpdateData(true) replaces SpacingMode with the new
    // choice.
    const int old = SpacingMode;
    if (!UpdateData(true))
        return;
    const TEXTMETRIC& tm = Element->BaseFont.GetTextMetrics();
    SpacingAmount =
        ConvertSpacing(old, SpacingMode, SpacingAmount, tm.tmHeight + tm.tmExternalLeading);
    // OnConstraints reads the controls again, so the converted amount has to be in its box first,
    // or the old one would be stored with the new mode.
    UpdateData(false);
    OnConstraints();
}

void CTextTab2::OnConstraints()
{
    // The m_filling test matters for the spin boxes, which also report values set by the code.
    if (Loading || !Element || m_filling || !UpdateData(true))
        return;
    CText& e = *Element;
    double height = FrameHeight, width = FrameWidth;
    // The lengths are in the unit shown. Both are brought to millimetres here and to tenths below,
    // so 2 inches become 50.8 and then 508.
    if (display_units::IsInches()) {
        InchesToMillimetres(height);
        InchesToMillimetres(width);
    }
    // The element still has the old setting, which shows that copy-fit is new. Until now the boxes
    // showed the size of the text, so the frame is taken from the element's own FormatRect
    // instead.
    if (CopyFit && e.CopyFitOn == 0) {
        // Copy-fit just switched on: the frame decides the lines.
        RestrictLines = false;
        height = e.FormatRect.height() / 10.0;
        width = e.FormatRect.width() / 10.0;
    }
    e.CopyFitOn = CopyFit ? 1 : 0;
    e.HorzJustify = Horizontal;
    e.VertJustify = Vertical;
    const int x = e.Origin.x(), y = e.Origin.y();
    // The top-left corner stays at the origin; only the width and height come from the page.
    e.FormatRect = platform::Rect(x, y, x + display_units::MillimetresToTenths(width),
                                  y + display_units::MillimetresToTenths(height));
    e.LineSpacing = SpacingMode;
    e.LineSpaceAmount = SpacingAmount;
    e.PreserveLineBreaks = PreserveLineBreaks ? 1 : 0;
    e.MaxLines = RestrictLines ? Lines : -1;
    e.Refresh();
    // The refresh may have laid the text out anew, and without copy-fit the boxes show the size of
    // the text, so they are read again.
    loadFrame();
    UpdateData(false);
    UpdateRuleControls(e.DataSource);
}

void CTextTab2::OnPointSize(bool maximum, const QString& text)
{
    if (Loading || !Element || m_filling)
        return;
    CText& e = *Element;
    // The typed points become a height in the base font and are then snapped, so the stored limit
    // may differ a little from the typed one. The box is left as typed, to let the user go on
    // typing; loadPointSizes shows the stored size later.
    const int h = e.BaseFont.SnapHeight(e.BaseFont.PointsToHeight(CText::ReadNumber(text)));
    if (maximum)
        e.MaxHeight = h; // a maximum below the minimum is kept as typed
    else
        e.MinHeight = h < e.MaxHeight ? h : e.MaxHeight;
    e.Refresh();
}

// --- Numeric format ---

void CTextTab2::OnNumericFormat()
{
    if (Loading || !Element || !UpdateData(true))
        return;
    CText& e = *Element;
    // Format now holds the new choice. Each case sets the usual symbols and places for that
    // format, replacing what was typed for the one before.
    switch (Format) {
    case NumericNone:
        PrimarySymbol.clear();
        SecondarySymbol.clear();
        UseSecondary = false;
        // The number filter came with the format and goes with it. The limit of one line set below
        // is not lifted again.
        Filter = FilterNone;
        break;
    case NumericCurrency:
        DecimalPlaces = 2;
        PrimarySymbol = GetLocaleString(LocaleValue::Currency);
        SecondarySymbol.clear();
        break;
    case NumericWeightKg:
        DecimalPlaces = 2;
        PrimarySymbol = QStringLiteral("Kg");
        SecondarySymbol = QStringLiteral("g");
        break;
    case NumericWeightLb:
        DecimalPlaces = 2;
        PrimarySymbol = QStringLiteral("lb");
        SecondarySymbol.clear();
        UseSecondary = false;
        break;
    case NumericNumber:
        PrimarySymbol.clear();
        SecondarySymbol.clear();
        UseSecondary = false;
        break;
    default:
        break;
    }
    // Relies on currency, kilograms and pounds having neighbouring codes. Their symbol replaces
    // the prefix and suffix, while a plain number keeps both.
    if (Format >= NumericCurrency && Format <= NumericWeightLb) {
        Prefix.clear();
        Suffix.clear();
    }
    // A formatted value is a number on a single line, so letters, case changes and further lines
    // are ruled out.
    if (Format != NumericNone) {
        Filter = FilterNumber;
        Coercion = CaseNone;
        RestrictLines = true;
        Lines = 1;
        // Stored directly, because this handler does not go through OnConstraints, which otherwise
        // sets the line limit.
        e.MaxLines = 1;
    }
    e.NumFormat = Format;
    e.DecimalPlaces = DecimalPlaces;
    e.PrimarySymbol = PrimarySymbol;
    e.SecondarySymbol = SecondarySymbol;
    e.UseSecondarySymbol = UseSecondary ? 1 : 0;
    e.Filter = Filter;
    e.Coercion = Coercion;
    e.Prefix = Prefix;
    e.Suffix = Suffix;
    // The values were changed here and not by the user, so the controls have to show them before
    // another handler reads the page.
    UpdateData(false);
    e.Refresh();
    UpdateRuleControls(e.DataSource);
}

void CTextTab2::OnNumericDetails()
{
    if (Loading || !Element || m_filling || !UpdateData(true))
        return;
    CText& e = *Element;
    // All four fields are stored whichever control was edited, since UpdateData(true) has just
    // read them all.
    e.DecimalPlaces = DecimalPlaces;
    e.PrimarySymbol = PrimarySymbol;
    e.SecondarySymbol = SecondarySymbol;
    e.UseSecondarySymbol = UseSecondary ? 1 : 0;
    e.Refresh();
    // If the places were set to 0, this call also removes the secondary symbol from the page and
    // the element.
    UpdateRuleControls(e.DataSource);
}

// --- Data rules ---

void CTextTab2::OnFilter()
{
    if (!Element || !UpdateData(true))
        return;
    Element->Filter = Filter;
    Element->Refresh();
    // This makes the list box visible, which has to happen before it is given the focus below, as
    // a hidden widget cannot take it.
    UpdateRuleControls(Element->DataSource);
    if (Filter == FilterCustom) {
        m_allow->setFocus();
        m_allow->selectAll();
    }
}

void CTextTab2::OnAllowList()
{
    if (!Element || !UpdateData(true))
        return;
    Element->FilterList = Allow;
    Element->Refresh();
}

void CTextTab2::OnCoercion()
{
    if (!Element || !UpdateData(true))
        return;
    Element->Coercion = Coercion;
    Element->Refresh();
}

void CTextTab2::OnChangeAffix()
{
    if (!Element || !UpdateData(true))
        return;
    // Prefix and suffix share this handler, so both are stored after an edit of either.
    Element->Prefix = Prefix;
    Element->Suffix = Suffix;
    Element->Refresh();
}

void CTextTab2::OnLengthConstraint()
{
    if (Loading || !Element || !UpdateData(true))
        return;
    CText& e = *Element;
    e.LengthRule = Length;
    // Going from a fixed length to a minimum drops truncation and keeps padding; going to a
    // maximum does the reverse, and having no rule drops both.
    if (Length == LengthUnrestricted || Length == LengthMinimum)
        Truncate = TruncateNone;
    if (Length == LengthUnrestricted || Length == LengthMaximum)
        Pad = PadNone;
    // What the page shows is what the element does: a side the rule calls
    // off is off in the element too.
    e.Truncation = Truncate;
    e.Padding = Pad;
    UpdateData(false);
    // Shows the length box and its label before the focus goes there.
    UpdateRuleControls(e.DataSource);
    if (Length != LengthUnrestricted) {
        m_at->setFocus();
        m_at->selectAll();
        // The box holds a number even while hidden. If there was no rule before, that is the
        // length the data had when the rules were loaded: for 12 characters a new rule starts at
        // 12. Without a rule the stored limit is left as it was.
        e.LengthLimit = At;
    }
    e.Refresh();
}

void CTextTab2::OnChangeLengthAt()
{
    if (!Element || !UpdateData(true))
        return;
    // If the text is no number, At still has its last value and that one is stored again.
    Element->LengthLimit = At;
    Element->Refresh();
}

void CTextTab2::OnTruncate()
{
    if (!Element || !UpdateData(true))
        return;
    Element->Truncation = Truncate;
    Element->Refresh();
    UpdateRuleControls(Element->DataSource);
}

void CTextTab2::OnPad()
{
    if (!Element || !UpdateData(true))
        return;
    Element->Padding = Pad;
    Element->Refresh();
    // The box for the padding character appears only now, so the focus has to wait for this call.
    UpdateRuleControls(Element->DataSource);
    if (Pad != PadNone) {
        m_using->setFocus();
        m_using->selectAll();
    }
}

void CTextTab2::OnChangePadChar()
{
    if (!Element || !UpdateData(true))
        return;
    // One byte is kept, from the first character typed. An empty box gives 0, which loadRules
    // shows as an empty box again.
    const QByteArray bytes = platform::CodePage::encode(Using.left(1));
    Element->PadChar = bytes.isEmpty() ? 0 : bytes.at(0);
    Element->Refresh();
}

void CTextTab2::OnSpellCheck()
{
    if (!Element || !UpdateData(true))
        return;
    // Only the flag is stored: the element is not refreshed and no other control depends on it.
    Element->ForceSpellCheck = SpellCheck ? 1 : 0;
}

void CTextTab2::OnManageAllergens()
{
    // The dialog gets the address of the program-wide list, not of anything in the element, so
    // this handler needs no loaded Element.
    ManageAllergenDlg dialog(this, &theAllergenList);
    dialog.exec();
}
