/*
 * Turns digit strings into EAN and UPC symbols: a pattern of element codes, a one-bit bitmap and
 * the positions of the printed digits. Encode splits off an add-on, checks the rest and fills
 * EncodedText; BuildPattern turns that into codes, RenderBars draws them and LayoutText places the
 * text around the resulting rectangle. The steps must run in that order, because each one reads
 * members the step before it left, and BuildPattern indexes EncodedText without checking its
 * length. Pattern codes 0 to 3 are bars of one to four modules, 4 to 7 spaces of one to four.
 */
#include "barcode/ean_upc.h"

#include "barcode/barcode_preferences.h"
#include "model/element.h"
#include "model/log_font.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ean_upc {

namespace {

// A digit word from its four widths in modules, written left to right.
constexpr quint16 word(const char (&w)[5])
{
    // Each width is stored less one in two bits, the first width lowest: "3211" gives 2 + (1 << 2)
    // = 6. Widths must lie between 1 and 4 to fit.
    quint16 v = 0;
    for (int i = 0; i < 4; ++i)
        v = quint16(v | ((w[i] - '1') << (2 * i)));
    return v;
}

// A parity word from its sets, written first digit first.
template <size_t N> constexpr quint8 parity(const char (&sets)[N])
{
    // A set bit means set B, and the first digit has the lowest bit, so users test bit 0 and shift
    // right once per digit. "AABABB" gives 4 + 16 + 32 = 52. The loop stops before the terminating
    // null, which N counts.
    quint8 v = 0;
    for (size_t i = 0; i + 1 < N; ++i)
        if (sets[i] == 'B')
            v = quint8(v | (1u << i));
    return v;
}

constexpr std::array<quint16, 10> kSetA = {word("3211"), word("2221"), word("2122"), word("1411"),
                                           word("1132"), word("1231"), word("1114"), word("1312"),
                                           word("1213"), word("3112")};
// Each entry is the set A entry read backwards, for example 3211 and 1123 for digit 0. An edit to
// one table needs the matching edit in the other.
constexpr std::array<quint16, 10> kSetB = {word("1123"), word("1222"), word("2212"), word("1141"),
                                           word("2311"), word("1321"), word("4111"), word("2131"),
                                           word("3121"), word("2113")};
constexpr std::array<quint8, 10> kEan13 = {
    parity("AAAAAA"), parity("AABABB"), parity("AABBAB"), parity("AABBBA"), parity("ABAABB"),
    parity("ABBAAB"), parity("ABBBAA"), parity("ABABAB"), parity("ABABBA"), parity("ABBABA")};
// The patterns for number system 0, indexed by the check digit; BuildPattern inverts them for
// number system 1.
constexpr std::array<quint8, 10> kUpcE = {
    parity("BBBAAA"), parity("BBABAA"), parity("BBAABA"), parity("BBAAAB"), parity("BABBAA"),
    parity("BAABBA"), parity("BAAABB"), parity("BABABA"), parity("BABAAB"), parity("BAABAB")};
constexpr std::array<quint8, 4> kAddOn2 = {parity("AA"), parity("AB"), parity("BA"), parity("BB")};
constexpr std::array<quint8, 10> kAddOn5 = {
    parity("BBAAA"), parity("BABAA"), parity("BAABA"), parity("BAAAB"), parity("ABBAA"),
    parity("AABBA"), parity("AAABB"), parity("ABABA"), parity("ABAAB"), parity("AABAB")};

// Only meaningful for '0' to '9'; callers test for other characters first.
int digitAt(const QByteArray& s, qsizetype i)
{
    return s[i] - '0';
}

} // namespace

const std::array<quint16, 10>& NumberSetA()
{
    return kSetA;
}
const std::array<quint16, 10>& NumberSetB()
{
    return kSetB;
}
const std::array<quint8, 10>& Ean13Parity()
{
    return kEan13;
}
const std::array<quint8, 10>& UpcEParity()
{
    return kUpcE;
}
const std::array<quint8, 4>& AddOn2Parity()
{
    return kAddOn2;
}
const std::array<quint8, 10>& AddOn5Parity()
{
    return kAddOn5;
}

// Weights alternate 3, 1, 3 from the last digit backwards, so the length decides the weight of the
// first one. For 501234567890 the sum is 90, and the outer modulo turns 10 - 0 into check digit 0
// instead of 10.
int Gs1CheckDigit(const QByteArray& digits)
{
    int sum = 0;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i)
        sum += digitAt(digits, i) * ((n - i) % 2 == 1 ? 3 : 1);
    return (10 - sum % 10) % 10;
}

qsizetype FirstNonDigit(const QByteArray& text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return i;
    return -1;
}

// True for an empty string, so callers that need digits compare the length as well.
bool AllDigits(const QByteArray& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Left digits start with a space: the first and third widths get the space offset 4, the others
// stay bars. Digit 0 of set A (3211) becomes the codes 6, 1, 4, 0.
void AppendLeftDigit(QByteArray& pattern, int digit, bool setB)
{
    const quint16 w = (setB ? kSetB : kSetA)[size_t(digit)];
    pattern += char(4 + (w & 3));
    pattern += char((w >> 2) & 3);
    pattern += char(4 + ((w >> 4) & 3));
    pattern += char((w >> 6) & 3);
}

// The same set A widths with the colours swapped, starting with a bar: digit 0 becomes 2, 5, 0, 4.
// It therefore follows a space and leaves a space before the closing guard.
void AppendRightDigit(QByteArray& pattern, int digit)
{
    const quint16 w = kSetA[size_t(digit)];
    pattern += char(w & 3);
    pattern += char(4 + ((w >> 2) & 3));
    pattern += char((w >> 4) & 3);
    pattern += char(4 + ((w >> 6) & 3));
}

void AppendNormalGuard(QByteArray& pattern)
{
    // The explicit length is required here and in the other guards, because a code of 0 would
    // otherwise end the string.
    pattern += QByteArray("\x00\x04\x00", 3);
}

void AppendCentreGuard(QByteArray& pattern)
{
    pattern += QByteArray("\x04\x00\x04\x00\x04", 5);
}

void AppendUpcEEndGuard(QByteArray& pattern)
{
    // One element longer than the centre guard: it ends with a bar, since no right half follows.
    pattern += QByteArray("\x04\x00\x04\x00\x04\x00", 6);
}

int AlongLength(const platform::Rect& bars, int orientation)
{
    return orientation == 90 || orientation == 270 ? bars.height() : bars.width();
}

int AcrossDepth(const platform::Rect& bars, int orientation)
{
    return orientation == 90 || orientation == 270 ? bars.width() : bars.height();
}

// Maps a w by h box from symbol coordinates to the page: u runs along the reading direction and v
// across it, from the top of the bars as read. The run's X and Y become the box corner where the
// turned text begins, for example the top right corner at 90 degrees. A negative v lies above the
// bars; v equal to AcrossDepth lies just below them.
platform::Rect PlaceRun(CTextBase& run, const platform::Rect& B, int orientation, int u, int v,
                        int w, int h)
{
    platform::Rect r;
    switch (orientation) {
    case 90:
        r = platform::Rect(B.right - v - h, B.top + u, B.right - v, B.top + u + w);
        run.X = B.right - v;
        run.Y = B.top + u;
        break;
    case 180:
        r = platform::Rect(B.right - u - w, B.bottom - v - h, B.right - u, B.bottom - v);
        run.X = B.right - u;
        run.Y = B.bottom - v;
        break;
    case 270:
        r = platform::Rect(B.left + v, B.bottom - u - w, B.left + v + h, B.bottom - u);
        run.X = B.left + v;
        run.Y = B.bottom - u;
        break;
    default:
        r = platform::Rect(B.left + u, B.top + v, B.left + u + w, B.top + v + h);
        run.X = B.left + u;
        run.Y = B.top + v;
        break;
    }
    return r;
}

} // namespace ean_upc

using namespace ean_upc;

namespace {

int roundHalfUp(double v)
{
    // Rounds halves up for values from zero upwards: 2.5 becomes 3.
    return int(std::trunc(v + 0.5));
}

int fontHeight(const CTextBase& run)
{
    // The height in a font record may be negative, so its sign is dropped; a run without a font
    // counts as 0.
    return run.GetFont() ? std::abs(run.GetFont()->lfHeight) : 0;
}

int runWidth(const CTextBase& run)
{
    // The text width is divided by ten to the nearest unit, 127 becoming 13, to match the tenths
    // of a millimetre of the rectangles.
    return (run.GetTextWidth() + 5) / 10;
}

platform::Rect unite(const platform::Rect& a, const platform::Rect& b)
{
    // Empty rectangles are skipped so that the first piece does not stretch the union to a default
    // position.
    if (a.isEmpty())
        return b;
    return b.isEmpty() ? a : a.united(b);
}

} // namespace

// --- The add-on ---

CEanAddOn::CEanAddOn(int digitCount) : DigitCount(digitCount)
{
    Pattern.reserve(16);
    const CLogFont font(theBarcodePreferences.Font);
    for (CTextBase& run : Runs) {
        run.CreateOwnFont(&font);
        run.Colour = 0;
    }
}

CEanAddOn::CEanAddOn(const CEanAddOn& other) = default;
CEanAddOn& CEanAddOn::operator=(const CEanAddOn& other) = default;
CEanAddOn::~CEanAddOn() = default;

bool CEanAddOn::Encode(const QByteArray& text)
{
    // A refused text leaves the earlier Digits in place, so the caller must act on the result.
    if (text.size() != DigitCount || !AllDigits(text))
        return false;
    Digits = text;
    return true;
}

void CEanAddOn::BuildPattern()
{
    // Invalid or missing digits leave the pattern empty, and the check also protects the indexing
    // below.
    Pattern.clear();
    if (Digits.size() != DigitCount || !AllDigits(Digits))
        return;
    auto d = [this](int i) { return Digits[i] - '0'; };
    int parityWord = 0;
    if (DigitCount == 2) {
        // The two-digit value modulo 4 selects the sets: 53 gives 1, so the digits use A then B.
        parityWord = AddOn2Parity()[size_t((10 * d(0) + d(1)) % 4)];
    } else {
        // Weights 3 and 9 alternate from the first digit. For 52495 the sum is 14 * 3 + 11 * 9 =
        // 141, so entry 1 (BABAA) applies. This sum is visible only through the choice of sets.
        const int sum = (d(0) + d(2) + d(4)) * 3 + (d(1) + d(3)) * 9;
        parityWord = AddOn5Parity()[size_t(sum % 10)];
    }
    Pattern += QByteArray("\x00\x04\x01", 3);
    for (int i = 0; i < DigitCount; ++i) {
        // A one-module space and bar separate neighbouring digits; there is none after the last
        // digit, and the add-on has no closing guard.
        if (i > 0)
            Pattern += QByteArray("\x04\x00", 2);
        AppendLeftDigit(Pattern, d(i), parityWord & 1);
        parityWord >>= 1;
    }
}

void CEanAddOn::RenderBars(int height, const std::array<quint16, 8>& widths)
{
    Bitmap.Free();
    if (Digits.isEmpty())
        return;
    // Code 4 is the one-module space, so its width serves as the module. The 14 extra modules are
    // 9 before the bars, which separate them from the main symbol, and 5 after.
    const int m = widths[4];
    qint64 width = 14 * qint64(m);
    for (char code : std::as_const(Pattern))
        width += widths[size_t(code & 7)];
    // The area is computed in 64 bits and tested before the width is narrowed to int.
    if (width * std::max(height, 1) > BarBitmap::MaxPixels ||
        !Bitmap.Create(int(width), height, BarBitmap::Depth::OneBit))
        return;
    int x = 9 * m;
    for (char code : std::as_const(Pattern)) {
        const int w = widths[size_t(code & 7)];
        if ((code & 4) == 0)
            Bitmap.FillRect(x, 0, w, height);
        x += w;
    }
    // Still in pixels and measured along the unrotated bars; RotateBitmap converts it.
    BarCentre = 9 * m + (x - 9 * m) / 2;
}

void CEanAddOn::RotateBitmap(int orientation, int dpiL)
{
    Orientation = orientation;
    if (Digits.isEmpty())
        return;
    // Converts pixels to tenths of a millimetre in place, so this must run once after each
    // RenderBars; a second call would scale the value again.
    BarCentre = roundHalfUp(double(BarCentre) * 254.0 / std::max(dpiL, 1));
    if (orientation != 0)
        Bitmap.Rotate(orientation);
}

void CEanAddOn::CalcBarRect(const platform::Rect& main, int dpiX, int dpiY)
{
    if (Digits.isEmpty() || !Bitmap.IsAllocated()) {
        BarRect = platform::Rect();
        return;
    }
    // The bitmap is already turned, so its width goes with the horizontal resolution and its
    // height with the vertical one in every orientation.
    const int w = roundHalfUp(double(Bitmap.Width()) * 254.0 / std::max(dpiX, 1));
    const int h = roundHalfUp(double(Bitmap.Height()) * 254.0 / std::max(dpiY, 1));
    // The add-on continues the main symbol in reading direction and shares its lower edge as read:
    // to the right at 0 degrees, below with left edges aligned at 90.
    switch (Orientation) {
    case 90:
        BarRect = platform::Rect(main.left, main.bottom, main.left + w, main.bottom + h);
        break;
    case 180:
        BarRect = platform::Rect(main.left - w, main.top, main.left, main.top + h);
        break;
    case 270:
        BarRect = platform::Rect(main.right - w, main.top - h, main.right, main.top);
        break;
    default:
        BarRect = platform::Rect(main.right, main.bottom - h, main.right + w, main.bottom);
        break;
    }
}

void CEanAddOn::LayoutText(CLogFont* font)
{
    // Texts are cleared before the early return, so a null font is the way to hide them.
    for (CTextBase& run : Runs)
        run.SetText(QString());
    TextRect = platform::Rect();
    if (!font || Digits.isEmpty())
        return;
    CTextBase& digits = Runs[0];
    digits.SetFont(font);
    digits.SetText(QString::fromLatin1(Digits));
    digits.SetAngle(Orientation);
    const int w0 = runWidth(digits), h0 = fontHeight(digits);
    // The digits stand above the add-on bars, centred on the bars themselves and not on the
    // bitmap, whose blank margins are unequal (9 and 5 modules).
    TextRect = PlaceRun(digits, BarRect, Orientation, BarCentre - w0 / 2, -h0, w0, h0);

    CTextBase& mark = Runs[1];
    mark.SetFont(font);
    mark.SetText(QStringLiteral(">"));
    mark.SetAngle(Orientation);
    const int w1 = runWidth(mark), h1 = fontHeight(mark);
    // The '>' ends flush with the bitmap and so marks the end of the blank zone after the bars.
    const int along = AlongLength(BarRect, Orientation);
    TextRect = unite(TextRect, PlaceRun(mark, BarRect, Orientation, along - w1, -h1, w1, h1));
}

void CEanAddOn::Offset(int dx, int dy)
{
    if (!BarRect.isEmpty())
        BarRect = BarRect.translated(dx, dy);
    for (CTextBase& run : Runs) {
        run.X += dx;
        run.Y += dy;
    }
    if (!TextRect.isEmpty())
        TextRect = TextRect.translated(dx, dy);
}

void CEanAddOn::Clear()
{
    // Pattern and Bitmap stay allocated; empty Digits are enough to make rendering, placement and
    // drawing return early.
    Digits.clear();
    BarRect = platform::Rect();
    TextRect = platform::Rect();
}

void CEanAddOn::Draw(QPainter& dc, const platform::Rect& clip) const
{
    if (Digits.isEmpty())
        return;
    if (Bitmap.IsAllocated() && !BarRect.isEmpty()) {
        // On a printer the bitmap is painted dot for dot from its mapped corner, so rescaling
        // cannot change bar widths. Elsewhere it is scaled to BarRect, and an empty clip means no
        // clipping.
        if (IsPrinterDC(dc)) {
            const QPointF device = dc.transform().map(QPointF(BarRect.left, BarRect.top));
            Bitmap.PaintUnscaled(dc, QPoint(qRound(device.x()), qRound(device.y())));
        } else {
            const QRectF target(BarRect.left, BarRect.top, BarRect.width(), BarRect.height());
            const QRectF clipRect(clip.left, clip.top, clip.width(), clip.height());
            Bitmap.Paint(dc, target, clip.isEmpty() ? nullptr : &clipRect);
        }
    }
    for (const CTextBase& run : Runs)
        if (!run.GetText().isEmpty())
            run.Draw(dc, clip);
}

// --- The shared EAN/UPC element ---

CEanAddOn* CEanUpcBarcode::ActiveAddOn() const
{
    // An add-on object may exist while the layout forbids it, as for UPC-E system 1; asking here
    // instead of reading AddOn keeps it out of encoding, drawing and text alike.
    return GetLayout().addOnAllowed ? AddOn.get() : nullptr;
}

bool CEanUpcBarcode::SplitAddOn(QByteArray& main)
{
    if (!GetDataBytes(main))
        return false;
    CEanAddOn* addOn = ActiveAddOn();
    if (!addOn)
        return true;
    // The add-on is the last DigitCount characters, with no separator: 50123456789012 with a
    // two-digit add-on leaves 501234567890. Data shorter than that comes back whole and fails the
    // length test.
    const QByteArray tail = main.right(addOn->DigitCount);
    if (!addOn->Encode(tail)) {
        // The position is shifted from the tail to the full data, so the refusal points at the
        // character the user entered.
        if (const qsizetype bad = FirstNonDigit(tail); bad >= 0)
            RefuseCharacter(main, main.size() - tail.size() + bad);
        else
            Refuse(QCoreApplication::translate("CBarcode", "the add-on takes %1 digits")
                       .arg(addOn->DigitCount));
        return false;
    }
    main.chop(addOn->DigitCount);
    return true;
}

// Stores the result only once the check digit is accepted. An empty supplied means that the data
// had none; otherwise it must equal the computed digit, or the strings stay as they were.
bool CEanUpcBarcode::SetDigits(const QByteArray& digits, int check, const QByteArray& supplied)
{
    const char c = char('0' + check);
    if (!supplied.isEmpty() && supplied != QByteArray(1, c))
        return RefuseCheck(supplied[0], c) != 0;
    DataWithoutCheck = digits;
    CheckChars = QByteArray(1, c);
    EncodedText = digits + c;
    HumanText = QString::fromLatin1(EncodedText);
    return true;
}

int CEanUpcBarcode::EncodeDigits(int count)
{
    // Clearing first ensures that refused data leaves no strings from an earlier encoding.
    ResetStrings();
    QByteArray main;
    if (!SplitAddOn(main))
        return 0;
    if (const qsizetype bad = FirstNonDigit(main); bad >= 0)
        return RefuseCharacter(main, bad);
    if (main.size() != count && main.size() != count + 1)
        return RefuseLength(QStringLiteral("%1 or %2").arg(count).arg(count + 1), main.size());
    // With count digits mid(count) is empty and the check digit is added; with count + 1 the last
    // digit is compared. EAN-13 thus takes 12 or 13 digits.
    const QByteArray digits = main.left(count);
    return SetDigits(digits, Gs1CheckDigit(digits), main.mid(count)) ? 1 : 0;
}

// For symbols without parity: every left digit uses set A. Needs 2 * half digits in EncodedText,
// the check digit included.
void CEanUpcBarcode::BuildHalves(int half)
{
    Pattern.clear();
    Pattern.reserve(16 * half);
    AppendNormalGuard(Pattern);
    for (int i = 0; i < half; ++i)
        AppendLeftDigit(Pattern, EncodedText[i] - '0', false);
    AppendCentreGuard(Pattern);
    for (int i = half; i < 2 * half; ++i)
        AppendRightDigit(Pattern, EncodedText[i] - '0');
    AppendNormalGuard(Pattern);
    if (CEanAddOn* addOn = ActiveAddOn())
        addOn->BuildPattern();
}

CEanUpcBarcode::Layout CEanUpcBarcode::HalvesLayout(int leftZone, int rightZone, int extension,
                                                    int half)
{
    // Each digit has four elements, so half 6 gives g = 24 and runs starting at 0, 3, 27, 32 and
    // 56 of the 59 elements. These offsets must follow the order in which the pattern is built, or
    // guards and digits get each other's heights.
    const int g = 4 * half;
    return {leftZone,
            rightZone,
            false,
            extension,
            {{{0, 3, true, false},
              {3, g, false, true},
              {3 + g, 5, true, true},
              {8 + g, g, false, false},
              {8 + 2 * g, 3, true, false}}},
            5,
            1,
            3,
            true};
}

void CEanUpcBarcode::ResetStrings()
{
    DataWithoutCheck.clear();
    CheckChars.clear();
    EncodedText.clear();
    HumanText.clear();
}

CEanUpcBarcode::BarsExtent CEanUpcBarcode::barsExtent()
{
    const Layout& L = GetLayout();
    const int base = GetBitmapWidth();
    const qint64 m = ModuleWidths[4];
    const int dpiH = GetHeightDpi();
    // An active add-on brings its own gap of 9 modules, so the right zone is left out unless the
    // layout insists on it.
    const bool rightZone = L.rightZoneAlways || !ActiveAddOn();
    const qint64 width = base + L.leftZone * m + (rightZone ? L.rightZone * m : 0);
    // BarHeight counts tenths of a millimetre and extension hundredths, hence 254 and 2540 to the
    // inch. At 600 dpi an extension of 165 makes the guard bars 39 pixels longer than the digit
    // bars.
    const int hd = roundHalfUp(double(dpiH) * BarHeight / 254.0);
    const int E = roundHalfUp(double(dpiH) * L.extension / 2540.0);
    const int hg = hd + E;
    return {width, qint64(hg) + Margins[2] + Margins[3], hd, hg};
}

bool CEanUpcBarcode::BarsWouldDraw()
{
    // RenderBars draws the placeholder, with no reason of its own, for a bitmap it cannot make.
    const BarsExtent e = barsExtent();
    return e.width > 0 && e.height > 0 && e.width * e.height <= BarBitmap::MaxPixels;
}

void CEanUpcBarcode::RenderBars()
{
    const Layout& L = GetLayout();
    CEanAddOn* addOn = ActiveAddOn();
    Bitmap.Free();
    const BarsExtent e = barsExtent();
    const qint64 m = ModuleWidths[4];
    const int dpiL = GetLengthDpi();
    const qint64 width = e.width;
    const int hd = e.digitHeight;
    const int hg = e.guardHeight;
    if (width * e.height > BarBitmap::MaxPixels ||
        !Bitmap.Create(int(width), int(e.height), BarBitmap::Depth::OneBit)) {
        RenderInvalid();
        return;
    }
    int x = int(Margins[0] + L.leftZone * m);
    const int y = Margins[2];
    for (int i = 0; i < L.runCount; ++i) {
        const Run& r = L.runs[size_t(i)];
        const int start = x;
        x = DrawElements(Bitmap, r.guard ? hg : hd, x, y, r.first, r.count, r.startsWithSpace);
        // The centre of each run in tenths of a millimetre, kept for the two digit groups. A
        // rightRun of -1 matches no run, so UPC-E leaves RightCentre alone.
        const int centre = roundHalfUp(double(start + (x - start) / 2) * 254.0 / dpiL);
        if (i == L.leftRun)
            LeftCentre = centre;
        if (i == L.rightRun)
            RightCentre = centre;
    }
    // The right edge for a small check digit: the end of the bitmap, or 6 modules past the last
    // bar with an add-on, which keeps it within the add-on's 9-module gap.
    const qint64 checkX = addOn ? x + 6 * m : width;
    CheckAnchor = roundHalfUp(double(checkX) * 254.0 / dpiL);
    if (addOn)
        addOn->RenderBars(int(std::trunc(0.86 * hg + 0.5)), ModuleWidths);
    // The rectangle is computed from the turned bitmap, so the rotation comes first.
    RotateBitmap();
    CalcBarRect();
}

void CEanUpcBarcode::LayoutText()
{
    for (CTextBase& run : Runs)
        run.SetText(QString());
    TextRect = platform::Rect();
    CEanAddOn* addOn = ActiveAddOn();
    // Clears the add-on's text before the early return, so turning the readable text off hides it
    // too.
    if (addOn)
        addOn->LayoutText(nullptr);
    if (!HumanReadable)
        return;

    const std::array<Piece, 4> pieces = GetPieces();
    const int h1 = fontHeight(Runs[1]);
    const int along = AlongLength(BarRect, Orientation);
    const int across = AcrossDepth(BarRect, Orientation);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        if (p.kind == NoPiece)
            continue;
        CTextBase& run = Runs[i];
        run.SetText(QString::fromLatin1(p.text));
        run.SetAngle(Orientation);
        const bool small =
            p.kind == SmallStartDigit || p.kind == SmallEndDigit || p.kind == SmallEndDigitAtEnd;
        // Derived from the group run's height, not from the run's own, so repeated layouts do not
        // shrink it further. It is set before measuring because the width depends on it.
        if (small)
            run.SetHeight(h1 * 3 / 4);
        const int w = runWidth(run), h = fontHeight(run);
        // By default a piece starts at the near end, directly below the longest bars. Small digits
        // are lowered by the height difference to share the group's bottom edge: with h1 = 40 and
        // h = 30 they move down by 10.
        int u = 0, v = across;
        switch (p.kind) {
        case SmallStartDigit:
            v = across + h1 - h;
            break;
        case GroupPiece:
            u = p.anchor - w / 2;
            break;
        case EndPiece:
            u = along - w;
            break;
        case SmallEndDigit:
            u = CheckAnchor - w;
            v = across + h1 - h;
            break;
        case SmallEndDigitAtEnd:
            u = along - w;
            v = across + h1 - h;
            break;
        default:
            break;
        }
        TextRect = unite(TextRect, PlaceRun(run, BarRect, Orientation, u, v, w, h));
    }
    if (addOn)
        addOn->LayoutText(Runs[1].GetFont());

    // The bars move at least 0.7 mm off the origin across the symbol and the
    // digits move back by as much: they overlap the guard extension.
    const QPoint O = Origin;
    const platform::Rect& T = TextRect;
    // Across the symbol the move is at least kOverlap; along it the bars move only if the text
    // would begin before the origin. The signs follow the reading direction, so 90 and 180 degrees
    // take the minimum across.
    int dx = 0, dy = 0;
    switch (Orientation) {
    case 90:
        dx = std::min(-kOverlap, O.x() - T.right), dy = std::max(0, O.y() - T.top);
        break;
    case 180:
        dx = std::min(0, O.x() - T.right), dy = std::min(-kOverlap, O.y() - T.bottom);
        break;
    case 270:
        dx = std::max(kOverlap, O.x() - T.left), dy = std::min(0, O.y() - T.bottom);
        break;
    default:
        dx = std::max(0, O.x() - T.left), dy = std::max(kOverlap, O.y() - T.top);
        break;
    }
    if (dx || dy) {
        BarRect = BarRect.translated(dx, dy);
        TextRect = TextRect.translated(dx, dy);
        // The add-on moves as a whole with the main bars, so its digits keep their place above its
        // own bars.
        if (addOn)
            addOn->Offset(dx, dy);
        // Only the runs placed above move: an empty run keeps its position,
        // which moving again at every layout (and so at every load) would shift.
        for (CTextBase& run : Runs) {
            if (run.GetText().isEmpty())
                continue;
            run.X -= dx;
            run.Y -= dy;
        }
    }
}

// --- EAN-13 and EAN-8 ---

CEan13::CEan13()
{
    InitSymbology(9, QStringLiteral("501234567890"), 1, 1, 1);
}

int CEan13::Encode()
{
    return EncodeDigits(12);
}

void CEan13::BuildPattern()
{
    Pattern.clear();
    Pattern.reserve(64);
    AppendNormalGuard(Pattern);
    // The first digit gets no bars of its own: it selects the sets of the next six. A leading 5
    // gives ABBAAB, and a leading 0 puts all six in set A.
    int parityWord = Ean13Parity()[size_t(EncodedText[0] - '0')];
    for (int i = 1; i <= 6; ++i) {
        AppendLeftDigit(Pattern, EncodedText[i] - '0', parityWord & 1);
        parityWord >>= 1;
    }
    AppendCentreGuard(Pattern);
    for (int i = 7; i <= 12; ++i)
        AppendRightDigit(Pattern, EncodedText[i] - '0');
    AppendNormalGuard(Pattern);
    if (CEanAddOn* addOn = ActiveAddOn())
        addOn->BuildPattern();
}

const CEanUpcBarcode::Layout& CEan13::GetLayout() const
{
    static const Layout layout = HalvesLayout(11, 7, 165, 6);
    return layout;
}

std::array<CEanUpcBarcode::Piece, 4> CEan13::GetPieces() const
{
    // The '>' is left out with an add-on, which prints its own at the far end.
    return {{{StartPiece, EncodedText.left(1), 0},
             {GroupPiece, EncodedText.mid(1, 6), LeftCentre},
             {GroupPiece, EncodedText.mid(7, 6), RightCentre},
             {ActiveAddOn() ? NoPiece : EndPiece, QByteArrayLiteral(">"), 0}}};
}

CEan8::CEan8()
{
    // The default already includes its check digit: 0123456 sums to 45, which gives the final 5.
    InitSymbology(8, QStringLiteral("01234565"), 1, 1, 1);
}

int CEan8::Encode()
{
    return EncodeDigits(7);
}

void CEan8::BuildPattern()
{
    BuildHalves(4);
}

const CEanUpcBarcode::Layout& CEan8::GetLayout() const
{
    static const Layout layout = HalvesLayout(7, 7, 165, 4);
    return layout;
}

std::array<CEanUpcBarcode::Piece, 4> CEan8::GetPieces() const
{
    return {{{StartPiece, QByteArrayLiteral("<"), 0},
             {GroupPiece, EncodedText.mid(0, 4), LeftCentre},
             {GroupPiece, EncodedText.mid(4, 4), RightCentre},
             {ActiveAddOn() ? NoPiece : EndPiece, QByteArrayLiteral(">"), 0}}};
}

// --- UPC-A, UPC-E and UPC-E system 1 ---

CUpcA::CUpcA()
{
    InitSymbology(10, QStringLiteral("01234567890"), 1, 1, 1);
}

int CUpcA::Encode()
{
    return EncodeDigits(11);
}

void CUpcA::BuildPattern()
{
    BuildHalves(6);
}

const CEanUpcBarcode::Layout& CUpcA::GetLayout() const
{
    // GS1 asks for 9 modules after the bars as before them.
    static const Layout layout = HalvesLayout(9, 9, 166, 6);
    return layout;
}

std::array<CEanUpcBarcode::Piece, 4> CUpcA::GetPieces() const
{
    // The first and last digits are printed small outside the bars but are still encoded in the
    // six-digit halves, so each group of five is centred on a run of six.
    return {{{SmallStartDigit, EncodedText.left(1), 0},
             {GroupPiece, EncodedText.mid(1, 5), LeftCentre},
             {GroupPiece, EncodedText.mid(6, 5), RightCentre},
             {SmallEndDigit, EncodedText.mid(11, 1), 0}}};
}

CUpcE::CUpcE()
{
    InitSymbology(11, QStringLiteral("012345"), 1, 1, 1);
}

// Restores the 11 digits that the short form stands for, needed only to compute the check digit.
// The last digit tells where the zeros go: in system 0, 123450 becomes 01200000345, 123453 becomes
// 01230000045, 123454 becomes 01234000005 and 123455 becomes 01234500005. The caller must pass
// exactly six digits.
QByteArray CUpcE::Expand(const QByteArray& six, int numberSystem)
{
    const char S = char('0' + numberSystem);
    const QByteArray d = six;
    QByteArray out(1, S);
    switch (d[5]) {
    case '0':
    case '1':
    case '2':
        out += d.mid(0, 2) + d[5] + "0000" + d.mid(2, 3);
        break;
    case '3':
        out += d.mid(0, 3) + "00000" + d.mid(3, 2);
        break;
    case '4':
        out += d.mid(0, 4) + "00000" + d[4];
        break;
    default:
        out += d.mid(0, 5) + "0000" + d[5];
        break;
    }
    return out;
}

int CUpcE::Encode()
{
    ResetStrings();
    QByteArray main;
    if (!SplitAddOn(main))
        return 0;
    if (const qsizetype bad = FirstNonDigit(main); bad >= 0)
        return RefuseCharacter(main, bad);
    if (main.size() != 6)
        return RefuseLength(QStringLiteral("6"), main.size());
    // No supplied check digit is accepted here, so seven digits are refused above. EncodedText
    // becomes the six digits and the check digit, without the number system.
    return SetDigits(main, Gs1CheckDigit(Expand(main, m_numberSystem)), QByteArray()) ? 1 : 0;
}

void CUpcE::BuildPattern()
{
    Pattern.clear();
    Pattern.reserve(48);
    AppendNormalGuard(Pattern);
    // The check digit has no bars either; it selects the sets of the six digits. For 012345 it is
    // 7, giving BABABA, and number system 1 inverts all six bits to ABABAB.
    int parityWord = UpcEParity()[size_t(EncodedText[6] - '0')];
    if (m_numberSystem == 1)
        parityWord ^= 0x3F;
    for (int i = 0; i < 6; ++i) {
        AppendLeftDigit(Pattern, EncodedText[i] - '0', parityWord & 1);
        parityWord >>= 1;
    }
    AppendUpcEEndGuard(Pattern);
    if (CEanAddOn* addOn = ActiveAddOn())
        addOn->BuildPattern();
}

const CEanUpcBarcode::Layout& CUpcE::GetLayout() const
{
    // One group and no right half: rightRun is -1, and the 6-element end guard follows the 24
    // digit elements directly.
    static const Layout layout{
        9, 7, false, 166, {{{0, 3, true, false}, {3, 24, false, true}, {27, 6, true, true}}},
        3, 1, -1,    true};
    return layout;
}

std::array<CEanUpcBarcode::Piece, 4> CUpcE::GetPieces() const
{
    return {{{SmallStartDigit, QByteArrayLiteral("0"), 0},
             {GroupPiece, EncodedText.left(6), LeftCentre},
             {SmallEndDigit, EncodedText.mid(6, 1), 0},
             {NoPiece, QByteArray(), 0}}};
}

CUpcESys1::CUpcESys1() : CUpcE(1)
{
    InitSymbology(26, QStringLiteral("012345"), 1, 1, 1);
}

const CEanUpcBarcode::Layout& CUpcESys1::GetLayout() const
{
    // The same bars as system 0, but no add-on is allowed and the right zone is always kept.
    static const Layout layout{
        9, 7, true, 166,  {{{0, 3, true, false}, {3, 24, false, true}, {27, 6, true, true}}},
        3, 1, -1,   false};
    return layout;
}

std::array<CEanUpcBarcode::Piece, 4> CUpcESys1::GetPieces() const
{
    // The check digit is aligned with the end of the bar rectangle instead of CheckAnchor, which
    // is only moved for an add-on.
    return {{{SmallStartDigit, QByteArrayLiteral("1"), 0},
             {GroupPiece, EncodedText.left(6), LeftCentre},
             {SmallEndDigitAtEnd, EncodedText.mid(6, 1), 0},
             {NoPiece, QByteArray(), 0}}};
}
