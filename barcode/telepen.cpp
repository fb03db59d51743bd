#include "barcode/telepen.h"

#include "barcode/linear_pattern.h"

#include <QCoreApplication>
#include <QString>

namespace {

// A character's elements from its bits with even parity in the top bit,
// least significant first, each bit two modules: a 1 is a narrow bar and
// narrow space; the 0 bits pair up in order, two adjacent ones a wide bar
// and narrow space, a pair around a single 1 a wide bar and wide space,
// and a pair around more 1s a narrow bar and wide space at each end with
// narrow pairs for the 1s between.
constexpr CTelepen::Entry entry(int c)
{
    int ones = 0;
    for (int b = 0; b < 7; ++b)
        ones += (c >> b) & 1;
    const int byte = c | ((ones & 1) << 7);
    CTelepen::Entry e{0, 0};
    auto add = [&e](bool barWide, bool spaceWide) {
        e.wide = quint16(e.wide | (barWide << e.count) | (spaceWide << (e.count + 1)));
        e.count = quint8(e.count + 2);
    };
    int b = 0;
    while (b < 8) {
        if ((byte >> b) & 1) {
            add(false, false);
            ++b;
            continue;
        }
        int next = b + 1;
        while (next < 8 && ((byte >> next) & 1))
            ++next;
        const int between = next - b - 1;
        if (between == 0) {
            add(true, false);
        } else if (between == 1) {
            add(true, true);
        } else {
            add(false, true);
            for (int k = 0; k < between - 2; ++k)
                add(false, false);
            add(false, true);
        }
        b = next + 1;
    }
    return e;
}

constexpr std::array<CTelepen::Entry, 128> makeTable()
{
    std::array<CTelepen::Entry, 128> t{};
    for (int c = 0; c < 128; ++c)
        t[size_t(c)] = entry(c);
    return t;
}

constexpr std::array<CTelepen::Entry, 128> kTable = makeTable();

// 16 modules per character with wide elements of three; the start ends in
// a wide bar and wide space.
constexpr bool wellFormed()
{
    for (const CTelepen::Entry& e : kTable) {
        int modules = 0;
        for (int i = 0; i < e.count; ++i)
            modules += (e.wide >> i) & 1 ? 3 : 1;
        if (modules != 16)
            return false;
    }
    const CTelepen::Entry start = kTable[size_t(CTelepen::kStart)];
    return start.count == 12 && start.wide == 0xC00;
}
static_assert(wellFormed());

bool shown(unsigned char b)
{
    return b >= 20 && b <= 126;
}

} // namespace

const std::array<CTelepen::Entry, 128>& CTelepen::ElementTable()
{
    return kTable;
}

CTelepen::CTelepen()
{
    InitSymbology(21, QStringLiteral("Telepen"), 1, 1, 0);
}

void CTelepen::Finish(int sum)
{
    const char check = char((127 - sum % 127) % 127);
    EncodedText += check;
    EncodedText += kStop;
    CheckChars = QByteArray(1, check);
}

int CTelepen::Encode()
{
    QByteArray data;
    ClearEncoding();
    if (!GetControlBytes(data))
        return 0;
    TranslateEscapes(data);
    EncodedText.reserve(data.size() + 3);
    EncodedText += kStart;
    QByteArray text;
    int sum = 0;
    for (char raw : std::as_const(data)) {
        const auto b = static_cast<unsigned char>(raw);
        const char v = char(b & 0x7F);
        EncodedText += v;
        DataWithoutCheck += v;
        text += shown(b) ? raw : ' ';
        sum += v;
    }
    Finish(sum);
    HumanText = QString::fromLatin1(text);
    return 1;
}

void CTelepen::BuildPattern()
{
    Pattern.clear();
    Pattern.reserve(EncodedText.size() * 16);
    for (char c : std::as_const(EncodedText)) {
        const Entry& e = kTable[size_t(c & 0x7F)];
        linear_pattern::AppendTwoWidth(Pattern, e.wide, e.count);
    }
}

// --- Telepen numeric ---

CTelepenNumeric::CTelepenNumeric()
{
    InitSymbology(22, QStringLiteral("123456"), 1, 1, 0);
}

int CTelepenNumeric::Encode()
{
    QByteArray data;
    ClearEncoding();
    if (!GetControlBytes(data))
        return 0;
    TranslateEscapes(data);
    QByteArray encoded(1, kStart);
    QByteArray text, plain;
    int sum = 0;
    bool numeric = true;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = char(data[i] & 0x7F);
        if (numeric && c == kDle)
            numeric = false;
        if (!numeric) {
            encoded += c;
            text += c;
            plain += c;
            sum += c;
        } else if (isDigit(c)) {
            if (i + 1 >= data.size())
                return Refuse(QCoreApplication::translate(
                                  "CBarcode", "%1 takes digits in pairs, the digit at position %2 "
                                              "has none")
                                  .arg(SymbologyName(), QString::number(i + 1)));
            const char c2 = char(data[++i] & 0x7F);
            int symbol;
            if (isDigit(c2))
                symbol = 10 * (c - '0') + (c2 - '0') + 27;
            else if (c2 == 'X')
                symbol = (c - '0') + 17;
            else
                return RefuseCharacter(data, i);
            text += c;
            text += c2;
            plain += c;
            plain += c2;
            encoded += char(symbol);
            sum += symbol;
        } else if ((c >= 0 && c <= 15) || c == 127) {
            text += ' ';
            plain += c;
            encoded += c;
            sum += c;
        } else {
            return RefuseCharacter(data, i);
        }
    }
    EncodedText = encoded;
    DataWithoutCheck = plain;
    Finish(sum);
    HumanText = QString::fromLatin1(text);
    return 1;
}
