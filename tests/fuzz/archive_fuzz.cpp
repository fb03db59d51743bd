// Reads a label-like archive from arbitrary bytes: a list of elements, a list
// of variables, every collection and primitive. Any input either reads or
// fails with ArchiveError; what reads is written, read again and written
// again, and both writings must be the same bytes.
#include "platform/archive.h"

#include "support/archive_classes.h"

#include <QBuffer>

#include <cstdlib>

using namespace archive_classes;
using platform::ArchiveError;

namespace {

// Owns everything read from one input. read and write must take the fields in the same order,
// since each field starts where the one before it ended.
struct Document
{
    std::vector<std::unique_ptr<Serializable>> elements;
    std::vector<std::unique_ptr<Serializable>> variables;
    QMap<QString, QString> map;
    QStringList strings;
    QVector<quint32> dwords;
    QVector<qint32> ints;
    QVector<quint16> words;
    QPoint point;
    Rect rect;
    double number = 0;
    QString text;
    std::unique_ptr<Serializable> optional;

    void read(Archive& ar)
    {
        elements = platform::ReadObjectList<Serializable>(ar, "CElement");
        variables = platform::ReadObjectList<Serializable>(ar, "CVariable");
        // These helpers serve both directions: the mode of the archive decides whether the field
        // is filled or written, so write makes the same calls.
        platform::SerializeStringMap(ar, map);
        platform::SerializeStringArray(ar, strings);
        platform::SerializeDWordArray(ar, dwords);
        platform::SerializeIntArray(ar, ints);
        platform::SerializeWordArray(ar, words);
        ar >> point >> rect >> number >> text;
        optional = ar.ReadObject("CElement", true);
    }

    void write(Archive& ar)
    {
        // Holds borrowed pointers only; the objects stay with elements and variables. It is
        // cleared between the two lists, or the elements would be written again among the
        // variables.
        std::vector<const Serializable*> list;
        for (const auto& e : elements)
            list.push_back(e.get());
        platform::WriteObjectList(ar, list);
        list.clear();
        for (const auto& v : variables)
            list.push_back(v.get());
        platform::WriteObjectList(ar, list);
        platform::SerializeStringMap(ar, map);
        platform::SerializeStringArray(ar, strings);
        platform::SerializeDWordArray(ar, dwords);
        platform::SerializeIntArray(ar, ints);
        platform::SerializeWordArray(ar, words);
        ar << point << rect << number << text;
        // The pointer goes in as it is, null included, when no object was read.
        ar.WriteObject(optional.get());
    }
};

QByteArray written(Document& doc)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Archive ar(&buffer, Archive::Store);
    doc.write(ar);
    // Flushed before the bytes are returned, so that nothing still held in the archive is missing
    // from the comparison.
    ar.Flush();
    return bytes;
}

// Takes a copy because QBuffer needs a byte array it may change, alive until the read ends. An
// ArchiveError passes to the caller and can leave doc half filled.
void readFrom(QByteArray bytes, Document& doc)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Archive ar(&buffer, Archive::Load);
    doc.read(ar);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so the classes are registered once, before the first read, and the registrations
    // last for the whole process.
    static Registrations registrations = registerStandIns();

    Document doc;
    try {
        readFrom(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), doc);
    } catch (const ArchiveError&) {
        return 0;
    }
    // From here an ArchiveError is a failure and no longer a refusal of bad input, hence the
    // separate try.
    try {
        const QByteArray first = written(doc);
        Document again;
        readFrom(first, again);
        // Compared with the first writing and not with the input, which may carry further bytes
        // after the last field.
        if (written(again) != first)
            std::abort();
    } catch (const ArchiveError&) {
        // What was read must write and read back.
        std::abort();
    }
    return 0;
}
