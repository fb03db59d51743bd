#pragma once

#include <QByteArray>

#include <vector>

namespace matrix {

// The one place that talks to libzint: a symbol encoded from bytes of a
// given length, its modules repacked into bit rows (rows from the top, each
// starting on a byte boundary, the first module in the most significant bit,
// a set bit a dark module).
struct ZintRequest
{
    enum Symbology
    {
        DataMatrix,
        PDF417,
        CompactPDF417,
        QRCode,
        // GS1 DataBar: Omnidirectional also makes Truncated (the same
        // modules at another height); ExpandedStacked takes option2 as the
        // segment pairs per row.
        DataBarOmni,
        DataBarStacked,
        DataBarStackedOmni,
        DataBarLimited,
        DataBarExpanded,
        DataBarExpandedStacked,
    };
    Symbology symbology = DataMatrix;
    // Bracketed GS1 application identifiers ("[01]...[10]...") without
    // checking their data, else the bytes as they are.
    bool gs1 = false;
    int option1 = -1;
    int option2 = 0;
    int option3 = 0;
    // For QR Code: mask pattern 0-7, -1 chosen by the encoder.
    int qrMask = -1;
    // An Extended Channel Interpretation the bytes are in (26 UTF-8); 0 for
    // none (the symbology's default set). Not with gs1.
    int eci = 0;
};

struct ModuleRows
{
    // The symbol was made; warning: made, but the encoder changed an option
    // (a size or a level) to make it.
    bool ok = false;
    bool warning = false;
    int rows = 0;
    int columns = 0;
    std::vector<unsigned char> bits;
    // Each row's height in modules as the encoder fixes it; 0 where the
    // symbology's default height applies.
    std::vector<float> rowHeights;
    // The encoder's human-readable text (empty for stacked symbols).
    QByteArray text;

    int BytesPerRow() const { return (columns + 7) / 8; }
    bool Dark(int row, int column) const
    {
        return (bits[size_t(row) * size_t(BytesPerRow()) + size_t(column / 8)] >>
                (7 - column % 8)) &
               1;
    }
};

ModuleRows EncodeZint(const ZintRequest& request, const QByteArray& data);

} // namespace matrix
