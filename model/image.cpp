/*
 * Loads, alters, sizes, draws and stores the picture element of a label. The picture_ops functions
 * work on a bare QImage and return a code; CImage runs them through runStep, which shows progress
 * and reports failure. The bitmap holds pixels already turned and altered, while the flags and
 * Angle record what was done, so that ApplyEffects can repeat it after the file is loaded again.
 * PictureRect is the area drawn, Origin the corner it hangs from, and FrameRect the sample's area
 * into which variable pictures are fitted. Angles are in hundredths of a degree, lengths in tenths
 * of a millimetre.
 */
#include "model/image.h"

#include "model/file_search.h"
#include "model/globals.h"
#include "model/guide_service.h"
#include "model/helpers.h"
#include "model/load_abandoned.h"
#include "model/paper_service.h"
#include "model/picture_formats.h"
#include "model/preference_service.h"
#include "model/printer_service.h"
#include "model/record_geometry.h"
#include "model/template_writer.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/regular_file.h"
#include "platform/stored_path.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImageReader>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Used when no printer resolution is known.
constexpr int kFallbackDpi = 300;

// One maker serves every CImage. The local static is built at the first call and starts empty, in
// which case runStep works without a progress display.
CImage::ProgressMaker& progressMaker()
{
    static CImage::ProgressMaker maker;
    return maker;
}

// Callers add 0.5 first, which rounds positive lengths half up: 266.67 + 0.5 gives 267. A negative
// value moves towards zero instead, so -2.5 + 0.5 gives -2. The value must lie within int, which
// is why ClampToLabel and FitToRect compare large heights as doubles first.
int truncInt(double v)
{
    return int(std::trunc(v));
}

// Counts 4 bytes for each pixel, the size of the 32-bit forms, even when the picture is grey. The
// sides are checked before the product is formed, and a side of zero or less does not fit.
bool fits(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= picture_ops::kMaxSide &&
           height <= picture_ops::kMaxSide && width * height * 4 <= picture_ops::kMaxBytes;
}

// Takes a long because the tone functions pass the sum of a value and a std::lround result, which
// can lie below 0 or above 255.
int clampByte(long v)
{
    return int(std::clamp(v, 0L, 255L));
}

// Applies a table to every colour channel; alpha stays.
void applyTable(QImage& image, const std::array<uchar, 256>& table)
{
    // Grey pictures hold one byte per pixel, so the table applies to the byte itself; the loop
    // below would read four of them as one pixel.
    if (image.format() == QImage::Format_Grayscale8) {
        for (int y = 0; y < image.height(); ++y) {
            uchar* line = image.scanLine(y);
            for (int x = 0; x < image.width(); ++x)
                line[x] = table[line[x]];
        }
        return;
    }
    for (int y = 0; y < image.height(); ++y) {
        // The cast needs a format of 32 bits per pixel, which normalise provides for whatever is
        // not Grayscale8.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            line[x] = qRgba(table[qRed(p)], table[qGreen(p)], table[qBlue(p)], qAlpha(p));
        }
    }
}

// Evaluates f once for each of the 256 channel values, so the cost of pow or lround does not grow
// with the picture. f must return 0 to 255, since the cast to uchar would wrap anything else.
template <class F> std::array<uchar, 256> tableOf(F f)
{
    std::array<uchar, 256> t{};
    for (int v = 0; v < 256; ++v)
        t[v] = uchar(f(v));
    return t;
}

// Qt's reader errors in the classes of the picture messages.
int readerError(QImageReader::ImageReaderError e)
{
    // The class decides what happens to a label being opened: loadRecordTail keeps an element
    // whose picture is unsupported, but abandons the load on a device error. Damaged data
    // therefore counts as unsupported.
    switch (e) {
    case QImageReader::FileNotFoundError:
        return PictureNotFound;
    case QImageReader::UnsupportedFormatError:
    case QImageReader::InvalidDataError:
        return PictureUnsupported;
    default:
        return PictureDeviceError;
    }
}

// Whole quarter turns in an angle from 0 to 35999, giving 0 to 3. The division drops the rest:
// 13500 (135 degrees) is quarter 1 and 4500 is quarter 0.
int quarterOf(int angle)
{
    return angle / 9000;
}

// Brings an angle into 0 to 35999. The remainder of a negative number is negative in C++, hence
// the second step: -9000 stays -9000, becomes 27000 and remains 27000. The 64-bit parameter lets
// RotateBy add two ints without overflow.
int normalisedAngle(qint64 angle)
{
    return int(((angle % 36000) + 36000) % 36000);
}

// A decoded picture in the forms the effects work on: Grayscale8 for a grey
// picture without alpha, else RGB32 or ARGB32.
int normalise(const QImage& image, QImage& out)
{
    // Checked before converting, because the conversion may allocate a second image of up to four
    // bytes per pixel.
    if (!fits(image.width(), image.height()))
        return PictureNoMemory;
    if (image.format() == QImage::Format_Grayscale8)
        out = image;
    else if (!image.hasAlphaChannel() && image.isGrayscale())
        out = image.convertToFormat(QImage::Format_Grayscale8);
    else
        out = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                            : QImage::Format_RGB32);
    return out.isNull() ? PictureNoMemory : PictureOk;
}

} // namespace

// ---- picture operations ---------------------------------------------------

namespace picture_ops {

// Clears out first, so a failure before the final normalise leaves it null. Size is limited in
// stages: the file's length, the dimensions in the header, the reader's own allocation limit, and
// the decoded image in normalise.
int Load(const QString& path, QImage& out)
{
    out = QImage();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return PictureNotFound;
    // A FIFO or a device would block the run or never end: only a regular
    // file is opened, and read through the descriptor checked.
    if (!info.isFile())
        return PictureNotAFile;
    QImage image;
    QFile file;
    if (!platform::OpenRegularFile(&file, path, nullptr))
        return PictureDeviceError;
    if (file.size() > kMaxBytes)
        return PictureNoMemory;
    // The formats we read ourselves, by their signature.
    if (picture_formats::Detect(file.peek(128)) != picture_formats::Format::None) {
        const QByteArray bytes = file.readAll();
        if (const int code = picture_formats::Read(bytes, image, kMaxBytes); code != PictureOk)
            return code;
        return normalise(image, out);
    }
    QImageReader reader(&file);
    // The limit is given in megabytes. It also covers formats whose size the reader cannot tell
    // beforehand, for which the check below is skipped.
    reader.setAllocationLimit(int(kMaxBytes / (1024 * 1024)));
    const QSize size = reader.size();
    if (size.isValid() && !fits(size.width(), size.height()))
        return PictureNoMemory;
    if (!reader.read(&image))
        return readerError(reader.error());
    return normalise(image, out);
}

// Turns the pixels clockwise by hundredths of a degree and enlarges the image to the box around
// the turned picture. A 100 x 100 picture turned by 45 degrees has a box of 141.42 and becomes 141
// x 141. On failure the image is left as it was.
int Rotate(QImage& image, int hundredths)
{
    if (image.isNull())
        return PictureNoBitmap;
    const int a = normalisedAngle(hundredths);
    if (a == 0)
        return PictureOk;
    const double degrees = a / 100.0;
    QTransform t;
    t.rotate(degrees);
    if (a % 9000 == 0) {
        // Quarter turns are exact.
        QImage turned = image.transformed(t);
        if (turned.isNull())
            return PictureNoMemory;
        image = turned;
        return PictureOk;
    }
    // The box is measured before anything is allocated, as a slanted picture needs more room than
    // the upright one and may pass the limit.
    const QRectF box = t.mapRect(QRectF(0, 0, image.width(), image.height()));
    const int w = int(std::lround(box.width())), h = int(std::lround(box.height()));
    if (!fits(w, h))
        return PictureNoMemory;
    const bool grey = image.format() == QImage::Format_Grayscale8;
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    QImage out(w, h, format);
    if (out.isNull())
        return PictureNoMemory;
    // The corners the turned picture does not cover become opaque white. A new QImage has
    // undefined contents, so the fill cannot be left out.
    out.fill(Qt::white);
    {
        // The painter has its own block so that it has finished with out before out is converted
        // or copied below.
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Moving to the centre of the new image and drawing from minus half the old size makes the
        // picture turn about its own centre.
        p.translate(w / 2.0, h / 2.0);
        p.rotate(degrees);
        p.drawImage(QPointF(-image.width() / 2.0, -image.height() / 2.0),
                    grey ? image.convertToFormat(format) : image);
    }
    // Painting was done in 32 bits; a grey picture goes back to Grayscale8 so that later steps
    // still find it in that form.
    image = grey ? out.convertToFormat(QImage::Format_Grayscale8) : out;
    return PictureOk;
}

// Scales to exactly width x height without keeping the proportions; the caller has to choose them.
// The image is replaced only when scaling succeeded.
int Resize(QImage& image, int width, int height)
{
    if (image.isNull())
        return PictureNoBitmap;
    if (!fits(width, height))
        return PictureNoMemory;
    QImage out = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (out.isNull())
        return PictureNoMemory;
    image = out;
    return PictureOk;
}

int Invert(QImage& image)
{
    if (image.isNull())
        return PictureNoBitmap;
    // InvertRgb leaves alpha alone, so transparent pixels stay transparent.
    image.invertPixels(QImage::InvertRgb);
    return PictureOk;
}

bool IsGrey(const QImage& image)
{
    return image.format() == QImage::Format_Grayscale8 ||
           (!image.hasAlphaChannel() && image.isGrayscale());
}

// Grayscale8 has no alpha channel, so transparency is lost here. That is one reason why
// ApplyEffects makes a colour transparent only at the end.
int ToGrey(QImage& image)
{
    if (image.isNull())
        return PictureNoBitmap;
    if (image.format() != QImage::Format_Grayscale8)
        image = image.convertToFormat(QImage::Format_Grayscale8);
    return image.isNull() ? PictureNoMemory : PictureOk;
}

// amount is in thousandths of the full range and is added to the value: 100 adds 25.5, rounded to
// 26, so 200 becomes 226 and 240 is held at 255.
int BrightnessValue(int v, int amount)
{
    return clampByte(v + std::lround(255.0 * amount / 1000.0));
}

// amount is in thousandths and stretches the distance from the middle value 128. With 500, a value
// of 200 lies 72 above it, 72 * 1.5 = 108, giving 236; with -1000 every value becomes 128.
int ContrastValue(int v, int amount)
{
    return clampByte(128 + std::lround((v - 128) * (1000.0 + amount) / 1000.0));
}

// gamma is in hundredths, so 100 changes nothing and larger values lighten the middle tones: at
// 200, 64 becomes 255 * sqrt(64 / 255), rounded to 128. 0 and 255 stay fixed. The lower bound of 1
// prevents a division by zero.
int GammaValue(int v, int gamma)
{
    return clampByte(std::lround(255.0 * std::pow(v / 255.0, 100.0 / std::max(gamma, 1))));
}

int Brightness(QImage& image, int amount)
{
    if (image.isNull())
        return PictureNoBitmap;
    applyTable(image, tableOf([amount](int v) { return BrightnessValue(v, amount); }));
    return PictureOk;
}

int Contrast(QImage& image, int amount)
{
    if (image.isNull())
        return PictureNoBitmap;
    applyTable(image, tableOf([amount](int v) { return ContrastValue(v, amount); }));
    return PictureOk;
}

int Gamma(QImage& image, int gamma)
{
    if (image.isNull())
        return PictureNoBitmap;
    applyTable(image, tableOf([gamma](int v) { return GammaValue(v, gamma); }));
    return PictureOk;
}

// Pixels of exactly this colour get alpha 0; near matches stay as they are. The picture becomes
// ARGB32 even when no pixel matches.
int MakeTransparent(QImage& image, COLORREF colour)
{
    if (image.isNull())
        return PictureNoBitmap;
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    // A COLORREF has red in its lowest byte, whereas QRgb has blue there, so the channels are
    // taken out one by one. The mask clears alpha, which lets key serve both for the comparison
    // and as the transparent pixel written.
    const QRgb key = qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF) & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key)
                line[x] = key;
    }
    return PictureOk;
}

} // namespace picture_ops

// ---- messages ---------------------------------------------------------------

QString PictureErrorText(int code, const QString& path)
{
    using platform::StringTable;
    // Plain numbers and named codes share this switch, so a new Picture constant must not equal a
    // number listed here. Codes without a case show the general message with their number, the
    // sign dropped.
    switch (code) {
    case 2:
    case -6:
        return platform::FormatString(StringTable::text(msg::kFileNotFound), {path});
    case 50:
    case -4:
    case -7:
    case -9:
    case -12:
    case -14:
    case -15:
        return platform::FormatString(StringTable::text(msg::kUnsupportedFormat), {path});
    case -1:
    case -3:
        return StringTable::text(msg::kInsufficientMemory);
    case PictureNotAFile:
        return QCoreApplication::translate("platform::RegularFile", "%1 is not a file.").arg(path);
    default:
        return QStringLiteral("%1 %2")
            .arg(StringTable::text(msg::kProcessingError))
            .arg(std::abs(code));
    }
}

// An explicit path wins over the element's file. LoadFile needs this, because CurrentFile still
// names the previous picture when loading a new one fails.
void ShowPictureError(const CImage* element, int code, const QString& path)
{
    const QString p = !path.isEmpty() ? path : element ? element->CurrentFile : QString();
    platform::ShowMessageText(PictureErrorText(code, p), platform::MB_OK);
}

// ---- CImage -----------------------------------------------------------------

CImage::CImage()
{
    MaintainAspect = services::preferences().ConstrainStretching();
}

// Every member as a whole (the id excepted, see ElementId).
CImage::CImage(const CImage& other) = default;
CImage& CImage::operator=(const CImage& other) = default;

CImage::~CImage() = default;

// Returns the maker in force until now, so that a caller can put it back later. An empty maker
// turns progress off.
CImage::ProgressMaker CImage::SetProgressFactory(ProgressMaker maker)
{
    return std::exchange(progressMaker(), std::move(maker));
}

// Runs one operation while a progress sink exists, and turns its code into a message and a bool.
// The message names CurrentFile, as no path is passed.
bool CImage::runStep(int captionId, const std::function<int()>& op)
{
    std::unique_ptr<ProgressSink> progress;
    if (progressMaker())
        progress = progressMaker()(captionId);
    const int code = op();
    // The sink is destroyed before a message is shown, so progress has ended by the time the user
    // reads about the error.
    progress.reset();
    if (code != PictureOk) {
        ShowPictureError(this, code);
        return false;
    }
    return true;
}

// Resets the marks of an earlier undecodable picture along with the bitmap; otherwise DrawBody
// would go on drawing the placeholder over a picture that now loads. After a failure the bitmap is
// empty.
int CImage::loadBitmap(const QString& path)
{
    Bitmap = QImage();
    Undecodable = false;
    PlaceholderReason.clear();
    return picture_ops::Load(path, Bitmap);
}

bool CImage::LoadFile(LabelWindow*, const QString& path)
{
    const int code = loadBitmap(path);
    if (code != PictureOk) {
        ShowPictureError(this, code, path);
        return false;
    }
    // Set only after success, so CurrentFile keeps its old name when the new file cannot be read.
    CurrentFile = path;
    return true;
}

// Repeats the recorded effects on a freshly loaded bitmap; on one already altered they would apply
// twice. Turning precedes resampling because PictureRect describes the turned picture.
// Transparency comes last, since it looks for the colour as it is after the tone steps and the
// grey conversion would drop alpha. Stops at the first step that fails.
bool CImage::ApplyEffects(LabelWindow* window)
{
    if (Angle >= 1 && !RotateBitmap(window, Angle))
        return false;
    if (Resampled && !Resample(window))
        return false;
    if (Inverted) {
        // Invert flips the flag with ~, so it must start from 0 to end set: ~0 is -1. Without
        // this, a flag of -1 would come out as 0 although the pixels are inverted.
        Inverted = 0;
        if (!Invert(window))
            return false;
    }
    if (GreyScaled && !GreyScale(window))
        return false;
    if (Brightness &&
        !runStep(msg::kBrightness, [this] { return picture_ops::Brightness(Bitmap, Brightness); }))
        return false;
    if (Contrast &&
        !runStep(msg::kContrast, [this] { return picture_ops::Contrast(Bitmap, Contrast); }))
        return false;
    if (Gamma != 100 &&
        !runStep(msg::kGammaCorrecting, [this] { return picture_ops::Gamma(Bitmap, Gamma); }))
        return false;
    if (Transparent)
        picture_ops::MakeTransparent(Bitmap, TransparentColour);
    return true;
}

// Changes the pixels only and leaves Angle alone, so ApplyEffects can pass Angle itself and
// RotateBy just the difference.
bool CImage::RotateBitmap(LabelWindow*, int hundredths)
{
    return runStep(msg::kRotating,
                   [this, hundredths] { return picture_ops::Rotate(Bitmap, hundredths); });
}

// Gives the bitmap as many pixels as the printer puts on PictureRect. A width of 508 (50.8 mm) at
// 300 dpi is 508 / 254 * 300 = 600 pixels, 254 being the tenths of a millimetre in an inch.
bool CImage::Resample(LabelWindow* window)
{
    PrinterService& printer = services::printer();
    printer.EnsureDC();
    const int dpiX = printer.PixelsPerInchX() > 0 ? printer.PixelsPerInchX() : kFallbackDpi;
    const int dpiY = printer.PixelsPerInchY() > 0 ? printer.PixelsPerInchY() : kFallbackDpi;
    const platform::Rect r = PictureRect.normalized();
    const int w = truncInt(r.width() / 254.0 * dpiX + 0.5);
    const int h = truncInt(r.height() / 254.0 * dpiY + 0.5);
    // A rectangle without area leaves the bitmap as it is.
    if (w > 0 && h > 0 &&
        !runStep(msg::kResampling, [&] { return picture_ops::Resize(Bitmap, w, h); }))
        return false;
    Resampled = 1;
    if (window)
        Invalidate(window, true);
    return true;
}

bool CImage::Invert(LabelWindow* window)
{
    if (!runStep(msg::kInverting, [this] { return picture_ops::Invert(Bitmap); }))
        return false;
    // Switches between 0 and -1, so inverting twice restores both the pixels and the flag.
    Inverted = ~Inverted;
    if (window)
        Invalidate(window, true);
    return true;
}

bool CImage::GreyScale(LabelWindow* window)
{
    // A grey picture counts as grey-scaled already.
    if (!picture_ops::IsGrey(Bitmap) &&
        !runStep(msg::kGreyscaling, [this] { return picture_ops::ToGrey(Bitmap); }))
        return false;
    GreyScaled = 1;
    if (window)
        Invalidate(window, true);
    return true;
}

// ---- geometry -----------------------------------------------------------------

platform::Rect CImage::GetNaturalRect() const
{
    PrinterService& printer = services::printer();
    printer.EnsureDC();
    const int dpiX = printer.PixelsPerInchX() > 0 ? printer.PixelsPerInchX() : kFallbackDpi;
    const int dpiY = printer.PixelsPerInchY() > 0 ? printer.PixelsPerInchY() : kFallbackDpi;
    const int left = Origin.x(), top = Origin.y();
    return {left, top, left + truncInt(Bitmap.width() * 254.0 / dpiX + 0.5),
            top + truncInt(Bitmap.height() * 254.0 / dpiY + 0.5)};
}

// Shrinks a picture that passes the right or bottom edge, keeping its top-left corner and
// proportions. On a 1000 x 500 label, 1200 x 900 at (200, 100) first gets width 800 and height
// 600; 100 + 600 passes 500, so the height becomes 400 and the width 400 / 0.75, rounded to 533.
void CImage::ClampToLabel()
{
    const int W = services::paper().LabelWidth(), H = services::paper().LabelHeight();
    platform::Rect& r = PictureRect;
    // No label size known (no stock connected): nothing to clamp against.
    if (W <= 0 || H <= 0)
        return;
    if (r.right <= W && r.bottom <= H)
        return;
    // A picture starting beyond the label has no room left to be fitted into, so each side is only
    // limited to that of the label, without regard to proportions.
    if (r.left > W || r.top > H) {
        r.right = r.left + std::min(r.width(), W);
        r.bottom = r.top + std::min(r.height(), H);
        return;
    }
    // Keeps the ratio below from dividing by zero.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const double ratio = double(r.height()) / r.width();
    int w = W - r.left;
    // The height at the label's width may be beyond an int for a very tall
    // picture: it is compared before it is taken as one.
    const double heightAtWidth = std::trunc(w * ratio + 0.5);
    int h = 0;
    if (r.top + heightAtWidth > H) {
        h = H - r.top;
        w = truncInt(h / ratio + 0.5);
    } else {
        h = int(heightAtWidth);
    }
    r = {r.left, r.top, r.left + w, r.top + h};
}

// Computes where the current bitmap goes for the frame, without changing the element. It needs
// FrameRect, Origin, Angle and an already turned bitmap. The size comes first, then the quadrant
// offset, then the justification.
platform::Rect CImage::SizeToFrame() const
{
    const platform::Rect F = FrameRect.normalized();
    const int fw = F.width(), fh = F.height();
    platform::Rect R;
    switch (SizeConstraint) {
    case SizingSample:
        R = F;
        break;
    // Shrinks but never enlarges. For 800 x 600 in a frame of 400 x 200, the width step gives 400
    // x 300; the height step then starts from that result and gives 267 x 200.
    case SizingContain: {
        R = GetNaturalRect();
        if (fw < R.width() && R.width() > 0) {
            const int oldW = R.width(), oldH = R.height();
            R.right = R.left + fw;
            R.bottom = R.top + truncInt(double(fw) / oldW * oldH + 0.5);
        }
        if (fh < R.height() && R.height() > 0) {
            const int height = R.height();
            R.bottom = R.top + fh;
            R.right = R.left + truncInt(double(fh) / height * R.width() + 0.5);
        }
        R = OffsetByQuadrant(R);
        break;
    }
    case SizingScale: {
        R = GetNaturalRect();
        const int w = R.width(), h = R.height();
        if (w > 0 && h > 0) {
            // The smaller of the two factors is used, so the picture fills one side of the frame
            // and stays within the other; unlike the case above, it may grow. 800 x 600 in 400 x
            // 200 has factors 0.5 and 0.333, and becomes 267 x 200.
            const double g = double(fh) / h, k = double(fw) / w;
            if (g > k) {
                R.bottom = R.top + truncInt(h * k + 0.5);
                R.right = R.left + fw;
            } else {
                R.bottom = R.top + fh;
                R.right = R.left + truncInt(w * g + 0.5);
            }
        }
        R = OffsetByQuadrant(R);
        break;
    }
    default:
        R = OffsetByQuadrant(GetNaturalRect());
        break;
    }
    if (HorzJustify == 0 && VertJustify == 0)
        return R;
    const int quarter = quarterOf(Angle);
    // 1 centres and 2 moves by the whole spare width, while other values stay at the origin's
    // side. For SizingSample the picture equals the frame, so both shifts come out as 0.
    int dx = HorzJustify == 1   ? truncInt((fw - R.width()) * 0.5 + 0.5)
             : HorzJustify == 2 ? fw - R.width()
                                : 0;
    // At quarters 1 and 2 Origin is the right edge and the picture extends to its left, so the
    // spare room lies to the left as well. The vertical shift is reversed in the same way at
    // quarters 2 and 3, where Origin is the bottom edge.
    if (quarter == 1 || quarter == 2)
        dx = -dx;
    R = R.translated(dx, 0);
    int dy = VertJustify == 1   ? truncInt((fh - R.height()) * 0.5 + 0.5)
             : VertJustify == 2 ? fh - R.height()
                                : 0;
    if (quarter == 2 || quarter == 3)
        dy = -dy;
    return R.translated(0, dy);
}

// Expects a rectangle whose top-left corner is at Origin and moves it so that the corner belonging
// to the quarter turn lies there instead: top-right, bottom-right or bottom-left.
platform::Rect CImage::OffsetByQuadrant(const platform::Rect& r) const
{
    switch (quarterOf(Angle)) {
    case 1:
        return r.translated(-r.width(), 0);
    case 2:
        return r.translated(-r.width(), -r.height());
    case 3:
        return r.translated(0, -r.height());
    default:
        return r;
    }
}

// Centres the picture in T at the largest size that keeps its proportions. For an 800 x 600 bitmap
// and T of 400 x 200, the height at full width would be 300, so it becomes 267 x 200, placed (400
// - 267) / 2 = 66 from the left.
void CImage::FitToRect(LabelWindow* window, const platform::Rect& T)
{
    if (Bitmap.width() <= 0 || Bitmap.height() <= 0)
        return;
    const double r = double(Bitmap.height()) / Bitmap.width();
    int w = T.width();
    // Compared before it is taken as an int (see ClampToLabel).
    const double heightAtWidth = std::trunc(w * r + 0.5);
    int h = 0;
    if (T.height() < heightAtWidth) {
        h = T.height();
        w = truncInt(h / r + 0.5);
    } else {
        h = int(heightAtWidth);
    }
    const int top = (T.height() - h) / 2 + T.top;
    const int left = (T.width() - w) / 2 + T.left;
    PictureRect = {left, top, left + w, top + h};
    UpdateBounds(window);
}

// Turns by d more, scaling PictureRect by the change in the bitmap's size so that an earlier
// stretch is kept. A 600 x 300 bitmap shown at 508 x 254 becomes 300 x 600 after 9000, and the
// rectangle 254 x 508. The caller repaints and updates the bounds.
void CImage::RotateBy(LabelWindow* window, int d)
{
    const platform::Rect old = PictureRect.normalized();
    double w0 = Bitmap.width(), h0 = Bitmap.height();
    // Set before OffsetByQuadrant is called below, which reads the new angle to choose the corner.
    Angle = normalisedAngle(qint64(d) + Angle);
    double w1 = 0, h1 = 0;
    if (HasBitmap()) {
        // The bitmap already contains the earlier turns, so it is turned by d and not by the new
        // Angle.
        RotateBitmap(window, d);
        w1 = Bitmap.width();
        h1 = Bitmap.height();
    } else {
        // Without a bitmap the rectangle turns as a picture of its shape would.
        w0 = old.width();
        h0 = old.height();
        QTransform t;
        t.rotate(d / 100.0);
        const QRectF box = t.mapRect(QRectF(0, 0, w0, h0));
        w1 = std::round(box.width());
        h1 = std::round(box.height());
    }
    const int x = Origin.x(), y = Origin.y();
    const int width = w0 > 0 ? truncInt(w1 / w0 * old.width() + 0.5) : old.width();
    const int height = h0 > 0 ? truncInt(old.height() * (h1 / h0) + 0.5) : old.height();
    PictureRect = {x, y, x + width, y + height};
    Orientation = quarterOf(Angle);
    PictureRect = OffsetByQuadrant(PictureRect);
}

// The preference is in radians; the result is in hundredths of a degree, so half of pi gives 9000.
int CImage::RotationStep()
{
    return int(std::lround(services::preferences().RotationAngle() / 3.14159265359 * 180 * 100));
}

void CImage::Rotate(LabelWindow* window)
{
    // Marks the old area for repainting before it changes; the second call, after UpdateBounds,
    // marks the new one.
    Invalidate(window, true);
    RotateBy(window, RotationStep());
    UpdateBounds(window);
    Invalidate(window, false);
}

void CImage::RotateAbout(LabelWindow* window, int x, int y)
{
    Invalidate(window, true);
    // Origin moves first, because RotateBy builds the new rectangle from it.
    RotatePointRadians(Origin, x, y, services::preferences().RotationAngle());
    RotateBy(window, RotationStep());
    UpdateBounds(window);
    Invalidate(window, false);
}

// Needs a loaded bitmap, since the size comes from GetNaturalRect, which also reads the Origin set
// just before. The file placed becomes the sample that EndDataEntry returns to.
void CImage::PlaceAt(LabelWindow* window, int x, int y)
{
    Origin = services::guides().SnapPoint(window, QPoint(x, y));
    PictureRect = GetNaturalRect();
    ClampToLabel();
    UpdateBounds(window);
    Invalidate(window, false);
    SampleFile = CurrentFile;
}

void CImage::CalcBounds(LabelWindow*)
{
    Bounds = PictureRect;
    Orientation = quarterOf(Angle);
}

// Takes over the rectangle dragged by the user. Origin is set to the corner that OffsetByQuadrant
// keeps in place for this quarter turn, so later sizing starts from the same point.
void CImage::ApplyTracking(LabelWindow*)
{
    const platform::Rect t = TrackRect.normalized();
    switch (quarterOf(Angle)) {
    case 1:
        Origin = QPoint(t.right, t.top);
        break;
    case 2:
        Origin = QPoint(t.right, t.bottom);
        break;
    case 3:
        Origin = QPoint(t.left, t.bottom);
        break;
    default:
        Origin = QPoint(t.left, t.top);
        break;
    }
    PictureRect = t;
}

// With the aspect kept, only the corner handles work: a side handle changes one dimension alone.
bool CImage::CanUseHandle(int handle) const
{
    if (!MaintainAspect)
        return true;
    return handle == HandleTopLeft || handle == HandleTopRight || handle == HandleBottomRight ||
           handle == HandleBottomLeft;
}

void CImage::ReplaceFile()
{
    LabelWindow* window = theLabelWnd;
    Invalidate(window, true);
    const int code = loadBitmap(CurrentFile);
    if (code != PictureOk)
        ShowPictureError(this, code, CurrentFile);
    // The new bitmap is unaltered, so the effects return to their neutral values; left set, they
    // would be saved and then applied at the next load. Neutral is 100 for Gamma and 0 for the
    // others.
    Orientation = 0;
    Angle = Resampled = Inverted = GreyScaled = 0;
    Brightness = Contrast = 0;
    Gamma = 100;
    Transparent = 0;
    TransparentColour = 0xFFFFFF;
    PictureRect = GetNaturalRect();
    ClampToLabel();
    SampleFile = CurrentFile;
    FrameRect = PictureRect;
    UpdateBounds(window);
    Invalidate(window, false);
}

// ---- drawing ----------------------------------------------------------------

void CImage::Draw(QPainter& dc, const platform::Rect& clip)
{
    if (!IntersectsClip(dc, clip))
        return;
    // During a drag, or without a file, only the tracker is drawn, which spares scaling the bitmap
    // at each move.
    if (IsDragOutline(dc) || CurrentFile.isEmpty()) {
        DrawTracker(dc);
        return;
    }
    DrawBody(dc, clip);
}

void CImage::DrawBody(QPainter& dc, const platform::Rect&)
{
    const QRect r = PictureRect.normalized().toQRect();
    if (Undecodable) {
        // On screen only: a grey frame naming the file.
        if (!IsPrinterDC(dc)) {
            QString label = QFileInfo(CurrentFile).fileName();
            if (!PlaceholderReason.isEmpty())
                label += QLatin1Char('\n') + PlaceholderReason;
            DrawNamedPlaceholder(dc, r, QColor(96, 96, 96), label, Qt::TextWrapAnywhere);
        }
    } else if (HasBitmap()) {
        dc.save();
        // FastPrint gives up smoothing for speed, on the screen as well as on paper.
        dc.setRenderHint(QPainter::SmoothPixmapTransform, !FastPrint);
        dc.drawImage(QRectF(r), Bitmap);
        dc.restore();
    }
    DrawTracker(dc);
}

// ---- variable pictures --------------------------------------------------------

void CImage::SetData(const QString& data, int, const QString&, int)
{
    if (IgnoresBatchData())
        return;
    LabelWindow* window = theLabelWnd;
    Invalidate(window, true);
    if (data.isEmpty()) {
        CurrentFile.clear();
        Bitmap = QImage();
        return;
    }
    // The prefix and suffix complete the name here (the other data rules do
    // not apply to file names).
    const QString named = DataSource > SourceKeyboard ? Prefix + data + Suffix : data;
    // Names in data have the stored form of label files; relative ones start
    // at the label's folder.
    const platform::StoredPath::Resolved r = platform::StoredPath::resolve(named, theLabelFolder);
    // When resolving yields no path, the name is used as given, so that the error message can show
    // it.
    const QString name = r.path.isEmpty() ? named : r.path;
    if (!LoadFile(window, name))
        return;
    if (Transparent)
        picture_ops::MakeTransparent(Bitmap, TransparentColour);
    // Turned before the size is worked out, because SizeToFrame reads the dimensions of the
    // bitmap.
    if (Angle >= 1 && !RotateBitmap(window, Angle))
        return;
    // The sample itself returns to exactly the area the user gave it; other pictures are fitted to
    // that area. Letter case is ignored in the comparison.
    PictureRect = name.compare(SampleFile, Qt::CaseInsensitive) == 0 ? FrameRect : SizeToFrame();
    UpdateBounds(window);
    Invalidate(window, false);
    TellOwner(window);
}

void CImage::BeginDataEntry()
{
    if (DataSource != SourceFixed) {
        // Remembers the designed area before the initial data is entered, since SetData fits
        // pictures to FrameRect. EndDataEntry puts it back.
        FrameRect = PictureRect;
        EnterInitialData();
    }
    CElement::BeginDataEntry();
}

// Returns to the designed state: the sample picture with its effects, or no picture when there is
// no sample, and the area saved by BeginDataEntry.
void CImage::EndDataEntry()
{
    if (DataSource != SourceFixed) {
        if (SampleFile.isEmpty()) {
            CurrentFile.clear();
            Bitmap = QImage();
        } else if (LoadFile(theLabelWnd, SampleFile)) {
            ApplyEffects(theLabelWnd);
        }
        PictureRect = FrameRect;
    }
    CElement::EndDataEntry();
}

// Frees the pixels only. The file name, Angle and effect flags remain, and RestoreResources
// rebuilds the bitmap from them.
void CImage::ReleaseResources()
{
    Bitmap = QImage();
}

void CImage::RestoreResources(LabelWindow* window)
{
    // An undecodable picture is not tried again, which would repeat its error message and reset
    // the mark that makes DrawBody show the placeholder.
    if (!CurrentFile.isEmpty() && !Undecodable && LoadFile(window, CurrentFile))
        ApplyEffects(window);
    CElement::RestoreResources(window);
}

// Fits the picture into a cell, enlarging it if need be. Origin and FrameRect must be set before
// SizeToFrame, which reads both. Without a window the geometry is set but nothing is repainted.
void CImage::SetBounds(LabelWindow* window, const platform::Rect& cell)
{
    const platform::Rect c = cell.normalized();
    switch (quarterOf(Angle)) {
    case 1:
        Origin = QPoint(c.right, c.top);
        break;
    case 2:
        Origin = QPoint(c.right, c.bottom);
        break;
    case 3:
        Origin = QPoint(c.left, c.bottom);
        break;
    default:
        Origin = QPoint(c.left, c.top);
        break;
    }
    SizeConstraint = SizingScale;
    FrameRect = c;
    PictureRect = SizeToFrame();
    if (window) {
        UpdateBounds(window);
        Invalidate(window, false);
        StartRect = TrackRect;
    }
}

void CImage::Refresh()
{
    RedrawIn(theLabelWnd);
    RefitInCell(theLabelWnd);
}

// Lists the current and the sample file, leaving out empty names and naming a file once when both
// are the same.
QStringList CImage::GetLinkedFiles() const
{
    QStringList files;
    if (!CurrentFile.isEmpty())
        files << CurrentFile;
    if (!SampleFile.isEmpty() && SampleFile != CurrentFile)
        files << SampleFile;
    return files;
}

// ---- the label file -------------------------------------------------------------

QString CImage::storedPath(const QString& path) const
{
    if (path.isEmpty())
        return path;
    if (ZipExportActive)
        return zip_names::StoredPath(theZipPictureFolder, path);
    return platform::StoredPath::toStored(path, theLabelFolder,
                                          services::preferences().StoreRelativePaths());
}

// Falls back to the stored text when it cannot be resolved, so the name is not lost.
QString CImage::loadedPath(const QString& stored)
{
    if (stored.isEmpty())
        return stored;
    const platform::StoredPath::Resolved r = platform::StoredPath::resolve(stored, theLabelFolder);
    return r.path.isEmpty() ? stored : r.path;
}

// The order and width of the fields are the file format, so both branches must change together.
// Storing writes all fields; loading reads the later ones only from the version that introduced
// them, and otherwise leaves the member's value, except for FastPrint, which becomes 0.
void CImage::Serialize(platform::Archive& ar)
{
    CElement::Serialize(ar);
    if (ar.IsStoring()) {
        ar << storedPath(CurrentFile) << Origin << PictureRect;
        ar << qint32(Angle) << qint32(Resampled) << qint32(Inverted) << qint32(GreyScaled);
        ar << storedPath(SampleFile);
        ar << qint32(SizeConstraint) << qint32(MaintainAspect) << qint32(FastPrint);
        ar << qint32(HorzJustify) << qint32(VertJustify);
        ar << qint32(Brightness) << qint32(Contrast) << qint32(Gamma);
        ar << qint32(Transparent) << quint32(TransparentColour);
        return;
    }
    QString current, sample;
    qint32 angle = 0, resampled = 0, inverted = 0, grey = 0, sizing = 0;
    ar >> current;
    ReadRecordGeometry(ar, Origin);
    ReadRecordGeometry(ar, PictureRect);
    ar >> angle >> resampled >> inverted >> grey;
    ar >> sample >> sizing;
    // Brought into range on reading, because quarterOf and the corner choices built on it expect 0
    // to 35999.
    Angle = normalisedAngle(angle);
    Resampled = resampled;
    Inverted = inverted;
    GreyScaled = grey;
    SizeConstraint = sizing;
    auto read = [&ar](int& member) {
        qint32 v = 0;
        ar >> v;
        member = v;
    };
    if (theFileVersion >= 104)
        read(MaintainAspect);
    // The Quality/Speed choice has its own field; older labels wrote 0 there.
    FastPrint = 0;
    if (theFileVersion >= 250)
        read(FastPrint);
    // This older field comes after the newer FastPrint in the record, so the version checks follow
    // the order of the fields and not that of the versions.
    if (theFileVersion >= 110) {
        read(HorzJustify);
        read(VertJustify);
    }
    if (theFileVersion >= 250) {
        read(Brightness);
        read(Contrast);
        read(Gamma);
    }
    if (theFileVersion >= 260) {
        read(Transparent);
        quint32 colour = 0;
        ar >> colour;
        TransparentColour = colour;
    }
    Orientation = quarterOf(Angle);
    CurrentFile = current;
    SampleFile = loadedPath(sample);
    FrameRect = PictureRect;
    // An element without a file is complete here. Otherwise the whole record has been read before
    // the user is asked for a missing file.
    if (current.isEmpty())
        return;
    const platform::StoredPath::Resolved r = platform::StoredPath::resolve(current, theLabelFolder);
    if (r.found) {
        CurrentFile = r.path;
    } else {
        // The user may point to the picture elsewhere; giving none abandons loading by an
        // exception.
        const QString chosen = LocateMissingFile(r.path.isEmpty() ? current : r.path);
        if (chosen.isEmpty())
            throw LoadAbandoned();
        CurrentFile = chosen;
        theLoadStatus = 3;
    }
    loadRecordTail();
}

// Loads the picture of a record just read and decides between three outcomes: shown with its
// effects, kept as a placeholder with its settings intact, or the load abandoned for other errors.
void CImage::loadRecordTail()
{
    const int code = loadBitmap(CurrentFile);
    if (code == PictureUnsupported || code == PictureNotAFile) {
        // A picture this system cannot decode or read keeps its element as read.
        ShowPictureError(this, code, CurrentFile);
        Undecodable = true;
        return;
    }
    if (code == PictureNoMemory) {
        // So does one over the size limit: the label opens, and the user can
        // choose another picture or save the label as it was.
        keepAsTooLarge();
        return;
    }
    if (code != PictureOk) {
        ShowPictureError(this, code, CurrentFile);
        throw LoadAbandoned();
    }
    // The effects change their own flags as they run; a step that fails
    // (the turned or resampled picture over the limit) leaves them as read.
    const int resampled = Resampled, inverted = Inverted, grey = GreyScaled;
    // No window is passed, so the steps do not ask for a repaint.
    if (!ApplyEffects(nullptr)) {
        Resampled = resampled;
        Inverted = inverted;
        GreyScaled = grey;
        // The failing step has already shown its message through runStep, so no second one is
        // given.
        keepAsTooLarge(false);
    }
}

// Drops the pixels and marks the element so that DrawBody shows the file name with the reason
// below it. CurrentFile and the settings are not touched and can be saved again.
void CImage::keepAsTooLarge(bool tell)
{
    if (tell)
        platform::ShowMessageText(
            QCoreApplication::translate("CImage", "The picture %1 is too large to be shown.")
                .arg(QDir::toNativeSeparators(CurrentFile)),
            platform::MB_OK);
    Bitmap = QImage();
    Undecodable = true;
    PlaceholderReason = QCoreApplication::translate("CImage", "too large");
}

// Writes the element as template text, naming the sample file and not the one a data record may
// have put in its place.
void CImage::WriteTemplate(TemplateWriter& out) const
{
    out << "  <picture>\n\n";
    CElement::WriteTemplate(out);
    const platform::Rect r = PictureRect;
    out << QStringLiteral("    <file=\"%1\"/>\n").arg(EscapeXmlText(SampleFile));
    out << QStringLiteral("    <position units=\"TMM\" x=\"%1\" y=\"%2\"/>\n")
               .arg(Origin.x())
               .arg(Origin.y());
    // Whole degrees are written and the hundredths dropped: 4550 becomes 45.
    out << QStringLiteral("    <angle=\"%1\"/>\n").arg(Angle / 100);
    out << QStringLiteral("    <size units=\"TMM\" width=\"%1\" height=\"%2\"/>\n")
               .arg(r.width())
               .arg(r.height());
    auto line = [&out](const char* tag, int v) {
        out << QStringLiteral("    <%1=\"%2\"/>\n").arg(QLatin1String(tag)).arg(v);
    };
    line("maintain-aspect", MaintainAspect);
    line("resampled", Resampled);
    line("inverted", Inverted);
    line("grey-scaled", GreyScaled);
    line("size-constraint", SizeConstraint);
    line("fast-print", FastPrint);
    out << QStringLiteral("    <justification horizontal=\"%1\" vertical=\"%2\"/>\n")
               .arg(HorzJustify)
               .arg(VertJustify);
    line("brightness", Brightness);
    line("contrast", Contrast);
    line("gamma-correction", Gamma);
    line("transparency", Transparent);
    out << QStringLiteral("    <transparent-colour=\"%1\"/>\n")
               .arg(FormatColour(TransparentColour));
    out << "\n  </picture>\n\n";
}
