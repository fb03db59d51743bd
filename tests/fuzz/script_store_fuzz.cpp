// Reads the script store file and the macro-script and combination records
// from arbitrary bytes; the first byte chooses which (and the label version
// for the records). Any input either reads or fails with ArchiveError (or the
// user's abandoning the load). What reads must write and read back to the
// same content.
#include "model/globals.h"
#include "model/load_abandoned.h"
#include "platform/messages.h"
#include "variables/macro_script.h"
#include "variables/script_store.h"

#include <QBuffer>

#include <cstdlib>

namespace {

// Answers the store question by the input, as a user would one way or another.
class Sink : public platform::MessageSink
{
public:
    int answer = platform::IDYES;
    int show(const platform::Message&) override { return answer; }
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

template <class T> void roundTrip(const QByteArray& bytes)
{
    T first;
    try {
        readRecord(first, bytes);
    } catch (const platform::ArchiveError&) {
        return;
    } catch (const LoadAbandoned&) {
        return;
    }
    const QByteArray written = writeRecord(first);
    // Written in the current numbering.
    theFileVersion = 609;
    T second;
    // The store now holds the text the record carries: nothing is asked.
    readRecord(second, written);
    if (writeRecord(second) != written)
        std::abort();
    (void)second.GetValue();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Sink sink;
    static const bool installed = [] {
        platform::setMessageSink(&sink);
        return true;
    }();
    (void)installed;
    if (size < 1)
        return 0;
    const quint8 choice = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    theScriptStore.RemoveAll();
    switch (choice % 3) {
    case 0: {
        QMap<QString, QString> map;
        if (!CScriptStore::ReadMap(bytes, map))
            return 0;
        QMap<QString, QString> again;
        if (!CScriptStore::ReadMap(CScriptStore::WriteMap(map), again) || again != map)
            std::abort();
        break;
    }
    case 1:
    case 2: {
        static const int versions[] = {300, 329, 350, 609};
        theFileVersion = versions[(choice / 3) % 4];
        sink.answer = (choice & 0x40) ? platform::IDNO : platform::IDYES;
        if (choice & 0x80)
            sink.answer = platform::IDCANCEL;
        // A script of the same name with another text makes the question come.
        theScriptStore.SetAt(QStringLiteral("TOTAL"), QStringLiteral("RETURN 1"));
        if (choice % 3 == 1)
            roundTrip<CMacroScript>(bytes);
        else
            roundTrip<CCombination>(bytes);
        break;
    }
    }
    return 0;
}
