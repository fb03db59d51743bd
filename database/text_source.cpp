#include "text_source.h"

#include "code_pages.h"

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

QString decodeText(const QByteArray& bytes, int characterSet, bool detectUtf8)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (characterSet == 2 || (detectUtf8 && LooksLikeUtf8(bytes)))
        return QString::fromUtf8(bytes);
    if (characterSet == 1)
        return DecodeDataText(bytes, DataCodePage::Oem437);
    return platform::CodePage::decode(bytes);
}

// The records of the text, each a list of fields; blank lines give none. A
// record of more than kMaxTextColumns fields or kMaxTextLineChars characters
// stops the reading: no records, and refusal says which limit.
QVector<QStringList> splitRecords(const QString& text, QChar delimiter, QString* refusal)
{
    QVector<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;    // inside a quoted field
    bool fieldStart = true; // nothing of the field read yet
    bool lineHasData = false;
    const qsizetype n = text.size();
    auto endField = [&] {
        record << field;
        field.clear();
        fieldStart = true;
    };
    auto endRecord = [&] {
        if (lineHasData) {
            endField();
            records << record;
        }
        record.clear();
        field.clear();
        fieldStart = true;
        lineHasData = false;
    };
    qsizetype recordStart = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const bool lineEnd = !quoted && (c == QLatin1Char('\r') || c == QLatin1Char('\n'));
        if ((i - recordStart >= kMaxTextLineChars && !lineEnd) ||
            record.size() >= kMaxTextColumns) {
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
                field += c;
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
        lineHasData = true;
        if (c == delimiter) {
            endField();
        } else if (c == QLatin1Char('"') && fieldStart) {
            quoted = true;
            fieldStart = false;
        } else {
            field += c;
            fieldStart = false;
        }
    }
    if (record.size() >= kMaxTextColumns) {
        *refusal =
            QCoreApplication::translate("TextSourceReader", "a line has more than %1 fields.")
                .arg(kMaxTextColumns);
        return {};
    }
    endRecord();
    return records;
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
        isLong = isLong && parseInteger(t, std::numeric_limits<qint32>::min(),
                                        std::numeric_limits<qint32>::max(), &v);
        isDouble = isDouble && parseDouble(t, &d);
        isDate = isDate && parseDateTime(t, &dt);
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
    QVector<QStringList> records = splitRecords(
        decodeText(bytes, format.characterSet, format.detectUtf8), delimiter, &refusal);
    if (!refusal.isEmpty())
        return fail(QCoreApplication::translate("TextSourceReader", "%1 is refused: %2")
                        .arg(named, refusal),
                    error);

    QStringList header;
    if (format.header && !records.isEmpty())
        header = records.takeFirst();

    QVector<StagedColumn> columns;
    if (!format.columns.isEmpty()) {
        for (const auto& c : format.columns)
            columns.push_back({c.first, c.second});
    } else {
        qsizetype count = header.size();
        for (const QStringList& r : records)
            count = std::max(count, r.size());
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
                sample << records[r].value(i);
            columns.push_back({name, GuessTextType(sample)});
        }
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
    for (const QStringList& r : records) {
        row.clear();
        for (qsizetype i = 0; i < columns.size(); ++i)
            row << ConvertTextValue(r.value(i), columns[i].type);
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
    return ReadDelimitedText(bytes, source.text, source.table, sink, error, source.file);
}
