/*
 * Encodes and draws two postal codes whose data lies in the height and position of equally wide
 * bars. In both classes Encode drops spaces and works out a check character, BuildPattern turns
 * EncodedText into one Pattern entry per bar, and RenderBars draws the entries at fixed physical
 * sizes. BarsWouldDraw measures with the same Dots and BarsWidth as RenderBars and needs the
 * pattern to be built first.
 */
#include "barcode/postal.h"

#include "barcode/linear_pattern.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <string_view>

namespace postal {

// Converts v, in hundred-thousandths of an inch, to the nearest dot, an exact half going down: at
// 300 dpi 2000 gives 6 dots, and 500, which is 1.5 dots, gives 1. The product is taken in 64 bits
// so that it cannot overflow int.
int Dots(int dpi, int v)
{
    return int((qint64(dpi) * v + 49999) / 100000);
}

// There is one gap fewer than bars: three bars of 6 dots with gaps of 8 take 18 + 16 = 34. The
// maximum keeps an empty pattern at width 0.
int BarsWidth(int dpi, qsizetype count)
{
    const int b = Dots(dpi, kBarWidth), s = Dots(dpi, kGap);
    return int(count * b + std::max<qsizetype>(0, count - 1) * s);
}

bool BarsFit(qsizetype count, int width, int height)
{
    return count > 0 && width > 0 && height > 0 && qint64(width) * height <= BarBitmap::MaxPixels;
}

} // namespace postal

namespace {

// One POSTNET digit from its five bars, 'F' full and 'h' half.
constexpr quint8 bars(const char (&b)[6])
{
    // The leftmost bar ends up in the highest of the five bits: "hhhFF" gives 00011, or 3.
    quint8 word = 0;
    for (int i = 0; i < 5; ++i)
        word = quint8((word << 1) | (b[i] == 'F' ? 1 : 0));
    return word;
}

// The POSTNET digit table of the USPS.
constexpr std::array<quint8, 10> kPostnet = {
    bars("FFhhh"), bars("hhhFF"), bars("hhFhF"), bars("hhFFh"), bars("hFhhF"),
    bars("hFhFh"), bars("hFFhh"), bars("FhhhF"), bars("FhhFh"), bars("FhFhh"),
};

// Two full bars out of five allow exactly ten combinations, so the ten digits use them all. A
// mistyped entry with another count or a repeated code stops the compilation.
constexpr bool postnetWellFormed()
{
    for (quint8 digit : kPostnet)
        if (std::popcount(digit) != 2)
            return false;
    return linear_pattern::AllDifferent(kPostnet);
}
static_assert(postnetWellFormed());

// RM4SCC: a character's value v sits in row v / 6 and column v % 6 of the
// Royal Mail table; the row chooses which two of the four bars ascend, the
// column which two descend, both in the order 3+4, 2+4, 2+3, 1+4, 1+3, 1+2.
constexpr std::array<quint8, 6> kTwoOfFour = {0b0011, 0b0101, 0b0110, 0b1001, 0b1010, 0b1100};

// Packs the four bars of each character into two bits apiece, the leftmost bar highest. Value 8 is
// row 1, column 2: 0101 ascends and 0110 descends, which gives tracker, full, descender, ascender.
// RenderBars relies on Ascender plus Descender being FullBar and fitting in two bits.
constexpr std::array<quint8, 36> makeRoyalTable()
{
    std::array<quint8, 36> t{};
    for (int v = 0; v < 36; ++v) {
        const int up = kTwoOfFour[size_t(v / 6)], down = kTwoOfFour[size_t(v % 6)];
        int word = 0;
        for (int bar = 0; bar < 4; ++bar) {
            const int bit = 3 - bar;
            const int state = ((up >> bit) & 1) * CRoyalMail::Ascender +
                              ((down >> bit) & 1) * CRoyalMail::Descender;
            word = (word << 2) | state;
        }
        t[size_t(v)] = quint8(word);
    }
    return t;
}

constexpr std::array<quint8, 36> kRoyal = makeRoyalTable();

int royalValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// --- POSTNET ---

const std::array<quint8, 10>& CPostnet::DigitTable()
{
    return kPostnet;
}

CPostnet::CPostnet()
{
    InitSymbology(12, QStringLiteral("1234567"), 1, 0, 0);
}

int CPostnet::Encode()
{
    EncodedText.clear();
    DataWithoutCheck.clear();
    CheckChars.clear();
    QByteArray data;
    if (!GetDataBytes(data))
        return 0;
    QByteArray values, digits;
    int sum = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == ' ')
            continue;
        if (c < '0' || c > '9')
            return RefuseCharacter(data, i);
        digits += c;
        values += char(c - '0');
        sum += c - '0';
    }
    // The limit applies to the digits alone, as spaces were dropped above.
    if (digits.size() > kMaxDigits)
        return RefuseTooLong(kMaxDigits, digits.size());
    // 1234567 sums to 28 and gets the check digit 2; a sum of 30 gets 0 through the outer modulo.
    const int check = (10 - sum % 10) % 10;
    if (GenerateCheck)
        values += char(check);
    EncodedText = values;
    DataWithoutCheck = digits;
    // The check digit is recorded even when GenerateCheck keeps it out of the bars.
    CheckChars = QByteArray(1, char('0' + check));
    return 1;
}

void CPostnet::BuildPattern()
{
    Pattern.clear();
    Pattern.reserve(EncodedText.size() * 5 + 2);
    Pattern += char(Full);
    for (char v : std::as_const(EncodedText)) {
        // A value outside 0-9 would index past the digit table.
        if (v < 0 || v > 9)
            continue;
        const quint8 word = kPostnet[size_t(v)];
        for (int bit = 4; bit >= 0; --bit)
            Pattern += char((word >> bit) & 1 ? Full : Half);
    }
    Pattern += char(Full);
}

bool CPostnet::BarsWouldDraw()
{
    const int dpi = GetLengthDpi();
    return postal::BarsFit(Pattern.size(), postal::BarsWidth(dpi, Pattern.size()),
                           postal::Dots(dpi, kFullBar));
}

void CPostnet::RenderBars()
{
    Bitmap.Free();
    const int dpi = GetLengthDpi();
    const int b = postal::Dots(dpi, postal::kBarWidth), s = postal::Dots(dpi, postal::kGap);
    const int full = postal::Dots(dpi, kFullBar), half = postal::Dots(dpi, kHalfBar);
    const qsizetype n = Pattern.size();
    const int width = postal::BarsWidth(dpi, n);
    if (n == 0 || !Bitmap.Create(width, full, BarBitmap::Depth::OneBit)) {
        RenderInvalid();
        return;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const int x = int(i * (b + s));
        // y counts from the top, so a half bar starts at full - half to stand on the same baseline
        // as the full ones.
        if (Pattern[i] == Full)
            Bitmap.FillRect(x, 0, b, full);
        else
            Bitmap.FillRect(x, full - half, b, half);
    }
    RotateBitmap();
    CalcBarRect();
}

// --- RM4SCC ---

const std::array<quint8, 36>& CRoyalMail::CharTable()
{
    return kRoyal;
}

CRoyalMail::CRoyalMail()
{
    InitSymbology(23, QStringLiteral("BH217PE"), 1, 0, 0);
}

int CRoyalMail::Encode()
{
    EncodedText.clear();
    DataWithoutCheck.clear();
    CheckChars.clear();
    QByteArray data;
    if (!GetDataBytes(data))
        return 0;
    QByteArray text;
    int rows = 0, columns = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        // Letters are raised to upper case before the test, so lower-case input is accepted and
        // stored as capitals.
        const char c = linear_pattern::Upper(data[i]);
        if (c == ' ')
            continue;
        if (royalValue(c) < 0)
            return RefuseCharacter(data, i);
        // The check uses the character's place in kMatrix, not its royalValue. That test has
        // already limited c to digits and capitals, so the lookup relies on kMatrix holding all 36
        // of them.
        const int at = int(std::string_view(kMatrix).find(c));
        text += c;
        rows += at / 6;
        columns += at % 6;
    }
    if (text.size() > kMaxChars)
        return RefuseTooLong(kMaxChars, text.size());
    // The row and column sums are each reduced modulo 6 and looked up in the same matrix: sums of
    // 14 and 9 give row 2, column 3, index 15.
    const char check = kMatrix[(rows % 6) * 6 + columns % 6];
    DataWithoutCheck = text;
    // Unlike the POSTNET digit, this check character is always part of the bars.
    EncodedText = text + check;
    CheckChars = QByteArray(1, check);
    return 1;
}

void CRoyalMail::BuildPattern()
{
    Pattern.clear();
    Pattern.reserve(EncodedText.size() * 4 + 2);
    // The start bar ascends and the stop bar is full, so the two ends of the symbol differ.
    Pattern += char(Ascender);
    for (char c : std::as_const(EncodedText)) {
        const int v = royalValue(c);
        if (v < 0)
            continue;
        const quint8 word = kRoyal[size_t(v)];
        // Reads the two-bit states from the highest pair down, the order in which makeRoyalTable
        // packed them.
        for (int bar = 3; bar >= 0; --bar)
            Pattern += char((word >> (2 * bar)) & 3);
    }
    Pattern += char(FullBar);
}

bool CRoyalMail::BarsWouldDraw()
{
    const int dpi = GetLengthDpi();
    return postal::BarsFit(Pattern.size(), postal::BarsWidth(dpi, Pattern.size()),
                           postal::Dots(dpi, kTracker) + 2 * postal::Dots(dpi, kExtender));
}

void CRoyalMail::RenderBars()
{
    Bitmap.Free();
    const int dpi = GetLengthDpi();
    const int b = postal::Dots(dpi, postal::kBarWidth), s = postal::Dots(dpi, postal::kGap);
    const int t = postal::Dots(dpi, kTracker), a = postal::Dots(dpi, kExtender);
    const qsizetype n = Pattern.size();
    const int width = postal::BarsWidth(dpi, n);
    if (n == 0 || !Bitmap.Create(width, t + 2 * a, BarBitmap::Depth::OneBit)) {
        RenderInvalid();
        return;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const int x = int(i * (b + s));
        // The tracker band lies a dots below the top and is t high. With t 15 and a 20 an ascender
        // covers rows 0-34, a descender 20-54, a full bar all 55 and a tracker 20-34.
        switch (Pattern[i]) {
        case Ascender:
            Bitmap.FillRect(x, 0, b, a + t);
            break;
        case Descender:
            Bitmap.FillRect(x, a, b, a + t);
            break;
        case FullBar:
            Bitmap.FillRect(x, 0, b, t + 2 * a);
            break;
        default:
            Bitmap.FillRect(x, a, b, t);
            break;
        }
    }
    RotateBitmap();
    CalcBarRect();
}
