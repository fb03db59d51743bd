/*
 * Turns digits into the bar pattern of an Interleaved 2 of 5 symbol and draws the bearer frame of
 * its ITF-14 form. Encode fills EncodedText and BuildPattern then reads it two digits at a time,
 * so the text must have an even digit count, which EncodeDigits arranges. CITF14 shares both steps
 * but fixes the length and sets its own margins, which have to be in place before the bitmap's
 * size is asked for.
 */
#include "barcode/interleaved2of5.h"

#include "barcode/linear_pattern.h"

#include <QColor>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <bit>

namespace {

// One digit from its five elements, 'n' narrow and 'w' wide.
constexpr auto digit = linear_pattern::WideBits<quint8, 6>;

// The 2 of 5 digit table of ISO/IEC 16390.
constexpr std::array<quint8, 10> kDigits = {
    digit("nnwwn"), digit("wnnnw"), digit("nwnnw"), digit("wwnnn"), digit("nnwnw"),
    digit("wnwnn"), digit("nwwnn"), digit("nnnww"), digit("wnnwn"), digit("nwnwn"),
};

// Two wide elements of five per digit, no two digits alike.
constexpr bool wellFormed()
{
    // The digit's elements are bits 0 to 4, so an entry of 32 or more would hold a wide element
    // that BuildPattern does not read.
    for (quint8 d : kDigits)
        if (std::popcount(d) != 2 || d >= (1u << 5))
            return false;
    return linear_pattern::AllDifferent(kDigits);
}
static_assert(wellFormed());

} // namespace

const std::array<quint8, 10>& CInterleaved2of5::DigitTable()
{
    return kDigits;
}

CInterleaved2of5::CInterleaved2of5()
{
    InitSymbology(3, QStringLiteral("12345"), 1, 1, 1);
}

// The strings are filled only once every character has passed. Empty data is accepted: it stays
// empty without a check digit and becomes "00" with one.
int CInterleaved2of5::EncodeDigits(const QByteArray& data, bool generate)
{
    ClearEncoding();
    QByteArray digits;
    digits.reserve(data.size() + 2);
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '\t' || c == '\r' || c == ' ')
            continue;
        if (c < '0' || c > '9')
            return RefuseCharacter(data, i);
        digits += c;
    }
    // With the check digit the symbol's digit count is always even.
    if ((digits.size() % 2 == 0) == generate)
        digits.prepend('0');
    EncodedText = digits;
    DataWithoutCheck = digits;
    HumanText = QString::fromLatin1(digits);
    if (!generate)
        return 1;
    // The digit count is odd here, so weight 3 on the even indexes also falls on the last digit.
    // "12345" gives 3 + 2 + 9 + 4 + 15 = 33 and the check digit 7. The outer % 10 turns 10 into 0
    // when the sum is a multiple of ten.
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i)
        sum += (digits[i] - '0') * (i % 2 == 0 ? 3 : 1);
    const char check = char('0' + (10 - sum % 10) % 10);
    EncodedText += check;
    CheckChars = QByteArray(1, check);
    if (ShowCheck)
        HumanText += QLatin1Char(check);
    return 1;
}

int CInterleaved2of5::Encode()
{
    QByteArray data;
    if (!GetDataBytes(data)) {
        ClearEncoding();
        return 0;
    }
    return EncodeDigits(data, GenerateCheck != 0);
}

void CInterleaved2of5::BuildPattern()
{
    Pattern.clear();
    Pattern.reserve(EncodedText.size() * 5 + 8);
    // The length is passed because the codes contain zero bytes, where a plain C string would end.
    Pattern += QByteArray("\x00\x04\x00\x04", 4);
    for (qsizetype i = 0; i + 1 < EncodedText.size(); i += 2) {
        const int bars = EncodedText[i] - '0';
        const int spaces = EncodedText[i + 1] - '0';
        if (bars < 0 || bars > 9 || spaces < 0 || spaces > 9)
            continue;
        // Bar and space alternate, each from its own digit. The pair "12" has the wide elements 0
        // and 4 in the bars, 1 and 4 in the spaces, and gives 2 4 0 6 0 4 0 4 2 6.
        for (int e = 0; e < 5; ++e) {
            Pattern += char((kDigits[size_t(bars)] >> e) & 1 ? 2 : 0);
            Pattern += char((kDigits[size_t(spaces)] >> e) & 1 ? 6 : 4);
        }
    }
    Pattern += QByteArray("\x02\x04\x00\x04", 4);
}

// --- ITF-14 ---

CITF14::CITF14() : CInterleaved2of5(NoSetup{})
{
    InitSymbology(29, QStringLiteral("1234567890123"), 1, 1, 1);
}

int CITF14::Encode()
{
    QByteArray data;
    const qsizetype n = Data.size();
    // The length is tested on the element's characters before they are converted, so a wrong
    // length is refused with its own reason, while a failed conversion just returns 0.
    if ((n != 13 && n != 14) || !GetDataBytes(data)) {
        ClearEncoding();
        return n != 13 && n != 14 ? RefuseLength(QStringLiteral("13 or 14"), n) : 0;
    }
    // The check digit is part of every ITF-14, whatever the generate flag.
    if (!EncodeDigits(data.left(13), true) || EncodedText.size() != 14)
        return 0;
    // A 14th character is the check digit the user typed: it must be right.
    if (n == 14 && data[13] != CheckChars[0])
        return RefuseCheck(data[13], CheckChars[0]);
    return 1;
}

// A narrow bar of 3 dots gives quiet zones of 36 dots and a frame of 6. The products are capped
// because the margins are 16-bit values.
void CITF14::setFrameMargins()
{
    CalcModuleWidths();
    const int x = ModuleWidths[0];
    const quint16 quiet = quint16(std::min(kQuietZone * x, 0xFFFF));
    const quint16 frame = quint16(std::min(kFrame * x, 0xFFFF));
    Margins = {quiet, quiet, frame, frame};
}

// Must apply the same margins, sizes and pixel limit as RenderBars, or the check and the drawing
// would disagree.
bool CITF14::BarsWouldDraw()
{
    // RenderBars draws the placeholder, with no reason of its own, for a bitmap it cannot make.
    setFrameMargins();
    const int width = GetBitmapWidth();
    const int height = GetBitmapHeight();
    return width > 0 && height > 0 && qint64(width) * height <= BarBitmap::MaxPixels;
}

void CITF14::RenderBars()
{
    Bitmap.Free();
    setFrameMargins();
    const int width = GetBitmapWidth();
    const int height = GetBitmapHeight();
    // The product is taken in 64 bits, as two int sizes can overflow, and is tested before any
    // bitmap is created.
    if (qint64(width) * height > BarBitmap::MaxPixels ||
        !Bitmap.Create(width, height, BarBitmap::Depth::EightBit)) {
        RenderInvalid();
        return;
    }
    DrawElements(Bitmap, GetBarHeightDots(), Margins[0], Margins[2], 0, int(Pattern.size()), false);
    // The side bearers take the thickness of the top and bottom ones and lie at the outer edge of
    // the quiet zones, which leaves 12 - 2 = 10 narrow bars clear on each side.
    const int top = Margins[2], bottom = Margins[3];
    const QRect bearers[] = {QRect(0, 0, width, top), QRect(0, height - bottom, width, bottom),
                             QRect(0, 0, top, height), QRect(width - bottom, 0, bottom, height)};
    if (NotPrinted) {
        // The painter lives only in this block, so it is closed before the bitmap is turned.
        const std::unique_ptr<QPainter> p = Bitmap.Painter();
        for (const QRect& r : bearers)
            p->fillRect(r, QColor(kNotPrintedGrey, kNotPrintedGrey, kNotPrintedGrey));
    } else {
        for (const QRect& r : bearers)
            Bitmap.FillRect(r.x(), r.y(), r.width(), r.height());
    }
    // The frame is drawn before this so that it turns together with the bars.
    RotateBitmap();
    CalcBarRect();
}
