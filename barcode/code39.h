#pragma once

#include "barcode/barcode.h"

#include <QByteArray>

#include <array>

// Code 39 (ISO/IEC 16388): 43 data characters between '*' start and stop
// characters, an optional modulo-43 check character, two element widths and
// a narrow gap after every character.
class CCode39 : public CBarcode
{
public:
    // Values 0 to 42 and the start/stop character '*' (43).
    static constexpr int kCharCount = 44;
    static constexpr int kStartStop = 43;
    // The characters in value order: the check character of value v is
    // kCharacters[v].
    static constexpr char kCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";

    // The nine elements of every value, bar first, as five (bar wide, space
    // wide) bit pairs from the low bits up; the fifth space is the gap after
    // the character and always narrow.
    static const std::array<quint16, kCharCount>& ElementTable();
    // The value of a character of the set (upper case), -1 for any other.
    static int CharValue(char c);

    CCode39();
    CCode39(const CCode39&) = default;
    CCode39& operator=(const CCode39&) = default;

    QByteArray className() const override { return QByteArrayLiteral("CCode39"); }
    int Encode() override;
    void BuildPattern() override;

protected:
    // The bars are the base's: the check encodes without drawing.
    void BuildForCheck() override { EncodeWithoutDrawing(); }
};
