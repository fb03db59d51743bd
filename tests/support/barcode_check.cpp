/*
 * Draws barcode elements and reads them back, either straight from their bitmap or after printing
 * to PDF and rasterising, with ZXing as the independent reader. It also encodes data with zint and
 * reduces symbols and pattern tables to module, run or narrow/wide strings that tests can compare.
 * DecodeElement goes through BarImage and Decode, and ReadPrintedSymbol goes through DarkPart and
 * Decode. Failures come back as null images, empty results or error text, not as exceptions. No
 * state is kept between calls, but the helpers that print or turn an element work on the caller's
 * own object.
 */
#include "support/barcode_check.h"

#include "barcode/barcode.h"
#include "model/element.h"
#include "model/element_list.h"
#include "platform/pdf_print_backend.h"
#include "support/pdf_info.h"

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>
#include <ZXing/Result.h>
#include <zint.h>

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace barcode_check {

// Fills in either the error or the decoded bytes, with ok set only for a valid symbol. Rotation
// and the harder search are off, so a sideways symbol has to be turned upright first; the tweak
// runs after these defaults and can override them.
Decoded Decode(const QImage& image, ZXing::BarcodeFormat format, const HintsTweak& tweak)
{
    Decoded d;
    if (image.isNull()) {
        d.error = "no image";
        return d;
    }
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // The view only points into the image, so grey has to outlive the read. The row stride is
    // passed because QImage pads rows to four bytes: a row 101 pixels wide takes 104 bytes.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(),
                                ZXing::ImageFormat::Lum, int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    hints.setTryRotate(false);
    hints.setTryHarder(false);
    if (tweak)
        tweak(hints);
    const ZXing::Result r = ZXing::ReadBarcode(view, hints);
    if (!r.isValid()) {
        // With no symbol in the picture the result is invalid yet may carry no error, so a text is
        // supplied for that case.
        d.error = r.error() ? r.error().msg() : std::string("no symbol found");
        return d;
    }
    d.ok = true;
    const ZXing::ByteArray& bytes = r.bytes();
    d.bytes = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    d.symbologyId = r.symbologyIdentifier();
    const ZXing::Position& at = r.position();
    d.corners = {QPoint(at.topLeft().x, at.topLeft().y), QPoint(at.topRight().x, at.topRight().y),
                 QPoint(at.bottomRight().x, at.bottomRight().y),
                 QPoint(at.bottomLeft().x, at.bottomLeft().y)};
    return d;
}

// Adds a white quiet zone on all sides, without which a reader may not find the ends of the
// symbol. Ten quiet modules of 3 pixels add 30 pixels per side, so the picture grows by 60 each
// way.
QImage BarImage(const CBarcode& element, int quietModules)
{
    const QImage& bars = element.Bitmap.Image();
    if (bars.isNull())
        return {};
    // A zero module width would remove the border altogether, so it counts as at least one pixel.
    const int module = std::max<int>(1, element.ModuleWidths[0]);
    const int border = quietModules * module;
    QImage out(bars.width() + 2 * border, bars.height() + 2 * border, QImage::Format_Grayscale8);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(border, border, bars.convertToFormat(QImage::Format_Grayscale8));
    // Painting has to end before the image is handed back, as a painter must not stay active on
    // it.
    p.end();
    return out;
}

Decoded DecodeElement(const CBarcode& element, ZXing::BarcodeFormat format, const HintsTweak& tweak)
{
    QImage image = BarImage(element);
    // Turns the bitmap back by the element's own angle, so 90 is undone by -90; full turns need no
    // change.
    if (element.Orientation % 360 != 0)
        image = image.transformed(QTransform().rotate(-element.Orientation));
    return Decode(image, format, tweak);
}

// Rebuild follows each change of orientation so that the bitmap being decoded belongs to the new
// angle. The first orientation is put back, and rebuilt, at the end.
std::array<Decoded, 4> DecodeAtEveryOrientation(CBarcode& element, ZXing::BarcodeFormat format,
                                                const HintsTweak& tweak)
{
    const int first = element.Orientation;
    std::array<Decoded, 4> out;
    for (int q = 0; q < 4; ++q) {
        element.Orientation = q * 90;
        element.Rebuild();
        out[size_t(q)] = DecodeElement(element, format, tweak);
    }
    element.Orientation = first;
    element.Rebuild();
    return out;
}

ZintSymbol ZintEncode(int symbology, const QByteArray& data, int inputMode, int outputOptions,
                      int option2)
{
    ZintSymbol out;
    zint_symbol* symbol = ZBarcode_Create();
    if (!symbol)
        return out;
    symbol->symbology = symbology;
    symbol->input_mode = inputMode;
    symbol->output_options = outputOptions;
    symbol->option_2 = option2;
    out.error = ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data.constData()),
                                int(data.size()));
    out.text = symbol->errtxt;
    out.readable = reinterpret_cast<const char*>(symbol->text);
    // zint's warnings lie below ZINT_ERROR and still produce a symbol, so only real errors leave
    // the rows empty.
    if (out.error < ZINT_ERROR && symbol->rows > 0) {
        for (int r = 0; r < symbol->rows; ++r) {
            QByteArray row;
            row.reserve(symbol->width);
            // Modules are packed eight to a byte, lowest bit first: module 10 is bit 2 of byte 1.
            // Each becomes one byte, 0 or 1.
            for (int x = 0; x < symbol->width; ++x)
                row += char((symbol->encoded_data[r][x / 8] >> (x % 8)) & 1);
            out.rows.push_back(row);
        }
        out.modules = out.rows.front();
    }
    // Frees the symbol with its rows and texts, so all that is needed has to be taken out before
    // this.
    ZBarcode_Delete(symbol);
    return out;
}

// Lengths of alternating dark and light runs, starting with a dark one because leading light
// modules are skipped: 0 0 1 1 0 1 gives 2, 1, 1. Trailing light modules do form a last run, and
// input with no dark module gives an empty list.
std::vector<int> Runs(const QByteArray& modules)
{
    std::vector<int> runs;
    qsizetype i = 0;
    while (i < modules.size() && modules[i] == 0)
        ++i;
    char current = 1;
    int n = 0;
    for (; i < modules.size(); ++i) {
        if (modules[i] == current) {
            ++n;
        } else {
            runs.push_back(n);
            current = modules[i];
            n = 1;
        }
    }
    if (n)
        runs.push_back(n);
    return runs;
}

// The low two bits of each character hold the width less one, and the bit of value 4 marks a
// space: 2 gives 1 1 1 and 6 gives 0 0 0. The digits '0' to '7' have the same low bits and work
// alike.
QByteArray PatternModules(const QByteArray& pattern)
{
    QByteArray m;
    for (char c : pattern)
        m += QByteArray((c & 3) + 1, (c & 4) ? 0 : 1);
    return m;
}

// Any width above one module counts as wide, and bars and spaces are treated alike, so 0 and 4
// both give n.
QByteArray PatternNarrowWide(const QByteArray& pattern)
{
    QByteArray out;
    for (char c : pattern)
        out += ((c & 3) == 0) ? 'n' : 'w';
    return out;
}

// The shortest run sets what is narrow and anything longer is wide: 2, 5, 2 gives nwn. The match
// is exact, so this suits module counts and not widths measured from a scan.
QByteArray RunsNarrowWide(const std::vector<int>& runs)
{
    if (runs.empty())
        return {};
    const int narrow = *std::min_element(runs.begin(), runs.end());
    QByteArray out;
    for (int r : runs)
        out += r == narrow ? 'n' : 'w';
    return out;
}

bool HavePdfToPpm()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

// The file names in the folder are fixed, so a second call with the same folder overwrites the
// first one's output.
QImage PrintAndRaster(CElement& element, int dpi, const QString& folder, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return QImage();
    };
    if (!HavePdfToPpm())
        return fail(QStringLiteral("pdftoppm is not installed"));
    platform::PdfPrintBackend backend(QStringLiteral("PDF"), dpi);
    const std::optional<platform::DeviceSettings> settings =
        backend.defaultSettings(QStringLiteral("PDF"));
    if (!settings)
        return fail(QStringLiteral("no PDF settings"));
    const QString file = folder + QStringLiteral("/label.pdf");
    auto job = backend.startDoc(*settings, {QStringLiteral("label"), file});
    if (!job)
        return fail(QStringLiteral("the PDF job did not start"));
    QPainter* p = job->startPage();
    if (!p)
        return fail(QStringLiteral("no page"));
    {
        // The block ends the scope object before endDoc closes the job. Bounds are calculated
        // before Draw because Draw is given them.
        PrinterDeviceScope mark(p->device());
        p->setTransform(job->metrics().tenthMmToDevice());
        element.CalcBounds(nullptr);
        element.Draw(*p, element.Bounds);
    }
    if (!job->endDoc())
        return fail(QStringLiteral("the PDF job did not end"));

    // Only the part of the page up to the element's far corner, with room.
    const platform::Rect& b = element.Bounds;
    // Bounds are in tenths of a millimetre, 254 to the inch: a right edge of 500 at 300 dpi gives
    // 600 * 300 / 254, rounded up to 709 pixels.
    const int w = int(std::ceil((b.right + 100) * dpi / 254.0));
    const int h = int(std::ceil((b.bottom + 100) * dpi / 254.0));
    QProcess render;
    // With -gray and -singlefile the output is named page.pgm, with no page number added, which is
    // the name read below.
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                  QStringLiteral("-W"), QString::number(w), QStringLiteral("-H"),
                  QString::number(h), QStringLiteral("-singlefile"), file,
                  folder + QStringLiteral("/page")});
    if (!render.waitForFinished(60000) || render.exitCode() != 0)
        return fail(QStringLiteral("pdftoppm failed: ") +
                    QString::fromLocal8Bit(render.readAllStandardError()));
    QImage page(folder + QStringLiteral("/page.pgm"));
    if (page.isNull())
        return fail(QStringLiteral("pdftoppm wrote no page"));
    return page.convertToFormat(QImage::Format_Grayscale8);
}

std::unique_ptr<CBarcode> MakeCode128(const QString& name, const QString& data, int dx, int dy)
{
    return MakeBarcode("CCode128Auto", name, data, dx, dy);
}

std::unique_ptr<CBarcode> MakeBarcode(const char* className, const QString& name,
                                      const QString& data, int dx, int dy)
{
    std::unique_ptr<CElement> made = ElementFactory::create(className);
    auto* code = dynamic_cast<CBarcode*>(made.get());
    if (!code)
        return nullptr;
    // Ownership moves only after the cast has succeeded; until then the first pointer still frees
    // an element that is not a barcode.
    made.release();
    std::unique_ptr<CBarcode> owned(code);
    owned->Name = name;
    owned->Data = data;
    // The element is placed by the same three steps as a drag, and rebuilt only once its data and
    // position are set.
    owned->BeginMove(nullptr);
    owned->TrackMove(nullptr, dx, dy);
    owned->EndMove(nullptr);
    owned->Rebuild();
    return owned;
}

// Row 7 ends in "7,00007". The header is put in as it stands and has to bring its own line end.
// The last letter is written as \x65 because a plain e after \xA9 would be read as another hex
// digit.
QByteArray ArticlesCsv(int count, const QByteArray& header)
{
    QByteArray csv = header;
    for (int i = 1; i <= count; ++i)
        csv += QByteArray("Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65 ") + QByteArray::number(i) + ',' +
               QByteArray::number(i).rightJustified(5, '0') + "\r\n";
    return csv;
}

// The row with the most changes between light and dark is taken to run through the bars, the
// topmost one on a tie. Its width counts both end pixels: dark from 100 to 699 at 600 dpi is 600
// pixels, or 25.4 mm. A page with nothing dark gives 0.
double BarsWidthMm(const QImage& page, int dpi)
{
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    int bestRow = 0, bestChanges = -1;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        int changes = 0;
        for (int x = 1; x < grey.width(); ++x)
            changes += (row[x] < 128) != (row[x - 1] < 128);
        if (changes > bestChanges) {
            bestChanges = changes;
            bestRow = y;
        }
    }
    int first = -1, last = -1;
    const uchar* row = grey.constScanLine(bestRow);
    for (int x = 0; x < grey.width(); ++x)
        if (row[x] < 128) {
            if (first < 0)
                first = x;
            last = x;
        }
    return first < 0 ? 0 : (last - first + 1) * 25.4 / dpi;
}

QImage DarkPart(const QImage& page)
{
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    QRect box;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            if (row[x] < 128)
                box |= QRect(x, y, 1, 1);
    }
    // Leaves 160 pixels around the dark area as quiet zone, about 6.8 mm at 600 dpi.
    return grey.copy(box.adjusted(-160, -160, 160, 160));
}

PrintedSymbol ReadPrintedSymbol(const QString& pdf, ZXing::BarcodeFormat format, const QString& out)
{
    PrintedSymbol printed;
    const QImage page = testing_support::pdfPageImage(pdf, 1, 600, out);
    if (page.isNull())
        return printed;
    // Set apart from the decode result, so a test can tell a page that could not be rendered from
    // one that could not be read.
    printed.rendered = true;
    printed.widthMm = BarsWidthMm(page, 600);
    printed.decoded = Decode(DarkPart(page), format);
    return printed;
}

} // namespace barcode_check
