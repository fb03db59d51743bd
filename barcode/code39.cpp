#include "barcode/code39.h"

#include "barcode/linear_pattern.h"

#include <QString>

#include <bit>

namespace {

// One character from its nine elements as the standard's table writes them,
// bar first, 'n' narrow and 'w' wide: element i sets bit i when wide, which
// is the (bar, space) pairing from the low bits up.
constexpr auto elements = linear_pattern::WideBits<quint16, 10>;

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
    for (quint16 e : kElements)
        if (std::popcount(e) != 3 || e >= (1u << 9))
            return false;
    return linear_pattern::AllDifferent(kElements);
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
    QByteArray data;
    if (!StartEncoding(data))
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
            return RefuseCharacter(data, i);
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
    // A narrow inter-character gap.
    linear_pattern::AppendTwoWidthText(Pattern, EncodedText, CharValue, kElements, 9, char(4));
}
