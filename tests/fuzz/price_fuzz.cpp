// Price element records from outside bytes, at the newest file version:
// loaded, laid out, drawn, given data, refreshed, exported and written back.
// Nothing may crash, leak or hang; a record either loads whole or is the
// archive error.
#include "model/globals.h"
#include "model/printer_service.h"
#include "model/template_writer.h"
#include "variables/price_field.h"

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
    theFileVersion = 609;
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    buffer.open(QIODevice::ReadOnly);
    CPriceField price;
    {
        platform::Archive ar(&buffer, platform::Archive::Load);
        try {
            price.Serialize(ar);
        } catch (const platform::ArchiveError&) {
            return 0;
        }
    }
    price.UpdateBounds(nullptr);
    if (price.Bounds.width() <= 4096 && price.Bounds.height() <= 4096) {
        QImage image(64, 64, QImage::Format_RGB32);
        QPainter p(&image);
        price.Draw(p, platform::Rect(0, 0, 64, 64));
    }
    price.SetData(QStringLiteral("-1234.5"), SourceKeyboard, QString(), 1);
    price.EndDataEntry();
    price.Refresh();
    TemplateWriter text;
    price.WriteTemplate(text);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    platform::Archive ar(&out, platform::Archive::Store);
    price.Serialize(ar);
    ar.Flush();
    return 0;
}
