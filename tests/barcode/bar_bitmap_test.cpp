/*
 * Exercises a picture of 1 or 8 bits a pixel from creation through quarter turns and copying to
 * painting, on a QImage and in a PDF. The tests share no state: each builds its own bitmap,
 * several from one small irregular picture, and compares either single pixels or a snapshot of the
 * whole memory. Painters are ended before the pixels they drew are read or turned. The PDF test
 * goes furthest: it prints, lets an external program rasterise the page and compares the result
 * pixel by pixel.
 */
#include "barcode/bar_bitmap.h"
#include "platform/pdf_print_backend.h"
#include "support/test_support.h"

#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using Depth = BarBitmap::Depth;

// The bitmap's memory, row padding included.
QByteArray bytesOf(const BarBitmap& b)
{
    // This constructor copies the bytes, so the result stays a snapshot when the bitmap is turned
    // or painted later. With rows padded to 32 bits, the 13 x 7 pattern gives 28 bytes at one bit
    // and 112 at eight.
    return QByteArray(reinterpret_cast<const char*>(b.Image().constBits()),
                      b.Image().sizeInBytes());
}

// An irregular pattern on an odd size: every rotation moves it visibly.
BarBitmap pattern(Depth depth)
{
    BarBitmap b;
    EXPECT_TRUE(b.Create(13, 7, depth));
    {
        // The block ends the painter before the bitmap is returned.
        auto p = b.Painter();
        p->fillRect(QRect(0, 0, 3, 1), Qt::black);
        // At eight bits this column (x 5, y 2 to 6) is grey, so a turn that reduced pixels to
        // black and white would show. One bit cannot hold grey, hence black there.
        p->fillRect(QRect(5, 2, 1, 5),
                    depth == Depth::EightBit ? QColor(128, 128, 128) : QColor(Qt::black));
        // The bottom right corner pixel: losing the last row or column in a turn or a paint would
        // drop it.
        p->fillRect(QRect(12, 6, 1, 1), Qt::black);
        p->fillRect(QRect(9, 3, 2, 2), Qt::black);
    }
    return b;
}

} // namespace

TEST(BarBitmap, StartsUnallocatedAndCreatesWhite)
{
    BarBitmap b;
    EXPECT_FALSE(b.IsAllocated());
    // An unallocated bitmap gives a null painter, so a caller has to test for it.
    EXPECT_EQ(b.Painter(), nullptr);
    EXPECT_FALSE(b.Create(0, 5, Depth::OneBit));
    EXPECT_FALSE(b.IsAllocated());
    // Above the cap nothing is allocated, at it the bitmap is made.
    EXPECT_FALSE(b.Create(8193, 8192, Depth::OneBit));
    // Multiplied in 32 bits these sides wrap around to 1, so a size check must not rely on a
    // 32-bit product.
    EXPECT_FALSE(b.Create(0x7FFFFFFF, 0x7FFFFFFF, Depth::EightBit));
    EXPECT_FALSE(b.IsAllocated());
    EXPECT_TRUE(b.Create(8192, 8192, Depth::OneBit));
    for (Depth depth : {Depth::OneBit, Depth::EightBit}) {
        // Create on a bitmap that already has memory replaces it: the large one gives way to 33 x
        // 2, then one depth to the other.
        ASSERT_TRUE(b.Create(33, 2, depth));
        EXPECT_TRUE(b.IsAllocated());
        EXPECT_EQ(b.GetDepth(), depth);
        // 33 pixels are one more than a 32-bit word holds: at one bit a row takes two words, 8
        // bytes; at eight bits 33 bytes are padded to 36.
        EXPECT_EQ(b.BytesPerLine(), depth == Depth::OneBit ? 8 : 36); // rows of 32 bits
        for (int x = 0; x < 33; ++x)
            EXPECT_FALSE(b.IsInk(x, 1));
    }
    b.Free();
    EXPECT_FALSE(b.IsAllocated());
}

TEST(BarBitmap, QuarterTurnsMoveEachPixelExactly)
{
    // A 3 x 2 bitmap whose only black pixel is (0,0).
    struct Case
    {
        int degrees;
        QSize size;
        QPoint pixel;
    };
    // Positive angles turn clockwise, and whole turns drop out: 450 acts as 90 and -90 as 270. In
    // a w x h picture a turn by 90 takes (x, y) to (h-1-y, x), so (0,0) of the 3 x 2 lands on
    // (1,0) of a 2 x 3.
    const Case cases[] = {
        {90, {2, 3}, {1, 0}},  {180, {3, 2}, {2, 1}}, {270, {2, 3}, {0, 2}},
        {-90, {2, 3}, {0, 2}}, {450, {2, 3}, {1, 0}}, {0, {3, 2}, {0, 0}},
    };
    for (Depth depth : {Depth::OneBit, Depth::EightBit}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.degrees << " degrees, 8-bit " << (depth == Depth::EightBit));
            BarBitmap b;
            ASSERT_TRUE(b.Create(3, 2, depth));
            b.Painter()->fillRect(QRect(0, 0, 1, 1), Qt::black);
            ASSERT_TRUE(b.Rotate(c.degrees));
            EXPECT_EQ(QSize(b.Width(), b.Height()), c.size);
            // Every pixel is compared, not just the expected one, so a stray black pixel fails as
            // well.
            for (int y = 0; y < b.Height(); ++y)
                for (int x = 0; x < b.Width(); ++x)
                    EXPECT_EQ(b.IsInk(x, y), QPoint(x, y) == c.pixel) << x << "," << y;
        }
    }
}

TEST(BarBitmap, QuarterTurnsOfAnUnevenOneBitPictureMoveEveryPixel)
{
    // Sizes that are not whole bytes, a pattern no row or column repeats.
    for (const QSize size : {QSize(37, 21), QSize(8, 16), QSize(1, 9), QSize(70, 3)}) {
        BarBitmap original;
        ASSERT_TRUE(original.Create(size.width(), size.height(), Depth::OneBit));
        // The mix of both coordinates gives an uneven spread. In row 0, x = 0 gives 0 and x = 3
        // gives 21 % 5 = 1, both black; x = 1 gives 2 and x = 2 gives 4, both white.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if ((x * 7 + y * 13 + x * y) % 5 < 2)
                    original.FillRect(x, y, 1, 1);
        const int w = size.width(), h = size.height();
        for (int degrees : {90, 180, 270}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << ", " << degrees << " degrees");
            // Each angle starts from a fresh copy, because Rotate works in place and the original
            // is needed for the comparison.
            BarBitmap b = original;
            ASSERT_TRUE(b.Rotate(degrees));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Where the pixel must land. For 37 x 21 the pixel (0,0) goes to (20,0) at 90
                    // degrees, to (36,20) at 180 and to (0,36) at 270.
                    const QPoint to = degrees == 90    ? QPoint(h - 1 - y, x)
                                      : degrees == 180 ? QPoint(w - 1 - x, h - 1 - y)
                                                       : QPoint(y, w - 1 - x);
                    ASSERT_EQ(b.IsInk(to.x(), to.y()), original.IsInk(x, y)) << x << "," << y;
                }
        }
    }
}

TEST(BarBitmap, OtherAnglesAreRefused)
{
    BarBitmap b = pattern(Depth::OneBit);
    const QByteArray before = bytesOf(b);
    // 89 and 271 lie one degree from a quarter turn, so rounding to the nearest one would be
    // noticed. A refusal must leave both size and memory as they were.
    for (int degrees : {1, 45, -30, 89, 271}) {
        EXPECT_FALSE(b.Rotate(degrees)) << degrees;
        EXPECT_EQ(b.Width(), 13);
        EXPECT_EQ(bytesOf(b), before);
    }
}

TEST(BarBitmap, FourQuarterTurnsGiveTheOriginalBytes)
{
    for (Depth depth : {Depth::OneBit, Depth::EightBit}) {
        BarBitmap b = pattern(depth);
        // The snapshot includes the row padding, so the turns must reproduce those bits too, not
        // only the visible pixels.
        const QByteArray before = bytesOf(b);
        for (int turn = 0; turn < 4; ++turn) {
            ASSERT_TRUE(b.Rotate(90));
            if (turn < 3) {
                // Guards against a Rotate that does nothing. After two turns the size is 13 x 7
                // again, so there only the picture itself can differ.
                EXPECT_NE(bytesOf(b), before);
            }
        }
        EXPECT_EQ(bytesOf(b), before);
        // Two half turns too.
        ASSERT_TRUE(b.Rotate(180));
        ASSERT_TRUE(b.Rotate(-180));
        EXPECT_EQ(bytesOf(b), before);
        // The grey survives the turns as it was.
        if (depth == Depth::EightBit) {
            // (5,3) lies in the grey column that pattern() draws at eight bits.
            EXPECT_EQ(b.Grey(5, 3), 128);
        }
    }
}

TEST(BarBitmap, ACopyIsItsOwn)
{
    BarBitmap source = pattern(Depth::OneBit);
    // A painter open on the source while the copy is made must not reach it.
    auto painter = source.Painter();
    // QImage copies share memory until one is written, and the open painter already draws into the
    // source's memory. The copy therefore needs memory of its own before the next fill.
    const BarBitmap copy = source;
    const QByteArray copied = bytesOf(copy);
    painter->fillRect(QRect(0, 0, 13, 7), Qt::black);
    // Ends the painter before the source is read.
    painter.reset();
    // (6,6) is white in the pattern, so black here proves that the fill reached the source, and
    // white in the copy that it went no further.
    EXPECT_TRUE(source.IsInk(6, 6));
    EXPECT_FALSE(copy.IsInk(6, 6));
    EXPECT_EQ(bytesOf(copy), copied);

    BarBitmap assigned;
    assigned = copy;
    EXPECT_EQ(bytesOf(assigned), copied);
    BarBitmap empty;
    // Assigning an unallocated bitmap must drop the memory held so far.
    assigned = empty;
    EXPECT_FALSE(assigned.IsAllocated());
}

TEST(BarBitmap, UnscaledPaintReproducesEveryPixel)
{
    for (Depth depth : {Depth::OneBit, Depth::EightBit}) {
        const BarBitmap b = pattern(depth);
        QImage target(20, 12, QImage::Format_RGB32);
        // No grey value equals red, so every target pixel shows whether the bitmap was painted
        // over it.
        target.fill(Qt::red);
        {
            QPainter p(&target);
            // The painter's own scaling does not apply.
            p.scale(3, 3);
            // The position counts in device pixels. If the scale of 3 applied, the picture would
            // start at (12,6) and be 39 x 21.
            b.PaintUnscaled(p, QPoint(4, 2));
        }
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 20; ++x) {
                // The 13 x 7 picture at (4,2) covers x 4 to 16 and y 2 to 8.
                const bool inside = x >= 4 && x < 17 && y >= 2 && y < 9;
                const QColor c = target.pixelColor(x, y);
                if (!inside) {
                    EXPECT_EQ(c, QColor(Qt::red)) << x << "," << y;
                    continue;
                }
                const int g = b.Grey(x - 4, y - 2);
                // White pixels are compared too: they must be painted opaque, not left out with
                // the red showing through.
                EXPECT_EQ(c, QColor(g, g, g)) << x << "," << y;
            }
        }
    }
}

TEST(BarBitmap, StretchedPaintKeepsEdgesSharpAndHonoursTheClip)
{
    // Two pixels, black then white, into 20 x 4: ten pure black columns,
    // ten pure white ones, nothing in between.
    BarBitmap b;
    ASSERT_TRUE(b.Create(2, 1, Depth::OneBit));
    b.Painter()->fillRect(QRect(0, 0, 1, 1), Qt::black);
    QImage target(24, 4, QImage::Format_RGB32);
    target.fill(Qt::red);
    {
        QPainter p(&target);
        // The picture spans columns 2 to 21, and the clip cuts it at 15, within the white half.
        const QRectF clip(0, 0, 15, 4);
        b.Paint(p, QRectF(2, 0, 20, 4), &clip);
    }
    for (int x = 0; x < 24; ++x) {
        // Each source pixel becomes ten columns: black 2 to 11, white from 12. White shows only up
        // to 14, since the clip keeps 15 to 21 red.
        const QColor expected = x < 2 || x >= 15 ? QColor(Qt::red)
                                : x < 12         ? QColor(Qt::black)
                                                 : QColor(Qt::white);
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(target.pixelColor(x, y), expected) << x << "," << y;
    }
}

// In a PDF a symbol of few bars becomes filled rectangles and any other
// 1-bit bitmap stays one bit a pixel (a PDF engine turns any other 1-bit
// image into RGB, a megabyte a label); either way the page rasterised at the
// device's resolution holds exactly the bitmap's pixels, opaque over what
// lay beneath, whatever pen the painter held.
TEST(BarBitmap, StaysOneBitInAPdfWithTheSamePixels)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm is not installed";
    constexpr int dpi = 300;
    // Bars of uneven tops and widths: rectangles. Modules of a two-dimensional
    // symbol, too many runs for rectangles: the image.
    BarBitmap bars;
    ASSERT_TRUE(bars.Create(601, 97, Depth::OneBit));
    // 86 bars in all. Tops vary from 0 to 2 and widths from 1 to 4, so neither one shared top nor
    // one fixed width could reproduce them.
    for (int x = 0; x < 601; x += 7)
        bars.FillRect(x, x % 3, 1 + x % 4, 90);
    BarBitmap modules;
    ASSERT_TRUE(modules.Create(601, 97, Depth::OneBit));
    // A third of the 121 x 33 grid is filled, 1331 modules. Those at x = 600 or y = 96 reach past
    // the bitmap's edge.
    for (int y = 0; y < 97; y += 3)
        for (int x = 0; x < 601; x += 5)
            if ((x / 5 + y / 3) % 3 == 0)
                modules.FillRect(x, y, 3, 3);
    const QPoint at(40, 30);

    for (const bool asImage : {false, true}) {
        SCOPED_TRACE(asImage ? "image" : "rectangles");
        const BarBitmap& b = asImage ? modules : bars;
        platform::PdfPrintBackend backend(QStringLiteral("PDF"), dpi);
        const platform::DeviceSettings settings = *backend.defaultSettings(QStringLiteral("PDF"));
        const QString folder = testing_support::makeFolder(QStringLiteral("bar_bitmap_pdf"));
        const QString file = folder + QStringLiteral("/bars.pdf");
        auto job = backend.startDoc(settings, {QStringLiteral("bars"), file});
        ASSERT_TRUE(job);
        QPainter* p = job->startPage();
        ASSERT_TRUE(p);
        // Grey under part of the symbol: a white pixel that was skipped instead of painted would
        // come out as 160. The red pen would likewise show as an outline around filled rectangles.
        p->fillRect(QRect(at, QSize(300, 60)), QColor(160, 160, 160));
        p->setPen(Qt::red);
        b.PaintUnscaled(*p, at);
        // The document has to be ended before its file is read below.
        ASSERT_TRUE(job->endDoc());

        QFile pdf(file);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        // Image dictionaries are readable text in the file, so a search tells which form was used:
        // only the modules may have a 1-bit image.
        EXPECT_EQ(bytes.contains("/BitsPerComponent 1"), asImage);
        EXPECT_FALSE(bytes.contains("/BitsPerComponent 8"));
        // As RGB the picture alone would be 601 x 97 x 3 = 174891 bytes before compression; at one
        // bit it is about 7400.
        EXPECT_LT(bytes.size(), 20000);

        QProcess render;
        // Rendering at the print resolution gives one page pixel per device pixel. With
        // -singlefile the output name gets no page number, hence page.pgm.
        render.start(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                      QStringLiteral("-singlefile"), file, folder + QStringLiteral("/page")});
        ASSERT_TRUE(render.waitForFinished(60000));
        const QImage page(folder + QStringLiteral("/page.pgm"));
        ASSERT_FALSE(page.isNull());
        const platform::Rect area = job->metrics().printableArea;
        // The painter's origin is the corner of the printable area, given in tenths of a
        // millimetre, 254 to the inch. A left edge of 50 at 300 dpi would be 59.06, so pixel 59.
        const QPoint origin(qRound(area.left * dpi / 254.0), qRound(area.top * dpi / 254.0));
        // Differences are counted, so a shifted page gives one failure instead of up to 58297.
        int wrong = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                wrong += qGray(page.pixel(origin + at + QPoint(x, y))) != b.Grey(x, y);
        EXPECT_EQ(wrong, 0);
    }
}
