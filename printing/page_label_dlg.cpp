/*
 * Edits the header and footer of a CPageLabels in one dialog with two groups built alike. The
 * constructor makes the controls and then loads each part's values into them and into m_font and
 * m_colour, the working copies that the font and colour buttons change. The labels themselves stay
 * untouched until accept, which checks both offsets before it writes either part, so Cancel needs
 * no undo. The member arrays are indexed by the part number, which the button handlers carry
 * along.
 */
#include "page_label_dlg.h"

#include "model/helpers.h"
#include "platform/font_catalogue.h"
#include "platform/messages.h"
#include "printing/page_labels.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The lowest byte is red: 0xFF8000 gives red 0, green 128 and blue 255.
QColor ToQColor(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The inverse of ToQColor; an alpha value is dropped.
COLORREF FromQColor(const QColor& c)
{
    return COLORREF(c.red()) | (COLORREF(c.green()) << 8) | (COLORREF(c.blue()) << 16);
}

// Without group separators the upper limit appears as 1500 and not, say, as 1,500.
QLocale DisplayLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// The captions are source texts that BuildPart passes through tr. The name is not translated, so
// object names are the same in every language.
struct PartTexts
{
    const char* print;
    const char* everyPage;
    const char* firstPage;
    const char* offset;
    const char* format;
    const char* name; // object-name prefix
};

// Indexed by part. The letters marked with & differ between the two rows, because both groups
// share one window and a repeated letter would make its shortcut ambiguous.
const PartTexts kTexts[2] = {
    {"Print &Header", "On &Every Page", "&As First Page", "Offset &By :", "F&ormat :", "Header"},
    {"Print &Footer", "On E&very Page", "As Fir&st Page", "Offset B&y :", "For&mat :", "Footer"},
};

} // namespace

// The dialog holds a reference to this object and writes to it on OK, so true means the parts have
// already been updated.
bool CPageLabels::EditHeaderFooter(QWidget* parent, bool inchUnits)
{
    CPageLabelDlg dialog(*this, inchUnits, parent);
    return dialog.exec() == QDialog::Accepted;
}

CPageLabelDlg::CPageLabelDlg(CPageLabels& labels, bool inchUnits, QWidget* parent)
    : QDialog(parent), m_labels(labels), m_inchUnits(inchUnits)
{
    setWindowTitle(tr("Header and Footer"));
    // The choosers are members that OnFont and OnColour call, so another function can take the
    // place of the standard dialogs. An empty result means that the user cancelled.
    m_fontChooser = [](const QFont& initial, QWidget* owner) -> std::optional<QFont> {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, initial, owner, tr("Font"));
        return ok ? std::optional<QFont>(font) : std::nullopt;
    };
    m_colourChooser = [](const QColor& initial, QWidget* owner) -> std::optional<QColor> {
        const QColor colour = QColorDialog::getColor(initial, owner, tr("Colour"));
        return colour.isValid() ? std::optional<QColor>(colour) : std::nullopt;
    };

    auto* layout = new QVBoxLayout(this);
    for (int part = CPageLabels::Header; part <= CPageLabels::Footer; ++part) {
        auto* box = new QGroupBox(this);
        auto* grid = new QGridLayout(box);
        BuildPart(part, grid);
        layout->addWidget(box);
    }
    auto* legend = new QLabel(tr("Left : Centre : Right\n"
                                 "$p = Page Number  $d = Date<Format>  $t = Time<Format>\n"
                                 "$f = File Name (No Path)  $w = File Name (With Path)\n"
                                 "$u = User Name  $e<Text1> = Data From Template Element 'Text1'"),
                              this);
    legend->setObjectName(QStringLiteral("Legend"));
    layout->addWidget(legend);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPageLabelDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPageLabelDlg::reject);
    layout->addWidget(buttons);

    // Show the parts' current values.
    const QLocale locale = DisplayLocale();
    // This must follow BuildPart, which creates the controls filled in here.
    for (int part = CPageLabels::Header; part <= CPageLabels::Footer; ++part) {
        const CPageLabels::Part& p = m_labels.GetPart(part);
        const size_t i = size_t(part);
        m_font[i] = p.Font;
        m_colour[i] = p.TextColour;
        // Offsets are held in tenths of a millimetre: 254 becomes 25.4, and is shown as 1 when the
        // unit is inches.
        double offset = p.Offset / 10.0;
        if (m_inchUnits)
            MillimetresToInches(offset);
        m_print[i]->setChecked(p.Print != 0);
        (p.FirstPageOnly == 1 ? m_firstPage[i] : m_everyPage[i])->setChecked(true);
        // Fifteen significant digits hide the binary rounding noise that the conversion to inches
        // can leave.
        m_offset[i]->setText(locale.toString(offset, 'g', 15));
        m_units[i]->setText(m_inchUnits ? tr("inches") : tr("mm"));
        m_format[i]->setText(p.Format);
        ShowColour(part);
        // Called directly because toggled is not emitted when the check box keeps its initial
        // unchecked state, and the controls would then stay enabled.
        UpdateEnabling(part);
    }
}

CPageLabelDlg::~CPageLabelDlg() = default;

void CPageLabelDlg::BuildPart(int part, QGridLayout* grid)
{
    const size_t i = size_t(part);
    const PartTexts& t = kTexts[part];
    const QString name = QString::fromLatin1(t.name);

    // The widgets are made without a parent; adding them to the grid gives them to the group box,
    // which then owns them.
    m_print[i] = new QCheckBox(tr(t.print));
    m_print[i]->setObjectName(QStringLiteral("Print") + name);
    m_everyPage[i] = new QRadioButton(tr(t.everyPage));
    m_everyPage[i]->setObjectName(name + QStringLiteral("EveryPage"));
    m_firstPage[i] = new QRadioButton(tr(t.firstPage));
    m_firstPage[i]->setObjectName(name + QStringLiteral("FirstPage"));
    auto* radios = new QButtonGroup(this);
    radios->addButton(m_everyPage[i], 0);
    radios->addButton(m_firstPage[i], 1);

    m_offsetLabel[i] = new QLabel(tr(t.offset));
    m_offset[i] = new QLineEdit;
    m_offset[i]->setObjectName(name + QStringLiteral("Offset"));
    // The buddy makes the shortcut letter in the label move the focus to the edit field.
    m_offsetLabel[i]->setBuddy(m_offset[i]);
    m_units[i] = new QLabel;
    m_formatLabel[i] = new QLabel(tr(t.format));
    m_format[i] = new QLineEdit;
    m_format[i]->setObjectName(name + QStringLiteral("Format"));
    m_formatLabel[i]->setBuddy(m_format[i]);
    m_fontButton[i] = new QPushButton(tr("Font..."));
    m_fontButton[i]->setObjectName(name + QStringLiteral("Font"));
    m_colourButton[i] = new QPushButton(tr("Colour..."));
    m_colourButton[i]->setObjectName(name + QStringLiteral("Colour"));

    grid->addWidget(m_print[i], 0, 0);
    grid->addWidget(m_everyPage[i], 0, 1);
    grid->addWidget(m_firstPage[i], 0, 2);
    grid->addWidget(m_offsetLabel[i], 1, 0);
    auto* offsetRow = new QHBoxLayout;
    offsetRow->addWidget(m_offset[i]);
    offsetRow->addWidget(m_units[i]);
    grid->addLayout(offsetRow, 1, 1);
    grid->addWidget(m_formatLabel[i], 2, 0);
    grid->addWidget(m_format[i], 2, 1, 1, 2);
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(m_fontButton[i]);
    fontRow->addWidget(m_colourButton[i]);
    fontRow->addStretch();
    grid->addLayout(fontRow, 3, 1, 1, 2);

    // The part is captured by value, since these handlers run long after this method has returned.
    connect(m_print[i], &QCheckBox::toggled, this, [this, part] { UpdateEnabling(part); });
    connect(m_fontButton[i], &QPushButton::clicked, this, [this, part] { OnFont(part); });
    connect(m_colourButton[i], &QPushButton::clicked, this, [this, part] { OnColour(part); });
}

// The check box itself stays enabled so that the part can be switched on again. Greyed controls
// keep their contents, and accept reads them all the same.
void CPageLabelDlg::UpdateEnabling(int part)
{
    const size_t i = size_t(part);
    const bool on = m_print[i]->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_everyPage[i]), static_cast<QWidget*>(m_firstPage[i]),
                       static_cast<QWidget*>(m_offsetLabel[i]), static_cast<QWidget*>(m_offset[i]),
                       static_cast<QWidget*>(m_units[i]), static_cast<QWidget*>(m_formatLabel[i]),
                       static_cast<QWidget*>(m_format[i]), static_cast<QWidget*>(m_fontButton[i]),
                       static_cast<QWidget*>(m_colourButton[i])})
        w->setEnabled(on);
}

QFont CPageLabelDlg::ToQFont(const CLogFont& font)
{
    QFont f = platform::FontCatalogue::font(font.lfFaceName);
    // A size that is not positive leaves the catalogue font's own size in place.
    const double points = font.GetPointSize(font.GetCellHeight());
    if (points > 0)
        f.setPointSizeF(points);
    // A weight of zero means no preference in a LOGFONT and is shown as normal, 400; others are
    // held to the range of 1 to 1000 that QFont accepts.
    f.setWeight(QFont::Weight(font.lfWeight <= 0 ? 400 : std::clamp<int>(font.lfWeight, 1, 1000)));
    f.setItalic(font.lfItalic != 0);
    f.setUnderline(font.lfUnderline != 0);
    f.setStrikeOut(font.lfStrikeOut != 0);
    return f;
}

LOGFONT CPageLabelDlg::FromQFont(const QFont& chosen, const LOGFONT& previous)
{
    // Starting from the previous font keeps the fields that a QFont does not supply here.
    LOGFONT lf = previous;
    const QString family = chosen.family();
    // When the stored face is not installed, the font dialog opens on a substitute. If the user
    // changes only the size, the substitute's name comes back and must not replace the stored one.
    const QString standIn = platform::FontCatalogue::installedFamily(previous.lfFaceName);
    // A face chosen anew is stored by its own name; the stand-in of the
    // stored face keeps the stored name.
    if (family.compare(standIn, Qt::CaseInsensitive) != 0 &&
        family.compare(previous.lfFaceName, Qt::CaseInsensitive) != 0)
        lf.lfFaceName = family.left(LOGFONT::kFaceNameMax);
    lf.lfWeight = chosen.weight();
    lf.lfItalic = chosen.italic() ? 1 : 0;
    lf.lfUnderline = chosen.underline() ? 1 : 0;
    lf.lfStrikeOut = chosen.strikeOut() ? 1 : 0;
    // Built after the changes above, so the height is worked out for the new face. A QFont sized
    // in pixels reports -1 points, and the old height is then kept.
    const CLogFont face(lf);
    if (chosen.pointSizeF() > 0)
        lf.lfHeight = face.PointsToHeight(chosen.pointSizeF());
    return lf;
}

void CPageLabelDlg::OnFont(int part)
{
    const size_t i = size_t(part);
    // Only the working copy changes; a cancelled chooser leaves it as it was.
    const std::optional<QFont> chosen = m_fontChooser(ToQFont(m_font[i]), this);
    if (chosen)
        m_font[i].SetLogFont(FromQFont(*chosen, m_font[i]));
}

void CPageLabelDlg::OnColour(int part)
{
    const size_t i = size_t(part);
    const std::optional<QColor> chosen = m_colourChooser(ToQColor(m_colour[i]), this);
    if (chosen && chosen->isValid()) {
        m_colour[i] = FromQColor(*chosen);
        ShowColour(part);
    }
}

// The button's icon is the only display of the working colour, so this has to follow each change
// of m_colour.
void CPageLabelDlg::ShowColour(int part)
{
    QPixmap swatch(16, 16);
    swatch.fill(ToQColor(m_colour[size_t(part)]));
    m_colourButton[size_t(part)]->setIcon(QIcon(swatch));
}

// Returns the offset in the unit shown, which accept converts. On failure it tells the user,
// selects the text for retyping and returns false.
bool CPageLabelDlg::ReadOffset(int part, double& value)
{
    QLineEdit* edit = m_offset[size_t(part)];
    const QString text = edit->text().trimmed();
    bool ok = false;
    // The user's own notation is tried first, then the C locale, so 2.5 is also understood where
    // the decimal sign is a comma.
    value = DisplayLocale().toDouble(text, &ok);
    if (!ok)
        value = QLocale::c().toDouble(text, &ok);
    const double maximum = m_inchUnits ? 60 : 1500;
    QString message;
    if (!ok || !std::isfinite(value))
        message = tr("Please enter a number.");
    else if (value < 0 || value > maximum)
        message = tr("Please enter a number between %1 and %2.")
                      .arg(DisplayLocale().toString(0), DisplayLocale().toString(maximum, 'g', 15));
    if (message.isEmpty())
        return true;
    platform::ShowMessageText(message, platform::MB_OK | platform::MB_ICONWARNING);
    edit->setFocus();
    edit->selectAll();
    return false;
}

void CPageLabelDlg::accept()
{
    // Both offsets are read before anything is stored. An error in the footer thus leaves the
    // header unchanged too, and the dialog stays open.
    std::array<double, 2> offset{};
    for (int part = CPageLabels::Header; part <= CPageLabels::Footer; ++part) {
        if (!ReadOffset(part, offset[size_t(part)]))
            return;
    }
    for (int part = CPageLabels::Header; part <= CPageLabels::Footer; ++part) {
        const size_t i = size_t(part);
        // Half an inch becomes 12.7 millimetres and is stored as 127.
        double millimetres = offset[i];
        if (m_inchUnits)
            InchesToMillimetres(millimetres);
        CPageLabels::Part& p = m_labels.GetPart(part);
        p.Print = m_print[i]->isChecked() ? 1 : 0;
        p.FirstPageOnly = m_firstPage[i]->isChecked() ? 1 : 0;
        // Tenths of a millimetre, truncated; the tiny allowance keeps a value
        // such as 2.3 (22.999... tenths in binary) at 23.
        p.Offset = int(std::floor(millimetres * 10 + 1e-7));
        p.Format = m_format[i]->text();
        p.Font = m_font[i];
        p.TextColour = m_colour[i];
        // A part with no format text has nothing to print, so it is switched off even when its box
        // is checked.
        if (p.Format.isEmpty())
            p.Print = 0;
        // Comes last for the part, when its new format, font and colour are in place and the empty
        // format has had its say.
        if (p.Print)
            m_labels.CreateLines(part, p.TextColour);
        else
            m_labels.FreeLines(part);
    }
    // Closes the dialog with the result that EditHeaderFooter tests for.
    QDialog::accept();
}
