/*
 * Reads streams out of a compound file held in memory. Opening runs a fixed series of steps, each
 * relying on what earlier ones stored: the header gives the sector size and count, the allocation
 * table lets chains be followed, and the directory supplies the entries, whose root leads to the
 * mini stream. Streams under 4096 bytes live in that mini stream in 64-byte units, larger ones
 * directly in the file's sectors. A lookup then walks the root's entries and joins the sectors of
 * the stream it finds.
 */
#include "platform/compound_file.h"

#include "platform/byte_order.h"

#include <algorithm>

#include <QCoreApplication>

namespace platform {
namespace {

constexpr char kSignature[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr quint32 kHeaderSize = 512;
constexpr quint32 kHeaderDifatEntries = 109;
constexpr quint32 kEntrySize = 128;
constexpr quint32 kMiniSectorSize = 64;
constexpr quint32 kMiniStreamCutoff = 4096;

// The entries of a table made of whole sectors, little-endian.
void appendEntries(std::vector<quint32>& table, const QByteArray& b, qsizetype at, quint32 size)
{
    for (quint32 i = 0; i < size; i += 4)
        table.push_back(le32(b, at + i));
}

QUuid uuidAt(const QByteArray& b, qsizetype at)
{
    // The first three fields are little-endian and the last eight bytes are taken in order, so a
    // leading 00 11 22 33 reads as 33221100.
    const auto* d = reinterpret_cast<const uchar*>(b.constData() + at);
    return QUuid(le32(b, at), le16(b, at + 4), le16(b, at + 6), d[8], d[9], d[10], d[11], d[12],
                 d[13], d[14], d[15]);
}

} // namespace

std::optional<CompoundFile> CompoundFile::open(const QByteArray& bytes, QString* error)
{
    CompoundFile file;
    file.m_bytes = bytes;
    QString reason;
    // A failed parse drops the half-filled object, so callers only ever hold a container that
    // passed every step.
    if (!file.parse(reason)) {
        if (error)
            *error = reason;
        return std::nullopt;
    }
    return file;
}

// Each table entry holds the number of the next sector: from start 3, with table[3] = 5 and
// table[5] = kEndOfChain, the result is {3, 5}. A start of kEndOfChain succeeds with no sectors,
// so a caller that needs one must check. After a failure, sectors holds the part walked so far.
bool CompoundFile::chain(const std::vector<quint32>& table, quint32 start, quint32 limit,
                         std::vector<quint32>& sectors)
{
    sectors.clear();
    quint32 sector = start;
    while (sector != kEndOfChain) {
        // A chain longer than the sectors there are must visit one twice.
        if (sector >= limit || sector >= table.size() || sectors.size() >= limit)
            return false;
        sectors.push_back(sector);
        sector = table[sector];
    }
    return true;
}

bool CompoundFile::parse(QString& error)
{
    return readHeader(error) && readAllocationTable(error) && readDirectory(error) &&
           checkDirectoryTree(error) && readMiniStream(error) && checkStreamChains(error);
}

// The sector must be below m_sectorCount; then a whole sector can be read at the result.
qsizetype CompoundFile::sectorOffset(quint32 sector) const
{
    // The header occupies the first sector; sector n follows at (n + 1) * size.
    return qsizetype(sector + 1) * m_sectorSize;
}

bool CompoundFile::readHeader(QString& error)
{
    const QByteArray& b = m_bytes;
    // This must precede the reads below. Every header field used here and in later steps lies
    // within these 512 bytes; the last table number ends at 76 + 109 * 4 = 512.
    if (b.size() < qsizetype(kHeaderSize) || !b.startsWith(QByteArray(kSignature, 8))) {
        error = QCoreApplication::translate("platform::CompoundFile", "no compound-file header");
        return false;
    }
    const quint16 shift = le16(b, 30);
    if (le16(b, 28) != 0xFFFE || (shift != 9 && shift != 12) || le16(b, 32) != 6) {
        error = QStringLiteral("unsupported byte order or sector size");
        return false;
    }
    m_sectorSize = 1u << shift;
    if (b.size() < qsizetype(m_sectorSize)) {
        error = QStringLiteral("shorter than one sector");
        return false;
    }
    // Only whole sectors count: 2000 bytes with 512-byte sectors give (2000 - 512) / 512 = 2.
    m_sectorCount = quint32((quint64(b.size()) - m_sectorSize) / m_sectorSize);
    return true;
}

bool CompoundFile::readAllocationTable(QString& error)
{
    const QByteArray& b = m_bytes;
    const quint32 perSector = m_sectorSize / 4;
    // The allocation table's sectors: 109 in the header, the rest in a chain of
    // extension sectors, each ending in the number of the next.
    const quint32 fatSectors = le32(b, 44);
    // Bounding the count by the sectors present also bounds the memory reserved for m_fat below.
    if (fatSectors > m_sectorCount || le32(b, 56) != kMiniStreamCutoff) {
        error = QStringLiteral("bad allocation-table size or mini-stream cutoff");
        return false;
    }
    std::vector<quint32> fatList;
    for (quint32 i = 0; i < kHeaderDifatEntries && fatList.size() < fatSectors; ++i)
        fatList.push_back(le32(b, 76 + qsizetype(i) * 4));
    quint32 difat = le32(b, 68);
    const quint32 difatSectors = le32(b, 72);
    // With 512-byte sectors an extension holds 127 numbers and a link, so 300 table sectors come
    // as 109 from the header, 127 from the first extension and 64 from the second. Each pass adds
    // numbers, so even a looping chain ends.
    for (quint32 k = 0; fatList.size() < fatSectors; ++k) {
        if (k >= difatSectors || k >= m_sectorCount || difat >= m_sectorCount) {
            error = QStringLiteral("allocation-table extension outside the file");
            return false;
        }
        const qsizetype at = sectorOffset(difat);
        for (quint32 i = 0; i + 1 < perSector && fatList.size() < fatSectors; ++i)
            fatList.push_back(le32(b, at + qsizetype(i) * 4));
        difat = le32(b, at + qsizetype(perSector - 1) * 4);
    }
    m_fat.reserve(size_t(fatSectors) * perSector);
    // The list's order matters: an entry's position in m_fat is the number of the sector it
    // describes.
    for (quint32 s : fatList) {
        if (s >= m_sectorCount) {
            error = QStringLiteral("allocation-table sector outside the file");
            return false;
        }
        appendEntries(m_fat, b, sectorOffset(s), m_sectorSize);
    }
    return true;
}

bool CompoundFile::readDirectory(QString& error)
{
    const QByteArray& b = m_bytes;
    std::vector<quint32> sectors;
    // An empty chain is refused because later steps take the first entry as the root.
    if (!chain(m_fat, le32(b, 48), m_sectorCount, sectors) || sectors.empty()) {
        error = QStringLiteral("bad directory chain");
        return false;
    }
    const quint32 perEntrySector = m_sectorSize / kEntrySize;
    m_entries.reserve(sectors.size() * perEntrySector);
    for (quint32 s : sectors) {
        for (quint32 i = 0; i < perEntrySector; ++i) {
            const qsizetype at = sectorOffset(s) + qsizetype(i) * kEntrySize;
            Entry e;
            e.type = quint8(b.at(at + 66));
            const quint16 nameBytes = le16(b, at + 64);
            // The length counts the closing zero character: a three-letter name has 8 bytes, and 8
            // / 2 - 1 = 3 characters are read.
            if (e.type != 0 && (nameBytes < 2 || nameBytes > 64 || nameBytes % 2 != 0)) {
                error = QStringLiteral("bad directory entry name");
                return false;
            }
            if (e.type != 0)
                e.name = QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData() + at),
                                            nameBytes / 2 - 1);
            e.left = le32(b, at + 68);
            e.right = le32(b, at + 72);
            e.child = le32(b, at + 76);
            e.start = le32(b, at + 116);
            // Files of 512-byte sectors may leave garbage in the high half of the size.
            e.size = m_sectorSize == 512 ? le32(b, at + 120) : le64(b, at + 120);
            if (m_entries.empty())
                m_rootClassId = uuidAt(b, at + 80);
            // Unused entries are kept too, since left, right and child are positions in this list.
            m_entries.push_back(e);
        }
    }
    if (m_entries.front().type != 5) {
        error = QCoreApplication::translate("platform::CompoundFile", "no root entry");
        return false;
    }
    // Type 5 is refused here, so there is just one root.
    for (size_t i = 1; i < m_entries.size(); ++i) {
        const quint8 t = m_entries[i].type;
        if (t != 0 && t != 1 && t != 2) {
            error = QStringLiteral("bad directory entry type");
            return false;
        }
    }
    return true;
}

bool CompoundFile::checkDirectoryTree(QString& error) const
{
    // The tree of every storage: each entry reached once at most.
    std::vector<bool> seen(m_entries.size(), false);
    // An explicit stack instead of recursion keeps a very deep tree from exhausting the call
    // stack.
    std::vector<quint32> pending{m_entries.front().child};
    // Marking the root first makes a link back to it an error.
    seen[0] = true;
    while (!pending.empty()) {
        const quint32 id = pending.back();
        pending.pop_back();
        if (id == kNoStream)
            continue;
        if (id >= m_entries.size() || seen[id] || m_entries[id].type == 0) {
            error = QStringLiteral("bad directory tree");
            return false;
        }
        seen[id] = true;
        const Entry& e = m_entries[id];
        pending.push_back(e.left);
        pending.push_back(e.right);
        // Only a storage's child is followed; in a stream that field is ignored.
        if (e.type == 1)
            pending.push_back(e.child);
    }
    return true;
}

bool CompoundFile::readMiniStream(QString& error)
{
    // The mini allocation table and the mini stream the root holds.
    const QByteArray& b = m_bytes;
    std::vector<quint32> sectors;
    const quint32 miniFatStart = le32(b, 60);
    if (le32(b, 64) != 0 || miniFatStart != kEndOfChain) {
        if (!chain(m_fat, miniFatStart, m_sectorCount, sectors)) {
            error = QStringLiteral("bad mini allocation-table chain");
            return false;
        }
        for (quint32 s : sectors)
            appendEntries(m_miniFat, b, sectorOffset(s), m_sectorSize);
    }
    const Entry& root = m_entries.front();
    if (root.size > 0) {
        // The size is checked against the chain before memory is reserved, so a huge claimed size
        // fails here.
        if (!chain(m_fat, root.start, m_sectorCount, sectors) ||
            root.size > quint64(sectors.size()) * m_sectorSize) {
            error = QStringLiteral("bad mini-stream chain");
            return false;
        }
        m_miniStream.reserve(qsizetype(root.size));
        for (quint32 s : sectors)
            m_miniStream.append(b.constData() + sectorOffset(s), m_sectorSize);
        // A root size of 700 with 512-byte sectors appends 1024 bytes and keeps 700, which leaves
        // 700 / 64 = 10 whole mini sectors for streams.
        m_miniStream.truncate(qsizetype(root.size));
    }
    return true;
}

bool CompoundFile::checkStreamChains(QString& error) const
{
    // Every stream's chain lies inside the file and holds its size.
    std::vector<quint32> sectors;
    // This goes through the whole list, so streams the directory tree does not reach are checked
    // as well.
    for (const Entry& e : m_entries) {
        if (e.type != 2 || e.size == 0)
            continue;
        if (!streamSectors(e, sectors)) {
            error = QStringLiteral("bad stream chain");
            return false;
        }
    }
    return true;
}

bool CompoundFile::streamSectors(const Entry& e, std::vector<quint32>& sectors) const
{
    // The size alone picks the table: 4095 bytes go through the mini table, 4096 through the main
    // one. A chain longer than the size needs is accepted.
    const bool mini = e.size < kMiniStreamCutoff;
    const quint32 unit = mini ? kMiniSectorSize : m_sectorSize;
    const quint32 limit = mini ? quint32(m_miniStream.size() / kMiniSectorSize) : m_sectorCount;
    return chain(mini ? m_miniFat : m_fat, e.start, limit, sectors) &&
           e.size <= quint64(sectors.size()) * unit;
}

std::optional<QByteArray> CompoundFile::streamData(const Entry& e) const
{
    QByteArray data;
    if (e.size == 0)
        return data;
    const bool mini = e.size < kMiniStreamCutoff;
    const quint32 unit = mini ? kMiniSectorSize : m_sectorSize;
    const QByteArray& source = mini ? m_miniStream : m_bytes;
    std::vector<quint32> sectors;
    if (!streamSectors(e, sectors))
        return std::nullopt;
    data.reserve(qsizetype(e.size));
    for (quint32 s : sectors) {
        // Mini sectors count from the start of the mini stream, without the header's extra sector.
        const qsizetype at = mini ? qsizetype(s) * unit : sectorOffset(s);
        data.append(source.constData() + at, unit);
    }
    // Whole units were appended: a 100-byte stream takes two mini sectors, 128 bytes, and is cut
    // to 100.
    data.truncate(qsizetype(e.size));
    return data;
}

// Visits siblings through left and right without relying on their sort order. Child links are not
// followed, so a stream inside a nested storage is not found. An empty stream gives an empty
// array, not nullopt.
std::optional<QByteArray> CompoundFile::rootStream(const QString& name) const
{
    std::vector<bool> seen(m_entries.size(), false);
    std::vector<quint32> pending{m_entries.front().child};
    while (!pending.empty()) {
        const quint32 id = pending.back();
        pending.pop_back();
        // This also drops kNoStream, which is beyond any position in the list.
        if (id >= m_entries.size() || seen[id])
            continue;
        seen[id] = true;
        const Entry& e = m_entries[id];
        if (e.type == 2 && e.name.compare(name, Qt::CaseInsensitive) == 0)
            return streamData(e);
        pending.push_back(e.left);
        pending.push_back(e.right);
    }
    return std::nullopt;
}

} // namespace platform
