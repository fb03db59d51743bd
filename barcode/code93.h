#pragma once

#include "barcode/barcode.h"

#include <QByteArray>

#include <array>

// Code 93 (AIM USS-93): 43 data characters, the two check characters C and
// K (always present, never shown), symbol characters of 9 modules between
// the start and stop characters, and the termination bar.
class CCode93 : public CBarcode
{
public:
    // Symbol values 0 to 46: the 43 data characters, '%' and the four shift
    // characters (42 to 46 occur only as check characters).
    static constexpr int kValueCount = 47;
    static constexpr int kDataValues = 42;
    static constexpr int kModules = 9;
    // The six elements of a symbol value, bar first, two bits each from the
    // low bits up, each the width in modules less one.
    static const std::array<quint16, kValueCount>& WidthTable();
    // The entry of the start and of the stop character (the same elements).
    static quint16 StartStopEntry();
    // The data value of a character of the set (upper case), -1 for any other.
    static int CharValue(char c);

    CCode93();
    CCode93(const CCode93&) = default;
    CCode93& operator=(const CCode93&) = default;

    QByteArray className() const override { return QByteArrayLiteral("CCode93"); }
    int Encode() override;
    void BuildPattern() override;

protected:
    // The bars are the base's: the check encodes without drawing.
    void BuildForCheck() override { EncodeWithoutDrawing(); }
};
