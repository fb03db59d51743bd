#include "barcode/matrix/pdf417_lib.h"

#include "barcode/matrix/zint_symbol.h"

#include <algorithm>
#include <cmath>

namespace pdf417 {
namespace {

constexpr int kMinRows = 3;
constexpr int kMaxRows = 90;
constexpr int kMaxColumns = 30;
constexpr int kMaxLevel = 8;

matrix::ModuleRows run(const tagPDF417PARAMS& p, const QByteArray& data, int level, int columns,
                       int rows)
{
    matrix::ZintRequest request;
    request.symbology =
        p.truncate ? matrix::ZintRequest::CompactPDF417 : matrix::ZintRequest::PDF417;
    request.option1 = level;
    request.option2 = columns;
    request.option3 = rows;
    request.eci = p.eci;
    return matrix::EncodeZint(request, data);
}

// Data columns of a symbol of width modules.
int dataColumns(const tagPDF417PARAMS& p, int width)
{
    return (width - 1) / 17 - (p.truncate ? 2 : 4);
}

// The data codewords (with the length descriptor) of data: one column at
// level 0 gives one row per codeword besides the two of error correction;
// longer data is taken from the narrowest symbol that holds it.
int dataCodewords(const tagPDF417PARAMS& p, const QByteArray& data)
{
    for (int c = 1; c <= kMaxColumns; ++c) {
        const matrix::ModuleRows s = run(p, data, 0, c, 0);
        if (s.ok && !s.warning)
            return std::max(1, s.rows * c - 2);
    }
    return -1;
}

int levelOf(const tagPDF417PARAMS& p, const QByteArray& data)
{
    if (p.eccType == 1)
        return p.eccLevel >= 0 && p.eccLevel <= kMaxLevel ? p.eccLevel : -1;
    const int n = dataCodewords(p, data);
    if (n < 0)
        return -1;
    return LevelForPercentage(p.eccPercent, n);
}

// Type 0's shape by encoding at every column count: the reference that the
// arithmetic choice below must match, and its fallback.
matrix::ModuleRows searchByAspect(const tagPDF417PARAMS& p, const QByteArray& data, int level)
{
    int h = p.aspectRatio / 100, w = p.aspectRatio % 100;
    if (h <= 0 || w <= 0)
        h = 1, w = 2;
    const double target = double(h) / w;
    const int rowHeight = std::clamp(p.moduleAspect, 1, 100);
    matrix::ModuleRows best;
    double bestDistance = 0;
    for (int c = 1; c <= kMaxColumns; ++c) {
        matrix::ModuleRows s = run(p, data, level, c, 0);
        if (!s.ok || s.warning)
            continue;
        const double ratio = double(s.rows) * rowHeight / s.columns;
        const double distance = std::abs(std::log(ratio / target));
        if (!best.ok || distance < bestDistance) {
            best = std::move(s);
            bestDistance = distance;
        }
    }
    return best;
}

// The symbol's width in modules at c data columns.
int widthOf(const tagPDF417PARAMS& p, int c)
{
    return 17 * (c + (p.truncate ? 2 : 4)) + 1;
}

// Type 0 encoded once: the data's codewords counted from the one-column
// symbol at level 0 (its rows are the codewords, the length descriptor and
// the two of error correction), each column count's rows worked out from
// them (at least 3, at most 90, rows filled whole), the closest to the
// aspect ratio encoded. A symbol that does not come out as worked out, or
// data too long for one column, goes back to encoding every column count.
matrix::ModuleRows chooseByAspect(const tagPDF417PARAMS& p, const QByteArray& data, int level,
                                  const matrix::ModuleRows& oneColumn)
{
    if (!oneColumn.ok || oneColumn.warning || dataColumns(p, oneColumn.columns) != 1)
        return searchByAspect(p, data, level);
    const int codewords = oneColumn.rows - 3; // without the length descriptor
    const int check = 2 << level;
    if (codewords < 1 || codewords + check > 928)
        return searchByAspect(p, data, level);
    int h = p.aspectRatio / 100, w = p.aspectRatio % 100;
    if (h <= 0 || w <= 0)
        h = 1, w = 2;
    const double target = double(h) / w;
    const int rowHeight = std::clamp(p.moduleAspect, 1, 100);
    int bestColumns = 0, bestRows = 0;
    double bestDistance = 0;
    for (int c = 1; c <= kMaxColumns; ++c) {
        const int rows = std::max(kMinRows, (codewords + 1 + check + c - 1) / c);
        if (rows > kMaxRows)
            continue;
        const double ratio = double(rows) * rowHeight / widthOf(p, c);
        const double distance = std::abs(std::log(ratio / target));
        if (bestColumns == 0 || distance < bestDistance) {
            bestColumns = c;
            bestRows = rows;
            bestDistance = distance;
        }
    }
    if (bestColumns == 0)
        return searchByAspect(p, data, level);
    matrix::ModuleRows s = run(p, data, level, bestColumns, 0);
    if (!s.ok || s.warning || s.rows != bestRows || s.columns != widthOf(p, bestColumns))
        return searchByAspect(p, data, level);
    return s;
}

matrix::ModuleRows encodeUncached(const tagPDF417PARAMS& p, const QByteArray& data)
{
    // The one-column symbol at level 0 counts the data's codewords for the
    // percentage and for the shape.
    matrix::ModuleRows oneColumn;
    if (p.eccType != 1 || p.symbolType == 0)
        oneColumn = run(p, data, 0, 1, 0);
    int level = -1;
    if (p.eccType == 1)
        level = p.eccLevel >= 0 && p.eccLevel <= kMaxLevel ? p.eccLevel : -1;
    else if (oneColumn.ok && !oneColumn.warning)
        level = LevelForPercentage(p.eccPercent, std::max(1, oneColumn.rows - 2));
    else
        level = levelOf(p, data);
    if (level < 0)
        return {};
    switch (p.symbolType) {
    case 1: {
        if (p.rows < kMinRows || p.rows > kMaxRows || p.columns < 1 || p.columns > kMaxColumns)
            return {};
        matrix::ModuleRows s = run(p, data, level, p.columns, p.rows);
        if (!s.ok || s.warning || s.rows != p.rows || dataColumns(p, s.columns) != p.columns)
            return {};
        return s;
    }
    case 2: {
        if (p.rows < kMinRows || p.columns < 1 || p.columns > kMaxColumns)
            return {};
        matrix::ModuleRows s = run(p, data, level, p.columns, 0);
        if (!s.ok || s.warning || s.rows > p.rows || dataColumns(p, s.columns) != p.columns)
            return {};
        return s;
    }
    case 0:
        return chooseByAspect(p, data, level, oneColumn);
    default:
        return {};
    }
}

// The size query and the bits of one build ask for the same symbol; the
// last one made is kept.
const matrix::ModuleRows& encode(const tagPDF417PARAMS& p, const QByteArray& data)
{
    thread_local tagPDF417PARAMS lastParams;
    thread_local QByteArray lastData;
    thread_local matrix::ModuleRows last;
    thread_local bool have = false;
    if (have && lastParams == p && lastData == data)
        return last;
    last = encodeUncached(p, data);
    lastParams = p;
    lastData = data;
    have = true;
    return last;
}

} // namespace

int LevelForPercentage(int percent, int dataCodewords)
{
    const double wanted = std::clamp(percent, 0, 100) / 100.0 * std::max(0, dataCodewords);
    for (int level = 0; level < kMaxLevel; ++level)
        if (double(2 << level) >= wanted)
            return level;
    return kMaxLevel;
}

int GetSymbolSize(const tagPDF417PARAMS& params, const QByteArray& data, int* columns, int* rows,
                  int eci)
{
    tagPDF417PARAMS p = params;
    p.eci = eci;
    const matrix::ModuleRows& s = encode(p, data);
    if (!s.ok)
        return 0;
    if (columns)
        *columns = s.columns;
    if (rows)
        *rows = s.rows;
    return 1;
}

int MakeSymbolBits(const tagPDF417PARAMS& params, const QByteArray& data, int columns, int rows,
                   std::vector<unsigned char>& bits, int eci)
{
    tagPDF417PARAMS p = params;
    p.eci = eci;
    const matrix::ModuleRows& s = encode(p, data);
    if (!s.ok || s.columns != columns || s.rows != rows)
        return 0;
    bits = s.bits;
    return 1;
}

} // namespace pdf417
