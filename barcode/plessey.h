#pragma once

#include "barcode/barcode.h"

#include <QByteArray>

#include <utility>

// Plessey: hexadecimal digits, each four bits least significant first, and
// two 4-bit check values from the Plessey cyclic check.
class CPlessey : public CBarcode
{
public:
    CPlessey();
    CPlessey(const CPlessey&) = default;
    CPlessey& operator=(const CPlessey&) = default;

    // The two check values of data values 0-15.
    static std::pair<int, int> CheckValues(const QByteArray& values);

    QByteArray className() const override { return QByteArrayLiteral("CPlessey"); }
    int Encode() override;
    void BuildPattern() override;

protected:
    // The bars are the base's: the check encodes without drawing.
    void BuildForCheck() override { EncodeWithoutDrawing(); }
};

// MSI (Modified Plessey): decimal digits, each four bits most significant
// first, and two optional modulo-10 check digits.
class CMsi : public CBarcode
{
public:
    CMsi();
    CMsi(const CMsi&) = default;
    CMsi& operator=(const CMsi&) = default;

    // The Luhn modulo-10 check digit of decimal digits.
    static int Luhn(const QByteArray& digits);

    QByteArray className() const override { return QByteArrayLiteral("CMsi"); }
    int Encode() override;
    void BuildPattern() override;

protected:
    // The bars are the base's: the check encodes without drawing.
    void BuildForCheck() override { EncodeWithoutDrawing(); }
};
