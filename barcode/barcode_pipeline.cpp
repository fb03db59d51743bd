// The build pipeline of a barcode: escapes, module widths, the bar bitmap
// at the printer's resolution, its placement, the human-readable text, the
// invalid-data placeholder and the scaled preview.
#include "barcode/barcode.h"

#include "barcode/barcode_preferences.h"
#include "barcode/barcode_style.h"
#include "barcode/ean_upc.h"
#include "barcode/percent_escape.h"
#include "model/box.h"
#include "model/log_font.h"
#include "model/paper_service.h"
#include "model/printer_service.h"
#include "platform/ascii.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// No printer reports more; larger values from a driver are taken as this.
constexpr int kMaxDpi = 9600;

// The result lies between 1 and kMaxDpi whatever the driver reports, so callers can divide by it
// without a check.
int printerDpi(bool horizontal)
{
    PrinterService& printer = services::printer();
    int dpi = 0;
    if (printer.EnsureDC())
        dpi = horizontal ? printer.PixelsPerInchX() : printer.PixelsPerInchY();
    if (dpi <= 0)
        return CBarcode::kFallbackDpi;
    return std::min(dpi, kMaxDpi);
}

// A style length (inches) in hundred-thousandths of an inch, truncated, from
// the 32-bit float the style holds.
qint64 hundredThousandths(float inches)
{
    // The float's own error shows here: 0.01 is held slightly below its value and comes out as
    // 999, while 0.013 gives 1300.
    const double v = double(inches) * 100000.0;
    // Written as a negated comparison so that NaN, like zero and negative lengths, ends as 0.
    if (!(v > 0))
        return 0;
    // The cap is 100 inches, applied before the cast because converting an out-of-range double to
    // an integer is undefined.
    return qint64(std::min(v, 1e7));
}

// Saturates instead of wrapping: a huge style gives the widest module, not a small width that
// looks valid.
quint16 toWidth(qint64 dots)
{
    return quint16(std::clamp<qint64>(dots, 0, 0xFFFF));
}

} // namespace

int CBarcode::TranslateEscapes(QByteArray& s)
{
    if (!s.contains('%'))
        return int(s.size());
    // Output goes to a second buffer, so a '%' produced by an escape is not scanned again as the
    // start of another one.
    QByteArray out;
    out.reserve(s.size());
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        // On success the helper must have moved i past the escape and appended the result, since
        // this branch does neither itself.
        if (s[i] == '%' && percent_escape::ReadByteEscape(s, i, out))
            continue;
        // Not an escape: the character, a '%' too, stands and scanning goes
        // on after it.
        out += s[i];
        ++i;
    }
    s = out;
    return int(s.size());
}

int CBarcode::PrinterDpi(bool horizontal)
{
    return printerDpi(horizontal);
}

// At 0 and 180 degrees the symbol runs horizontally on the page; at other orientations its length
// is measured with the vertical resolution.
int CBarcode::GetLengthDpi() const
{
    return printerDpi(Orientation == 0 || Orientation == 180);
}

int CBarcode::GetHeightDpi() const
{
    return printerDpi(!(Orientation == 0 || Orientation == 180));
}

// Fills the table that the low three bits of a pattern code index. Slots 0 to 3 hold nominal
// widths and slots 4 to 7 widths with the print gain added. Without a style a fixed table with a
// gain of one dot is used.
void CBarcode::CalcModuleWidths()
{
    if (!StylePtr) {
        ModuleWidths = {4, 8, 12, 16, 5, 9, 13, 17};
        return;
    }
    // 64-bit arithmetic is needed: 9600 dpi times the longest length, 10,000,000, does not fit in
    // 32 bits.
    const qint64 dpi = GetLengthDpi();
    const qint64 X = hundredThousandths(StylePtr->xDimension);
    const qint64 G = hundredThousandths(StylePtr->printGain);
    // Rounds to the nearest dot, an exact half going down. At 300 dpi an X of 1300 gives (390000 +
    // 49999) / 100000 = 4 dots.
    const qint64 x = (dpi * X + 49999) / 100000;
    const qint64 g = (dpi * G + 49999) / 100000;
    if (StylePtr->family == FamilyModular || StylePtr->family == FamilyEanUpc) {
        ModuleWidths = {toWidth(x),     toWidth(2 * x),     toWidth(3 * x),     toWidth(4 * x),
                        toWidth(x + g), toWidth(2 * x + g), toWidth(3 * x + g), toWidth(4 * x + g)};
        return;
    }
    const qint64 ratio = std::clamp<qint64>(StylePtr->ratio, 0, 100000);
    // The ratio is in hundredths: 250 with x = 4 gives (1000 + 50) / 100 = 10 dots for a wide
    // element. Slots 1, 5 and 7 stay zero in these families, so a pattern code using them would
    // take no room.
    const qint64 w = (ratio * x + 50) / 100;
    ModuleWidths = {toWidth(x),     0, toWidth(w),     toWidth(2 * w),
                    toWidth(x + g), 0, toWidth(w + g), 0};
}

int CBarcode::GetBarHeightDots() const
{
    // BarHeight is in tenths of a millimetre, 254 to the inch, and the quotient is truncated: 130
    // at 300 dpi is 153.5, giving 153 dots.
    return int(std::trunc((double(GetHeightDpi()) * BarHeight + 0.5) / 254.0));
}

int CBarcode::GetBitmapWidth()
{
    // Recomputed on each call, so a changed style, orientation or printer is reflected in the sum
    // and in the widths the drawing loops read afterwards.
    CalcModuleWidths();
    qint64 w = qint64(Margins[0]) + Margins[1];
    for (char code : Pattern)
        w += ModuleWidths[size_t(code & 7)];
    // The sum is 64-bit and capped before it is narrowed, so a very long pattern cannot wrap to a
    // small or negative width.
    return int(std::min<qint64>(w, BarBitmap::MaxPixels));
}

int CBarcode::GetBitmapHeight() const
{
    return GetBarHeightDots() + Margins[2] + Margins[3];
}

// Order matters: Encode supplies the text BuildPattern reads, RenderBars needs the pattern, and
// LayoutText needs the BarRect that RenderBars leaves. PostBuild runs for a placeholder too.
void CBarcode::Rebuild()
{
    SetPlaceholder(false);
    if (Encode()) {
        BuildPattern();
        RenderBars();
        // RenderBars can itself fall back to the placeholder; laying out text then would refill
        // the run that the placeholder has just emptied.
        if (!m_placeholder)
            LayoutText();
    } else {
        RenderInvalid();
    }
    PostBuild();
}

void CBarcode::BuildForCheck()
{
    Rebuild();
}

void CBarcode::EncodeWithoutDrawing()
{
    SetPlaceholder(false);
    if (Encode()) {
        BuildPattern();
        if (BarsWouldDraw())
            return;
    }
    // The placeholder stands, as RenderInvalid would make it, and is not drawn.
    m_placeholder = true;
    // Refuse keeps the first reason of a build, so this general one counts only when neither
    // Encode nor BarsWouldDraw gave one.
    Refuse(DataRefusal());
}

bool CBarcode::BarsWouldDraw()
{
    // What RenderBars refuses: a bitmap BarBitmap::Create would not make.
    const int width = GetBitmapWidth();
    const int height = GetBitmapHeight();
    // The size limit and message must stay in step with RenderBars, or a value could pass the
    // check and then print as a placeholder.
    if (width <= 0 || height <= 0 || qint64(width) * height > BarBitmap::MaxPixels) {
        Refuse(QCoreApplication::translate("CBarcode", "the symbol is too large to draw"));
        return false;
    }
    // Bars that would run off the label are refused as well (the value check only asks).
    return BarsOnLabel(width, height);
}

bool CBarcode::BarsOnLabel(int widthDots, int heightDots)
{
    const int labelWidth = services::paper().LabelWidth();
    const int labelHeight = services::paper().LabelHeight();
    if (labelWidth <= 0 || labelHeight <= 0)
        return true;
    // In 0.1 mm along the symbol and across it, as CalcBarRect places the bitmap; the quiet
    // zones may lie off the label. A turned symbol's margins are taken off at both ends.
    const double along = 254.0 / GetLengthDpi(), across = 254.0 / GetHeightDpi();
    // With 300 dpi a dot is 254 / 300 = 0.847 units, so 600 dots are 508, or 50.8 mm.
    const double length = widthDots * along, height = heightDots * across;
    // The larger margin stands for both ends, because a half turn swaps which of them faces a
    // given label edge.
    const double lengthZone = std::max(Margins[0], Margins[1]) * along;
    const double heightZone = std::max(Margins[2], Margins[3]) * across;
    const bool turned = Orientation == 90 || Orientation == 270;
    const double w = turned ? height : length, h = turned ? length : height;
    const double zoneX = turned ? heightZone : lengthZone, zoneY = turned ? lengthZone : heightZone;
    // The origin is the corner where the symbol begins, so a turned one extends left of it, above
    // it, or both. This has to match the shifts in CalcBarRect.
    double left = Origin.x(), top = Origin.y();
    if (Orientation == 90 || Orientation == 180)
        left -= w;
    if (Orientation == 180 || Orientation == 270)
        top -= h;
    // Half a dot of rounding either way is no bar off the label.
    const double slack = std::max(along, across) / 2;
    // The edges are tested in turn and just the first one crossed is named, even if the symbol
    // also runs over another.
    const char* edge = nullptr;
    if (left + zoneX < -slack)
        edge = QT_TRANSLATE_NOOP("CBarcode", "left");
    else if (left + w - zoneX > labelWidth + slack)
        edge = QT_TRANSLATE_NOOP("CBarcode", "right");
    else if (top + zoneY < -slack)
        edge = QT_TRANSLATE_NOOP("CBarcode", "top");
    else if (top + h - zoneY > labelHeight + slack)
        edge = QT_TRANSLATE_NOOP("CBarcode", "bottom");
    if (!edge)
        return true;
    const auto mm = [](double tenths) { return QString::number(tenths / 10.0, 'f', 1); };
    // The size quoted leaves out the quiet zones, as the test does, so it is the room the bars
    // themselves need.
    Refuse(QCoreApplication::translate("CBarcode",
                                       "the symbol needs %1 mm x %2 mm and runs off the %3 mm x "
                                       "%4 mm label at its %5 edge")
               .arg(mm(w - 2 * zoneX), mm(h - 2 * zoneY), mm(labelWidth), mm(labelHeight),
                    QCoreApplication::translate("CBarcode", edge)));
    return false;
}

int CBarcode::Encode()
{
    return 0;
}

void CBarcode::BuildPattern() {}
void CBarcode::PostBuild() {}

void CBarcode::RenderBars()
{
    Bitmap.Free();
    // The width comes first because computing it also refreshes ModuleWidths, which the loop below
    // reads.
    const int width = GetBitmapWidth();
    const int height = GetBitmapHeight();
    // A symbol too large to hold (a record's sizes are outside input) is
    // drawn as the placeholder, which stays within the bitmap limit.
    if (qint64(width) * height > BarBitmap::MaxPixels ||
        !Bitmap.Create(width, height, BarBitmap::Depth::OneBit)) {
        Refuse(QCoreApplication::translate("CBarcode", "the symbol is too large to draw"));
        RenderInvalid();
        return;
    }
    // Every bar spans the same rows: the first is drawn, then copied down.
    const int hd = GetBarHeightDots();
    if (hd > 0) {
        int x = Margins[0];
        for (qsizetype i = 0; i < Pattern.size(); ++i) {
            const int w = ModuleWidths[size_t(Pattern[i] & 7)];
            // Even positions are bars and odd ones spaces, so a pattern drawn here must start with
            // a bar and alternate strictly.
            if (i % 2 == 0)
                Bitmap.FillRect(x, Margins[2], w, 1);
            x += w;
        }
        // The first row is already drawn, so a bar of 150 dots needs 149 copies.
        Bitmap.RepeatRow(Margins[2], hd - 1);
    }
    // CalcBarRect measures the bitmap as it lies on the page, so the turn has to come before it.
    RotateBitmap();
    CalcBarRect();
}

// Draws part of a pattern for layouts made of several pieces. Colour alternates from
// startsWithSpace, not from the index's parity, and drawing stops quietly at the pattern's end.
// ModuleWidths must already be current.
int CBarcode::DrawElements(BarBitmap& bitmap, int barHeight, int x, int y, int first, int count,
                           bool startsWithSpace) const
{
    bool bar = !startsWithSpace;
    for (int i = first; i < first + count && i < Pattern.size(); ++i) {
        // A negative index is skipped without moving x or switching the colour.
        if (i < 0)
            continue;
        const int w = ModuleWidths[size_t(Pattern[i] & 7)];
        if (bar)
            bitmap.FillRect(x, y, w, barHeight);
        x += w;
        bar = !bar;
    }
    return x;
}

void CBarcode::RotateBitmap()
{
    if (AddOn)
        AddOn->RotateBitmap(Orientation, GetLengthDpi());
    if (Orientation != 0)
        Bitmap.Rotate(Orientation);
}

void CBarcode::CalcBarRect()
{
    const int dpiX = printerDpi(true);
    const int dpiY = printerDpi(false);
    // Dots become tenths of a millimetre, rounded to nearest; the bitmap is already turned, so its
    // width always goes with the horizontal resolution.
    const int w = int(std::trunc(double(Bitmap.Width()) * 254.0 / dpiX + 0.5));
    const int h = int(std::trunc(double(Bitmap.Height()) * 254.0 / dpiY + 0.5));
    BarRect = platform::Rect(Origin.x(), Origin.y(), Origin.x() + w, Origin.y() + h);
    // Keeps the origin at the symbol's starting corner. At 180 degrees, origin (1000, 1000) with a
    // 508 by 127 bitmap gives a rectangle from (492, 873) to (1000, 1000).
    switch (Orientation) {
    case 90:
        BarRect = BarRect.translated(-w, 0);
        break;
    case 180:
        BarRect = BarRect.translated(-w, -h);
        break;
    case 270:
        BarRect = BarRect.translated(0, -h);
        break;
    default:
        break;
    }
    // The add-on is placed from the shifted rectangle, so this must follow the switch.
    if (AddOn)
        AddOn->CalcBarRect(BarRect, dpiX, dpiY);
}

void CBarcode::LayoutText()
{
    CTextBase& run = Runs[0];
    // Cleared before the early return, so switching the text off leaves nothing of the previous
    // build.
    run.SetText(QString());
    TextRect = platform::Rect();
    if (!Row || !Row->humanReadable || !HumanReadable)
        return;
    run.SetText(HumanText);
    run.SetAngle(Orientation);
    // A font height may be negative, as is usual for a LOGFONT, hence the absolute value; without
    // a font the text takes no height.
    const int H = run.GetFont() ? std::abs(run.GetFont()->lfHeight) : 0;
    // The text width comes in tenths of the layout unit and is rounded: 1235 becomes 124.
    const int W = (run.GetTextWidth() + 5) / 10;
    const platform::Rect& B = BarRect;
    const int v = VertJustify, j = HorzJustify;
    platform::Rect R;
    QPoint pos;
    // Each case is the same layout seen in the symbol's own directions. VertJustify 1 puts the
    // text above the bars, other values below; HorzJustify 1 centres it, 2 sets it at the far end,
    // other values at the start. pos is the corner where the turned text begins, which is not
    // always the top left of R.
    switch (Orientation) {
    case 90: {
        const int edge = v == 1 ? B.right + H : B.left;
        const int top = j == 1 ? B.top + (B.bottom - B.top - W) / 2 : j == 2 ? B.bottom - W : B.top;
        R = platform::Rect(edge - H, top, edge, top + W);
        pos = QPoint(edge, top);
        break;
    }
    case 180: {
        const int edge = v == 1 ? B.bottom + H : B.top;
        const int right = j == 1   ? B.right - (B.right - B.left - W) / 2
                          : j == 2 ? B.left + W
                                   : B.right;
        R = platform::Rect(right - W, edge - H, right, edge);
        pos = QPoint(right, edge);
        break;
    }
    case 270: {
        const int edge = v == 1 ? B.left - H : B.right;
        const int bottom = j == 1   ? B.bottom - (B.bottom - B.top - W) / 2
                           : j == 2 ? B.top + W
                                    : B.bottom;
        R = platform::Rect(edge, bottom - W, edge + H, bottom);
        pos = QPoint(edge, bottom);
        break;
    }
    default: {
        const int top = v == 1 ? B.top - H : B.bottom;
        // Centring bars from 100 to 608 with text 200 wide gives 100 + (508 - 200) / 2 = 254; text
        // wider than the bars gives a start before them.
        const int left = j == 1   ? B.left + (B.right - B.left - W) / 2
                         : j == 2 ? B.right - W
                                  : B.left;
        R = platform::Rect(left, top, left + W, top + H);
        pos = QPoint(left, top);
        break;
    }
    }
    TextRect = R;
    run.X = pos.x();
    run.Y = pos.y();

    // Nothing lies before the origin in the symbol's own directions.
    const QPoint O = Origin;
    // Text above the bars, or wider than them, can start before the origin. With bars 508 wide at
    // 100 and centred text 600 wide, the text starts at 54, so everything moves by 46.
    int dx = 0, dy = 0;
    switch (Orientation) {
    case 90:
        dx = std::min(0, O.x() - R.right), dy = std::max(0, O.y() - R.top);
        break;
    case 180:
        dx = std::min(0, O.x() - R.right), dy = std::min(0, O.y() - R.bottom);
        break;
    case 270:
        dx = std::max(0, O.x() - R.left), dy = std::min(0, O.y() - R.bottom);
        break;
    default:
        dx = std::max(0, O.x() - R.left), dy = std::max(0, O.y() - R.top);
        break;
    }
    // Bars and text move by the same amount, which keeps their justification; Origin itself is
    // unchanged.
    if (dx || dy) {
        BarRect = BarRect.translated(dx, dy);
        TextRect = TextRect.translated(dx, dy);
        run.X += dx;
        run.Y += dy;
    }
}

void CBarcode::RenderInvalid()
{
    m_placeholder = true;
    Refuse(DataRefusal());
    // The value check needs the flag and the reason, both set by now; the bitmap and runs keep
    // what they held.
    if (m_checking)
        return;
    // One and a half inches along the symbol, 450 dots at 300 dpi, since invalid data yields no
    // pattern to measure.
    const int width = std::max(1, GetLengthDpi() * 3 / 2);
    // Follows the bar height and margins, but is held to at least one dot and to what keeps the
    // area within MaxPixels.
    const int height = int(std::clamp<qint64>(GetBitmapHeight(), 1, BarBitmap::MaxPixels / width));
    DrawPlaceholder(width, height);
    if (AddOn) {
        AddOn->Clear();
        AddOn->LayoutText(nullptr);
    }
    RotateBitmap();
    CalcBarRect();
}

void CBarcode::DrawPlaceholder(int width, int height)
{
    Bitmap.Free();
    if (Bitmap.Create(width, height, BarBitmap::Depth::OneBit)) {
        // The outline from (1, 1) to (W - 1, H - 1), right and bottom excluded.
        Bitmap.FillRect(1, 1, width - 2, 1);
        Bitmap.FillRect(1, height - 2, width - 2, 1);
        Bitmap.FillRect(1, 1, 1, height - 2);
        Bitmap.FillRect(width - 2, 1, 1, height - 2);
        // The message in the preference font, its height in bitmap dots.
        const CLogFont font(theBarcodePreferences.Font);
        const QFont qfont = font.MakeQFont(1);
        const QFontMetrics metrics(qfont);
        const QString text = InvalidDataText();
        // At least one pixel each way, because a QImage with a zero side is null.
        const int tw = std::max(1, metrics.horizontalAdvance(text));
        const int th = std::max(1, metrics.height());
        QImage mask(tw, th, QImage::Format_Grayscale8);
        if (!mask.isNull()) {
            mask.fill(Qt::white);
            QPainter p(&mask);
            p.setFont(qfont);
            p.setPen(Qt::black);
            p.drawText(QRect(0, 0, tw, th), Qt::AlignLeft | Qt::AlignTop, text);
            // The painter has to let go of the image before its pixels are read.
            p.end();
            Bitmap.Stamp(mask, width / 2 - tw / 2, height / 2);
        }
    }
    // Done even when no bitmap could be made, so text of an earlier valid symbol does not remain
    // beside the placeholder.
    for (CTextBase& run : Runs)
        run.SetText(QString());
    TextRect = platform::Rect();
}

void CBarcode::DrawPreview(QPainter& dc, const QRect& target)
{
    CalcBounds(nullptr);
    const platform::Rect b = Bounds;
    // The image uses one pixel per layout unit, so its size depends on the element; empty or
    // oversized bounds draw nothing, which also keeps the ratio below from dividing by zero.
    if (b.isEmpty() || target.isEmpty() || qint64(b.width()) * b.height() > BarBitmap::MaxPixels)
        return;
    QImage image(b.width(), b.height(), QImage::Format_RGB32);
    if (image.isNull())
        return;
    // A new QImage has undefined contents, so the background must be filled first.
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.translate(-b.left, -b.top);
        if (Frame) {
            const int t = Frame->GetThickness();
            p.translate(t, t);
        }
        Draw(p, b);
    }
    // Fits the width first and falls back to the height. Bounds of 508 by 254 in a target of 200
    // by 80 would need a height of 100, so the result is 160 by 80, with 20 pixels free on each
    // side.
    const double r = double(b.height()) / b.width();
    int w = target.width();
    int h = int(std::trunc(w * r + 0.5));
    if (h > target.height()) {
        h = target.height();
        w = int(std::trunc(h / r + 0.5));
    }
    const QRect to(target.left() + (target.width() - w) / 2,
                   target.top() + (target.height() - h) / 2, w, h);
    dc.save();
    dc.setRenderHint(QPainter::SmoothPixmapTransform, true);
    dc.drawImage(to, image);
    dc.restore();
}
