// Reads the GS1 data variable's record from arbitrary bytes. Any input either
// reads or fails with ArchiveError (or the user's abandoning the load). What
// reads must write and read back to the same bytes, and its texts and script
// are built; for parts of fixed printable ASCII data the script compiles and
// returns the barcode data string.
#include "model/globals.h"
#include "model/load_abandoned.h"
#include "platform/codepage.h"
#include "platform/messages.h"
#include "variables/script_store.h"
#include "variables/ucc_ean_data.h"

#include <QBuffer>

#include <cstdlib>

namespace {

class Sink : public platform::MessageSink
{
public:
    int show(const platform::Message&) override { return platform::IDYES; }
};

QByteArray writeRecord(platform::Serializable& object)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    platform::Archive ar(&buffer, platform::Archive::Store);
    object.Serialize(ar);
    ar.Flush();
    return bytes;
}

void readRecord(platform::Serializable& object, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    platform::Archive ar(&buffer, platform::Archive::Load);
    object.Serialize(ar);
}

bool printableAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// Parts of fixed data only, every text printable ASCII.
bool plainFixedParts(const CUccSubStringArray& parts)
{
    for (int i = 0; i < parts.GetSize(); ++i) {
        const tagUCCSUBSTRING& p = *parts.GetAt(i);
        if (p.SourceKind == tagUCCSUBSTRING::kElement || !printableAscii(p.FixedData) ||
            !printableAscii(p.Prefix) || !printableAscii(p.Suffix))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Sink sink;
    static const bool installed = [] {
        platform::setMessageSink(&sink);
        platform::CodePage::setName(QStringLiteral("windows-1252"));
        return true;
    }();
    (void)installed;
    theFileVersion = 609;
    theScriptStore.RemoveAll();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    CUccEanData first;
    try {
        readRecord(first, bytes);
    } catch (const platform::ArchiveError&) {
        return 0;
    } catch (const LoadAbandoned&) {
        return 0;
    }
    const QByteArray written = writeRecord(first);
    CUccEanData second;
    readRecord(second, written);
    if (writeRecord(second) != written)
        std::abort();

    const CUccSubStringArray& parts = second.Parts();
    for (int i = 0; i < parts.GetSize(); ++i) {
        const tagUCCSUBSTRING& p = *parts.GetAt(i);
        if (p.DecimalPlaces < 0 || p.DecimalPlaces > 6 || p.CurrentValue != p.FixedData)
            std::abort();
        (void)PartFitsFormat(p);
    }
    (void)second.GetReadableText();
    const QString expected = second.GetBarcodeData();
    const QString script = second.BuildScript();
    if (plainFixedParts(parts)) {
        if (!second.Compile(script))
            std::abort();
        second.Script().Run();
        if (second.Script().GetResult() != expected)
            std::abort();
    }
    return 0;
}
