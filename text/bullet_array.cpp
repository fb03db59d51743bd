/*
 * Makes the bullet or number texts of a list, measures them for the indent, and places, turns,
 * draws and stores them. Layout rebuilds Texts, Points, Count and Indent together from the style
 * settings. Draw and Rotate work on what Layout or a loaded record left there, so one of these has
 * to come first. A load goes into a copy and reaches the object in one assignment at the end.
 */
#include "bullet_array.h"

#include "model/helpers.h"
#include "model/record_geometry.h"
#include "model/text_preferences.h"
#include "platform/codepage.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// The clamp keeps both table indexes in range: 47 gives tens[4] and units[7], "xlvii", while 0
// gives "i" and 120 gives "xcix".
QString roman(int v, bool upper)
{
    static const char* const tens[] = {"", "x", "xx", "xxx", "xl", "l", "lx", "lxx", "lxxx", "xc"};
    static const char* const units[] = {"", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix"};
    v = std::clamp(v, 1, 99);
    const QString s = QLatin1String(tens[v / 10]) + QLatin1String(units[v % 10]);
    return upper ? s.toUpper() : s;
}

// A computed position or length as the record can carry it.
int recordValue(double v)
{
    // The clamp works on the double, because converting one beyond the range of int is undefined.
    // Truncation goes towards zero, so -2.7 becomes -2.
    return int(std::clamp<double>(std::trunc(v), -kMaxRecordCoordinate, kMaxRecordCoordinate));
}

} // namespace

// Style, Prefix, StartValue and Suffix keep the defaults of the class.
CBulletArray::CBulletArray()
{
    const TextElementPreferences::Bullet& b = theTextPreferences.BulletPreferences;
    SetLogFont(b.Font);
    Colour = b.Colour;
    Symbol = b.Symbol;
    Offset = b.Offset;
    RelativeSize = b.Size;
}

CBulletArray::~CBulletArray() = default;

QString CBulletArray::FormatListNumber(int number, int style) const
{
    switch (style) {
    case BulletChar:
        return platform::CodePage::decode(QByteArray(1, char(Symbol)));
    case Decimal:
        return QString::number(number);
    case LowerLetter:
    case UpperLetter: {
        // Letters do not run on to a second place: 3 gives "c", and 30 stays at "z".
        const QChar c(char16_t('a' + std::clamp(number, 1, 26) - 1));
        return style == UpperLetter ? QString(c.toUpper()) : QString(c);
    }
    case LowerRoman:
    case UpperRoman:
        return roman(number, style == UpperRoman);
    default:
        // An unknown style gives an empty item, so Layout is left with just the prefix and suffix.
        return {};
    }
}

bool CBulletArray::Layout(int n, const QPoint* points, int textHeight)
{
    Points.clear();
    Texts.clear();
    Indent = 0;
    if (n <= 0) {
        Count = 0;
        return true;
    }
    try {
        // Count is set only after both allocations, so a failure leaves an empty run.
        Points.resize(n);
        Texts.reserve(n);
    } catch (const std::bad_alloc&) {
        Points.clear();
        Count = 0;
        platform::ShowMessage(msg::kInsufficientMemory, platform::MB_OK);
        return false;
    }
    Count = n;
    // Sizes and heights come from the file: the arithmetic saturates, and
    // what lands in the record stays within what its reader accepts.
    const int bulletHeight =
        SetHeight(SaturateToInt(std::trunc(RelativeSize * double(textHeight) / 100 + 0.5)));
    for (int i = 0; i < n; ++i) {
        if (Style == BulletChar)
            Texts.append(FormatListNumber(0, BulletChar));
        else
            // A start value from a file may stand at the top of the range:
            // the numbers run on as 32-bit ones do, without overflowing.
            Texts.append(Prefix + FormatListNumber(int(qint64(StartValue) + i), Style) + Suffix);
    }
    qint64 widest = 0;
    for (const QString& t : Texts) {
        SetText(t);
        // Rounds to the nearest tenth to match the unit of Offset: 1234 gives 123 and 1235 gives
        // 124.
        widest = std::max(widest, (qint64(GetTextWidth()) + 5) / 10);
    }
    Indent = recordValue(widest + Offset);
    if (points) {
        // Half the difference in height, rounded: a text of 100 and a bullet of 60 move it by 20.
        // A bullet taller than the text gives a negative value.
        const double down = std::trunc((double(textHeight) - bulletHeight) * 0.5 + 0.5);
        for (int i = 0; i < n; ++i)
            Points[i] = QPoint(recordValue(points[i].x()), recordValue(points[i].y() + down));
    } else {
        // Measuring keeps Indent, which was computed above.
        Points.clear();
        Texts.clear();
        Count = 0;
    }
    return true;
}

void CBulletArray::Draw(QPainter& dc, const platform::Rect& /*clip*/) const
{
    // The members are public and can disagree, so the shortest of the three bounds the loop.
    const int n = std::min<int>(Count, int(std::min(Points.size(), Texts.size())));
    QVector<int> advances;
    for (int i = 0; i < n; ++i) {
        if (Texts[i].isEmpty())
            continue;
        GetFont()->GetCharAdvances(Texts[i], advances);
        DrawString(dc, Texts[i], advances, QPointF(Points[i]), ToQColor(Colour));
    }
}

void CBulletArray::Rotate(int originX, int originY, int angle)
{
    // The font takes an angle of 0 too, but the points then stay as they are.
    SetAngle(angle);
    if (angle > 0)
        for (QPoint& p : Points)
            RotatePoint(p, originX, originY, angle);
}

void CBulletArray::Clear()
{
    Points.clear();
    Texts.clear();
    Count = 0;
}

void CBulletArray::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring()) {
        CTextBase::Serialize(ar);
        ar << qint32(Style) << Symbol;
        ar.WriteString(Prefix);
        ar << qint32(StartValue);
        ar.WriteString(Suffix);
        ar << qint32(Offset) << qint32(RelativeSize) << qint32(Count);
        ar.WriteCount(quint64(Points.size()));
        for (const QPoint& p : Points)
            ar << qint32(p.x()) << qint32(p.y());
        ar.WriteCount(quint64(Texts.size()));
        for (const QString& t : Texts)
            ar.WriteString(t);
        ar << qint32(Indent);
        return;
    }
    // Read into a copy: only a whole, consistent record replaces this one.
    CBulletArray read(*this);
    // The qualified call runs the base part alone; a virtual call would come back into this
    // function.
    read.CTextBase::Serialize(ar);
    qint32 style = 0, start = 0, offset = 0, size = 0, count = 0, indent = 0;
    ar >> style >> read.Symbol;
    read.Prefix = ar.ReadString();
    ar >> start;
    read.Suffix = ar.ReadString();
    ReadRecordGeometry(ar, offset);
    ar >> size >> count;
    // Eight bytes match the two qint32 values written per point.
    const quint64 nPoints = ar.ReadCount(8);
    read.Points.resize(qsizetype(nPoints));
    for (QPoint& p : read.Points)
        ReadRecordGeometry(ar, p);
    const quint64 nTexts = ar.ReadCount(1);
    read.Texts.clear();
    read.Texts.reserve(qsizetype(nTexts));
    for (quint64 i = 0; i < nTexts; ++i)
        read.Texts.append(ar.ReadString());
    ReadRecordGeometry(ar, indent);
    // Drawing indexes both arrays by the count.
    if (count < 0 || quint64(count) > nPoints || quint64(count) > nTexts)
        throw platform::ArchiveError(platform::ArchiveError::BadData,
                                     "bullet count beyond its arrays");
    // The style is not checked here; FormatListNumber has a default for unknown ones.
    read.Style = style;
    read.StartValue = start;
    read.Offset = offset;
    read.RelativeSize = size;
    read.Count = count;
    read.Indent = indent;
    *this = read;
}
