#pragma once

#include "barcode/matrix/matrix_symbol.h"
#include "barcode/matrix/pdf417_lib.h"

// The PDF417 element (symbology 24): the data encoded by the PDF417
// generator with the element's parameter block, each module row module
// aspect times as high as a module is wide.
class CPDF417 : public CMatrixSymbol
{
public:
    static constexpr int kSymbology = 24;

    CPDF417();
    CPDF417(const CPDF417& other) = default;
    CPDF417& operator=(const CPDF417& other);

    QByteArray className() const override { return QByteArrayLiteral("CPDF417"); }
    void Serialize(platform::Archive& ar) override;
    void WriteTemplate(TemplateWriter& out) const override;
    void Rebuild() override;

    tagPDF417PARAMS Params;

protected:
    // The symbol made and measured, not drawn.
    void BuildForCheck() override;

private:
    // The symbol of the data in bit rows, columns x rows modules of m dots; false after
    // RenderInvalid when it cannot be made.
    bool makeSymbol(std::vector<unsigned char>& bits, int& columns, int& rows, int& m);
};
