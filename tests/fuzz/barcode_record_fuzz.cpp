// Barcode element records from outside bytes: two bytes of file version
// (taken into the range of label files), then a record loaded into a
// barcode, built at the printer's resolution, drawn and written back.
// Nothing may crash, leak or hang; no bitmap may exceed the limit; a record
// either loads whole or is the archive error.
#include "barcode/barcode.h"
#include "model/globals.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

namespace {

// Any code-page data is valid; a pattern of every code, one per data byte.
class FuzzSymbology : public CBarcode
{
public:
    FuzzSymbology() { InitSymbology(0, QStringLiteral("A"), 0, 1, 0); }
    int Encode() override
    {
        QByteArray bytes;
        if (!GetDataBytes(bytes) || bytes.isEmpty())
            return 0;
        TranslateEscapes(bytes);
        EncodedText = bytes.left(256);
        HumanText = Data.left(64);
        return 1;
    }
    void BuildPattern() override
    {
        Pattern.clear();
        for (char c : EncodedText) {
            Pattern += char(c & 3);
            Pattern += char(4 + ((c >> 2) & 3));
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int version = std::clamp(int(data[0] | (data[1] << 8)), 100, 609);
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    buffer.open(QIODevice::ReadOnly);
    theFileVersion = version;
    FuzzSymbology b;
    try {
        platform::Archive ar(&buffer, platform::Archive::Load);
        b.Serialize(ar);
    } catch (const platform::ArchiveError&) {
        return 0;
    }
    if (qint64(b.Bitmap.Width()) * b.Bitmap.Height() > BarBitmap::MaxPixels)
        std::abort();
    const bool bounded = std::all_of(b.Runs.begin(), b.Runs.end(), [](const CTextBase& run) {
        return run.GetFont()->GetCellHeight() <= 2000 && run.GetText().size() <= 64;
    });
    if (bounded) {
        QImage image(64, 64, QImage::Format_RGB32);
        QPainter p(&image);
        p.scale(0.05, 0.05);
        b.Draw(p, platform::Rect(-100000, -100000, 100000, 100000));
    }
    theFileVersion = 609;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    platform::Archive ar(&out, platform::Archive::Store);
    b.Serialize(ar);
    ar.Flush();
    return 0;
}
