/*
 * Builds the formatting page and keeps one CBarcode in step with it. LoadElement fills the
 * controls, then SetControlStates decides from the symbology's row and the element's current
 * values what is enabled and checked. Handlers store a choice in the element, call
 * SetControlStates where other controls depend on it, and refresh or rebuild the barcode. Some
 * control signals also fire when the page itself writes, so such writes are wrapped in m_filling,
 * which the handlers test first. Style records are shared through the global style list, so
 * editing one reaches beyond the element shown.
 */
#include "barcode/barcode_tab2.h"

#include "barcode/barcode.h"
#include "barcode/barcode_style.h"
#include "barcode/barcode_style_dlg.h"
#include "model/data_source_panel.h"
#include "model/element_list.h"
#include "model/font_controls.h"
#include "model/form_parts.h"
#include "model/label_window.h"
#include "model/unit_edit.h"
#include "platform/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Auto-default is off so that Enter typed in a field of a dialog does not press the button.
QPushButton* button(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

using form_parts::NewCheck;
using form_parts::NewCombo;
using form_parts::SetIndex;

CBarcodeTab2::CBarcodeTab2(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CBarcodeTab2"));
    auto* form = new QVBoxLayout(this);
    int row = 0;
    // Captures row by reference, so each call moves the shared counter on by one. The rows added
    // by hand in between use row++ to stay in step. The caption gets the field's parent, which
    // puts both in the same group box.
    auto addRow = [&row](QGridLayout* grid, const QString& caption, QWidget* field,
                         QLabel** label = nullptr) {
        auto* l = new QLabel(caption, field->parentWidget());
        l->setBuddy(field);
        grid->addWidget(l, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
        if (label)
            *label = l;
    };

    // Style, check digit and height.
    auto* symbol = new QGroupBox(tr("Symbol"), this);
    auto* symbolGrid = new QGridLayout(symbol);
    m_style = NewCombo(symbol, QStringLiteral("style"), {});
    addRow(symbolGrid, tr("Style"), m_style);
    m_description = new QLabel(symbol);
    m_description->setObjectName(QStringLiteral("styleDescription"));
    m_description->setWordWrap(true);
    symbolGrid->addWidget(m_description, row++, 0, 1, 2);
    auto* styleButtons = new QHBoxLayout;
    m_newStyle = button(symbol, QStringLiteral("newStyle"), tr("New..."));
    m_editStyle = button(symbol, QStringLiteral("editStyle"), tr("Edit..."));
    styleButtons->addStretch();
    styleButtons->addWidget(m_newStyle);
    styleButtons->addWidget(m_editStyle);
    symbolGrid->addLayout(styleButtons, row++, 0, 1, 2);
    m_calculate = NewCheck(symbol, QStringLiteral("calculateCheck"), tr("Calculate Check Digit"));
    symbolGrid->addWidget(m_calculate, row++, 0, 1, 2);
    auto height = form_parts::AddLengthRow(symbolGrid, row++, tr("Symbol Height"), CUnitEdit::Size,
                                           QStringLiteral("symbolHeight"));
    m_height = height.edit;
    m_heightUnit = height.unit;
    form->addWidget(symbol);
    m_symbolGroup = symbol;

    // Data rules.
    auto* rules = new QGroupBox(tr("Data Constraints"), this);
    auto* rulesGrid = new QGridLayout(rules);
    // The counter starts again because this group has a grid of its own.
    row = 0;
    AddDataRuleRows(rulesGrid, row, true);
    form->addWidget(rules);
    m_rulesGroup = rules;

    // Human-readable text.
    auto* human = new QGroupBox(tr("Human-Readable"), this);
    auto* humanGrid = new QGridLayout(human);
    m_showHuman = NewCheck(human, QStringLiteral("showHumanReadable"), tr("Show Human-Readable"));
    m_includeCheck = NewCheck(human, QStringLiteral("includeCheck"), tr("Include Check Digit(s)"));
    // This grid uses fixed row numbers instead of the counter: 0 and 1 for the boxes, the font
    // rows from 2, then 4, 5 and 6. A row put in between means renumbering those after it.
    humanGrid->addWidget(m_showHuman, 0, 0, 1, 2);
    humanGrid->addWidget(m_includeCheck, 1, 0, 1, 2);
    const form_parts::FontRows font =
        form_parts::AddFontRows(humanGrid, 2, QStringLiteral("fontStyle"));
    m_faces = font.faces;
    m_size = font.size;
    m_fontStyle = font.style;
    m_horz =
        NewCombo(human, QStringLiteral("horzJustify"), {tr("Left"), tr("Centre"), tr("Right")});
    humanGrid->addWidget(m_horz, 4, 1);
    m_vert = NewCombo(human, QStringLiteral("vertPosition"), {tr("Bottom"), tr("Top")});
    humanGrid->addWidget(m_vert, 5, 1);
    m_note = form_parts::AddFaceNote(humanGrid, 6, QStringLiteral("fontNote"));
    form->addWidget(human);
    m_humanGroup = human;
    form->addStretch();

    connect(m_style, &QComboBox::activated, this, &CBarcodeTab2::onStyleChosen);
    connect(m_newStyle, &QPushButton::clicked, this, &CBarcodeTab2::onNewStyle);
    connect(m_editStyle, &QPushButton::clicked, this, &CBarcodeTab2::onEditStyle);
    connect(m_calculate, &QCheckBox::clicked, this, &CBarcodeTab2::onCalculate);
    // The rule fields connected below, such as m_filter and m_at, are inherited and not assigned
    // in this constructor, so AddDataRuleRows has to run before this point.
    m_height->SetLeadingPointFix(true);
    connect(m_height, &CUnitEdit::valueEdited, this, &CBarcodeTab2::onHeight);
    connect(m_height, &QLineEdit::editingFinished, this, &CBarcodeTab2::onHeightDone);
    connect(m_filter, &QComboBox::activated, this, &CBarcodeTab2::onFilter);
    connect(m_coercion, &QComboBox::activated, this, &CBarcodeTab2::onCoercion);
    connect(m_length, &QComboBox::activated, this, &CBarcodeTab2::onLength);
    connect(m_truncate, &QComboBox::activated, this, &CBarcodeTab2::onTruncate);
    connect(m_pad, &QComboBox::activated, this, &CBarcodeTab2::onPad);
    for (QLineEdit* e : {m_allow, m_prefix, m_suffix, m_at, m_using})
        connect(e, &QLineEdit::textEdited, this, [this, e] { onRuleText(e); });
    connect(m_showHuman, &QCheckBox::clicked, this, &CBarcodeTab2::onShowHumanReadable);
    connect(m_includeCheck, &QCheckBox::clicked, this, &CBarcodeTab2::onTextFormat);
    for (QComboBox* c : {m_fontStyle, m_horz, m_vert})
        connect(c, &QComboBox::activated, this, &CBarcodeTab2::onTextFormat);
    // Unlike clicked, activated and textEdited, this signal also fires when code changes the
    // selection. That is why onFaceChanged needs its guards and why the page selects a face only
    // under m_filling.
    connect(m_faces, &QListWidget::itemSelectionChanged, this, &CBarcodeTab2::onFaceChanged);
    // The size can be typed or picked from the list. Picking does not emit textEdited, so
    // activated is connected too; both lead to onPointSize. The combo box has to be editable, as
    // lineEdit() is null otherwise.
    connect(m_size->lineEdit(), &QLineEdit::textEdited, this, &CBarcodeTab2::onPointSize);
    connect(m_size, &QComboBox::activated, this,
            [this](int index) { onPointSize(m_size->itemText(index)); });
}

CBarcodeTab2::~CBarcodeTab2() = default;

// --- Filling ---

void CBarcodeTab2::LoadElement(CBarcode* element)
{
    Element = element;
    // Without a symbology row there is nothing to fill from, and a page not filled before stays in
    // its initialising state.
    if (!Element || !Element->Row)
        return;
    m_initialising = true;
    ++m_filling;
    const tagSYMBOLOGY& row = *Element->Row;
    CBarcode& e = *Element;

    theBarcodeStyleList.FillCombo(m_style, row.family);
    // The resolved record's name is preferred, with the stored name as fallback. If the list has
    // neither, findText gives -1 and the combo box shows no selection.
    m_style->setCurrentIndex(m_style->findText(e.StylePtr ? e.StylePtr->name : e.StyleName));

    m_calculate->setEnabled(row.checkOptional != 0);
    // With an optional check digit the box shows the element's own choice. Otherwise it is
    // disabled and only reports whether the symbology always has one.
    m_calculate->setChecked(row.checkOptional ? e.GenerateCheck != 0 : row.checkAlways != 0);
    m_height->setEnabled(row.heightAdjustable != 0);
    // Applied as typed: a height is typed through "0." on its way to "0.5",
    // so the edit itself refuses nothing; a height out of range is not
    // applied, and leaving the edit with it, or with no number, names the
    // range and shows the element's height again.
    m_height->SetRange(-HUGE_VAL, HUGE_VAL);

    FillDataRules(e);

    m_note->clear();
    if (row.humanReadable) {
        // Only the first run is read, since onTextFormat gives all runs the same font. If it has
        // no font, WorkingFont keeps its earlier value.
        if (const CLogFont* font = e.Runs[0].GetFont())
            WorkingFont = *font;
        FillFontControls(WorkingFont, m_faces, m_fontStyle, m_size, nullptr, nullptr);
        // Remembered so that onFaceChanged can tell a new face from the present one and restore
        // this one when the selection is lost.
        LastFace = m_faces->GetSelectedItem();
        form_parts::ShowFaceNote(m_note, m_faces, LastFace);
        SetIndex(m_horz, e.HorzJustify);
        SetIndex(m_vert, e.VertJustify);
    }
    m_heightUnit->setText(display_units::UnitText());
    --m_filling;
    // Has to precede UpdateGeometry, which does nothing while m_initialising is set and would
    // leave the height unfilled.
    m_initialising = false;
    SetControlStates();
    UpdateGeometry();
}

void CBarcodeTab2::UpdateGeometry()
{
    if (m_initialising || !Element)
        return;
    ++m_filling;
    m_height->SetValue(display_units::FromTenths(Element->BarHeight));
    --m_filling;
}

// --- Control states ---

void CBarcodeTab2::SetControlStates()
{
    if (!Element || !Element->Row)
        return;
    const tagSYMBOLOGY& row = *Element->Row;
    CBarcode& e = *Element;
    // A counter and not a flag, so that a nested fill does not lift the guard of the one around
    // it.
    ++m_filling;

    const tagBARCODESTYLE* style = e.StylePtr;
    m_description->setText(style ? style->description : QString());
    // A new style starts as a copy of the present one, so a style must be set, and its family must
    // not be FamilyFixed. Editing is for custom styles only.
    m_newStyle->setEnabled(style && style->family != FamilyFixed);
    m_editStyle->setEnabled(style && style->custom);

    const bool sourced = e.DataSource != SourceFixed;
    ShowDataRules(!sourced, sourced);

    QWidget* const fontControls[] = {m_faces, m_size, m_fontStyle, m_horz, m_vert};
    if (row.humanReadable) {
        const bool human = e.HumanReadable != 0;
        m_showHuman->setEnabled(true);
        m_showHuman->setChecked(human);
        if (!row.checkOptional) {
            m_includeCheck->setEnabled(false);
            // The box is disabled here and only reports: it is checked when the check digit is
            // always present and not hidden.
            m_includeCheck->setChecked(row.checkAlways && !row.checkHidden);
        } else {
            // Check digits can be shown only if the text is shown and a check digit is generated.
            // Otherwise the box is cleared on screen, but ShowCheck is left alone here, so
            // switching Calculate off and on again brings the tick back.
            const bool usable = human && e.GenerateCheck;
            m_includeCheck->setEnabled(usable);
            m_includeCheck->setChecked(usable && e.ShowCheck);
        }
        for (QWidget* w : fontControls)
            w->setEnabled(human);
    } else {
        m_showHuman->setEnabled(false);
        m_showHuman->setChecked(false);
        m_includeCheck->setEnabled(false);
        m_includeCheck->setChecked(false);
        for (QWidget* w : fontControls)
            w->setEnabled(false);
    }
    --m_filling;
}

// --- Style ---

void CBarcodeTab2::onStyleChosen(int index)
{
    if (m_filling || !Element || index < 0)
        return;
    Element->StyleName = m_style->itemText(index);
    // The lookup follows the new name and comes before SetControlStates, which takes the
    // description and the button states from StylePtr.
    Element->LookupStyle();
    Element->RebuildAndRedraw(theLabelWnd);
    SetControlStates();
}

// The dialog works on a local copy, so Cancel leaves both the list and the element as they were.
// The empty name tells the dialog that this is a new style.
void CBarcodeTab2::onNewStyle()
{
    if (!Element || !Element->StylePtr)
        return;
    tagBARCODESTYLE copy = *Element->StylePtr;
    copy.name.clear();
    copy.description.clear();
    CBarcodeStyleDlg dialog(this);
    dialog.m_pStyle = &copy;
    if (dialog.DoModal() != platform::IDOK)
        return;
    tagBARCODESTYLE* added = theBarcodeStyleList.Add(copy);
    if (!added)
        return;
    // The element must point to the record Add returned and not to copy, which is gone when this
    // method ends. A null from Add has already ended the method with the element unchanged.
    Element->StylePtr = added;
    Element->StyleName = added->name;
    ++m_filling;
    m_style->addItem(added->name);
    m_style->setCurrentIndex(m_style->count() - 1);
    --m_filling;
    Element->RebuildAndRedraw(theLabelWnd);
    SetControlStates();
}

void CBarcodeTab2::onEditStyle()
{
    if (!Element || !Element->StylePtr || !Element->StylePtr->custom)
        return;
    CBarcodeStyleDlg dialog(this);
    // The dialog gets the shared record itself, not a copy, so other barcodes may use what is
    // changed here. That is why the element list rebuilds the barcodes with this style instead of
    // only this element. The name cannot change, so the combo box needs no update; the description
    // is shown again by SetControlStates.
    dialog.m_pStyle = Element->StylePtr;
    if (dialog.DoModal() != platform::IDOK)
        return;
    theElementList.RebuildBarcodesWithStyle(Element->StylePtr);
    SetControlStates();
}

// --- Check digit and height ---

void CBarcodeTab2::onCalculate()
{
    if (m_filling || !Element)
        return;
    Element->GenerateCheck = m_calculate->isChecked() ? 1 : 0;
    // Include Check Digit(s) depends on GenerateCheck, so the states are set after the new value
    // is stored.
    SetControlStates();
    Element->Refresh();
}

double CBarcodeTab2::MinimumHeight()
{
    return display_units::IsInches() ? 0.01 : 0.1;
}

// Runs while the user types and skips values out of range without a message. In millimetres,
// typing "0.5" passes through 0, which is below 0.1 and ignored, before 0.5 is applied.
void CBarcodeTab2::onHeight(double value)
{
    if (m_filling || !Element || value < MinimumHeight() || value > display_units::MaxLength())
        return;
    Element->BarHeight = display_units::ToTenths(value);
    Element->Refresh();
}

// Tests the same range as onHeight, so a value accepted here has already been applied as it was
// typed. Otherwise the last applied height comes back: if "15" is deleted one character at a time,
// 1 is still applied, the empty field is not, and after the message the field shows 1.
void CBarcodeTab2::onHeightDone()
{
    if (m_filling || !Element)
        return;
    const std::optional<double> value = m_height->ReadValue(false);
    if (value && *value >= MinimumHeight() && *value <= display_units::MaxLength())
        return;
    platform::ShowMessageText(CUnitEdit::RangeMessage(MinimumHeight(), display_units::MaxLength()),
                              platform::MB_OK | platform::MB_ICONWARNING);
    UpdateGeometry();
}

// --- Data rules ---

void CBarcodeTab2::onFilter(int index)
{
    if (m_filling || !Element)
        return;
    // The combo index is stored as the filter value itself, so the order of the entries must match
    // constants such as FilterCustom. The same holds for the length rule and the padding.
    Element->Filter = index;
    // Done before the focus moves, because a disabled or hidden field cannot take it.
    SetControlStates();
    if (index == FilterCustom) {
        m_allow->setFocus();
        m_allow->selectAll();
    }
    Element->Refresh();
}

void CBarcodeTab2::onCoercion(int index)
{
    if (m_filling || !Element)
        return;
    Element->Coercion = index;
    Element->Refresh();
}

void CBarcodeTab2::onLength(int index)
{
    if (m_filling || !Element)
        return;
    CBarcode& e = *Element;
    e.LengthRule = index;
    // Guarded so that a field changed during this call is not taken for an edit by the user.
    ++m_filling;
    DropUnusedSides(e, index);
    --m_filling;
    SetControlStates();
    if (index != LengthUnrestricted) {
        bool ok = false;
        const int limit = m_at->text().toInt(&ok);
        // An empty field or one that is not a whole number leaves the element's earlier limit in
        // place.
        if (ok)
            e.LengthLimit = limit;
        m_at->setFocus();
        m_at->selectAll();
    }
}

void CBarcodeTab2::onTruncate(int index)
{
    if (m_filling || !Element)
        return;
    Element->Truncation = index;
    SetControlStates();
    Element->Refresh();
}

void CBarcodeTab2::onPad(int index)
{
    if (m_filling || !Element)
        return;
    Element->Padding = index;
    SetControlStates();
    if (index != PadNone) {
        m_using->setFocus();
        m_using->selectAll();
    }
    Element->Refresh();
}

void CBarcodeTab2::onRuleText(QLineEdit* edit)
{
    // The braces pass the five edits by position, so their order matters; the last argument tells
    // which one was typed in. When the call returns false, the element is not refreshed.
    if (m_filling || !Element ||
        !ApplyConstraintEdit(*Element, {m_at, m_allow, m_prefix, m_suffix, m_using}, edit))
        return;
    Element->Refresh();
}

// --- Human-readable text ---

void CBarcodeTab2::onShowHumanReadable()
{
    if (m_filling || !Element)
        return;
    Element->HumanReadable = m_showHuman->isChecked() ? 1 : 0;
    SetControlStates();
    Element->Refresh();
}

// Reads the whole group at once, so one slot can serve several controls and onFaceChanged can call
// it directly. A disabled box is stored as 0 whatever it shows.
void CBarcodeTab2::onTextFormat()
{
    if (m_filling || !Element)
        return;
    CBarcode& e = *Element;
    e.HumanReadable = m_showHuman->isEnabled() && m_showHuman->isChecked() ? 1 : 0;
    e.ShowCheck = m_includeCheck->isEnabled() && m_includeCheck->isChecked() ? 1 : 0;
    ReadFontControls(WorkingFont, m_faces, m_fontStyle, m_size, nullptr, nullptr);
    // The same font goes to each run, which keeps the first run representative for LoadElement.
    for (CTextBase& run : e.Runs)
        run.SetFont(&WorkingFont);
    e.HorzJustify = m_horz->currentIndex();
    e.VertJustify = m_vert->currentIndex();
    e.Refresh();
}

void CBarcodeTab2::onFaceChanged()
{
    if (m_initialising || m_filling || !Element)
        return;
    const int item = m_faces->GetSelectedItem();
    if (item < 0) {
        // A click beside the items keeps the face.
        if (LastFace >= 0) {
            // Selecting the item again emits the selection signal, which would re-enter this
            // method without the guard.
            ++m_filling;
            m_faces->SelectItem(LastFace);
            --m_filling;
        }
        return;
    }
    if (item == LastFace)
        return;
    // Stored before the lists are touched, so that a repeated signal for the same row ends at the
    // test above.
    LastFace = item;
    ++m_filling;
    OnFaceListChanged(WorkingFont, m_faces, m_size);
    --m_filling;
    form_parts::ShowFaceNote(m_note, m_faces, item);
    // Must come after m_filling is lowered, since onTextFormat returns at once while it is set and
    // the face would not reach the element.
    onTextFormat();
}

void CBarcodeTab2::onPointSize(const QString& text)
{
    if (m_filling || !Element)
        return;
    // Read leniently: the leading number of the text.
    QString number;
    for (QChar c : text.trimmed()) {
        if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char(','))
            break;
        number += c == QLatin1Char(',') ? QLatin1Char('.') : c;
    }
    bool ok = false;
    const double points = number.toDouble(&ok);
    if (!ok || points <= 0)
        return;
    // The size goes straight to the runs; WorkingFont is not changed here.
    for (CTextBase& run : Element->Runs)
        run.SetPointSize(points);
    Element->Refresh();
}
