/*
 * Encodes six digits as an EAN-8 symbol, draws its bars, sets the text along them and frames the
 * whole. The steps depend on each other in that order: BuildPattern reads EncodedText, RenderBars
 * draws the pattern, LayoutText places the runs against BarRect, and PostBuild frames the union of
 * bars and text. RenderBars and BarsWouldDraw both take their sizes from barsExtent, so the check
 * and the drawing agree on them.
 */
#include "barcode/ms7.h"

#include "barcode/barcode_style.h"
#include "barcode/ean_upc.h"
#include "model/box.h"
#include "model/log_font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace ean_upc;

namespace {

int roundHalfUp(double v)
{
    return int(std::trunc(v + 0.5));
}

float xDimension(const tagBARCODESTYLE* style)
{
    return style ? style->xDimension : 0.0f;
}

} // namespace

CMS7::CMS7()
{
    InitSymbology(25, QStringLiteral("012345"), 1, 1, 1);
}

int CMS7::QuietZone() const
{
    // An x-dimension of 0.01 gives 31.8, rounded to 32 tenths of a millimetre; without a style the
    // zone is 0.
    const float product = xDimension(StylePtr) * 3180.0f;
    return int(std::trunc(product + 0.5f));
}

int CMS7::FrameThickness() const
{
    const float product = xDimension(StylePtr) * 100000.0f;
    // The product is cut to a whole number before the comparison, so anything below 1300 gets the
    // thin frame: 0.01 gives 4, 0.02 gives 10.
    return qint64(std::trunc(product)) <= 1299 ? 4 : 10;
}

int CMS7::Encode()
{
    // Clearing the results first means that refused data leaves nothing of an earlier symbol
    // behind.
    DataWithoutCheck.clear();
    CheckChars.clear();
    EncodedText.clear();
    HumanText.clear();
    QByteArray data;
    if (!GetDataBytes(data))
        return 0;
    for (qsizetype i = 0; i < data.size(); ++i)
        if (data[i] < '0' || data[i] > '9')
            return RefuseCharacter(data, i);
    if (data.size() != 6 && data.size() != 7)
        return RefuseLength(QStringLiteral("6 or 7"), data.size());
    // For 123456 the check digit is taken over 0123456: the weighted sum is 45, so the digit is 5.
    // EncodedText becomes 01234565 and the readable text, which drops the leading zero, "1234
    // 565".
    const QByteArray seven = '0' + data.left(6);
    const char check = char('0' + Gs1CheckDigit(seven));
    // A seventh digit given with the data is the check digit: another one
    // would make the symbol carry another number than the data.
    if (data.size() == 7 && data[6] != check)
        return RefuseCheck(data[6], check);
    DataWithoutCheck = seven;
    CheckChars = QByteArray(1, check);
    EncodedText = seven + check;
    HumanText = QString::fromLatin1(EncodedText.mid(1, 4) + ' ' + EncodedText.mid(5, 3));
    return 1;
}

// Makes the 43 elements that RenderBars addresses by index: guard 0-2, left digits 3-18, centre
// guard 19-23, right digits 24-39, guard 40-42. A change in the order or number here must be
// matched there.
void CMS7::BuildPattern()
{
    Pattern.clear();
    Pattern.reserve(48);
    AppendNormalGuard(Pattern);
    for (int i = 0; i < 4; ++i)
        AppendLeftDigit(Pattern, EncodedText[i] - '0', false);
    AppendCentreGuard(Pattern);
    for (int i = 4; i < 8; ++i)
        AppendRightDigit(Pattern, EncodedText[i] - '0');
    AppendNormalGuard(Pattern);
}

CMS7::BarsExtent CMS7::barsExtent()
{
    const int dpiL = GetLengthDpi();
    const int dpiH = GetHeightDpi();
    const int qd = roundHalfUp(double(dpiL) * QuietZone() / 254.0);
    // The bar height includes the text, so the first run's font height is taken off it. lfHeight
    // can be negative, hence the absolute value.
    const int fontHeight = Runs[0].GetFont() ? std::abs(Runs[0].GetFont()->lfHeight) : 0;
    // E is how far the outer guards reach below the digit bars, 1.65 mm: at 300 dpi 49500 / 2540 =
    // 19.49, which gives 19 dots.
    const int E = roundHalfUp(double(dpiH) * 165 / 2540.0);
    // The digit bars stay at least one dot high however large the font.
    const int H = std::max(roundHalfUp(double(BarHeight - fontHeight) * dpiH / 254.0), E + 1);
    return {qint64(GetBitmapWidth()) + 2 * qint64(qd), H, qd, H - E};
}

bool CMS7::BarsWouldDraw()
{
    // RenderBars draws the placeholder, with no reason of its own, for a bitmap it cannot make.
    const BarsExtent e = barsExtent();
    return e.width > 0 && e.height > 0 && e.width * e.height <= BarBitmap::MaxPixels;
}

void CMS7::RenderBars()
{
    Bitmap.Free();
    const BarsExtent e = barsExtent();
    const qint64 width = e.width;
    const int H = e.height;
    const int hd = e.digitHeight;
    const int qd = e.quiet;
    // The area is tested in 64 bits before the width is narrowed to int for Create.
    if (width * H > BarBitmap::MaxPixels ||
        !Bitmap.Create(int(width), H, BarBitmap::Depth::OneBit)) {
        RenderInvalid();
        return;
    }
    int x = qd;
    // Each call goes on at the x the previous one returned. The flag is true for the groups that
    // begin with a space in EAN-8, the left digits and the centre guard; only the outer guards get
    // the full height H.
    x = DrawElements(Bitmap, H, x, 0, 0, 3, false);
    x = DrawElements(Bitmap, hd, x, 0, 3, 16, true);
    x = DrawElements(Bitmap, hd, x, 0, 19, 5, true);
    x = DrawElements(Bitmap, hd, x, 0, 24, 16, false);
    DrawElements(Bitmap, H, x, 0, 40, 3, false);
    RotateBitmap();
    CalcBarRect();
}

void CMS7::LayoutText()
{
    for (CTextBase& run : Runs)
        run.SetText(QString());
    TextRect = platform::Rect();
    if (!HumanReadable)
        return;
    const int along = AlongLength(BarRect, Orientation);
    const int across = AcrossDepth(BarRect, Orientation);
    const QString texts[3] = {QStringLiteral("M"), HumanText, QStringLiteral("S")};
    for (int i = 0; i < 3; ++i) {
        CTextBase& run = Runs[size_t(i)];
        run.SetText(texts[i]);
        run.SetAngle(Orientation);
        const int w = (run.GetTextWidth() + 5) / 10;
        const int h = run.GetFont() ? std::abs(run.GetFont()->lfHeight) : 0;
        // "M" starts at the bars' beginning, the digits are centred and "S" ends flush: with along
        // 300, digits 100 wide start at 100 and an "S" 20 wide at 280.
        const int u = i == 0 ? 0 : i == 1 ? (along - w) / 2 : along - w;
        const platform::Rect r = PlaceRun(run, BarRect, Orientation, u, across, w, h);
        TextRect = TextRect.isEmpty() ? r : TextRect.united(r);
    }
    // Nothing lies before the origin in the symbol's own directions.
    const QPoint O = Origin;
    const platform::Rect& T = TextRect;
    int dx = 0, dy = 0;
    // Each orientation corrects the two edges that may overrun the origin. Upright, with the
    // origin at x 100 and the text starting at 90, dx is 10; text already past the origin gives 0.
    switch (Orientation) {
    case 90:
        dx = std::min(0, O.x() - T.right), dy = std::max(0, O.y() - T.top);
        break;
    case 180:
        dx = std::min(0, O.x() - T.right), dy = std::min(0, O.y() - T.bottom);
        break;
    case 270:
        dx = std::max(0, O.x() - T.left), dy = std::min(0, O.y() - T.bottom);
        break;
    default:
        dx = std::max(0, O.x() - T.left), dy = std::max(0, O.y() - T.top);
        break;
    }
    // Bars, text rectangle and runs take the same shift, or the text would part from its bars.
    if (dx || dy) {
        BarRect = BarRect.translated(dx, dy);
        TextRect = TextRect.translated(dx, dy);
        for (CTextBase& run : Runs) {
            run.X += dx;
            run.Y += dy;
        }
    }
}

void CMS7::PostBuild()
{
    // The frame box is made once; later builds only renew its thickness and rectangle.
    if (!Frame) {
        auto box = std::make_unique<CBox>();
        box->SetOutlineColour(nullptr, 0);
        box->SetCornerType(nullptr, BoxCornerSquare);
        box->SetFill(nullptr, 0, 0);
        Frame = std::move(box);
    }
    platform::Rect R = BarRect;
    if (!TextRect.isEmpty())
        R = R.isEmpty() ? TextRect : R.united(TextRect);
    const int t = FrameThickness();
    // Growing the union by the line thickness on each side leaves room for the frame around the
    // content.
    R = platform::Rect(R.left - t, R.top - t, R.right + t, R.bottom + t);
    Frame->SetThickness(nullptr, t);
    Frame->SetRect(nullptr, R);
}
