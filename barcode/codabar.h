#pragma once

#include "barcode/barcode.h"

#include <QByteArray>

#include <array>

// Codabar: 16 data characters between start and stop characters A to D that
// the user types, two element widths and a wide gap after every character.
class CCodabar : public CBarcode
{
public:
    static constexpr int kCharCount = 20;
    // The characters in table order; the last four are start and stop.
    static constexpr char kCharacters[] = "0123456789-$:/.+ABCD";

    // The seven elements of every character, bar first, element i wide when
    // bit i is set (the gap after the character is always wide).
    static const std::array<quint8, kCharCount>& ElementTable();
    // The position of a character (upper case) in kCharacters, -1 for any
    // other.
    static int CharValue(char c);

    CCodabar();
    CCodabar(const CCodabar&) = default;
    CCodabar& operator=(const CCodabar&) = default;

    QByteArray className() const override { return QByteArrayLiteral("CCodabar"); }
    // Valid when the data, upper-cased, begins and ends with one of A to D
    // and holds only data characters between them.
    int Encode() override;
    void BuildPattern() override;

protected:
    // The bars are the base's: the check encodes without drawing.
    void BuildForCheck() override { EncodeWithoutDrawing(); }
};
