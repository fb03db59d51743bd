// Paradox blob files: the first 10 bytes of an input are a memo field's
// pointer, the rest the .mb file. The memo the pointer names reads as
// exactly its length, or fails with a reason; the fixed table memos.db
// beside the same file gives rows of one value per column, or a reported
// failure.
#include "database/paradox_blob_file.h"
#include "database/paradox_source.h"
#include "fuzz_support.h"

namespace {

constexpr size_t kPointerSize = 10;

void readPointer(const QString& blobPath, const uint8_t* pointer)
{
    const QByteArray leader("0123456789");
    const QByteArray field =
        leader + QByteArray(reinterpret_cast<const char*>(pointer), qsizetype(kPointerSize));
    const quint32 length = quint32(pointer[4]) | quint32(pointer[5]) << 8 |
                           quint32(pointer[6]) << 16 | quint32(pointer[7]) << 24;
    ParadoxBlobFile blobs(blobPath);
    QByteArray value;
    QString why;
    if (!blobs.ReadMemo(field, &value, &why)) {
        if (why.isEmpty())
            std::abort();
        return;
    }
    if (quint32(value.size()) != length ||
        (length <= quint32(leader.size()) && value != leader.left(qsizetype(length))))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kPointerSize)
        return 0;
    const QString table = FixtureCopy(QStringLiteral(TAVELLE_FIXTURES "/file_sources/memos.db"),
                                      QStringLiteral("memos.db"));
    const QString blobPath = FuzzRun::get().folder.filePath(QStringLiteral("memos.mb"));
    if (!WriteInputAs(blobPath, data + kPointerSize, size - kPointerSize))
        return 0;
    readPointer(blobPath, data);
    RowCheckingSink sink;
    QString error;
    if (!ReadParadoxTable(table, QStringLiteral("memos"), sink, &error) && error.isEmpty())
        std::abort();
    return 0;
}
