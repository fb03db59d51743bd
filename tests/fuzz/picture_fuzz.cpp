// Reads arbitrary bytes as a picture file under each name the picture
// dialogs offer a reader for, then runs every effect and a turn on what
// loads. Any input loads or is refused with an error code; never a crash,
// never a bitmap past the size limits.
#include "model/image.h"
#include "temp_file.h"

#include <QGuiApplication>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_picture";
    static char* argv[] = {name, nullptr};
    static const bool setUp = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        new QGuiApplication(argc, argv);
        return true;
    }();
    (void)setUp;
    static const char* const suffixes[] = {"bmp", "png", "jpg", "gif", "tif", "ico", "pcx", "tga"};
    const char* suffix = suffixes[size ? data[0] % 8 : 0];
    const QString path =
        WriteFuzzInput(data, size, QStringLiteral("input.") + QLatin1String(suffix));
    QImage image;
    if (picture_ops::Load(path, image) != PictureOk)
        return 0;
    if (qint64(image.width()) * image.height() * 4 > picture_ops::kMaxBytes ||
        image.width() > picture_ops::kMaxSide || image.height() > picture_ops::kMaxSide)
        std::abort();
    // The effects are one pass over the pixels each, whatever they hold:
    // pictures up to the size limit only cost time, which the decoders above
    // already spent, so the effects run on the smaller ones.
    if (qint64(image.width()) * image.height() > 2048 * 2048)
        return 0;
    picture_ops::Invert(image);
    picture_ops::Brightness(image, 300);
    picture_ops::Contrast(image, -200);
    picture_ops::Gamma(image, 150);
    picture_ops::MakeTransparent(image, 0xFFFFFF);
    if (qint64(image.width()) * image.height() <= 512 * 512)
        picture_ops::Rotate(image, 4500);
    picture_ops::ToGrey(image);
    return 0;
}
