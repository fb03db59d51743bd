// Reads arbitrary bytes as the custom barcode style file and as the style
// records of barcode records in a label. Any input either reads or fails
// with ArchiveError; the styles of a file that reads are written, read back
// and written again to the same bytes, and only usable styles join a list.
#include "barcode/barcode_style.h"
#include "platform/archive.h"
#include "platform/messages.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <cstdlib>
#include <unistd.h>

namespace {

class SilentSink : public platform::MessageSink
{
public:
    int show(const platform::Message&) override { return platform::IDOK; }
};

QByteArray writeFile(const std::vector<tagBARCODESTYLE>& records)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CBarcodeStyleList::WriteStyleFile(&buffer, records);
    return bytes;
}

void requireUsableCustoms(const CBarcodeStyleList& list)
{
    for (int i = 29; i < list.GetSize(); ++i)
        if (list.GetAt(i)->name.isEmpty() ||
            CBarcodeStyleList::Check(*list.GetAt(i)) != CBarcodeStyleList::Fault::None)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SilentSink sink;
    static const QString path =
        QDir::tempPath() + QStringLiteral("/fuzz_barcode_styles_%1.cbs").arg(::getpid());
    static const bool setUp = [] {
        platform::setMessageSink(&sink);
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return true;
    }();
    (void)setUp;
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // The style file from memory; what reads must write back the same.
    std::vector<tagBARCODESTYLE> records;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        try {
            CBarcodeStyleList::ReadStyleFile(&buffer, records);
        } catch (const platform::ArchiveError&) {
        }
    }
    try {
        const QByteArray first = writeFile(records);
        QByteArray again = first;
        QBuffer buffer(&again);
        buffer.open(QIODevice::ReadOnly);
        std::vector<tagBARCODESTYLE> reread;
        if (!CBarcodeStyleList::ReadStyleFile(&buffer, reread) || writeFile(reread) != first)
            std::abort();
    } catch (const platform::ArchiveError&) {
        std::abort();
    }

    // The style file from disk, as the programs load it at start-up.
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != qint64(size))
            std::abort();
    }
    CBarcodeStyleList list;
    list.LoadCustomStyles(path);
    QFile::remove(path);
    requireUsableCustoms(list);

    // Style records one after another, as barcodes in a label carry them.
    CBarcodeStyleList labelList;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        platform::Archive ar(&buffer, platform::Archive::Load);
        for (int i = 0; i < 16 && !ar.atEnd(); ++i) {
            tagBARCODESTYLE style;
            const tagBARCODESTYLE* used = labelList.SerializeStyle(ar, style);
            if (used && used->family != style.family)
                std::abort();
        }
    } catch (const platform::ArchiveError&) {
    }
    requireUsableCustoms(labelList);
    return 0;
}
