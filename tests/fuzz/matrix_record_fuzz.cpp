// Two-dimensional symbol records from outside bytes: the first byte picks
// the class (Data Matrix, GS1 Data Matrix, PDF417, QR Code, GS1 DataBar), the rest is a
// record of a current label file loaded into it, built at the printer's resolution, drawn and
// written back. Nothing may crash, leak or hang; no bitmap may exceed the
// limit; a record either loads whole or is the archive error.
#include "barcode/matrix/matrix_classes.h"
#include "barcode/matrix/matrix_symbol.h"
#include "model/element_list.h"
#include "model/globals.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <iterator>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    RegisterMatrixElementClasses();
    theFileVersion = 609;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kClasses[] = {"CDataMatrix", "CGS1DMatrix", "CPDF417", "CQRCode",
                                           "CGS1DataBar"};
    if (size < 1 || size > 8192)
        return 0;
    std::unique_ptr<CElement> e = ElementFactory::create(kClasses[data[0] % std::size(kClasses)]);
    auto* b = dynamic_cast<CMatrixSymbol*>(e.get());
    if (!b)
        std::abort();
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    buffer.open(QIODevice::ReadOnly);
    try {
        platform::Archive ar(&buffer, platform::Archive::Load);
        b->Serialize(ar);
    } catch (const platform::ArchiveError&) {
        return 0;
    }
    if (qint64(b->Bitmap.Width()) * b->Bitmap.Height() > BarBitmap::MaxPixels)
        std::abort();
    QImage image(64, 64, QImage::Format_RGB32);
    {
        QPainter p(&image);
        p.scale(0.05, 0.05);
        b->Draw(p, platform::Rect(-100000, -100000, 100000, 100000));
    }
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    platform::Archive ar(&out, platform::Archive::Store);
    b->Serialize(ar);
    ar.Flush();
    return 0;
}
