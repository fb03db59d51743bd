#include "barcode/codabar.h"

#include "barcode/linear_pattern.h"

#include <QCoreApplication>
#include <QString>

#include <bit>

namespace {

// One character from its seven elements, bar first, 'n' narrow, 'w' wide.
constexpr auto elements = linear_pattern::WideBits<quint8, 8>;

// The Codabar character table in the order of CCodabar::kCharacters.
constexpr std::array<quint8, CCodabar::kCharCount> kElements = {
    elements("nnnnnww"), elements("nnnnwwn"), elements("nnnwnnw"), elements("wwnnnnn"), // 0-3
    elements("nnwnnwn"), elements("wnnnnwn"), elements("nwnnnnw"), elements("nwnnwnn"), // 4-7
    elements("nwwnnnn"), elements("wnnwnnn"), elements("nnnwwnn"), elements("nnwwnnn"), // 8 9 - $
    elements("wnnnwnw"), elements("wnwnnnw"), elements("wnwnwnn"), elements("nnwnwnw"), // : / . +
    elements("nnwwnwn"), elements("nwnwnnw"), elements("nnnwnww"), elements("nnnwwwn"), // A-D
};

// Two wide elements in the digits and - $, three in the rest; no two alike.
constexpr bool wellFormed()
{
    for (size_t i = 0; i < kElements.size(); ++i)
        if (std::popcount(kElements[i]) != (i < 12 ? 2 : 3))
            return false;
    return linear_pattern::AllDifferent(kElements);
}
static_assert(wellFormed());

bool isStartStop(int value)
{
    return value >= 16;
}

} // namespace

const std::array<quint8, CCodabar::kCharCount>& CCodabar::ElementTable()
{
    return kElements;
}

int CCodabar::CharValue(char c)
{
    for (int v = 0; v < kCharCount; ++v)
        if (kCharacters[v] == c)
            return v;
    return -1;
}

CCodabar::CCodabar()
{
    InitSymbology(14, QStringLiteral("A12345D"), 0, 1, 0);
}

int CCodabar::Encode()
{
    QByteArray data;
    if (!StartEncoding(data))
        return 0;
    if (data.size() < 2)
        return Refuse(QCoreApplication::translate(
            "CBarcode", "Codabar takes a start and a stop character (A to D) around the data"));
    QByteArray text;
    text.reserve(data.size());
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = linear_pattern::Upper(data[i]);
        const int v = CharValue(c);
        // A reader finds the symbol by its start and stop characters, so
        // they must stand at the ends and nowhere else.
        const bool end = i == 0 || i == data.size() - 1;
        if (v < 0 || isStartStop(v) != end)
            return v < 0 ? RefuseCharacter(data, i)
                   : end
                       ? Refuse(QCoreApplication::translate(
                             "CBarcode",
                             "Codabar takes a start and a stop character (A to D) around the data"))
                       : Refuse(QCoreApplication::translate(
                                    "CBarcode", "the start or stop character \"%1\" at position "
                                                "%2 stands inside the data")
                                    .arg(QString(QLatin1Char(c)), QString::number(i + 1)));
        text += c;
    }
    EncodedText = text;
    DataWithoutCheck = text;
    HumanText = QString::fromLatin1(text);
    return 1;
}

void CCodabar::BuildPattern()
{
    Pattern.clear();
    // A wide inter-character gap.
    linear_pattern::AppendTwoWidthText(Pattern, EncodedText, CharValue, kElements, 7, char(6));
}
