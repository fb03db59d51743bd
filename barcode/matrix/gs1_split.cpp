#include "barcode/matrix/gs1_split.h"

namespace gs1 {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int twoDigits(char a, char b)
{
    return (a - '0') * 10 + (b - '0');
}

// One piece between separators, appended as bracketed element strings.
bool splitPiece(const QByteArray& piece, QByteArray& out)
{
    qsizetype i = 0;
    const qsizetype n = piece.size();
    while (i < n) {
        if (n - i < 2)
            return false;
        const int length = AILength(piece[i], piece[i + 1]);
        if (length == 0 || n - i < length)
            return false;
        const QByteArray ai = piece.mid(i, length);
        for (char c : ai)
            if (!isDigit(c))
                return false;
        i += length;
        const int fixed = PredefinedDataLength(ai);
        const qsizetype take = fixed >= 0 ? qsizetype(fixed) : n - i;
        if (take <= 0 || n - i < take)
            return false;
        const QByteArray data = piece.mid(i, take);
        for (char c : data)
            if (c < 0x20 || c > 0x7E || c == '[' || c == ']')
                return false;
        if (!CheckDigitHolds(ai, data))
            return false;
        out += '[' + ai + ']' + data;
        i += take;
    }
    return true;
}

// Digits of the identifier's data that end in its check digit; 0 for an
// identifier without one.
int checkedDigits(const QByteArray& ai)
{
    static const struct
    {
        const char* ai;
        int digits;
    } kChecked[] = {
        {"00", 18},   {"01", 14},   {"02", 14},   {"253", 13},  {"255", 13},
        {"402", 17},  {"410", 13},  {"411", 13},  {"412", 13},  {"413", 13},
        {"414", 13},  {"415", 13},  {"416", 13},  {"417", 13},  {"8003", 14},
        {"8006", 14}, {"8017", 18}, {"8018", 18}, {"8026", 14},
    };
    for (const auto& c : kChecked)
        if (ai == c.ai)
            return c.digits;
    return 0;
}

} // namespace

bool CheckDigitHolds(const QByteArray& ai, const QByteArray& data)
{
    const int n = checkedDigits(ai);
    if (n == 0)
        return true;
    if (data.size() < n)
        return false;
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        if (!isDigit(data[i]))
            return false;
        // Weight 3 on the digit next to the check digit, then 1, 3, ...
        if (i < n - 1)
            sum += (data[i] - '0') * ((n - 1 - i) % 2 ? 3 : 1);
    }
    return (10 - sum % 10) % 10 == data[n - 1] - '0';
}

int AILength(char a, char b)
{
    if (!isDigit(a) || !isDigit(b))
        return 0;
    const int p = twoDigits(a, b);
    // The length of an identifier follows from its first two digits.
    if (p <= 22 || p == 30 || p == 37 || p >= 90)
        return 2;
    if ((p >= 23 && p <= 29) || (p >= 40 && p <= 42) || p == 71)
        return 3;
    return 4;
}

int PredefinedDataLength(const QByteArray& ai)
{
    if (ai.size() < 2 || !isDigit(ai[0]) || !isDigit(ai[1]))
        return -1;
    const int p = twoDigits(ai[0], ai[1]);
    if (ai.size() != AILength(ai[0], ai[1]))
        return -1;
    switch (p) {
    case 0:
        return 18;
    case 1:
    case 2:
    case 3:
        return 14;
    case 4:
        return 16;
    case 20:
        return 2;
    case 41:
        return 13;
    default:
        break;
    }
    if (p >= 11 && p <= 19)
        return 6;
    if (p >= 31 && p <= 36)
        return 6;
    return -1;
}

bool SplitToBracketed(const QByteArray& text, const QByteArray& separator, QByteArray& bracketed)
{
    bracketed.clear();
    if (separator.isEmpty())
        return false;
    QByteArray out;
    qsizetype from = 0;
    while (from <= text.size()) {
        qsizetype at = text.indexOf(separator, from);
        if (at < 0)
            at = text.size();
        if (!splitPiece(text.mid(from, at - from), out))
            return false;
        from = at + separator.size();
    }
    if (out.isEmpty())
        return false;
    bracketed = out;
    return true;
}

} // namespace gs1
