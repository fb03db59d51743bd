/*
 * Column types arrive as declared names, PostgreSQL OIDs or ODBC type numbers and leave as one
 * FieldTypeInfo, so later code handles a single set of ADO codes. A second table leads from a code
 * back to text: the name to declare a staged column with, or the name shown to the user.
 * DeclaredTypeOfField and FieldTypeOfDeclared are a pair, joined by the SQLite schema: what the
 * first writes, the second must be able to read. The functions keep no state apart from constant
 * tables and need no order of calls. Whatever is not recognised comes out as adUnknownType or a
 * neutral name, not as an error.
 */
#include "field_types.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// Declared names without their size, blanks folded, in upper case.
const QHash<QString, int>& declaredNames()
{
    // Built on the first call and shared from then on. A key must be in the form
    // FieldTypeOfDeclared reduces a name to, upper case with single blanks and no size; one
    // written otherwise would not be found.
    static const QHash<QString, int> names = {
        // The SCHEMA.INI words, and Jet's own names.
        {QStringLiteral("BIT"), adBoolean},
        {QStringLiteral("BYTE"), adUnsignedTinyInt},
        {QStringLiteral("SHORT"), adSmallInt},
        {QStringLiteral("LONG"), adInteger},
        {QStringLiteral("CURRENCY"), adCurrency},
        {QStringLiteral("SINGLE"), adSingle},
        {QStringLiteral("DOUBLE"), adDouble},
        {QStringLiteral("DATETIME"), adDate},
        {QStringLiteral("TEXT"), adVarWChar},
        {QStringLiteral("MEMO"), adLongVarWChar},
        {QStringLiteral("LONGCHAR"), adLongVarWChar},
        {QStringLiteral("LONGTEXT"), adLongVarWChar},
        {QStringLiteral("YESNO"), adBoolean},
        {QStringLiteral("LOGICAL"), adBoolean},
        // SQL names.
        {QStringLiteral("BOOLEAN"), adBoolean},
        {QStringLiteral("BOOL"), adBoolean},
        {QStringLiteral("TINYINT"), adUnsignedTinyInt},
        {QStringLiteral("INT1"), adUnsignedTinyInt},
        {QStringLiteral("SMALLINT"), adSmallInt},
        {QStringLiteral("INT2"), adSmallInt},
        {QStringLiteral("SMALLSERIAL"), adSmallInt},
        {QStringLiteral("INT"), adInteger},
        {QStringLiteral("INTEGER"), adInteger},
        {QStringLiteral("INT4"), adInteger},
        {QStringLiteral("MEDIUMINT"), adInteger},
        {QStringLiteral("SERIAL"), adInteger},
        {QStringLiteral("BIGINT"), adBigInt},
        {QStringLiteral("INT8"), adBigInt},
        {QStringLiteral("BIGSERIAL"), adBigInt},
        {QStringLiteral("UNSIGNED BIG INT"), adUnsignedBigInt},
        {QStringLiteral("FLOAT4"), adSingle},
        // SQLite's REAL is eight bytes.
        {QStringLiteral("REAL"), adDouble},
        {QStringLiteral("FLOAT"), adDouble},
        {QStringLiteral("FLOAT8"), adDouble},
        {QStringLiteral("DOUBLE PRECISION"), adDouble},
        {QStringLiteral("MONEY"), adCurrency},
        {QStringLiteral("SMALLMONEY"), adCurrency},
        {QStringLiteral("DECIMAL"), adNumeric},
        {QStringLiteral("DEC"), adNumeric},
        {QStringLiteral("NUMERIC"), adNumeric},
        {QStringLiteral("NUMBER"), adNumeric},
        {QStringLiteral("DATE"), adDBDate},
        {QStringLiteral("TIME"), adDBTime},
        {QStringLiteral("TIMESTAMP"), adDBTimeStamp},
        {QStringLiteral("TIMESTAMPTZ"), adDBTimeStamp},
        {QStringLiteral("TIMESTAMP WITH TIME ZONE"), adDBTimeStamp},
        {QStringLiteral("TIMESTAMP WITHOUT TIME ZONE"), adDBTimeStamp},
        {QStringLiteral("SMALLDATETIME"), adDate},
        {QStringLiteral("DATETIME2"), adDBTimeStamp},
        {QStringLiteral("CHAR"), adChar},
        {QStringLiteral("CHARACTER"), adChar},
        {QStringLiteral("NCHAR"), adWChar},
        {QStringLiteral("VARCHAR"), adVarWChar},
        {QStringLiteral("NVARCHAR"), adVarWChar},
        {QStringLiteral("CHARACTER VARYING"), adVarWChar},
        {QStringLiteral("VARYING CHARACTER"), adVarWChar},
        {QStringLiteral("NATIVE CHARACTER"), adVarWChar},
        {QStringLiteral("CLOB"), adLongVarWChar},
        {QStringLiteral("NTEXT"), adLongVarWChar},
        {QStringLiteral("MEDIUMTEXT"), adLongVarWChar},
        {QStringLiteral("GUID"), adGUID},
        {QStringLiteral("UUID"), adGUID},
        {QStringLiteral("UNIQUEIDENTIFIER"), adGUID},
        {QStringLiteral("BINARY"), adBinary},
        {QStringLiteral("VARBINARY"), adVarBinary},
        {QStringLiteral("BLOB"), adLongVarBinary},
        {QStringLiteral("BYTEA"), adLongVarBinary},
        {QStringLiteral("IMAGE"), adLongVarBinary},
        {QStringLiteral("LONGBINARY"), adLongVarBinary},
        {QStringLiteral("OLEOBJECT"), adLongVarBinary},
    };
    return names;
}

} // namespace

// Reduces the declaration step by step until it matches a key: "unsigned int(10)" becomes
// "UNSIGNED INT(10)", then "UNSIGNED INT", then "INT", which gives adInteger.
FieldTypeInfo FieldTypeOfDeclared(const QString& declared)
{
    FieldTypeInfo info;
    QString name = declared.trimmed().toUpper();
    // A blank declaration keeps both defaults, adUnknownType and scale -1; ResolveFieldTypes then
    // turns to the type the driver reports for the value.
    if (name.isEmpty())
        return info;
    // "DECIMAL(7,2)": the size in parentheses gives a decimal's scale.
    static const QRegularExpression size(
        QStringLiteral("\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)"));
    // Stays -1 when there are no parentheses, so "DECIMAL" (scale unknown) remains distinct from
    // "DECIMAL(7)" (scale 0).
    int scale = -1;
    const QRegularExpressionMatch m = size.match(name);
    if (m.hasMatch()) {
        // The second group is empty when there is no comma: "DECIMAL(7)" gives 0, "DECIMAL(7,2)"
        // gives 2.
        scale = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
        // The size is cut out rather than the name cut off at it, as words may follow:
        // "TIMESTAMP(6) WITH TIME ZONE" has to become "TIMESTAMP WITH TIME ZONE" to be found.
        name = name.left(m.capturedStart()) + name.mid(m.capturedEnd());
    }
    // Must come after the cut, which can leave a blank behind: "DECIMAL (7,2)" is "DECIMAL " at
    // this point.
    name = name.simplified();
    // Nine is the length of "UNSIGNED " with its blank. "UNSIGNED BIG INT" is spared because it
    // has its own entry; stripped to "BIG INT" it would miss the table and end as adInteger by the
    // INT rule below.
    if (name.startsWith(QLatin1String("UNSIGNED ")) && name != QLatin1String("UNSIGNED BIG INT"))
        name = name.mid(9);
    // The exact names go first, since the substring rules are coarser: by them "BIGINT" would be
    // adInteger. Among the rules the first hit wins, so "FLOATING POINT" is an integer through the
    // INT in "POINT", just as in SQLite.
    const auto it = declaredNames().constFind(name);
    if (it != declaredNames().constEnd()) {
        info.type = it.value();
    } else if (name.contains(QLatin1String("INT"))) {
        // SQLite's affinity rules, in their order.
        info.type = adInteger;
    } else if (name.contains(QLatin1String("CHAR")) || name.contains(QLatin1String("CLOB")) ||
               name.contains(QLatin1String("TEXT"))) {
        info.type = adVarWChar;
    } else if (name.contains(QLatin1String("BLOB"))) {
        info.type = adLongVarBinary;
    } else if (name.contains(QLatin1String("REAL")) || name.contains(QLatin1String("FLOA")) ||
               name.contains(QLatin1String("DOUB"))) {
        // A name that meets none of the rules, such as "XML", keeps adUnknownType; SQLite's final
        // numeric rule is not applied.
        info.type = adDouble;
    }
    // The parentheses of other types hold a length, not decimals: "VARCHAR(40)" has set scale to 0
    // above, and that value is dropped here.
    if (IsDecimalType(info.type))
        info.scale = scale;
    return info;
}

namespace {

// The names of a type code: as a staged column is declared (read back by
// FieldTypeOfDeclared), as a link shows it, and as a text link shows it.
struct TypeNames
{
    // The ADO code, which is the key of the search.
    int type;
    // Has to be a name FieldTypeOfDeclared knows in its upper-case form.
    const char* declared;
    const char* shown;
    // Uses the SCHEMA.INI words, so types without one, such as GUID or Decimal, become "Text".
    const char* shownByText;
};

// Codes may share a declared name, and then one of them is read back: adUnsignedInt is declared
// "Long" and returns as adInteger, adVarChar is declared "Text" and returns as adVarWChar. A new
// code needs a row here, or it is declared as empty and shown as "Unknown".
constexpr TypeNames kTypeNames[] = {
    {adBoolean, "Bit", "Boolean", "Bit"},
    {adTinyInt, "Byte", "Byte", "Byte"},
    {adUnsignedTinyInt, "Byte", "Byte", "Byte"},
    {adSmallInt, "Short", "Short", "Short"},
    {adUnsignedSmallInt, "Short", "Short", "Short"},
    {adInteger, "Long", "Long", "Long"},
    {adUnsignedInt, "Long", "Long", "Long"},
    {adBigInt, "BigInt", "Big Integer", "Text"},
    {adUnsignedBigInt, "Unsigned Big Int", "Big Integer", "Text"},
    {adSingle, "Single", "Single", "Single"},
    {adDouble, "Double", "Double", "Double"},
    {adCurrency, "Currency", "Currency", "Currency"},
    {adDate, "DateTime", "Date", "DateTime"},
    {adDBDate, "Date", "Date", "DateTime"},
    {adDBTime, "Time", "Time", "DateTime"},
    {adDBTimeStamp, "Timestamp", "DateTime", "DateTime"},
    {adDecimal, "Decimal", "Decimal", "Text"},
    {adNumeric, "Decimal", "Decimal", "Text"},
    {adVarNumeric, "Decimal", "Decimal", "Text"},
    {adBSTR, "Text", "Text", "Text"},
    {adVarChar, "Text", "Text", "Text"},
    {adVarWChar, "Text", "Text", "Text"},
    {adChar, "Char", "Text", "Text"},
    {adWChar, "NChar", "Text", "Text"},
    {adLongVarChar, "LongText", "Memo", "Memo"},
    {adLongVarWChar, "LongText", "Memo", "Memo"},
    {adGUID, "GUID", "GUID", "Text"},
    {adBinary, "Binary", "Binary", "Text"},
    {adVarBinary, "VarBinary", "Binary", "Text"},
    {adLongVarBinary, "Blob", "Binary", "Text"},
};

// Null for adUnknownType and for codes without a row, so callers test the result. The pointer
// leads into the constant table and stays valid.
const TypeNames* typeNames(int type)
{
    for (const TypeNames& names : kTypeNames)
        if (names.type == type)
            return &names;
    return nullptr;
}

} // namespace

// A scale travels inside the name: adNumeric with scale 2 becomes "Decimal(28,2)", from which
// FieldTypeOfDeclared takes the 2 again. With scale -1 the plain "Decimal" is returned and the
// scale stays unknown.
QString DeclaredTypeOfField(int type, int scale)
{
    const TypeNames* names = typeNames(type);
    if (!names)
        return {};
    if (IsDecimalType(type) && scale >= 0)
        return QStringLiteral("Decimal(28,%1)").arg(scale);
    return QString::fromLatin1(names->declared);
}

// The same code can read differently by link: adBigInt is "Big Integer", but "Text" on a text
// link.
QString ShownTypeName(int type, bool textLink)
{
    const TypeNames* names = typeNames(type);
    if (!names)
        return textLink ? QStringLiteral("Text") : QStringLiteral("Unknown");
    return QString::fromLatin1(textLink ? names->shownByText : names->shown);
}

// An OID without a case leaves adUnknownType, which makes ResolveFieldTypes fall back on the Qt
// type of the field.
FieldTypeInfo FieldTypeOfPostgres(int oid, int scale)
{
    FieldTypeInfo info;
    switch (oid) {
    case 16:
        info.type = adBoolean;
        break;
    case 17:
        info.type = adLongVarBinary;
        break;
    case 18:
        info.type = adChar;
        break;
    case 19:
    case 25:
    case 1043:
        info.type = adVarWChar;
        break;
    case 1042:
        info.type = adWChar;
        break;
    case 20:
        info.type = adBigInt;
        break;
    case 21:
        info.type = adSmallInt;
        break;
    case 23:
    case 26:
        info.type = adInteger;
        break;
    case 700:
        info.type = adSingle;
        break;
    case 701:
        info.type = adDouble;
        break;
    case 790:
        info.type = adCurrency;
        break;
    case 1700:
        info.type = adNumeric;
        // Any negative scale is reduced to -1, the one mark for "no scale given"; FormatVariant
        // then shows the value without a fixed number of decimals.
        info.scale = scale >= 0 ? scale : -1;
        break;
    case 1082:
        info.type = adDBDate;
        break;
    case 1083:
    case 1266:
        info.type = adDBTime;
        break;
    case 1114:
    case 1184:
        info.type = adDBTimeStamp;
        break;
    case 2950:
        info.type = adGUID;
        break;
    default:
        break;
    }
    return info;
}

// The names behind the breaks belong to the case just above them. The older date and time numbers
// 9, 10 and 11 share the results of 91, 92 and 93, so it does not matter which set a driver
// reports.
FieldTypeInfo FieldTypeOfOdbc(int sqlType, int scale)
{
    FieldTypeInfo info;
    switch (sqlType) {
    case 1:
        info.type = adChar;
        break; // SQL_CHAR
    case 2:    // SQL_NUMERIC
    case 3:    // SQL_DECIMAL
        info.type = adNumeric;
        info.scale = scale >= 0 ? scale : -1;
        break;
    case 4:
        info.type = adInteger;
        break; // SQL_INTEGER
    case 5:
        info.type = adSmallInt;
        break; // SQL_SMALLINT
    // SQL_FLOAT is double precision in ODBC; the single-precision type is SQL_REAL below.
    case 6:    // SQL_FLOAT
    case 8:
        info.type = adDouble;
        break; // SQL_DOUBLE
    case 7:
        info.type = adSingle;
        break; // SQL_REAL
    case 9:    // SQL_DATETIME / SQL_DATE
    case 91:
        info.type = adDBDate;
        break; // SQL_TYPE_DATE
    case 10:   // SQL_TIME
    case 92:
        info.type = adDBTime;
        break; // SQL_TYPE_TIME
    case 11:   // SQL_TIMESTAMP
    case 93:
        info.type = adDBTimeStamp;
        break; // SQL_TYPE_TIMESTAMP
    case 12:
        info.type = adVarChar;
        break; // SQL_VARCHAR
    case -1:
        info.type = adLongVarChar;
        break; // SQL_LONGVARCHAR
    case -2:
        info.type = adBinary;
        break; // SQL_BINARY
    case -3:
        info.type = adVarBinary;
        break; // SQL_VARBINARY
    case -4:
        info.type = adLongVarBinary;
        break; // SQL_LONGVARBINARY
    case -5:
        info.type = adBigInt;
        break; // SQL_BIGINT
    case -6:
        info.type = adUnsignedTinyInt;
        break; // SQL_TINYINT
    case -7:
        info.type = adBoolean;
        break; // SQL_BIT
    case -8:
        info.type = adWChar;
        break; // SQL_WCHAR
    case -9:
        info.type = adVarWChar;
        break; // SQL_WVARCHAR
    case -10:
        info.type = adLongVarWChar;
        break; // SQL_WLONGVARCHAR
    case -11:
        info.type = adGUID;
        break; // SQL_GUID
    default:
        break;
    }
    return info;
}

// Boolean and currency are left out on purpose of the formatting: FormatVariant gives each its own
// treatment.
bool IsIntegerType(int type)
{
    switch (type) {
    case adSmallInt:
    case adInteger:
    case adTinyInt:
    case adUnsignedTinyInt:
    case adUnsignedSmallInt:
    case adUnsignedInt:
    case adBigInt:
    case adUnsignedBigInt:
        return true;
    default:
        return false;
    }
}

// adCurrency does not count as floating, though FormatVariant handles it in the same branch, with
// 4 decimals instead of 6.
bool IsFloatType(int type)
{
    return type == adSingle || type == adDouble;
}

// Decides where a scale has a meaning: in reading a declaration, in writing one and in formatting
// a value.
bool IsDecimalType(int type)
{
    return type == adDecimal || type == adNumeric || type == adVarNumeric;
}

// A time alone counts as a date type too; FormatVariant relies on this to reach its adDBTime
// handling.
bool IsDateType(int type)
{
    return type == adDate || type == adDBDate || type == adDBTime || type == adDBTimeStamp;
}
