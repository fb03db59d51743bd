#include "helpers.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// Coordinates round half away from zero, so a quarter turn and its inverse
// bring a point back exactly.
int roundCoord(double v) { return int(std::lround(v)); }

QPoint mapPoint(const QTransform& m, double x, double y)
{
    const QPointF p = m.map(QPointF(x, y));
    return QPoint(roundCoord(p.x()), roundCoord(p.y()));
}

} // namespace

void InchesToMillimetres(double& v) { v = std::trunc((v * 25.4 + 0.05) * 10) / 10; }

void MillimetresToInches(double& v) { v = std::trunc((v / 25.4 + 0.005) * 100) / 100; }

void RotatePointRadians(QPoint& p, int cx, int cy, double radians)
{
    const double dx = p.x() - cx;
    const double dy = p.y() - cy;
    const double r = std::hypot(dx, dy);
    const double phi = std::atan2(dy, dx);
    p.setX(cx + roundCoord(std::cos(phi + radians) * r));
    p.setY(cy + roundCoord(std::sin(phi + radians) * r));
}

void RotatePoint(QPoint& p, int cx, int cy, int degrees)
{
    double theta = degrees / 180.0 * kPi;
    if (theta > kPi)
        theta -= 2 * kPi;
    RotatePointRadians(p, cx, cy, theta);
}

std::array<QPoint, 4> GetRotatedCorners(int left, int top, int right, int bottom, int degrees)
{
    double theta = degrees / 180.0 * kPi;
    if (theta > kPi)
        theta -= 2 * kPi;
    const double w = right - left;
    const double h = bottom - top;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const int wc = roundCoord(w * c), ws = roundCoord(w * s);
    const int hc = roundCoord(h * c), hs = roundCoord(h * s);
    return {QPoint(left, top), QPoint(left + wc, top + ws), QPoint(left + wc - hs, top + ws + hc),
            QPoint(left - hs, top + hc)};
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
        if (i + 1 < text.size()) {
            const QChar n = text.at(i + 1);
            if ((c == QLatin1Char('\r') && n == QLatin1Char('\n')) ||
                (c == QLatin1Char('\n') && n == QLatin1Char('\r')))
                ++i;
        }
    }
    return out;
}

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

QString GetLocaleString(LocaleValue which)
{
    const QLocale locale = QLocale::system();
    switch (which) {
    case LocaleValue::DecimalSeparator:
    case LocaleValue::MonetaryDecimal:
        return locale.decimalPoint();
    case LocaleValue::MonetaryThousands:
        return locale.groupSeparator();
    case LocaleValue::Currency:
        return locale.currencySymbol();
    case LocaleValue::CurrencyPosition: {
        // Where the symbol stands in the locale's own money format.
        const QString sample = locale.toCurrencyString(1.0);
        const QString sym = locale.currencySymbol();
        const qsizetype at = sym.isEmpty() ? -1 : sample.indexOf(sym);
        if (at < 0)
            return QStringLiteral("0");
        const bool before = at < sample.indexOf(QLatin1Char('1'));
        const qsizetype nextAt = before ? at + sym.size() : at - 1;
        const bool spaced = nextAt >= 0 && nextAt < sample.size() && sample.at(nextAt).isSpace();
        return QString::number(before ? (spaced ? 2 : 0) : (spaced ? 3 : 1));
    }
    }
    return {};
}

QPoint LogicalToDevice(const QTransform& m, int x, int y) { return mapPoint(m, x, y); }

QPoint DeviceToLogical(const QTransform& m, int x, int y) { return mapPoint(m.inverted(), x, y); }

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
    const int r = std::max(a.x(), b.x()) + 2, btm = std::max(a.y(), b.y()) + 2;
    return QRect(l, t, r - l, btm - t);
}

QTransform LabelMapping(double dpi, int zoomPercent, QPointF origin)
{
    const double scale = dpi / 254.0 * zoomPercent / 100.0;
    return QTransform::fromScale(scale, scale) * QTransform::fromTranslate(origin.x(), origin.y());
}
