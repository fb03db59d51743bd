/*
 * Writes and reads zip archives on a QIODevice the caller supplies; minizip handles the format
 * through callbacks that take the device as their stream. Writing runs Open, then BeginEntry,
 * Write and EndEntry for each entry, then Close. Reading runs Open, then First and Next to move
 * between entries; Current describes the one reached, and OpenEntry, Read and CloseEntry get its
 * bytes. Writer and reader each keep a minizip handle and a flag for an open entry, which allows
 * one entry at a time. The device must be open beforehand and outlive the object, whose destructor
 * may still use it.
 */
#include "document/zip_file.h"

#include "platform/codepage.h"

#include <QIODevice>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <algorithm>
#include <climits>

namespace {

// minizip's file functions over a QIODevice given as the opaque pointer.
voidpf ioOpen(voidpf opaque, const void*, int)
{
    // The device is its own stream, so the name and mode are ignored and both Open methods can
    // pass an empty name.
    return opaque;
}

uLong ioRead(voidpf, voidpf stream, void* buf, uLong size)
{
    const qint64 n = static_cast<QIODevice*>(stream)->read(static_cast<char*>(buf), qint64(size));
    // The return type is unsigned: a -1 passed on would read as a huge count, so a failure becomes
    // 0 bytes, which minizip sees as a short transfer.
    return n < 0 ? 0 : uLong(n);
}

uLong ioWrite(voidpf, voidpf stream, const void* buf, uLong size)
{
    const qint64 n =
        static_cast<QIODevice*>(stream)->write(static_cast<const char*>(buf), qint64(size));
    return n < 0 ? 0 : uLong(n);
}

ZPOS64_T ioTell(voidpf, voidpf stream)
{
    const qint64 pos = static_cast<QIODevice*>(stream)->pos();
    return pos < 0 ? ZPOS64_T(-1) : ZPOS64_T(pos);
}

long ioSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* device = static_cast<QIODevice*>(stream);
    qint64 base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = device->pos();
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = device->size();
        break;
    default:
        return -1;
    }
    // Tested before the addition, which could overflow qint64. With a base of 100, the largest
    // offset let through is LLONG_MAX - 100.
    if (offset > ZPOS64_T(LLONG_MAX - base))
        return -1;
    const qint64 target = base + qint64(offset);
    // A buffer may be written past its end; a device being read may not be.
    if (target > device->size() && !(device->openMode() & QIODevice::WriteOnly))
        return -1;
    return device->seek(target) ? 0 : -1;
}

// Closes nothing, since the device belongs to the caller and stays open after the archive is done.
int ioClose(voidpf, voidpf)
{
    return 0;
}

int ioError(voidpf, voidpf)
{
    return 0;
}

zlib_filefunc64_def deviceFunctions(QIODevice* device)
{
    zlib_filefunc64_def io{};
    io.zopen64_file = ioOpen;
    io.zread_file = ioRead;
    io.zwrite_file = ioWrite;
    io.ztell64_file = ioTell;
    io.zseek64_file = ioSeek;
    io.zclose_file = ioClose;
    io.zerror_file = ioError;
    io.opaque = device;
    return io;
}

constexpr uLong kUtf8NameFlag = 1u << 11;
// Made by: Unix, zip 2.0.
constexpr uLong kVersionMadeBy = (3u << 8) | 20u;
// A Unix host's entry carries its mode in the high half of the external
// attributes: a regular file everyone may read (extracting tools take a mode
// of 0 as owner-only).
constexpr uLong kRegularFileMode = 0100644u << 16;

} // namespace

// ---- writing ----------------------------------------------------------------

ZipWriter::ZipWriter(QIODevice* device) : m_device(device) {}

// A writer dropped before Close still frees minizip's state; zipClose writes the archive's
// directory to the device here, and a failure goes unreported.
ZipWriter::~ZipWriter()
{
    if (m_zip) {
        if (m_inEntry)
            zipCloseFileInZip(m_zip);
        zipClose(m_zip, nullptr);
    }
}

bool ZipWriter::Open()
{
    zlib_filefunc64_def io = deviceFunctions(m_device);
    m_zip = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &io);
    return m_zip != nullptr;
}

bool ZipWriter::BeginEntry(const QString& name, const QDateTime& modified)
{
    if (!m_zip || m_inEntry)
        return false;
    zip_fileinfo info{};
    info.external_fa = kRegularFileMode;
    // DOS times run from 1980 to 2107; a time outside is brought inside.
    QDateTime t = modified.isValid() ? modified.toLocalTime() : QDateTime::currentDateTime();
    // Only the date is clamped, the time of day stays: 1975-03-04 10:20 is stored as 1980-01-01
    // 10:20.
    const QDate date = std::clamp(t.date(), QDate(1980, 1, 1), QDate(2107, 12, 31));
    info.tmz_date.tm_year = uInt(date.year());
    // minizip counts months from 0, QDate from 1: March goes in as 2.
    info.tmz_date.tm_mon = uInt(date.month() - 1);
    info.tmz_date.tm_mday = uInt(date.day());
    info.tmz_date.tm_hour = uInt(t.time().hour());
    info.tmz_date.tm_min = uInt(t.time().minute());
    info.tmz_date.tm_sec = uInt(t.time().second());
    const QByteArray utf8 = name.toUtf8();
    // Negative window bits give raw deflate data without a zlib header, as zip entries need. The
    // final 1 turns on zip64, so an entry may pass 4 GiB without its size being known now.
    const int rc =
        zipOpenNewFileInZip4_64(m_zip, utf8.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                Z_DEFAULT_STRATEGY, nullptr, 0, kVersionMadeBy, kUtf8NameFlag, 1);
    m_inEntry = rc == ZIP_OK;
    return m_inEntry;
}

bool ZipWriter::Write(const char* data, qint64 size)
{
    if (!m_inEntry)
        return false;
    while (size > 0) {
        // minizip takes an unsigned length, so a qint64 size goes in parts of at most 1 MiB: 2.5
        // MiB makes three calls. A size of 0 succeeds without any.
        const unsigned part = unsigned(std::min<qint64>(size, 1 << 20));
        if (zipWriteInFileInZip(m_zip, data, part) < 0)
            return false;
        data += part;
        size -= part;
    }
    return true;
}

bool ZipWriter::EndEntry()
{
    if (!m_inEntry)
        return false;
    // Cleared before the result is known, so that a failed close is not repeated by Close or the
    // destructor.
    m_inEntry = false;
    return zipCloseFileInZip(m_zip) == ZIP_OK;
}

bool ZipWriter::Close()
{
    if (!m_zip)
        return false;
    bool ok = true;
    if (m_inEntry) {
        zipCloseFileInZip(m_zip);
        m_inEntry = false;
        // An entry still open here was never confirmed by EndEntry, so the result is false even if
        // the archive can be finished.
        ok = false;
    }
    // zipClose stands first in the condition so that it runs even when ok is already false; it
    // also frees the handle.
    ok = zipClose(m_zip, nullptr) == ZIP_OK && ok;
    m_zip = nullptr;
    return ok;
}

// ---- reading ----------------------------------------------------------------

ZipReader::ZipReader(QIODevice* device) : m_device(device) {}

ZipReader::~ZipReader()
{
    if (m_zip) {
        if (m_inEntry)
            unzCloseCurrentFile(m_zip);
        unzClose(m_zip);
    }
}

bool ZipReader::Open()
{
    zlib_filefunc64_def io = deviceFunctions(m_device);
    m_zip = unzOpen2_64("", &io);
    if (m_zip)
        return true;
    // The library refuses an archive without entries: an end record alone,
    // followed by its comment.
    const qint64 size = m_device->size();
    // The end record is 22 bytes plus a comment whose 16-bit length allows at most 65535 more.
    if (size < 22 || size > 22 + 0xFFFF || !m_device->seek(0))
        return false;
    const QByteArray bytes = m_device->read(size);
    if (bytes.size() != size || !bytes.startsWith(QByteArrayLiteral("PK\x05\x06")))
        return false;
    // These bytes hold the disk numbers, entry counts, and directory size and offset, all zero
    // when there are no entries.
    for (int i = 4; i < 20; ++i)
        if (bytes.at(i) != 0)
            return false;
    // The length is little-endian: bytes 5 and 1 give 5 + 256 = 261, so the file must be exactly
    // 283 bytes.
    const qint64 comment = quint8(bytes.at(20)) | (quint8(bytes.at(21)) << 8);
    m_empty = comment == size - 22;
    return m_empty;
}

ZipReader::Step ZipReader::First()
{
    if (m_empty)
        return StepEnd;
    if (!m_zip)
        return StepError;
    // An archive without entries has no first one to go to.
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(m_zip, &global) != UNZ_OK)
        return StepError;
    if (global.number_entry == 0)
        return StepEnd;
    if (m_inEntry)
        CloseEntry();
    const int rc = unzGoToFirstFile(m_zip);
    if (rc == UNZ_OK)
        return StepEntry;
    return rc == UNZ_END_OF_LIST_OF_FILE ? StepEnd : StepError;
}

ZipReader::Step ZipReader::Next()
{
    // An empty archive has no handle either, so a walk must start with First, which answers
    // StepEnd for it.
    if (!m_zip)
        return StepError;
    // An entry left open would keep every later one from opening.
    if (m_inEntry)
        CloseEntry();
    const int rc = unzGoToNextFile(m_zip);
    if (rc == UNZ_OK)
        return StepEntry;
    return rc == UNZ_END_OF_LIST_OF_FILE ? StepEnd : StepError;
}

quint64 ZipReader::EntryCount() const
{
    unz_global_info64 global{};
    // A failed query also counts as 0, so 0 alone does not prove the archive empty.
    if (m_empty || !m_zip || unzGetGlobalInfo64(m_zip, &global) != UNZ_OK)
        return 0;
    return global.number_entry;
}

QDateTime ZipReader::FromDosFields(int year, int month0, int day, int hour, int minute, int second)
{
    // A DOS date of all zeros arrives with month0 -1 and day 0, which is no valid date, so the
    // result is a null QDateTime.
    const QDate date(year, month0 + 1, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::LocalTime);
}

bool ZipReader::Current(Entry* entry)
{
    unz_file_info64 info{};
    // The first call gets the name's length, the second fills a buffer of that size.
    if (!m_zip ||
        unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    QByteArray name(qsizetype(info.size_filename), '\0');
    if (info.size_filename > 0 &&
        unzGetCurrentFileInfo64(m_zip, &info, name.data(), uLong(name.size()), nullptr, 0, nullptr,
                                0) != UNZ_OK)
        return false;
    entry->rawName = name;
    entry->name =
        (info.flag & kUtf8NameFlag) ? QString::fromUtf8(name) : platform::CodePage::decode(name);
    entry->modified = FromDosFields(int(info.tmu_date.tm_year), int(info.tmu_date.tm_mon),
                                    int(info.tmu_date.tm_mday), int(info.tmu_date.tm_hour),
                                    int(info.tmu_date.tm_min), int(info.tmu_date.tm_sec));
    entry->size = info.uncompressed_size;
    return true;
}

bool ZipReader::OpenEntry()
{
    if (!m_zip || m_inEntry)
        return false;
    m_inEntry = unzOpenCurrentFile(m_zip) == UNZ_OK;
    return m_inEntry;
}

qint64 ZipReader::Read(char* data, qint64 size)
{
    if (!m_inEntry)
        return -1;
    // One call gives at most 1 MiB however large size is, so callers repeat until 0, the entry's
    // end; a negative value is minizip's error.
    const int n = unzReadCurrentFile(m_zip, data, unsigned(std::min<qint64>(size, 1 << 20)));
    return n;
}

bool ZipReader::CloseEntry()
{
    if (!m_inEntry)
        return false;
    m_inEntry = false;
    // minizip compares the checksum here once the entry has been read to its end, so damaged data
    // may show only in this result.
    return unzCloseCurrentFile(m_zip) == UNZ_OK;
}
