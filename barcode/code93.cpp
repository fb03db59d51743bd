#include "barcode/code93.h"

#include "barcode/linear_pattern.h"

#include <QString>

namespace {

// One symbol character from its six element widths in modules, written as
// the standard's table writes them (bar, space, bar, space, bar, space).
constexpr quint16 widths(const char (&w)[7])
{
    quint16 word = 0;
    for (int i = 0; i < 6; ++i)
        word = quint16(word | ((w[i] - '1') << (2 * i)));
    return word;
}

// The symbol character table of AIM USS-93, values 0 to 46: the digits, the
// letters, - . space $ / +, then the four shift characters ($) (%) (/) (+)
// after '%' (42).
constexpr std::array<quint16, CCode93::kValueCount> kWidths = {
    widths("131112"), widths("111213"), widths("111312"), widths("111411"), // 0-3
    widths("121113"), widths("121212"), widths("121311"), widths("111114"), // 4-7
    widths("131211"), widths("141111"), widths("211113"), widths("211212"), // 8-B
    widths("211311"), widths("221112"), widths("221211"), widths("231111"), // C-F
    widths("112113"), widths("112212"), widths("112311"), widths("122112"), // G-J
    widths("132111"), widths("111123"), widths("111222"), widths("111321"), // K-N
    widths("121122"), widths("131121"), widths("212112"), widths("212211"), // O-R
    widths("211122"), widths("211221"), widths("221121"), widths("222111"), // S-V
    widths("112122"), widths("112221"), widths("122121"), widths("123111"), // W-Z
    widths("121131"), widths("311112"), widths("311211"), widths("321111"), // - . sp $
    widths("112131"), widths("113121"), widths("211131"), widths("121221"), // / + % ($)
    widths("312111"), widths("311121"), widths("122211"),                   // (%) (/) (+)
};

constexpr quint16 kStartStop = widths("111141");

// Every symbol character is 9 modules long and unlike every other and the
// start, which catches a mistyped entry.
constexpr bool wellFormed()
{
    for (size_t i = 0; i < kWidths.size(); ++i) {
        int modules = 0;
        for (int e = 0; e < 6; ++e)
            modules += ((kWidths[i] >> (2 * e)) & 3) + 1;
        if (modules != CCode93::kModules || kWidths[i] == kStartStop)
            return false;
    }
    return linear_pattern::AllDifferent(kWidths);
}
static_assert(wellFormed());

// The weighted sum modulo 47 of values, weights 1 to maxWeight from the last
// value backwards, starting again at 1 after maxWeight.
int checkValue(const QByteArray& values, int maxWeight)
{
    int sum = 0;
    int weight = 1;
    for (qsizetype i = values.size() - 1; i >= 0; --i) {
        sum = (sum + weight * static_cast<unsigned char>(values[i])) % 47;
        weight = weight == maxWeight ? 1 : weight + 1;
    }
    return sum;
}

} // namespace

const std::array<quint16, CCode93::kValueCount>& CCode93::WidthTable()
{
    return kWidths;
}

quint16 CCode93::StartStopEntry()
{
    return kStartStop;
}

int CCode93::CharValue(char c)
{
    static constexpr char kCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+";
    for (int v = 0; v < kDataValues; ++v)
        if (kCharacters[v] == c)
            return v;
    return -1;
}

CCode93::CCode93()
{
    InitSymbology(2, QStringLiteral("CODE93"), 1, 1, 0);
}

int CCode93::Encode()
{
    QByteArray data;
    if (!StartEncoding(data))
        return 0;
    QByteArray values, text;
    qsizetype failedAt = 0;
    if (!linear_pattern::ReadValues(data, CharValue, values, text, &failedAt))
        return RefuseCharacter(data, failedAt);
    const char c = char(checkValue(values, 20));
    values += c;
    const char k = char(checkValue(values, 15));
    values += k;
    EncodedText = values;
    DataWithoutCheck = text;
    CheckChars = QByteArray() + c + k;
    HumanText = QString::fromLatin1(text);
    return 1;
}

void CCode93::BuildPattern()
{
    Pattern.clear();
    Pattern.reserve(EncodedText.size() * 6 + 13);
    auto append = [this](quint16 word) { linear_pattern::AppendModular(Pattern, word, 6); };
    append(kStartStop);
    for (char v : std::as_const(EncodedText)) {
        const int value = static_cast<unsigned char>(v);
        if (value < kValueCount)
            append(kWidths[size_t(value)]);
    }
    append(kStartStop);
    // The termination bar.
    Pattern += char(0);
}
