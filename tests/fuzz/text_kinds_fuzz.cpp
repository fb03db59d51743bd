// Symbol and arc text records from outside bytes: a first byte choosing the
// record (odd: arc text), then the record at the newest file version,
// loaded, drawn, given data, refreshed and written back. Nothing may crash,
// leak or hang; a record either loads whole or is the archive error.
#include "model/globals.h"
#include "model/printer_service.h"
#include "text/arc_text.h"
#include "text/symbol.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

// One dot per inch keeps the rendered images small.
class CoarsePrinter : public PrinterService
{
public:
    int PixelsPerInchX() const override { return 1; }
    int PixelsPerInchY() const override { return 1; }
};

template <class T> void exercise(const uint8_t* data, size_t size)
{
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    buffer.open(QIODevice::ReadOnly);
    T element;
    {
        platform::Archive ar(&buffer, platform::Archive::Load);
        try {
            element.Serialize(ar);
        } catch (const platform::ArchiveError&) {
            return;
        }
    }
    element.UpdateBounds(nullptr);
    if (element.GetData().size() <= 64) {
        QImage image(64, 64, QImage::Format_RGB32);
        QPainter p(&image);
        element.Draw(p, platform::Rect(0, 0, 64, 64));
    }
    element.SetData(QStringLiteral("ab"), SourceKeyboard, QString(), 1);
    element.EndDataEntry();
    element.Refresh();
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    platform::Archive ar(&out, platform::Archive::Store);
    element.Serialize(ar);
    ar.Flush();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    static CoarsePrinter printer;
    services::setPrinter(&printer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    theFileVersion = 609;
    if (data[0] & 1)
        exercise<CArcText>(data + 1, size - 1);
    else
        exercise<CSymbol>(data + 1, size - 1);
    return 0;
}
