#pragma once

#include <QImage>
#include <QRect>

#include <memory>

class QPainter;

// The raster a barcode symbol is built in at the output device's resolution
// and then painted onto the label: 1 bit per pixel for the bars (index 0
// black, 1 white), 8-bit grey where a symbol needs a shade (the ITF-14
// bearer frame). A new bitmap is not allocated; Create allocates it filled
// with white. Painting is never smoothed: every bar edge stays a pixel edge.
class BarBitmap
{
public:
    enum class Depth
    {
        OneBit,
        EightBit
    };

    BarBitmap() = default;
    // A deep copy: drawing on either bitmap later never shows in the other.
    BarBitmap(const BarBitmap& other);
    BarBitmap& operator=(const BarBitmap& other);
    BarBitmap(BarBitmap&&) noexcept = default;
    BarBitmap& operator=(BarBitmap&&) noexcept = default;
    ~BarBitmap() = default;

    bool IsAllocated() const { return !m_image.isNull(); }
    // No bitmap holds more pixels than this (64 megapixels, a 2 m symbol at
    // 600 dpi); sizes read from files cannot ask for more.
    static constexpr qint64 MaxPixels = qint64(64) * 1024 * 1024;

    // Allocates width x height pixels of the depth, all white; false (and
    // not allocated) for an empty size, one above MaxPixels, or when memory
    // runs out.
    bool Create(int width, int height, Depth depth);
    // Back to not allocated.
    void Free() { m_image = QImage(); }

    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    Depth GetDepth() const;
    // Bytes of one pixel row in memory (rows are padded to 32 bits).
    qsizetype BytesPerLine() const { return IsAllocated() ? m_image.bytesPerLine() : 0; }

    // A painter that draws into the bitmap (no antialiasing); drawing lands
    // in the bitmap when the painter ends or is destroyed. Null when not
    // allocated. Only one painter at a time.
    std::unique_ptr<QPainter> Painter();

    // Paints a black rectangle (clipped to the bitmap).
    void FillRect(int x, int y, int width, int height);
    // Blackens, in pixel row y, the `scale` pixels of each dark module of a row of `columns`
    // modules (most significant bit first), module c from pixel c * scale on (clipped).
    void FillModuleRow(int y, const unsigned char* modules, int columns, int scale);
    // Copies pixel row y over the count rows below it (clipped to the bitmap).
    void RepeatRow(int y, int count);
    // Blackens the pixels of mask darker than middle grey, mask's (0, 0) at
    // (x, y) (clipped to the bitmap).
    void Stamp(const QImage& mask, int x, int y);

    // True when the pixel is black (1-bit) or not white (8-bit).
    bool IsInk(int x, int y) const;
    // The grey value (0 black .. 255 white) of a pixel; 255 outside.
    int Grey(int x, int y) const;

    // Turns the bitmap clockwise by 90, 180 or 270 degrees (negative angles
    // turn anticlockwise; any multiple of 90 is taken modulo 360), the size
    // swapping for quarter turns. Each pixel moves exactly, nothing is
    // resampled. Any other angle is refused: false and the bitmap unchanged.
    bool Rotate(int degreesClockwise);

    // Paints the whole bitmap stretched into target (the painter's
    // coordinates), clipped to clip when one is given, without smoothing.
    void Paint(QPainter& painter, const QRectF& target, const QRectF* clip = nullptr) const;
    // Paints the bitmap pixel for pixel with its top-left corner at the
    // device pixel topLeft, whatever the painter's transform. On a PDF a
    // 1-bit bitmap of few black runs goes as filled rectangles, any other as
    // an image; either way the same pixels at the device's resolution.
    void PaintUnscaled(QPainter& painter, const QPoint& topLeft) const;

    // The pixels, for readers and tests.
    const QImage& Image() const { return m_image; }

private:
    // Draws the whole bitmap into target (the painter's coordinates).
    void draw(QPainter& painter, const QRectF& target) const;

    QImage m_image;
};
