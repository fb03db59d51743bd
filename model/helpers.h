#pragma once

#include "platform/geometry.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QTransform>

#include <array>
#include <climits>

// Conversions, rotation and text helpers shared by every part of the label
// programs. Lengths on a label are integers in tenths of a millimetre.

// a + b held to the range of int: values read from files may stand anywhere
// in it.
constexpr int SaturatingAdd(int a, int b)
{
    const long long sum = static_cast<long long>(a) + b;
    return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
}
// A double as an int, rounded half away from zero and held to the range of
// int; NaN is 0.
int SaturateToInt(double v);

// Pi as the label programs use it wherever radians and degrees meet.
inline constexpr double kPi = 3.14159265359;

// Millimetres to one decimal from inches, in place.
void InchesToMillimetres(double& v);
// Inches to two decimals from millimetres, in place.
void MillimetresToInches(double& v);

// Turns p about (cx, cy) by whole degrees (clockwise on screen, y grows
// downwards); angles above 180 are the equivalent negative angle.
void RotatePoint(QPoint& p, int cx, int cy, int degrees);
void RotatePointRadians(QPoint& p, int cx, int cy, double radians);
// The corners of (left, top, right, bottom) turned about the top-left corner.
std::array<QPoint, 4> GetRotatedCorners(int left, int top, int right, int bottom, int degrees);
// The smallest rectangle holding r turned by degrees about its top-left corner.
platform::Rect GetRotatedBounds(const platform::Rect& r, int degrees);
// The corner of r a text turned by 90, 180 or 270 degrees starts from, so
// that it fills r: top-right, bottom-right, bottom-left; any other angle
// starts from the top-left.
QPoint QuarterTurnOrigin(const platform::Rect& r, int degrees);
// Which corner of the rectangle from first to opposite first lies at, as the
// orientation of a shape starting there: top-left 0, top-right 90,
// bottom-right 180, bottom-left 270.
int CornerOrientation(QPoint first, QPoint opposite);

// Every CR LF or LF CR pair is one break; every other CR, LF, VT or FF is one
// break too. Each break becomes one LF.
QString NormaliseLineBreaks(const QString& text);
// LF becomes CR LF (an existing CR LF becomes CR CR LF).
QString ExpandLineBreaks(const QString& text);

// Ascending order of list items by their item data: data1 minus data2, held
// to the range of int so that values far apart keep their order.
inline int CompareItemData(qintptr data1, qintptr data2)
{
    if (data1 < data2) {
        const quintptr d = quintptr(data2) - quintptr(data1);
        return d > quintptr(INT_MAX) ? INT_MIN : -int(d);
    }
    const quintptr d = quintptr(data1) - quintptr(data2);
    return d > quintptr(INT_MAX) ? INT_MAX : int(d);
}

// Locale values the price and number formatting read.
enum class LocaleValue
{
    DecimalSeparator,
    MonetaryDecimal,
    MonetaryThousands,
    Currency,
    CurrencyPosition
};
// The value of the locale source: the C library's number decimal separator
// and its monetary ones (LC_MONETARY), currency symbol and position.
// CurrencyPosition is "0".."3" (symbol before or after the amount, without or
// with a space). A locale without a monetary decimal separator (C, POSIX)
// lends its number one.
QString GetLocaleString(LocaleValue which);
// Chooses the locale GetLocaleString reads, by the C library's name
// ("de_DE.UTF-8"); empty for the system default, which the environment
// (LC_ALL, LC_MONETARY, LC_NUMERIC, LANG) names. False, with the source
// unchanged, when the C library has no such locale. Tests pin it.
bool SetLocaleSource(const QString& name);

// Logical (0.1 mm) to device coordinates of a window whose mapping is m.
QPoint LogicalToDevice(const QTransform& m, int x, int y);
QPoint DeviceToLogical(const QTransform& m, int x, int y);
// Distances: the same without the origin.
QSize LogicalToDeviceSize(const QTransform& m, int dx, int dy);
QSize DeviceToLogicalSize(const QTransform& m, int dx, int dy);
// The device rectangle to repaint for a logical rectangle: its corners mapped,
// widened by 1 pixel at the left and top and 2 at the right and bottom.
QRect LogicalRectToDevice(const QTransform& m, int left, int top, int right, int bottom);
// The mapping of a view: 0.1 mm logical units at zoom percent on a screen of
// dpi dots per inch, the logical origin at device point origin.
QTransform LabelMapping(double dpi, int zoomPercent, QPointF origin = {});

class QColor;
class QPainter;
// The grey stand-in of a picture or object that cannot be shown: a frame of
// the given colour round a light grey rectangle, with text about 2.5 mm high
// centred in it, wrapped by textFlags (a Qt::TextFlag).
void DrawNamedPlaceholder(QPainter& dc, const QRect& r, const QColor& frame, const QString& text,
                          int textFlags);
