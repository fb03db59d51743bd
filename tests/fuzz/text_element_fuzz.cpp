// Text element records from outside bytes: a version (two bytes, held to the
// versions files carry), then the record, loaded, laid out, given data,
// drawn and written back. Nothing may crash, leak or hang; a record either
// loads whole or is the archive error.
#include "model/globals.h"
#include "text/text.h"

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    theFileVersion = std::clamp(int(data[0] | (data[1] << 8)), 103, 609);
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    buffer.open(QIODevice::ReadOnly);
    CText text;
    {
        platform::Archive ar(&buffer, platform::Archive::Load);
        try {
            text.Serialize(ar);
        } catch (const platform::ArchiveError&) {
            return 0;
        }
    }
    // Only an empty copy-fit text is laid out with no lines.
    const bool noLines = text.Lines.empty() && !(text.CopyFitOn && text.DataText.isEmpty());
    if (noLines || text.LineStarts.size() != qsizetype(text.Lines.size()))
        std::abort();
    // Drawing a damaged font of any height is bounded by the image.
    if (text.BaseFont.GetCellHeight() <= 2000 && text.DataText.size() <= 256) {
        QImage image(64, 64, QImage::Format_RGB32);
        QPainter p(&image);
        text.Draw(p, platform::Rect(0, 0, 64, 64));
    }
    text.SetData(QStringLiteral("  <b>12</b>.5 "), SourceKeyboard, QString(), 1);
    text.GetData();
    text.EndDataEntry();
    text.Refresh();
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    platform::Archive ar(&out, platform::Archive::Store);
    text.Serialize(ar);
    ar.Flush();
    return 0;
}
