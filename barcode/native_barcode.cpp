/*
 * Hands a barcode to a printer driver that can draw it itself. DrawNative first checks that the
 * target, the barcode and the driver all allow it, then MakeNativeBarcode collects the values and
 * toBytes lays them out as the escape's input. A false from DrawNative means the driver did not
 * take the barcode.
 */
#include "barcode/native_barcode.h"

#include "barcode/barcode.h"
#include "model/native_shape.h"

#include <QtEndian>

namespace {

void put16(QByteArray& b, int offset, quint16 v)
{
    qToLittleEndian<quint16>(v, b.data() + offset);
}

} // namespace

QByteArray tagNATIVEBARCODE::toBytes() const
{
    // The zero fill covers the header bytes no field writes: 24-27, 32-35 and 42-43.
    QByteArray b(HeaderSize, '\0');
    put16(b, 0, quint16(x));
    put16(b, 2, quint16(y));
    put16(b, 4, quint16(symbology));
    for (size_t i = 0; i < moduleWidths.size(); ++i)
        put16(b, 6 + int(i) * 2, moduleWidths[i]);
    put16(b, 22, quint16(barHeight));
    put16(b, 28, quint16(orientationBit));
    put16(b, 30, quint16(length));
    b[36] = char(humanReadable);
    b[37] = char(generateCheck);
    put16(b, 38, quint16(check.size()));
    put16(b, 40, quint16(data.size()));
    // The data comes before the check characters, although the check count stands first in the
    // header.
    b += data;
    b += check;
    return b;
}

std::optional<tagNATIVEBARCODE> MakeNativeBarcode(const CBarcode& barcode, QPoint labelOrigin)
{
    if (barcode.DataWithoutCheck.size() > tagNATIVEBARCODE::MaxBytes ||
        barcode.CheckChars.size() > tagNATIVEBARCODE::MaxBytes)
        return std::nullopt;
    platform::Rect r = barcode.BarRect;
    if (!barcode.TextRect.isEmpty())
        r = r.united(barcode.TextRect);
    // 90 degrees gives quarter 1 and orientation bit 2, 270 gives 3 and 8. At odd quarters the
    // bitmap stands on its side, so its height is the symbol's length.
    const int quarter = barcode.Orientation / 90;
    tagNATIVEBARCODE n;
    n.x = qint16(qint64(r.left) + labelOrigin.x());
    n.y = qint16(qint64(r.top) + labelOrigin.y());
    n.symbology = qint16(barcode.SymbologyId());
    n.moduleWidths = barcode.ModuleWidths;
    n.barHeight = qint16(barcode.BarHeight);
    n.orientationBit = qint16(1 << (quarter & 3));
    n.length = qint16(quarter % 2 ? barcode.Bitmap.Height() : barcode.Bitmap.Width());
    n.humanReadable = quint8(barcode.HumanReadable);
    n.generateCheck = quint8(barcode.GenerateCheck);
    n.data = barcode.DataWithoutCheck;
    n.check = barcode.CheckChars;
    return n;
}

bool CBarcode::DrawNative(QPainter& dc)
{
    if (!IsPrinterDC(dc) || !NativePrint || Data.isEmpty() || IsPlaceholder() || AddOnDigits != 0)
        return false;
    NativeDriver& driver = nativeDriver();
    if (!driver.HasNativeDriver() || !driver.IsNativeSymbology(SymbologyId()) ||
        !driver.IsNativeOrientation(Orientation / 90))
        return false;
    const std::optional<tagNATIVEBARCODE> record =
        MakeNativeBarcode(*this, driver.GetLabelOrigin());
    if (!record)
        return false;
    // Only a positive result counts as drawn.
    return driver.ExtEscape(dc, NATIVE_ESC_BARCODE, record->toBytes()) > 0;
}
