#pragma once

#include "barcode/matrix/datamatrix_lib.h"
#include "barcode/matrix/gs1_sourced.h"
#include "barcode/matrix/matrix_symbol.h"

// The Data Matrix element (symbology 27): the data encoded by the Data
// Matrix generator with the element's parameter block and drawn module by
// module, each module x-dimension (hundredths of a mil) wide and high.
class CDataMatrix : public CMatrixSymbol
{
public:
    static constexpr int kSymbology = 27;
    static constexpr qint32 kDefaultXDimension = 2000;
    // The eleven-line sample of a new element (shared with PDF417).
    static QString DefaultSampleText();

    CDataMatrix();
    CDataMatrix(const CDataMatrix& other) = default;
    CDataMatrix& operator=(const CDataMatrix& other);

    QByteArray className() const override { return QByteArrayLiteral("CDataMatrix"); }
    void Serialize(platform::Archive& ar) override;
    void WriteTemplate(TemplateWriter& out) const override;
    void Rebuild() override;
    // Data Matrix data needs no preparation: always valid.
    int Encode() override { return 1; }

    tagDATAMATRIXPARAMS Params;
    qint32 XDimension = kDefaultXDimension;

protected:
    // The members' defaults without a build, for derived classes.
    struct NoBuild
    {
    };
    explicit CDataMatrix(NoBuild);
    // The symbol made and measured, not drawn.
    void BuildForCheck() override;

private:
    // The symbol of the data in bit rows, columns x rows modules of m dots; false after
    // RenderInvalid when it cannot be made.
    bool makeSymbol(std::vector<unsigned char>& bits, int& columns, int& rows, int& m);
};

// The GS1 Data Matrix element (symbology 30): its data comes from a GS1 data
// variable with FNC1 written "%1", which becomes the generator's "~1".
class CGS1DMatrix : public GS1Sourced<CDataMatrix>
{
public:
    static constexpr int kSymbology = 30;
    // An SSCC with its check digit.
    static QString DefaultData() { return QStringLiteral("00123456789012345675"); }

    CGS1DMatrix();
    CGS1DMatrix(const CGS1DMatrix& other) = default;

    QByteArray className() const override { return QByteArrayLiteral("CGS1DMatrix"); }
    // Marks FNC1 for the generator in the stored data: every "%1" that is
    // not the second half of a "%%" becomes "~1", and "~1" leads.
    int Encode() override;
};
