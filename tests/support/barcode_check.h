#pragma once

// The barcode test harness: an independent decoder (zxing-cpp) reads what
// our elements draw, an independent encoder (libzint) gives the module runs
// of the same data, and a print round trip renders a printed PDF back to
// pixels. Every later symbology checks itself with these.
#include <ZXing/BarcodeFormat.h>
#include <ZXing/DecodeHints.h>

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBarcode;
class CElement;

namespace barcode_check {

// --- Decoding (zxing-cpp) -------------------------------------------------

struct Decoded
{
    bool ok = false;
    QByteArray bytes;        // the content without any conversion
    std::string symbologyId; // "]C0", "]C1", ...
    std::string error;       // why nothing was read
    // Where zxing found the symbol in the image: top left, top right,
    // bottom right, bottom left.
    std::array<QPoint, 4> corners{};
};

// Changes the decoder's hints after the defaults are set.
using HintsTweak = std::function<void(ZXing::DecodeHints&)>;

// Decodes an image (any format; converted to 8-bit grey) looking for the one
// format, without trying rotations: the bars must read left to right.
Decoded Decode(const QImage& image, ZXing::BarcodeFormat format, const HintsTweak& tweak = {});
// The element's bar bitmap as an 8-bit grey image with a white border of
// quietModules modules (the element's narrowest bar) on every side.
QImage BarImage(const CBarcode& element, int quietModules = 10);
// Decodes the element's bar bitmap with a border of ten modules; the bitmap
// is first turned back by the element's orientation.
Decoded DecodeElement(const CBarcode& element, ZXing::BarcodeFormat format,
                      const HintsTweak& tweak = {});
// The element rebuilt at 0, 90, 180 and 270 degrees, each decoded as
// DecodeElement does; the element is left at its first orientation.
std::array<Decoded, 4> DecodeAtEveryOrientation(CBarcode& element, ZXing::BarcodeFormat format,
                                                const HintsTweak& tweak = {});

// A Code 128 element (automatic code sets) holding data, its corner moved
// by (dx, dy) in 0.1 mm, rebuilt; null when the class is not registered.
std::unique_ptr<CBarcode> MakeCode128(const QString& name, const QString& data, int dx, int dy);
// The same of the symbology of that element class ("CEan13", ...).
std::unique_ptr<CBarcode> MakeBarcode(const char* className, const QString& name,
                                      const QString& data, int dx, int dy);

// The bytes of a UTF-8 text file of count articles under header: "Crème
// brûlée <n>" and the code <n> in five digits with its leading zeros.
QByteArray ArticlesCsv(int count, const QByteArray& header = "Name,Code\r\n");

// --- Printed pages --------------------------------------------------------

// The width from the first to the last dark pixel of a page raster's bar row (the row with
// the most dark-light changes), in mm at dpi: a linear symbol's printed size.
double BarsWidthMm(const QImage& page, int dpi);
// The part of a page raster that holds something, in grey, with a light border of 160 pixels
// (a quiet zone for the decoder).
QImage DarkPart(const QImage& page);

// The first page of a printed PDF rendered at 600 dpi (out names the raster file, without its
// extension): its bars' width in mm and the symbol of that format decoded.
struct PrintedSymbol
{
    bool rendered = false;
    double widthMm = 0;
    Decoded decoded;
};
PrintedSymbol ReadPrintedSymbol(const QString& pdf, ZXing::BarcodeFormat format,
                                const QString& out);

// --- The libzint oracle ---------------------------------------------------

struct ZintSymbol
{
    int error = -1;               // ZBarcode_Encode's result; 0 or a warning below 5 is a symbol
    std::string text;             // libzint's message
    std::string readable;         // libzint's human-readable text
    QByteArray modules;           // row 0, one byte per module: 1 bar, 0 space
    std::vector<QByteArray> rows; // every row, as modules
    bool ok() const { return error >= 0 && error < 5 && !modules.isEmpty(); }
};

// Encodes data (bytes as they are, libzint's DATA_MODE unless inputMode
// says otherwise) in a libzint symbology (BARCODE_* of zint.h) and returns
// the modules of its first row, read from encoded_data least significant bit
// first. outputOptions: libzint's output_options (READER_INIT, ...);
// option2: the symbology's option_2 (check digit schemes, ...).
ZintSymbol ZintEncode(int symbology, const QByteArray& data, int inputMode = 0,
                      int outputOptions = 0, int option2 = 0);
// Run lengths of a module string, beginning with the first bar.
std::vector<int> Runs(const QByteArray& modules);
// The modules of an element pattern of a modular symbology: code c is
// (c & 3) + 1 modules, bars for codes 0-3.
QByteArray PatternModules(const QByteArray& pattern);
// A two-width pattern as 'n' and 'w' (codes 0 and 4 narrow, 2 and 6 wide).
QByteArray PatternNarrowWide(const QByteArray& pattern);
// Runs as 'n' and 'w': runs of the narrowest width narrow, the rest wide.
QByteArray RunsNarrowWide(const std::vector<int>& runs);

// --- Print round trip -------------------------------------------------------

// Prints the element through the PDF print backend at dpi (the element
// drawn as on a printer, the label's corner at the page's), renders the page
// back with pdftoppm at the same resolution and returns it in 8-bit grey.
// A null image with a reason when pdftoppm is missing or fails.
QImage PrintAndRaster(CElement& element, int dpi, const QString& folder, QString* error = nullptr);
// Whether pdftoppm can be run.
bool HavePdfToPpm();

} // namespace barcode_check
