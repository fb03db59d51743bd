#include "barcode/code39.h"

#include "barcode/linear_pattern.h"

#include <QString>

#include <bit>

namespace {

// One character from its nine elements as the standard's table writes them,
// bar first, 'n' narrow and 'w' wide: element i sets bit i when wide, which
// is the (bar, space) pairing from the low bits up.
constexpr quint16 elements(const char (&e)[10])
{
    quint16 word = 0;
    for (int i = 0; i < 9; ++i)
        if (e[i] == 'w')
            word = quint16(word | (1u << i));
    return word;
}

// The character table of ISO/IEC 16388 in value order.
constexpr std::array<quint16, CCode39::kCharCount> kElements = {
    elements("nnnwwnwnn"), elements("wnnwnnnnw"),
    elements("nnwwnnnnw"), elements("wnwwnnnnn"), // 0-3
    elements("nnnwwnnnw"), elements("wnnwwnnnn"),
    elements("nnwwwnnnn"), elements("nnnwnnwnw"), // 4-7
    elements("wnnwnnwnn"), elements("nnwwnnwnn"),
    elements("wnnnnwnnw"), elements("nnwnnwnnw"), // 8-B
    elements("wnwnnwnnn"), elements("nnnnwwnnw"),
    elements("wnnnwwnnn"), elements("nnwnwwnnn"), // C-F
    elements("nnnnnwwnw"), elements("wnnnnwwnn"),
    elements("nnwnnwwnn"), elements("nnnnwwwnn"), // G-J
    elements("wnnnnnnww"), elements("nnwnnnnww"),
    elements("wnwnnnnwn"), elements("nnnnwnnww"), // K-N
    elements("wnnnwnnwn"), elements("nnwnwnnwn"),
    elements("nnnnnnwww"), elements("wnnnnnwwn"), // O-R
    elements("nnwnnnwwn"), elements("nnnnwnwwn"),
    elements("wwnnnnnnw"), elements("nwwnnnnnw"), // S-V
    elements("wwwnnnnnn"), elements("nwnnwnnnw"),
    elements("wwnnwnnnn"), elements("nwwnwnnnn"), // W-Z
    elements("nwnnnnwnw"), elements("wwnnnnwnn"),
    elements("nwwnnnwnn"), elements("nwnwnwnnn"), // - . sp $
    elements("nwnwnnnwn"), elements("nwnnnwnwn"),
    elements("nnnwnwnwn"), elements("nwnnwnwnn"), // / + % *
};

// Every character has three wide elements out of nine, and no two are
// alike, which catches a mistyped entry.
constexpr bool wellFormed()
{
    for (size_t i = 0; i < kElements.size(); ++i) {
        if (std::popcount(kElements[i]) != 3 || kElements[i] >= (1u << 9))
            return false;
        for (size_t j = 0; j < i; ++j)
            if (kElements[i] == kElements[j])
                return false;
    }
    return true;
}
static_assert(wellFormed());

} // namespace

const std::array<quint16, CCode39::kCharCount>& CCode39::ElementTable()
{
    return kElements;
}

int CCode39::CharValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    for (int v = 36; v < kCharCount; ++v)
        if (kCharacters[v] == c)
            return v;
    return -1;
}

CCode39::CCode39()
{
    InitSymbology(0, QStringLiteral("CODE39"), 1, 1, 1);
}

int CCode39::Encode()
{
    EncodedText.clear();
    DataWithoutCheck.clear();
    CheckChars.clear();
    HumanText.clear();
    QByteArray data;
    if (!GetDataBytes(data))
        return 0;
    // The user may type the start and stop characters around the data; a
    // '*' anywhere else cannot be data and is refused rather than dropping
    // what follows it.
    qsizetype from = 0, to = data.size();
    if (to > from && data[from] == '*')
        ++from;
    if (to > from && data[to - 1] == '*')
        --to;
    QByteArray encoded("*");
    int sum = 0;
    for (qsizetype i = from; i < to; ++i) {
        const char c = linear_pattern::Upper(data[i]);
        const int v = CharValue(c);
        if (v < 0 || v == kStartStop)
            return 0;
        encoded += c;
        DataWithoutCheck += c;
        sum = (sum + v) % 43;
    }
    QByteArray human = encoded;
    const char check = kCharacters[sum];
    if (GenerateCheck) {
        encoded += check;
        if (ShowCheck)
            human += check;
    }
    CheckChars = QByteArray(1, check);
    encoded += '*';
    human += '*';
    EncodedText = encoded;
    HumanText = QString::fromLatin1(human);
    return 1;
}

void CCode39::BuildPattern()
{
    Pattern.clear();
    Pattern.reserve(EncodedText.size() * 10);
    for (char c : std::as_const(EncodedText)) {
        const int v = CharValue(c);
        if (v < 0)
            continue;
        linear_pattern::AppendTwoWidth(Pattern, kElements[size_t(v)], 9);
        // The inter-character gap.
        Pattern += char(4);
    }
}
