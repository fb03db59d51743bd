#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

// The Data Matrix generator's parameter block, as the element stores it.
struct tagDATAMATRIXPARAMS
{
    // 0 ECC-000, 3 ECC-050, 6 ECC-080, 8 ECC-100, 12 ECC-140, 26 ECC-200.
    std::int32_t eccType = 26;
    // Character set of the ECC-000 to ECC-140 schemes (1 numeric .. 6 binary).
    std::int32_t format = 5;
    // Symbol size in modules; 0 x 0 the smallest that fits.
    std::int32_t rows = 0;
    std::int32_t columns = 0;

    bool operator==(const tagDATAMATRIXPARAMS&) const = default;
};

// The Data Matrix generator. Only ECC-200 is made; the older schemes give
// no symbol. The format is passed through and not used. A text that begins
// with "~1" is GS1 data: it is split at each "~1" into application
// identifiers and encoded with FNC1 first and GS separators.
//
// Symbol sizes of ECC-200 as (rows, columns): the squares 10 .. 144 and the
// rectangles 8 x 18, 8 x 32, 12 x 26, 12 x 36, 16 x 36, 16 x 48.

// libzint's size index (1-30) of a size pair; 0 for automatic (0, 0), -1
// for a pair that is not an ECC-200 size.
int DM_SizeIndex(int rows, int columns);

// Non-zero when data can be encoded with params; columns and rows then
// receive the symbol's width and height in modules.
// eci: the Extended Channel Interpretation the data is in (26 UTF-8), 0 for
// none; GS1 data takes none. Data that begins with "~1" is GS1 data, FNC1
// marked "~1", unless plain says its bytes are data all through.
int DM_GetSymbolSize(const tagDATAMATRIXPARAMS& params, const QByteArray& data, int* columns,
                     int* rows, int eci = 0, bool plain = false);
// Fills bits with the symbol in bit rows (rows x ((columns + 7) / 8) bytes,
// rows from the top, first module in the most significant bit, set = dark).
// columns and rows are the sizes the size query gave; a symbol of another
// size is a failure. Non-zero on success.
int DM_MakeSymbolBits(const tagDATAMATRIXPARAMS& params, const QByteArray& data, int columns,
                      int rows, std::vector<unsigned char>& bits, int eci = 0, bool plain = false);
