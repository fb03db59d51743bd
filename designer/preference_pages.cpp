/*
 * Builds the preferences dialog: a tabbed sheet whose pages edit copies of the settings in
 * thePreferences. The sheet's fill() loads each page's public fields, Initialise() moves them into
 * the controls when a page is first shown, and OnKillActive() reads the controls back when the
 * page is left or the sheet accepted. Until OK the edited values live in the pages; accept() then
 * runs copyBack() and ApplyPreferencesToModel(), so Cancel drops them. A page that was never
 * opened hands back the values it was filled with, so fill() has to set whatever copyBack()
 * stores, save the welcome flag, which the General page loads itself.
 */
#include "designer/preference_pages.h"

#include "app/command_ids.h"
#include "app/preferences.h"
#include "model/font_controls.h"
#include "model/form_parts.h"
#include "model/helpers.h"
#include "model/unit_edit.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "text/allergen_list.h"
#include "text/manage_allergen_dlg.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

QString str(int id)
{
    return platform::StringTable::text(id);
}

// Reads an edit the way the page's data exchange does: a number within the
// edit's range, else the range message with the focus on the edit, and
// nothing. Whole numbers are asked of integer edits.
std::optional<double> readEdit(CUnitEdit* edit, bool whole = false)
{
    const std::optional<double> typed = CUnitEdit::ParseNumber(edit->text());
    // With whole set, a fraction is refused like text that is no number: 12.5 truncates to 12,
    // differs from it and brings up the message, while 12.0 passes. The empty case is tested first
    // because the comparison dereferences typed.
    if (!typed || (whole && *typed != std::trunc(*typed))) {
        platform::ShowMessageText(CUnitEdit::RangeMessage(edit->Minimum(), edit->Maximum()),
                                  platform::MB_OK | platform::MB_ICONWARNING);
        edit->setFocus();
        // The refused text is left selected so that the next typing replaces it. Callers return
        // false from OnKillActive on the empty result, which keeps the page open.
        edit->selectAll();
        return std::nullopt;
    }
    return edit->ReadValue();
}

// Adds a captioned list in two neighbouring grid cells. The grid must already be installed on a
// widget, since the label and the combo take that widget as their parent. The buddy link makes the
// caption's mnemonic move the focus to the combo.
QComboBox* addCombo(QGridLayout* grid, int row, const QString& caption, const QStringList& items,
                    const QString& name, int column = 0)
{
    QWidget* parent = grid->parentWidget();
    auto* label = new QLabel(caption, parent);
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItems(items);
    label->setBuddy(combo);
    grid->addWidget(label, row, column);
    grid->addWidget(combo, row, column + 1);
    return combo;
}

QCheckBox* addCheck(QGridLayout* grid, int row, const QString& text, const QString& name)
{
    auto* box = new QCheckBox(text, grid->parentWidget());
    box->setObjectName(name);
    // Spans three columns because the length rows of these pages use a third one for the unit; a
    // long check box text then does not widen the caption column.
    grid->addWidget(box, row, 0, 1, 3);
    return box;
}

QComboBox* sizeCombo(QWidget* parent, const QString& name)
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    // Text typed into the combo is a value in its own right: with NoInsert, pressing Enter does
    // not add it to the list of sizes.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setObjectName(name);
    return combo;
}

// The face list with the sizes (and styles) beside it, as the font pages
// show them.
CFaceList* addFontControls(QGridLayout* grid, int row, QComboBox* style, QComboBox* size,
                           const QString& sizeCaption)
{
    QWidget* parent = grid->parentWidget();
    auto* faceLabel = new QLabel(QObject::tr("Type&face"), parent);
    auto* faces = new CFaceList(parent);
    faces->setObjectName(QStringLiteral("faces"));
    faceLabel->setBuddy(faces);
    grid->addWidget(faceLabel, row, 0);
    // The face list takes the four rows under its label and two columns, so the block fills rows
    // row to row + 4 and a caller's next control belongs at row + 5 or below. The Text page starts
    // the block at row 0 and puts its check boxes in row 5.
    grid->addWidget(faces, row + 1, 0, 4, 2);
    // r walks down the third column beside the list. With a style combo and row 0, the labels and
    // combos land in rows 0 to 3; without one, the size label is in row 0 and its combo in row 1.
    // The caller creates both combos but leaves placing them to this function.
    int r = row;
    if (style) {
        FillStyleCombo(style);
        auto* label = new QLabel(QObject::tr("St&yle"), parent);
        label->setBuddy(style);
        grid->addWidget(label, r++, 2);
        grid->addWidget(style, r++, 2);
    }
    auto* label = new QLabel(sizeCaption, parent);
    label->setBuddy(size);
    grid->addWidget(label, r++, 2);
    grid->addWidget(size, r, 2);
    return faces;
}

void showWidgets(const QList<QWidget*>& widgets, bool visible)
{
    for (QWidget* w : widgets)
        w->setVisible(visible);
}

void enableWidgets(const QList<QWidget*>& widgets, bool enabled)
{
    for (QWidget* w : widgets)
        w->setEnabled(enabled);
}

// The point size typed into a size combo as a height of the font's face;
// nothing when the text is not a size.
std::optional<int> typedHeight(const CLogFont& font, const QComboBox* combo)
{
    const std::optional<double> points = CUnitEdit::ParseNumber(combo->currentText());
    // Empty text, words, zero and negative numbers all give nothing, and the caller then keeps the
    // height it already had instead of reporting an error.
    if (!points || *points <= 0)
        return std::nullopt;
    // The result depends on the font passed in, so the caller must bring that font up to date from
    // the controls before converting a limit.
    return font.PointsToHeight(*points);
}

// Keeps a face selected in a face list: a click that leaves none selects the
// last face again; a new face is taken into the font. Returns whether the
// face changed.
bool followFace(CFaceList* faces, int& lastFace, CLogFont& font, QComboBox* size)
{
    const int face = faces->GetSelectedItem();
    if (face < 0) {
        // A signal raised by this reselection comes back here with face equal to lastFace and ends
        // at the test below, so it neither loops nor touches the font. With no earlier face
        // (lastFace below 0) the list stays without a selection.
        if (lastFace >= 0)
            faces->SelectItem(lastFace);
        return false;
    }
    if (face == lastFace)
        return false;
    // Stored before the font and the sizes are updated, so that a selection signal raised
    // meanwhile is seen as no change.
    lastFace = face;
    OnFaceListChanged(font, faces, size);
    return true;
}

} // namespace

// ---- the page base ---------------------------------------------------------

CPreferencePage::CPreferencePage(const QString& caption, QWidget* parent)
    : QWidget(parent), m_caption(caption)
{
}

// Fills the controls from the page's fields once, on the first visit. Later visits must not run
// OnInitDialog again: the controls already hold what the user left there. The fields therefore
// have to be filled before the page first becomes active.
void CPreferencePage::Initialise()
{
    if (m_initialised)
        return;
    m_initialised = true;
    ShowUnits();
    OnInitDialog();
}

void CPreferencePage::ShowUnits()
{
    // Each page registers its unit labels in m_unitLabels in its constructor; a length row whose
    // label is left out of that list would not get its unit from here.
    for (QLabel* label : m_unitLabels)
        label->setText(display_units::UnitText());
}

// ---- General ---------------------------------------------------------------

CPreferencePage1::CPreferencePage1(QWidget* parent) : CPreferencePage(tr("General"), parent)
{
    auto* grid = new QGridLayout(this);
    form_parts::LengthRow angle =
        form_parts::AddLengthRow(grid, 0, tr("Default &Angle"), CUnitEdit::Number, "angle");
    m_angle = angle.edit;
    // Whole degrees short of a full turn; OnKillActive asks for a whole number from this edit.
    m_angle->SetRange(0, 359);

    auto* duplication = new QGroupBox(tr("Duplication"), this);
    auto* dup = new QGridLayout(duplication);
    form_parts::LengthRow x =
        form_parts::AddLengthRow(dup, 0, tr("&X"), CUnitEdit::Coordinate, "duplicateX");
    form_parts::LengthRow y =
        form_parts::AddLengthRow(dup, 1, tr("&Y"), CUnitEdit::Coordinate, "duplicateY");
    m_x = x.edit;
    m_y = y.edit;
    m_unitLabels = {x.unit, y.unit};
    grid->addWidget(duplication, 1, 0, 1, 3);

    auto* undoLabel = new QLabel(tr("Max &Undo Levels"), this);
    m_undo = new QSpinBox(this);
    m_undo->setObjectName("undoLevels");
    m_undo->setRange(1, 1000);
    undoLabel->setBuddy(m_undo);
    grid->addWidget(undoLabel, 2, 0);
    grid->addWidget(m_undo, 2, 1);

    auto* variable = new QGroupBox(tr("Variable Elements"), this);
    auto* var = new QGridLayout(variable);
    // The row is given the address of VariableOutline, so the field has to live as long as the
    // controls, which it does as a member of the same page. Neither OnInitDialog nor OnKillActive
    // handles the colour; copyBack() takes it straight from the field.
    form_parts::AddColourRow(var, 0, tr("Outline &Colour"), m_outline, this, &VariableOutline,
                             "variableOutline", [this] { m_outline.ChooseColour(); });
    grid->addWidget(variable, 3, 0, 1, 3);

    m_native = addCheck(grid, 4, tr("Use &Native Printing (where possible)"), "nativePrint");
    m_endJob = addCheck(grid, 5, tr("End Print Job Each Page"), "endJobWithPage");
    m_relative = addCheck(grid, 6, tr("Store Relative Paths"), "storeRelativePaths");
    m_printerSettings = addCheck(grid, 7, tr("Store Printer Settings"), "storePrinterSettings");
    auto* startup = new QGroupBox(tr("Startup"), this);
    auto* start = new QVBoxLayout(startup);
    m_welcome = new QCheckBox(tr("Show welcome dialog"), startup);
    m_welcome->setObjectName("welcomeDialog");
    start->addWidget(m_welcome);
    grid->addWidget(startup, 8, 0, 1, 3);
    // The allergen word list's dialog; nothing shows the button.
    auto* allergens = new QPushButton(tr("Manage Allergens"), this);
    allergens->setObjectName("manageAllergens");
    allergens->setAutoDefault(false);
    allergens->hide();
    connect(allergens, &QPushButton::clicked, this, [this] {
        // The dialog works on the shared theAllergenList itself, not on a copy held by the sheet,
        // so it stands outside the sheet's fill and copy back.
        ManageAllergenDlg dialog(this, &theAllergenList);
        dialog.exec();
    });
    grid->addWidget(allergens, 9, 0);
    grid->setRowStretch(10, 1);
    // Loaded here because the sheet's fill() does not set this field, while copyBack() stores it
    // even when this page was never opened. Without this line, pressing OK from another page would
    // store an unloaded value.
    WelcomeDialog = thePreferences.Settings.WelcomeDialog != 0;
}

void CPreferencePage1::OnInitDialog()
{
    WelcomeDialog = thePreferences.Settings.WelcomeDialog != 0;
    m_angle->SetValue(Angle);
    m_x->SetValue(DuplicateX);
    m_y->SetValue(DuplicateY);
    m_undo->setValue(UndoLevels);
    m_native->setChecked(NativePrint);
    m_endJob->setChecked(EndJobWithPage);
    m_relative->setChecked(StoreRelativePaths);
    m_printerSettings->setChecked(StorePrinterSettings);
    m_welcome->setChecked(WelcomeDialog);
}

bool CPreferencePage1::OnKillActive()
{
    // All three edits are read into locals before a field is assigned, so a refusal in the last
    // one leaves the page's fields as they were. The order is also the order in which the user
    // meets the messages, one at a time.
    const std::optional<double> angle = readEdit(m_angle, true);
    if (!angle)
        return false;
    const std::optional<double> x = readEdit(m_x);
    if (!x)
        return false;
    const std::optional<double> y = readEdit(m_y);
    if (!y)
        return false;
    // The cast loses nothing, as the read above asked for a whole number.
    Angle = int(*angle);
    DuplicateX = *x;
    DuplicateY = *y;
    UndoLevels = m_undo->value();
    NativePrint = m_native->isChecked();
    EndJobWithPage = m_endJob->isChecked();
    StoreRelativePaths = m_relative->isChecked();
    StorePrinterSettings = m_printerSettings->isChecked();
    WelcomeDialog = m_welcome->isChecked();
    return true;
}

// ---- Lines -----------------------------------------------------------------

namespace {

// The thinnest outline: 0.1 mm or 0.01 in.
void setThicknessRange(CUnitEdit* edit)
{
    // The limits are in the unit the user sees, so they are picked when a page is filled and not
    // in its constructor. The range is set before the value in both callers, so that the value
    // meets the limits of the current unit.
    edit->SetRange(display_units::IsInches() ? 0.01 : 0.1, display_units::MaxLength());
}

} // namespace

CPreferencePage2::CPreferencePage2(QWidget* parent) : CPreferencePage(tr("Lines"), parent)
{
    auto* grid = new QGridLayout(this);
    form_parts::LengthRow thickness =
        form_parts::AddLengthRow(grid, 0, tr("&Thickness"), CUnitEdit::Size, "thickness");
    m_thickness = thickness.edit;
    m_unitLabels = {thickness.unit};
    m_endStyle =
        addCombo(grid, 1, tr("&End Type"),
                 {tr("Square"), tr("Rounded"), tr("Point-In"), tr("Point-Out")}, "endStyle");
    form_parts::AddColourRow(grid, 2, tr("Line &Colour"), m_colour, this, &Colour, "lineColour",
                             [this] { m_colour.ChooseColour(); });
    grid->setRowStretch(3, 1);
}

void CPreferencePage2::OnInitDialog()
{
    setThicknessRange(m_thickness);
    m_thickness->SetValue(Thickness);
    // EndStyle is the position in the list, so the order of the items in the constructor fixes the
    // meaning of the stored number. Reordering them would change existing preferences; the same
    // holds for the corner and justification lists of the other pages.
    m_endStyle->setCurrentIndex(EndStyle);
}

bool CPreferencePage2::OnKillActive()
{
    const std::optional<double> thickness = readEdit(m_thickness);
    if (!thickness)
        return false;
    // The colour is missing here because its row was given the address of the Colour field.
    Thickness = *thickness;
    EndStyle = m_endStyle->currentIndex();
    return true;
}

// ---- Boxes and Ellipses ----------------------------------------------------

CPreferencePage3::CPreferencePage3(int mode, QWidget* parent)
    : CPreferencePage(str(mode == EllipseMode ? msg::kEllipsesCaption : msg::kBoxesCaption),
                      parent),
      m_mode(mode)
{
    auto* grid = new QGridLayout(this);
    form_parts::LengthRow thickness =
        form_parts::AddLengthRow(grid, 0, tr("Outline &Thickness"), CUnitEdit::Size, "thickness");
    m_thickness = thickness.edit;
    m_unitLabels = {thickness.unit};
    form_parts::AddColourRow(grid, 1, tr("&Outline Colour"), m_outline, this, &OutlineColour,
                             "outlineColour", [this] { m_outline.ChooseColour(); });
    m_filled = addCheck(grid, 2, tr("Filled &Interior"), "fillInterior");
    form_parts::ColourRow fill =
        form_parts::AddColourRow(grid, 3, tr("&Fill Colour"), m_fill, this, &FillColour,
                                 "fillColour", [this] { m_fill.ChooseColour(); });
    // Caption, swatch and button are kept together so that showFill() can hide the whole row when
    // the interior is not filled.
    m_fillControls = {fill.caption, fill.swatch, fill.select};

    auto* cornerLabel = new QLabel(tr("&Corner Type"), this);
    m_cornerType = new QComboBox(this);
    m_cornerType->setObjectName("cornerType");
    m_cornerType->addItems({tr("Square"), tr("Rounded"), tr("Chamfered")});
    cornerLabel->setBuddy(m_cornerType);
    grid->addWidget(cornerLabel, 4, 0);
    grid->addWidget(m_cornerType, 4, 1);
    auto* radiusLabel = new QLabel(tr("Corner &Radius"), this);
    m_cornerRadius = new QSpinBox(this);
    m_cornerRadius->setObjectName("cornerRadius");
    // The radius is a percentage, as the sign beside it shows, so it is a plain spin box: it has
    // no unit label to refresh and takes no part in the conversion to tenths.
    m_cornerRadius->setRange(0, 100);
    radiusLabel->setBuddy(m_cornerRadius);
    auto* percent = new QLabel(QStringLiteral("%"), this);
    grid->addWidget(radiusLabel, 5, 0);
    grid->addWidget(m_cornerRadius, 5, 1);
    grid->addWidget(percent, 5, 2);
    // Collected so that the ellipse mode can hide all five at once. The controls exist in both
    // modes, which lets the filling and reading code below run without asking for the mode.
    m_cornerControls = {cornerLabel, m_cornerType, radiusLabel, m_cornerRadius, percent};
    grid->setRowStretch(6, 1);

    // The field follows the box at once, since showFill() decides by FillInterior and not by the
    // state of the box.
    connect(m_filled, &QCheckBox::toggled, this, [this](bool on) {
        FillInterior = on;
        showFill();
    });
}

void CPreferencePage3::OnInitDialog()
{
    setThicknessRange(m_thickness);
    m_thickness->SetValue(Thickness);
    m_filled->setChecked(FillInterior);
    // Needed even though the toggled handler calls it too: the box starts unticked, so setting it
    // to false changes nothing, sends no signal and would leave the fill colour row visible.
    showFill();
    m_cornerType->setCurrentIndex(CornerType);
    // The corner values are set for ellipses as well and their controls hidden afterwards, so
    // OnKillActive reads back what was put in.
    m_cornerRadius->setValue(CornerRadius);
    if (m_mode == EllipseMode)
        showWidgets(m_cornerControls, false);
}

void CPreferencePage3::showFill()
{
    showWidgets(m_fillControls, FillInterior);
}

bool CPreferencePage3::OnKillActive()
{
    const std::optional<double> thickness = readEdit(m_thickness);
    if (!thickness)
        return false;
    Thickness = *thickness;
    FillInterior = m_filled->isChecked();
    CornerType = m_cornerType->currentIndex();
    CornerRadius = m_cornerRadius->value();
    return true;
}

// ---- Text ------------------------------------------------------------------

CPreferencePage5::CPreferencePage5(QWidget* parent) : CPreferencePage(tr("Text"), parent)
{
    auto* grid = new QGridLayout(this);
    // The style and size combos are made before the call because addFontControls only labels,
    // fills and places them.
    m_style = new QComboBox(this);
    m_style->setObjectName("style");
    m_size = sizeCombo(this, "size");
    m_faces = addFontControls(grid, 0, m_style, m_size, tr("Point Si&ze"));
    m_underline = new QCheckBox(tr("&Underline"), this);
    m_underline->setObjectName("underline");
    m_strikeOut = new QCheckBox(tr("Stri&keout"), this);
    m_strikeOut->setObjectName("strikeOut");
    grid->addWidget(m_underline, 5, 0);
    grid->addWidget(m_strikeOut, 5, 1);

    form_parts::AddColourRow(grid, 6, tr("&Text Colour"), m_text, this, &TextColour, "textColour",
                             [this] { m_text.ChooseColour(); });
    m_coloured = addCheck(grid, 7, tr("&Coloured Background"), "colouredBackground");
    form_parts::ColourRow background = form_parts::AddColourRow(
        grid, 8, tr("&Background Colour"), m_background, this, &BackgroundColour,
        "backgroundColour", [this] { m_background.ChooseColour(); });
    // These three show and hide as one row, following the coloured background box.
    m_backgroundControls = {background.caption, background.swatch, background.select};
    m_horz = addCombo(grid, 9, tr("&Horz Justify"),
                      {tr("Left"), tr("Centre"), tr("Right"), tr("Middle")}, "horzJustify");
    m_vert = addCombo(grid, 10, tr("&Vert Justify"), {tr("Top"), tr("Centre"), tr("Bottom")},
                      "vertJustify");
    // The two limits are size combos like the main one, but their typed text ends up as a height
    // of the font, through typedHeight() in OnKillActive.
    m_min = sizeCombo(this, "minSize");
    m_max = sizeCombo(this, "maxSize");
    auto* minLabel = new QLabel(tr("Mi&n Size"), this);
    auto* maxLabel = new QLabel(tr("Ma&x Size"), this);
    minLabel->setBuddy(m_min);
    maxLabel->setBuddy(m_max);
    grid->addWidget(minLabel, 11, 0);
    grid->addWidget(m_min, 11, 1);
    grid->addWidget(maxLabel, 12, 0);
    grid->addWidget(m_max, 12, 1);
    m_preserve = addCheck(grid, 13, tr("&Preserve Line Breaks"), "preserveLineBreaks");

    connect(m_faces, &QListWidget::itemSelectionChanged, this, &CPreferencePage5::onFaceChanged);
    // The field is updated before showBackground(), which reads it to decide whether the
    // background row is visible.
    connect(m_coloured, &QCheckBox::toggled, this, [this](bool on) {
        ColouredBackground = on;
        showBackground();
    });
}

void CPreferencePage5::OnInitDialog()
{
    // Filling the controls selects a face and so can raise itemSelectionChanged. While m_loading
    // is set, onFaceChanged ignores that; otherwise the page would take its own filling for a
    // choice by the user and alter Font.
    m_loading = true;
    // The limits get their text before refillLimits() runs, because filling their lists keeps the
    // text that is showing. The stored heights are turned into point sizes by the page's font.
    m_min->setEditText(Font.FormatPointSize(MinHeight));
    m_max->setEditText(Font.FormatPointSize(MaxHeight));
    FillFontControls(Font, m_faces, m_style, m_size, m_underline, m_strikeOut);
    // Remembered as the starting point for followFace(), which compares each later selection with
    // it and returns to it when a click leaves nothing selected.
    m_lastFace = m_faces->GetSelectedItem();
    refillLimits();
    m_coloured->setChecked(ColouredBackground);
    // Called directly because setChecked(false) on a box that is already unticked sends no toggled
    // signal, and the background row would stay visible.
    showBackground();
    m_horz->setCurrentIndex(HorzJustify);
    m_vert->setCurrentIndex(VertJustify);
    m_preserve->setChecked(PreserveLineBreaks);
    m_loading = false;
}

void CPreferencePage5::onFaceChanged()
{
    if (m_loading)
        return;
    // The lists of the limits depend on the face, so they are refilled only when followFace()
    // reports a real change; picking the same face again leaves them alone.
    if (followFace(m_faces, m_lastFace, Font, m_size))
        refillLimits();
}

void CPreferencePage5::refillLimits()
{
    // The limits list the sizes of the size combo, keeping what they show.
    FillSizeCombo(Font, m_min);
    FillSizeCombo(Font, m_max);
}

void CPreferencePage5::showBackground()
{
    showWidgets(m_backgroundControls, ColouredBackground);
}

bool CPreferencePage5::OnKillActive()
{
    // Must come first: the two limits below are converted to heights with Font, which has to hold
    // the face just read from the controls.
    ReadFontControls(Font, m_faces, m_style, m_size, m_underline, m_strikeOut);
    // Text that is not a size, such as an empty box or 0, leaves MinHeight as it was. This page
    // has no readEdit() call and so never refuses to close.
    if (const std::optional<int> height = typedHeight(Font, m_min))
        MinHeight = *height;
    if (const std::optional<int> height = typedHeight(Font, m_max))
        MaxHeight = *height;
    ColouredBackground = m_coloured->isChecked();
    HorzJustify = m_horz->currentIndex();
    VertJustify = m_vert->currentIndex();
    PreserveLineBreaks = m_preserve->isChecked();
    return true;
}

// ---- Barcodes --------------------------------------------------------------

CPreferencePage6::CPreferencePage6(QWidget* parent) : CPreferencePage(tr("Barcodes"), parent)
{
    auto* grid = new QGridLayout(this);
    // Both lists start empty: OnInitDialog fills the types from the catalogue, and fillStyles()
    // the styles once a type is known.
    m_type = addCombo(grid, 0, tr("&Type"), {}, "type");
    m_style = addCombo(grid, 1, tr("&Style"), {}, "barcodeStyle");
    form_parts::LengthRow height =
        form_parts::AddLengthRow(grid, 2, tr("&Height"), CUnitEdit::Size, "height");
    m_height = height.edit;
    m_unitLabels = {height.unit};
    m_calc = addCheck(grid, 3, tr("Calculate &Check Digit "), "calcChecksum");
    m_human = addCheck(grid, 4, tr("Show Human-&Readable"), "showHuman");
    m_showCheck = addCheck(grid, 5, tr("Show Check &Digit(s)"), "showChecksum");

    // The font controls, greyed together.
    auto* holder = new QWidget(this);
    auto* fonts = new QGridLayout(holder);
    fonts->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(holder, 6, 0, 1, 3);
    m_fontStyle = new QComboBox(holder);
    m_fontStyle->setObjectName("fontStyle");
    m_size = sizeCombo(holder, "size");
    m_faces = addFontControls(fonts, 0, m_fontStyle, m_size, tr("&Point Size"));
    m_horz = addCombo(grid, 7, tr("Hor&z Justify"), {tr("Left"), tr("Centre"), tr("Right")},
                      "horzJustify");
    m_vert = addCombo(grid, 8, tr("&Vert Position"), {tr("Bottom"), tr("Top")}, "vertJustify");
    m_fontControls = {holder, m_horz, m_vert};

    // The activated and clicked signals come from the user and not from setCurrentIndex() or
    // setChecked(). OnInitDialog and onType can therefore set these controls without starting the
    // handlers, which would overwrite values being loaded.
    connect(m_type, &QComboBox::activated, this, &CPreferencePage6::onType);
    connect(m_calc, &QCheckBox::clicked, this, &CPreferencePage6::onCalcChecksum);
    connect(m_human, &QCheckBox::clicked, this, &CPreferencePage6::onShowHuman);
    connect(m_faces, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_loading)
            followFace(m_faces, m_lastFace, Font, m_size);
    });
}

bool CPreferencePage6::IsTwoDimensional(int id)
{
    // Types with these ids are left out of the list of this page. The numbers are catalogue ids,
    // the same ones stored in the Type field.
    return id == 24 || id == 27 || id == 30 || id == 31 || id == 32;
}

void CPreferencePage6::OnInitDialog()
{
    m_loading = true;
    // The page keeps its own list of the types because m_row points into it. The list must not be
    // changed after m_row is set, or the pointer would dangle; this is the one place that fills
    // it.
    m_rows = services::barcodeCatalogue().OfferedTypes();
    m_rows.removeIf([](const BarcodeCatalogue::Type& r) { return IsTwoDimensional(r.id); });
    // The list is sorted by name; "No Preference" goes first after sorting.
    std::vector<const BarcodeCatalogue::Type*> sorted;
    // The loops go through as_const so that the list is not detached, which could move its
    // elements and break the pointers taken here. Pointers are sorted instead of rows, leaving
    // m_rows itself in place.
    for (const BarcodeCatalogue::Type& r : std::as_const(m_rows))
        sorted.push_back(&r);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
        return a->name.compare(b->name, Qt::CaseInsensitive) < 0;
    });
    m_type->clear();
    // Each entry carries its type's id as item data, so the stored Type does not depend on the
    // sorted position or the language of the names.
    for (const BarcodeCatalogue::Type* r : sorted)
        m_type->addItem(r->name, r->id);
    // Inserted at the top after the sorted names, with -1 as its id, the value Type has when no
    // barcode type is preferred.
    m_type->insertItem(0, str(msg::kNoPreference), -1);
    m_type->setCurrentIndex(0);
    m_row = nullptr;

    if (Type != -1) {
        const int index = m_type->findData(Type);
        // Index 0 is "No Preference" and -1 means the id is not in the list. In both cases m_row
        // stays null, the list stays at "No Preference" and enableControls() greys the barcode
        // settings.
        if (index > 0) {
            m_type->setCurrentIndex(index);
            for (const BarcodeCatalogue::Type& r : std::as_const(m_rows))
                if (r.id == Type)
                    m_row = &r;
            fillStyles(Style);
            // A negative height means none is stored, so the default of the type is shown,
            // converted from tenths to the unit in use. A stored height is already in that unit,
            // as fill() converted it.
            showHeight(Height >= 0 ? Height : display_units::FromTenths(m_row->defaultHeight));
            // These fields have three states, with -1 for no preference, so the test is for 1:
            // both 0 and -1 show an unticked box.
            m_calc->setChecked(CalcChecksum == 1);
            m_human->setChecked(ShowHuman == 1);
            m_showCheck->setChecked(ShowChecksum == 1);
        }
    }
    m_horz->setCurrentIndex(HorzJustify);
    m_vert->setCurrentIndex(VertJustify);
    FillFontControls(Font, m_faces, m_fontStyle, m_size, nullptr, nullptr);
    m_lastFace = m_faces->GetSelectedItem();
    m_loading = false;
    // Last, since it works from m_row and from the ticks set above.
    enableControls();
}

void CPreferencePage6::fillStyles(const QString& select)
{
    // Cleared before the test, so without a type the list ends up empty. With one, the styles come
    // from the type's family; a name that is not among them falls back to the first style.
    m_style->clear();
    if (!m_row)
        return;
    services::barcodeCatalogue().FillStyleCombo(m_style, m_row->family);
    const int index = m_style->findText(select);
    m_style->setCurrentIndex(index >= 0 ? index : 0);
}

void CPreferencePage6::showHeight(double height)
{
    // The decimals are set before the value so that it is shown with the precision of the current
    // unit.
    m_height->SetDecimals(display_units::Decimals());
    m_height->SetValue(height);
}

void CPreferencePage6::onType(int index)
{
    const int id = m_type->itemData(index).toInt();
    // Reset first, so an id that matches no row, as for "No Preference", leaves m_row null and
    // takes the clearing branch.
    m_row = nullptr;
    for (const BarcodeCatalogue::Type& r : std::as_const(m_rows))
        if (r.id == id)
            m_row = &r;
    if (!m_row) {
        m_style->clear();
        m_height->clear();
        m_calc->setChecked(false);
        m_human->setChecked(false);
    } else {
        const BarcodeCatalogue::Type& r = *m_row;
        // A newly chosen type starts from its own defaults; style, height and ticks of the
        // previous type are not carried over.
        Style = r.defaultStyle;
        fillStyles(Style);
        showHeight(display_units::FromTenths(r.defaultHeight));
        // The box is ticked when the type can have a check digit or must have one. Whether the
        // user may change it is decided apart from this, in enableControls(), by checkOptional
        // alone.
        m_calc->setChecked(r.checkOptional || r.checkAlways);
        m_human->setChecked(r.humanReadable);
        // Read after the two boxes above are set, as it depends on both. Showing the digit is
        // preset only for a type that always has one and does not hide it: with checkOptional
        // alone, the calculation is ticked but this box is not.
        m_showCheck->setChecked(m_calc->isChecked() && m_human->isChecked() && r.checkAlways &&
                                !r.checkHidden);
    }
    enableControls();
}

void CPreferencePage6::onCalcChecksum(bool on)
{
    CalcChecksum = on ? 1 : 0;
    // A digit that is not calculated cannot be shown, so its box is cleared as well. Turning the
    // calculation on does not tick it again; enableControls() then lets the user do that where the
    // type allows it.
    if (!on)
        m_showCheck->setChecked(false);
    enableControls();
}

void CPreferencePage6::onShowHuman(bool on)
{
    if (!m_row)
        return;
    ShowHuman = on ? 1 : 0;
    const bool shown = m_row->checkAlways && !m_row->checkHidden;
    // Hiding the text hides the digit with it. Showing the text keeps a tick that is there and
    // adds one for a type whose digit is always present and not hidden; for example, an unticked
    // box with checkAlways set and checkHidden clear becomes ticked.
    m_showCheck->setChecked(on && (m_showCheck->isChecked() || shown));
    enableControls();
}

void CPreferencePage6::enableControls()
{
    // Without a type, the settings that belong to one are greyed, but the font and position
    // controls stay usable, because those preferences are stored whatever the type.
    if (!m_row) {
        // The casts give the braced list a single element type, without which the loop would not
        // compile.
        for (QWidget* w : {static_cast<QWidget*>(m_style), static_cast<QWidget*>(m_height),
                           static_cast<QWidget*>(m_calc), static_cast<QWidget*>(m_human),
                           static_cast<QWidget*>(m_showCheck)})
            w->setEnabled(false);
        enableWidgets(m_fontControls, true);
        return;
    }
    const BarcodeCatalogue::Type& r = *m_row;
    m_style->setEnabled(true);
    m_height->setEnabled(r.heightAdjustable);
    // Only an optional check digit is a choice. For a type that always has one, the box shows the
    // state set in onType or OnInitDialog and stays greyed.
    m_calc->setEnabled(r.checkOptional);
    if (r.humanReadable) {
        m_human->setEnabled(true);
        // Depends on the present ticks, which is why the handlers change the boxes first and call
        // this function last.
        m_showCheck->setEnabled(m_human->isChecked() && m_calc->isChecked() && r.checkOptional &&
                                !r.checkHidden);
        // Font and position concern the readable text, so they follow its box; a type that cannot
        // show such text greys them in the other branch.
        enableWidgets(m_fontControls, m_human->isChecked());
    } else {
        m_human->setEnabled(false);
        m_showCheck->setEnabled(false);
        enableWidgets(m_fontControls, false);
    }
}

bool CPreferencePage6::OnKillActive()
{
    // Taken from the item data, so "No Preference" gives -1. The settings below are then skipped
    // and keep their old values in the page; copyBack() resets the stored ones when it sees -1.
    Type = m_type->currentData().toInt();
    if (m_row) {
        // Read before the other settings of the type are assigned, so a refused height keeps the
        // page open with the style and the ticks not yet taken over. The edit is read even when
        // the type has greyed it.
        const std::optional<double> height = readEdit(m_height);
        if (!height)
            return false;
        Style = m_style->currentText();
        Height = *height;
        CalcChecksum = m_calc->isChecked() ? 1 : 0;
        ShowHuman = m_human->isChecked() ? 1 : 0;
        ShowChecksum = m_showCheck->isChecked() ? 1 : 0;
    }
    // The null arguments stand for underline and strikeout, which this page has no boxes for.
    ReadFontControls(Font, m_faces, m_fontStyle, m_size, nullptr, nullptr);
    HorzJustify = m_horz->currentIndex();
    VertJustify = m_vert->currentIndex();
    return true;
}

// ---- Pictures --------------------------------------------------------------

CPreferencePage8::CPreferencePage8(QWidget* parent) : CPreferencePage(tr("Pictures"), parent)
{
    auto* layout = new QVBoxLayout(this);
    m_constrain = new QCheckBox(tr("Always &maintain aspect ratio when stretching"), this);
    m_constrain->setObjectName("constrainStretching");
    layout->addWidget(m_constrain);
    layout->addStretch();
}

void CPreferencePage8::OnInitDialog()
{
    m_constrain->setChecked(ConstrainStretching);
}

bool CPreferencePage8::OnKillActive()
{
    ConstrainStretching = m_constrain->isChecked();
    return true;
}

// ---- Symbols ---------------------------------------------------------------

CPreferencePage11::CPreferencePage11(QWidget* parent) : CPreferencePage(tr("Symbols"), parent)
{
    auto* grid = new QGridLayout(this);
    m_size = sizeCombo(this, "size");
    // There is no style combo for symbols, so null is passed and the size moves up beside the top
    // of the face list. The block still reaches down to row 4, and the colour row follows in row
    // 5.
    m_faces = addFontControls(grid, 0, nullptr, m_size, tr("Point Si&ze"));
    form_parts::AddColourRow(grid, 5, tr("&Symbol Colour"), m_symbol, this, &SymbolColour,
                             "symbolColour", [this] { m_symbol.ChooseColour(); });
    m_coloured = addCheck(grid, 6, tr("&Coloured Background"), "colouredBackground");
    form_parts::ColourRow background = form_parts::AddColourRow(
        grid, 7, tr("&Background Colour"), m_background, this, &BackgroundColour,
        "backgroundColour", [this] { m_background.ChooseColour(); });
    m_backgroundControls = {background.caption, background.swatch, background.select};
    grid->setRowStretch(8, 1);

    // Face changes count only once the page has been filled.
    connect(m_faces, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_loading)
            followFace(m_faces, m_lastFace, Font, m_size);
    });
    connect(m_coloured, &QCheckBox::toggled, this, [this](bool on) {
        ColouredBackground = on;
        showBackground();
    });
}

void CPreferencePage11::OnInitDialog()
{
    // Keeps the selection handler quiet while the face list is filled, as on the Text page.
    m_loading = true;
    FillFontControls(Font, m_faces, nullptr, m_size, nullptr, nullptr);
    m_lastFace = m_faces->GetSelectedItem();
    m_coloured->setChecked(ColouredBackground);
    // Needed for the case where the box was already unticked and setChecked() sends no signal.
    showBackground();
    m_loading = false;
}

void CPreferencePage11::showBackground()
{
    showWidgets(m_backgroundControls, ColouredBackground);
}

bool CPreferencePage11::OnKillActive()
{
    // The face was taken as it was chosen; only the size is read back.
    ReadFontControls(Font, nullptr, nullptr, m_size, nullptr, nullptr);
    ColouredBackground = m_coloured->isChecked();
    return true;
}

// ---- the sheet -------------------------------------------------------------

CPreferenceSheet::CPreferenceSheet(QWidget* parent, int command) : QDialog(parent)
{
    setWindowTitle(str(msg::kPreferencesTitle));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    // The sheet is as wide as its row of tabs: every page's tab shown, no scroll arrows.
    m_tabs->tabBar()->setUsesScrollButtons(false);
    m_tabs->setElideMode(Qt::ElideNone);
    layout->addWidget(m_tabs);
    form_parts::AddOkCancelRow(this, layout);

    // The pages are made without a parent; addTab() below puts them into the tab widget, which
    // then owns and deletes them with the sheet.
    General = new CPreferencePage1;
    Lines = new CPreferencePage2;
    Boxes = new CPreferencePage3(CPreferencePage3::BoxMode);
    Ellipses = new CPreferencePage3(CPreferencePage3::EllipseMode);
    Text = new CPreferencePage5;
    Barcodes = new CPreferencePage6;
    Pictures = new CPreferencePage8;
    Symbols = new CPreferencePage11;
    // Must run before the first Initialise(), which copies the fields into the controls of the
    // page.
    fill();
    // The order here sets the tab indexes, and PageOfCommand() returns those indexes as plain
    // numbers. A page added or moved has to be changed in both places.
    for (CPreferencePage* page : std::initializer_list<CPreferencePage*>{
             General, Lines, Boxes, Ellipses, Text, Barcodes, Pictures, Symbols})
        m_tabs->addTab(page, page->Caption());

    const int first = PageOfCommand(command);
    m_tabs->setCurrentIndex(first);
    m_active = first;
    // The first page is initialised by hand, because the signal is connected after it. Connecting
    // earlier would let addTab() and setCurrentIndex() call onPageChanged() before m_active is
    // set.
    ActivePage()->Initialise();
    connect(m_tabs, &QTabWidget::currentChanged, this, &CPreferenceSheet::onPageChanged);
}

int CPreferenceSheet::PageOfCommand(int command)
{
    switch (command) {
    case IdPrefLines:
        return 1;
    case IdPrefBoxes:
        return 2;
    case IdPrefEllipses:
        return 3;
    case IdPrefText:
        return 4;
    case IdPrefBarcodes:
        return 5;
    case IdPrefPictures:
        return 6;
    case IdPrefSymbols:
        return 7;
    default:
        // A command without a page of its own opens the General page.
        return 0;
    }
}

CPreferencePage* CPreferenceSheet::ActivePage() const
{
    // Goes by m_active and not by the current tab: during a change the tab widget already shows
    // the new page while m_active still names the one being left. The cast holds because the sheet
    // adds nothing but CPreferencePage objects as tabs.
    return static_cast<CPreferencePage*>(m_tabs->widget(m_active));
}

void CPreferenceSheet::onPageChanged(int index)
{
    if (m_switching || index == m_active)
        return;
    // The page left must read back; a refused value keeps it open.
    if (!ActivePage()->OnKillActive()) {
        // Going back to the old tab sends currentChanged again, and the flag makes that nested
        // call return at once. Without such a stop, it could read the page a second time and
        // repeat the message.
        m_switching = true;
        m_tabs->setCurrentIndex(m_active);
        m_switching = false;
        return;
    }
    // Changed only after the page left has been read, since ActivePage() depends on it.
    // Initialise() does nothing for a page that was opened before.
    m_active = index;
    ActivePage()->Initialise();
}

void CPreferenceSheet::accept()
{
    // Checking the active page is enough: pages opened earlier were read when they were left, and
    // pages never opened still hold the values from fill(). A refused value leaves the sheet open
    // with nothing stored.
    if (!ActivePage()->OnKillActive())
        return;
    copyBack();
    // Follows copyBack() because it has to work from the new preferences.
    ApplyPreferencesToModel();
    QDialog::accept();
}

namespace {

double lengthShown(int tenths)
{
    return display_units::FromTenths(tenths);
}

} // namespace

// Copies the stored preferences into the page fields, turning lengths from tenths into the unit
// shown and integer flags into bools. It touches no controls; each page does that in OnInitDialog.
// A preference added here needs its counterpart in copyBack().
void CPreferenceSheet::fill()
{
    const CPreferences& p = thePreferences;
    const CPreferences::General& g = p.GeneralPreferences;
    // From radians to whole degrees. The 0.5 rounds instead of cutting off: a quarter turn that
    // comes out as 89.9999 becomes 90.4999 and is cut to 90, where a bare cast would give 89.
    General->Angle = int(g.RotationAngle / kPi * 180 + 0.5);
    General->DuplicateX = lengthShown(g.DuplicateX);
    General->DuplicateY = lengthShown(g.DuplicateY);
    General->UndoLevels = g.UndoLevels;
    General->VariableOutline = g.VariableOutline;
    General->NativePrint = g.NativePrint != 0;
    General->EndJobWithPage = g.EndJobWithPage != 0;
    General->StoreRelativePaths = g.StoreRelativePaths != 0;
    General->StorePrinterSettings = g.StorePrinterSettings != 0;

    Lines->Thickness = lengthShown(p.LinePreferences.Thickness);
    Lines->EndStyle = p.LinePreferences.EndStyle;
    Lines->Colour = p.LinePreferences.Colour;

    const CPreferences::Box& b = p.BoxPreferences;
    Boxes->Thickness = lengthShown(b.OutlineThickness);
    Boxes->OutlineColour = b.OutlineColour;
    Boxes->FillInterior = b.FillInterior != 0;
    Boxes->FillColour = b.FillColour;
    Boxes->CornerType = b.CornerType;
    Boxes->CornerRadius = b.CornerRadius;
    const CPreferences::Ellipse& e = p.EllipsePreferences;
    Ellipses->Thickness = lengthShown(e.OutlineThickness);
    Ellipses->OutlineColour = e.OutlineColour;
    Ellipses->FillInterior = e.FillInterior != 0;
    Ellipses->FillColour = e.FillColour;
    // The ellipse page shows the box corners, hidden; they are not stored.
    Ellipses->CornerType = b.CornerType;
    Ellipses->CornerRadius = b.CornerRadius;

    const CPreferences::Text& t = p.TextPreferences;
    // The page works on its own font object, so choices of face and size reach the preferences
    // only through GetLogFont() in copyBack().
    Text->Font.SetLogFont(t.Font);
    Text->TextColour = t.TextColour;
    Text->ColouredBackground = t.ColouredBackground != 0;
    Text->BackgroundColour = t.BackgroundColour;
    Text->HorzJustify = t.HorzJustify;
    Text->VertJustify = t.VertJustify;
    Text->MinHeight = t.MinPointSize;
    Text->MaxHeight = t.MaxPointSize;
    Text->PreserveLineBreaks = t.PreserveLineBreaks != 0;

    const CPreferences::Barcode& c = p.BarcodePreferences;
    Barcodes->Font.SetLogFont(c.Font);
    Barcodes->Type = c.Type;
    Barcodes->Style = c.Style;
    // -1 marks that no height is stored and is passed on without conversion; the Barcodes page
    // then shows the default of the type.
    Barcodes->Height = c.Height >= 0 ? lengthShown(c.Height) : -1;
    Barcodes->CalcChecksum = c.CalcChecksum;
    Barcodes->ShowHuman = c.ShowHuman;
    Barcodes->ShowChecksum = c.ShowChecksum;
    Barcodes->HorzJustify = c.HorzJustify;
    Barcodes->VertJustify = c.VertJustify;

    Pictures->ConstrainStretching = p.ImagePreferences.ConstrainStretching != 0;

    const CPreferences::Symbol& s = p.SymbolPreferences;
    Symbols->Font.SetLogFont(s.Font);
    Symbols->SymbolColour = s.SymbolColour;
    Symbols->ColouredBackground = s.ColouredBackground != 0;
    Symbols->BackgroundColour = s.BackgroundColour;
}

void CPreferenceSheet::copyBack()
{
    CPreferences& p = thePreferences;
    CPreferences::General& g = p.GeneralPreferences;
    // Dividing by 180.0 keeps the fraction: 90 gives 0.5 and so half of kPi, while an integer
    // division would give 0 for each angle below 180.
    g.RotationAngle = General->Angle / 180.0 * kPi;
    // Lengths go back through the inverse of the conversion in fill(), also for pages that were
    // not opened, so a stored length passes through the display unit and back on each OK.
    g.DuplicateX = display_units::ToTenths(General->DuplicateX);
    g.DuplicateY = display_units::ToTenths(General->DuplicateY);
    g.UndoLevels = General->UndoLevels;
    g.VariableOutline = General->VariableOutline;
    g.NativePrint = General->NativePrint;
    g.EndJobWithPage = General->EndJobWithPage;
    g.StoreRelativePaths = General->StoreRelativePaths;
    g.StorePrinterSettings = General->StorePrinterSettings;
    p.Settings.WelcomeDialog = General->WelcomeDialog;

    p.LinePreferences.Thickness = display_units::ToTenths(Lines->Thickness);
    p.LinePreferences.EndStyle = Lines->EndStyle;
    p.LinePreferences.Colour = Lines->Colour;

    CPreferences::Box& b = p.BoxPreferences;
    b.OutlineThickness = display_units::ToTenths(Boxes->Thickness);
    b.OutlineColour = Boxes->OutlineColour;
    b.FillInterior = Boxes->FillInterior;
    b.FillColour = Boxes->FillColour;
    b.CornerType = Boxes->CornerType;
    b.CornerRadius = Boxes->CornerRadius;
    CPreferences::Ellipse& e = p.EllipsePreferences;
    e.OutlineThickness = display_units::ToTenths(Ellipses->Thickness);
    e.OutlineColour = Ellipses->OutlineColour;
    e.FillInterior = Ellipses->FillInterior;
    e.FillColour = Ellipses->FillColour;

    CPreferences::Text& t = p.TextPreferences;
    t.Font = Text->Font.GetLogFont();
    t.TextColour = Text->TextColour;
    t.ColouredBackground = Text->ColouredBackground;
    t.BackgroundColour = Text->BackgroundColour;
    t.HorzJustify = Text->HorzJustify;
    t.VertJustify = Text->VertJustify;
    // The maximum as typed; the minimum never above it.
    t.MaxPointSize = Text->MaxHeight;
    t.MinPointSize = std::min(Text->MinHeight, Text->MaxHeight);
    t.PreserveLineBreaks = Text->PreserveLineBreaks;

    CPreferences::Barcode& c = p.BarcodePreferences;
    c.Type = Barcodes->Type;
    // With no preferred type, the settings that depend on one are stored as unset, whatever the
    // page still holds from an earlier choice. The font and the positions below are stored in both
    // cases.
    if (c.Type == -1) {
        c.Style.clear();
        c.Height = c.CalcChecksum = c.ShowHuman = c.ShowChecksum = -1;
    } else {
        c.Style = Barcodes->Style;
        // The page can still hold -1 when it was not opened, and that mark must be kept as it is
        // instead of being converted like a length.
        c.Height = Barcodes->Height >= 0 ? display_units::ToTenths(Barcodes->Height) : -1;
        c.CalcChecksum = Barcodes->CalcChecksum;
        c.ShowHuman = Barcodes->ShowHuman;
        c.ShowChecksum = Barcodes->ShowChecksum;
    }
    c.Font = Barcodes->Font.GetLogFont();
    c.HorzJustify = Barcodes->HorzJustify;
    c.VertJustify = Barcodes->VertJustify;

    p.ImagePreferences.ConstrainStretching = Pictures->ConstrainStretching;

    CPreferences::Symbol& s = p.SymbolPreferences;
    s.Font = Symbols->Font.GetLogFont();
    s.SymbolColour = Symbols->SymbolColour;
    s.ColouredBackground = Symbols->ColouredBackground;
    s.BackgroundColour = Symbols->BackgroundColour;
}

// Runs the sheet modally, opened at the page of the given command. It returns true after OK, when
// the preferences have been stored and applied; after Cancel it returns false and copyBack() has
// not run.
bool ShowPreferences(QWidget* parent, int command)
{
    CPreferenceSheet sheet(parent, command);
    return sheet.exec() == QDialog::Accepted;
}
