// Decodes arbitrary bytes with the PCX, DCX, Sun raster and MSP readers:
// any input gives a picture within the size limit or an error code; never a
// crash, never a read past the bytes.
#include "model/image.h"
#include "model/picture_formats.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A small limit keeps each run fast and exercises the refusal.
    constexpr qint64 kLimit = qint64(16) * 1024 * 1024;
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QImage image;
    const int code = picture_formats::Read(bytes, image, kLimit);
    if (code == PictureOk &&
        (image.isNull() || qint64(image.width()) * image.height() * 4 > kLimit))
        std::abort();
    if (code != PictureOk && !image.isNull())
        std::abort();
    return 0;
}
