/*
 * Moves a font's settings between a CLogFont and the face, style, size and effect controls. The
 * face list is the link: FaceListEnumProc packs what it learns about a face into the item's data,
 * and SetFaceFromList later takes name and data back into the font. The sizes offered depend on
 * the face, so the size combo is refilled whenever the face may have changed. Style rows are
 * matched by index, so FillStyleCombo has to run before FillFontControls can select one.
 */
#include "font_controls.h"

#include "platform/font_catalogue.h"
#include "platform/font_metrics.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <array>
#include <cctype>

namespace {

// Point sizes offered for a scalable face, which has no list of its own.
constexpr int kFixedSizes[] = {2,  4,  6,  8,  9,  10, 11, 12,  14,  16,  18,  20,
                               22, 24, 26, 28, 36, 48, 72, 108, 144, 192, 288, 432};

// The number at the start of a text, as atof reads it, in the C locale
// whatever the user's locale: "7.5" is seven and a half points.
double leadingNumber(const QString& text)
{
    const QByteArray b = text.trimmed().toLatin1();
    qsizetype n = 0;
    if (n < b.size() && (b[n] == '+' || b[n] == '-'))
        ++n;
    // The cast matters: isdigit is undefined for a negative char, which a Latin-1 letter above 127
    // can be. The scan stops at the first other character, so "12 pt" gives 12 and "7,5" gives 7.
    while (n < b.size() && (std::isdigit(uchar(b[n])) || b[n] == '.'))
        ++n;
    bool ok = false;
    const double v = b.left(n).toDouble(&ok);
    // Text with no leading number, such as an empty edit, gives 0.
    return ok ? v : 0.0;
}

QIcon makeIcon(QColor colour, QChar letter)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    QFont f = p.font();
    // A pixel size keeps the letter fitting the 16 pixel mark at any screen resolution.
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(letter));
    return QIcon(pm);
}

} // namespace

CFaceList::CFaceList(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(16, 16));
}

// The icons are drawn on the first call, which therefore needs a running GUI application, and are
// kept for later calls. Their order must follow the Image values, which are used as the index.
QIcon CFaceList::ImageIcon(int image)
{
    // Our own small type marks: a T for TrueType, a grey D for a device face,
    // an O for OpenType with PostScript outlines.
    static const std::array<QIcon, 3> icons = {
        makeIcon(QColor(0x2a, 0x5d, 0xb0), QLatin1Char('T')),
        makeIcon(QColor(0x70, 0x70, 0x70), QLatin1Char('D')),
        makeIcon(QColor(0x2e, 0x8b, 0x57), QLatin1Char('O'))};
    return image >= 0 && image < 3 ? icons[size_t(image)] : QIcon();
}

bool CFaceList::InsertImageItem(int image, const QString& text, quint32 data)
{
    auto* item = new QListWidgetItem(ImageIcon(image), text);
    item->setData(Qt::UserRole, data);
    // The number is stored beside the icon because it cannot be read back from a QIcon.
    item->setData(Qt::UserRole + 1, image);
    // Row 0 pushes the other rows down, so indexes held from before the call are off by one.
    insertItem(0, item);
    return true;
}

bool CFaceList::SelectItem(int index)
{
    if (index < 0 || index >= count())
        return false;
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    scrollToItem(item(index));
    return true;
}

int CFaceList::SelectItemByText(const QString& text)
{
    for (int i = 0; i < count(); ++i)
        if (item(i)->text() == text) {
            SelectItem(i);
            return i;
        }
    return -1;
}

// Uses the selection, not the current row, since a list can have a current row with nothing
// selected.
int CFaceList::GetSelectedItem() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

QString CFaceList::GetItemText(int index) const
{
    const QListWidgetItem* i = item(index);
    return i ? i->text() : QString();
}

quint32 CFaceList::GetItemData(int index) const
{
    // item() gives null for an index out of range, which turns into the default result; the other
    // getters by index work the same way.
    const QListWidgetItem* i = item(index);
    return i ? i->data(Qt::UserRole).toUInt() : 0;
}

int CFaceList::GetItemImage(int index) const
{
    const QListWidgetItem* i = item(index);
    return i ? i->data(Qt::UserRole + 1).toInt() : -1;
}

void FaceListEnumProc(CFaceList* list, const QString& face)
{
    // On Windows a leading "@" marks the vertical-writing variant of a face that is listed under
    // its plain name too.
    if (!list || face.startsWith(QLatin1Char('@')))
        return;
    const auto m = platform::FontMetrics::forFace(face, false, false);
    if (!m)
        return;
    const quint8 flags = m->metricsAt(1000).tmPitchAndFamily;
    const int image =
        m->hasPostScriptOutlines() ? CFaceList::OpenTypePostScript : CFaceList::TrueType;
    // The character set part is 0 here. A pitch and family of 0x22 with flags 0x06 gives 0x2206.
    const quint32 data = 0u << 16 | quint32(m->pitchAndFamily()) << 8 | flags;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == face)
            delete list->takeItem(i--);
    list->InsertImageItem(image, face, data);
}

// The row order must agree with GetStyleIndex and with the cases in ReadFontControls.
void FillStyleCombo(QComboBox* style)
{
    if (!style)
        return;
    style->clear();
    style->addItems({QObject::tr("Regular"), QObject::tr("Italic"), QObject::tr("Bold"),
                     QObject::tr("Bold Italic")});
}

void FillFontControls(CLogFont& font, CFaceList* faces, QComboBox* style, QComboBox* size,
                      QCheckBox* underline, QCheckBox* strikeOut)
{
    if (faces) {
        faces->clear();
        // Inserted at the top one by one: the list shows them in name order.
        const QStringList all = platform::FontCatalogue::faces();
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            FaceListEnumProc(faces, *it);
        // The font is changed only when its own face is not in the list; with an empty list
        // SelectItem fails and the font stays as it is.
        if (faces->SelectItemByText(font.lfFaceName) < 0 && faces->SelectItem(0))
            font.SetFaceFromList(faces->GetItemText(0), faces->GetItemData(0));
    }
    if (style)
        style->setCurrentIndex(font.GetStyleIndex());
    if (size) {
        // The refill keeps the old edit text, so the font's own size has to be written after it.
        FillSizeCombo(font, size);
        size->setEditText(font.FormatPointSize(font.lfHeight));
    }
    if (underline)
        underline->setChecked(font.lfUnderline != 0);
    if (strikeOut)
        strikeOut->setChecked(font.lfStrikeOut != 0);
}

void OnFaceListChanged(CLogFont& font, CFaceList* faces, QComboBox* size)
{
    if (!faces)
        return;
    // A list with nothing selected leaves both the font and the sizes as they were.
    const int i = faces->GetSelectedItem();
    if (i < 0)
        return;
    font.SetFaceFromList(faces->GetItemText(i), faces->GetItemData(i));
    if (size)
        FillSizeCombo(font, size);
}

void ReadFontControls(CLogFont& font, CFaceList* faces, QComboBox* style, QComboBox* size,
                      QCheckBox* underline, QCheckBox* strikeOut)
{
    if (style) {
        // The four rows combine weight 0 or 700 with italic off or on. Without a selected row the
        // font keeps its weight and slant.
        switch (style->currentIndex()) {
        case Regular:
            font.lfWeight = 0, font.lfItalic = 0;
            break;
        case Italic:
            font.lfWeight = 0, font.lfItalic = 1;
            break;
        case Bold:
            font.lfWeight = 700, font.lfItalic = 0;
            break;
        case BoldItalic:
            font.lfWeight = 700, font.lfItalic = 1;
            break;
        default:
            break; // no selection
        }
    }
    if (size) {
        // Reads the edit text and not the selected row, so a typed size missing from the list,
        // such as "7.5", is taken too.
        font.SetHeight(font.PointsToHeight(leadingNumber(size->currentText())));
    }
    if (underline)
        font.lfUnderline = underline->isChecked() ? 1 : 0;
    if (strikeOut)
        font.lfStrikeOut = strikeOut->isChecked() ? 1 : 0;
    if (faces) {
        const int i = faces->GetSelectedItem();
        if (i >= 0)
            font.SetFaceFromList(faces->GetItemText(i), faces->GetItemData(i));
    }
}

int FillSizeCombo(const CLogFont& font, QComboBox* size)
{
    if (!size)
        return 1;
    // Clearing the combo and adding its first item both change the edit text, so it is saved here
    // and put back last.
    const QString text = size->currentText();
    size->clear();
    if (font.IsScalable()) {
        for (const int points : kFixedSizes)
            size->addItem(QString::number(points));
    } else {
        for (const int h : font.GetAvailableHeights())
            size->addItem(font.FormatPointSize(h));
    }
    size->setEditText(text);
    return 1;
}

void ShowPointSize(const CLogFont& font, QWidget* window)
{
    // Widgets have no common way to set their text, so the kinds are tried in turn. A null window
    // fails each cast and the last test, and nothing happens.
    const QString text = font.FormatPointSize(0);
    if (auto* label = qobject_cast<QLabel*>(window))
        label->setText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(window))
        edit->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(window))
        combo->setEditText(text);
    else if (window)
        window->setWindowTitle(text);
}
