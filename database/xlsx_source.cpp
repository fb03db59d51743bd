/*
 * Reads an .xlsx workbook from memory and stages its worksheets as tables. Package opens the zip
 * over the bytes and inflates parts on demand under running limits; the parts are XML, pulled
 * token by token through nextToken, with xmlFailed asked after each loop. ReadXlsxWorkbook follows
 * the relationships from the package to the workbook part, and from there to styles, shared
 * strings and sheets. Styles and strings must be read before the sheets, because cells refer to
 * both by index. Messages from these steps don't name the file; XlsxSourceReader::Read puts its
 * path in front.
 */
#include "xlsx_source.h"

#include "reader_error.h"
#include "sheet_table.h"

#include "platform/regular_file.h"

#include <QCoreApplication>
#include <QHash>
#include <QXmlStreamReader>

#include <minizip/unzip.h>

#include <cstring>
#include <memory>

namespace {

// 512 MiB for the file, 256 MiB for one inflated part and 1 GiB for all inflated parts together. A
// small zip can inflate to a great size, so limiting the file alone would not bound the memory
// used.
constexpr qint64 kMaxPackageBytes = qint64(512) << 20;
constexpr ZPOS64_T kMaxPartBytes = ZPOS64_T(256) << 20;
constexpr qint64 kMaxInflatedBytes = qint64(1) << 30;
constexpr ZPOS64_T kMaxEntries = 10000;

using reader_error::fail;

// minizip reading from memory.
struct MemoryStream
{
    // Borrowed from the Package that opened the stream, not owned. memRead and memSeek keep pos at
    // or below its size.
    const QByteArray* data;
    ZPOS64_T pos;
};

// The opaque pointer is the QByteArray that Package's constructor puts in io; the file name is
// ignored. memClose deletes the stream allocated here.
voidpf ZCALLBACK memOpen(voidpf opaque, const void*, int)
{
    return new MemoryStream{static_cast<const QByteArray*>(opaque), 0};
}

// Near the end it gives only what is left: with 100 bytes, pos 96 and size 10 it copies 4, moves
// pos to 100 and returns 4. The next call returns 0.
uLong ZCALLBACK memRead(voidpf, voidpf stream, void* buf, uLong size)
{
    auto* m = static_cast<MemoryStream*>(stream);
    const ZPOS64_T total = ZPOS64_T(m->data->size());
    const ZPOS64_T left = m->pos < total ? total - m->pos : 0;
    const uLong n = uLong(std::min<ZPOS64_T>(left, size));
    if (n)
        std::memcpy(buf, m->data->constData() + m->pos, n);
    m->pos += n;
    return n;
}

// The archive is only read; reporting 0 bytes taken makes any write count as failed.
uLong ZCALLBACK memWrite(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK memTell(voidpf, voidpf stream)
{
    return static_cast<MemoryStream*>(stream)->pos;
}

long ZCALLBACK memSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* m = static_cast<MemoryStream*>(stream);
    const ZPOS64_T total = ZPOS64_T(m->data->size());
    ZPOS64_T base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = m->pos;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = total;
    // offset is unsigned, so a negative one arrives as a huge value and is refused. Testing it
    // alone first also keeps the sum from wrapping, as both terms are then at most total. With
    // total 100 and pos 90, moving on by 10 is allowed, by 11 not; from the end only 0 passes.
    if (offset > total || base + offset > total)
        return -1;
    m->pos = base + offset;
    return 0;
}

int ZCALLBACK memClose(voidpf, voidpf stream)
{
    delete static_cast<MemoryStream*>(stream);
    return 0;
}

int ZCALLBACK memError(voidpf, voidpf)
{
    return 0;
}

// The package's parts, looked up by name without regard to case, inflated
// within the limits.
class Package
{
public:
    Package(const QByteArray& bytes) : m_bytes(bytes)
    {
        zlib_filefunc64_def io{};
        io.zopen64_file = memOpen;
        io.zread_file = memRead;
        io.zwrite_file = memWrite;
        io.ztell64_file = memTell;
        io.zseek64_file = memSeek;
        io.zclose_file = memClose;
        io.zerror_file = memError;
        // minizip's callbacks get the address of the member, not of the constructor's argument, so
        // the bytes live as long as the zip handle that reads them.
        io.opaque = const_cast<QByteArray*>(&m_bytes);
        // A constructor can't return an error, so a null handle is kept for open to report; locate
        // and the destructor test for it too.
        m_zip = unzOpen2_64("", &io);
    }
    ~Package()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    // A copy would close the same handle a second time, and its streams would still read the first
    // object's m_bytes.
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    bool open(QString* error)
    {
        if (!m_zip)
            return fail(
                QCoreApplication::translate("XlsxSourceReader", "The workbook is no zip package."),
                error);
        unz_global_info64 info{};
        if (unzGetGlobalInfo64(m_zip, &info) != UNZ_OK)
            return fail(QCoreApplication::translate("XlsxSourceReader",
                                                    "The workbook's zip directory is damaged."),
                        error);
        if (info.number_entry > kMaxEntries)
            return fail(QCoreApplication::translate("XlsxSourceReader",
                                                    "The workbook holds too many parts."),
                        error);
        return true;
    }

    bool has(const QString& name) { return locate(name); }

    bool read(const QString& name, QByteArray* out, QString* error)
    {
        if (!locate(name))
            return fail(
                QCoreApplication::translate("XlsxSourceReader", "The workbook lacks its part %1.")
                    .arg(name),
                error);
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return fail(QCoreApplication::translate("XlsxSourceReader",
                                                    "The workbook's part %1 is damaged.")
                            .arg(name),
                        error);
        // Refuses by the declared size before anything is inflated.
        if (info.uncompressed_size > kMaxPartBytes)
            return fail(QCoreApplication::translate("XlsxSourceReader",
                                                    "The workbook's part %1 is too large.")
                            .arg(name),
                        error);
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            return fail(QCoreApplication::translate("XlsxSourceReader",
                                                    "The workbook's part %1 cannot be read.")
                            .arg(name),
                        error);
        out->clear();
        char buffer[65536];
        bool ok = true;
        for (;;) {
            const int n = unzReadCurrentFile(m_zip, buffer, sizeof buffer);
            if (n < 0) {
                ok = fail(QCoreApplication::translate("XlsxSourceReader",
                                                      "The workbook's part %1 is damaged.")
                              .arg(name),
                          error);
                break;
            }
            if (n == 0)
                break;
            // Runs on over all parts read from this Package and is not reset: four parts of 250
            // MiB make 1000 MiB, and a fifth is stopped once the total passes 1024 MiB.
            m_inflated += n;
            // The sizes in the directory are the writer's word; the bytes
            // inflated count.
            if (ZPOS64_T(out->size()) + ZPOS64_T(n) > kMaxPartBytes ||
                m_inflated > kMaxInflatedBytes) {
                ok = fail(QCoreApplication::translate("XlsxSourceReader",
                                                      "The workbook inflates beyond its limits."),
                          error);
                break;
            }
            out->append(buffer, n);
        }
        // minizip can judge the checksum only when the part has been read to its end, and reports
        // it on closing. If ok is already false, the earlier error stands.
        if (unzCloseCurrentFile(m_zip) == UNZ_CRCERROR && ok)
            ok = fail(QCoreApplication::translate("XlsxSourceReader",
                                                  "The workbook's part %1 is damaged.")
                          .arg(name),
                      error);
        return ok;
    }

private:
    // A hit makes the part minizip's current entry, which read then examines, opens and inflates;
    // so read must call this first. The 2 selects the comparison that ignores case.
    bool locate(const QString& name)
    {
        return m_zip && unzLocateFile(m_zip, name.toUtf8().constData(), 2) == UNZ_OK;
    }

    QByteArray m_bytes;
    unzFile m_zip = nullptr;
    qint64 m_inflated = 0;
};

// Reads the next token, refusing document type declarations (entity
// expansion) and reporting malformed XML.
bool nextToken(QXmlStreamReader& xml, const QString& part, QString* error)
{
    // Malformed XML still returns true here: after an error atEnd is true, so the caller's loop
    // ends and its xmlFailed call reports the damage.
    xml.readNext();
    if (xml.tokenType() == QXmlStreamReader::DTD)
        return fail(
            QCoreApplication::translate("XlsxSourceReader",
                                        "The workbook's part %1 holds a document type declaration.")
                .arg(part),
            error);
    return true;
}

// Needed after a token loop, because atEnd is true both at the proper end and after an error;
// without it a cut-off part would pass as complete. Note the sense: true means there was an error.
bool xmlFailed(const QXmlStreamReader& xml, const QString& part, QString* error)
{
    if (!xml.hasError())
        return false;
    fail(QCoreApplication::translate("XlsxSourceReader", "The workbook's part %1 is damaged: %2")
             .arg(part, xml.errorString()),
         error);
    return true;
}

// The slash is kept: xl/workbook.xml gives xl/. A name without a slash gives an empty string, the
// package's root.
QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A relationship's target as a part name.
QString resolve(const QString& base, const QString& target)
{
    // A leading slash counts from the package's root, anything else from base. Base xl/ with
    // ../docs/./a.xml becomes docs/a.xml. A .. with nothing left to drop is ignored, so the result
    // can't climb above the root.
    QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : base + target;
    QStringList out;
    for (const QString& seg : path.split(QLatin1Char('/'))) {
        if (seg == QLatin1String(".."))
            out.isEmpty() ? void() : out.removeLast();
        else if (!seg.isEmpty() && seg != QLatin1String("."))
            out << seg;
    }
    return out.join(QLatin1Char('/'));
}

struct Relationship
{
    QString type;
    QString target;
};

// A part need not have relationships, so a missing .rels part is a success that leaves rels as it
// was.
bool readRelationships(Package& zip, const QString& part, QHash<QString, Relationship>* rels,
                       QString* error)
{
    QByteArray bytes;
    if (!zip.has(part))
        return true;
    if (!zip.read(part, &bytes, error))
        return false;
    QXmlStreamReader xml(bytes);
    // For xl/_rels/workbook.xml.rels the inner call gives xl/_rels/; with its slash cut off, the
    // outer call gives xl/, the folder that targets are relative to.
    const QString base = folderOf(folderOf(part).chopped(1)); // beside the _rels folder
    while (!xml.atEnd()) {
        if (!nextToken(xml, part, error))
            return false;
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
            const auto a = xml.attributes();
            const QString mode = a.value(QLatin1String("TargetMode")).toString();
            // An external target lies outside the package and names no part. A sheet that refers
            // to one later finds no relationship and is skipped.
            if (mode.compare(QLatin1String("External"), Qt::CaseInsensitive) == 0)
                continue;
            rels->insert(a.value(QLatin1String("Id")).toString(),
                         {a.value(QLatin1String("Type")).toString(),
                          resolve(base, a.value(QLatin1String("Target")).toString())});
        }
    }
    return !xmlFailed(xml, part, error);
}

// The text of an <si> or <is>: its <t> elements, phonetic runs left out.
QString readRichText(QXmlStreamReader& xml, const QString& part, QString* error, bool* ok)
{
    // The reader must stand on the start element. Its name is copied, as the reader's own view
    // changes with the next token. On success the reader is left on the matching end tag. Text
    // runs are joined: t elements holding Ab and c give Abc.
    const QString end = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        if (!nextToken(xml, part, error)) {
            *ok = false;
            return text;
        }
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    *ok = !xmlFailed(xml, part, error);
    return text;
}

bool isDateFormatCode(const QString& code)
{
    QString plain;
    bool inQuote = false;
    bool inBracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (inQuote) {
            inQuote = c != QLatin1Char('"');
        } else if (inBracket) {
            inBracket = c != QLatin1Char(']');
            // Elapsed time ([h], [mm], [ss]) is a time all the same.
            if (c == QLatin1Char('h') || c == QLatin1Char('H') || c == QLatin1Char('s') ||
                c == QLatin1Char('S'))
                plain += c;
        } else if (c == QLatin1Char('"')) {
            inQuote = true;
        } else if (c == QLatin1Char('[')) {
            inBracket = true;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            // Each of these acts on the character after it (literal, blank of its width, fill), so
            // that one is skipped too: the d in 0_d is no day.
            ++i;
        } else {
            plain += c.toLower();
        }
    }
    // General in any section settles the whole code as a number format, even if another section
    // holds a date letter.
    if (plain.contains(QLatin1String("general")))
        return false;
    for (QChar c : plain)
        if (c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y') ||
            c == QLatin1Char('h') || c == QLatin1Char('s'))
            return true;
    return false;
}

// Used for ids the styles part does not define itself. By these ranges 14 and 22 show dates, 13
// and 49 do not.
bool isBuiltInDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

// For each cell style index: whether its number format shows a date.
bool readStyles(Package& zip, const QString& part, QVector<bool>* dateStyles, QString* error)
{
    // Without styles dateStyles stays empty, and readSheet then takes no number for a date.
    if (part.isEmpty() || !zip.has(part))
        return true;
    QByteArray bytes;
    if (!zip.read(part, &bytes, error))
        return false;
    QXmlStreamReader xml(bytes);
    QHash<int, bool> custom;
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        if (!nextToken(xml, part, error))
            return false;
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("numFmt")) {
                const auto a = xml.attributes();
                // The xf branch below looks formats up as it meets them, so a numFmt counts only
                // if it comes before the xf elements that use it.
                custom.insert(a.value(QLatin1String("numFmtId")).toInt(),
                              isDateFormatCode(a.value(QLatin1String("formatCode")).toString()));
            } else if (xml.name() == QLatin1String("cellXfs")) {
                // xf elements also occur in cellStyleXfs. Taking those in would shift the
                // positions, and a cell's s attribute is an index into the cellXfs list alone. For
                // the same reason each xf here adds an entry, false ones included.
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                dateStyles->push_back(custom.contains(id) ? custom.value(id)
                                                          : isBuiltInDateFormat(id));
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    return !xmlFailed(xml, part, error);
}

bool readSharedStrings(Package& zip, const QString& part, QStringList* strings, QString* error)
{
    if (part.isEmpty() || !zip.has(part))
        return true;
    QByteArray bytes;
    if (!zip.read(part, &bytes, error))
        return false;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (!nextToken(xml, part, error))
            return false;
        // Each si adds exactly one string, even an empty one, because cells refer to strings by
        // position; skipping one would shift all that follow.
        if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
            bool ok = true;
            *strings << readRichText(xml, part, error, &ok);
            if (!ok)
                return false;
        }
    }
    return !xmlFailed(xml, part, error);
}

// "B12" as column 2 and row 12 (1-based); false for anything beyond
// XFD1048576 or malformed.
bool parseCellReference(QStringView ref, int* column, int* row)
{
    qsizetype i = 0;
    int c = 0;
    // Letters count in base 26 with A as 1: AB is 1 * 26 + 2 = 28, and XFD is 24 * 676 + 6 * 26 +
    // 4 = 16384. At most four letters are taken, which keeps c far from overflow.
    while (i < ref.size() && ref[i] >= QLatin1Char('A') && ref[i] <= QLatin1Char('Z') && i < 4) {
        c = c * 26 + (ref[i].unicode() - 'A' + 1);
        ++i;
    }
    if (i == 0 || c > kMaxSheetColumns)
        return false;
    qint64 r = 0;
    const qsizetype digits = i;
    // isDigit also accepts digits of other scripts, hence the ASCII test. At most 8 digits are
    // read, so r can't overflow; a ninth leaves i short of the end and fails below.
    while (i < ref.size() && ref[i].isDigit() && ref[i].unicode() < 128 && i - digits < 8) {
        r = r * 10 + (ref[i].unicode() - '0');
        ++i;
    }
    // A range such as A1:B2 or a lone column letter fails here as well. The outputs are written
    // only after this test, so a refused reference leaves them unchanged.
    if (i != ref.size() || i == digits || r < 1 || r > kMaxSheetRows)
        return false;
    *column = c;
    *row = int(r);
    return true;
}

bool readSheet(Package& zip, const QString& part, const QStringList& strings,
               const QVector<bool>& dateStyles, bool date1904, SheetCells* cells, QString* error)
{
    QByteArray bytes;
    if (!zip.read(part, &bytes, error))
        return false;
    QXmlStreamReader xml(bytes);
    // The current position, counted from 1, with 0 for nothing yet. A row or cell without an r
    // attribute follows on from the last one: after C2, such a cell is D2. A cell's own reference
    // replaces both values, even the row given by the row element around it.
    int row = 0;
    int column = 0;
    while (!xml.atEnd()) {
        if (!nextToken(xml, part, error))
            return false;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            const QStringView r = xml.attributes().value(QLatin1String("r"));
            if (r.isEmpty()) {
                ++row;
            } else {
                bool ok = false;
                const qint64 n = r.toLongLong(&ok);
                if (!ok || n < 1 || n > kMaxSheetRows)
                    return fail(QCoreApplication::translate(
                                    "XlsxSourceReader", "The sheet %1 names a row beyond 1048576.")
                                    .arg(part),
                                error);
                row = int(n);
            }
            // Lets the first cell without a reference land in column 1 of the new row.
            column = 0;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;
        const auto a = xml.attributes();
        const QStringView ref = a.value(QLatin1String("r"));
        if (ref.isEmpty()) {
            ++column;
            // A cell met before any row element counts as being in row 1.
            if (row == 0)
                row = 1;
            if (column > kMaxSheetColumns)
                return fail(QCoreApplication::translate(
                                "XlsxSourceReader", "The sheet %1 has a cell beyond column XFD.")
                                .arg(part),
                            error);
        } else if (!parseCellReference(ref, &column, &row)) {
            return fail(
                QCoreApplication::translate("XlsxSourceReader",
                                            "The sheet %1 has a cell reference beyond XFD1048576.")
                    .arg(part),
                error);
        }
        const QString type = a.value(QLatin1String("t")).toString();
        // A missing s attribute reads as 0, so the cell takes the first style.
        const int style = a.value(QLatin1String("s")).toInt();
        QString value;
        QString inlineText;
        bool hasInline = false;
        // Runs to the cell's closing tag. A formula's f element is not picked up, so a computed
        // cell takes the result stored in v.
        while (!xml.atEnd()) {
            if (!nextToken(xml, part, error))
                return false;
            if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("v")) {
                    value = xml.readElementText(QXmlStreamReader::SkipChildElements);
                } else if (xml.name() == QLatin1String("is")) {
                    bool ok = true;
                    inlineText = readRichText(xml, part, error, &ok);
                    if (!ok)
                        return false;
                    hasInline = true;
                }
            } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
                break;
            }
        }
        // A branch that finds no usable value leaves the cell as constructed, and the test after
        // the branches stores only cells that are not Empty.
        SheetCell cell;
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = value.toInt(&ok);
            // An index outside the string table leaves the cell empty; the rest of the sheet is
            // still read.
            if (ok && index >= 0 && index < strings.size())
                cell = SheetCell::makeText(strings[index]);
        } else if (type == QLatin1String("inlineStr")) {
            if (hasInline)
                cell = SheetCell::makeText(inlineText);
        } else if (type == QLatin1String("str")) {
            cell = SheetCell::makeText(value);
        } else if (type == QLatin1String("b")) {
            if (!value.isEmpty())
                cell = SheetCell::makeBoolean(value.trimmed() == QLatin1String("1"));
        } else if (type == QLatin1String("d")) {
            const QDateTime dt = QDateTime::fromString(value.trimmed(), Qt::ISODate);
            if (dt.isValid())
                cell = SheetCell::makeDate(dt);
        } else if (type == QLatin1String("e")) {
            // An error value reads as empty.
        } else if (!value.isEmpty()) {
            bool ok = false;
            const double n = value.trimmed().toDouble(&ok);
            if (ok && std::isfinite(n)) {
                const bool isDate = style >= 0 && style < dateStyles.size() && dateStyles[style];
                // Dates are stored as serial numbers that only the style tells from plain numbers,
                // counted from the workbook's own start, 1900 or 1904. If the conversion gives no
                // valid date, the number itself is kept.
                const QDateTime dt = isDate ? SerialToDateTime(n, date1904) : QDateTime();
                cell = dt.isValid() ? SheetCell::makeDate(dt) : SheetCell::makeNumber(n);
            }
        }
        if (cell.kind != SheetCell::Empty)
            cells->set(row, column, cell);
    }
    return !xmlFailed(xml, part, error);
}

} // namespace

bool ReadXlsxWorkbook(const QByteArray& bytes, bool hasNames, StagingSink& sink, QString* error)
{
    Package zip(bytes);
    if (!zip.open(error))
        return false;

    QHash<QString, Relationship> packageRels;
    if (!readRelationships(zip, QStringLiteral("_rels/.rels"), &packageRels, error))
        return false;
    // The customary name, used when the package's relationships point to no workbook. Types are
    // matched by their ending because strict and transitional workbooks begin them with different
    // addresses.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    for (const Relationship& r : packageRels)
        if (r.type.endsWith(QLatin1String("/officeDocument")))
            workbookPart = r.target;

    QByteArray workbook;
    if (!zip.read(workbookPart, &workbook, error))
        return false;
    const QString base = folderOf(workbookPart);
    QHash<QString, Relationship> rels;
    if (!readRelationships(zip,
                           base + QStringLiteral("_rels/") + workbookPart.mid(base.size()) +
                               QStringLiteral(".rels"),
                           &rels, error))
        return false;

    struct Sheet
    {
        QString name;
        QString part;
    };
    QVector<Sheet> sheets;
    bool date1904 = false;
    {
        QXmlStreamReader xml(workbook);
        while (!xml.atEnd()) {
            if (!nextToken(xml, workbookPart, error))
                return false;
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("workbookPr")) {
                const QStringView v = xml.attributes().value(QLatin1String("date1904"));
                date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet")) {
                QString id;
                // The relationship id is the id attribute that has a namespace. Its prefix is
                // usually r, but a file may bind another, so the prefix is not tested.
                for (const QXmlStreamAttribute& a : xml.attributes())
                    if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
                        id = a.value().toString();
                const QString name = xml.attributes().value(QLatin1String("name")).toString();
                // An id not found gives an empty Relationship, whose type fails the test below:
                // the sheet is left out without an error.
                const Relationship r = rels.value(id);
                // Chart sheets and dialogs hold no cells.
                if (!name.isEmpty() && r.type.endsWith(QLatin1String("/worksheet")))
                    sheets.push_back({name, r.target});
            }
        }
        if (xmlFailed(xml, workbookPart, error))
            return false;
    }

    QString stylesPart;
    QString stringsPart;
    // Both parts are optional. A name left empty here makes readStyles or readSharedStrings
    // succeed at once with nothing read.
    for (const Relationship& r : rels) {
        if (r.type.endsWith(QLatin1String("/styles")))
            stylesPart = r.target;
        else if (r.type.endsWith(QLatin1String("/sharedStrings")))
            stringsPart = r.target;
    }
    QVector<bool> dateStyles;
    QStringList strings;
    if (!readStyles(zip, stylesPart, &dateStyles, error) ||
        !readSharedStrings(zip, stringsPart, &strings, error))
        return false;

    // Sheets go out in the order the workbook lists them, each staged before the next is read, so
    // only one sheet's cells are held here at a time. When a later sheet fails, the earlier ones
    // have already been staged.
    for (const Sheet& s : sheets) {
        SheetCells cells;
        if (!readSheet(zip, s.part, strings, dateStyles, date1904, &cells, error) ||
            !StageSheet(s.name + QLatin1Char('$'), cells, hasNames, sink, error))
            return false;
    }
    return true;
}

bool XlsxSourceReader::Read(const ConnectionSource& source, StagingSink& sink, QString* error)
{
    QByteArray bytes;
    QString why;
    // This message is passed on as it stands; the one from ReadXlsxWorkbook knows only part names
    // and gets the path below.
    if (!platform::ReadRegularFile(source.file, kMaxPackageBytes, &bytes, &why))
        return fail(why, error);
    if (!ReadXlsxWorkbook(bytes, !source.options.contains(QStringLiteral("HDR=NO")), sink, &why))
        return fail(QStringLiteral("%1: %2").arg(source.file, why), error);
    return true;
}
