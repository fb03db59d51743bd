#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

// The GS1 DataBar generator's parameter record, as the element stores it.
struct tagDATABARPARAMS
{
    // 1 Omnidirectional, 2 Truncated, 3 Stacked, 4 Stacked Omnidirectional,
    // 5 Limited, 6 Expanded.
    std::int32_t type = 1;
    // Printer dots per module.
    std::int32_t moduleWidth = 0;
    std::int32_t reserved1 = 0;
    std::int32_t reserved2 = 0;
    // Printer dots of each separator row.
    std::int32_t separatorHeight = 0;
    // Expanded: segments per row, 2-22 and even; 22 keeps the symbol in one
    // row.
    std::int32_t segmentsPerRow = 22;
    std::int32_t reserved3 = 1;
    std::int32_t reserved4 = 0;
    // The text to encode: for every type but Expanded the 13 digits of the
    // GTIN without its check digit; for Expanded the GS1 data string, '#'
    // before each application identifier that needs a separator.
    QByteArray data;

    bool operator==(const tagDATABARPARAMS&) const = default;
};

// The symbol drawn in printer dots, unrotated: rows from the top, each
// starting on a byte boundary, the first dot in the most significant bit, a
// set bit a dark dot.
struct DataBarRaster
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bits;
    // The GTIN with its check digit as the symbol carries it, "(01)" first;
    // the data in brackets for Expanded.
    QByteArray readable;

    int BytesPerRow() const { return (width + 7) / 8; }
    bool Dark(int x, int y) const
    {
        return (bits[size_t(y) * size_t(BytesPerRow()) + size_t(x / 8)] >> (7 - x % 8)) & 1;
    }
};

// Makes the symbol of params into raster: each module moduleWidth dots wide
// and high, the rows of bars at the type's height in modules (33
// Omnidirectional and Stacked Omnidirectional, 13 Truncated, 5 and 7
// Stacked, 10 Limited, 34 Expanded), each separator row separatorHeight dots.
// Non-zero on success; zero (raster emptied) when the data or a setting does
// not make a symbol, or makes one of more dots than an element bitmap holds.
int DB_MakeSymbolBits(const tagDATABARPARAMS& params, DataBarRaster& raster);
