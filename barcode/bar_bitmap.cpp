#include "barcode/bar_bitmap.h"

#include "platform/byte_order.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Pixel access on the two formats, by row pointer; 1-bit rows hold the
// leftmost pixel in the highest bit, a set bit white.
struct OneBitPixels
{
    static int get(const uchar* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
};

struct BytePixels
{
    static int get(const uchar* row, int x) { return row[x]; }
    static void set(uchar* row, int x, int v) { row[x] = uchar(v); }
};

// Moves every pixel of src into dst (already sized) by the quarter turns.
// dst's rows are addressed through one pointer: scanLine() checks for
// sharing on every call, which costs more than the pixel itself.
template <class Pixels> void turn(const QImage& src, QImage& dst, int quarters)
{
    const int w = src.width();
    const int h = src.height();
    uchar* bits = dst.bits();
    const qsizetype stride = dst.bytesPerLine();
    for (int y = 0; y < h; ++y) {
        const uchar* from = src.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const int v = Pixels::get(from, x);
            switch (quarters) {
            case 1: // (x, y) -> (h - 1 - y, x)
                Pixels::set(bits + x * stride, h - 1 - y, v);
                break;
            case 2: // (x, y) -> (w - 1 - x, h - 1 - y)
                Pixels::set(bits + (h - 1 - y) * stride, w - 1 - x, v);
                break;
            default: // (x, y) -> (y, w - 1 - x)
                Pixels::set(bits + (w - 1 - x) * stride, y, v);
                break;
            }
        }
    }
}

// An 8 x 8 block of 1-bit pixels, row i in byte i from the top, the leftmost
// pixel in each byte's highest bit, mirrored about its diagonal: row j of
// the result holds what was column j.
quint64 transpose8(quint64 x)
{
    quint64 t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAULL;
    x = x ^ t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCULL;
    x = x ^ t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ULL;
    x = x ^ t ^ (t << 28);
    return x;
}

// A quarter turn of a 1-bit image eight pixels at a time, as turn() moves
// them one at a time: eight source rows become one byte column of dst.
void turnOneBitQuarter(const QImage& src, QImage& dst, int quarters)
{
    const int w = src.width();
    const int h = src.height();
    uchar* bits = dst.bits();
    const qsizetype stride = dst.bytesPerLine();
    const int byteColumns = (w + 7) / 8;
    for (int x0 = 0; x0 < h; x0 += 8) {
        // The source rows of dst's columns x0 .. x0 + 7; past the end, white.
        const uchar* rows[8];
        for (int i = 0; i < 8; ++i) {
            const int column = x0 + i;
            rows[i] =
                column < h ? src.constScanLine(quarters == 1 ? h - 1 - column : column) : nullptr;
        }
        for (int bx = 0; bx < byteColumns; ++bx) {
            quint64 block = 0;
            for (const uchar* row : rows)
                block = block << 8 | (row ? row[bx] : 0xFF);
            block = transpose8(block);
            for (int j = 0; j < 8; ++j) {
                const int x = bx * 8 + j;
                if (x >= w)
                    break;
                const int y = quarters == 1 ? x : w - 1 - x;
                bits[y * stride + x0 / 8] = uchar(block >> (56 - 8 * j));
            }
        }
    }
}

// A half turn of a 1-bit image a byte at a time: each row, bytes and bits in
// reverse order, moves left by the padding bits of its last byte.
void turnOneBitHalf(const QImage& src, QImage& dst)
{
    const int w = src.width();
    const int h = src.height();
    const int bytes = (w + 7) / 8;
    const int pad = bytes * 8 - w;
    // One white byte past the end feeds the last byte's padding.
    std::vector<uchar> row(size_t(bytes) + 1, 0xFF);
    for (int y = 0; y < h; ++y) {
        const uchar* from = src.constScanLine(y);
        for (int k = 0; k < bytes; ++k)
            row[size_t(k)] = platform::reversedBits(from[bytes - 1 - k]);
        uchar* to = dst.scanLine(h - 1 - y);
        for (int k = 0; k < bytes; ++k)
            to[k] = pad ? uchar(row[size_t(k)] << pad | row[size_t(k) + 1] >> (8 - pad))
                        : row[size_t(k)];
    }
}

// Every byte white, the row padding included, so equal pixels are equal bytes.
void whiten(QImage& image)
{
    std::memset(image.bits(), 0xFF, size_t(image.sizeInBytes()));
}

} // namespace

BarBitmap::BarBitmap(const BarBitmap& other) : m_image(other.m_image.copy()) {}

BarBitmap& BarBitmap::operator=(const BarBitmap& other)
{
    if (this != &other)
        m_image = other.m_image.copy();
    return *this;
}

bool BarBitmap::Create(int width, int height, Depth depth)
{
    Free();
    if (width <= 0 || height <= 0 || qint64(width) * height > MaxPixels)
        return false;
    QImage image(width, height,
                 depth == Depth::OneBit ? QImage::Format_Mono : QImage::Format_Grayscale8);
    // A size beyond what can be allocated gives a null image.
    if (image.isNull())
        return false;
    // Index 0 black: a PDF engine keeps such a 1-bit image as a bitmap (one
    // bit a pixel in the file); with index 0 white it writes RGB instead.
    if (depth == Depth::OneBit)
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    whiten(image);
    m_image = std::move(image);
    return true;
}

BarBitmap::Depth BarBitmap::GetDepth() const
{
    return m_image.format() == QImage::Format_Grayscale8 ? Depth::EightBit : Depth::OneBit;
}

std::unique_ptr<QPainter> BarBitmap::Painter()
{
    if (!IsAllocated())
        return nullptr;
    auto painter = std::make_unique<QPainter>(&m_image);
    painter->setRenderHint(QPainter::Antialiasing, false);
    return painter;
}

namespace {

// Blackens pixels x0 (inclusive) to x1 (exclusive) of one pixel row: whole bytes at a time, as
// the symbols are built bar by bar and this is where a build spends its time.
void blackenSpan(uchar* line, int x0, int x1, bool oneBit)
{
    if (!oneBit) {
        std::memset(line + x0, 0, size_t(x1 - x0));
        return;
    }
    const int first = x0 >> 3, last = (x1 - 1) >> 3;
    const uchar head = uchar(0xFF >> (x0 & 7));
    const uchar tail = uchar(0xFF << (7 - ((x1 - 1) & 7)));
    if (first == last) {
        line[first] &= uchar(~(head & tail));
        return;
    }
    line[first] &= uchar(~head);
    if (last > first + 1)
        std::memset(line + first + 1, 0x00, size_t(last - first - 1));
    line[last] &= uchar(~tail);
}

} // namespace

void BarBitmap::FillRect(int x, int y, int width, int height)
{
    if (!IsAllocated())
        return;
    const int x0 = std::max(x, 0), x1 = std::min(x + width, m_image.width());
    const int y0 = std::max(y, 0), y1 = std::min(y + height, m_image.height());
    if (x0 >= x1 || y0 >= y1)
        return;
    // Whole bytes at a time: the symbols are built bar by bar, so this is
    // where a build spends its time.
    uchar* bits = m_image.bits();
    const qsizetype stride = m_image.bytesPerLine();
    const bool oneBit = GetDepth() == Depth::OneBit;
    for (int row = y0; row < y1; ++row)
        blackenSpan(bits + row * stride, x0, x1, oneBit);
}

void BarBitmap::FillModuleRow(int y, const unsigned char* modules, int columns, int scale)
{
    if (!IsAllocated() || y < 0 || y >= m_image.height() || columns <= 0 || scale <= 0)
        return;
    const auto dark = [modules](int c) { return (modules[c / 8] >> (7 - c % 8)) & 1; };
    uchar* line = m_image.bits() + y * m_image.bytesPerLine();
    const bool oneBit = GetDepth() == Depth::OneBit;
    const int width = m_image.width();
    for (int c = 0; c < columns;) {
        // Whole bytes of light modules at once.
        if (c % 8 == 0 && modules[c / 8] == 0) {
            c += 8;
            continue;
        }
        if (!dark(c)) {
            ++c;
            continue;
        }
        int end = c + 1;
        while (end < columns && dark(end))
            ++end;
        const qint64 x0 = qint64(c) * scale, x1 = std::min(qint64(end) * scale, qint64(width));
        if (x0 >= x1)
            break;
        blackenSpan(line, int(x0), int(x1), oneBit);
        c = end;
    }
}

void BarBitmap::RepeatRow(int y, int count)
{
    if (!IsAllocated() || y < 0 || y >= m_image.height() || count <= 0)
        return;
    const int last = std::min(y + count, m_image.height() - 1);
    uchar* bits = m_image.bits();
    const qsizetype stride = m_image.bytesPerLine();
    const uchar* source = bits + y * stride;
    for (int row = y + 1; row <= last; ++row)
        std::memcpy(bits + row * stride, source, size_t(stride));
}

void BarBitmap::Stamp(const QImage& mask, int x, int y)
{
    if (!IsAllocated())
        return;
    for (int my = 0; my < mask.height(); ++my)
        for (int mx = 0; mx < mask.width(); ++mx)
            if (qGray(mask.pixel(mx, my)) < 128)
                FillRect(x + mx, y + my, 1, 1);
}

bool BarBitmap::IsInk(int x, int y) const
{
    return Grey(x, y) != 255;
}

int BarBitmap::Grey(int x, int y) const
{
    if (!m_image.valid(x, y))
        return 255;
    if (GetDepth() == Depth::OneBit)
        return OneBitPixels::get(m_image.constScanLine(y), x) ? 255 : 0;
    return BytePixels::get(m_image.constScanLine(y), x);
}

bool BarBitmap::Rotate(int degreesClockwise)
{
    if (degreesClockwise % 90 != 0)
        return false;
    const int quarters = ((degreesClockwise / 90) % 4 + 4) % 4;
    if (quarters == 0 || !IsAllocated())
        return true;
    const bool swap = quarters != 2;
    QImage turned(swap ? m_image.height() : m_image.width(),
                  swap ? m_image.width() : m_image.height(), m_image.format());
    if (turned.isNull())
        return false;
    turned.setColorTable(m_image.colorTable());
    whiten(turned);
    if (GetDepth() == Depth::OneBit && quarters != 2)
        turnOneBitQuarter(m_image, turned, quarters);
    else if (GetDepth() == Depth::OneBit)
        turnOneBitHalf(m_image, turned);
    else
        turn<BytePixels>(m_image, turned, quarters);
    m_image = std::move(turned);
    return true;
}

void BarBitmap::Paint(QPainter& painter, const QRectF& target, const QRectF* clip) const
{
    if (!IsAllocated())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    if (clip)
        painter.setClipRect(*clip, Qt::IntersectClip);
    draw(painter, target);
    painter.restore();
}

namespace {

// The page's scale (72 / dpi) is not exact in binary, and PDF rasterisers
// round a shape's extent outwards: a hair inside its edges, every pixel lands
// on exactly one device dot.
constexpr double kHair = 1.0 / 1024;

// The black pixels of a 1-bit image as rectangles, each row's runs of black,
// a band of equal rows one rectangle tall; false (rects incomplete) when they
// come to more than limit.
bool inkRects(const QImage& image, size_t limit, std::vector<QRect>& rects)
{
    const int w = image.width();
    const int h = image.height();
    const qsizetype full = w / 8;
    const uchar lastMask = uchar(0xFF << (8 - w % 8));
    const auto sameRow = [&](const uchar* a, const uchar* b) {
        return std::memcmp(a, b, size_t(full)) == 0 &&
               (w % 8 == 0 || ((a[full] ^ b[full]) & lastMask) == 0);
    };
    const auto black = [](const uchar* row, int x) { return !OneBitPixels::get(row, x); };
    rects.clear();
    size_t band = 0; // the first rectangle of the band of rows above
    const uchar* previous = nullptr;
    // The band's rectangles reach down to the last row like its first, set when the band ends.
    const auto closeBand = [&](int lastRow) {
        for (size_t i = band; i < rects.size(); ++i)
            rects[i].setBottom(lastRow);
    };
    for (int y = 0; y < h; ++y) {
        const uchar* row = image.constScanLine(y);
        if (previous && sameRow(row, previous))
            continue;
        if (previous)
            closeBand(y - 1);
        previous = row;
        band = rects.size();
        for (int x = 0; x < w;) {
            if ((x & 7) == 0 && row[x >> 3] == 0xFF) {
                x += 8;
                continue;
            }
            if (!black(row, x)) {
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < w && black(row, end))
                ++end;
            if (rects.size() == limit)
                return false;
            rects.emplace_back(x, y, end - x, 1);
            x = end;
        }
    }
    closeBand(h - 1);
    return true;
}

} // namespace

void BarBitmap::PaintUnscaled(QPainter& painter, const QPoint& topLeft) const
{
    if (!IsAllocated())
        return;
    painter.save();
    painter.resetTransform();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // A PDF would otherwise be free to store the bars as a lossy JPEG.
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    const QPaintEngine* engine = painter.paintEngine();
    if (engine && engine->type() == QPaintEngine::Pdf) {
        const QRectF target(QPointF(topLeft) + QPointF(kHair, kHair),
                            QSizeF(m_image.width() - 2 * kHair, m_image.height() - 2 * kHair));
        // A symbol of few bars goes into the page as filled rectangles:
        // smaller than the image and its compressed stream, and cheaper to
        // write. Each is a hair inside its pixels' edges, as the image is.
        constexpr size_t kMaxRects = 512;
        std::vector<QRect> rects;
        const bool blackOnWhite = GetDepth() == Depth::OneBit &&
                                  m_image.color(0) == qRgb(0, 0, 0) &&
                                  m_image.color(1) == qRgb(255, 255, 255);
        if (blackOnWhite && inkRects(m_image, kMaxRects, rects)) {
            std::vector<QRectF> shapes;
            shapes.reserve(rects.size());
            for (const QRect& r : rects)
                shapes.emplace_back(QPointF(topLeft + r.topLeft()) + QPointF(kHair, kHair),
                                    QSizeF(r.width() - 2 * kHair, r.height() - 2 * kHair));
            painter.fillRect(target, Qt::white);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            painter.drawRects(shapes.data(), int(shapes.size()));
        } else {
            draw(painter, target);
        }
    } else {
        painter.drawImage(topLeft, m_image);
    }
    painter.restore();
}

void BarBitmap::draw(QPainter& painter, const QRectF& target) const
{
    const QPaintEngine* engine = painter.paintEngine();
    if (GetDepth() == Depth::OneBit && engine && engine->type() == QPaintEngine::Pdf) {
        // A PDF keeps a 1-bit image whose index 0 is black as a stencil: its
        // black pixels are painted in the pen's colour and its white ones
        // left clear. White underneath and a black pen give the pixels the
        // opaque image has.
        painter.fillRect(target, Qt::white);
        painter.setPen(Qt::black);
    }
    painter.drawImage(target, m_image, QRectF(m_image.rect()));
}
