#pragma once

#include "barcode/barcode.h"

#include <vector>

// What the two-dimensional symbols share: no resize handles, the symbol
// drawn module by module from bit rows into the bar bitmap (the bit-row
// frame), and the matrix placeholder, a 1.5 x 0.75 inch frame around
// "BARCODE DATA INVALID". They replace the linear pipeline's Rebuild.
class CMatrixSymbol : public CBarcode
{
public:
    // Module sizes beyond an inch are taken as an inch: larger ones only
    // come from damaged files.
    static constexpr qint64 kMaxModuleHundredthsMil = 100000;

    CMatrixSymbol() = default;
    CMatrixSymbol(const CMatrixSymbol&) = default;
    CMatrixSymbol& operator=(const CMatrixSymbol&) = default;

    bool CanUseHandle(int) const override { return false; }
    void RenderInvalid() override;

    // Module size in printer dots of a size in hundredths of a mil at dpi:
    // trunc(size / 100000 x dpi + 0.5), the size bounded first.
    static int ModuleDots(qint64 hundredthsMil, int dpi);

protected:
    // Draws columns x rows modules of bits (bit rows, the first module in
    // the most significant bit), each m dots wide and m x factor dots high,
    // then turns the bitmap and places the bar rectangle. A module of no
    // dots or a symbol larger than the bitmap limit draws the placeholder;
    // a bitmap that cannot be allocated shows "Insufficient memory" first.
    void RenderBitRows(const std::vector<unsigned char>& bits, int columns, int rows, int m,
                       int factor);
    // Whether RenderBitRows would draw the symbol rather than the placeholder, asked without
    // making a bitmap; where not, the placeholder stands (RenderInvalid) with its refusal.
    bool BitRowsFit(const std::vector<unsigned char>& bits, int columns, int rows, int m,
                    int factor);
    // The data as code-page bytes with the data escapes translated, so that
    // a symbol of such data stays as it was. A character without a byte:
    // false. With eci given (the symbologies that carry any text), bytes
    // that ISO 8859-1 reads as the data keep *eci 0; other data goes as
    // Windows-1252 bytes with *eci 23 when that set holds it, else as UTF-8
    // with *eci 26 (the Extended Channel Interpretations of those sets).
    bool TranslatedData(QByteArray& bytes, int* eci = nullptr);
    static constexpr int kEciWindows1252 = 23;
    static constexpr int kEciUtf8 = 26;
    // Starts a build: no placeholder, no bitmap, no text.
    void BeginBuild();
    // The tail of the matrix records: data, sample, origin and orientation.
    void SerializeDataAndPlace(platform::Archive& ar);
    // "Insufficient memory", then the placeholder.
    void OutOfMemory();
    // Keeps that bytes of data do not make a symbol of the element's
    // settings (its size, level or shape); 0.
    int RefuseCapacity(const QByteArray& bytes);
};
