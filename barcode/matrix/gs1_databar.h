#pragma once

#include "barcode/matrix/databar_lib.h"
#include "barcode/matrix/gs1_sourced.h"
#include "barcode/matrix/matrix_symbol.h"

// The GS1 DataBar element (symbology 31): one of the six DataBar types made
// by the DataBar generator from the element's parameter record, drawn dot by
// dot, with the GTIN (or, for Expanded, the GS1 data) as readable text. Its
// data comes from a GS1 data variable: Expanded takes the whole data string,
// the other types a GTIN under AI 01. The size follows from the symbol.
class CGS1DataBar : public GS1Sourced<CMatrixSymbol>
{
public:
    static constexpr int kSymbology = 31;
    static constexpr int kExpanded = 6;
    static constexpr float kDefaultXDimension = 0.015f;
    static QString DefaultData() { return QStringLiteral("0112345678"); }

    CGS1DataBar();
    CGS1DataBar(const CGS1DataBar& other) = default;
    CGS1DataBar& operator=(const CGS1DataBar& other) = default;

    QByteArray className() const override { return QByteArrayLiteral("CGS1DataBar"); }
    void Serialize(platform::Archive& ar) override;
    void WriteTemplate(TemplateWriter& out) const override;

    // The type of a list index 0-5; the two stacked types (2 and 3) turn the
    // readable text off, the others on.
    void SetDataBarType(int index);

    // The generator's text from a copy of the data into EncodedText: "%1"
    // is '#', "%%" is '%'. Expanded takes it as it is; every other type a
    // GTIN of digits after its two-digit AI, padded on the left to 13
    // digits, or 14 whose last is its check digit (then dropped). Non-zero
    // when valid.
    int Encode() override;
    void Rebuild() override;
    // The readable text: for Expanded the variable's (without "%1"), else
    // "(01)" and the 14 digits the symbol carries; empty for a placeholder.
    void LayoutText() override;

    // Printer dots of a module of x inches at dpi: (X x dpi + 49999) /
    // 100000 with X the size in hundred-thousandths of an inch.
    static int ModuleWidthDots(float xInches, int dpi);

    tagDATABARPARAMS Params;
    float XDimension = kDefaultXDimension;
    qint32 SeparatorFactor = 1;
    // Set by each build: 1 when the data made a symbol.
    qint32 SymbolValid = 0;

protected:
    // The symbol made and measured, not drawn, its text not laid out.
    void BuildForCheck() override;

private:
    // The symbol of the data into raster, SymbolValid and the bar height set; false after the
    // placeholder (and its text, outside the check) when it cannot be made.
    bool makeSymbol(DataBarRaster& raster);

    // The readable text of the last symbol, as the generator gave it.
    QString m_symbolText;
};
