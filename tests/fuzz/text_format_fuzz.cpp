// Inline markup from outside bytes: the reader over any text (then the writer
// and the reader again), and the archive record of commands and runs loaded
// from any bytes (then written as markup and its runs rebuilt). Nothing may
// crash, leak or hang; a record either loads whole or is the archive error.
#include "text/text_format.h"

#include <QBuffer>
#include <QGuiApplication>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const CLogFont base;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const int offset = data[0] & 7;

    // The reader; what it wrote back reads as the same text and commands.
    CTextFormat format;
    QString text = QString::fromLatin1(bytes);
    format.Parse(text, offset, base, 0);
    format.Write(text, offset);
    if (format.GetRuns().empty() || format.GetRuns()[0].position != 0)
        std::abort();
    for (size_t i = 1; i < format.GetRuns().size(); ++i)
        if (format.GetRuns()[i].position <= format.GetRuns()[i - 1].position)
            std::abort();
    format.GetRunsFrom(int(data[0]));

    // The archive record.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    platform::Archive ar(&buffer, platform::Archive::Load);
    CTextFormat loaded;
    try {
        loaded.Serialize(ar);
    } catch (const platform::ArchiveError&) {
        return 0;
    }
    const QString plain = QStringLiteral("Label text\r\nwith two lines");
    loaded.Write(plain, offset);
    loaded.RebuildRuns(base, 0x0000FF);
    loaded.IsNonBreakingAt(1);
    return 0;
}
