#include "paradox_source.h"

#include "code_pages.h"
#include "paradox_blob_file.h"
#include "reader_error.h"
#include "reading_process.h"
#include "text_source.h"

#include "platform/byte_order.h"
#include "platform/library_sonames.h"
#include "platform/loaded_library.h"
#include "platform/regular_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
// Exported by pxlib, which reads encrypted tables through it, but missing
// from its header (declared for its type only).
void px_decrypt_db_block(unsigned char* src, unsigned char* dest, unsigned long encryption,
                         unsigned long blocksize, unsigned long blockno);
}

#include <cmath>
#include <memory>

namespace {

using platform::le16;
using platform::le32;
using reader_error::fail;

// pxlib's messages go to the caller, not to the terminal.
void quietErrors(pxdoc_t*, int, const char*, void*) {}

// The functions of pxlib the reader calls.
struct Pxlib
{
    decltype(&::PX_boot) PX_boot;
    decltype(&::PX_new) PX_new;
    decltype(&::PX_open_file) PX_open_file;
    decltype(&::PX_close) PX_close;
    decltype(&::PX_delete) PX_delete;
    decltype(&::PX_get_num_fields) PX_get_num_fields;
    decltype(&::PX_get_num_records) PX_get_num_records;
    decltype(&::PX_get_field) PX_get_field;
    decltype(&::PX_get_value) PX_get_value;
    decltype(&::PX_get_record) PX_get_record;
    decltype(&::PX_get_data_alpha) PX_get_data_alpha;
    decltype(&::PX_get_data_long) PX_get_data_long;
    decltype(&::PX_get_data_short) PX_get_data_short;
    decltype(&::PX_get_data_double) PX_get_data_double;
    decltype(&::PX_get_data_bcd) PX_get_data_bcd;
    decltype(&::PX_get_data_byte) PX_get_data_byte;
    decltype(&::px_decrypt_db_block) px_decrypt_db_block;
};

// pxlib, opened and started on first use; null with the reason when it
// cannot be.
const Pxlib* pxlib(QString* error)
{
    static const platform::LibraryFunctions<Pxlib> functions(
        library_sonames::kPxlib, [](platform::LoadedLibrary& library, Pxlib& f) {
            TAVELLE_RESOLVE(library, f, PX_boot);
            TAVELLE_RESOLVE(library, f, PX_new);
            TAVELLE_RESOLVE(library, f, PX_open_file);
            TAVELLE_RESOLVE(library, f, PX_close);
            TAVELLE_RESOLVE(library, f, PX_delete);
            TAVELLE_RESOLVE(library, f, PX_get_num_fields);
            TAVELLE_RESOLVE(library, f, PX_get_num_records);
            TAVELLE_RESOLVE(library, f, PX_get_field);
            TAVELLE_RESOLVE(library, f, PX_get_value);
            TAVELLE_RESOLVE(library, f, PX_get_record);
            TAVELLE_RESOLVE(library, f, PX_get_data_alpha);
            TAVELLE_RESOLVE(library, f, PX_get_data_long);
            TAVELLE_RESOLVE(library, f, PX_get_data_short);
            TAVELLE_RESOLVE(library, f, PX_get_data_double);
            TAVELLE_RESOLVE(library, f, PX_get_data_bcd);
            TAVELLE_RESOLVE(library, f, PX_get_data_byte);
            TAVELLE_RESOLVE(library, f, px_decrypt_db_block);
            if (library.isLoaded())
                f.PX_boot();
        });
    return functions.get(error);
}

struct PxCloser
{
    const Pxlib* lib = nullptr;
    void operator()(pxdoc_t* p) const
    {
        lib->PX_close(p);
        lib->PX_delete(p);
    }
};

QString besideOf(const QString& path, const QString& extension)
{
    const QFileInfo info(path);
    const QString wanted = info.completeBaseName() + extension;
    for (const QString& f : info.absoluteDir().entryList(QDir::Files))
        if (f.compare(wanted, Qt::CaseInsensitive) == 0)
            return info.absoluteDir().filePath(f);
    return QString();
}

// A value pxlib allocated, freed with its own allocator.
QByteArray takeBytes(pxdoc_t* px, char* value, int size)
{
    QByteArray out(value, size);
    px->free(px, value);
    return out;
}

QDateTime fromDays(qint64 days, qint64 milliseconds)
{
    // Paradox counts days from 1 January of year 1.
    const QDate d = QDate::fromJulianDay(days + 1721425);
    if (!d.isValid())
        return QDateTime();
    return QDateTime(d, QTime(0, 0).addMSecs(int(milliseconds % 86400000)));
}

// The header's block figures against the file, before pxlib walks them: the
// header and every block it counts lie inside the file, and the chain of
// data blocks from the first one ends within that many steps (pxlib follows
// a chain that loops, or leaves the file, for ever). An encrypted table's
// chain is the one pxlib sees after decrypting each block.
bool blocksFitFile(const Pxlib& lib, QFile& file)
{
    const QByteArray head = file.read(0x78);
    if (head.size() < 88)
        return false;
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    const qint64 headerSize = le16(h + 2);
    const qint64 blockSize = qint64(h[5]) * 1024;
    const int fileBlocks = le16(h + 12);
    int block = le16(h + 14);
    if (headerSize < 88 || blockSize < 1024 || blockSize > 32 * 1024 ||
        headerSize + fileBlocks * blockSize > file.size())
        return false;
    // The fields' descriptions, two bytes each, lie inside the header
    // (pxlib reads every field's name byte by byte, also past the end).
    const int fieldCount = le16(h + 0x21);
    if (fieldCount < 1 || 88 + 2 * qint64(fieldCount) > headerSize)
        return false;
    // The key is in the common header, or, where that holds the marker
    // 0xFF00FF00, in the data header that tables of level 4 and later
    // carry; pxlib reads no data header for other files and would take an
    // undefined key.
    quint32 key = le32(h + 0x25);
    if (key == 0xFF00FF00u) {
        const int type = h[4];
        const bool dataHeader =
            (type == 0 || type == 2 || type == 3 || type == 5 || type == 6 || type == 8) &&
            h[0x39] >= 5 && h[0x39] <= 12;
        if (!dataHeader || head.size() < 0x78)
            return false;
        key = le32(h + 0x5C);
    }
    QByteArray data;
    for (int steps = 0; block != 0; ++steps) {
        if (steps >= fileBlocks || block > fileBlocks ||
            !file.seek(headerSize + (block - 1) * blockSize))
            return false;
        data = file.read(key ? blockSize : 2);
        if (data.size() < (key ? blockSize : 2))
            return false;
        auto* bytes = reinterpret_cast<uchar*>(data.data());
        if (key)
            lib.px_decrypt_db_block(bytes, bytes, key, (unsigned long)blockSize,
                                    (unsigned long)block);
        block = le16(bytes);
    }
    return true;
}

// Whether a field's length is what its type holds, so that no getter copies
// more than its type's size: the getters copy the field's length into a
// value of the type. Alpha and bytes fields hold up to 255 bytes, a blob
// field its leading text and the 10-byte pointer to the blob.
bool fieldLengthFits(const pxfield_t& f)
{
    switch (f.px_ftype) {
    case pxfLogical:
        return f.px_flen == 1;
    case pxfShort:
        return f.px_flen == 2;
    case pxfDate:
    case pxfTime:
    case pxfLong:
    case pxfAutoInc:
        return f.px_flen == 4;
    case pxfCurrency:
    case pxfNumber:
    case pxfTimestamp:
        return f.px_flen == 8;
    case pxfBCD:
        return f.px_flen == 17 && f.px_fdc >= 0 && f.px_fdc <= 32;
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
    case pxfBLOb:
    case pxfOLE:
    case pxfGraphic:
        return f.px_flen >= 10 && f.px_flen <= 250;
    default:
        return f.px_flen >= 1 && f.px_flen <= 255;
    }
}

// The blob file beside the table: the one there in any case of letters, else
// the name it would have.
QString blobFileOf(const QString& dbPath)
{
    const QString found = besideOf(dbPath, QStringLiteral(".mb"));
    if (!found.isEmpty())
        return found;
    const QFileInfo info(dbPath);
    return info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".mb"));
}

// A table opened through pxlib whose fields and records fit its file, so
// that pxlib's getters copy no more than they may.
struct ParadoxTable
{
    const Pxlib* lib = nullptr;
    std::unique_ptr<pxdoc_t, PxCloser> px;
    int fields = 0;
    int records = 0;
    int recordSize = 0;
    DataCodePage page = DataCodePage::Windows1252;

    const pxfield_t& field(int i) const { return *lib->PX_get_field(px.get(), i); }
};

// The header's figures against the file, before pxlib reads it.
bool checkHeader(const Pxlib& lib, const QString& dbPath, qint64* fileSize, QString* error)
{
    QFile file;
    if (!platform::OpenRegularFile(&file, dbPath, error))
        return false;
    *fileSize = file.size();
    if (!blocksFitFile(lib, file))
        return fail(QCoreApplication::translate("ParadoxSourceReader",
                                                "%1 is damaged: its header does not fit the file.")
                        .arg(dbPath),
                    error);
    return true;
}

// Opens the table through pxlib and checks each field's length against its
// type and the record size against the fields and the file.
bool openTable(const QString& dbPath, qint64 fileSize, ParadoxTable* t, QString* error)
{
    const Pxlib& lib = *t->lib;
    t->px = std::unique_ptr<pxdoc_t, PxCloser>(lib.PX_new(), PxCloser{&lib});
    if (t->px) {
        t->px->errorhandler = quietErrors;
        t->px->warnings = 0;
    }
    if (!t->px || lib.PX_open_file(t->px.get(), QFile::encodeName(dbPath).constData()) < 0)
        return fail(QCoreApplication::translate("ParadoxSourceReader", "%1 is no Paradox table.")
                        .arg(dbPath),
                    error);
    pxdoc_t* px = t->px.get();
    t->fields = lib.PX_get_num_fields(px);
    t->records = lib.PX_get_num_records(px);
    bool lengthsFit = true;
    for (int i = 0; i < t->fields; ++i) {
        if (pxfield_t* f = lib.PX_get_field(px, i)) {
            t->recordSize += f->px_flen;
            lengthsFit = lengthsFit && fieldLengthFits(*f);
        } else {
            lengthsFit = false;
        }
    }
    if (!lengthsFit)
        return fail(
            QCoreApplication::translate("ParadoxSourceReader",
                                        "%1 is damaged: a field's length does not fit its type.")
                .arg(dbPath),
            error);
    // pxlib copies the header's record size into the record buffer: the
    // fields must fill exactly that.
    if (t->fields < 1 || t->records < 0 || t->recordSize < 1 || !px->px_head ||
        px->px_head->px_recordsize != t->recordSize ||
        qint64(t->records) > fileSize / t->recordSize)
        return fail(QCoreApplication::translate("ParadoxSourceReader",
                                                "%1 is damaged: its header does not fit the file.")
                        .arg(dbPath),
                    error);
    float codepage = 0;
    lib.PX_get_value(px, "codepage", &codepage);
    t->page = int(codepage) == 437   ? DataCodePage::Oem437
              : int(codepage) == 850 ? DataCodePage::Oem850
                                     : DataCodePage::Windows1252;
    return true;
}

bool isMemo(const pxfield_t& f)
{
    return f.px_ftype == pxfMemoBLOb || f.px_ftype == pxfFmtMemoBLOb;
}

QString columnType(const pxfield_t& f)
{
    switch (f.px_ftype) {
    case pxfDate:
    case pxfTime:
    case pxfTimestamp:
        return QStringLiteral("DateTime");
    case pxfShort:
        return QStringLiteral("Short");
    case pxfLong:
    case pxfAutoInc:
        return QStringLiteral("Long");
    case pxfCurrency:
        return QStringLiteral("Currency");
    case pxfNumber:
    case pxfBCD:
        return QStringLiteral("Double");
    case pxfLogical:
        return QStringLiteral("Bit");
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
        return QStringLiteral("Memo");
    default:
        return QStringLiteral("Text");
    }
}

QString fieldName(const ParadoxTable& t, int i)
{
    const pxfield_t& f = t.field(i);
    const QString name = DecodeDataText(QByteArray(f.px_fname ? f.px_fname : ""), t.page);
    return name.isEmpty() ? QStringLiteral("F%1").arg(i + 1) : name;
}

QVector<StagedColumn> columnsOf(const ParadoxTable& t)
{
    QVector<StagedColumn> columns;
    for (int i = 0; i < t.fields; ++i)
        columns.push_back({fieldName(t, i), columnType(t.field(i))});
    return columns;
}

// The value of a field other than a memo (at: its bytes in the record,
// not all zero); null where pxlib reads none.
QVariant plainValue(const ParadoxTable& t, const pxfield_t& f, char* at)
{
    const Pxlib& lib = *t.lib;
    pxdoc_t* px = t.px.get();
    const DataCodePage page = t.page;
    long l = 0;
    short s = 0;
    double d = 0;
    char b = 0;
    char* text = nullptr;
    switch (f.px_ftype) {
    case pxfAlpha:
        if (lib.PX_get_data_alpha(px, at, f.px_flen, &text) > 0 && text)
            return DecodeDataText(takeBytes(px, text, int(qstrlen(text))), page);
        break;
    case pxfDate:
        if (lib.PX_get_data_long(px, at, f.px_flen, &l) > 0) {
            const QDateTime dt = fromDays(l, 0);
            if (dt.isValid())
                return StagedDateTime(dt);
        }
        break;
    case pxfTime:
        if (lib.PX_get_data_long(px, at, f.px_flen, &l) > 0 && l >= 0)
            return StagedDateTime(
                QDateTime(QDate(1899, 12, 30), QTime(0, 0).addMSecs(int(l % 86400000))));
        break;
    case pxfTimestamp:
        if (lib.PX_get_data_double(px, at, f.px_flen, &d) > 0 && d >= 0 && d < 1e15) {
            const qint64 ms = qint64(d);
            const QDateTime dt = fromDays(ms / 86400000, ms % 86400000);
            if (dt.isValid())
                return StagedDateTime(dt);
        }
        break;
    case pxfShort:
        if (lib.PX_get_data_short(px, at, f.px_flen, &s) > 0)
            return qlonglong(s);
        break;
    case pxfLong:
    case pxfAutoInc:
        if (lib.PX_get_data_long(px, at, f.px_flen, &l) > 0)
            return qlonglong(l);
        break;
    case pxfCurrency:
    case pxfNumber:
        if (lib.PX_get_data_double(px, at, f.px_flen, &d) > 0 && std::isfinite(d))
            return d;
        break;
    case pxfBCD:
        if (lib.PX_get_data_bcd(px, reinterpret_cast<unsigned char*>(at), f.px_fdc, &text) > 0 &&
            text)
            return ConvertTextValue(QString::fromLatin1(takeBytes(px, text, int(qstrlen(text)))),
                                    QStringLiteral("Double"));
        break;
    case pxfLogical:
        if (lib.PX_get_data_byte(px, at, f.px_flen, &b) > 0)
            return b != 0;
        break;
    default:
        break;
    }
    return QVariant();
}

// Every record into the sink, memos through the blob file.
bool readRecords(const QString& dbPath, const ParadoxTable& t, ParadoxBlobFile& memos,
                 StagingSink& sink, QString* error)
{
    QByteArray data(t.recordSize, Qt::Uninitialized);
    QVariantList row;
    for (int r = 0; r < t.records; ++r) {
        if (!t.lib->PX_get_record(t.px.get(), r, data.data()))
            return fail(
                QCoreApplication::translate("ParadoxSourceReader", "%1 is damaged at record %2.")
                    .arg(dbPath)
                    .arg(r + 1),
                error);
        row.clear();
        int offset = 0;
        for (int i = 0; i < t.fields; ++i) {
            const pxfield_t& f = t.field(i);
            char* at = data.data() + offset;
            offset += f.px_flen;
            // Paradox stores an empty field as zero bytes, which some
            // getters would read as the smallest number.
            bool empty = true;
            for (int k = 0; k < f.px_flen && empty; ++k)
                empty = at[k] == 0;
            if (empty) {
                row << QVariant();
            } else if (isMemo(f)) {
                QByteArray memo;
                QString why;
                if (!memos.ReadMemo(QByteArrayView(at, f.px_flen), &memo, &why))
                    return fail(QCoreApplication::translate(
                                    "ParadoxSourceReader",
                                    "The memo in field %1 of record %2 of %3 cannot be "
                                    "read: %4.")
                                    .arg(fieldName(t, i), QString::number(r + 1), dbPath, why),
                                error);
                row << (memo.isEmpty() ? QVariant() : QVariant(DecodeDataText(memo, t.page)));
            } else {
                row << plainValue(t, f, at);
            }
        }
        if (!sink.AddRow(row, error))
            return false;
    }
    return true;
}

} // namespace

bool ReadParadoxTable(const QString& dbPath, const QString& table, StagingSink& sink,
                      QString* error)
{
    ParadoxTable t;
    t.lib = pxlib(error);
    if (!t.lib)
        return false;
    qint64 fileSize = 0;
    if (!checkHeader(*t.lib, dbPath, &fileSize, error) || !openTable(dbPath, fileSize, &t, error))
        return false;
    if (!sink.BeginTable(table, columnsOf(t), error))
        return false;
    ParadoxBlobFile memos(blobFileOf(dbPath));
    return readRecords(dbPath, t, memos, sink, error);
}

bool ParadoxSourceReader::Read(const ConnectionSource& source, StagingSink& sink, QString* error)
{
    // Opened here, before the reading process starts: it is no place to load
    // a library.
    if (!pxlib(error))
        return false;
    return ReadInReadingProcess(
        source.file,
        [&source](StagingSink& frames, QString* why) {
            return ReadParadoxTable(source.file, source.table, frames, why);
        },
        sink, error);
}
