/*
 * Holds the arithmetic and text helpers for label geometry, line breaks, locale formats and
 * drawing. Coordinates computed in double go back to int through SaturateToInt, so they clamp at
 * the int limits and do not wrap. The mapping functions take a transform such as LabelMapping
 * builds, and sizes use its linear part alone. The locale functions share one static LocaleSource,
 * which SetLocaleSource replaces and GetLocaleString reads.
 */
#include "helpers.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <langinfo.h>

namespace {

// Coordinates round half away from zero, so a quarter turn and its inverse
// bring a point back exactly.
int roundCoord(double v)
{
    return SaturateToInt(v);
}

QPoint mapPoint(const QTransform& m, double x, double y)
{
    const QPointF p = m.map(QPointF(x, y));
    return QPoint(roundCoord(p.x()), roundCoord(p.y()));
}

} // namespace

// Rounds to the nearest int with halves away from zero: 2.5 gives 3 and -2.5 gives -3. NaN gives
// 0, and infinities give the limits.
int SaturateToInt(double v)
{
    if (std::isnan(v))
        return 0;
    const double r = std::round(v);
    // Tested before the cast, since converting a double outside the range of int is undefined in
    // C++.
    if (r >= double(INT_MAX))
        return INT_MAX;
    if (r <= double(INT_MIN))
        return INT_MIN;
    return int(r);
}

void InchesToMillimetres(double& v)
{
    // Keeps one decimal; the 0.05 makes the truncation round a positive value. 0.33 inches is
    // 8.382, then 8.432, and ends as 8.4.
    v = std::trunc((v * 25.4 + 0.05) * 10) / 10;
}

void MillimetresToInches(double& v)
{
    // Keeps two decimals, so a round trip can lose a little: 10 mm becomes 0.39 inches, and that
    // becomes 9.9 mm.
    v = std::trunc((v / 25.4 + 0.005) * 100) / 100;
}

// Turns p about the centre through its distance and angle. A positive angle leads from +x towards
// +y: (10, 0) about (0, 0) by a quarter turn becomes (0, 10).
void RotatePointRadians(QPoint& p, int cx, int cy, double radians)
{
    // The subtraction is done in double because the difference of two ints can overflow.
    const double dx = double(p.x()) - cx;
    const double dy = double(p.y()) - cy;
    const double r = std::hypot(dx, dy);
    const double phi = std::atan2(dy, dx);
    // The turned offset rounds on its own, then joins the centre within int.
    p.setX(roundCoord(cx + std::round(std::cos(phi + radians) * r)));
    p.setY(roundCoord(cy + std::round(std::sin(phi + radians) * r)));
}

void RotatePoint(QPoint& p, int cx, int cy, int degrees)
{
    double theta = degrees / 180.0 * kPi;
    // Brings angles up to 360 into the range -pi to pi, so 270 degrees becomes -pi/2. It takes off
    // one turn at most.
    if (theta > kPi)
        theta -= 2 * kPi;
    RotatePointRadians(p, cx, cy, theta);
}

// Turns the rectangle about its top left corner and returns the corners in the order top left, top
// right, bottom right, bottom left of the unturned shape. 0, 0, 100, 40 by 90 degrees gives (0,
// 0), (0, 100), (-40, 100), (-40, 0).
std::array<QPoint, 4> GetRotatedCorners(int left, int top, int right, int bottom, int degrees)
{
    double theta = degrees / 180.0 * kPi;
    if (theta > kPi)
        theta -= 2 * kPi;
    const double w = double(right) - left;
    const double h = double(bottom) - top;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // Opposite sides share these rounded offsets, so they stay parallel and equally long unless a
    // sum is clamped.
    const int wc = roundCoord(w * c), ws = roundCoord(w * s);
    const int hc = roundCoord(h * c), hs = roundCoord(h * s);
    // Each corner rounded on its own as before, the sums held to int.
    const auto at = [](double x, double y) { return QPoint(roundCoord(x), roundCoord(y)); };
    return {QPoint(left, top), at(double(left) + wc, double(top) + ws),
            at(double(left) + wc - hs, double(top) + ws + hc),
            at(double(left) - hs, double(top) + hc)};
}

platform::Rect GetRotatedBounds(const platform::Rect& r, int degrees)
{
    const auto c = GetRotatedCorners(r.left, r.top, r.right, r.bottom, degrees);
    int l = c[0].x(), t = c[0].y(), rr = l, b = t;
    for (const QPoint& p : c) {
        l = std::min(l, p.x());
        t = std::min(t, p.y());
        rr = std::max(rr, p.x());
        b = std::max(b, p.y());
    }
    return platform::Rect(l, t, rr, b);
}

// Tells the quarter turn from where the first corner lies: top left 0, top right 90, bottom right
// 180, bottom left 270. Equal coordinates count as not less, so two equal points give 180.
int CornerOrientation(QPoint first, QPoint opposite)
{
    if (first.x() < opposite.x())
        return first.y() < opposite.y() ? 0 : 270;
    return first.y() < opposite.y() ? 90 : 180;
}

// The counterpart of CornerOrientation: the corner of the turned bounds where the unturned top
// left ends up. Angles other than 90, 180 and 270 get the top left.
QPoint QuarterTurnOrigin(const platform::Rect& r, int degrees)
{
    switch (degrees) {
    case 90:
        return QPoint(r.right, r.top);
    case 180:
        return QPoint(r.right, r.bottom);
    case 270:
        return QPoint(r.left, r.bottom);
    default:
        return QPoint(r.left, r.top);
    }
}

QString NormaliseLineBreaks(const QString& text)
{
    auto isBreak = [](QChar c) {
        return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\v') ||
               c == QLatin1Char('\f');
    };
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!isBreak(c)) {
            out += c;
            continue;
        }
        out += QLatin1Char('\n');
        // A mixed pair, in either order, is one break, while two equal characters are two:
        // "\r\n\n" becomes "\n\n".
        if (i + 1 < text.size()) {
            const QChar n = text.at(i + 1);
            if ((c == QLatin1Char('\r') && n == QLatin1Char('\n')) ||
                (c == QLatin1Char('\n') && n == QLatin1Char('\r')))
                ++i;
        }
    }
    return out;
}

// Expects text with plain "\n" breaks, as NormaliseLineBreaks returns it; an existing "\r\n" would
// become "\r\r\n".
QString ExpandLineBreaks(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (QChar c : text) {
        if (c == QLatin1Char('\n'))
            out += QLatin1Char('\r');
        out += c;
    }
    return out;
}

namespace {

// The C library locale GetLocaleString reads; created on first use.
struct LocaleSource
{
    locale_t locale = nullptr;
    ~LocaleSource()
    {
        if (locale)
            freelocale(locale);
    }
};

LocaleSource& localeSource()
{
    static LocaleSource source;
    // If both attempts fail the handle stays null, and the next call tries again.
    if (!source.locale) {
        source.locale = newlocale(LC_ALL_MASK, "", nullptr);
        if (!source.locale) // an environment naming a locale that is not installed
            source.locale = newlocale(LC_ALL_MASK, "C", nullptr);
    }
    return source;
}

QString langinfo(nl_item item, locale_t locale)
{
    const char* text = nl_langinfo_l(item, locale);
    if (!text)
        return {};
    const QByteArray codeset(nl_langinfo_l(CODESET, locale));
    const bool utf8 = codeset.compare("UTF-8", Qt::CaseInsensitive) == 0 ||
                      codeset.compare("UTF8", Qt::CaseInsensitive) == 0;
    // Text in a codeset other than UTF-8 is read as Latin-1.
    return utf8 ? QString::fromUtf8(text) : QString::fromLatin1(text);
}

// A one-byte flag of LC_MONETARY; -1 when the locale leaves it unset
// (CHAR_MAX, which the C library stores as -1 in the C locale).
int langinfoFlag(nl_item item, locale_t locale)
{
    const char* text = nl_langinfo_l(item, locale);
    // The byte is a number, not a digit. Reading it as signed makes 255 count as -1 even where
    // char is unsigned.
    const int value = text ? static_cast<signed char>(text[0]) : -1;
    return value < 0 || value == CHAR_MAX ? -1 : value;
}

} // namespace

bool SetLocaleSource(const QString& name)
{
    const QByteArray bytes = name.toLocal8Bit();
    // Created before the old locale is freed, so an unknown name returns false and leaves the
    // current one in use.
    locale_t locale = newlocale(LC_ALL_MASK, bytes.constData(), nullptr);
    if (!locale)
        return false;
    LocaleSource& source = localeSource();
    if (source.locale)
        freelocale(source.locale);
    source.locale = locale;
    return true;
}

QString GetLocaleString(LocaleValue which)
{
    locale_t locale = localeSource().locale;
    if (!locale)
        return which == LocaleValue::DecimalSeparator || which == LocaleValue::MonetaryDecimal
                   ? QStringLiteral(".")
                   : QString();
    switch (which) {
    case LocaleValue::DecimalSeparator:
        return langinfo(RADIXCHAR, locale);
    case LocaleValue::MonetaryDecimal: {
        const QString sep = langinfo(MON_DECIMAL_POINT, locale);
        return sep.isEmpty() ? langinfo(RADIXCHAR, locale) : sep;
    }
    case LocaleValue::MonetaryThousands:
        return langinfo(MON_THOUSANDS_SEP, locale);
    case LocaleValue::Currency:
        return langinfo(CURRENCY_SYMBOL, locale);
    case LocaleValue::CurrencyPosition: {
        // A locale without money rules (C) puts the symbol first, unspaced.
        const bool before = langinfoFlag(P_CS_PRECEDES, locale) != 0;
        // An unset flag of -1 counts as before but not as spaced, which gives 0. The codes are 0
        // before, 1 after, 2 before with a space, 3 after with a space.
        const bool spaced = langinfoFlag(P_SEP_BY_SPACE, locale) > 0;
        return QString::number(before ? (spaced ? 2 : 0) : (spaced ? 3 : 1));
    }
    }
    return {};
}

QPoint LogicalToDevice(const QTransform& m, int x, int y)
{
    return mapPoint(m, x, y);
}

QPoint DeviceToLogical(const QTransform& m, int x, int y)
{
    // Qt returns the identity for a matrix that cannot be inverted, and the point then comes back
    // unchanged.
    return mapPoint(m.inverted(), x, y);
}

// A distance maps with the origin at (0, 0): the linear part alone.
static QTransform linearPart(const QTransform& m)
{
    return QTransform(m.m11(), m.m12(), m.m21(), m.m22(), 0, 0);
}

QSize LogicalToDeviceSize(const QTransform& m, int dx, int dy)
{
    const QPoint p = mapPoint(linearPart(m), dx, dy);
    return QSize(p.x(), p.y());
}

QSize DeviceToLogicalSize(const QTransform& m, int dx, int dy)
{
    const QPoint p = mapPoint(linearPart(m).inverted(), dx, dy);
    return QSize(p.x(), p.y());
}

QRect LogicalRectToDevice(const QTransform& m, int left, int top, int right, int bottom)
{
    const QPoint a = mapPoint(m, left, top), b = mapPoint(m, right, bottom);
    // Windows-style edges (right and bottom exclusive) into a QRect.
    const int l = std::min(a.x(), b.x()) - 1, t = std::min(a.y(), b.y()) - 1;
    // min and max put the corners in order, as a turned mapping can swap them. Edges 10 and 20
    // give l = 9 and r = 22, so the result covers pixels 9 to 21.
    const int r = std::max(a.x(), b.x()) + 2, btm = std::max(a.y(), b.y()) + 2;
    return QRect(l, t, r - l, btm - t);
}

QTransform LabelMapping(double dpi, int zoomPercent, QPointF origin)
{
    // Logical units are tenths of a millimetre, 254 to the inch. At 96 dpi and 200 percent the
    // scale is about 0.756, so 100 units take about 76 pixels.
    const double scale = dpi / 254.0 * zoomPercent / 100.0;
    // Qt applies the left factor first, so origin is in device pixels and does not grow with the
    // zoom.
    return QTransform::fromScale(scale, scale) * QTransform::fromTranslate(origin.x(), origin.y());
}

void DrawNamedPlaceholder(QPainter& dc, const QRect& r, const QColor& frame, const QString& text,
                          int textFlags)
{
    dc.save();
    // Width 0 is a cosmetic pen, one pixel wide at any zoom.
    dc.setPen(QPen(frame, 0));
    dc.setBrush(QColor(224, 224, 224));
    dc.drawRect(r);
    // Narrows the clip already set on dc, so the text stays inside both.
    dc.setClipRect(r, Qt::IntersectClip);
    QFont font(QStringLiteral("Liberation Sans"));
    // Tenths of a millimetre: text about 2.5 mm high.
    font.setPixelSize(25);
    dc.setFont(font);
    dc.setPen(QColor(32, 32, 32));
    dc.drawText(r.adjusted(10, 10, -10, -10), Qt::AlignCenter | textFlags, text);
    dc.restore();
}
