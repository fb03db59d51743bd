#pragma once

#include "barcode/barcode.h"

#include <QByteArray>

#include <array>

// Telepen: the 128 ASCII characters between the start character '_' and the
// stop character 'z', and a modulo-127 check character. Data escapes
// ("%%", "%Dnnn", "%Hhh") give any byte; its top bit is cleared.
class CTelepen : public CBarcode
{
public:
    static constexpr char kStart = '_';
    static constexpr char kStop = 'z';
    static constexpr char kDle = 16;

    // A character's elements, bar first: the count and a word whose bit i
    // is set when element i is wide.
    struct Entry
    {
        quint8 count;
        quint16 wide;
    };
    static const std::array<Entry, 128>& ElementTable();

    CTelepen();
    CTelepen(const CTelepen&) = default;
    CTelepen& operator=(const CTelepen&) = default;

    QByteArray className() const override { return QByteArrayLiteral("CTelepen"); }
    int Encode() override;
    void BuildPattern() override;

protected:
    // The bars are the base's: the check encodes without drawing.
    void BuildForCheck() override { EncodeWithoutDrawing(); }

    // The check character and the stop after the start and symbol
    // characters summing to sum.
    void Finish(int sum);
};

// Telepen numeric: digit pairs as one symbol character each (a pair ending
// in "X" for a digit unknown), control bytes 0-15 and 127 as they are, and
// full ASCII after a DLE.
class CTelepenNumeric : public CTelepen
{
public:
    CTelepenNumeric();
    CTelepenNumeric(const CTelepenNumeric&) = default;
    CTelepenNumeric& operator=(const CTelepenNumeric&) = default;

    QByteArray className() const override { return QByteArrayLiteral("CTelepenNumeric"); }
    int Encode() override;
};
