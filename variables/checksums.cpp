/*
 * Computes check characters over byte strings, with CalcCheckCharacters choosing the routine by
 * algorithm number. Most routines reduce a weighted sum to one character, while CalcXorCheck runs
 * a division over four-bit values and gives two. The price routines first normalise their input
 * through lastDigits, so they always return a digit; some of the others return an empty array for
 * input they reject. No state is kept between calls.
 */
#include "checksums.h"

#include "variables/script_text.h"

#include <string>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

QByteArray digit(int d)
{
    return QByteArray(1, char('0' + d));
}

// The last count digits of data (other bytes dropped), zero-filled on the left.
QByteArray lastDigits(const QByteArray& data, int count)
{
    // For count 4, "12.5" becomes "0125" and an empty input "0000", so callers can index all count
    // positions.
    QByteArray digits;
    for (char c : data)
        if (isDigit(c))
            digits += c;
    if (digits.size() >= count)
        return digits.right(count);
    return QByteArray(count - digits.size(), '0') + digits;
}

// GS1 weighting factors on one digit.
int times2minus(int d)
{
    // Tens digit of the product subtracted from its units digit, modulo 10; the added 10 keeps the
    // result from going negative. For 5 the product is 10, giving 0 - 1 + 10 = 9.
    return (2 * d % 10 - 2 * d / 10 + 10) % 10;
}
int times3(int d)
{
    return 3 * d % 10;
}
int times5plus(int d)
{
    return (5 * d % 10 + 5 * d / 10) % 10;
}
int times5minus(int d)
{
    return (5 * d % 10 - 5 * d / 10 + 10) % 10;
}

} // namespace

QByteArray CalcCode39Check(const QByteArray& data)
{
    static constexpr char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
    if (data.isEmpty())
        return {};
    const unsigned char* upper = script::CaseTable::current().upper;
    // A leading '*' is skipped and the next one ends the data, so "*AB*" sums 10 + 11 = 21 and
    // gives 'L'.
    qsizetype i = data.at(0) == '*' ? 1 : 0;
    int sum = 0;
    for (; i < data.size(); ++i) {
        const char c = char(upper[static_cast<unsigned char>(data.at(i))]);
        if (c == '*')
            break;
        // The length 43 keeps the string's terminating zero out of the search. The position found
        // is the character's value.
        const char* at = c ? std::char_traits<char>::find(alphabet, 43, c) : nullptr;
        if (!at)
            return {};
        sum = (sum + int(at - alphabet)) % 43;
    }
    return QByteArray(1, alphabet[sum]);
}

QByteArray CalcGS1CheckDigit(const QByteArray& data)
{
    int sum = 0;
    int weight = 3;
    bool any = false;
    for (qsizetype i = data.size() - 1; i >= 0; --i) {
        const char c = data.at(i);
        if (c == ' ')
            continue;
        if (!isDigit(c))
            return {};
        sum += weight * (c - '0');
        // Switches between 3 and 1. A skipped space does not reach this line, so it leaves the
        // weighting of the digits unchanged.
        weight = 4 - weight;
        any = true;
    }
    if (!any)
        return {};
    // "12" sums 2 * 3 + 1 * 1 = 7 and gives 3. The outer modulo turns 10 into 0 when the sum is
    // already a multiple of ten.
    return digit((10 - sum % 10) % 10);
}

QByteArray CalcMod10Check(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    // A leading zero makes the length even, so the last byte always gets weight 3: "123" is summed
    // as "0123", 0 + 3 + 2 + 9 = 14, and gives 6.
    const QByteArray s = data.size() % 2 ? QByteArray(1, '0') + data : data;
    int sum = 0;
    for (qsizetype i = 0; i + 1 < s.size(); i += 2) {
        sum += static_cast<signed char>(s.at(i)) - 48;
        sum += 3 * (static_cast<signed char>(s.at(i + 1)) - 48);
        // Bytes below '0' can make the sum negative, but it stays between -9 and 9 here, so 10 -
        // sum is positive and the result is still a digit.
        sum %= 10;
    }
    return digit((10 - sum) % 10);
}

QByteArray CalcDigitSumCheck(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    int sum = 0;
    for (char c : data) {
        if (c == ' ')
            continue;
        if (!isDigit(c))
            return {};
        sum += c - '0';
    }
    // Data of spaces alone gives "0" here, whereas CalcGS1CheckDigit returns an empty array for
    // it.
    return digit((10 - sum % 10) % 10);
}

QByteArray CalcPrice4Check(const QByteArray& data)
{
    const QByteArray d = lastDigits(data, 4);
    // "1234" gives 2 + 4 + 9 + 8 = 23, and 23 * 3 = 69 leaves 9.
    const int sum = times2minus(d[0] - '0') + times2minus(d[1] - '0') + times3(d[2] - '0') +
                    times5minus(d[3] - '0');
    return digit(sum * 3 % 10);
}

QByteArray CalcPrice5Check(const QByteArray& data)
{
    // Inverse of times5minus: the entry at index r is the digit that times5minus maps to r, for
    // example 8 at index 6.
    static constexpr int inverse5minus[10] = {0, 9, 7, 5, 3, 1, 8, 6, 4, 2};
    const QByteArray d = lastDigits(data, 5);
    const int sum = times5plus(d[0] - '0') + times2minus(d[1] - '0') + times5minus(d[2] - '0') +
                    times5plus(d[3] - '0') + times2minus(d[4] - '0');
    // Picks the digit whose times5minus weight brings the sum to a multiple of ten. "12345" sums 5
    // + 4 + 4 + 2 + 9 = 24, needs 6 more, and so gives 8.
    return digit(inverse5minus[(10 - sum % 10) % 10]);
}

QByteArray CalcXorCheck(const QByteArray& data)
{
    const qsizetype n = data.size();
    // The two extra zero cells take the remainder; they also keep N[j + 2] inside the array for
    // the last input nibble.
    QByteArray nibbles(n + 2, '\0');
    const unsigned char* upper = script::CaseTable::current().upper;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = char(upper[static_cast<unsigned char>(data.at(i))]);
        int v;
        if (isDigit(c))
            v = c - '0';
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c == 'X')
            v = 10;
        else
            return {};
        nibbles[i] = char(v);
    }
    char* N = nibbles.data();
    for (qsizetype j = 0; j < n; ++j) {
        // The bits are tested from low to high, and the order matters: each step also flips higher
        // bits of N[j], which the following tests then see. "1" turns N[0] into 15 and then 3,
        // leaving 7 and 3 in the next cells, so the result is "73".
        if (N[j] & 1) {
            N[j] ^= 14;
            N[j + 1] ^= 2;
            N[j + 2] ^= 1;
        }
        if (N[j] & 2) {
            N[j] ^= 12;
            N[j + 1] ^= 5;
            N[j + 2] ^= 2;
        }
        if (N[j] & 4) {
            N[j] ^= 8;
            N[j + 1] ^= 11;
            N[j + 2] ^= 4;
        }
        if (N[j] & 8) {
            N[j + 1] ^= 7;
            N[j + 2] ^= 9;
        }
    }
    static constexpr char hex[] = "0123456789ABCDEF";
    QByteArray result(2, '0');
    result[0] = hex[int(N[n])];
    result[1] = hex[int(N[n + 1])];
    return result;
}

QByteArray CalcCheckCharacters(int algorithm, const QByteArray& data)
{
    switch (algorithm) {
    case 0:
        return CalcCode39Check(data);
    case 1:
    case 3:
        return CalcGS1CheckDigit(data);
    case 2:
        return CalcMod10Check(data);
    case 4:
        return CalcDigitSumCheck(data);
    case 5:
        return CalcPrice4Check(data);
    case 6:
        return CalcPrice5Check(data);
    case 7:
        return CalcXorCheck(data);
    default:
        return {};
    }
}
