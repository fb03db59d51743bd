#pragma once

#include "barcode/code128.h"
#include "barcode/matrix/gs1_sourced.h"

// The GS1-128 element (symbology 28): Code 128 with the automatic code-set
// choice and FNC1 first, its data from a GS1 data variable ("%1" for FNC1)
// and its readable text the variable's (each AI in parentheses). Data that
// does not split into application identifiers draws the placeholder.
class CUccEan128 : public GS1Sourced<CCode128Auto>
{
public:
    static constexpr int kSymbology = 28;
    // An SSCC with its check digit.
    static QString DefaultData() { return QStringLiteral("00123456789012345675"); }

    CUccEan128();
    CUccEan128(const CUccEan128&) = default;

    QByteArray className() const override { return QByteArrayLiteral("CUccEan128"); }
    void LayoutText() override;
    // Puts "%1" before the stored data when it is not there, then the Code
    // 128 encoding with the escapes %A, %B, %C and %S translated.
    int Encode() override;
};
