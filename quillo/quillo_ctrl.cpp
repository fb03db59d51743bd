/*
 * Runs a small rich-text editor with a toolbar, whose content goes in and out as markup. A toolbar
 * action fills a CHARFORMAT2 whose mask names just the properties to change and applies it to the
 * selection; a cursor or selection change reads the format back, and UpdateToolbar shows it.
 * Heights are in twips, twenty to the point, and percentages are measured against m_editDefault,
 * so SetEditDefaultFormat has to run before the toolbar is updated. When a default changes, the
 * content is taken out as markup under the old defaults and put back under the new ones.
 */
#include "quillo/quillo_ctrl.h"

#include "quillo/quillo_app.h"

#include "platform/font_catalogue.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>

namespace quillo {

// A high byte of exactly 0x80 marks a system colour with its index in the low byte: 0x80000005
// gives the palette's Base. Anything else is read as red, green and blue from the low byte up, so
// 0x00FF8000 is red 0, green 128, blue 255.
QColor TranslateColor(OLE_COLOR colour)
{
    if ((colour >> 24) == 0x80) {
        // The system colours a host is likely to name, by their index.
        QPalette::ColorRole role = QPalette::Window;
        switch (colour & 0xff) {
        case 5:
            role = QPalette::Base;
            break;
        case 8:
            role = QPalette::Text;
            break;
        case 13:
            role = QPalette::Highlight;
            break;
        case 14:
            role = QPalette::HighlightedText;
            break;
        case 15:
            role = QPalette::Button;
            break;
        case 16:
            role = QPalette::Mid;
            break;
        case 18:
            role = QPalette::ButtonText;
            break;
        case 20:
            role = QPalette::Light;
            break;
        default:
            break;
        }
        return QApplication::palette().color(role);
    }
    return QColor(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff);
}

// Writes red into the lowest byte, the order TranslateColor reads: 255, 128, 0 becomes 0x000080FF.
// Alpha is dropped, and a system colour passed through both functions comes out as the fixed
// colour of the current palette.
OLE_COLOR ToOleColor(const QColor& colour)
{
    return OLE_COLOR(colour.red()) | (OLE_COLOR(colour.green()) << 8) |
           (OLE_COLOR(colour.blue()) << 16);
}

// When saving, writes the current version and returns it; when loading, a missing or unreadable
// number counts as the current version.
std::uint32_t PropExchange::ExchangeVersion(std::uint32_t current)
{
    const QString key = QStringLiteral("_Version");
    if (!m_loading) {
        m_map->insert(key, current);
        return current;
    }
    bool ok = false;
    const uint stored = m_map->value(key).toUInt(&ok);
    return ok ? stored : current;
}

void PropExchange::Color(const QString& name, OLE_COLOR& value, OLE_COLOR defaultValue)
{
    if (!m_loading) {
        m_map->insert(name, value);
        return;
    }
    bool ok = false;
    // Read through 64 bits so that the whole unsigned 32-bit range passes, system colours such as
    // 2147483663 included, while a negative or larger number falls back to the default.
    const qlonglong stored = m_map->value(name).toLongLong(&ok);
    value = ok && stored >= 0 && stored <= 0xffffffffLL ? OLE_COLOR(stored) : defaultValue;
}

CColourBtn::CColourBtn(QWidget* parent) : QPushButton(parent) {}

void CColourBtn::SetColour(std::uint32_t rgb)
{
    m_colour = rgb;
    m_buttonFace = false;
    update();
}

void CColourBtn::SetButtonFace()
{
    m_buttonFace = true;
    update();
}

void CColourBtn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    const QColor swatch =
        m_buttonFace ? palette().color(QPalette::Button)
                     : QColor(m_colour & 0xff, (m_colour >> 8) & 0xff, (m_colour >> 16) & 0xff);
    painter.fillRect(rect().adjusted(6, 6, -6, -6), swatch);
}

namespace {

// Our own glyphs for the five style buttons.
QIcon StyleGlyph(int id)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(id >= 104 ? 10 : 13);
    font.setBold(id == 101);
    font.setItalic(id == 102);
    font.setUnderline(id == 103);
    painter.setFont(font);
    painter.setPen(Qt::black);
    if (id <= 103) {
        const char* letters[] = {"B", "I", "U"};
        painter.drawText(pixmap.rect(), Qt::AlignCenter, QLatin1String(letters[id - 101]));
    } else {
        painter.drawText(QRect(0, 2, 9, 12), Qt::AlignCenter, QStringLiteral("x"));
        font.setPixelSize(7);
        painter.setFont(font);
        painter.drawText(QRect(8, id == 104 ? 0 : 8, 8, 8), Qt::AlignCenter, QStringLiteral("2"));
    }
    return QIcon(pixmap);
}

} // namespace

// Index 0 is the picture of a TrueType face and 1 that of the other faces, as EnumFacesToCombo
// chooses them.
QPixmap FaceImage(int index)
{
    QPixmap pixmap(FaceImageWidth, FaceImageHeight);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    if (index == 0) {
        // Two overlapping capital Ts, the back one grey.
        const auto drawT = [&painter](int x, int y, const QColor& colour) {
            painter.fillRect(x, y, 8, 2, colour);
            painter.fillRect(x + 3, y + 2, 2, 7, colour);
        };
        drawT(0, 0, QColor(128, 128, 128));
        drawT(5, 3, Qt::black);
    } else {
        // A small printer: paper above a body with a slot.
        painter.fillRect(4, 1, 6, 4, Qt::white);
        painter.setPen(Qt::black);
        painter.drawRect(4, 1, 5, 4);
        painter.fillRect(1, 5, 12, 5, QColor(128, 128, 128));
        painter.drawRect(1, 5, 11, 5);
        painter.drawLine(3, 8, 10, 8);
    }
    return pixmap;
}

namespace {

// Takes right and bottom as one past the last pixel, while QRect's two-point form includes its
// bottom-right corner; without the subtraction Edges(0, 0, 175, 22) would be 176 by 23.
QRect Edges(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

} // namespace

// The size is set first because OnCreate lays the editing area out from width and height.
// OnResetState touches only the control's own colour and palette, so it can run before the
// children exist.
CQuilloCtrl::CQuilloCtrl(QWidget* parent) : QWidget(parent), m_faces(std::make_shared<FaceSource>())
{
    resize(MinWidth, MinHeight);
    OnResetState();
    OnCreate();
}

CQuilloCtrl::~CQuilloCtrl() = default;

void CQuilloCtrl::OnCreate()
{
    const int w = width();
    const int h = height();
    // A sans face at 12 pixels: the stand-in of Arial, whose narrow letters fit the radio
    // buttons' 60 pixels.
    QFont toolbarFont = platform::FontCatalogue::font(QStringLiteral("Arial"), 12);
    toolbarFont.setStyleHint(QFont::SansSerif);
    toolbarFont.setPixelSize(12);

    m_faceList = new QComboBox(this);
    m_faceList->setObjectName(QStringLiteral("106"));
    m_faceList->setGeometry(Edges(0, 0, 175, 22));
    m_faceList->setIconSize(QSize(FaceImageWidth, FaceImageHeight));
    m_sizeCombo = new QComboBox(this);
    m_sizeCombo->setObjectName(QStringLiteral("107"));
    m_sizeCombo->setEditable(true);
    m_sizeCombo->setInsertPolicy(QComboBox::NoInsert);
    m_sizeCombo->setGeometry(Edges(180, 0, 240, 22));
    m_percent = new QLineEdit(this);
    m_percent->setObjectName(QStringLiteral("113"));
    m_percent->setGeometry(Edges(180, 26, 230, 48));
    m_percent->setEnabled(false);
    m_percentLabel = new QLabel(QStringLiteral("%"), this);
    m_percentLabel->setGeometry(Edges(230, 30, 240, 48));
    // The radio buttons reach the control's right edge: this style's indicator is wider.
    m_absolute = new QRadioButton(tr("Absolute"), this);
    m_absolute->setObjectName(QStringLiteral("112"));
    m_absolute->setGeometry(Edges(245, 0, 310, 22));
    m_absolute->setChecked(true);
    m_relative = new QRadioButton(tr("Relative"), this);
    m_relative->setObjectName(QStringLiteral("111"));
    m_relative->setGeometry(Edges(245, 26, 310, 48));
    for (QWidget* child : {static_cast<QWidget*>(m_faceList), static_cast<QWidget*>(m_sizeCombo),
                           static_cast<QWidget*>(m_percent), static_cast<QWidget*>(m_percentLabel),
                           static_cast<QWidget*>(m_absolute), static_cast<QWidget*>(m_relative)})
        child->setFont(toolbarFont);
    // A style whose indicator leaves less room than the captions need gets them a pixel
    // smaller at a time (to 9) until both are whole.
    const auto captionsFit = [this](const QFont& font) {
        for (QRadioButton* radio : {m_absolute, m_relative}) {
            QStyleOptionButton option;
            option.initFrom(radio);
            const int room = radio->style()
                                 ->subElementRect(QStyle::SE_RadioButtonContents, &option, radio)
                                 .width();
            if (QFontMetrics(font).horizontalAdvance(radio->text()) > room)
                return false;
        }
        return true;
    };
    QFont radioFont = toolbarFont;
    while (radioFont.pixelSize() > 9 && !captionsFit(radioFont))
        radioFont.setPixelSize(radioFont.pixelSize() - 1);
    m_absolute->setFont(radioFont);
    m_relative->setFont(radioFont);

    // Buttons are 23 wide, so the first three touch; the jump from 69 to 87 sets the two script
    // buttons apart.
    const int lefts[5] = {0, 23, 46, 87, 110};
    for (int k = 0; k < 5; ++k) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::number(101 + k));
        button->setCheckable(true);
        button->setIcon(StyleGlyph(101 + k));
        button->setGeometry(Edges(lefts[k], 26, lefts[k] + 23, 48));
        // With tab focus only, a click on a style button does not take the focus from the text.
        button->setFocusPolicy(Qt::TabFocus);
        const int id = 101 + k;
        connect(button, &QToolButton::clicked, this, [this, id] { OnStyleButton(id); });
        m_styleButtons[k] = button;
    }
    m_colourBtn = new CColourBtn(this);
    m_colourBtn->setObjectName(QStringLiteral("109"));
    m_colourBtn->setGeometry(Edges(152, 26, 175, 48));
    connect(m_colourBtn, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(QColor(m_colourBtn->Colour() & 0xff,
                                                            (m_colourBtn->Colour() >> 8) & 0xff,
                                                            (m_colourBtn->Colour() >> 16) & 0xff),
                                                     this);
        if (chosen.isValid())
            OnColourChosen(chosen);
        else
            FocusEdit();
    });

    m_edit = new QTextEdit(this);
    m_edit->setObjectName(QStringLiteral("108"));
    // Pasted and dropped content arrives as plain text: the content holds only what markup
    // can say.
    m_edit->setAcceptRichText(false);
    m_edit->setGeometry(Edges(0, EditTop, std::max(w, 240), std::max(h, 150)));
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // activated and clicked are not sent by setCurrentIndex or setChecked, so UpdateToolbar can
    // set these controls without a format being applied.
    connect(m_faceList, &QComboBox::activated, this, [this] { OnFaceChange(); });
    connect(m_sizeCombo, &QComboBox::activated, this, [this] { OnSizeChoice(); });
    connect(m_absolute, &QRadioButton::clicked, this, [this] { OnAbsolute(); });
    connect(m_relative, &QRadioButton::clicked, this, [this] { OnRelative(); });
    // Both signals are needed: a cursor that moves with nothing selected sends no
    // selectionChanged.
    connect(m_edit, &QTextEdit::selectionChanged, this, [this] { OnSelectionChange(); });
    connect(m_edit, &QTextEdit::cursorPositionChanged, this, [this] { OnSelectionChange(); });
    // Keys typed in the editable combo box go to its line edit, so the filter has to sit there for
    // Enter to be seen.
    m_sizeCombo->lineEdit()->installEventFilter(this);
    m_edit->installEventFilter(this);
    m_percent->installEventFilter(this);

    // The order matters to the end of the method: the toolbar can only select a face already in
    // the list, and ShowSize measures against the default that SetEditDefaultFormat stores.
    CreatePrinterDC();
    EnumFacesToCombo();
    FillSizes(m_defaults.face);
    const CHARFORMAT2 format =
        CTextFormat(*m_faces).DefaultFormat(m_defaults, ToOleColor(TranslateColor(m_colour)));
    SetEditDefaultFormat(format);
    UpdateToolbar(format);
}

// Finds a child by its id, which OnCreate gave it as object name: 101 to 105 for the style
// buttons, 106 to 109 and 111 to 113 for other controls. An id not given out returns null.
QWidget* CQuilloCtrl::Child(int id) const
{
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void CQuilloCtrl::SetFaceSource(std::shared_ptr<const FaceSource> faces)
{
    // A null source is replaced by a plain FaceSource, so the other methods use m_faces without a
    // null test.
    m_faces = faces ? std::move(faces) : std::make_shared<FaceSource>();
    EnumFacesToCombo();
    FillSizes(m_defaults.face);
}

// Adds to the faces already listed. A name found again, case included, is skipped unless the new
// one is TrueType, which replaces the old row.
void CQuilloCtrl::EnumFacesToCombo()
{
    const QSignalBlocker block(m_faceList);
    const QIcon images[2] = {QIcon(FaceImage(0)), QIcon(FaceImage(1))};
    for (const QString& face : m_faces->Faces()) {
        const bool trueType = m_faces->IsTrueType(face);
        const int existing = m_faceList->findText(face, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (existing >= 0) {
            if (!trueType)
                continue;
            m_faceList->removeItem(existing);
        }
        int at = 0;
        // Keeps the list in order without regard to case; a name that compares equal goes after
        // the one already there.
        while (at < m_faceList->count() &&
               m_faceList->itemText(at).compare(face, Qt::CaseInsensitive) <= 0)
            ++at;
        const int image = trueType ? 0 : 1;
        // The face's bits travel with the row for OnFaceChange to unpack, and the picture's index
        // is stored beside them.
        m_faceList->insertItem(at, images[image], face,
                               QVariant::fromValue(m_faces->FaceBits(face)));
        m_faceList->setItemData(at, image, Qt::UserRole + 1);
    }
}

void CQuilloCtrl::FillSizes(const QString& face)
{
    CFontSizeList(*m_faces).Fill(m_sizeCombo, face, m_faces->FaceBits(face));
}

void CQuilloCtrl::CreatePrinterDC()
{
    // The printer chosen for the module comes first, then the system's default. With neither, or
    // with a name that is not known, m_printer is null and PrinterName returns an empty string.
    QString name = CQuilloApp::Instance().PrinterSelection();
    if (name.isEmpty())
        name = QPrinterInfo::defaultPrinterName();
    if (name.isEmpty()) {
        m_printer.reset();
        return;
    }
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    m_printer =
        info.isNull() ? nullptr : std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

QString CQuilloCtrl::PrinterName() const
{
    return m_printer ? m_printer->printerName() : QString();
}

bool CQuilloCtrl::SelectPrinter(const QString& name)
{
    // Open the printer and read its settings; on failure nothing changes.
    if (name.isEmpty())
        return false;
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull())
        return false;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    if (!printer->isValid() || printer->printerName() != info.printerName())
        return false;
    // The module's printer selection, and this control's reference device from it.
    CQuilloApp::Instance().SetPrinterSelection(info.printerName());
    m_printer = std::move(printer);
    // The printer's faces join the list; the selected face stays selected.
    const QString selected = m_faceList->currentText();
    // This can replace rows, and removing the selected one moves the selection, so the face is
    // looked up again by name.
    EnumFacesToCombo();
    const int index = m_faceList->findText(selected, Qt::MatchExactly | Qt::MatchCaseSensitive);
    const QSignalBlocker block(m_faceList);
    m_faceList->setCurrentIndex(index >= 0 ? index : (m_faceList->count() ? 0 : -1));
    return true;
}

void CQuilloCtrl::SetEditDefaultFormat(const CHARFORMAT2& format)
{
    m_editDefault = format;
    const QTextCharFormat q = ToQt(format);
    m_edit->document()->setDefaultFont(q.font());
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Text, q.foreground().color());
    m_edit->setPalette(palette);
    // An empty document has no text to carry a format, so the next typed character gets it from
    // here; existing text is left for MarkupToControl to rebuild.
    if (m_edit->document()->isEmpty())
        m_edit->setCurrentCharFormat(q);
}

QString CQuilloCtrl::MarkupFromControl() const
{
    return CTextFormat(*m_faces).MarkupFromControl(*m_edit, m_defaults,
                                                   ToOleColor(TranslateColor(m_colour)));
}

void CQuilloCtrl::MarkupToControl(const QString& markup)
{
    // Rebuilding changes the text and can move the cursor; blocked signals keep OnSelectionChange
    // from updating the toolbar at each step.
    const QSignalBlocker block(m_edit);
    CTextFormat(*m_faces).MarkupToControl(markup, m_defaults, ToOleColor(TranslateColor(m_colour)),
                                          *m_edit);
}

void CQuilloCtrl::SetDefaultFont(const QString& name, std::int16_t size, std::int16_t charset,
                                 bool bold, bool italic, bool underline)
{
    // Has to be read before m_defaults changes: the markup is worked out against the defaults, and
    // the old content belongs to the old ones.
    const QString markup = MarkupFromControl();
    m_defaults.face = name;
    m_defaults.size = size;
    m_defaults.charset = charset;
    m_defaults.bold = bold ? 1 : 0;
    m_defaults.italic = italic ? 1 : 0;
    m_defaults.underline = underline ? 1 : 0;
    CHARFORMAT2 format =
        CTextFormat(*m_faces).DefaultFormat(m_defaults, ToOleColor(TranslateColor(m_colour)));
    // The default size is snapped to the face's sizes (a size the host got wrong included).
    if (format.yHeight < 20 || format.yHeight > 20000)
        format.yHeight = std::clamp(format.yHeight, 20, 20000);
    CFontSizeList(*m_faces).Snap(format);
    // The corrected height is stored back, so later markup is compared with the size in use and
    // not with the one asked for.
    m_defaults.size = std::int16_t(format.yHeight);
    SetEditDefaultFormat(format);
    FillSizes(m_defaults.face);
    UpdateToolbar(format);
    MarkupToControl(markup);
}

void CQuilloCtrl::SetDefaultColour(OLE_COLOR colour)
{
    const QString markup = MarkupFromControl();
    m_colour = colour;
    const CHARFORMAT2 format =
        CTextFormat(*m_faces).DefaultFormat(m_defaults, ToOleColor(TranslateColor(m_colour)));
    SetEditDefaultFormat(format);
    UpdateToolbar(format);
    MarkupToControl(markup);
}

void CQuilloCtrl::SetText(const QString& markup)
{
    MarkupToControl(markup);
    m_edit->setFocus();
}

QString CQuilloCtrl::GetText() const
{
    return MarkupFromControl();
}

// Too small a size is refused with nothing changed. Otherwise only the editing area grows with the
// control; the toolbar stays as OnCreate placed it.
bool CQuilloCtrl::Resize(std::int16_t cx, std::int16_t cy)
{
    if (cx < MinWidth || cy < MinHeight)
        return false;
    resize(cx, cy);
    // Right and bottom edges at cx and cy (exclusive), left and top stay.
    m_edit->setGeometry(Edges(0, EditTop, cx, cy));
    return true;
}

// ---------------------------------------------------------------------------------------------
// The toolbar.

void CQuilloCtrl::FocusEdit()
{
    m_edit->setFocus();
}

CHARFORMAT2 CQuilloCtrl::GetSelectionFormat() const
{
    return SelectionFormat(*m_edit, m_editDefault);
}

void CQuilloCtrl::SetSelectionFormat(const CHARFORMAT2& format)
{
    ApplyToSelection(*m_edit, format, m_editDefault);
}

// A bit missing from the mask means the property has no single value to show: the face and size go
// blank, the style buttons come up and the colour button shows its plain face.
void CQuilloCtrl::UpdateToolbar(const CHARFORMAT2& f)
{
    {
        const QSignalBlocker block(m_faceList);
        m_faceList->setCurrentIndex(
            f.dwMask & CFM_FACE
                ? m_faceList->findText(f.szFaceName, Qt::MatchExactly | Qt::MatchCaseSensitive)
                : -1);
    }
    if (!(f.dwMask & CFM_SIZE)) {
        const QSignalBlocker block(m_sizeCombo);
        m_sizeCombo->setCurrentIndex(-1);
        m_sizeCombo->setEditText(QString());
        m_percent->clear();
    } else if (f.sStyle != 0) {
        // A non-zero sStyle is a percentage, so the size box is greyed and the percentage box
        // opened; zero means an absolute size and does the reverse.
        m_relative->setChecked(true);
        m_percent->setEnabled(true);
        m_sizeCombo->setEnabled(false);
        ShowSize(f.sStyle, true);
    } else {
        m_absolute->setChecked(true);
        m_sizeCombo->setEnabled(true);
        m_percent->setEnabled(false);
        ShowSize(f.yHeight, false);
    }
    const std::uint32_t bits[3] = {CFM_BOLD, CFM_ITALIC, CFM_UNDERLINE};
    for (int k = 0; k < 3; ++k)
        m_styleButtons[k]->setChecked((f.dwMask & bits[k]) && (f.dwEffects & bits[k]));
    const bool script = f.dwMask & (CFM_SUPERSCRIPT | CFM_SUBSCRIPT);
    m_styleButtons[3]->setChecked(script && (f.dwEffects & CFE_SUPERSCRIPT));
    m_styleButtons[4]->setChecked(script && (f.dwEffects & CFE_SUBSCRIPT));
    if (f.dwMask & CFM_COLOR)
        m_colourBtn->SetColour(f.crTextColor);
    else
        m_colourBtn->SetButtonFace();
}

// Shows a size in both boxes at once. With a default of 240, a relative 50 gives +50 and 240 + 120
// = 360 twips, or 18 points; an absolute 360 gives 18 points and (360 - 240) / 240, again +50.
void CQuilloCtrl::ShowSize(int value, bool relative)
{
    const int d = m_editDefault.yHeight;
    const QSignalBlocker block(m_sizeCombo);
    if (relative) {
        m_percent->setText(QString::asprintf("%+d", value));
        m_sizeCombo->setEditText(TwipsToPointText(d + RoundHalfAway(d * value / 100.0)));
    } else {
        m_sizeCombo->setEditText(TwipsToPointText(value));
        m_percent->setText(
            QString::asprintf("%+d", d ? RoundHalfAway(double(value - d) / d * 100) : 0));
    }
}

void CQuilloCtrl::OnStyleButton(int id)
{
    // The button has already changed state when clicked arrives, so this is the new state.
    const bool pressed = m_styleButtons[id - 101]->isChecked();
    CHARFORMAT2 f;
    switch (id) {
    case 101:
        f.dwMask = CFM_BOLD;
        f.dwEffects = pressed ? CFE_BOLD : 0;
        break;
    case 102:
        f.dwMask = CFM_ITALIC;
        f.dwEffects = pressed ? CFE_ITALIC : 0;
        break;
    case 103:
        f.dwMask = CFM_UNDERLINE;
        f.dwEffects = pressed ? CFE_UNDERLINE : 0;
        break;
    case 104:
        // Both script bits are in the mask, so switching one on takes the other off, and releasing
        // the button clears both.
        f.dwMask = CFM_SUPERSCRIPT | CFM_SUBSCRIPT;
        f.dwEffects = pressed ? CFE_SUPERSCRIPT : 0;
        if (pressed)
            m_styleButtons[4]->setChecked(false);
        break;
    case 105:
        f.dwMask = CFM_SUPERSCRIPT | CFM_SUBSCRIPT;
        f.dwEffects = pressed ? CFE_SUBSCRIPT : 0;
        if (pressed)
            m_styleButtons[3]->setChecked(false);
        break;
    default:
        return;
    }
    SetSelectionFormat(f);
    FocusEdit();
}

void CQuilloCtrl::OnColourChosen(const QColor& colour)
{
    CHARFORMAT2 f;
    f.dwMask = CFM_COLOR;
    f.crTextColor = ToOleColor(colour);
    SetSelectionFormat(f);
    // Set here directly: applying a format need not move the cursor, so OnSelectionChange is not
    // sure to follow.
    m_colourBtn->SetColour(f.crTextColor);
    FocusEdit();
}

void CQuilloCtrl::OnFaceChange()
{
    const QString face = m_faceList->currentText();
    if (face.isEmpty()) {
        FocusEdit();
        return;
    }
    const std::uint32_t bits = m_faceList->currentData().toUInt();
    CHARFORMAT2 f;
    f.dwMask = CFM_FACE | CFM_CHARSET;
    f.szFaceName = face.left(31);
    // Bits 16 to 23 hold the character set, 8 to 15 pitch and family: 0x00021200 gives 2 and 0x12.
    f.bCharSet = std::uint8_t(bits >> 16);
    f.bPitchAndFamily = std::uint8_t(bits >> 8);
    FillSizes(face);
    const CHARFORMAT2 selection = GetSelectionFormat();
    // Without one height for the whole selection the size is left out, so only the face changes.
    if (selection.dwMask & CFM_SIZE) {
        // Only a height the new face does not offer is changed: a height it offers stays as
        // it is, a relative size with it.
        f.yHeight = selection.yHeight;
        if (CFontSizeList(*m_faces).Snap(f) && (selection.dwMask & CFM_STYLE)) {
            f.dwMask |= CFM_STYLE;
            f.sStyle = selection.sStyle;
        }
        UpdateToolbar(f);
    }
    SetSelectionFormat(f);
    FocusEdit();
}

void CQuilloCtrl::OnSizeChoice()
{
    const QString text = m_sizeCombo->currentText();
    if (!text.isEmpty()) {
        CHARFORMAT2 f;
        f.dwMask = CFM_SIZE | CFM_STYLE;
        // Points to twips: 12 becomes 240 and 10.5 becomes 210. The bounds are 1 and 1000 points.
        f.yHeight = std::clamp(int(ParseSizeValue(text, 0) * 20), 20, 20000);
        // Zero together with CFM_STYLE in the mask clears a percentage the text had before.
        f.sStyle = 0;
        ShowSize(f.yHeight, false);
        SetSelectionFormat(f);
    }
    FocusEdit();
}

// Only switches the boxes. The text keeps its format until a size is picked or entered.
void CQuilloCtrl::OnAbsolute()
{
    m_percent->setEnabled(false);
    m_sizeCombo->setEnabled(true);
    m_sizeCombo->setFocus();
}

void CQuilloCtrl::OnRelative()
{
    m_sizeCombo->setEnabled(false);
    // Enabled before the focus is set, because a disabled widget cannot take it; the selected text
    // is replaced by the first key typed.
    m_percent->setEnabled(true);
    m_percent->setFocus();
    m_percent->selectAll();
}

void CQuilloCtrl::OnSizeEnter()
{
    const QString text = m_sizeCombo->currentText();
    if (text.isEmpty()) {
        FocusEdit();
        return;
    }
    CHARFORMAT2 f;
    f.dwMask = CFM_SIZE | CFM_STYLE;
    // The number the text begins with, a sign included: a size typed here is never relative,
    // and the blank in front keeps ParseSizeValue from reading a signed value as a percentage.
    // Text that is no number reads as 0 points; every height is kept within 1..1000 points.
    const double points = std::clamp(ParseSizeValue(QLatin1Char(' ') + text, 0), 0.0, 1000.0);
    // 5000 is held to 1000 points above and gives 20000; 0 and negative numbers come out as 20.
    f.yHeight = std::clamp(int(points * 20), 20, 20000);
    f.sStyle = 0;
    const CHARFORMAT2 selection = GetSelectionFormat();
    // Only a selection in one face has a list of sizes to snap to; otherwise the typed height
    // stands.
    if (selection.dwMask & CFM_FACE) {
        f.szFaceName = selection.szFaceName;
        CFontSizeList(*m_faces).Snap(f);
    }
    ShowSize(f.yHeight, false);
    SetSelectionFormat(f);
    FocusEdit();
}

void CQuilloCtrl::OnPercentEnter()
{
    const QString text = m_percent->text();
    if (text.isEmpty()) {
        FocusEdit();
        return;
    }
    const int d = m_editDefault.yHeight;
    // The sign is cut off before parsing and put back by the factor, so -25 is read as 25 and
    // becomes -25. The limits are those of the 16-bit sStyle.
    int p = int(std::clamp(
        ParseSizeValue(text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))
                           ? text.mid(1)
                           : text,
                       0) *
            (text.startsWith(QLatin1Char('-')) ? -1 : 1),
        -32768.0, 32767.0));
    // Rounded on the size without its sign, so both directions round alike: 25 percent of 210 is
    // 52.5, taken as 53, giving 263 or 157.
    const int delta = int(std::abs(p) * double(d) / 100 + 0.5);
    CHARFORMAT2 f;
    f.dwMask = CFM_SIZE | CFM_STYLE;
    f.yHeight = p > 0 ? d + delta : d - delta;
    f.sStyle = short(p);
    bool changed = false;
    // A height out of 1..1000 points is clamped, and the percentage follows it.
    if (f.yHeight < 20 || f.yHeight > 20000) {
        f.yHeight = std::clamp(f.yHeight, 20, 20000);
        changed = true;
    }
    const CHARFORMAT2 selection = GetSelectionFormat();
    if (selection.dwMask & CFM_FACE) {
        f.szFaceName = selection.szFaceName;
        changed = CFontSizeList(*m_faces).Snap(f) || changed;
    }
    // The percentage has to match the corrected height. With a default of 240 and -100 typed, the
    // height 0 is clamped to 20, and if no snap changes that, (20 - 240) / 240 gives -92.
    if (changed) {
        // Held to what the size's percentage can hold: from a tiny default the snapped height
        // can lie further off than the typed percentage did.
        p = d ? std::clamp(RoundHalfAway(double(f.yHeight - d) / d * 100), -32768, 32767) : 0;
        f.sStyle = short(p);
    }
    ShowSize(p, true);
    SetSelectionFormat(f);
    FocusEdit();
}

void CQuilloCtrl::OnSelectionChange()
{
    UpdateToolbar(GetSelectionFormat());
}

bool CQuilloCtrl::eventFilter(QObject* watched, QEvent* event)
{
    // The usual format keys in the editing area press the toolbar's bold,
    // italic and underline buttons; taken before any shortcut of the host.
    if (watched == m_edit &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int button = key->modifiers() != Qt::ControlModifier ? -1
                           : key->key() == Qt::Key_B               ? 0
                           : key->key() == Qt::Key_I               ? 1
                           : key->key() == Qt::Key_U               ? 2
                                                                   : -1;
        if (button >= 0) {
            // Accepting the ShortcutOverride makes the key arrive as a normal KeyPress; the click
            // waits for that second event, or the button would be toggled twice.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                m_styleButtons[button]->click();
            return true;
        }
    }
    // Enter in one of the two size fields is consumed here; in the text it goes on and starts a
    // new line.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_sizeCombo->lineEdit()) {
                OnSizeEnter();
                return true;
            }
            if (watched == m_percent) {
                OnPercentEnter();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CQuilloCtrl::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), TranslateColor(m_backColor));
}

void CQuilloCtrl::SetBackColor(OLE_COLOR colour)
{
    m_backColor = colour;
    OnBackColorChanged();
}

// The palette carries the colour too, so children that take their background from it follow.
void CQuilloCtrl::OnBackColorChanged()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, TranslateColor(m_backColor));
    setPalette(palette);
    setAutoFillBackground(true);
}

void CQuilloCtrl::DoPropExchange(PropExchange& px)
{
    px.ExchangeVersion(PropVersion);
    // A copy, so that a loaded value passes through SetBackColor and the palette is updated with
    // it; saving leaves the control as it is.
    OLE_COLOR back = m_backColor;
    px.Color(QStringLiteral("BackColor"), back, DefaultBackColor);
    if (px.IsLoading())
        SetBackColor(back);
}

void CQuilloCtrl::OnResetState()
{
    SetBackColor(DefaultBackColor);
}

bool CQuilloCtrl::ShowPropertyPages(QWidget* parent)
{
    QColorDialog page(TranslateColor(m_backColor), parent ? parent : this);
    page.setWindowTitle(tr("Colors"));
    if (page.exec() != QDialog::Accepted)
        return false;
    // The chosen colour is stored as plain red, green and blue, so a system colour stops following
    // the palette once the page is accepted.
    SetBackColor(ToOleColor(page.selectedColor()));
    return true;
}

} // namespace quillo
