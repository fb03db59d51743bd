// The picture element: the effects' pixel formulas, turning, sizing and
// justification of variable pictures, the record read from the generator's
// fixtures and written back, stored paths, the template block, the error
// messages, the refusals of unsafe files, and the background picture.
#include "test_shapes.h"

#include "model/background.h"
#include "model/image.h"
#include "support/message_capture.h"

#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// One picture pixel is one 0.1 mm unit.
class DotPrinter : public FakePrinter
{
public:
    // 254 dots to 25.4 mm are 10 per millimetre. A test sets 0 to stand for a printer that has not
    // been measured.
    int dpi = 254;
    int PixelsPerInchX() const override { return dpi; }
    int PixelsPerInchY() const override { return dpi; }
};

// The settings a picture consults: the aspect rule taken over by version 103 records, and whether
// paths are stored relative to the label's folder.
class Prefs : public PreferenceService
{
public:
    int constrain = 1;
    bool relative = false;
    int ConstrainStretching() const override { return constrain; }
    bool StoreRelativePaths() const override { return relative; }
};

// Paper whose background picture and stock orientation, in degrees, are set by the test.
class BackgroundPaper : public FakePaper
{
public:
    QString background;
    int orientation = 0;
    QString BackgroundImage() const override { return background; }
    int BackgroundOrientation() const override { return orientation; }
};

// Installs the fakes and makes a fresh temporary folder the label's folder, so that relative
// picture names resolve to files the test has written itself.
class Picture : public ShapeTest
{
protected:
    void SetUp() override
    {
        ShapeTest::SetUp();
        services::setPrinter(&printer);
        services::setPaper(&paper);
        services::setPreferences(&prefs);
        // The folder ends in a slash, so a file name can be appended to it directly.
        theLabelFolder = dir.path() + QLatin1Char('/');
    }
    void TearDown() override
    {
        // The services were given the addresses of this fixture's members, which are destroyed
        // after each test, so they are withdrawn first.
        services::setPrinter(nullptr);
        services::setPaper(nullptr);
        services::setPreferences(nullptr);
        theLabelFolder.clear();
        ShapeTest::TearDown();
    }
    // A picture file of w x h pixels in the test folder.
    QString picture(const QString& name, int w, int h, QColor colour = Qt::red,
                    QImage::Format format = QImage::Format_RGB32)
    {
        QImage image(w, h, format);
        image.fill(colour);
        const QString path = dir.filePath(name);
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value. QImage picks the format from the name's suffix.
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // A picture element loaded from path and placed at (x, y).
    std::unique_ptr<CImage> placed(const QString& path, int x = 0, int y = 0)
    {
        auto e = std::make_unique<CImage>();
        EXPECT_TRUE(e->LoadFile(nullptr, path));
        // Placing follows loading because the rectangle is worked out from the size of the loaded
        // bitmap.
        e->PlaceAt(nullptr, x, y);
        return e;
    }

    QTemporaryDir dir;
    DotPrinter printer;
    BackgroundPaper paper;
    Prefs prefs;
    // Collects the messages the element raises, so tests can check their text, number and order.
    MessageCapture messages;
};

QImage onePixel(int v)
{
    QImage image(1, 1, QImage::Format_RGB32);
    // The three channels hold the same value, so a result can be read from whichever one a test
    // likes.
    image.fill(qRgb(v, v, v));
    return image;
}

} // namespace

TEST(PictureEffects, PixelFormulas)
{
    struct Case
    {
        const char* what;
        // A plain function pointer; Invert takes no amount and is wrapped in a captureless lambda
        // to fit it.
        int (*effect)(QImage&, int);
        // Amounts run in thousandths for brightness and contrast. Brightness 500 adds 128 to 100;
        // contrast 500 stretches the distance from 128 by half, (200 - 128) * 1.5 + 128 = 236.
        // Gamma is in hundredths: 255 * sqrt(64 / 255) is 127.7, so 128.
        int amount, in, out;
    } cases[] = {
        {"brightness 500", picture_ops::Brightness, 500, 100, 228},
        {"brightness clamps", picture_ops::Brightness, 1000, 100, 255},
        {"darker", picture_ops::Brightness, -1000, 100, 0},
        {"contrast 500", picture_ops::Contrast, 500, 200, 236},
        {"contrast -1000 flattens", picture_ops::Contrast, -1000, 10, 128},
        {"gamma 200", picture_ops::Gamma, 200, 64, 128},
        {"gamma 100 keeps", picture_ops::Gamma, 100, 77, 77},
        {"invert", [](QImage& i, int) { return picture_ops::Invert(i); }, 0, 0, 255},
    };
    for (const Case& c : cases) {
        QImage image = onePixel(c.in);
        EXPECT_EQ(c.effect(image, c.amount), PictureOk) << c.what;
        EXPECT_EQ(qRed(image.pixel(0, 0)), c.out) << c.what;
        // Blue is read as well as red, so an effect that skipped a channel would be noticed.
        EXPECT_EQ(qBlue(image.pixel(0, 0)), c.out) << c.what;
    }
    // Grey pictures go through the same tables.
    QImage grey = onePixel(64).convertToFormat(QImage::Format_Grayscale8);
    picture_ops::Gamma(grey, 200);
    // One byte per pixel in this format, and the same 64 to 128 as in the table above.
    EXPECT_EQ(grey.constScanLine(0)[0], 128);
}

TEST(PictureEffects, TransparentColourGetsAlphaZero)
{
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(0, 255, 0));
    image.setPixel(1, 0, qRgb(0, 254, 0));
    // RGB32 reports each pixel as opaque, so the image has to come back in a format with an alpha
    // channel. The match is exact: a green of 254 instead of 255 stays opaque.
    picture_ops::MakeTransparent(image, RGB(0, 255, 0));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(1, 0)), 255);
}

TEST(PictureEffects, ErrorMessages)
{
    const QString path = QStringLiteral("/x/a.png");
    // Positive and negative codes share the texts, and a code without a text of its own is shown
    // without its sign.
    EXPECT_EQ(PictureErrorText(7, path), QStringLiteral("Picture processing error 7"));
    EXPECT_EQ(PictureErrorText(-20, path), QStringLiteral("Picture processing error 20"));
    EXPECT_EQ(PictureErrorText(2, path), QStringLiteral("Unable to find file /x/a.png"));
    EXPECT_EQ(PictureErrorText(-6, path), QStringLiteral("Unable to find file /x/a.png"));
    EXPECT_EQ(PictureErrorText(50, path), QStringLiteral("Unsupported picture format /x/a.png"));
    EXPECT_EQ(PictureErrorText(-14, path), QStringLiteral("Unsupported picture format /x/a.png"));
    EXPECT_EQ(PictureErrorText(-1, path), QStringLiteral("Insufficient memory"));
    EXPECT_EQ(PictureErrorText(-3, path), QStringLiteral("Insufficient memory"));
}

TEST_F(Picture, LoadAndPlaceAtNaturalSize)
{
    auto e = placed(picture(QStringLiteral("a.png"), 300, 200), 50, 60);
    // At one pixel a unit the far corner is 50 + 300 and 60 + 200.
    EXPECT_EQ(e->PictureRect, platform::Rect(50, 60, 350, 260));
    EXPECT_EQ(e->SampleFile, e->CurrentFile);
    // Without a measured printer, 300 dpi: 300 pixels are one inch.
    printer.dpi = 0;
    // 200 pixels at 300 dpi are 169.3 units, so the bottom is 60 + 169 = 229.
    EXPECT_EQ(e->GetNaturalRect(), platform::Rect(50, 60, 304, 229));
    // Passing the label's right edge: shrunk with its shape to end on it.
    printer.dpi = 254;
    paper.width = 250;
    e->PlaceAt(nullptr, 50, 60);
    // From 50 to the edge at 250 there are 200 units for a width of 300; the height shrinks alike,
    // 200 * 200 / 300 = 133, and ends at 193.
    EXPECT_EQ(e->PictureRect, platform::Rect(50, 60, 250, 193));
}

// A picture much taller than wide keeps its shape against the label's bottom
// and in a rectangle it is fitted into, even when its height at the width
// there would be beyond any coordinate.
TEST_F(Picture, AVeryTallPictureEndsOnTheLabelBottom)
{
    paper.width = 1000;
    paper.height = 800;
    CImage e;
    e.PictureRect = {10, 10, 11, 5'000'010};
    e.ClampToLabel();
    // 790 units remain below the top at 10. The width of 1 shrinks by the same factor and rounds
    // to 0, so right equals left.
    EXPECT_EQ(e.PictureRect, platform::Rect(10, 10, 10, 800));
    // Fitted into a wide rectangle it takes the rectangle's height, centred.
    e.Bitmap = QImage(1, 30'000, QImage::Format_Grayscale8);
    e.FitToRect(nullptr, platform::Rect(0, 0, 100'000, 100));
    EXPECT_EQ(e.PictureRect, platform::Rect(50'000, 0, 50'000, 100));
}

TEST_F(Picture, TurningWrapsAndQuarterTurnsSwapTheSides)
{
    auto e = placed(picture(QStringLiteral("a.png"), 300, 200), 500, 400);
    // Angles are in hundredths of a degree, and Orientation counts the whole quarter turns in
    // them.
    e->RotateBy(nullptr, 9000);
    EXPECT_EQ(e->Angle, 9000);
    EXPECT_EQ(e->Orientation, 1);
    EXPECT_EQ(e->Bitmap.size(), QSize(200, 300));
    // Left of and below the origin.
    EXPECT_EQ(e->PictureRect, platform::Rect(300, 400, 500, 700));

    e->Angle = 35000;
    e->RotateBy(nullptr, 2000);
    // 35000 + 2000 = 37000, less a full turn of 36000.
    EXPECT_EQ(e->Angle, 1000);
    EXPECT_EQ(e->Orientation, 0);

    // Any other angle enlarges the picture to the turned bounding box with
    // white corners.
    auto f = placed(picture(QStringLiteral("b.png"), 100, 100), 0, 0);
    f->RotateBy(nullptr, 4500);
    // The diagonal of a 100 pixel square is 141.4.
    EXPECT_EQ(f->Bitmap.size(), QSize(141, 141));
    EXPECT_EQ(f->PictureRect, platform::Rect(0, 0, 141, 141));
    // The mask drops the alpha byte, so just the colour is compared.
    EXPECT_EQ(f->Bitmap.pixel(1, 1) & 0xFFFFFF, kWhite);
    EXPECT_EQ(f->Bitmap.pixel(70, 70) & 0xFFFFFF, kRed);
}

TEST_F(Picture, RotationStepIsRoundedToTheHundredth)
{
    struct Case
    {
        double radians;
        int angle, quarter;
    } cases[] = {
        {4.71238898038, 27000, 3}, // Paper/Rotate's landscape step
        {1.0 / 180 * 3.14159265359, 100, 0},
        {2.0 / 180 * 3.14159265359, 200, 0},
        {4.0 / 180 * 3.14159265359, 400, 0},
    };
    for (const Case& c : cases) {
        auto e = placed(picture(QStringLiteral("a.png"), 30, 20));
        // Rotate takes its step from the preferences, where it is held in radians, unlike
        // RotateBy, which is handed hundredths of a degree.
        prefs.SetRotationAngle(c.radians);
        e->Rotate(nullptr);
        EXPECT_EQ(e->Angle, c.angle) << c.radians;
        EXPECT_EQ(e->Orientation, c.quarter) << c.radians;
    }
}

TEST_F(Picture, JustificationOfAFreeWidthOfFive)
{
    struct Case
    {
        // The free width is 100 - 95 = 5. Justification 1 moves by half of it, 2.5 rounded to 3,
        // and 2 by all of it. At 90 and 180 degrees the shift goes left, at 0 and 270 right.
        int angle, horz, dx;
    } cases[] = {
        {0, 1, 3}, {0, 2, 5}, {9000, 1, -3}, {18000, 2, -5}, {27000, 1, 3}, {0, 0, 0},
    };
    const QString path = picture(QStringLiteral("a.png"), 95, 50);
    for (const Case& c : cases) {
        CImage e;
        ASSERT_TRUE(e.LoadFile(nullptr, path));
        // Set directly instead of through RotateBy, so the bitmap stays 95 x 50 for each angle.
        e.Angle = c.angle;
        e.FrameRect = {0, 0, 100, 50};
        e.SizeConstraint = SizingNatural;
        e.HorzJustify = c.horz;
        // The expected place starts from the element's own natural rectangle, which leaves the
        // justification shift as the one thing under test.
        const platform::Rect natural = e.OffsetByQuadrant(e.GetNaturalRect());
        EXPECT_EQ(e.SizeToFrame(), natural.translated(c.dx, 0)) << c.angle << " " << c.horz;
    }
}

TEST_F(Picture, SizingRulesOfVariablePictures)
{
    struct Case
    {
        // The frame is 200 x 100. A 400 x 100 picture is halved to 200 x 50, a 100 x 400 one
        // quartered to 25 x 100; with SizingScale, 40 x 10 grows five times to 200 x 50.
        int sizing;
        int w, h;
        platform::Rect result;
    } cases[] = {
        {SizingSample, 40, 20, {0, 0, 200, 100}},
        {SizingContain, 40, 20, {0, 0, 40, 20}},    // never enlarged
        {SizingContain, 400, 100, {0, 0, 200, 50}}, // shrunk to the width
        {SizingContain, 100, 400, {0, 0, 25, 100}}, // shrunk to the height
        {SizingScale, 40, 10, {0, 0, 200, 50}},     // grows to the width
        {SizingScale, 10, 40, {0, 0, 25, 100}},     // grows to the height
        {SizingNatural, 40, 20, {0, 0, 40, 20}},
    };
    for (const Case& c : cases) {
        CImage e;
        ASSERT_TRUE(e.LoadFile(nullptr, picture(QStringLiteral("s.png"), c.w, c.h)));
        e.FrameRect = {0, 0, 200, 100};
        e.SizeConstraint = c.sizing;
        EXPECT_EQ(e.SizeToFrame(), c.result) << c.sizing << " " << c.w << "x" << c.h;
    }
}

TEST_F(Picture, VariableData)
{
    const QString sample = picture(QStringLiteral("Sample.png"), 40, 20);
    picture(QStringLiteral("other.png"), 10, 10);
    auto e = placed(sample, 100, 100);
    e->DataSource = SourceDatabase;
    e->SizeConstraint = SizingNatural;
    // Deliberately not the natural 40 x 20, so that filling the outline and natural sizing give
    // different rectangles below.
    e->PictureRect = {100, 100, 300, 200};
    // Data entry keeps the current rectangle as the outline in which each later picture is sized;
    // EndDataEntry returns to the sample.
    e->BeginDataEntry();
    EXPECT_EQ(e->FrameRect, platform::Rect(100, 100, 300, 200));

    // The sample named in other letters fills the outline whatever the
    // sizing says.
    e->SetData(QStringLiteral("SAMPLE.PNG"), SourceDatabase, QString(), 1);
    // The match ignores case, and the path keeps the sample's own spelling.
    EXPECT_EQ(e->CurrentFile, sample);
    EXPECT_EQ(e->PictureRect, e->FrameRect);

    // Prefix and suffix complete the name, relative to the label's folder.
    e->Prefix = QStringLiteral(".\\");
    e->Suffix = QStringLiteral(".png");
    e->SetData(QStringLiteral("other"), SourceDatabase, QString(), 1);
    EXPECT_EQ(e->CurrentFile, dir.filePath(QStringLiteral("other.png")));
    // Natural sizing puts the 10 x 10 picture at the outline's top left corner.
    EXPECT_EQ(e->PictureRect, platform::Rect(100, 100, 110, 110));

    e->SetData(QString(), SourceDatabase, QString(), 1);
    // Empty data clears the picture instead of making a file name out of the prefix and suffix
    // alone.
    EXPECT_TRUE(e->CurrentFile.isEmpty());
    EXPECT_TRUE(e->IsDataEmpty());

    // A file that does not load leaves the picture as it was.
    e->SetData(QStringLiteral("none"), SourceDatabase, QString(), 1);
    EXPECT_FALSE(messages.empty());
    e->EndDataEntry();
    EXPECT_EQ(e->CurrentFile, sample);
    EXPECT_EQ(e->PictureRect, platform::Rect(100, 100, 300, 200));
}

TEST_F(Picture, RecordWithRelativePathsRoundTrips)
{
    prefs.relative = true;
    auto e = placed(picture(QStringLiteral("pic.bmp"), 30, 20), 10, 20);
    e->Name = QStringLiteral("Picture1");
    const QByteArray bytes = storeWith([&](platform::Archive& ar) { e->Serialize(ar); });
    // The label's folder is stored as "..\". The byte before it is the string's length, 10
    // characters.
    EXPECT_TRUE(bytes.contains("\x0a..\\pic.bmp"));
    CImage back;
    EXPECT_EQ(loadWith(bytes, [&](platform::Archive& ar) { back.Serialize(ar); }), 0);
    EXPECT_EQ(back.CurrentFile, e->CurrentFile);
    EXPECT_EQ(back.SampleFile, e->SampleFile);
    // The outline is not taken from FrameRect as saved: after loading it equals the picture's
    // rectangle.
    EXPECT_EQ(back.FrameRect, e->PictureRect);
    EXPECT_EQ(back.Bitmap.size(), QSize(30, 20));
    EXPECT_TRUE(back.IsPrintable());
}

TEST_F(Picture, Version103RecordTakesConstrainStretching)
{
    // The record holds a path and not pixels, so the file it names has to exist before loading.
    picture(QStringLiteral("pic.bmp"), 100, 50);
    // The same record is read under both settings, which shows that the aspect flag comes from the
    // preference.
    for (int constrain : {0, 1}) {
        prefs.constrain = constrain;
        theFileVersion = 103;
        CImage e;
        EXPECT_EQ(loadWith(readFixture(QStringLiteral("picture_v103.bin")),
                           [&](platform::Archive& ar) { e.Serialize(ar); }),
                  0);
        EXPECT_EQ(e.MaintainAspect, constrain);
        // ".\" is the label's folder too.
        EXPECT_EQ(e.CurrentFile, dir.filePath(QStringLiteral("pic.bmp")));
        EXPECT_EQ(e.SizeConstraint, SizingContain);
        // 100 is the neutral gamma, which leaves pixel values as they are.
        EXPECT_EQ(e.Gamma, 100);
    }
}

namespace {

// A picture that is not shown draws a grey frame on screen and nothing on
// paper.
void expectPlaceholderOnScreenOnly(CImage& e)
{
    e.UpdateBounds(nullptr);
    Canvas screen(QSize(500, 400));
    screen.draw(e);
    EXPECT_NE(screen.at(105, 105), kWhite);
    // A second canvas, so the frame drawn on the first cannot be mistaken for something printed.
    Canvas paperImage(QSize(500, 400));
    {
        // Drawing counts as printing while this object lives, so the draw call has to stay inside
        // the block.
        PrinterDeviceScope printing(&paperImage.image);
        paperImage.draw(e);
    }
    EXPECT_EQ(paperImage.at(105, 105), kWhite);
}

} // namespace

TEST_F(Picture, UndecodablePictureIsKeptUnprintableAndSavedUnchanged)
{
    // The temporary folder's name changes from run to run, so the saved bytes can equal the
    // fixture's only if the path is stored relative to it.
    prefs.relative = true;
    QFile wmf(dir.filePath(QStringLiteral("logo.wmf")));
    ASSERT_TRUE(wmf.open(QIODevice::WriteOnly));
    wmf.write(QByteArray::fromHex("d7cdc69a0000") + QByteArray(40, '\1'));
    wmf.close();
    const QByteArray fixture = readFixture(QStringLiteral("picture_wmf_record.bin"));
    CImage e;
    // Zero means the record itself was read without an archive error; the picture's failure is
    // reported by message instead, and the rest of a label can go on loading.
    EXPECT_EQ(loadWith(fixture, [&](platform::Archive& ar) { e.Serialize(ar); }), 0);
    EXPECT_EQ(messages.ids(), QList<int>{0});
    EXPECT_EQ(messages.messages.value(0).text,
              QStringLiteral("Unsupported picture format ") + wmf.fileName());
    EXPECT_FALSE(e.IsPrintable());
    // The settings are kept although there is no bitmap to apply them to. Dropping them would
    // alter the record on the next save.
    EXPECT_EQ(e.Angle, 13500);
    EXPECT_EQ(e.Inverted, -1);
    EXPECT_EQ(e.Transparent, 1);
    EXPECT_EQ(storeWith([&](platform::Archive& ar) { e.Serialize(ar); }).toHex(), fixture.toHex());

    expectPlaceholderOnScreenOnly(e);
}

TEST_F(Picture, APictureOverTheLimitLoadsAsAPlaceholderAndSavesUnchanged)
{
    prefs.relative = true;
    // 66 bytes of PNG announcing 100000 x 100000 pixels, under the name the
    // record gives.
    QFile big(dir.filePath(QStringLiteral("logo.wmf")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray::fromHex(
        "89504e470d0a1a0a0000000d49484452000186a0000186a0080200000027309c9f0000000949444154789c"
        "630000000100015eff7df90000000049454e44ae426082"));
    big.close();
    const QByteArray fixture = readFixture(QStringLiteral("picture_wmf_record.bin"));
    CImage e;
    EXPECT_EQ(loadWith(fixture, [&](platform::Archive& ar) { e.Serialize(ar); }), 0);
    ASSERT_EQ(messages.messages.size(), 1);
    // The text complains of the size and not of the format, so the contents were recognised as PNG
    // in spite of the .wmf suffix.
    EXPECT_EQ(messages.messages.value(0).text,
              QStringLiteral("The picture %1 is too large to be shown.")
                  .arg(QDir::toNativeSeparators(big.fileName())));
    // The path survives the refusal; it is what lets the record be written back byte for byte.
    EXPECT_EQ(e.CurrentFile, big.fileName());
    EXPECT_EQ(e.PlaceholderReason, QStringLiteral("too large"));
    EXPECT_FALSE(e.HasBitmap());
    EXPECT_FALSE(e.IsPrintable());
    EXPECT_EQ(storeWith([&](platform::Archive& ar) { e.Serialize(ar); }).toHex(), fixture.toHex());

    expectPlaceholderOnScreenOnly(e);

    // Another picture chosen in its place is shown as usual.
    picture(QStringLiteral("small.bmp"), 30, 20);
    ASSERT_TRUE(e.LoadFile(nullptr, dir.filePath(QStringLiteral("small.bmp"))));
    EXPECT_TRUE(e.IsPrintable());
    // A successful load has to clear the reason, or the new picture would still count as a
    // placeholder.
    EXPECT_TRUE(e.PlaceholderReason.isEmpty());
}

TEST_F(Picture, GreyPictureWithGreyScaledLoads)
{
    QImage grey(20, 10, QImage::Format_Indexed8);
    grey.setColorCount(256);
    for (int i = 0; i < 256; ++i)
        grey.setColor(i, qRgb(i, i, i));
    // In an indexed format this fills with palette entry 90, which the loop above made the grey of
    // value 90.
    grey.fill(90);
    ASSERT_TRUE(grey.save(dir.filePath(QStringLiteral("grey.bmp"))));
    CImage e;
    ASSERT_TRUE(e.LoadFile(nullptr, dir.filePath(QStringLiteral("grey.bmp"))));
    e.GreyScaled = 1;
    // Turning a grey picture grey leaves nothing to do, and that has to count as success without a
    // message.
    EXPECT_TRUE(e.ApplyEffects(nullptr));
    EXPECT_EQ(e.GreyScaled, 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Picture, UnsafeFilesAreRefusedAtOnce)
{
    const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
    // Opening a pipe for reading waits until something writes to it, so the check on the kind of
    // file must come before the opening; otherwise this test would hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    CImage e;
    EXPECT_FALSE(e.LoadFile(nullptr, fifo));
    EXPECT_FALSE(e.LoadFile(nullptr, dir.path()));
    // A picture header announcing 20000 x 20000 pixels.
    QFile big(dir.filePath(QStringLiteral("big.ppm")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // The header promises 1.2 GB of pixels and 64 bytes follow. Each side is below kMaxSide, so it
    // is the total size that has to be caught.
    big.write("P6\n20000 20000\n255\n" + QByteArray(64, '\x7f'));
    big.close();
    EXPECT_FALSE(e.LoadFile(nullptr, big.fileName()));
    EXPECT_FALSE(e.LoadFile(nullptr, dir.filePath(QStringLiteral("none.png"))));
    // One message per refusal, in the order of the calls. The assertion is fatal because the lines
    // below index the list.
    ASSERT_EQ(messages.messages.size(), 4);
    // A pipe and a folder are named as what they are, not as a format.
    EXPECT_EQ(messages.messages[0].text, fifo + QStringLiteral(" is not a file."));
    EXPECT_EQ(messages.messages[1].text, dir.path() + QStringLiteral(" is not a file."));
    EXPECT_EQ(messages.messages[2].text, QStringLiteral("Insufficient memory"));
    EXPECT_TRUE(messages.messages[3].text.startsWith(QStringLiteral("Unable to find file")));
    EXPECT_FALSE(e.HasBitmap());
    // A failed load into a new element does not leave the refused path behind.
    EXPECT_TRUE(e.CurrentFile.isEmpty());
}

TEST_F(Picture, APictureLongerThanTheSideLimitIsRefusedBeforeDecoding)
{
    // 2 x 65535 loads; the same file announcing one row more (a few hundred
    // kilobytes, far under the byte limit) is too large.
    const QString tall = picture(QStringLiteral("tall.bmp"), 2, int(picture_ops::kMaxSide));
    QImage image;
    ASSERT_EQ(picture_ops::Load(tall, image), PictureOk);
    EXPECT_EQ(image.size(), QSize(2, int(picture_ops::kMaxSide)));
    QFile file(tall);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Confirms that the four bytes at offset 22 are the little-endian height, 65535, before they
    // are overwritten.
    ASSERT_EQ(bytes.mid(22, 4), QByteArray::fromHex("ffff0000")); // the height
    // 65536, one row past the limit, and 14,894,080 rows. The rest of the file stays as it was.
    for (const QByteArray& height :
         {QByteArray::fromHex("00000100"), QByteArray::fromHex("0044e300")}) {
        bytes.replace(22, 4, height);
        // Reading left the position at the end, so writing without this would append a second
        // copy.
        ASSERT_TRUE(file.seek(0));
        ASSERT_EQ(file.write(bytes), bytes.size());
        // Load opens the file by name, so the bytes must leave this object's buffer first.
        file.flush();
        EXPECT_EQ(picture_ops::Load(tall, image), PictureNoMemory) << height.toHex().constData();
        // The image still held the good picture from the first load; a refusal has to empty it.
        EXPECT_TRUE(image.isNull());
    }
}

TEST_F(Picture, AnEmptyBitmapLeavesTheGeometryAlone)
{
    CImage e;
    e.PictureRect = {10, 10, 110, 60};
    e.FitToRect(nullptr, {0, 0, 50, 50});
    e.ClampToLabel();
    e.FrameRect = {0, 0, 40, 40};
    e.SizeConstraint = SizingScale;
    // Without a bitmap there are no proportions to scale, so the result is empty instead of a
    // division by zero.
    EXPECT_EQ(e.SizeToFrame(), platform::Rect(0, 0, 0, 0));
    EXPECT_EQ(e.PictureRect, platform::Rect(10, 10, 110, 60));
    e.Origin = {10, 10};
    e.RotateBy(nullptr, 9000);
    // Turning works on the rectangle even without pixels: 100 x 50 becomes 50 x 100, reaching left
    // from the origin at x = 10 to -40.
    EXPECT_EQ(e.PictureRect, platform::Rect(-40, 10, 10, 110));
    // A resample without a rectangle's area keeps the bitmap.
    auto p = placed(picture(QStringLiteral("a.png"), 30, 20));
    p->PictureRect = {0, 0, 0, 0};
    // Scaling to an empty size would yield a null image, so this case succeeds without touching
    // the bitmap.
    EXPECT_TRUE(p->Resample(nullptr));
    EXPECT_EQ(p->Bitmap.size(), QSize(30, 20));
}

TEST_F(Picture, EffectsPipelineAndCopies)
{
    auto e = placed(picture(QStringLiteral("a.png"), 30, 20, QColor(100, 100, 100)));
    e->Brightness = 500;
    e->Inverted = -1;
    e->Resampled = 1;
    // With Resampled set, the bitmap takes the rectangle's size in printer pixels, here one per
    // unit: 60 x 40 from a file of 30 x 20.
    e->PictureRect = {0, 0, 60, 40};
    // Loading again starts from the file's own pixels and keeps the settings made above, which
    // ApplyEffects then carries out.
    ASSERT_TRUE(e->LoadFile(nullptr, e->CurrentFile));
    ASSERT_TRUE(e->ApplyEffects(nullptr));
    EXPECT_EQ(e->Inverted, -1);
    EXPECT_EQ(e->Bitmap.size(), QSize(60, 40));
    // Inverted 155, then brighter by 128.
    EXPECT_EQ(qRed(e->Bitmap.pixel(5, 5)), 255);
    const CImage copy(*e);
    // The copy carries the processed bitmap, so it need not read the file or run the effects
    // again.
    EXPECT_EQ(copy.Bitmap.size(), QSize(60, 40));
    EXPECT_EQ(copy.Brightness, 500);
    EXPECT_EQ(copy.PictureRect, e->PictureRect);
}

TEST_F(Picture, TemplateBlock)
{
    CImage e;
    e.Name = QStringLiteral("Picture1");
    e.SampleFile = QStringLiteral("/pics/a&b.png");
    e.Origin = {10, 20};
    e.PictureRect = {10, 20, 110, 70};
    e.Angle = 4550;
    e.Inverted = -1;
    e.FastPrint = 1;
    e.TransparentColour = RGB(255, 0, 0);
    const QString block = blockOf(e);
    EXPECT_TRUE(block.startsWith(QStringLiteral("  <picture>\r\n\r\n")));
    // The ampersand is escaped for the markup, while the path's slashes stay as they are.
    EXPECT_TRUE(block.contains(QStringLiteral("    <file=\"/pics/a&amp;b.png\"/>\r\n")));
    // 4550 hundredths are 45.5 degrees, and the block gives whole degrees with the fraction cut
    // off.
    EXPECT_TRUE(block.contains(QStringLiteral("    <angle=\"45\"/>\r\n")));
    EXPECT_TRUE(block.contains(
        QStringLiteral("    <size units=\"TMM\" width=\"100\" height=\"50\"/>\r\n")));
    EXPECT_TRUE(block.contains(QStringLiteral("    <inverted=\"-1\"/>\r\n")));
    EXPECT_TRUE(block.contains(QStringLiteral("    <fast-print=\"1\"/>\r\n")));
    EXPECT_TRUE(block.contains(QStringLiteral("    <transparent-colour=\"#FF0000\"/>\r\n")));
    EXPECT_TRUE(block.endsWith(QStringLiteral("\r\n  </picture>\r\n\r\n")));
}

TEST_F(Picture, BackgroundFitsTurnsWithTheStockAndThePrinter)
{
    paper.width = 100;
    paper.height = 100;
    const QString path = picture(QStringLiteral("bg.png"), 200, 100);
    {
        QImage marked(200, 100, QImage::Format_RGB32);
        marked.fill(Qt::white);
        // One black pixel in the top left corner shows by its later position how the picture was
        // turned.
        marked.setPixel(0, 0, qRgb(0, 0, 0));
        ASSERT_TRUE(marked.save(path));
    }
    CBackground b;
    ASSERT_TRUE(b.LoadFile(nullptr, path, false));
    b.FitToLabel(nullptr);
    // 200 x 100 is halved to fit the width of 100; the 50 units left over in height are split
    // above and below.
    EXPECT_EQ(b.PictureRect, platform::Rect(0, 25, 100, 75));

    // Orientation 270: turned by 180 degrees; the paper dialogs' no-turn
    // flag keeps it.
    paper.background = path;
    paper.orientation = 270;
    ASSERT_TRUE(b.LoadFile(nullptr, path, false));
    EXPECT_EQ(b.Bitmap.pixel(199, 99) & 0xFFFFFF, kBlack);
    // The turn made for the stock affects the pixels without being recorded in Angle.
    EXPECT_EQ(b.Angle, 0);
    ASSERT_TRUE(b.LoadFile(nullptr, path, true));
    EXPECT_EQ(b.Bitmap.pixel(0, 0) & 0xFFFFFF, kBlack);

    // A landscape printer: a further -90 degrees, then fitted.
    printer.orientation = 2;
    ASSERT_TRUE(b.LoadFile(nullptr, path, false));
    b.RotateWithPrinter(nullptr);
    EXPECT_EQ(b.Bitmap.size(), QSize(100, 200));
    // Loading has put the mark at (199, 99) by the half turn; a quarter turn back takes (x, y) to
    // (y, 199 - x), which is (99, 0).
    EXPECT_EQ(b.Bitmap.pixel(99, 0) & 0xFFFFFF, kBlack);
    // RotateWithPrinter fits the picture itself, with no FitToLabel call after it: 100 x 200
    // becomes 50 x 100, centred across the label.
    EXPECT_EQ(b.PictureRect, platform::Rect(25, 0, 75, 100));
}
