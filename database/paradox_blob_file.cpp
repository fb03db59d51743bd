#include "paradox_blob_file.h"

#include "platform/byte_order.h"
#include "platform/regular_file.h"

#include <QCoreApplication>
#include <QDir>

namespace {

constexpr qint64 kPointerSize = 10;
// A block of type 2: type, size in blocks, length, modification number.
constexpr qint64 kSingleHeadSize = 9;
// A block of type 3: type, size in blocks, nine bytes, then its entries.
constexpr qint64 kEntriesAt = 12;
constexpr int kEntryCount = 64;
constexpr qint64 kEntrySize = 5;

using platform::le32;

} // namespace

ParadoxBlobFile::ParadoxBlobFile(const QString& path) : m_path(path), m_file(path) {}

// text with %1 for the blob file's name.
bool ParadoxBlobFile::fail(const QString& text, QString* why) const
{
    if (why)
        *why = text.arg(QDir::toNativeSeparators(m_path));
    return false;
}

// Reads size bytes at offset, false when they are not all inside the file
// (checked before anything is allocated: the sizes come from the file).
bool ParadoxBlobFile::read(qint64 offset, qint64 size, QByteArray* bytes)
{
    if (offset < 0 || size < 0 || offset > m_file.size() - size || !m_file.seek(offset))
        return false;
    *bytes = m_file.read(size);
    return bytes->size() == size;
}

bool ParadoxBlobFile::ReadMemo(QByteArrayView field, QByteArray* value, QString* why)
{
    value->clear();
    if (field.size() < kPointerSize)
        return fail(QCoreApplication::translate("ParadoxBlobFile",
                                                "its field is too short to point into %1"),
                    why);
    const qsizetype leader = field.size() - kPointerSize;
    const quint32 place = le32(field.data() + leader);
    const quint32 length = le32(field.data() + leader + 4);
    if (length == 0)
        return true;
    if (length <= quint32(leader)) {
        *value = field.first(qsizetype(length)).toByteArray();
        return true;
    }

    QString reason;
    if (!m_file.isOpen() && !platform::OpenRegularFile(&m_file, m_path, &reason)) {
        if (!m_file.exists())
            return fail(
                QCoreApplication::translate("ParadoxBlobFile",
                                            "%1, which holds the table's longer memos, is missing"),
                why);
        // The reason names the file; here it is a clause of the caller's sentence.
        if (why)
            *why = reason.endsWith(QLatin1Char('.')) ? reason.chopped(1) : reason;
        return false;
    }
    const qint64 block = place & 0xFFFFFF00u;
    const int index = int(place & 0xFFu);
    QByteArray head;
    const QString endsBefore = QCoreApplication::translate("ParadoxBlobFile", "%1 ends before it");
    const QString nothingThere =
        QCoreApplication::translate("ParadoxBlobFile", "%1 holds no memo where the table points");
    const QString otherLength =
        QCoreApplication::translate("ParadoxBlobFile", "%1 gives it another length than the table");
    if (!read(block, 3, &head))
        return fail(endsBefore, why);
    // The header block (at offset 0) and free blocks hold no memos.
    if (block == 0 || (head[0] != 2 && head[0] != 3))
        return fail(nothingThere, why);

    if (head[0] == 2) {
        if (index != 0xFF)
            return fail(nothingThere, why);
        if (!read(block, kSingleHeadSize, &head))
            return fail(endsBefore, why);
        if (le32(head.constData() + 3) != length)
            return fail(otherLength, why);
        if (!read(block + kSingleHeadSize, length, value))
            return fail(endsBefore, why);
        return true;
    }

    // An entry: where the text starts and how many 16-byte units it takes,
    // both in units from the block's start; a modification number; the
    // length of the last unit used.
    if (index >= kEntryCount)
        return fail(nothingThere, why);
    QByteArray entry;
    if (!read(block + kEntriesAt + index * kEntrySize, kEntrySize, &entry))
        return fail(endsBefore, why);
    const qint64 start = qint64(uchar(entry[0])) * 16;
    const qint64 units = uchar(entry[1]);
    if (start == 0 || units == 0)
        return fail(nothingThere, why);
    if (qint64(length) > units * 16 || qint64(length) <= (units - 1) * 16)
        return fail(otherLength, why);
    if (!read(block + start, length, value))
        return fail(endsBefore, why);
    return true;
}
