/*
 * Turns a DataBar parameter record into a raster of printer dots. The settings are range-checked,
 * mapped to an encoder request with its text, encoded to rows of modules, and the modules are then
 * scaled and packed into bits. No state is kept between calls, and the raster is reset first, so a
 * refusal at whatever step leaves it empty.
 */
#include "barcode/matrix/databar_lib.h"

#include "barcode/bar_bitmap.h"
#include "barcode/matrix/gs1_split.h"
#include "barcode/matrix/zint_symbol.h"

#include <algorithm>
#include <cmath>

namespace {

// Bounding the module width keeps the dot heights computed as int small, for example 34 modules of
// 1000 dots are 34000.
constexpr int kMaxModuleWidth = 1000;
constexpr int kMaxSeparatorHeight = 10 * kMaxModuleWidth;

// Compares with the ASCII digits, so the result does not depend on a locale; empty text is
// refused.
bool allDigits(const QByteArray& text)
{
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return !text.isEmpty();
}

// Height in modules of a row of bars of the type that the encoder leaves at
// its default.
int defaultRowHeight(int type)
{
    switch (type) {
    case 2:
        return 13;
    case 5:
        return 10;
    case 6:
        return 34;
    default:
        return 33;
    }
}

bool request(const tagDATABARPARAMS& p, matrix::ZintRequest& r, QByteArray& text)
{
    text = p.data;
    switch (p.type) {
    case 1:
    // Both types use the same encoder symbology and differ only in the bar height that
    // defaultRowHeight supplies.
    case 2:
        r.symbology = matrix::ZintRequest::DataBarOmni;
        break;
    case 3:
        r.symbology = matrix::ZintRequest::DataBarStacked;
        break;
    case 4:
        r.symbology = matrix::ZintRequest::DataBarStackedOmni;
        break;
    case 5:
        r.symbology = matrix::ZintRequest::DataBarLimited;
        break;
    case 6: {
        if (p.segmentsPerRow < 2 || p.segmentsPerRow > 22 || p.segmentsPerRow % 2)
            return false;
        QByteArray data = p.data;
        // With the leading '#' dropped, "#01..." and "01..." reach the splitter as the same bytes.
        if (data.startsWith('#'))
            data.remove(0, 1);
        if (!gs1::SplitToBracketed(data, QByteArrayLiteral("#"), text))
            return false;
        r.gs1 = true;
        // The stacked form counts columns of segment pairs, so 4 segments per row are passed as 2.
        if (p.segmentsPerRow < 22) {
            r.symbology = matrix::ZintRequest::DataBarExpandedStacked;
            r.option2 = p.segmentsPerRow / 2;
        } else {
            r.symbology = matrix::ZintRequest::DataBarExpanded;
        }
        return true;
    }
    default:
        return false;
    }
    // Reached by types 1 to 5 only; Expanded has returned above with its bracketed text.
    return text.size() == 13 && allDigits(text);
}

} // namespace

int DB_MakeSymbolBits(const tagDATABARPARAMS& params, DataBarRaster& raster)
{
    raster = DataBarRaster();
    if (params.moduleWidth <= 0 || params.moduleWidth > kMaxModuleWidth ||
        params.separatorHeight < 0 || params.separatorHeight > kMaxSeparatorHeight)
        return 0;
    matrix::ZintRequest req;
    QByteArray text;
    if (!request(params, req, text))
        return 0;
    const matrix::ModuleRows symbol = matrix::EncodeZint(req, text);
    // A symbol made with a warning is refused too, because it may differ from what was asked for.
    if (!symbol.ok || symbol.warning)
        return 0;

    // Rows the encoder gives one module are separators; the others carry
    // bars at their own height or the type's.
    const int unit = params.moduleWidth;
    std::vector<int> dots(size_t(symbol.rows));
    long long total = 0;
    for (int r = 0; r < symbol.rows; ++r) {
        const float h = symbol.rowHeights[size_t(r)];
        const bool separator = symbol.rows > 1 && std::lround(h) == 1;
        // With 3 dots per module a row of height 5 gets 15 dots, and an Omnidirectional row left
        // at height 0 gets 33 x 3 = 99. A separator takes its dots unscaled, so its height can be
        // 0.
        dots[size_t(r)] = separator ? params.separatorHeight
                          : h >= 2  ? int(std::lround(h)) * unit
                                    : defaultRowHeight(params.type) * unit;
        total += dots[size_t(r)];
    }
    const long long width = static_cast<long long>(symbol.columns) * unit;
    // A raster no element bitmap can hold is refused before it is made.
    if (total <= 0 || width <= 0 || width > BarBitmap::MaxPixels || total > BarBitmap::MaxPixels ||
        width * total > BarBitmap::MaxPixels)
        return 0;

    raster.width = int(width);
    raster.height = int(total);
    const int stride = raster.BytesPerRow();
    raster.bits.assign(size_t(raster.height) * size_t(stride), 0);
    int y = 0;
    for (int r = 0; r < symbol.rows; ++r) {
        // A separator of no height must not be drawn: its dots would land in the next row, which
        // starts at the same y.
        if (dots[size_t(r)] == 0)
            continue;
        // Just the top dot row of each symbol row is drawn bit by bit; the loop below copies it
        // down for the remaining dots.
        unsigned char* first = raster.bits.data() + size_t(y) * size_t(stride);
        for (int c = 0; c < symbol.columns; ++c)
            if (symbol.Dark(r, c))
                for (int x = c * unit; x < (c + 1) * unit; ++x)
                    first[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        for (int k = 1; k < dots[size_t(r)]; ++k)
            std::copy(first, first + stride, first + size_t(k) * size_t(stride));
        y += dots[size_t(r)];
    }
    raster.readable = symbol.text;
    return 1;
}
