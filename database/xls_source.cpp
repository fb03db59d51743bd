/*
 * Turns an .xls workbook into staged tables in two halves that meet only in a stream of byte
 * frames. ReadXlsWorkbook loads FreeXL, then has RunReadingProcess run sendWorkbook, which walks
 * the sheets cell by cell and writes through FrameWriter. The reply goes to ParseXlsFrames, which
 * rebuilds the sheets and checks the size limits again; StageSheet is called only once the whole
 * reply has parsed. Both halves share the tags, the Reason bytes and the byte layout, so a change
 * to the writer needs the matching change in the parser.
 */
#include "xls_source.h"

#include "platform/byte_order.h"
#include "platform/library_sonames.h"
#include "platform/loaded_library.h"
#include "reader_error.h"
#include "reading_process.h"

#include <QCoreApplication>
#include <QFile>

#include <freexl.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

using reader_error::fail;

// The reply's frame tags, and the reasons a failure frame gives.
namespace tag {
// Number, Text, Date and Time frames are cells and start with a 6-byte position. Sheet carries a
// name, Failure one Reason byte and End nothing.
constexpr char Sheet = 'S';
constexpr char Number = 'N';
constexpr char Text = 'T';
constexpr char Date = 'D';
constexpr char Time = 'H';
constexpr char End = 'E';
constexpr char Failure = 'X';
} // namespace tag

enum Reason : unsigned char
{
    NotAWorkbook = 1,
    // Has no message of its own in ParseXlsFrames: it ends in the same ReplyDamaged call as an
    // unknown reason byte.
    Damaged = 2,
    TooLarge = 3,
};

// An .xls sheet (BIFF8) holds at most 65536 rows of 256 columns.
constexpr quint32 kMaxXlsRows = 65536;
constexpr quint32 kMaxXlsColumns = 256;

// The functions of FreeXL the reading process calls.
struct FreeXl
{
    // Each member takes its type from the FreeXL header, and freeXl resolves it by name; a new
    // member needs its own resolve line there.
    decltype(&::freexl_open) freexl_open;
    decltype(&::freexl_get_info) freexl_get_info;
    decltype(&::freexl_get_worksheet_name) freexl_get_worksheet_name;
    decltype(&::freexl_select_active_worksheet) freexl_select_active_worksheet;
    decltype(&::freexl_worksheet_dimensions) freexl_worksheet_dimensions;
    decltype(&::freexl_get_cell_value) freexl_get_cell_value;
};

// FreeXL, opened on first use (by the program, before the reading process
// starts); null with the reason when it cannot be.
const FreeXl* freeXl(QString* error)
{
    static const platform::LibraryFunctions<FreeXl> functions(
        library_sonames::kFreeXl, [](platform::LoadedLibrary& library, FreeXl& f) {
            TAVELLE_RESOLVE(library, f, freexl_open);
            TAVELLE_RESOLVE(library, f, freexl_get_info);
            TAVELLE_RESOLVE(library, f, freexl_get_worksheet_name);
            TAVELLE_RESOLVE(library, f, freexl_select_active_worksheet);
            TAVELLE_RESOLVE(library, f, freexl_worksheet_dimensions);
            TAVELLE_RESOLVE(library, f, freexl_get_cell_value);
        });
    return functions.get(error);
}

// ---- the reading process: FreeXL and plain C only ------------------------

class FrameWriter
{
public:
    explicit FrameWriter(int fd) : m_fd(fd) {}

    void frame(char type, const void* head, size_t headSize, const void* body = nullptr,
               size_t bodySize = 0)
    {
        const size_t size = headSize + bodySize;
        // The length covers head and body but not these 5 bytes. A number cell has 6 + 8 = 14
        // bytes, so its prefix is 'N', 14, 0, 0, 0.
        const unsigned char prefix[5] = {(unsigned char)type, (unsigned char)size,
                                         (unsigned char)(size >> 8), (unsigned char)(size >> 16),
                                         (unsigned char)(size >> 24)};
        m_buffer.append(reinterpret_cast<const char*>(prefix), 5);
        m_buffer.append(static_cast<const char*>(head), headSize);
        if (bodySize)
            m_buffer.append(static_cast<const char*>(body), bodySize);
        // Frames gather until 64 KiB are waiting, which spares a write per cell. The result of
        // flush can be ignored here because m_ok keeps a failure for the last flush.
        if (m_buffer.size() >= 65536)
            flush();
    }

    void cell(char type, unsigned int row, unsigned short column, const void* body, size_t bodySize)
    {
        // Zero-based row in four bytes, then the column in two, low byte first: row 300, column 5
        // gives 2C 01 00 00 05 00.
        const unsigned char where[6] = {(unsigned char)row,         (unsigned char)(row >> 8),
                                        (unsigned char)(row >> 16), (unsigned char)(row >> 24),
                                        (unsigned char)column,      (unsigned char)(column >> 8)};
        frame(type, where, sizeof where, body, bodySize);
    }

    bool flush()
    {
        // write may take only part of the buffer or be interrupted by a signal, so the loop goes
        // on from done. After a real failure m_ok stays false: later calls write nothing and just
        // empty the buffer.
        size_t done = 0;
        while (m_ok && done < m_buffer.size()) {
            const ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                m_ok = false;
            else
                done += size_t(n);
        }
        m_buffer.clear();
        return m_ok;
    }

private:
    int m_fd;
    std::string m_buffer;
    bool m_ok = true;
};

// The exit code tells only whether the reply got out. An unreadable workbook still gives 0, since
// the frame carries the reason; 1 means that writing failed.
int sendFailure(FrameWriter& out, Reason reason)
{
    const unsigned char r = reason;
    out.frame(tag::Failure, &r, 1);
    return out.flush() ? 0 : 1;
}

// Reads the workbook and writes its cells as frames to fd; the exit code.
int sendWorkbook(const FreeXl& xl, const char* path, int fd)
{
    FrameWriter out(fd);
    const void* book = nullptr;
    if (xl.freexl_open(path, &book) != FREEXL_OK)
        return sendFailure(out, NotAWorkbook);
    unsigned int sheets = 0;
    if (xl.freexl_get_info(book, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
        return sendFailure(out, Damaged);
    // The bound of 65536 keeps the casts of s to unsigned short exact and matches the number of
    // sheets ParseXlsFrames accepts.
    for (unsigned int s = 0; s < sheets && s < 65536; ++s) {
        const char* name = nullptr;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (xl.freexl_get_worksheet_name(book, (unsigned short)s, &name) != FREEXL_OK ||
            xl.freexl_select_active_worksheet(book, (unsigned short)s) != FREEXL_OK ||
            xl.freexl_worksheet_dimensions(book, &rows, &columns) != FREEXL_OK)
            return sendFailure(out, Damaged);
        // Tested before the loops, so the dimensions a file claims can't drive them past 65536 by
        // 256 cells.
        if (rows > kMaxXlsRows || columns > kMaxXlsColumns)
            return sendFailure(out, TooLarge);
        out.frame(tag::Sheet, name ? name : "", name ? std::strlen(name) : 0);
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                if (xl.freexl_get_cell_value(book, r, c, &v) != FREEXL_OK)
                    return sendFailure(out, Damaged);
                double number = 0;
                // Stays 0 for the kinds not listed below, and then no frame is sent: the parser
                // knows an empty cell by its absence.
                char type = 0;
                switch (v.type) {
                case FREEXL_CELL_INT:
                    number = v.value.int_value;
                    type = tag::Number;
                    break;
                case FREEXL_CELL_DOUBLE:
                    number = v.value.double_value;
                    type = tag::Number;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    type = tag::Text;
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                    type = tag::Date;
                    break;
                case FREEXL_CELL_TIME:
                    type = tag::Time;
                    break;
                default:
                    break;
                }
                if (type == tag::Number) {
                    // The bit pattern travels low byte first whatever the machine's own order: 1.0
                    // is 3FF0000000000000 in hex and goes out as six zero bytes, F0, 3F.
                    const unsigned long long bits = std::bit_cast<unsigned long long>(number);
                    unsigned char bytes[8];
                    for (int i = 0; i < 8; ++i)
                        bytes[i] = (unsigned char)(bits >> (8 * i));
                    out.cell(type, r, c, bytes, 8);
                } else if (type && v.value.text_value) {
                    out.cell(type, r, c, v.value.text_value, std::strlen(v.value.text_value));
                }
            }
        }
    }
    // Marks the reply as complete. If the process dies earlier, this frame is missing and
    // ParseXlsFrames refuses everything sent so far.
    out.frame(tag::End, nullptr, 0);
    return out.flush() ? 0 : 1;
}

// ---- the reading program's side -------------------------------------------

using platform::le32;

} // namespace

// Sheets are appended as their frames arrive, so after a failure the vector may hold part of the
// workbook and must not be used.
bool ParseXlsFrames(QByteArrayView frames, const QString& path, QVector<XlsSheet>* sheets,
                    QString* error)
{
    const auto damaged = [&] { return ReplyDamaged(path, error); };
    ReplyFrames reply(frames);
    char type = 0;
    QByteArrayView payload;
    while (reply.next(&type, &payload)) {
        const char* p = payload.data();
        const qsizetype length = payload.size();
        switch (type) {
        case tag::End:
            return length == 0 && reply.atEnd() ? true : damaged();
        case tag::Failure:
            if (length != 1 || !reply.atEnd())
                return damaged();
            if (uchar(p[0]) == NotAWorkbook)
                return fail(QCoreApplication::translate("XlsSourceReader",
                                                        "%1 is no readable Excel workbook.")
                                .arg(path),
                            error);
            if (uchar(p[0]) == TooLarge)
                return fail(QCoreApplication::translate("XlsSourceReader",
                                                        "%1 is damaged: a sheet is too large.")
                                .arg(path),
                            error);
            return damaged();
        case tag::Sheet:
            if (sheets->size() >= 65536)
                return damaged();
            sheets->append(XlsSheet{QString::fromUtf8(p, length), SheetCells()});
            continue;
        case tag::Number:
        case tag::Text:
        case tag::Date:
        case tag::Time:
            break;
        default:
            return damaged();
        }
        // A cell belongs to the last sheet announced, so there must be one. The first 6 bytes are
        // the position, the rest is the value.
        if (sheets->isEmpty() || length < 6)
            return damaged();
        const quint32 row = le32(p);
        const quint32 column = quint32(uchar(p[4])) | quint32(uchar(p[5])) << 8;
        if (row >= kMaxXlsRows || column >= kMaxXlsColumns)
            return damaged();
        const QByteArrayView body(p + 6, qsizetype(length) - 6);
        SheetCell cell;
        if (type == tag::Number) {
            if (body.size() != 8)
                return damaged();
            quint64 bits = 0;
            for (int i = 0; i < 8; ++i)
                bits |= quint64(uchar(body[i])) << (8 * i);
            cell = SheetCell::makeNumber(std::bit_cast<double>(bits));
        } else if (type == tag::Text) {
            cell = SheetCell::makeText(QString::fromUtf8(body));
        } else if (type == tag::Date) {
            const QString text = QString::fromUtf8(body);
            // A date with a time is tried first, then a bare date, which gets midnight. Text that
            // is neither leaves the cell empty without failing the reply.
            QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!dt.isValid())
                dt = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
            if (dt.isValid())
                cell = SheetCell::makeDate(dt);
        } else {
            const QTime t = QTime::fromString(QString::fromUtf8(body), QStringLiteral("HH:mm:ss"));
            // A time alone gets the day that serial number 0 stands for: 06:30:00 becomes
            // 1899-12-30 06:30.
            if (t.isValid())
                cell = SheetCell::makeDate(QDateTime(QDate(1899, 12, 30), t));
        }
        // Frames count from 0, SheetCells from 1: row 0, column 1 is cell B1 and is stored at (1,
        // 2).
        if (cell.kind != SheetCell::Empty)
            sheets->last().cells.set(int(row) + 1, int(column) + 1, cell);
    }
    return damaged();
}

bool ReadXlsWorkbook(const QString& path, bool hasNames, StagingSink& sink, QString* error)
{
    const FreeXl* xl = freeXl(error);
    if (!xl)
        return false;
    QByteArray reply;
    QVector<XlsSheet> sheets;
    // Encoded here, so the reading process needs only plain bytes. The lambda holds it by
    // reference, so it has to live until RunReadingProcess returns.
    const QByteArray file = QFile::encodeName(path);
    const auto body = [xl, &file](int fd) { return sendWorkbook(*xl, file.constData(), fd); };
    if (!RunReadingProcess(path, body, &reply, error, sink.wait) ||
        !ParseXlsFrames(reply, path, &sheets, error))
        return false;
    // Frees the raw bytes before staging; the sheets hold decoded copies and no longer need them.
    reply = QByteArray();
    for (const XlsSheet& sheet : std::as_const(sheets))
        if (!StageSheet(sheet.name + QLatin1Char('$'), sheet.cells, hasNames, sink, error))
            return false;
    return true;
}

bool XlsSourceReader::Read(const ConnectionSource& source, StagingSink& sink, QString* error)
{
    return ReadXlsWorkbook(source.file, !source.options.contains(QStringLiteral("HDR=NO")), sink,
                           error);
}
