// Declared column types and database values as text: any declaration reads,
// any value formats, and a decimal text keeps exactly its scale's decimals.
#include "database/database_link.h"
#include "database/field_types.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const int types[] = {adUnknownType, adSmallInt, adInteger,      adSingle,
                                adDouble,      adCurrency, adDate,         adBoolean,
                                adNumeric,     adBigInt,   adDBDate,       adDBTime,
                                adDBTimeStamp, adVarWChar, adLongVarBinary};
    const int type = types[data[0] % (sizeof(types) / sizeof(types[0]))];
    const int scale = data[1] % 12;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    const FieldTypeInfo declared = FieldTypeOfDeclared(text);
    if (declared.scale >= 0 && !IsDecimalType(declared.type))
        std::abort();
    const QString formatted = CDatabaseLink::FormatVariant(text, {type, scale});
    if (type == adNumeric) {
        // A plain decimal number comes back with exactly scale decimals.
        bool number = !text.trimmed().isEmpty();
        for (const QChar c : text.trimmed())
            number = number && (c.isDigit() && c.unicode() < 128);
        if (number) {
            const qsizetype point = formatted.indexOf(QLatin1Char('.'));
            if (scale == 0 ? point >= 0 : formatted.size() - point - 1 != scale)
                std::abort();
        }
    }
    CDatabaseLink::FormatVariant(QVariant(text.toDouble()), {type, scale});
    return 0;
}
