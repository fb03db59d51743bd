#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

// The PDF417 generator's parameter block, as the element stores it.
struct tagPDF417PARAMS
{
    // 0 shape by the aspect ratio, 1 exactly rows x columns, 2 at most those.
    std::int32_t symbolType = 0;
    // Symbol height : width as h x 100 + w.
    std::int32_t aspectRatio = 102;
    std::int32_t rows = 90;
    std::int32_t columns = 30;
    // 0 by percentage, 1 by level.
    std::int32_t eccType = 0;
    std::int32_t eccLevel = 3;
    std::int32_t eccPercent = 10;
    // Module width in hundredths of a mil.
    std::int32_t xDimension = 1299;
    // Row height : module width.
    std::int32_t moduleAspect = 3;
    std::int32_t truncate = 0;
    std::int32_t forceBinary = 0;
    // Not stored: the Extended Channel Interpretation of the data of one
    // encoding (26 UTF-8), 0 for none.
    std::int32_t eci = 0;

    bool operator==(const tagPDF417PARAMS&) const = default;
};

// The PDF417 generator. Data goes in as bytes with their length (binary or
// not, the bytes reach the symbol unchanged).
//
// Shape: type 1 makes exactly rows (3-90) x columns (1-30) and refuses data
// that does not fill such a symbol; type 2 takes columns and at most rows;
// type 0 takes the column count 1-30 whose symbol (rows module-aspect
// modules high) comes closest to the aspect ratio. Error correction by level
// 0-8, or by percentage: the smallest level whose 2^(level + 1) codewords
// reach that percentage of the data codewords. Truncate makes the compact
// (truncated) symbol.
namespace pdf417 {

// Non-zero when data fits params; columns receives the symbol's full width
// in modules and rows its height in module rows.
// eci: the Extended Channel Interpretation the data is in (26 UTF-8), 0 for
// none; it takes the place of params.eci.
int GetSymbolSize(const tagPDF417PARAMS& params, const QByteArray& data, int* columns, int* rows,
                  int eci = 0);
// Fills bits with the symbol in bit rows (rows x ((columns + 7) / 8) bytes,
// rows from the top, first module in the most significant bit, set = dark).
// columns and rows are what the size query gave; another size is a failure.
// Non-zero on success.
int MakeSymbolBits(const tagPDF417PARAMS& params, const QByteArray& data, int columns, int rows,
                   std::vector<unsigned char>& bits, int eci = 0);
// The error-correction level a percentage asks for with dataCodewords.
int LevelForPercentage(int percent, int dataCodewords);

} // namespace pdf417
