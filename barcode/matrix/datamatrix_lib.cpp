/*
 * Makes ECC-200 symbols through the encoder and answers a size query and a bits query from the
 * same result. Both queries go through a cache of one symbol per thread, keyed by the parameters,
 * data, ECI and plain flag. A caller asks for the size, allots its space and then asks for the
 * bits with the same arguments, which costs one encoding.
 */
#include "barcode/matrix/datamatrix_lib.h"

#include "barcode/matrix/gs1_split.h"
#include "barcode/matrix/zint_symbol.h"

#include <array>

namespace {

constexpr int kEcc200 = 26;

struct SymbolSize
{
    int rows;
    int columns;
};

// libzint's size indexes 1-30 in order.
constexpr std::array<SymbolSize, 30> kSizes{{
    {10, 10}, {12, 12}, {14, 14}, {16, 16}, {18, 18},   {20, 20},   {22, 22},   {24, 24},
    {26, 26}, {32, 32}, {36, 36}, {40, 40}, {44, 44},   {48, 48},   {52, 52},   {64, 64},
    {72, 72}, {80, 80}, {88, 88}, {96, 96}, {104, 104}, {120, 120}, {132, 132}, {144, 144},
    {8, 18},  {8, 32},  {12, 26}, {12, 36}, {16, 36},   {16, 48},
}};

// The symbol for data and params; not ok when the generator cannot make it.
matrix::ModuleRows encodeUncached(const tagDATAMATRIXPARAMS& params, const QByteArray& data,
                                  int eci, bool plain)
{
    if (params.eccType != kEcc200)
        return {};
    // The size pair becomes the encoder's option: 0 lets it choose, and a pair outside the table
    // is refused before encoding.
    const int index = DM_SizeIndex(params.rows, params.columns);
    if (index < 0)
        return {};
    matrix::ZintRequest request;
    request.symbology = matrix::ZintRequest::DataMatrix;
    request.option2 = index;
    request.eci = eci;
    QByteArray text = data;
    // Only data that is not plain is looked at for the GS1 mark, so plain bytes that happen to
    // begin with "~1" are encoded unchanged.
    if (!plain && data.startsWith("~1")) {
        if (!gs1::SplitToBracketed(data, QByteArrayLiteral("~1"), text))
            return {};
        request.gs1 = true;
    }
    matrix::ModuleRows symbol = matrix::EncodeZint(request, text);
    // A size the generator chose in place of the one asked for is a failure.
    if (symbol.ok && index > 0 &&
        (symbol.warning || symbol.rows != params.rows || symbol.columns != params.columns))
        return {};
    return symbol;
}

// The size query and the bits of one build ask for the same symbol; the
// last one made is kept.
const matrix::ModuleRows& encode(const tagDATAMATRIXPARAMS& params, const QByteArray& data, int eci,
                                 bool plain)
{
    // Thread-local storage lets threads encode without a lock. The returned reference shows the
    // new symbol after the next differing call on the same thread, so callers copy what they need
    // at once.
    thread_local tagDATAMATRIXPARAMS lastParams;
    thread_local QByteArray lastData;
    thread_local int lastEci = 0;
    thread_local bool lastPlain = false;
    thread_local matrix::ModuleRows last;
    thread_local bool have = false;
    // The have flag is needed because a first call with default parameters and empty data would
    // match the initial key. Failed results are kept as well, so repeating a bad request does not
    // encode again.
    if (!have || !(lastParams == params) || lastData != data || lastEci != eci ||
        lastPlain != plain) {
        // The symbol is replaced before its key: if encoding throws, the old symbol and the old
        // key still belong together.
        last = encodeUncached(params, data, eci, plain);
        lastPlain = plain;
        lastParams = params;
        lastData = data;
        lastEci = eci;
        have = true;
    }
    return last;
}

} // namespace

int DM_SizeIndex(int rows, int columns)
{
    if (rows == 0 && columns == 0)
        return 0;
    // Rows are compared with rows, so 8 x 18 gives 25 while 18 x 8 gives -1. A pair with just one
    // zero also ends at -1.
    for (size_t i = 0; i < kSizes.size(); ++i)
        if (kSizes[i].rows == rows && kSizes[i].columns == columns)
            return int(i) + 1;
    return -1;
}

int DM_GetSymbolSize(const tagDATAMATRIXPARAMS& params, const QByteArray& data, int* columns,
                     int* rows, int eci, bool plain)
{
    const matrix::ModuleRows& symbol = encode(params, data, eci, plain);
    if (!symbol.ok)
        return 0;
    if (columns)
        *columns = symbol.columns;
    if (rows)
        *rows = symbol.rows;
    return 1;
}

int DM_MakeSymbolBits(const tagDATAMATRIXPARAMS& params, const QByteArray& data, int columns,
                      int rows, std::vector<unsigned char>& bits, int eci, bool plain)
{
    const matrix::ModuleRows& symbol = encode(params, data, eci, plain);
    // The caller's buffer is laid out for the size it passes, so a mismatch fails and leaves bits
    // untouched.
    if (!symbol.ok || symbol.columns != columns || symbol.rows != rows)
        return 0;
    bits = symbol.bits;
    return 1;
}
