/*
 * Encodes Plessey and MSI, where each bit becomes a bar and a space. Both Encode methods leave
 * numeric values, not characters, in EncodedText, and BuildPattern spells out four bits of each
 * between a fixed start and stop. They share appendBit but take the bits in opposite orders, and
 * only MSI makes its check digits in the bars optional.
 */
#include "barcode/plessey.h"

#include "barcode/linear_pattern.h"

#include <QString>

#include <vector>

namespace {

// Lower-case letters give -1 here, as any other character outside the set does.
int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // "X" stands for ten where a code is read out as written.
    if (c == 'X')
        return 10;
    return -1;
}

// A 1 bit as a wide bar and narrow space, a 0 bit as a narrow bar and wide
// space.
void appendBit(QByteArray& pattern, bool one)
{
    pattern += one ? char(2) : char(0);
    pattern += one ? char(4) : char(6);
}

} // namespace

// --- Plessey ---

CPlessey::CPlessey()
{
    InitSymbology(19, QStringLiteral("123456"), 1, 1, 0);
}

// Divides the data bits by the generator modulo 2 and returns the eight-bit remainder as two
// values, least significant bit first. The single value 1 gives the bits 1000, leaves the
// remainder 1110 1100 and so returns 7 and 3.
std::pair<int, int> CPlessey::CheckValues(const QByteArray& values)
{
    // x^8 + x^7 + x^6 + x^5 + x^3 + 1, the highest power first.
    static constexpr char kGenerator[9] = {1, 1, 1, 1, 0, 1, 0, 0, 1};
    std::vector<char> bits;
    bits.reserve(size_t(values.size()) * 4 + 8);
    for (char v : values)
        for (int b = 0; b < 4; ++b)
            bits.push_back(char((v >> b) & 1));
    const size_t dataBits = bits.size();
    // The eight added zeros take the remainder and keep i + g in range for the last data bit.
    bits.resize(dataBits + 8, 0);
    for (size_t i = 0; i < dataBits; ++i)
        if (bits[i])
            for (size_t g = 0; g < 9; ++g)
                bits[i + g] ^= kGenerator[g];
    int first = 0, second = 0;
    for (int b = 0; b < 4; ++b) {
        first |= bits[dataBits + size_t(b)] << b;
        second |= bits[dataBits + 4 + size_t(b)] << b;
    }
    return {first, second};
}

int CPlessey::Encode()
{
    QByteArray data;
    if (!StartEncoding(data))
        return 0;
    QByteArray values, text;
    qsizetype failedAt = 0;
    if (!linear_pattern::ReadValues(data, hexDigitValue, values, text, &failedAt))
        return RefuseCharacter(data, failedAt);
    const auto [first, second] = CheckValues(values);
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The check values are appended after CheckValues has run, so they do not enter their own
    // calculation. They are always in the bars, while the readable text shows the data alone.
    values += char(first);
    values += char(second);
    EncodedText = values;
    DataWithoutCheck = text;
    CheckChars = QByteArray() + kHex[first] + kHex[second];
    HumanText = QString::fromLatin1(text);
    return 1;
}

void CPlessey::BuildPattern()
{
    Pattern.clear();
    Pattern.reserve(EncodedText.size() * 8 + 17);
    // The length is given because the pattern contains zero bytes, which would otherwise end the
    // string early.
    Pattern += QByteArray("\x02\x04\x02\x04\x00\x06\x02\x04", 8);
    // The bits go out least significant first, the same order in which CheckValues divides them.
    for (char v : std::as_const(EncodedText))
        for (int b = 0; b < 4; ++b)
            appendBit(Pattern, (v >> b) & 1);
    Pattern += QByteArray("\x03\x06\x00\x06\x00\x04\x02\x04\x02", 9);
}

// --- MSI ---

CMsi::CMsi()
{
    InitSymbology(20, QStringLiteral("123456"), 1, 1, 1);
}

// For 123456 the sum from the right is 3 + 5 + 8 + 3 + 4 + 1 = 24, so the digit is 6; a doubled 6
// counts as 12 - 9 = 3.
int CMsi::Luhn(const QByteArray& digits)
{
    // Double every second digit from the last one backwards.
    int sum = 0;
    bool twice = true;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        int d = digits[i] - '0';
        if (twice)
            d = d * 2 > 9 ? d * 2 - 9 : d * 2;
        sum += d;
        twice = !twice;
    }
    // The outer modulo turns 10 into 0 when the sum is a multiple of ten.
    return (10 - sum % 10) % 10;
}

int CMsi::Encode()
{
    QByteArray data;
    if (!StartEncoding(data))
        return 0;
    QByteArray values;
    values.reserve(data.size() + 2);
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c < '0' || c > '9')
            return RefuseCharacter(data, i);
        values += char(c - '0');
    }
    // Modulo 10/10: a Luhn digit over the data, then one over the data and
    // the first, as other MSI readers and printers check it.
    const int c1 = Luhn(data);
    const int c2 = Luhn(data + char('0' + c1));
    DataWithoutCheck = data;
    // CheckChars is filled even when GenerateCheck is off; that setting decides only whether the
    // digits enter the bars, and ShowCheck counts only with it on.
    CheckChars = QByteArray() + char('0' + c1) + char('0' + c2);
    QByteArray text = data;
    if (GenerateCheck) {
        values += char(c1);
        values += char(c2);
        if (ShowCheck)
            text += CheckChars;
    }
    EncodedText = values;
    HumanText = QString::fromLatin1(text);
    return 1;
}

void CMsi::BuildPattern()
{
    Pattern.clear();
    // Eight elements for each value, two for the start and three for the stop.
    Pattern.reserve(EncodedText.size() * 8 + 5);
    Pattern += QByteArray("\x02\x04", 2);
    for (char v : std::as_const(EncodedText))
        for (int b = 3; b >= 0; --b)
            appendBit(Pattern, (v >> b) & 1);
    Pattern += QByteArray("\x00\x06\x00", 3);
}
