#include "dbase_source.h"

#include "code_pages.h"
#include "platform/byte_order.h"
#include "platform/library_sonames.h"
#include "platform/loaded_library.h"
#include "platform/regular_file.h"
#include "reader_error.h"
#include "text_source.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <shapefil.h>

#include <algorithm>
#include <memory>

namespace {

using reader_error::fail;

using platform::le16;
using platform::le32;

// The functions of shapelib's DBF reader the reader calls.
struct Shapelib
{
    decltype(&::DBFOpen) DBFOpen;
    decltype(&::DBFClose) DBFClose;
    decltype(&::DBFGetRecordCount) DBFGetRecordCount;
    decltype(&::DBFGetFieldCount) DBFGetFieldCount;
    decltype(&::DBFGetFieldInfo) DBFGetFieldInfo;
    decltype(&::DBFGetNativeFieldType) DBFGetNativeFieldType;
    decltype(&::DBFReadTuple) DBFReadTuple;
};

// shapelib, opened on first use; null with the reason when it cannot be.
const Shapelib* shapelib(QString* error)
{
    static const platform::LibraryFunctions<Shapelib> functions(
        library_sonames::kShapelib, [](platform::LoadedLibrary& library, Shapelib& f) {
            TAVELLE_RESOLVE(library, f, DBFOpen);
            TAVELLE_RESOLVE(library, f, DBFClose);
            TAVELLE_RESOLVE(library, f, DBFGetRecordCount);
            TAVELLE_RESOLVE(library, f, DBFGetFieldCount);
            TAVELLE_RESOLVE(library, f, DBFGetFieldInfo);
            TAVELLE_RESOLVE(library, f, DBFGetNativeFieldType);
            TAVELLE_RESOLVE(library, f, DBFReadTuple);
        });
    return functions.get(error);
}

struct DbfCloser
{
    const Shapelib* shp;
    void operator()(DBFInfo* h) const { shp->DBFClose(h); }
};

// The .dbt beside a .dbf, its name's letter case ignored.
QString memoFileOf(const QString& dbfPath)
{
    const QFileInfo info(dbfPath);
    const QString wanted = info.completeBaseName() + QStringLiteral(".dbt");
    const QStringList files = info.absoluteDir().entryList(QDir::Files);
    for (const QString& f : files)
        if (f.compare(wanted, Qt::CaseInsensitive) == 0)
            return info.absoluteDir().filePath(f);
    return QString();
}

// Memo texts by block number: dBASE III blocks of 512 bytes ending in
// 0x1A 0x1A; dBASE IV and 5 blocks that begin FF FF 08 00 and give their
// length, the block size in the file's header.
class MemoFile
{
public:
    bool open(const QString& path)
    {
        if (path.isEmpty())
            return false;
        if (!platform::OpenRegularFile(&m_file, path, nullptr))
            return false;
        m_path = path;
        const QByteArray head = m_file.read(512);
        if (head.size() >= 22) {
            const quint16 size = le16(reinterpret_cast<const uchar*>(head.constData()) + 20);
            if (size >= 64 && size % 64 == 0)
                m_blockSize4 = size;
        }
        return true;
    }

    QString path() const { return m_path; }
    qint64 size() const { return m_file.isOpen() ? m_file.size() : 0; }

    // Null when there is no memo or it lies outside the file. A memo of
    // more than budget bytes is not read: null, with *over set.
    QByteArray read(qint64 block, qint64 budget, bool* over)
    {
        *over = false;
        if (!m_file.isOpen() || block <= 0)
            return QByteArray();
        const qint64 size = m_file.size();
        // dBASE IV first, by its block marker.
        if (block <= size / m_blockSize4 && m_file.seek(block * m_blockSize4)) {
            const QByteArray head = m_file.read(8);
            if (head.size() == 8 && head.startsWith(QByteArrayLiteral("\xFF\xFF\x08\x00"))) {
                const qint64 length =
                    qint64(le32(reinterpret_cast<const uchar*>(head.constData()) + 4)) - 8;
                const qint64 start = block * m_blockSize4 + 8;
                if (length < 0 || length > size - start)
                    return QByteArray();
                if (length > budget) {
                    *over = true;
                    return QByteArray();
                }
                return m_file.read(length);
            }
        }
        if (block > size / 512 || !m_file.seek(block * 512))
            return QByteArray();
        QByteArray out;
        while (!m_file.atEnd()) {
            const QByteArray chunk = m_file.read(512);
            // Only the new bytes, with the one before them, can complete the
            // end mark: looking from the start each time made long memos
            // quadratic.
            const qsizetype from = std::max<qsizetype>(out.size() - 1, 0);
            out += chunk;
            const qsizetype end = out.indexOf("\x1A\x1A", from);
            if (end >= 0) {
                out.truncate(end);
                return out;
            }
            if (out.size() > budget) {
                *over = true;
                return QByteArray();
            }
            if (chunk.isEmpty())
                break;
        }
        // A last memo without its end mark ends at the file's end.
        const qsizetype mark = out.indexOf('\x1A');
        if (mark >= 0)
            out.truncate(mark);
        return out;
    }

private:
    QFile m_file;
    QString m_path;
    qint64 m_blockSize4 = 512;
};

struct Field
{
    QString name;
    char type;
    int offset;
    int width;
    int decimals;
};

// What a table's first 32 bytes say, checked against the file's size.
struct DbfHeader
{
    qint64 records = 0;
    int recordLength = 0;
    DataCodePage page = DataCodePage::Windows1252;
};

bool readHeader(const QString& dbfPath, DbfHeader& header, QString* error)
{
    QFile file;
    QString why;
    if (!platform::OpenRegularFile(&file, dbfPath, &why))
        return fail(why, error);
    const QByteArray head = file.read(32);
    const qint64 fileSize = file.size();
    file.close();
    if (head.size() < 32)
        return fail(
            QCoreApplication::translate("DbaseSourceReader", "%1 is no dBASE table.").arg(dbfPath),
            error);
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    header.records = le32(h + 4);
    const int headerLength = le16(h + 8);
    header.recordLength = le16(h + 10);
    const int fieldCount = (headerLength - 33) / 32;
    if (headerLength < 65 || header.recordLength < 2 || fieldCount < 1 || headerLength > fileSize ||
        header.records > (fileSize - headerLength) / header.recordLength)
        return fail(QCoreApplication::translate("DbaseSourceReader",
                                                "%1 is damaged: its header does not fit the file.")
                        .arg(dbfPath),
                    error);
    if (h[29] == 0x01)
        header.page = DataCodePage::Oem437;
    else if (h[29] == 0x02)
        header.page = DataCodePage::Oem850;
    return true;
}

// The staged column type of a field.
QString columnType(char type, int width, int decimals)
{
    switch (type) {
    case 'N':
        return decimals == 0 && width < 10 ? QStringLiteral("Long") : QStringLiteral("Double");
    case 'F':
        return QStringLiteral("Double");
    case 'L':
        return QStringLiteral("Bit");
    case 'D':
        return QStringLiteral("DateTime");
    case 'M':
        return QStringLiteral("Memo");
    default: // 'C' and the types without a column of their own
        return QStringLiteral("Text");
    }
}

// The table's fields in record order and their columns; returns where the
// last field ends in a record.
int readFields(const Shapelib& shp, DBFInfo* dbf, DataCodePage page, QVector<Field>& fields,
               QVector<StagedColumn>& columns)
{
    int offset = 1;
    for (int i = 0; i < shp.DBFGetFieldCount(dbf); ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        shp.DBFGetFieldInfo(dbf, i, name, &width, &decimals);
        Field f{DecodeDataText(QByteArray(name, int(qstrnlen(name, sizeof name))), page).trimmed(),
                shp.DBFGetNativeFieldType(dbf, i), offset, width, decimals};
        offset += width;
        if (f.name.isEmpty())
            f.name = QStringLiteral("F%1").arg(i + 1);
        columns.push_back({f.name, columnType(f.type, width, decimals)});
        fields.push_back(f);
    }
    return offset;
}

// The memos of the records, bounded before they are read: those of one
// record by the memo file's size, all of them together by maxBytes.
class MemoReader
{
public:
    explicit MemoReader(qint64 maxBytes) : m_maxBytes(maxBytes) {}

    void open(const QString& path) { m_file.open(path); }
    void beginRecord() { m_record = 0; }

    // The memo a field's block number names (null for none); false with the
    // reason when the memos come to more than their bounds.
    bool read(const QByteArray& raw, int recordNumber, QByteArray* memo, QString* error)
    {
        bool ok = false;
        const qint64 block = raw.trimmed().toLongLong(&ok);
        bool over = false;
        const bool totalBinds = m_maxBytes - m_total <= m_file.size() - m_record;
        const qint64 budget = std::min(m_file.size() - m_record, m_maxBytes - m_total);
        *memo = ok ? m_file.read(block, budget, &over) : QByteArray();
        if (over)
            return fail(totalBinds
                            ? QCoreApplication::translate(
                                  "DbaseSourceReader", "%1: the memos come to more than %2 in all.")
                                  .arg(m_file.path(), limitText())
                            : QCoreApplication::translate("DbaseSourceReader",
                                                          "%1: the memos of record %2 come to more "
                                                          "than the memo file's size.")
                                  .arg(m_file.path())
                                  .arg(recordNumber),
                        error);
        m_record += memo->size();
        m_total += memo->size();
        return true;
    }

private:
    QString limitText() const
    {
        return m_maxBytes % (1 << 20)
                   ? QCoreApplication::translate("DbaseSourceReader", "%1 bytes").arg(m_maxBytes)
                   : QCoreApplication::translate("DbaseSourceReader", "%1 MiB")
                         .arg(m_maxBytes >> 20);
    }

    MemoFile m_file;
    const qint64 m_maxBytes;
    qint64 m_total = 0;
    qint64 m_record = 0;
};

// The value of a field other than a memo.
QVariant fieldValue(const Field& f, const QString& type, const QByteArray& raw, DataCodePage page)
{
    if (f.type == 'D') {
        const QDate d =
            QDate::fromString(QString::fromLatin1(raw.trimmed()), QStringLiteral("yyyyMMdd"));
        return d.isValid() ? QVariant(StagedDateTime(QDateTime(d, QTime(0, 0)))) : QVariant();
    }
    if (f.type == 'C') {
        QString text = DecodeDataText(raw, page);
        while (!text.isEmpty() && (text.back() == QLatin1Char(' ') || text.back().isNull()))
            text.chop(1);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    if (f.type == 'L')
        return ConvertTextValue(QString::fromLatin1(raw), QStringLiteral("Bit"));
    if (type == QLatin1String("Text")) {
        const QString text = DecodeDataText(raw, page).trimmed();
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    return ConvertTextValue(QString::fromLatin1(raw), type);
}

// One record's values into row; false with the reason when its memos are
// over their bounds.
bool readRecord(const char* tuple, const QVector<Field>& fields,
                const QVector<StagedColumn>& columns, DataCodePage page, MemoReader& memos,
                int recordNumber, QVariantList& row, QString* error)
{
    row.clear();
    memos.beginRecord();
    for (int i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        const QByteArray raw(tuple + f.offset, f.width);
        if (f.type != 'M') {
            row << fieldValue(f, columns[i].type, raw, page);
            continue;
        }
        QByteArray memo;
        if (!memos.read(raw, recordNumber, &memo, error))
            return false;
        row << (memo.isEmpty() ? QVariant() : QVariant(DecodeDataText(memo, page)));
    }
    return true;
}

} // namespace

bool ReadDbaseTable(const QString& dbfPath, const QString& table, StagingSink& sink, QString* error,
                    qint64 maxMemoBytes)
{
    DbfHeader header;
    if (!readHeader(dbfPath, header, error))
        return false;
    const Shapelib* shp = shapelib(error);
    if (!shp)
        return false;
    std::unique_ptr<DBFInfo, DbfCloser> dbf(
        shp->DBFOpen(QFile::encodeName(dbfPath).constData(), "rb"), {shp});
    if (!dbf)
        return fail(
            QCoreApplication::translate("DbaseSourceReader", "%1 is no dBASE table.").arg(dbfPath),
            error);
    if (shp->DBFGetRecordCount(dbf.get()) != header.records || shp->DBFGetFieldCount(dbf.get()) < 1)
        return fail(QCoreApplication::translate("DbaseSourceReader", "%1 is damaged.").arg(dbfPath),
                    error);

    QVector<Field> fields;
    QVector<StagedColumn> columns;
    if (readFields(*shp, dbf.get(), header.page, fields, columns) > header.recordLength)
        return fail(QCoreApplication::translate("DbaseSourceReader",
                                                "%1 is damaged: its fields do not fit its records.")
                        .arg(dbfPath),
                    error);
    MemoReader memos(maxMemoBytes);
    if (std::any_of(fields.cbegin(), fields.cend(), [](const Field& f) { return f.type == 'M'; }))
        memos.open(memoFileOf(dbfPath));

    if (!sink.BeginTable(table, columns, error))
        return false;
    QVariantList row;
    for (int r = 0; r < header.records; ++r) {
        const char* tuple = shp->DBFReadTuple(dbf.get(), r);
        if (!tuple)
            return fail(
                QCoreApplication::translate("DbaseSourceReader", "%1 is damaged at record %2.")
                    .arg(dbfPath)
                    .arg(r + 1),
                error);
        if (tuple[0] == '*') // deleted
            continue;
        if (!readRecord(tuple, fields, columns, header.page, memos, r + 1, row, error) ||
            !sink.AddRow(row, error))
            return false;
    }
    return true;
}

bool DbaseSourceReader::Read(const ConnectionSource& source, StagingSink& sink, QString* error)
{
    return ReadDbaseTable(source.file, source.table, sink, error);
}
