#pragma once

#include "platform/colorref.h"

#include <QByteArray>
#include <QPoint>

#include <array>

class QPainter;

// Printer escapes of drivers that draw barcodes, lines and boxes themselves.
inline constexpr int NATIVE_ESC_BARCODE = 20481;
inline constexpr int NATIVE_ESC_LINE = 20482;
inline constexpr int NATIVE_ESC_BOX = 20483;

// The 44-byte input record of the native line and box escapes. Lengths and
// positions are in tenths of a millimetre on the page; every field is
// written little-endian at its offset, the bytes between them are zero.
struct tagNATIVESHAPE
{
    static constexpr int Size = 44;

    qint16 x = 0;         // offset 0: left edge
    qint16 y = 0;         // offset 2: top edge
    qint16 height = 0;    // offset 22: vertical extent (boxes; zero for lines)
    qint16 length = 0;    // offset 24: line length, or a box's horizontal extent
    qint16 thickness = 0; // offset 26
    qint16 direction = 0; // offset 28: lines 1 horizontal, 2 vertical; boxes 1
    quint32 colour = 0;   // offset 32: COLORREF

    QByteArray toBytes() const;
    // The record of 44 bytes; an all-zero record for any other size.
    static tagNATIVESHAPE fromBytes(const QByteArray& bytes);
    bool operator==(const tagNATIVESHAPE&) const = default;
};

// The record of a horizontal or vertical line: start and end in label
// coordinates, labelOrigin the label's position on the page. A line whose
// two points have the same y (also one of no length) counts as horizontal.
tagNATIVESHAPE MakeNativeLine(QPoint start, QPoint end, int thickness, COLORREF colour,
                              QPoint labelOrigin);
// The record of a box from its four corners (clockwise from corner 0) and
// its orientation 0, 90, 180 or 270: the top-left corner on the page, the
// vertical and horizontal extents, the outline thickness and colour.
tagNATIVESHAPE MakeNativeBox(const std::array<QPoint, 4>& corners, int orientation, int thickness,
                             COLORREF colour, QPoint labelOrigin);

// A printer driver that draws some shapes itself, as the printer object
// reports it. No driver on this platform understands the escapes, so the
// program's printer object answers "no native driver" and lines and boxes
// always take the drawing path; a test installs a recording driver.
class NativeDriver
{
public:
    virtual ~NativeDriver() = default;
    // Makes sure the printer is known; false when its data cannot be had.
    virtual bool EnsureDC() { return false; }
    virtual bool HasNativeDriver() const { return false; }
    // The driver's line-support and box-support words are non-zero.
    virtual bool SupportsLines() const { return false; }
    virtual bool SupportsBoxes() const { return false; }
    // The driver draws barcodes of a symbology id, and at an orientation of
    // quarterTurns clockwise quarter turns (bit quarterTurns of its mask).
    virtual bool IsNativeSymbology(int) { return false; }
    virtual bool IsNativeOrientation(int) { return false; }
    // Position of the current label on the page, relative to the printable
    // area's corner, in tenths of a millimetre.
    virtual QPoint GetLabelOrigin() const { return {}; }
    // Sends an escape with its input record to the printer dc draws on; the
    // driver's result, 0 when it rejected it.
    virtual int ExtEscape(QPainter& dc, int escape, const QByteArray& input);
};

// The driver in force; setNativeDriver(nullptr) restores the default, which
// has no native driver.
NativeDriver& nativeDriver();
void setNativeDriver(NativeDriver* driver);

// The printer can draw lines (boxes) itself: EnsureDC succeeds, a native
// driver is present and its support word is set.
bool CanPrintNativeLines();
bool CanPrintNativeBoxes();
