// Table layout markup and table records from outside bytes. A first byte
// chooses: even, the rest is markup (UTF-8) parsed into a table that is then
// copied, given the copy's layout, laid out, drawn and written; odd, the rest
// is a table record at the newest file version, loaded, drawn and written
// back. Nothing may crash, leak or hang.
#include "model/element_list.h"
#include "model/globals.h"
#include "model/load_abandoned.h"
#include "model/model_classes.h"
#include "model/printer_service.h"
#include "text/table.h"
#include "text/text_classes.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

// One dot per inch keeps the arc texts' images small.
class CoarsePrinter : public PrinterService
{
public:
    int PixelsPerInchX() const override { return 1; }
    int PixelsPerInchY() const override { return 1; }
};

void draw(CTable& table)
{
    QImage image(32, 32, QImage::Format_RGB32);
    QPainter p(&image);
    table.Draw(p, platform::Rect(0, 0, 320, 320));
}

void store(CTable& table)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    platform::Archive ar(&out, platform::Archive::Store);
    table.Serialize(ar);
    ar.Flush();
}

void markup(const uint8_t* data, size_t size)
{
    // The markup is short in practice; long inputs only slow the search.
    if (size > 4096)
        return;
    CElementList list;
    CTable* table = static_cast<CTable*>(list.Append(std::make_unique<CTable>()));
    table->TableRect = {0, 0, 300, 200};
    CTable copy(*table);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!copy.ParseLayout(text))
        return;
    copy.Layout = text;
    table->AssignLayout(copy);
    table->Refresh();
    draw(*table);
    store(*table);
}

void record(const uint8_t* data, size_t size)
{
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    buffer.open(QIODevice::ReadOnly);
    auto table = std::make_unique<CTable>();
    {
        platform::Archive ar(&buffer, platform::Archive::Load);
        try {
            table->Serialize(ar);
        } catch (const platform::ArchiveError&) {
            return;
        } catch (const LoadAbandoned&) {
            // A picture the user declined to find again ends the load, as in
            // the document.
            return;
        }
    }
    CElementList list;
    CTable* listed = static_cast<CTable*>(list.Append(std::move(table)));
    if (!listed)
        return;
    listed->UpdateBounds(nullptr);
    draw(*listed);
    listed->OnChildChanged(nullptr);
    store(*listed);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    static CoarsePrinter printer;
    services::setPrinter(&printer);
    RegisterModelElementClasses();
    RegisterTextElementClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    theFileVersion = 609;
    if (data[0] & 1)
        record(data + 1, size - 1);
    else
        markup(data + 1, size - 1);
    return 0;
}
