/*
 * Lets the user enter or change one paper stock and shows it as a scaled drawing while typing.
 * Running the dialog copies Stock into m_values, in the unit being displayed, and from there into
 * the boxes. Edits travel back through readValues into m_values, which the preview paints from, so
 * m_values holds the last values that passed the checks. OK checks the boxes again, converts to
 * the stored units and fills Stock; Cancel skips that step. The stock list thePaper is consulted
 * for categories and name clashes but not changed here, so adding the result is up to the caller.
 */
#include "printing/paper_design.h"

#include "model/background.h"
#include "model/form_parts.h"
#include "model/helpers.h"
#include "model/image_select.h"
#include "model/unit_edit.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

namespace {

QString text(int id)
{
    return platform::StringTable::text(id);
}

// Adding 0.5 before the cast rounds to the nearest pixel for values from 0 up: 12.6 becomes 13 and
// 12.4 becomes 12.
int scaled(double v, double scale)
{
    return int(v * scale + 0.5);
}

} // namespace

// The preview area: the sheet drawn with the dialog's current values.
class PaperPreview : public QWidget
{
public:
    explicit PaperPreview(CPaperDesign* dialog) : QWidget(dialog), m_dialog(dialog)
    {
        setMinimumSize(220, 220);
    }

protected:
    // Painting reads the dialog's m_values, not the boxes, so code that changes those values or
    // the picture has to call update() on this widget afterwards.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_dialog->paintPreview(p);
    }

private:
    CPaperDesign* m_dialog;
};

// Builds and connects the controls but leaves them without values; OnInitDialog fills them each
// time the dialog is run.
CPaperDesign::CPaperDesign(QWidget* parent)
    : QDialog(parent), m_picture(std::make_unique<CBackground>())
{
    setWindowTitle(tr("Paper Design"));
    // A replaceable function, so a caller can supply a path without the selection dialog. An empty
    // result means nothing was chosen, and OnSelectBackground then leaves the picture as it is.
    ChooseBackground = [](QWidget* owner) {
        CBackgroundSelect dialog(owner);
        return dialog.exec() == QDialog::Accepted ? dialog.GetPathName() : QString();
    };

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;

    auto* kind = new QGroupBox(text(msg::kStockTypeCaption), this);
    auto* kindLayout = new QVBoxLayout(kind);
    m_sheet = new QRadioButton(tr("&Sheet Stock (Laser / Inkjet Printers)"), kind);
    m_roll = new QRadioButton(tr("C&ontinuous Roll (Thermal Printers)"), kind);
    m_sheet->setObjectName(QStringLiteral("sheet"));
    m_roll->setObjectName(QStringLiteral("roll"));
    kindLayout->addWidget(m_sheet);
    kindLayout->addWidget(m_roll);
    left->addWidget(kind);

    auto* names = new QGridLayout;
    m_category = new QComboBox(this);
    m_category->setEditable(true);
    m_category->setObjectName(QStringLiteral("category"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    auto* categoryCaption = new QLabel(tr("&Category:"), this);
    auto* nameCaption = new QLabel(tr("&Name:"), this);
    categoryCaption->setBuddy(m_category);
    nameCaption->setBuddy(m_name);
    names->addWidget(categoryCaption, 0, 0);
    names->addWidget(m_category, 0, 1);
    names->addWidget(nameCaption, 1, 0);
    names->addWidget(m_name, 1, 1);
    left->addLayout(names);

    auto* dims = new QGroupBox(text(msg::kDimensionsCaption), this);
    auto* grid = new QGridLayout(dims);
    // Adds one number box to the grid; column 0 starts the left group and column 3 the right one.
    // The unit labels are collected so that OnInitDialog can set their text to the current unit,
    // and the null test covers rows that come without one.
    auto length = [&](int row, int column, const QString& caption, CUnitEdit::Kind k,
                      const char* name) {
        const form_parts::LengthRow r =
            form_parts::AddLengthRow(grid, row, caption, k, QLatin1String(name), column);
        if (r.unit)
            m_units << r.unit;
        r.edit->SetLeadingPointFix(true);
        return r.edit;
    };
    m_labelWidth = length(0, 0, tr("Label &Width:"), CUnitEdit::Size, "labelWidth");
    m_labelHeight = length(0, 3, tr("Label &Height:"), CUnitEdit::Size, "labelHeight");
    m_pageWidth = length(1, 0, tr("&Page Width:"), CUnitEdit::Size, "pageWidth");
    m_pageHeight = length(1, 3, tr("Page H&eight:"), CUnitEdit::Size, "pageHeight");
    m_leftMargin = length(2, 0, tr("&Left Margin:"), CUnitEdit::Size, "leftMargin");
    m_topMargin = length(2, 3, tr("&Top Margin:"), CUnitEdit::Size, "topMargin");
    m_across = length(3, 0, tr("Number &Across:"), CUnitEdit::Number, "across");
    m_down = length(3, 3, tr("Number &Down:"), CUnitEdit::Number, "down");
    m_horzGap = length(4, 0, tr("Hori&zontal Gap:"), CUnitEdit::Size, "horzGap");
    m_vertGap = length(4, 3, tr("&Vertical Gap:"), CUnitEdit::Size, "vertGap");
    left->addWidget(dims);

    auto* shape = new QGroupBox(text(msg::kShapeCaption), this);
    auto* shapeGrid = new QGridLayout(shape);
    m_rectangular = new QRadioButton(tr("&Rectangular"), shape);
    m_elliptical = new QRadioButton(tr("Elli&ptical"), shape);
    m_rectangular->setObjectName(QStringLiteral("rectangular"));
    m_elliptical->setObjectName(QStringLiteral("elliptical"));
    shapeGrid->addWidget(m_rectangular, 0, 0);
    shapeGrid->addWidget(m_elliptical, 0, 1);
    const form_parts::LengthRow radius = form_parts::AddLengthRow(
        shapeGrid, 1, tr("Corner Ra&dius:"), CUnitEdit::Size, QStringLiteral("cornerRadius"));
    m_cornerRadius = radius.edit;
    m_cornerRadius->SetLeadingPointFix(true);
    m_units << radius.unit;
    left->addWidget(shape);

    auto* backgroundRow = new QHBoxLayout;
    m_background = new QCheckBox(tr("&Background"), this);
    m_background->setObjectName(QStringLiteral("background"));
    m_select = new QPushButton(tr("S&elect..."), this);
    m_select->setObjectName(QStringLiteral("select"));
    m_orientation = new QComboBox(this);
    m_orientation->setObjectName(QStringLiteral("orientation"));
    m_orientation->addItems({QStringLiteral("0°"), QStringLiteral("90°"), QStringLiteral("180°"),
                             QStringLiteral("270°")});
    backgroundRow->addWidget(m_background);
    backgroundRow->addWidget(m_select);
    backgroundRow->addWidget(new QLabel(tr("Orientation:"), this));
    backgroundRow->addWidget(m_orientation);
    left->addLayout(backgroundRow);

    top->addLayout(left);
    // OK and Cancel under the preview: the controls' column alone sets the dialog's height, so
    // it fits a screen of 768 pixels at 150 %.
    auto* right = new QVBoxLayout;
    m_preview = new PaperPreview(this);
    m_preview->setObjectName(QStringLiteral("preview"));
    right->addWidget(m_preview, 1);
    form_parts::AddOkCancelRow(this, right);
    top->addLayout(right, 1);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);

    for (CUnitEdit* e : {m_cornerRadius, m_pageHeight, m_leftMargin, m_topMargin, m_horzGap,
                         m_across, m_labelWidth, m_labelHeight, m_down, m_vertGap, m_pageWidth}) {
        // The dialog checks the ranges itself (leastOf, mostOf): a size
        // passes through 0 while it is typed.
        e->SetRange(-HUGE_VAL, HUGE_VAL);
        // Checking has two stages: onEdited refuses while typing what is already beyond the
        // limits, and onLeft applies the full check when the box is left.
        connect(e, &CUnitEdit::valueEdited, this, [this, e] { onEdited(e); });
        connect(e, &QLineEdit::editingFinished, this, [this, e] { onLeft(e); });
    }
    // clicked, unlike toggled, is not emitted by setChecked, so OnInitDialog can set the buttons
    // without running these handlers on half-filled boxes.
    connect(m_sheet, &QRadioButton::clicked, this, [this] { onStockKind(); });
    connect(m_roll, &QRadioButton::clicked, this, [this] { onStockKind(); });
    connect(m_rectangular, &QRadioButton::clicked, this, [this] { onShape(); });
    connect(m_elliptical, &QRadioButton::clicked, this, [this] { onShape(); });
    connect(m_background, &QCheckBox::clicked, this, &CPaperDesign::OnBackground);
    connect(m_select, &QPushButton::clicked, this, &CPaperDesign::OnSelectBackground);
}

CPaperDesign::~CPaperDesign() = default;

// The boxes are filled from Stock here, so Stock and EditExisting must be set before the call.
// Showing the dialog by show() or open() would bypass this step.
int CPaperDesign::exec()
{
    OnInitDialog();
    return QDialog::exec();
}

QRect CPaperDesign::PreviewRect() const
{
    return m_preview->rect();
}

void CPaperDesign::showLength(CUnitEdit* edit, double value)
{
    edit->SetValue(value);
}

// Fills m_values in millimetres first, converts the lengths to inches when that is the display
// unit, and only then shows them. Keep that order: the boxes and m_values must hold the same unit,
// because readValues copies from one to the other.
void CPaperDesign::OnInitDialog()
{
    // For a new stock only name and category are replaced; the sizes the caller left in Stock
    // become the starting values. This changes Stock itself, even if the dialog is cancelled
    // later.
    if (!EditExisting) {
        Stock.Name = text(msg::kUntitled);
        Stock.Category = text(msg::kCustomCategory);
    }
    QStringList categories = thePaper.GetCategories();
    categories.sort(Qt::CaseInsensitive);
    m_category->clear();
    m_category->addItems(categories);
    m_category->setEditText(Stock.Category);
    m_name->setText(Stock.Name);

    const tagPAPERINFO& s = Stock;
    Values& v = m_values;
    v.continuous = s.Continuous ? 1 : 0;
    v.shape = s.Type ? 1 : 0;
    // Stored lengths are tenths of a millimetre, so 2100 becomes 210.0 mm; dividing by 10.0 rather
    // than 10 keeps the fraction.
    v.pageWidth = s.PageWidth / 10.0;
    v.pageHeight = s.PageHeight / 10.0;
    v.topMargin = s.TopMargin / 10.0;
    v.leftMargin = s.LeftMargin / 10.0;
    v.cornerRadius = s.CornerRadius / 10.0;
    v.labelWidth = s.LabelWidth / 10.0;
    v.labelHeight = s.LabelHeight / 10.0;
    v.across = s.Columns;
    v.down = s.Rows;
    // The stock stores pitches, the dialog shows gaps. The label width is brought from 0.1 mm to
    // the pitch's 0.01 mm before subtracting: a pitch of 6604 and a width of 635 give (6604 -
    // 6350) / 100 = 2.54 mm. A single column has no meaningful pitch (accept stores 0), and the
    // formula would then give a negative gap.
    v.horzGap = s.Columns == 1 ? 0 : (s.HorzPitch - 10.0 * s.LabelWidth) / 100;
    v.vertGap = s.Rows == 1 ? 0 : (s.VertPitch - 10.0 * s.LabelHeight) / 100;
    // Turns degrees into the index of the combo box: 270 gives 3. Clamping keeps odd values from a
    // stock record within the four entries.
    v.orientation = std::clamp(s.BackgroundOrientation / 90, 0, 3);
    const bool inches = display_units::IsInches();
    for (QLabel* unit : m_units)
        unit->setText(display_units::UnitText());
    // Converts in place, so each length must be listed exactly once. The counts across and down
    // have no unit and stay out.
    for (double* length : {&v.pageWidth, &v.pageHeight, &v.topMargin, &v.leftMargin,
                           &v.cornerRadius, &v.labelWidth, &v.labelHeight, &v.horzGap, &v.vertGap})
        if (inches)
            MillimetresToInches(*length);

    (v.continuous ? m_roll : m_sheet)->setChecked(true);
    (v.shape ? m_elliptical : m_rectangular)->setChecked(true);
    showLength(m_pageWidth, v.pageWidth);
    showLength(m_pageHeight, v.pageHeight);
    showLength(m_topMargin, v.topMargin);
    showLength(m_leftMargin, v.leftMargin);
    showLength(m_cornerRadius, v.cornerRadius);
    showLength(m_labelWidth, v.labelWidth);
    showLength(m_labelHeight, v.labelHeight);
    showLength(m_horzGap, v.horzGap);
    showLength(m_vertGap, v.vertGap);
    m_across->SetValue(v.across);
    m_down->SetValue(v.down);
    m_orientation->setCurrentIndex(v.orientation);
    m_cornerRadius->setEnabled(v.shape == 0);
    // On a roll these five boxes are not the user's to set: the page follows from the labels, with
    // one row and no top margin. onStockKind keeps the same list.
    for (QWidget* w : {static_cast<QWidget*>(m_pageHeight), static_cast<QWidget*>(m_pageWidth),
                       static_cast<QWidget*>(m_topMargin), static_cast<QWidget*>(m_down),
                       static_cast<QWidget*>(m_vertGap)})
        w->setEnabled(!v.continuous);

    // A new object, so that no picture from an earlier run of the dialog remains when this stock
    // has none.
    m_picture = std::make_unique<CBackground>();
    const bool hasImage = !s.BackgroundImage.isEmpty();
    if (hasImage)
        m_picture->LoadFile(nullptr, s.BackgroundImage, true);
    m_background->setChecked(hasImage);
    m_select->setEnabled(hasImage);
    m_orientation->setEnabled(hasImage);
    m_preview->update();
}

// Reads the boxes into a copy of m_values. With validate, the first refused box shows a message
// and false is returned with m_values unchanged. Without it, a refused box just keeps its previous
// value, the others are taken over, and the result is true. Disabled boxes are read too, which is
// how values set by code for a roll get in.
bool CPaperDesign::readValues(bool validate)
{
    Values v = m_values;
    // In the order of the checks: the first box out of range takes the focus.
    auto read = [this, validate](CUnitEdit* edit, auto& member) {
        const std::optional<double> value = CUnitEdit::ParseNumber(edit->text());
        // Counts are whole numbers: a fraction is refused, not rounded.
        const bool whole =
            !value || edit->GetKind() != CUnitEdit::Number || *value == std::trunc(*value);
        // Without the check a value refused keeps the last one allowed (a
        // count typed as 1000000000 would otherwise reach the preview, a size
        // typed through 0 the stock).
        if (value && whole && *value >= leastOf(edit) && *value <= mostOf(edit)) {
            // The cast goes to the member's own type. A count has already been tested to be whole
            // and within 1 to 100, so nothing is lost.
            member = static_cast<std::remove_reference_t<decltype(member)>>(*value);
            return true;
        }
        if (!validate)
            return true;
        // A fraction in a count; else the box's range. The box takes the
        // focus.
        platform::ShowMessageText(value && !whole
                                      ? tr("Please enter an integer.")
                                      : CUnitEdit::RangeMessage(leastOf(edit), mostOf(edit)),
                                  platform::MB_OK | platform::MB_ICONWARNING);
        edit->setFocus();
        edit->selectAll();
        return false;
    };
    v.continuous = m_roll->isChecked() ? 1 : 0;
    v.shape = m_elliptical->isChecked() ? 1 : 0;
    // The && chain stops at the first refusal, so the user sees one message at a time. Without
    // validate each read returns true and all boxes are read.
    const bool ok = read(m_pageWidth, v.pageWidth) && read(m_pageHeight, v.pageHeight) &&
                    read(m_topMargin, v.topMargin) && read(m_leftMargin, v.leftMargin) &&
                    read(m_cornerRadius, v.cornerRadius) && read(m_labelWidth, v.labelWidth) &&
                    read(m_across, v.across) && read(m_horzGap, v.horzGap) &&
                    read(m_labelHeight, v.labelHeight) && read(m_down, v.down) &&
                    read(m_vertGap, v.vertGap);
    // A combo box without a selection reports -1, which is taken as 0 degrees.
    v.orientation = std::max(0, m_orientation->currentIndex());
    if (!ok)
        return false;
    m_values = v;
    return true;
}

// Derives the page width of a roll from the labels, using the left margin on both sides. Three
// labels of 30 with gaps of 2 and a margin of 5 give (2 + 30) * 2 + 10 + 30 = 104. It works from
// m_values, so readValues must have run first.
void CPaperDesign::updateRollPageWidth()
{
    const Values& v = m_values;
    const double width =
        (v.horzGap + v.labelWidth) * (v.across - 1) + 2 * v.leftMargin + v.labelWidth;
    m_values.pageWidth = width;
    showLength(m_pageWidth, width);
}

// Handles each change while typing. An emptied box is left alone, since the user is probably about
// to type a new number, and m_values keeps the last one.
void CPaperDesign::onEdited(CUnitEdit* edit)
{
    if (edit->text().isEmpty())
        return;
    // Checked as typed: a number no further typing can bring into range is
    // refused at once and the last value comes back, selected. Below the
    // least size, or a fraction in a count, waits for the box to be left.
    const std::optional<double> value = CUnitEdit::ParseNumber(edit->text());
    // Typing 150 as a count passes 1 and 15, is refused at 150, and 15 comes back. A size of 0
    // passes here because floorOf, not leastOf, is the lower bound, so that 0.5 can be typed.
    if (value && (*value > mostOf(edit) || *value < floorOf(edit))) {
        platform::ShowMessageText(CUnitEdit::RangeMessage(leastOf(edit), mostOf(edit)),
                                  platform::MB_OK | platform::MB_ICONWARNING);
        showLast(edit);
        edit->setFocus();
        edit->selectAll();
        return;
    }
    // Must come before the roll calculations below, which take their input from m_values.
    readValues(false);
    if (m_values.continuous) {
        if (edit == m_leftMargin || edit == m_horzGap || edit == m_across || edit == m_labelWidth)
            updateRollPageWidth();
        else if (edit == m_labelHeight) {
            // A roll's page is one label long, so its height follows the label height. The value
            // comes from m_values rather than the box, so a refused entry such as 0 is not passed
            // on.
            m_values.pageHeight = m_values.labelHeight;
            showLength(m_pageHeight, m_values.labelHeight);
        }
    }
    m_preview->update();
}

// The lower bound for a finished entry. 0.1 mm is one stored unit and 0.01 inch is 0.254 mm, so an
// accepted size does not shrink to nothing in the stock. Margins, gaps and the corner radius may
// be 0.
double CPaperDesign::leastOf(const CUnitEdit* edit) const
{
    // A stock without a label or page size cannot be printed or read back.
    if (edit == m_pageWidth || edit == m_pageHeight || edit == m_labelWidth ||
        edit == m_labelHeight)
        return display_units::IsInches() ? 0.01 : 0.1;
    return floorOf(edit);
}

// The lower bound applied at each keystroke, looser than leastOf for label and page sizes.
double CPaperDesign::floorOf(const CUnitEdit* edit)
{
    return edit->GetKind() == CUnitEdit::Number ? 1 : 0;
}

// Besides keeping entries sensible, the limit of 100 bounds the preview's work for typed counts to
// 100 x 100 labels.
double CPaperDesign::mostOf(const CUnitEdit* edit)
{
    return edit->GetKind() == CUnitEdit::Number ? 100 : display_units::MaxLength();
}

// Puts the last accepted value back into a box. A box missing from this table would keep its
// refused text, so a new number box has to be added here as well as in readValues.
void CPaperDesign::showLast(CUnitEdit* edit)
{
    const Values& v = m_values;
    const std::pair<CUnitEdit*, double> values[] = {
        {m_pageWidth, v.pageWidth},       {m_pageHeight, v.pageHeight},
        {m_topMargin, v.topMargin},       {m_leftMargin, v.leftMargin},
        {m_cornerRadius, v.cornerRadius}, {m_labelWidth, v.labelWidth},
        {m_labelHeight, v.labelHeight},   {m_horzGap, v.horzGap},
        {m_vertGap, v.vertGap},           {m_across, double(v.across)},
        {m_down, double(v.down)}};
    for (const auto& [box, value] : values)
        if (box == edit)
            box->GetKind() == CUnitEdit::Number ? box->SetValue(value) : showLength(box, value);
}

// Full check when a box is left, catching what onEdited let pass, such as a size of 0 or a count
// of 2.5. Disabled boxes are skipped because the user cannot correct them.
void CPaperDesign::onLeft(CUnitEdit* edit)
{
    // Closing the dialog checks every box itself.
    if (!isVisible() || !edit->isEnabled())
        return;
    const std::optional<double> value = CUnitEdit::ParseNumber(edit->text());
    const bool whole =
        !value || edit->GetKind() != CUnitEdit::Number || *value == std::trunc(*value);
    if (value && whole && *value >= leastOf(edit) && *value <= mostOf(edit))
        return;
    platform::ShowMessageText(value && !whole
                                  ? tr("Please enter an integer.")
                                  : CUnitEdit::RangeMessage(leastOf(edit), mostOf(edit)),
                              platform::MB_OK | platform::MB_ICONWARNING);
    // m_values never took the refused entry, so it still has the value to return to. The focus is
    // not pulled back, unlike in readValues.
    showLast(edit);
}

// Switching to a roll overwrites the row-related boxes with fixed values; switching back to sheets
// only enables them again and does not restore what they held before.
void CPaperDesign::onStockKind()
{
    const bool roll = m_roll->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_pageHeight), static_cast<QWidget*>(m_pageWidth),
                       static_cast<QWidget*>(m_topMargin), static_cast<QWidget*>(m_down),
                       static_cast<QWidget*>(m_vertGap)})
        w->setEnabled(!roll);
    if (roll) {
        // The texts are set before readValues below, which carries them into m_values together
        // with the new kind.
        m_pageHeight->setText(m_labelHeight->text());
        m_topMargin->setText(QStringLiteral("0"));
        m_down->setText(QStringLiteral("1"));
        m_vertGap->setText(QStringLiteral("0"));
    }
    readValues(false);
    m_preview->update();
}

// Only the box is disabled for an ellipse; the radius keeps its value and is there again when the
// user returns to the rectangular shape.
void CPaperDesign::onShape()
{
    readValues(false);
    m_preview->update();
    m_cornerRadius->setEnabled(m_rectangular->isChecked());
}

// Sets the check box itself too, so that a direct call leaves it in step with the argument.
// Switching off discards the picture, so switching on again asks for a file anew.
void CPaperDesign::OnBackground(bool on)
{
    m_background->setChecked(on);
    m_select->setEnabled(on);
    m_orientation->setEnabled(on);
    if (on) {
        OnSelectBackground();
        return;
    }
    m_picture = std::make_unique<CBackground>();
    m_preview->update();
}

// Cancelling keeps the present picture. If there is none, the check box stays on without a
// picture, and accept stores no background.
void CPaperDesign::OnSelectBackground()
{
    const QString path = ChooseBackground ? ChooseBackground(this) : QString();
    if (path.isEmpty())
        return;
    m_picture = std::make_unique<CBackground>();
    m_picture->LoadFile(nullptr, path, true);
    m_preview->update();
}

// Each refusal returns before Stock is written and before QDialog::accept, so the dialog stays
// open and Stock keeps its former contents.
void CPaperDesign::accept()
{
    if (!readValues(true))
        return;
    // The conversion is done on a copy: m_values must stay in the display unit because the preview
    // and showLast go on using it if a later check keeps the dialog open.
    Values v = m_values;
    if (display_units::IsInches())
        for (double* length :
             {&v.pageWidth, &v.pageHeight, &v.topMargin, &v.leftMargin, &v.cornerRadius,
              &v.labelWidth, &v.labelHeight, &v.horzGap, &v.vertGap})
            InchesToMillimetres(*length);

    tagPAPERINFO s;
    s.Category = m_category->currentText().trimmed();
    if (s.Category.isEmpty())
        s.Category = text(msg::kCustomCategory);
    s.Name = m_name->text().trimmed();
    if (s.Name.isEmpty())
        s.Name = text(msg::kUntitled);
    // The loaded bitmap decides, not the check box. Without one the path is stored empty and the
    // orientation as 0.
    const bool hasImage = m_picture->HasBitmap();
    s.BackgroundImage = hasImage ? m_picture->CurrentFile : QString();
    s.BackgroundOrientation = hasImage ? v.orientation * 90 : 0;
    // Comes after the path is filled in, because the background path is checked along with
    // category and name.
    if (!CPaper::AreStockTextsValid(s)) {
        platform::ShowMessage(CPaper::StockTextsRefusedMessage, platform::MB_OK);
        return;
    }
    // The name as it will be stored.
    if (const tagPAPERINFO* existing = thePaper.FindStock(s.Name)) {
        // A built-in stock cannot be replaced, so the user has to choose another name. Replacing a
        // user stock needs a yes, also when an existing stock is edited under its own name.
        if (existing->BuiltIn) {
            platform::ShowMessage(msg::kNameInUse, platform::MB_OK);
            m_name->setFocus();
            return;
        }
        const QString question = platform::FormatString(text(msg::kReplaceStock), {s.Name});
        if (platform::ShowMessageText(question, platform::MB_YESNO | platform::MB_ICONQUESTION) !=
            platform::IDYES)
            return;
    }

    s.Continuous = v.continuous;
    s.Type = v.shape;
    s.PageWidth = display_units::MillimetresToTenths(v.pageWidth);
    s.PageHeight = display_units::MillimetresToTenths(v.pageHeight);
    s.TopMargin = display_units::MillimetresToTenths(v.topMargin);
    s.LeftMargin = display_units::MillimetresToTenths(v.leftMargin);
    s.CornerRadius = display_units::MillimetresToTenths(v.cornerRadius);
    s.LabelWidth = display_units::MillimetresToTenths(v.labelWidth);
    s.LabelHeight = display_units::MillimetresToTenths(v.labelHeight);
    s.Columns = v.across;
    s.Rows = v.down;
    // Pitches in hundredths of a millimetre, rounded to the nearest.
    s.HorzPitch = v.across == 1 ? 0 : int(std::lround((v.horzGap + v.labelWidth) * 100));
    // The reverse of the gap calculation in OnInitDialog: a gap of 2.54 and a height of 38.1 give
    // 40.64 mm, stored as 4064. Rounding matters because the product may fall just below the whole
    // number, and a plain cast would then store 4063.
    s.VertPitch = v.down == 1 ? 0 : int(std::lround((v.vertGap + v.labelHeight) * 100));
    // Marks the result as a user stock, even when it started from a built-in one, since built-in
    // stocks are not written to the user file.
    s.BuiltIn = 0;
    // The printer paper form is set to the page size; a different form held by the edited stock is
    // not carried over.
    s.SelectionWidth = s.PageWidth;
    s.SelectionHeight = s.PageHeight;
    Stock = s;
    QDialog::accept();
}

// Draws page and labels from m_values. Millimetres and inches work alike, because the scale is
// pixels per display unit.
void CPaperDesign::paintPreview(QPainter& p)
{
    const Values& v = m_values;
    const QRect area = PreviewRect();
    // Nothing to draw without a page.
    if (v.pageWidth <= 0 || v.pageHeight <= 0)
        return;
    if (v.continuous) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(255, 255, 120));
    } else {
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
    }
    // The smaller of the two ratios lets the page fit both ways within 80 % of the area. A 210 x
    // 297 page in 220 x 220 pixels gets min(0.838, 0.593) and is drawn 124 x 176, centred. The
    // size check above also prevents a division by zero.
    const double scale =
        std::min(0.8 * area.width() / v.pageWidth, 0.8 * area.height() / v.pageHeight);
    const int pw = scaled(v.pageWidth, scale), ph = scaled(v.pageHeight, scale);
    const QRect page(area.left() + (area.width() - pw) / 2, area.top() + (area.height() - ph) / 2,
                     pw, ph);
    p.drawRect(page);

    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    const int lw = scaled(v.labelWidth, scale), lh = scaled(v.labelHeight, scale);
    // Scales the diameter and halves it when drawing, so the radius is kept to half a pixel.
    const int corner = scaled(v.cornerRadius * 2, scale);
    auto outline = [&](const QRect& r) {
        if (v.shape)
            p.drawEllipse(r);
        else
            p.drawRoundedRect(r, corner / 2.0, corner / 2.0);
    };
    for (int r = 0; r < v.down; ++r) {
        for (int c = 0; c < v.across; ++c) {
            // Each position is computed from the unrounded lengths and rounded once, so errors do
            // not add up: at a pitch of 10.4 pixels column 10 lies 104 pixels along, not 100.
            const QRect label(
                page.left() + scaled((v.labelWidth + v.horzGap) * c + v.leftMargin, scale),
                page.top() + scaled((v.labelHeight + v.vertGap) * r + v.topMargin, scale), lw, lh);
            outline(label);
            if (m_picture->HasBitmap()) {
                // QRect::right() and bottom() name the last pixel inside, hence the + 1: a label
                // at 10 that is 40 wide has right() 49 and ends at 50.
                const platform::Rect target(label.left(), label.top(), label.right() + 1,
                                            label.bottom() + 1);
                m_picture->FitToRect(nullptr, target);
                m_picture->Draw(p, target);
                // The picture covers the outline drawn before it, so the outline is drawn again
                // without a fill, which would hide the picture. The white brush is then put back
                // for the next label.
                p.setBrush(Qt::NoBrush);
                outline(label);
                p.setBrush(Qt::white);
            }
        }
    }
}
