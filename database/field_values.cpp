// Field values as text, field types and their names, and the lists of
// field names and values the dialogs show.
#include "database_link.h"

#include "database_dialogs.h"
#include "sql_connection.h"
#include "sql_statement.h"

#include "platform/wait_cursor.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QUuid>

namespace {

// Stands in for values with no text form: byte arrays, the contents of binary columns and value
// types valueText has no case for.
QString unsupported()
{
    return QStringLiteral("VT_UNSUPPORTED");
}

// The user's decimal separator: the only thing numbers take from the locale.
QString decimalSeparator()
{
    // A string rather than a character, as QLocale may give a separator of more than one; a point
    // if the locale gives none.
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QStringLiteral(".") : point;
}

// A number written in the C locale ("-12.500"), given the user's decimal
// separator; trimmed: trailing zeros and a trailing separator removed. A
// value that rounds to zero loses its sign.
QString numberText(QString text, bool trim)
{
    // Trimming "-12.500" stops at "-12.5". For "12.000" the zeros go up to the point, and the step
    // after the loop takes the point as well, leaving "12". Without a point nothing is trimmed, so
    // "100" keeps its zeros.
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (trim && point >= 0) {
        qsizetype n = text.size();
        while (n > point + 1 && text.at(n - 1) == QLatin1Char('0'))
            --n;
        if (n == point + 1)
            --n;
        text.truncate(n);
    }
    // "-0.00" has no digit from 1 to 9 and becomes "0.00"; "-0.01" keeps its sign.
    if (text.startsWith(QLatin1Char('-'))) {
        bool nonZero = false;
        for (const QChar c : text)
            nonZero = nonZero || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
        if (!nonZero)
            text.remove(0, 1);
    }
    // Comes last, because the steps above look for the point of the C locale.
    const qsizetype at = text.indexOf(QLatin1Char('.'));
    if (at >= 0)
        text.replace(at, 1, decimalSeparator());
    return text;
}

// QString::asprintf writes a point whatever the user's locale, which is the form numberText
// expects. With 4 decimals and trimming, 1234.5 goes through "1234.5000" to "1234.5".
QString fixedText(double value, int decimals, bool trim)
{
    return numberText(QString::asprintf("%.*f", decimals, value), trim);
}

// A decimal written exactly with scale decimals, rounded half away from
// zero; false when the text is no plain decimal number.
bool decimalText(const QString& text, int scale, QString* out)
{
    // Works on the digits as text, so long decimals lose nothing to a double. An exponent such as
    // "1e3" does not match, and FormatVariant then goes by way of a double.
    static const QRegularExpression plain(QStringLiteral("^\\s*([+-]?)(\\d*)(?:\\.(\\d*))?\\s*$"));
    const QRegularExpressionMatch m = plain.match(text);
    // Either side of the point may be missing (".5", "5."), but not both: this refuses an empty
    // text, "-" and ".".
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return false;
    QString whole = m.captured(2);
    QString fraction = m.captured(3);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    // The first dropped digit alone decides. "2.345" at scale 2 drops the 5, so the digits "234"
    // become "235" and the result is "2.35".
    bool roundUp = false;
    if (fraction.size() > scale) {
        roundUp = fraction.at(scale) >= QLatin1Char('5');
        fraction.truncate(scale);
    }
    // A short fraction is filled up: "7.5" at scale 2 gives "50". The code below relies on exactly
    // scale digits being behind the point.
    fraction = fraction.leftJustified(scale, QLatin1Char('0'));
    QString digits = whole + fraction;
    if (roundUp) {
        // Carries through trailing nines. "9.99" at scale 1 has the digits "99", which turn to
        // "00"; the carry runs off the front, a 1 is put before them, and "100" reads as "10.0".
        qsizetype i = digits.size() - 1;
        while (i >= 0 && digits.at(i) == QLatin1Char('9'))
            digits[i--] = QLatin1Char('0');
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
        else
            digits[i] = QChar(digits.at(i).unicode() + 1);
    }
    // Drops leading zeros but leaves one digit before the point: "007.5" at scale 1 becomes "7.5",
    // while "0.05" at scale 2 stays as it is.
    while (digits.size() > scale + 1 && digits.at(0) == QLatin1Char('0'))
        digits.remove(0, 1);
    // A plus sign is not kept. A minus is, until numberText removes it from a value rounded to
    // zero: "-0.004" at scale 2 ends as "0.00".
    QString result = m.captured(1) == QLatin1String("-") ? QStringLiteral("-") : QString();
    result += digits.left(digits.size() - scale);
    if (scale > 0)
        result += QLatin1Char('.') + digits.right(scale);
    *out = numberText(result, false);
    return true;
}

// Bool is not among them, so that valueText and readDouble can treat it apart.
bool isIntegral(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFloating(int id)
{
    return id == QMetaType::Double || id == QMetaType::Float;
}

// The wide unsigned types need their own conversion, as a value above 9223372036854775807 does not
// fit a signed one. Smaller unsigned types fit and take the signed path.
QString integerText(const QVariant& v)
{
    const int id = v.metaType().id();
    if (id == QMetaType::ULongLong || id == QMetaType::ULong || id == QMetaType::UInt)
        return QString::number(v.toULongLong());
    return QString::number(v.toLongLong());
}

// Digits of the user's locale made ASCII, so that a date feeds a barcode.
QString asciiDigits(QString text)
{
    const QLocale locale;
    const QString zero = locale.zeroDigit();
    // Leaves the text alone when the digits are ASCII already, or when a digit takes more than one
    // UTF-16 unit and the single-unit arithmetic below would not work.
    if (zero.size() != 1 || zero.at(0) == QLatin1Char('0'))
        return text;
    // Counts on the ten digits following each other in Unicode: with U+0660 as zero, U+0663
    // becomes "3".
    const char16_t first = zero.at(0).unicode();
    for (QChar& c : text)
        if (c.unicode() >= first && c.unicode() <= first + 9)
            c = QChar(u'0' + (c.unicode() - first));
    return text;
}

// A date and time as the system's date conversion writes it: a value on the
// day dates count from (30 December 1899) is a time alone, one at midnight a
// date alone.
QString dateText(const QDate& date, const QTime& time, bool timeOnly)
{
    const QLocale locale;
    // Checked before timeOnly. The call passes a null date, which is not the base day, so it goes
    // no deeper than one level. A missing time is shown as midnight.
    if (date == QDate(1899, 12, 30))
        return dateText({}, time.isValid() ? time : QTime(0, 0), true);
    if (timeOnly)
        return asciiDigits(locale.toString(time, QLocale::ShortFormat));
    QString text = locale.toString(date, QLocale::ShortFormat);
    // Midnight is taken as "no time given", so a date stored with 00:00 shows as the date alone.
    if (time.isValid() && time != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(time, QLocale::ShortFormat);
    return asciiDigits(text);
}

QString invalidDate()
{
    return QCoreApplication::translate("CDatabaseLink", "Invalid DateTime");
}

// A date, time or both as SQLite and the readers store them.
QString dateFromText(const QString& text, bool timeOnly)
{
    // For a time column, the text is first read as a time ("14:30:00"), then as a full date and
    // time of which the time is kept.
    const QString s = text.trimmed();
    if (timeOnly) {
        QTime t = QTime::fromString(s, Qt::ISODateWithMs);
        if (!t.isValid()) {
            const QDateTime dt = ParseSqlDate(s);
            if (dt.isValid())
                t = dt.time();
        }
        return t.isValid() ? dateText({}, t, true) : invalidDate();
    }
    // Tries ParseSqlDate, then ISO with milliseconds, then a bare ISO date, which gets midnight
    // and so shows without a time. A text that none of them reads gives the invalid-date text
    // rather than the raw value.
    QDateTime dt = ParseSqlDate(s);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    return dt.isValid() ? dateText(dt.date(), dt.time(), false) : invalidDate();
}

// The text of a value by its own type, for fields of no known type.
QString valueText(const QVariant& v)
{
    // FormatVariant also ends here when a value does not fit its column's type, so nothing in it
    // may depend on the field. Strings are returned unchanged, and floating values get up to 6
    // decimals, trimmed.
    const int id = v.metaType().id();
    if (id == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (isIntegral(id))
        return integerText(v);
    if (isFloating(id))
        return fixedText(v.toDouble(), 6, true);
    switch (id) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::QDate:
        return v.toDate().isValid() ? dateText(v.toDate(), {}, false) : invalidDate();
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? dateText(dt.date(), dt.time(), false) : invalidDate();
    }
    case QMetaType::QTime:
        return v.toTime().isValid() ? dateText({}, v.toTime(), true) : invalidDate();
    case QMetaType::QUuid:
        return v.toUuid().toString(QUuid::WithBraces).toUpper();
    default:
        return unsupported();
    }
}

// A text or number as a double; false when it is neither.
bool readDouble(const QVariant& v, double* out)
{
    // Text is read in the C locale, because stored numbers carry a point whatever the user's
    // separator is. The result must be checked before out is used: a text that fails still
    // overwrites it.
    const int id = v.metaType().id();
    if (isIntegral(id) || isFloating(id) || id == QMetaType::Bool) {
        *out = v.toDouble();
        return true;
    }
    if (id != QMetaType::QString)
        return false;
    bool ok = false;
    *out = QLocale::c().toDouble(v.toString().trimmed(), &ok);
    return ok;
}

// The last resort of ResolveFieldTypes, from the Qt type the driver gives the field. No scale can
// be learned here, so it stays -1.
FieldTypeInfo typeOfMetaType(QMetaType type)
{
    FieldTypeInfo info;
    switch (type.id()) {
    case QMetaType::Bool:
        info.type = adBoolean;
        break;
    case QMetaType::Short:
        info.type = adSmallInt;
        break;
    case QMetaType::UShort:
        info.type = adUnsignedSmallInt;
        break;
    case QMetaType::Int:
        info.type = adInteger;
        break;
    case QMetaType::UInt:
        info.type = adUnsignedInt;
        break;
    case QMetaType::LongLong:
        info.type = adBigInt;
        break;
    case QMetaType::ULongLong:
        info.type = adUnsignedBigInt;
        break;
    case QMetaType::Float:
        info.type = adSingle;
        break;
    case QMetaType::Double:
        info.type = adDouble;
        break;
    case QMetaType::QString:
        info.type = adVarWChar;
        break;
    case QMetaType::QDate:
        info.type = adDBDate;
        break;
    case QMetaType::QTime:
        info.type = adDBTime;
        break;
    case QMetaType::QDateTime:
        info.type = adDBTimeStamp;
        break;
    case QMetaType::QByteArray:
        info.type = adLongVarBinary;
        break;
    case QMetaType::QUuid:
        info.type = adGUID;
        break;
    default:
        break;
    }
    return info;
}

// The declared types of an SQLite table's columns, by upper-cased name.
QHash<QString, QString> sqliteDeclaredTypes(const QSqlDatabase& db, const QString& table)
{
    QHash<QString, QString> types;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"))) {
        q.addBindValue(table);
        if (q.exec())
            while (q.next())
                types.insert(q.value(0).toString().toUpper(), q.value(1).toString());
    }
    return types;
}

QString missingField(const QString& field)
{
    return QCoreApplication::translate(
               "CDatabaseLink", "Item cannot be found in the collection corresponding to the "
                                "requested name or ordinal (\"%1\").")
        .arg(field);
}

} // namespace

// Gives one entry per field, in the record's order, so that a field's index also finds its type.
// The driver decides which description is asked first: SQLite's declared names, PostgreSQL's OIDs
// or ODBC's type numbers.
QVector<FieldTypeInfo> ResolveFieldTypes(const QSqlDatabase& db, const QSqlRecord& record,
                                         const QString& table)
{
    const QString driver = db.driverName();
    QHash<QString, QHash<QString, QString>> declared;
    QVector<FieldTypeInfo> types;
    types.reserve(record.count());
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        FieldTypeInfo info;
        if (driver == QLatin1String("QSQLITE")) {
            // A field that names no table is looked up in the one passed in. If the name is not a
            // column there, the declaration comes back empty and the type stays unknown until the
            // fallback below.
            const QString from = f.tableName().isEmpty() ? table : f.tableName();
            if (!from.isEmpty()) {
                auto it = declared.find(from);
                if (it == declared.end())
                    it = declared.insert(from, sqliteDeclaredTypes(db, from));
                info = FieldTypeOfDeclared(it->value(f.name().toUpper()));
            }
        } else if (driver == QLatin1String("QPSQL")) {
            info = FieldTypeOfPostgres(f.typeID(), f.precision());
        } else if (driver == QLatin1String("QODBC")) {
            info = FieldTypeOfOdbc(f.typeID(), f.precision());
        }
        // Reached for other drivers too, and for any declared or reported type that was not
        // recognised.
        if (info.type == adUnknownType)
            info = typeOfMetaType(f.metaType());
        types.append(info);
    }
    return types;
}

// The column's type picks the branch and the value's own type picks the conversion within it. A
// value that cannot be converted is still shown, mostly through valueText, instead of being lost.
// Null gives an empty text.
QString CDatabaseLink::FormatVariant(const QVariant& v, const FieldTypeInfo& type)
{
    if (!v.isValid() || v.isNull())
        return {};
    const int id = v.metaType().id();
    const bool text = id == QMetaType::QString;
    // Comes before the column's type is looked at, so bytes are never read as text or a number,
    // even in a text column.
    if (id == QMetaType::QByteArray)
        return unsupported();
    const int t = type.type;
    if (t == adBoolean) {
        // SQLite may hold a boolean as text. "true" and "false" count in any letter case, a number
        // is TRUE unless it is zero ("-1" is TRUE), and other text is shown as it is.
        if (text) {
            const QString s = v.toString().trimmed();
            double d = 0;
            if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                return QStringLiteral("TRUE");
            if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                return QStringLiteral("FALSE");
            if (!readDouble(v, &d))
                return v.toString();
            return d != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        }
        double d = 0;
        if (readDouble(v, &d))
            return d != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        return valueText(v);
    }
    // Text that is a whole number is written anew, so "007" shows as "7". Text like "12abc", or a
    // floating 2.5 in an integer column, goes to valueText and keeps its content.
    if (IsIntegerType(t)) {
        if (isIntegral(id))
            return integerText(v);
        if (text) {
            bool ok = false;
            const qlonglong n = v.toString().trimmed().toLongLong(&ok);
            if (ok)
                return QString::number(n);
        }
        return valueText(v);
    }
    if (IsFloatType(t) || t == adCurrency) {
        double d = 0;
        if (!readDouble(v, &d))
            return valueText(v);
        // Trimmed, so a currency of 12.5 shows as "12.5" and not "12.5000".
        return fixedText(d, t == adCurrency ? 4 : 6, true);
    }
    // Without a known scale a decimal passes by the branches below and is shown by valueText.
    if (IsDecimalType(t) && type.scale >= 0) {
        QString out;
        // Integers and plain texts take the exact way first: 5 at scale 2 gives "5.00".
        if (isIntegral(id) && decimalText(integerText(v), type.scale, &out))
            return out;
        if (text && decimalText(v.toString(), type.scale, &out))
            return out;
        double d = 0;
        // Left for floating values and texts with an exponent: "1e3" at scale 2 becomes "1000.00".
        // Here d only tells whether the value can be read.
        if (isFloating(id) || readDouble(v, &d))
            return fixedText(v.toDouble(), type.scale, false);
        return valueText(v);
    }
    if (IsDateType(t)) {
        if (text)
            return dateFromText(v.toString(), t == adDBTime);
        // A driver may deliver a time column as a full date and time; its date part is dropped
        // here.
        if (t == adDBTime && (id == QMetaType::QDateTime || id == QMetaType::QTime)) {
            const QTime time = v.toTime();
            return time.isValid() ? dateText({}, time, true) : invalidDate();
        }
        return valueText(v);
    }
    // Catches values in binary columns that did not arrive as a byte array.
    if (t == adBinary || t == adVarBinary || t == adLongVarBinary)
        return unsupported();
    return valueText(v);
}

// The field of the record set the link has or opens for the call; the
// value text, or empty. A record set opened for the call reads only the
// record it gives (its first), and is closed again.
template <typename Find> QString CDatabaseLink::readField(const Find& find, const QString& what)
{
    CDatabaseLink& link = *this;
    // Remembers who opened the record set, so that one the caller had open stays open and keeps
    // its position.
    bool opened = false;
    SqlConnection* c = SqlConnectionOf(link);
    if (!c || !c->Records) {
        if (link.requeryRows(QString(), 1) == 0)
            return {};
        // Asked for again, since the pointer from before the query may have been null.
        c = SqlConnectionOf(link);
        opened = true;
    }
    const RecordSet& rs = *c->Records;
    QString value;
    const int index = find(rs);
    // An unknown column is reported, whereas a record set without a current record gives an empty
    // value and no message.
    if (index < 0)
        ShowComError(missingField(what));
    else if (rs.HasCurrent())
        value =
            CDatabaseLink::FormatVariant(rs.rows.value(rs.current, index), rs.types.value(index));
    // The value is a text of its own by now; rs refers into the record set and must not be used
    // after this.
    if (opened)
        link.CloseRecordset();
    return value;
}

QString CDatabaseLink::GetFieldValue(const QString& field)
{
    return readField([&](const RecordSet& rs) { return rs.FieldIndex(field); }, field);
}

// An index outside the fields becomes -1, so readField reports it as a missing field, with the
// number in place of the name.
QString CDatabaseLink::GetFieldValueByIndex(int index)
{
    return readField(
        [&](const RecordSet& rs) { return index >= 0 && index < rs.fields.size() ? index : -1; },
        QString::number(index));
}

// Uses one of two sources. A plain table is asked for its columns, which needs no open record set;
// a text link or a custom view depends on the record set that is open and gives adUnknownType
// without one.
int CDatabaseLink::GetFieldType(const QString& field) const
{
    const SqlConnection* c = SqlConnectionOf(*this);
    if (FileTypeId() != DBFILE_TEXT && CustomView.isEmpty()) {
        if (!c || !HasTable())
            return adUnknownType;
        const QSqlDatabase db = c->Database();
        const QSqlRecord record = db.record(m_table);
        int found = -1;
        for (int i = 0; i < record.count() && found < 0; ++i)
            if (record.fieldName(i).compare(field, Qt::CaseInsensitive) == 0)
                found = i;
        if (found < 0) {
            ShowComError(missingField(field));
            return adUnknownType;
        }
        // Types are resolved for the whole record, and the one at the found index is picked.
        return ResolveFieldTypes(db, record, m_table).value(found).type;
    }
    if (!c || !c->Records)
        return adUnknownType;
    const int index = c->Records->FieldIndex(field);
    return index < 0 ? adUnknownType : c->Records->types.value(index).type;
}

QString CDatabaseLink::GetTypeName(int type) const
{
    return ShownTypeName(type, FileTypeId() == DBFILE_TEXT);
}

// Goes by the shown name, so the answer depends on the link: on a text link GUID, decimal, big
// integer and unknown columns count as text as well. Memo columns do not, on either kind.
bool CDatabaseLink::IsTextField(const QString& field) const
{
    return GetTypeName(GetFieldType(field)).compare(QLatin1String("Text"), Qt::CaseInsensitive) ==
           0;
}

QStringList CDatabaseLink::FieldListEntries(QStringList* typeNames)
{
    platform::WaitCursor wait;
    // Cleared before anything can fail, so an early return does not leave the names of an earlier
    // call.
    if (typeNames)
        typeNames->clear();
    SqlConnection* c = SqlConnectionOf(*this);
    bool opened = false;
    if (!c || !c->Records) {
        // An empty table still lists its columns: only a failed statement
        // leaves no record set. The names need no row.
        requeryRows(QString(), 0);
        c = SqlConnectionOf(*this);
        if (!c || !c->Records)
            return {};
        opened = true;
    }
    // Copied before the record set may be closed below; the types are read before that too, and
    // stand at the same index as their names.
    const QStringList names = c->Records->fields;
    if (typeNames)
        for (int i = 0; i < names.size(); ++i)
            typeNames->append(GetTypeName(c->Records->types.value(i).type));
    if (opened)
        CloseRecordset();
    return names;
}

// Works on the open record set and does not open one. The list has one entry per record, in record
// order, with duplicates kept and nulls as empty texts, so an entry's index is also its row.
QStringList CDatabaseLink::ValueEntries(const QString& field)
{
    QStringList values;
    SqlConnection* c = SqlConnectionOf(*this);
    if (!c || !c->Records) {
        ShowComError(QCoreApplication::translate("CDatabaseLink", "The record set is not open."));
        return values;
    }
    RecordSet& rs = *c->Records;
    // Comes before the field is looked up, so with no rows an unknown field name is not reported.
    if (rs.rows.isEmpty())
        return values;
    const int index = rs.FieldIndex(field);
    if (index < 0) {
        ShowComError(missingField(field));
        return values;
    }
    values.reserve(rs.rows.size());
    for (qsizetype row = 0; row < rs.rows.size(); ++row)
        values.append(FormatVariant(rs.rows.value(row, index), rs.types.value(index)));
    // Leaves the last record current, as reading through to the end would. A following
    // GetFieldValue therefore reads that record, not the one current before the call.
    rs.current = int(rs.rows.size()) - 1;
    return values;
}
