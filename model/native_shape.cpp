/*
 * Builds the fixed-layout records of lines and boxes for a printer driver that draws them itself,
 * and holds the driver in force. The CanPrint functions tell whether that driver takes such
 * shapes, the Make functions fill a record in page coordinates, and toBytes turns it into input
 * for ExtEscape. The driver is one program-wide pointer, so setNativeDriver affects every later
 * query.
 */
#include "model/native_shape.h"

#include <QtEndian>

#include <algorithm>

namespace {

void put16(QByteArray& b, int offset, qint16 v)
{
    qToLittleEndian<qint16>(v, b.data() + offset);
}

qint16 get16(const QByteArray& b, int offset)
{
    return qFromLittleEndian<qint16>(b.constData() + offset);
}

// Page coordinates are 16-bit values: the additions wrap as the driver sees
// them.
qint16 page16(int labelValue, int origin)
{
    // For example, 32760 + 10 is 32770, stored as -32766; clamping would give another position.
    return qint16(quint16(labelValue + origin));
}

NativeDriver*& currentDriver()
{
    // Borrowed, not owned: nothing here deletes the driver, so it must outlive its time in force.
    static NativeDriver* driver = nullptr;
    return driver;
}

} // namespace

QByteArray tagNATIVESHAPE::toBytes() const
{
    QByteArray b(Size, '\0');
    put16(b, 0, x);
    put16(b, 2, y);
    put16(b, 22, height);
    put16(b, 24, length);
    put16(b, 26, thickness);
    put16(b, 28, direction);
    qToLittleEndian<quint32>(colour, b.data() + 32);
    return b;
}

tagNATIVESHAPE tagNATIVESHAPE::fromBytes(const QByteArray& b)
{
    tagNATIVESHAPE r;
    if (b.size() != Size)
        return r;
    r.x = get16(b, 0);
    r.y = get16(b, 2);
    r.height = get16(b, 22);
    r.length = get16(b, 24);
    r.thickness = get16(b, 26);
    r.direction = get16(b, 28);
    r.colour = qFromLittleEndian<quint32>(b.constData() + 32);
    return r;
}

tagNATIVESHAPE MakeNativeLine(QPoint start, QPoint end, int thickness, COLORREF colour,
                              QPoint labelOrigin)
{
    tagNATIVESHAPE r;
    const bool horizontal = start.y() == end.y();
    r.x = page16(std::min(start.x(), end.x()), labelOrigin.x());
    r.y = page16(std::min(start.y(), end.y()), labelOrigin.y());
    // One axis gives the length: from (10, 20) to (10, 5) it is 15, with direction 2 and the
    // smaller y, 5, as the top edge before the origin is added.
    r.length = qint16(horizontal ? std::abs(end.x() - start.x()) : std::abs(end.y() - start.y()));
    r.thickness = qint16(thickness);
    r.direction = horizontal ? 1 : 2;
    r.colour = colour;
    return r;
}

tagNATIVESHAPE MakeNativeBox(const std::array<QPoint, 4>& c, int orientation, int thickness,
                             COLORREF colour, QPoint labelOrigin)
{
    QPoint topLeft;
    int height = 0, width = 0;
    // The corners turn with the box. At 90, corners (50,0), (50,30), (0,30), (0,0) put corner 3 at
    // the top left, with height 30 - 0 and width 50 - 0.
    switch (orientation) {
    case 90:
        topLeft = c[3];
        height = c[1].y() - c[0].y();
        width = c[0].x() - c[3].x();
        break;
    case 180:
        topLeft = c[2];
        height = c[0].y() - c[3].y();
        width = c[0].x() - c[1].x();
        break;
    case 270:
        topLeft = c[1];
        height = c[0].y() - c[1].y();
        width = c[2].x() - c[1].x();
        break;
    default:
        topLeft = c[0];
        height = c[3].y() - c[0].y();
        width = c[1].x() - c[0].x();
        break;
    }
    tagNATIVESHAPE r;
    r.x = page16(topLeft.x(), labelOrigin.x());
    r.y = page16(topLeft.y(), labelOrigin.y());
    r.height = qint16(height);
    r.length = qint16(width);
    r.thickness = qint16(thickness);
    r.direction = 1;
    r.colour = colour;
    return r;
}

int NativeDriver::ExtEscape(QPainter&, int, const QByteArray&)
{
    return 0;
}

NativeDriver& nativeDriver()
{
    static NativeDriver none;
    NativeDriver* d = currentDriver();
    return d ? *d : none;
}

void setNativeDriver(NativeDriver* driver)
{
    currentDriver() = driver;
}

bool CanPrintNativeLines()
{
    NativeDriver& d = nativeDriver();
    // The order matters: && stops at the first false, so support is asked only after EnsureDC has
    // succeeded.
    return d.EnsureDC() && d.HasNativeDriver() && d.SupportsLines();
}

bool CanPrintNativeBoxes()
{
    NativeDriver& d = nativeDriver();
    return d.EnsureDC() && d.HasNativeDriver() && d.SupportsBoxes();
}
