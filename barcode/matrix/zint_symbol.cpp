/*
 * Turns a request and its bytes into packed module rows through libzint. EncodeZint refuses
 * unusable input, fills a zint_symbol, encodes it and copies the result out, so the returned rows
 * hold nothing that belongs to the library. Each early return hands back the default ModuleRows,
 * with ok false and no rows.
 */
#include "barcode/matrix/zint_symbol.h"
#include "platform/byte_order.h"

#include <zint.h>

#include <memory>

namespace matrix {
namespace {

struct SymbolDeleter
{
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

int zintSymbology(ZintRequest::Symbology s)
{
    switch (s) {
    case ZintRequest::PDF417:
        return BARCODE_PDF417;
    case ZintRequest::CompactPDF417:
        return BARCODE_PDF417COMP;
    case ZintRequest::QRCode:
        return BARCODE_QRCODE;
    case ZintRequest::DataBarOmni:
        return BARCODE_DBAR_OMN;
    case ZintRequest::DataBarStacked:
        return BARCODE_DBAR_STK;
    case ZintRequest::DataBarStackedOmni:
        return BARCODE_DBAR_OMNSTK;
    case ZintRequest::DataBarLimited:
        return BARCODE_DBAR_LTD;
    case ZintRequest::DataBarExpanded:
        return BARCODE_DBAR_EXP;
    case ZintRequest::DataBarExpandedStacked:
        return BARCODE_DBAR_EXPSTK;
    case ZintRequest::DataMatrix:
        // Data Matrix shares the final return, which also covers a value outside the enumeration.
        break;
    }
    return BARCODE_DATAMATRIX;
}

} // namespace

ModuleRows EncodeZint(const ZintRequest& request, const QByteArray& data)
{
    ModuleRows out;
    if (data.isEmpty() || data.size() > 0x7FFF)
        return out;
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return out;
    symbol->symbology = zintSymbology(request.symbology);
    if (request.gs1 && request.eci > 0)
        return out;
    symbol->input_mode = request.gs1 ? (GS1_MODE | GS1NOCHECK_MODE) : DATA_MODE;
    // The bytes go in as they are, behind the designator of their set.
    symbol->eci = request.eci;
    symbol->option_1 = request.option1;
    symbol->option_2 = request.option2;
    symbol->option_3 = request.option3;
    // The mask goes into the second byte of option_3 as mask + 1, since 0 there leaves the choice
    // to libzint: mask 3 gives 4 << 8 = 0x400. It replaces the request's option3.
    if (request.symbology == ZintRequest::QRCode && request.qrMask >= 0 && request.qrMask <= 7)
        symbol->option_3 = (request.qrMask + 1) << 8;
    const int result = ZBarcode_Encode(
        symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    // Results below ZINT_ERROR are warnings: a symbol was still made, so it is kept and only
    // flagged.
    if (result >= ZINT_ERROR || symbol->rows <= 0 || symbol->width <= 0)
        return out;
    // A row wider than libzint's row buffer would make the copy loop read past its end.
    if ((symbol->width + 7) / 8 > int(sizeof(symbol->encoded_data[0])))
        return out;
    out.ok = true;
    out.warning = result != 0;
    out.rows = symbol->rows;
    out.columns = symbol->width;
    const int stride = out.BytesPerRow();
    out.bits.assign(size_t(out.rows) * size_t(stride), 0);
    out.rowHeights.assign(symbol->row_height, symbol->row_height + out.rows);
    out.text = QByteArray(reinterpret_cast<const char*>(symbol->text));
    // libzint keeps each row least significant bit first: a byte at a time, its bits reversed,
    // the bits past the last column cleared.
    const int tailBits = out.columns % 8;
    // With 21 columns the stride is 3 and tailBits is 5, so the mask is 0xF8 and keeps the five
    // leading modules of the last byte. A full last byte keeps all its bits.
    const auto tailMask = static_cast<unsigned char>(tailBits ? 0xFF << (8 - tailBits) : 0xFF);
    for (int r = 0; r < out.rows; ++r) {
        unsigned char* row = out.bits.data() + size_t(r) * size_t(stride);
        for (int b = 0; b < stride; ++b)
            row[b] = platform::reversedBits(symbol->encoded_data[r][b]);
        row[stride - 1] &= tailMask;
    }
    return out;
}

} // namespace matrix
