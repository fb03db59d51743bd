/*
 * Stores the cells of a record set packed into large byte blocks instead of as one QVariant each.
 * Appending or changing a cell encodes a whole row through Data::write, and reading decodes single
 * cells through Data::cell. An index of block and offset leads to each row, so a changed row is
 * written anew and its index entry redirected, while a removed row loses only its entry. Copies of
 * a RecordRows share one Data; append, set and removeAt call detach first so that a change does
 * not show in the other copies.
 */
#include "database/record_rows.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// The kinds of value a cell holds.
enum RecordCellKind : std::uint8_t
{
    CellInvalid = 0,  // no value (a record added and not yet written)
    CellNull = 1,     // an SQL null: its type's id, four bytes
    CellLatin1 = 2,   // text of Latin-1 characters, a byte each
    CellUtf16 = 3,    // other text, UTF-16 units
    CellNullText = 4, // a null text (not an SQL null)
    CellLongLong = 5, // eight bytes
    CellInt = 6,      // four bytes
    CellDouble = 7,   // eight bytes
    CellBeside = 8,   // the index of a value kept beside, eight bytes
};

// A row: its cell count, each cell's kind and the end of its value, then the values.
constexpr qsizetype kRowCountBytes = sizeof(std::uint32_t);
// The kind's byte and the end offset. A row holding the int 7 and the text ab takes 4 bytes for
// the count, 2 * 5 for the heads and 6 for the values, 20 in all; its end offsets are 4 and 6.
constexpr qsizetype kCellHeadBytes = 1 + sizeof(std::uint32_t);
// The blocks rows are written into; a longer row has a block of its own.
constexpr qsizetype kRecordBlockBytes = qsizetype(1) << 20;

bool isLatin1(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// Copies through memcpy because the five-byte cell heads leave numbers at unaligned addresses,
// where a direct typed read would be undefined.
template <typename T> T readRaw(const char* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T> void writeRaw(char* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

} // namespace

// The shared storage behind RecordRows. Encoded rows are not changed in place, and block numbers
// and beside indexes are stored in other structures, so blocks and beside may only grow at their
// ends.
struct RecordRows::Data
{
    struct Block
    {
        std::unique_ptr<char[]> bytes;
        qsizetype size = 0;
        // Bytes handed out so far; the next row of this block starts here.
        qsizetype used = 0;
    };
    struct RowAt
    {
        std::uint32_t block;
        std::uint32_t offset;
    };
    std::vector<Block> blocks;
    std::vector<RowAt> rows;
    // Values of types without a packed form; their cells hold the index into this list.
    std::vector<QVariant> beside;

    Data() = default;
    // Copies the blocks in order, so the copied block numbers and offsets still fit. Each copy is
    // only as large as its used part, so the next row written opens a new block.
    Data(const Data& other) : rows(other.rows), beside(other.beside)
    {
        blocks.reserve(other.blocks.size());
        for (const Block& b : other.blocks) {
            Block copy;
            copy.bytes = std::make_unique<char[]>(size_t(b.used));
            std::memcpy(copy.bytes.get(), b.bytes.get(), size_t(b.used));
            copy.size = copy.used = b.used;
            blocks.push_back(std::move(copy));
        }
    }

    // The bytes stay where they are when the list of blocks grows, since only the owning pointers
    // move.
    const char* rowBytes(qsizetype row) const
    {
        const RowAt at = rows[size_t(row)];
        return blocks[at.block].bytes.get() + at.offset;
    }

    // Room for a row of n bytes: in the last block, or a new one.
    RowAt reserve(qsizetype n)
    {
        // Only the last block is considered; whatever room an earlier one had left stays unused.
        if (blocks.empty() || blocks.back().size - blocks.back().used < n) {
            if (blocks.size() >= std::numeric_limits<std::uint32_t>::max())
                throw std::length_error("record rows");
            Block b;
            // A row longer than the block size gets a block of exactly its own length, which is
            // full at once.
            b.size = std::max(n, kRecordBlockBytes);
            b.bytes = std::make_unique<char[]>(size_t(b.size));
            blocks.push_back(std::move(b));
        }
        Block& b = blocks.back();
        const RowAt at{std::uint32_t(blocks.size() - 1), std::uint32_t(b.used)};
        b.used += n;
        return at;
    }

    // Writes the row's values; where they start.
    RowAt write(const QVariantList& values)
    {
        const qsizetype count = values.size();
        std::vector<std::uint8_t> kinds(size_t(count), CellInvalid);
        qsizetype payload = 0;
        for (qsizetype i = 0; i < count; ++i) {
            const QVariant& v = values[i];
            const int id = v.metaType().id();
            std::uint8_t kind = CellBeside;
            // Eight bytes suit a long long, a double and an index into beside; the other kinds set
            // their own size.
            qsizetype n = 8;
            // Validity is tested first because an invalid QVariant also counts as null, and the
            // two must be read back differently.
            if (!v.isValid()) {
                kind = CellInvalid;
                n = 0;
            } else if (v.isNull()) {
                kind = CellNull;
                n = 4;
            } else if (id == QMetaType::QString) {
                const QString& s = *static_cast<const QString*>(v.constData());
                if (s.isNull()) {
                    kind = CellNullText;
                    n = 0;
                } else if (isLatin1(s)) {
                    kind = CellLatin1;
                    n = s.size();
                } else {
                    kind = CellUtf16;
                    n = s.size() * 2;
                }
            } else if (id == QMetaType::LongLong) {
                kind = CellLongLong;
            } else if (id == QMetaType::Int) {
                kind = CellInt;
                n = 4;
            } else if (id == QMetaType::Double) {
                kind = CellDouble;
            }
            kinds[size_t(i)] = kind;
            payload += n;
        }
        const qsizetype head = kRowCountBytes + count * kCellHeadBytes;
        // Offsets and ends are stored in 32 bits, so a longer row is refused before any room is
        // taken.
        if (payload > std::numeric_limits<std::uint32_t>::max() ||
            head + payload > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("record row");
        const RowAt at = reserve(head + payload);
        char* row = blocks[at.block].bytes.get() + at.offset;
        writeRaw(row, std::uint32_t(count));
        char* cell = row + kRowCountBytes;
        char* data = row + head;
        // The end of the values written so far, counted from the start of the value area.
        std::uint32_t end = 0;
        for (qsizetype i = 0; i < count; ++i, cell += kCellHeadBytes) {
            const QVariant& v = values[i];
            char* out = data + end;
            switch (kinds[size_t(i)]) {
            case CellNull:
                writeRaw(out, std::int32_t(v.metaType().id()));
                end += 4;
                break;
            case CellLatin1: {
                const QString& s = *static_cast<const QString*>(v.constData());
                for (const QChar c : s)
                    *out++ = char(c.unicode());
                end += std::uint32_t(s.size());
                break;
            }
            case CellUtf16: {
                const QString& s = *static_cast<const QString*>(v.constData());
                std::memcpy(out, s.utf16(), size_t(s.size()) * 2);
                end += std::uint32_t(s.size() * 2);
                break;
            }
            case CellLongLong:
                writeRaw(out, v.toLongLong());
                end += 8;
                break;
            case CellInt:
                writeRaw(out, std::int32_t(v.toInt()));
                end += 4;
                break;
            case CellDouble:
                writeRaw(out, v.toDouble());
                end += 8;
                break;
            case CellBeside:
                // The list's size before the push is the index the value is about to get.
                writeRaw(out, std::uint64_t(beside.size()));
                beside.push_back(v);
                end += 8;
                break;
            // Invalid cells and null texts have no bytes; their end equals that of the cell
            // before.
            default:
                break;
            }
            *cell = char(kinds[size_t(i)]);
            writeRaw(cell + 1, end);
        }
        return at;
    }

    qsizetype cellCount(qsizetype row) const { return readRaw<std::uint32_t>(rowBytes(row)); }

    // Decodes one cell without touching the others. A column the row does not have gives an
    // invalid QVariant, the same as a cell that was never written.
    QVariant cell(qsizetype row, qsizetype column) const
    {
        const char* bytes = rowBytes(row);
        const qsizetype count = readRaw<std::uint32_t>(bytes);
        if (column < 0 || column >= count)
            return {};
        const char* head = bytes + kRowCountBytes + column * kCellHeadBytes;
        const auto kind = std::uint8_t(*head);
        const std::uint32_t end = readRaw<std::uint32_t>(head + 1);
        // A value begins where the one before it ends, and that end is the last four bytes of the
        // preceding head. In the row of 7 and ab, column 1 begins at 4 and ends at 6, so its text
        // is 2 bytes long.
        const std::uint32_t begin = column == 0 ? 0 : readRaw<std::uint32_t>(head - 4);
        const char* at = bytes + kRowCountBytes + count * kCellHeadBytes + begin;
        const qsizetype n = qsizetype(end) - qsizetype(begin);
        switch (kind) {
        case CellNull:
            // Gives back a null that still carries its type.
            return QVariant(QMetaType(readRaw<std::int32_t>(at)));
        case CellLatin1:
            return QString::fromLatin1(QByteArrayView(at, n));
        case CellUtf16: {
            QString s(n / 2, Qt::Uninitialized);
            std::memcpy(s.data(), at, size_t(n));
            return s;
        }
        case CellNullText:
            return QString();
        case CellLongLong:
            return readRaw<qlonglong>(at);
        case CellInt:
            return int(readRaw<std::int32_t>(at));
        case CellDouble:
            return readRaw<double>(at);
        case CellBeside:
            return beside[size_t(readRaw<std::uint64_t>(at))];
        default:
            return {};
        }
    }

    QVariantList row(qsizetype r) const
    {
        const qsizetype count = cellCount(r);
        QVariantList values;
        values.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            values.append(cell(r, i));
        return values;
    }
};

RecordRows::RecordRows() = default;
RecordRows::~RecordRows() = default;
RecordRows::RecordRows(const RecordRows& other) = default;
RecordRows::RecordRows(RecordRows&& other) noexcept = default;
RecordRows& RecordRows::operator=(const RecordRows& other) = default;
RecordRows& RecordRows::operator=(RecordRows&& other) noexcept = default;

// Gives this object a Data of its own before a change: a new one when it has none, a copy when
// others share it. A method that writes without calling this would change the other copies as
// well.
RecordRows::Data& RecordRows::detach()
{
    if (!d)
        d = std::make_shared<Data>();
    else if (d.use_count() > 1)
        d = std::make_shared<Data>(*d);
    return *d;
}

qsizetype RecordRows::size() const
{
    return d ? qsizetype(d->rows.size()) : 0;
}

QVariantList RecordRows::at(qsizetype row) const
{
    if (row < 0 || row >= size())
        return {};
    return d->row(row);
}

QVariant RecordRows::value(qsizetype row, qsizetype column) const
{
    if (row < 0 || row >= size())
        return {};
    return d->cell(row, column);
}

void RecordRows::append(const QVariantList& row)
{
    Data& data = detach();
    // Written before it is indexed: when write throws, the number of rows is unchanged.
    const Data::RowAt at = data.write(row);
    data.rows.push_back(at);
}

// Replaces one cell by decoding the row, changing the value and encoding it again, because a new
// value may need a different length. The earlier bytes stay in their block, so frequent changes
// make the storage grow.
void RecordRows::set(qsizetype row, qsizetype column, const QVariant& value)
{
    if (row < 0 || row >= size() || column < 0)
        return;
    Data& data = detach();
    QVariantList values = data.row(row);
    // The gap is filled with invalid values: setting column 4 of a two-cell row gives five cells,
    // with 2 and 3 invalid.
    if (column >= values.size())
        values.resize(column + 1);
    values[column] = value;
    data.rows[size_t(row)] = data.write(values);
}

// Later rows move down by one, so row numbers held elsewhere must be adjusted. The row's bytes
// remain in the block.
void RecordRows::removeAt(qsizetype row)
{
    if (row < 0 || row >= size())
        return;
    Data& data = detach();
    data.rows.erase(data.rows.begin() + row);
}

// Gives up only this object's share; copies keep their rows.
void RecordRows::clear()
{
    d.reset();
}

// Counts the memory reserved, not just the part in use: whole blocks and the capacity of both
// lists. What the values in beside allocate themselves is not included, and a shared Data is
// counted in full by each of its copies.
qsizetype RecordRows::bytesUsed() const
{
    if (!d)
        return 0;
    qsizetype n = qsizetype(d->rows.capacity() * sizeof(Data::RowAt)) +
                  qsizetype(d->beside.capacity() * sizeof(QVariant));
    for (const Data::Block& b : d->blocks)
        n += b.size;
    return n;
}
