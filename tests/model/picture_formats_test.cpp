// The PCX, DCX, Sun raster and MSP readers against pictures written by an
// independent generator (tests/fixtures/gen_raster_fixtures.py), whose
// pixel patterns are restated here; damaged and oversized files.
#include "model/image.h"
#include "model/picture_formats.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(TAVELLE_FIXTURES "/pictures/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name;
    return f.readAll();
}

// The generator's patterns.
QRgb colour(int x, int y)
{
    return qRgb(40 * x + 10, 100 * y + 20, 255 - 30 * x - 50 * y);
}
QRgb palette(int i)
{
    return qRgb(i, 255 - i, (i * 7) & 255);
}
QRgb mono(int x, int y)
{
    return (x + 2 * y) % 3 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
}
QRgb vga(int x, int y)
{
    return palette(y == 1 ? 200 : x / 10 + 16 * y);
}
QRgb sunIndexed(int x, int y)
{
    static const int rows[3][5] = {{128, 128, 128, 128, 3}, {128, 5, 5, 5, 5}, {1, 2, 3, 4, 5}};
    return palette(rows[y][x]);
}
QRgb mspRuns(int x, int y)
{
    const bool black = (y == 0 && x < 4) || (y == 1 && x % 8 < 4);
    return black ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
}

} // namespace

TEST(PictureFormats, FixturesDecodeToTheirPatterns)
{
    struct Case
    {
        const char* file;
        picture_formats::Format format;
        QSize size;
        std::function<QRgb(int, int)> pixel;
    };
    using F = picture_formats::Format;
    const Case cases[] = {
        {"mono.pcx", F::Pcx, {11, 3}, mono},               // one bit, one plane
        {"ega.pcx", F::Pcx, {5, 3}, colour},               // four one-bit planes, header palette
        {"vga.pcx", F::Pcx, {70, 3}, vga},                 // runs over 63, palette at the end
        {"rgb.pcx", F::Pcx, {5, 3}, colour},               // three 8-bit planes
        {"rgb.dcx", F::Dcx, {5, 3}, colour},               // the first page of a DCX
        {"mono.ras", F::SunRaster, {11, 3}, mono},         // a set bit is black
        {"indexed.ras", F::SunRaster, {5, 3}, sunIndexed}, // run-length coded, colour map
        {"bgr.ras", F::SunRaster, {5, 3}, colour},         // 24-bit BGR, rows padded
        {"xrgb.ras", F::SunRaster, {5, 3}, colour},        // 32-bit, RGB order
        {"v1.msp", F::Msp, {11, 3}, mono},                 // uncompressed, a set bit is white
        {"v2.msp", F::Msp, {20, 3}, mspRuns},              // row map, runs, an empty row
    };
    for (const Case& c : cases) {
        const QByteArray bytes = fixture(c.file);
        EXPECT_EQ(picture_formats::Detect(bytes.left(128)), c.format) << c.file;
        QImage image;
        ASSERT_EQ(picture_formats::Read(bytes, image, picture_ops::kMaxBytes), PictureOk) << c.file;
        ASSERT_EQ(image.size(), c.size) << c.file;
        for (int y = 0; y < c.size.height(); ++y)
            for (int x = 0; x < c.size.width(); ++x)
                ASSERT_EQ(image.pixel(x, y) | 0xFF000000u, c.pixel(x, y))
                    << c.file << " at " << x << "," << y;
    }
}

TEST(PictureFormats, LoadedAsPicturesWhateverTheirName)
{
    // The signature decides, not the name: a Sun raster named .bmp loads.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.bmp"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(fixture("bgr.ras"));
    f.close();
    QImage image;
    ASSERT_EQ(picture_ops::Load(path, image), PictureOk);
    EXPECT_EQ(image.size(), QSize(5, 3));
    EXPECT_EQ(image.pixel(4, 2) | 0xFF000000u, colour(4, 2));
}

TEST(PictureFormats, DamagedAndOversizedFilesAreRefused)
{
    QImage image;
    // Every fixture cut inside its pixels.
    for (const char* file :
         {"mono.pcx", "rgb.pcx", "rgb.dcx", "indexed.ras", "bgr.ras", "v1.msp", "v2.msp"}) {
        const QByteArray bytes = fixture(file);
        const QByteArray name(file);
        const qsizetype keep = name.endsWith(".pcx")   ? 128 + 2
                               : name.endsWith(".dcx") ? 12 + 128 + 2
                                                       : bytes.size() - 3;
        EXPECT_EQ(picture_formats::Read(bytes.left(keep), image, picture_ops::kMaxBytes),
                  PictureUnsupported)
            << file;
        EXPECT_TRUE(image.isNull()) << file;
    }
    // A DCX whose first page lies past its end; a Sun raster with a depth it
    // does not have; bytes of no known format.
    EXPECT_EQ(picture_formats::Read(QByteArray::fromHex("b168de3a00100000"), image,
                                    picture_ops::kMaxBytes),
              PictureUnsupported);
    QByteArray sun = fixture("bgr.ras");
    sun[15] = 7;
    EXPECT_EQ(picture_formats::Read(sun, image, picture_ops::kMaxBytes), PictureUnsupported);
    EXPECT_EQ(picture_formats::Read("GIF89a", image, picture_ops::kMaxBytes), PictureUnsupported);

    // Headers announcing 60000 x 60000 pixels are refused before decoding.
    QByteArray pcx = fixture("rgb.pcx");
    pcx[8] = char(0x5F), pcx[9] = char(0xEA), pcx[10] = char(0x5F), pcx[11] = char(0xEA);
    pcx[66] = char(0x60), pcx[67] = char(0xEA);
    QByteArray ras = fixture("bgr.ras");
    ras.replace(4, 8, QByteArray::fromHex("0000ea600000ea60"));
    QByteArray msp = fixture("v1.msp");
    msp[4] = char(0x60), msp[5] = char(0xEA), msp[6] = char(0x60), msp[7] = char(0xEA);
    // A Sun raster 2 pixels wide and 70000 high: under the byte limit, over
    // the side limit.
    QByteArray thin = fixture("bgr.ras");
    thin.replace(4, 8, QByteArray::fromHex("0000000200011170"));
    for (const QByteArray& big : {pcx, ras, msp, thin}) {
        EXPECT_EQ(picture_formats::Read(big, image, picture_ops::kMaxBytes), PictureNoMemory);
        EXPECT_TRUE(image.isNull());
    }
}
