#pragma once

#include <QString>

// ADO data type codes: how links report the type of a field, whatever
// driver or file reader gave it.
enum AdoDataType
{
    adUnknownType = -1,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBSTR = 8,
    adBoolean = 11,
    adDecimal = 14,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adBigInt = 20,
    adUnsignedBigInt = 21,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adVarNumeric = 139,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205,
};

// A field's type: its ADO code and, for decimals, the number of decimals
// (-1 when the declaration gives none).
struct FieldTypeInfo
{
    int type = adUnknownType;
    int scale = -1;
    bool operator==(const FieldTypeInfo&) const = default;
};

// The type of a column from its declared type, letter case ignored: the
// SCHEMA.INI words (Bit 11, Byte 17, Short 2, Long 3, Currency 6, Single 4,
// Double 5, DateTime 7, Text 202, Memo 203) and the SQL names SQLite tables
// are declared with (INTEGER 3, BIGINT 20, DECIMAL(7,2) 131 with scale 2,
// DATE 133, TIMESTAMP 135, VARCHAR(40) 202, BLOB 205 ...). A name it does
// not know is read by SQLite's affinity rules; empty gives adUnknownType.
FieldTypeInfo FieldTypeOfDeclared(const QString& declared);

// The declared type to create a staged SQLite column with so that
// FieldTypeOfDeclared gives the code back and SQLite's affinity keeps the
// values as the reader gave them (texts stay texts, "007" included): "Long",
// "BigInt", "Decimal(28,2)", "DateTime", "Text", "LongText", "Blob" ...
// Empty for adUnknownType: the column keeps each value's own type.
QString DeclaredTypeOfField(int type, int scale = -1);

// The name a link shows for a type ("Short", "Memo", "Big Integer" ...); a
// text link shows the names a SCHEMA.INI gives ("Bit", "DateTime") and
// "Text" for any type it has no word for. "Unknown" otherwise.
QString ShownTypeName(int type, bool textLink);

// The types PostgreSQL (by type OID) and ODBC (by SQL data type) report;
// scale is the driver's precision of the field (decimal digits).
FieldTypeInfo FieldTypeOfPostgres(int oid, int scale);
FieldTypeInfo FieldTypeOfOdbc(int sqlType, int scale);

// Whether a code is one of the integer, floating, decimal or date types.
bool IsIntegerType(int type);
bool IsFloatType(int type);
bool IsDecimalType(int type);
bool IsDateType(int type);
