#include "text_source.h"

#include "code_pages.h"
#include "database_link.h"
#include "field_types.h"
#include "schema_ini.h"

#include "platform/codepage.h"
#include "platform/regular_file.h"
#include "reader_error.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

// A text source is read whole; larger files are refused.
constexpr qint64 kMaxTextFileBytes = qint64(1) << 30;
constexpr int kScanRows = 25;
// The staging database's limit on a table's columns.
constexpr int kMaxTextColumns = 2000;
// Characters of one record, before its fields are kept.
constexpr qsizetype kMaxTextLineChars = qsizetype(16) << 20;

using reader_error::fail;

bool parseBit(const QString& t, bool* value)
{
    static const char* const kTrue[] = {"true", "yes", "on", "1", "-1", "t", "y"};
    static const char* const kFalse[] = {"false", "no", "off", "0", "f", "n"};
    for (const char* w : kTrue)
        if (t.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) {
            *value = true;
            return true;
        }
    for (const char* w : kFalse)
        if (t.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) {
            *value = false;
            return true;
        }
    return false;
}

bool parseInteger(const QString& t, qlonglong low, qlonglong high, qlonglong* value)
{
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok || v < low || v > high)
        return false;
    *value = v;
    return true;
}

bool parseDouble(const QString& t, double* value)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

QDate parseDate(const QString& t)
{
    // The common ISO form without a format parser.
    if (t.size() == 10 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-')) {
        int parts[3] = {0, 0, 0};
        const int starts[3] = {0, 5, 8};
        const int lengths[3] = {4, 2, 2};
        bool digits = true;
        for (int p = 0; p < 3 && digits; ++p)
            for (int k = starts[p]; k < starts[p] + lengths[p]; ++k) {
                const char16_t c = t[k].unicode();
                digits = digits && c >= '0' && c <= '9';
                parts[p] = parts[p] * 10 + (c - '0');
            }
        if (digits)
            return QDate(parts[0], parts[1], parts[2]);
    }
    static const char* const kFormats[] = {"yyyy-MM-dd", "yyyy/MM/dd", "yyyy-M-d",
                                           "d.M.yyyy",   "M/d/yyyy",   "d.M.yy"};
    for (const char* f : kFormats) {
        const QDate d = QDate::fromString(t, QLatin1String(f));
        if (d.isValid())
            return d;
    }
    return QDate();
}

QTime parseTime(const QString& t)
{
    static const char* const kFormats[] = {"H:mm:ss", "H:mm", "H:mm:ss.zzz"};
    for (const char* f : kFormats) {
        const QTime v = QTime::fromString(t, QLatin1String(f));
        if (v.isValid())
            return v;
    }
    return QTime();
}

bool parseDateTime(const QString& t, QDateTime* value)
{
    qsizetype split = t.indexOf(QLatin1Char(' '));
    if (split < 0)
        split = t.indexOf(QLatin1Char('T'));
    const QDate date = parseDate(split < 0 ? t : t.left(split));
    if (date.isValid()) {
        QTime time(0, 0);
        if (split >= 0) {
            time = parseTime(t.mid(split + 1).trimmed());
            if (!time.isValid())
                return false;
        }
        *value = QDateTime(date, time);
        return true;
    }
    // A time alone lies on the day the drivers count from.
    const QTime time = parseTime(t);
    if (!time.isValid())
        return false;
    *value = QDateTime(QDate(1899, 12, 30), time);
    return true;
}

// Whether a value reads back unchanged once it is a number: an optional
// minus, digits without a leading zero, and at most six decimals without a
// trailing zero, 15 digits in all. Leading zeros, a plus sign, spaces,
// exponents and longer numbers are lost in a number and keep a column text.
bool keptAsNumber(const QString& value)
{
    const qsizetype n = value.size();
    qsizetype i = value.startsWith(QLatin1Char('-')) ? 1 : 0;
    const qsizetype start = i;
    int digits = 0;
    while (i < n && value[i].isDigit() && value[i].unicode() < 0x80) {
        ++i;
        ++digits;
    }
    const qsizetype whole = i - start;
    if (whole == 0 || (whole > 1 && value[start] == QLatin1Char('0')))
        return false;
    bool zero = whole == 1 && value[start] == QLatin1Char('0');
    if (i < n && value[i] == QLatin1Char('.')) {
        ++i;
        const qsizetype fraction = i;
        while (i < n && value[i].isDigit() && value[i].unicode() < 0x80) {
            zero = zero && value[i] == QLatin1Char('0');
            ++i;
            ++digits;
        }
        if (i == fraction || i - fraction > 6 || value[i - 1] == QLatin1Char('0'))
            return false;
    }
    // "-0" prints as 0.
    return i == n && digits <= 15 && !(zero && start == 1);
}

// UTF-16 units, little- or big-endian (the byte-order mark already left
// out). A lone surrogate or a last odd byte reads as U+FFFD, its place in
// damaged.
QString decodeUtf16(const QByteArray& bytes, bool bigEndian, QVector<qsizetype>* damaged)
{
    QString out;
    out.reserve(bytes.size() / 2);
    auto unit = [&](qsizetype i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return char16_t(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    auto bad = [&] {
        damaged->push_back(out.size());
        out += QChar(QChar::ReplacementCharacter);
    };
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    for (; i + 1 < n; i += 2) {
        const char16_t u = unit(i);
        if (QChar::isHighSurrogate(u) && i + 3 < n && QChar::isLowSurrogate(unit(i + 2))) {
            out += QChar(u);
            out += QChar(unit(i + 2));
            i += 2;
        } else if (QChar::isSurrogate(u)) {
            bad();
        } else {
            out += QChar(u);
        }
    }
    if (i < n)
        bad();
    return out;
}

// How the file's bytes become text: a UTF-8 or UTF-16 byte-order mark names
// its set (as spreadsheets write "Unicode text"), else the character set
// decides; undeclared bytes that look like UTF-8 are UTF-8.
enum class TextEncoding
{
    Utf16LittleEndian,
    Utf16BigEndian,
    Utf8,
    Oem437,
    CodePage,
};

TextEncoding textEncodingOf(const QByteArray& bytes, int characterSet, bool detectUtf8)
{
    if (bytes.startsWith("\xFF\xFE"))
        return TextEncoding::Utf16LittleEndian;
    if (bytes.startsWith("\xFE\xFF"))
        return TextEncoding::Utf16BigEndian;
    if (bytes.startsWith("\xEF\xBB\xBF") || characterSet == 2 ||
        (detectUtf8 && LooksLikeUtf8(bytes)))
        return TextEncoding::Utf8;
    if (characterSet == 1)
        return TextEncoding::Oem437;
    return TextEncoding::CodePage;
}

// The file's text in pieces of about chunkBytes bytes each, cut where the
// pieces decode to the same text as the whole: UTF-16 after any unit but a
// high surrogate, the byte sets after a line break (no byte of a character
// in the single- and double-byte sets), so no character is ever cut. A code
// page of another kind is decoded whole. piece receives each one with the
// places of its characters standing for damaged bytes, and whether it is
// the last; false from it stops.
template <typename Piece>
bool forEachTextPiece(const QByteArray& bytes, TextEncoding encoding, qsizetype chunkBytes,
                      Piece piece)
{
    const qsizetype n = bytes.size();
    const bool utf16 =
        encoding == TextEncoding::Utf16LittleEndian || encoding == TextEncoding::Utf16BigEndian;
    // QStringDecoder may keep state across a line break: its code pages go whole.
    const bool whole =
        encoding == TextEncoding::CodePage &&
        platform::CodePage::name().compare(QLatin1String("windows-1252"), Qt::CaseInsensitive) != 0;
    const qsizetype step = std::max<qsizetype>(chunkBytes, 2);
    auto isBreak = [&](qsizetype i) { return bytes[i] == '\n' || bytes[i] == '\r'; };
    auto highSurrogateBefore = [&](qsizetype end) {
        const auto a = static_cast<unsigned char>(bytes[end - 2]);
        const auto b = static_cast<unsigned char>(bytes[end - 1]);
        const char16_t u = encoding == TextEncoding::Utf16BigEndian ? (a << 8) | b : (b << 8) | a;
        return QChar::isHighSurrogate(u);
    };
    qsizetype start = utf16 ? 2 : 0;
    do {
        qsizetype end = whole || n - start <= step ? n : start + step;
        if (end < n && utf16) {
            end -= (end - start) % 2;
            while (end < n && highSurrogateBefore(end))
                end = std::min(end + 2, n);
        } else if (end < n) {
            qsizetype cut = end - 1;
            while (cut >= start && !isBreak(cut))
                --cut;
            if (cut < start)
                for (cut = end; cut < n && !isBreak(cut); ++cut) {
                }
            end = std::min(cut + 1, n);
        }
        // A piece after the first is decoded from the line break before it, so
        // that its first bytes read as they do within the file (a UTF-8
        // byte-order mark there is a character, not a mark); the break is
        // then dropped.
        const qsizetype from = utf16 || start == 0 ? start : start - 1;
        const QByteArray slice = QByteArray::fromRawData(bytes.constData() + from, end - from);
        QVector<qsizetype> damaged;
        QString text;
        switch (encoding) {
        case TextEncoding::Utf16LittleEndian:
        case TextEncoding::Utf16BigEndian:
            text = decodeUtf16(slice, encoding == TextEncoding::Utf16BigEndian, &damaged);
            break;
        case TextEncoding::Utf8:
            text = DecodeUtf8(slice, &damaged);
            break;
        case TextEncoding::Oem437:
            text = DecodeDataText(slice, DataCodePage::Oem437);
            break;
        case TextEncoding::CodePage:
            text = platform::CodePage::decode(slice);
            break;
        }
        if (from < start) {
            text.remove(0, 1);
            for (qsizetype& d : damaged)
                --d;
        }
        if (!piece(text, damaged, end >= n))
            return false;
        start = end;
    } while (start < n);
    return true;
}

// One record of the file: its fields, the line it starts on (1 = the first)
// and the fields holding damaged bytes.
struct TextRecord
{
    QStringList fields;
    int line = 0;
    QList<qsizetype> damaged;
};

// Splits the text into records as its pieces arrive, each a list of fields;
// blank lines give none. A record of more than kMaxTextColumns fields or
// kMaxTextLineChars characters stops the reading, refusal saying which limit.
// A quote never closed takes the rest of the text into its field; openQuote
// is then the line where it opens, else 0.
class TextRecordSplitter
{
public:
    // record receives each record as it ends; false from it stops.
    TextRecordSplitter(QChar delimiter, std::function<bool(const TextRecord&)> record)
        : m_delimiter(delimiter), m_deliver(std::move(record))
    {
    }

    // The next piece of the text; damaged: the sorted places in it of the
    // characters that stand for damaged bytes; last: the text ends with it.
    // False when refused or stopped.
    bool Feed(const QString& piece, const QVector<qsizetype>& damaged, bool last)
    {
        // A quote or CR at a piece's end waits for the character after it.
        const QString text = m_carry.isEmpty() ? piece : m_carry + piece;
        const qsizetype shift = m_carry.size();
        m_carry.clear();
        const qsizetype n = text.size();
        auto isDamaged = [&](qsizetype i) {
            return std::binary_search(damaged.cbegin(), damaged.cend(), i - shift);
        };
        auto add = [&](qsizetype i, QChar c) {
            if (c == QChar(QChar::ReplacementCharacter) && i >= shift && isDamaged(i))
                m_fieldDamaged = true;
            m_field += c;
        };
        const QChar cr = QLatin1Char('\r');
        const QChar lf = QLatin1Char('\n');
        const QChar quote = QLatin1Char('"');
        qsizetype i = 0;
        for (; i < n; ++i) {
            const QChar c = text.at(i);
            if (i + 1 == n && !last && (c == cr || (m_quoted && c == quote))) {
                m_carry = c;
                break;
            }
            const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
            const qsizetype pos = m_base + i;
            const bool lineEnd = !m_quoted && (c == cr || c == lf);
            if ((pos - m_recordStart >= kMaxTextLineChars && !lineEnd) ||
                m_record.fields.size() >= kMaxTextColumns) {
                refusal = pos - m_recordStart >= kMaxTextLineChars
                              ? QCoreApplication::translate("TextSourceReader",
                                                            "a line is longer than 16 MiB.")
                              : QCoreApplication::translate("TextSourceReader",
                                                            "a line has more than %1 fields.")
                                    .arg(kMaxTextColumns);
                return false;
            }
            if (m_quoted) {
                if (c == quote) {
                    if (next == quote) {
                        m_field += c;
                        ++i;
                    } else {
                        m_quoted = false;
                    }
                } else {
                    add(i, c);
                    if (c == lf || (c == cr && next != lf))
                        ++m_line;
                }
                continue;
            }
            if (lineEnd) {
                if (c == cr && next == lf)
                    ++i;
                ++m_line;
                if (!endRecord())
                    return false;
                m_recordStart = m_base + i + 1;
                continue;
            }
            if (!m_lineHasData)
                m_record.line = m_line;
            m_lineHasData = true;
            if (c == m_delimiter) {
                endField();
            } else if (c == quote && m_fieldStart) {
                m_quoted = true;
                m_quoteLine = m_line;
                m_fieldStart = false;
            } else {
                add(i, c);
                m_fieldStart = false;
            }
        }
        m_base += i;
        if (!last)
            return true;
        if (m_record.fields.size() >= kMaxTextColumns) {
            refusal =
                QCoreApplication::translate("TextSourceReader", "a line has more than %1 fields.")
                    .arg(kMaxTextColumns);
            return false;
        }
        openQuote = m_quoted ? m_quoteLine : 0;
        return endRecord();
    }

    QString refusal;
    int openQuote = 0;

private:
    void endField()
    {
        if (m_fieldDamaged)
            m_record.damaged << m_record.fields.size();
        m_record.fields << m_field;
        m_field.clear();
        m_fieldDamaged = false;
        m_fieldStart = true;
    }

    bool endRecord()
    {
        bool go = true;
        if (m_lineHasData) {
            endField();
            go = m_deliver(m_record);
        }
        m_record = TextRecord();
        m_field.clear();
        m_fieldDamaged = false;
        m_fieldStart = true;
        m_lineHasData = false;
        return go;
    }

    QChar m_delimiter;
    std::function<bool(const TextRecord&)> m_deliver;
    TextRecord m_record;
    QString m_field;
    QString m_carry;
    bool m_fieldDamaged = false;
    bool m_quoted = false;    // inside a quoted field
    bool m_fieldStart = true; // nothing of the field read yet
    bool m_lineHasData = false;
    int m_quoteLine = 0;  // where the open quote stands
    int m_line = 1;       // the line of the character being read
    qsizetype m_base = 0; // the text's place of the piece's first character
    qsizetype m_recordStart = 0;
};

// A delimiter as the user reads it.
QString delimiterName(QChar c)
{
    if (c == QLatin1Char('\t'))
        return QCoreApplication::translate("TextSourceReader", "tabs");
    if (c == QLatin1Char(' '))
        return QCoreApplication::translate("TextSourceReader", "spaces");
    return QStringLiteral("'%1'").arg(c);
}

// When every record read as one field and every one of them holds the same
// number of one other delimiter, that delimiter; else a null character. A
// file of one column whose values hold the character now and then keeps
// being read as it is. leading: the first records (kScanRows + 1 at most);
// total: how many there are; oneFieldEach: whether each is one field.
QChar otherDelimiter(const QVector<TextRecord>& leading, qsizetype total, bool oneFieldEach,
                     QChar declared)
{
    if (total < 2 || !oneFieldEach)
        return QChar();
    for (const char candidate : {';', ',', '\t', '|'}) {
        const QChar c = QLatin1Char(candidate);
        if (c == declared)
            continue;
        const qsizetype count = leading.first().fields.first().count(c);
        if (count == 0)
            continue;
        bool same = true;
        for (int r = 1; r < leading.size() && r < kScanRows + 1 && same; ++r)
            same = leading[r].fields.first().count(c) == count;
        if (same)
            return c;
    }
    return QChar();
}

// Whether every declared name is a field of the header (letter case
// ignored, each once); *at then gives each declared column's field.
bool headerHoldsNames(const QStringList& header, const QVector<StagedColumn>& declared,
                      QVector<qsizetype>* at)
{
    QVector<qsizetype> found;
    for (const StagedColumn& c : declared) {
        qsizetype index = -1;
        for (qsizetype i = 0; i < header.size(); ++i) {
            if (header[i].trimmed().compare(c.name, Qt::CaseInsensitive) != 0)
                continue;
            if (index >= 0)
                return false; // a name given twice says nothing
            index = i;
        }
        if (index < 0)
            return false;
        found << index;
    }
    *at = found;
    return true;
}

// The field of the file each declared column is read from (-1: none), with
// a header row: a header holding the declared names is read by name; one
// that names them otherwise stays positional, the declared names winning. A
// header that ends before the declared columns lacks those past its end, or,
// when it names only declared columns, those it does not name; missing
// receives the names of the columns it lacks.
QVector<qsizetype> declaredFieldsOfHeader(const QStringList& header,
                                          const QVector<StagedColumn>& columns,
                                          QStringList* missing)
{
    QVector<qsizetype> fieldOf;
    for (qsizetype i = 0; i < columns.size(); ++i)
        fieldOf << i;
    QVector<qsizetype> at;
    if (headerHoldsNames(header, columns, &at))
        return at;
    if (header.size() >= columns.size())
        return fieldOf;
    QVector<StagedColumn> named;
    for (const QString& h : header)
        named.push_back({h.trimmed(), QString()});
    QStringList declared;
    for (const StagedColumn& c : columns)
        declared << c.name;
    QVector<qsizetype> inDeclared;
    if (headerHoldsNames(declared, named, &inDeclared)) {
        fieldOf.fill(-1);
        for (qsizetype h = 0; h < inDeclared.size(); ++h)
            fieldOf[inDeclared[h]] = h;
        for (qsizetype i = 0; i < columns.size(); ++i)
            if (fieldOf[i] < 0)
                *missing << columns[i].name;
    } else {
        for (qsizetype i = header.size(); i < columns.size(); ++i)
            *missing << columns[i].name;
    }
    return fieldOf;
}

// Whether a record holds a value past the first width fields (a delimiter in
// an unquoted value shifts the rest of its line). Empty fields past the end,
// as some programs write, are no values.
bool holdsValuePast(const TextRecord& r, qsizetype width)
{
    for (qsizetype i = width; i < r.fields.size(); ++i)
        if (!r.fields[i].trimmed().isEmpty())
            return true;
    return false;
}

// Whether a date or time prints as the value it was read from, so that a
// column of them can be a DateTime column.
bool datePrintsAsWritten(const QString& value, const QDateTime& read)
{
    static const FieldTypeInfo kDateTime = FieldTypeOfDeclared(QStringLiteral("DateTime"));
    return CDatabaseLink::FormatVariant(StagedDateTime(read), kDateTime) == value;
}

// Why the records cannot be told into their fields as the file has them: a
// quote opened on line openQuote (0: none) and never closed, or a record on
// line widerLine (0: none) with a value past the header's fields (without a
// header, the first record's); empty when they can.
QString recordsRefusal(int widerLine, bool header, int openQuote)
{
    if (openQuote > 0)
        return QCoreApplication::translate("TextSourceReader",
                                           "the quote opened on line %1 is never closed")
            .arg(openQuote);
    if (widerLine == 0)
        return {};
    return (header ? QCoreApplication::translate(
                         "TextSourceReader",
                         "line %1 has more fields than the header: a value holding the delimiter "
                         "must be in quotes")
                   : QCoreApplication::translate(
                         "TextSourceReader",
                         "line %1 has more fields than the first line: a value holding the "
                         "delimiter must be in quotes"))
        .arg(widerLine);
}

// The columns of a file without declared ones: the header's names, else (or
// where empty or given twice) F1, F2, ..., count of them, each typed from
// the sample records (the first kScanRows) and read from its own field.
void guessColumns(const QStringList& header, qsizetype count, const QVector<TextRecord>& records,
                  QVector<StagedColumn>* columns, QVector<qsizetype>* fieldOf)
{
    count = std::max(count, header.size());
    QSet<QString> used;
    for (qsizetype i = 0; i < count; ++i) {
        QString name = i < header.size() ? header[i].trimmed() : QString();
        const QString fallback = QStringLiteral("F%1").arg(i + 1);
        if (name.isEmpty() || used.contains(name.toLower()))
            name = fallback;
        // A header name equal to a later F<n> keeps both apart.
        while (used.contains(name.toLower()))
            name += QLatin1Char('_');
        used.insert(name.toLower());
        QStringList sample;
        for (int r = 0; r < records.size() && r < kScanRows; ++r)
            sample << records[r].fields.value(i);
        columns->push_back({name, GuessTextType(sample)});
        *fieldOf << i;
    }
}

} // namespace

QString StagedDateTime(const QDateTime& value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QVariant ConvertTextValue(const QString& text, const QString& typeWord)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QVariant();
    auto is = [&typeWord](const char* word) {
        return typeWord.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    if (typeWord.isEmpty() || is("text") || is("memo"))
        return text;
    if (is("bit")) {
        bool b = false;
        return parseBit(t, &b) ? QVariant(b) : QVariant();
    }
    qlonglong v = 0;
    if (is("byte"))
        return parseInteger(t, 0, 255, &v) ? QVariant(v) : QVariant();
    if (is("short"))
        return parseInteger(t, -32768, 32767, &v) ? QVariant(v) : QVariant();
    if (is("long"))
        return parseInteger(t, std::numeric_limits<qint32>::min(),
                            std::numeric_limits<qint32>::max(), &v)
                   ? QVariant(v)
                   : QVariant();
    double d = 0;
    if (is("currency") || is("double"))
        return parseDouble(t, &d) ? QVariant(d) : QVariant();
    if (is("single"))
        return parseDouble(t, &d) && std::abs(d) <= std::numeric_limits<float>::max()
                   ? QVariant(double(float(d)))
                   : QVariant();
    if (is("datetime")) {
        QDateTime dt;
        return parseDateTime(t, &dt) ? QVariant(StagedDateTime(dt)) : QVariant();
    }
    return text;
}

QString GuessTextType(const QStringList& values)
{
    bool isLong = true;
    bool isDouble = true;
    bool isDate = true;
    bool any = false;
    for (const QString& value : values) {
        const QString t = value.trimmed();
        if (t.isEmpty())
            continue;
        any = true;
        qlonglong v = 0;
        double d = 0;
        QDateTime dt;
        // A number is offered only where it prints the value as written.
        const bool kept = keptAsNumber(value);
        isLong = isLong && kept &&
                 parseInteger(t, std::numeric_limits<qint32>::min(),
                              std::numeric_limits<qint32>::max(), &v);
        isDouble = isDouble && kept && parseDouble(t, &d);
        // A date is offered only where it prints as written too: a day-first
        // date must not be read month first, nor any be written otherwise.
        isDate = isDate && parseDateTime(t, &dt) && datePrintsAsWritten(value, dt);
    }
    if (!any)
        return QStringLiteral("Text");
    if (isLong)
        return QStringLiteral("Long");
    if (isDouble)
        return QStringLiteral("Double");
    if (isDate)
        return QStringLiteral("DateTime");
    return QStringLiteral("Text");
}

bool ReadDelimitedText(const QByteArray& bytes, const TextFileFormat& format, const QString& table,
                       StagingSink& sink, QString* error, const QString& file, qsizetype chunkBytes)
{
    const QString& named = file.isEmpty() ? table : file;
    const QString delimiterText =
        format.characterSet == 1
            ? DecodeDataText(QByteArray(1, format.delimiter), DataCodePage::Oem437)
            : platform::CodePage::decode(QByteArray(1, format.delimiter));
    const QChar delimiter = delimiterText.size() == 1 ? delimiterText.at(0) : QChar();
    if (delimiter.isNull() || delimiter == QLatin1Char('"') || delimiter == QLatin1Char('\r') ||
        delimiter == QLatin1Char('\n'))
        return fail(QCoreApplication::translate("TextSourceReader",
                                                "%1: the delimiter cannot separate fields.")
                        .arg(named),
                    error);
    const TextEncoding encoding = textEncodingOf(bytes, format.characterSet, format.detectUtf8);

    // The first reading sees every record and keeps only what the columns,
    // the notes and the refusals need; the second stages the rows. Neither
    // holds the whole text nor all records.
    qsizetype total = 0;
    bool oneFieldEach = true;
    QVector<TextRecord> leading; // the first kScanRows + 1 records
    int firstDamagedLine = 0;
    int widerLine = 0;
    qsizetype width = 0;      // the fields of the header, else of the first record
    qsizetype mostFields = 0; // of a record after the header
    TextRecordSplitter scan(delimiter, [&](const TextRecord& r) {
        const bool isHeader = format.header && total == 0;
        if (total == 0)
            width = r.fields.size();
        ++total;
        oneFieldEach = oneFieldEach && r.fields.size() == 1;
        if (leading.size() < kScanRows + 1)
            leading << r;
        if (firstDamagedLine == 0 && !r.damaged.isEmpty())
            firstDamagedLine = r.line;
        if (!isHeader) {
            mostFields = std::max(mostFields, r.fields.size());
            if (widerLine == 0 && holdsValuePast(r, width))
                widerLine = r.line;
        }
        return true;
    });
    forEachTextPiece(bytes, encoding, chunkBytes,
                     [&](const QString& text, const QVector<qsizetype>& damaged, bool last) {
                         return scan.Feed(text, damaged, last);
                     });
    if (!scan.refusal.isEmpty())
        return fail(QCoreApplication::translate("TextSourceReader", "%1 is refused: %2")
                        .arg(named, scan.refusal),
                    error);
    SourceNotes& notes = sink.notes;
    notes = SourceNotes();
    // Lines of one field that all hold another delimiter as often: the file
    // is separated by that one, and read with this one it gives no fields.
    // Read all the same (the connection wizard connects before its format
    // page); a print refuses it.
    if (const QChar other = otherDelimiter(leading, total, oneFieldEach, delimiter);
        !other.isNull())
        notes.delimiterMismatch =
            QCoreApplication::translate("TextSourceReader",
                                        "the file is separated by %1, the label reads %2")
                .arg(delimiterName(other), delimiterName(delimiter));
    notes.firstDamagedLine = firstDamagedLine;

    TextRecord header;
    if (format.header && !leading.isEmpty())
        header = leading.takeFirst();
    // A name is a column of the staged table: NUL cannot stand in one.
    for (const QString& name : std::as_const(header.fields))
        if (name.contains(QChar(0)))
            return fail(QCoreApplication::translate("TextSourceReader",
                                                    "%1 is refused: its header holds a NUL byte.")
                            .arg(named),
                        error);
    // Read all the same, as above; a print refuses them.
    notes.recordsRefusal = recordsRefusal(widerLine, format.header, scan.openQuote);
    QVector<StagedColumn> columns;
    // The field each column is read from; -1 for none.
    QVector<qsizetype> fieldOf;
    if (!format.columns.isEmpty()) {
        for (const auto& c : format.columns)
            columns.push_back({c.first, c.second});
        for (qsizetype i = 0; i < columns.size(); ++i)
            fieldOf << i;
        if (format.header && !header.fields.isEmpty())
            fieldOf = declaredFieldsOfHeader(header.fields, columns, &notes.missingColumns);
    } else {
        guessColumns(header.fields, mostFields, leading, &columns, &fieldOf);
    }
    leading.clear();
    if (columns.isEmpty())
        return fail(
            QCoreApplication::translate("TextSourceReader", "%1 holds no columns.").arg(named),
            error);
    if (columns.size() > kMaxTextColumns)
        return fail(QCoreApplication::translate("TextSourceReader",
                                                "%1 is refused: a line has more than %2 fields.")
                        .arg(named)
                        .arg(kMaxTextColumns),
                    error);
    if (!sink.BeginTable(table, columns, error))
        return false;
    QVariantList row;
    bool skipHeader = format.header;
    TextRecordSplitter stage(delimiter, [&](const TextRecord& r) {
        if (skipHeader) {
            skipHeader = false;
            return true;
        }
        row.clear();
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const qsizetype field = fieldOf[i];
            row << (field < 0 ? QVariant()
                              : ConvertTextValue(r.fields.value(field), columns[i].type));
            if (field >= 0 && r.damaged.contains(field)) {
                const auto known = std::find_if(
                    notes.damagedColumns.cbegin(), notes.damagedColumns.cend(),
                    [&](const QPair<QString, int>& d) { return d.first == columns[i].name; });
                if (known == notes.damagedColumns.cend())
                    notes.damagedColumns.push_back({columns[i].name, r.line});
            }
        }
        return sink.AddRow(row, error);
    });
    return forEachTextPiece(bytes, encoding, chunkBytes,
                            [&](const QString& text, const QVector<qsizetype>& damaged, bool last) {
                                return stage.Feed(text, damaged, last);
                            });
}

bool TextSourceReader::Read(const ConnectionSource& source, StagingSink& sink, QString* error)
{
    QByteArray bytes;
    QString why;
    if (!platform::ReadRegularFile(source.file, kMaxTextFileBytes, &bytes, &why))
        return fail(why, error);
    // A link that declares no columns reads those its SCHEMA.INI section
    // declares, as the text driver would.
    TextFileFormat format = source.text;
    if (format.columns.isEmpty())
        format.columns = SchemaIniColumns(source.file);
    return ReadDelimitedText(bytes, format, source.table, sink, error, source.file);
}
