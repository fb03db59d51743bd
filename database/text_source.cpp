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

// UTF-16 after its byte-order mark, little- or big-endian. A lone
// surrogate or a last odd byte reads as U+FFFD, its place in damaged.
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
    qsizetype i = 2;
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

// The text of the file: a UTF-8 or UTF-16 byte-order mark names its set
// (as spreadsheets write "Unicode text"), else the character set decides;
// undeclared bytes that look like UTF-8 are UTF-8. damaged receives where
// bytes that are no text of the set stand (as U+FFFD).
QString decodeText(const QByteArray& bytes, int characterSet, bool detectUtf8,
                   QVector<qsizetype>* damaged)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return decodeUtf16(bytes, bytes.startsWith("\xFE\xFF"), damaged);
    if (bytes.startsWith("\xEF\xBB\xBF") || characterSet == 2 ||
        (detectUtf8 && LooksLikeUtf8(bytes)))
        return DecodeUtf8(bytes, damaged);
    if (characterSet == 1)
        return DecodeDataText(bytes, DataCodePage::Oem437);
    return platform::CodePage::decode(bytes);
}

// One record of the file: its fields, the line it starts on (1 = the first)
// and the fields holding damaged bytes.
struct TextRecord
{
    QStringList fields;
    int line = 0;
    QList<qsizetype> damaged;
};

// The records of the text, each a list of fields; blank lines give none. A
// record of more than kMaxTextColumns fields or kMaxTextLineChars characters
// stops the reading: no records, and refusal says which limit. damaged: the
// sorted positions of characters that stand for damaged bytes. A quote never
// closed takes the rest of the text into its field; *openQuote is then the
// line where it opens, else 0.
QVector<TextRecord> splitRecords(const QString& text, QChar delimiter,
                                 const QVector<qsizetype>& damaged, QString* refusal,
                                 int* openQuote)
{
    QVector<TextRecord> records;
    TextRecord record;
    QString field;
    bool fieldDamaged = false;
    bool quoted = false;    // inside a quoted field
    bool fieldStart = true; // nothing of the field read yet
    bool lineHasData = false;
    int quoteLine = 0; // where the open quote stands
    const qsizetype n = text.size();
    // The line of a position, counted on from the last one asked for.
    qsizetype counted = 0;
    int line = 1;
    auto lineAt = [&](qsizetype pos) {
        for (; counted < pos; ++counted) {
            const QChar c = text.at(counted);
            if (c == QLatin1Char('\n') ||
                (c == QLatin1Char('\r') &&
                 (counted + 1 >= n || text.at(counted + 1) != QLatin1Char('\n'))))
                ++line;
        }
        return line;
    };
    auto add = [&](qsizetype i, QChar c) {
        if (c == QChar(QChar::ReplacementCharacter) &&
            std::binary_search(damaged.cbegin(), damaged.cend(), i))
            fieldDamaged = true;
        field += c;
    };
    auto endField = [&] {
        if (fieldDamaged)
            record.damaged << record.fields.size();
        record.fields << field;
        field.clear();
        fieldDamaged = false;
        fieldStart = true;
    };
    auto endRecord = [&] {
        if (lineHasData) {
            endField();
            records << record;
        }
        record = TextRecord();
        field.clear();
        fieldDamaged = false;
        fieldStart = true;
        lineHasData = false;
    };
    qsizetype recordStart = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const bool lineEnd = !quoted && (c == QLatin1Char('\r') || c == QLatin1Char('\n'));
        if ((i - recordStart >= kMaxTextLineChars && !lineEnd) ||
            record.fields.size() >= kMaxTextColumns) {
            *refusal = i - recordStart >= kMaxTextLineChars
                           ? QCoreApplication::translate("TextSourceReader",
                                                         "a line is longer than 16 MiB.")
                           : QCoreApplication::translate("TextSourceReader",
                                                         "a line has more than %1 fields.")
                                 .arg(kMaxTextColumns);
            return {};
        }
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                add(i, c);
            }
            continue;
        }
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRecord();
            recordStart = i + 1;
            continue;
        }
        if (!lineHasData)
            record.line = lineAt(i);
        lineHasData = true;
        if (c == delimiter) {
            endField();
        } else if (c == QLatin1Char('"') && fieldStart) {
            quoted = true;
            quoteLine = lineAt(i);
            fieldStart = false;
        } else {
            add(i, c);
            fieldStart = false;
        }
    }
    if (record.fields.size() >= kMaxTextColumns) {
        *refusal =
            QCoreApplication::translate("TextSourceReader", "a line has more than %1 fields.")
                .arg(kMaxTextColumns);
        return {};
    }
    *openQuote = quoted ? quoteLine : 0;
    endRecord();
    return records;
}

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
// being read as it is.
QChar otherDelimiter(const QVector<TextRecord>& records, QChar declared)
{
    if (records.size() < 2)
        return QChar();
    for (const TextRecord& r : records)
        if (r.fields.size() != 1)
            return QChar();
    for (const char candidate : {';', ',', '\t', '|'}) {
        const QChar c = QLatin1Char(candidate);
        if (c == declared)
            continue;
        const qsizetype count = records.first().fields.first().count(c);
        if (count == 0)
            continue;
        bool same = true;
        for (int r = 1; r < records.size() && r < kScanRows + 1 && same; ++r)
            same = records[r].fields.first().count(c) == count;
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

// The first record holding a value past the first width fields (a delimiter
// in an unquoted value shifts the rest of its line); nullptr when none does.
// Empty fields past the end, as some programs write, are no values.
const TextRecord* widerRecord(const QVector<TextRecord>& records, qsizetype width)
{
    for (const TextRecord& r : records)
        for (qsizetype i = width; i < r.fields.size(); ++i)
            if (!r.fields[i].trimmed().isEmpty())
                return &r;
    return nullptr;
}

// Whether a date or time prints as the value it was read from, so that a
// column of them can be a DateTime column.
bool datePrintsAsWritten(const QString& value, const QDateTime& read)
{
    static const FieldTypeInfo kDateTime = FieldTypeOfDeclared(QStringLiteral("DateTime"));
    return CDatabaseLink::FormatVariant(StagedDateTime(read), kDateTime) == value;
}

// Why the records cannot be told into their fields as the file has them: a
// quote opened on line openQuote (0: none) and never closed, or a record with
// a value past the header's fields (without a header, the first record's);
// empty when they can.
QString recordsRefusal(const QVector<TextRecord>& records, const TextRecord* header, int openQuote)
{
    if (openQuote > 0)
        return QCoreApplication::translate("TextSourceReader",
                                           "the quote opened on line %1 is never closed")
            .arg(openQuote);
    if (header ? header->fields.isEmpty() : records.isEmpty())
        return {};
    const TextRecord* wide =
        widerRecord(records, header ? header->fields.size() : records.first().fields.size());
    if (!wide)
        return {};
    return (header ? QCoreApplication::translate(
                         "TextSourceReader",
                         "line %1 has more fields than the header: a value holding the delimiter "
                         "must be in quotes")
                   : QCoreApplication::translate(
                         "TextSourceReader",
                         "line %1 has more fields than the first line: a value holding the "
                         "delimiter must be in quotes"))
        .arg(wide->line);
}

// The columns of a file without declared ones: the header's names, else (or
// where empty or given twice) F1, F2, ..., each typed from the first
// kScanRows records and read from its own field.
void guessColumns(const QStringList& header, const QVector<TextRecord>& records,
                  QVector<StagedColumn>* columns, QVector<qsizetype>* fieldOf)
{
    qsizetype count = header.size();
    for (const TextRecord& r : records)
        count = std::max(count, r.fields.size());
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
                       StagingSink& sink, QString* error, const QString& file)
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
    QString refusal;
    QVector<qsizetype> damaged;
    int openQuote = 0;
    QVector<TextRecord> records =
        splitRecords(decodeText(bytes, format.characterSet, format.detectUtf8, &damaged), delimiter,
                     damaged, &refusal, &openQuote);
    if (!refusal.isEmpty())
        return fail(QCoreApplication::translate("TextSourceReader", "%1 is refused: %2")
                        .arg(named, refusal),
                    error);
    SourceNotes& notes = sink.notes;
    notes = SourceNotes();
    // Lines of one field that all hold another delimiter as often: the file
    // is separated by that one, and read with this one it gives no fields.
    // Read all the same (the connection wizard connects before its format
    // page); a print refuses it.
    if (const QChar other = otherDelimiter(records, delimiter); !other.isNull())
        notes.delimiterMismatch =
            QCoreApplication::translate("TextSourceReader",
                                        "the file is separated by %1, the label reads %2")
                .arg(delimiterName(other), delimiterName(delimiter));
    for (const TextRecord& r : records)
        if (!r.damaged.isEmpty()) {
            notes.firstDamagedLine = r.line;
            break;
        }

    TextRecord header;
    if (format.header && !records.isEmpty())
        header = records.takeFirst();
    // A name is a column of the staged table: NUL cannot stand in one.
    for (const QString& name : std::as_const(header.fields))
        if (name.contains(QChar(0)))
            return fail(QCoreApplication::translate("TextSourceReader",
                                                    "%1 is refused: its header holds a NUL byte.")
                            .arg(named),
                        error);
    // Read all the same, as above; a print refuses them.
    notes.recordsRefusal = recordsRefusal(records, format.header ? &header : nullptr, openQuote);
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
        guessColumns(header.fields, records, &columns, &fieldOf);
    }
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
    for (const TextRecord& r : std::as_const(records)) {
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
        if (!sink.AddRow(row, error))
            return false;
    }
    return true;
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
