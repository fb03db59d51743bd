/*
 * Builds a filter's SQL statement from pieces and turns typed values into the literals that go
 * into it. The two public functions hold no state and work on copies, so the caller gets a new
 * string and decides what to do with it. QuoteFilterValue picks the delimiters from the field's
 * type and the link's format; its result is text that InsertIntoStatement can then place in the
 * WHERE part.
 */
#include "filter_statement.h"

#include "database/field_types.h"
#include "database/sql_format.h"
#include "database/sql_statement.h"

namespace {

bool isTextType(int type)
{
    switch (type) {
    case adBSTR:
    case adChar:
    case adWChar:
    case adVarChar:
    case adLongVarChar:
    case adVarWChar:
    case adLongVarWChar:
        return true;
    default:
        return false;
    }
}

bool isNumberType(int type)
{
    return IsIntegerType(type) || IsFloatType(type) || IsDecimalType(type) || type == adCurrency;
}

bool isFilterDateType(int type)
{
    return type == adDate || type == adDBDate || type == adDBTimeStamp;
}

// The text is one text literal of the link and nothing else.
bool isOneLiteral(const QString& text, const tagSQLFORMAT& format)
{
    QVector<SqlPiece> pieces;
    QString error;
    return ReadSqlPieces(text, format, &pieces, &error) && pieces.size() == 1 &&
           pieces.front().kind == SqlPiece::String;
}

} // namespace

QString InsertIntoStatement(const QString& statement, const QString& text,
                            const tagSQLFORMAT& format)
{
    QString result = statement;
    qsizetype point = FindSqlKeyword(result, format, QStringLiteral("ORDER BY"));
    if (point < 0) {
        if (!result.isEmpty() && !result.endsWith(QLatin1Char(' ')))
            result += QLatin1Char(' ');
        point = result.size();
    }
    // WHERE goes in at the same point and pushes it on, so that text lands behind it: "x" put into
    // "SELECT * FROM t ORDER BY a" gives "SELECT * FROM t WHERE x ORDER BY a".
    if (FindSqlKeyword(result, format, QStringLiteral("WHERE")) < 0) {
        const QString where = QStringLiteral("WHERE ");
        result.insert(point, where);
        point += where.size();
    }
    result.insert(point, text + QLatin1Char(' '));
    return result;
}

QString QuoteFilterValue(const QString& value, int fieldType, const tagSQLFORMAT& format)
{
    if (value.isEmpty())
        return value;
    if (isFilterDateType(fieldType))
        return QuoteDelimited(value, format.dateOpen, format.dateClose);
    // A number goes in as a literal, which the statement binds as a value;
    // anything else after a number field is refused.
    if (isNumberType(fieldType))
        return IsPlainSqlNumber(value.trimmed())
                   ? QuoteDelimited(value.trimmed(), format.stringOpen, format.stringClose)
                   : QString();
    if (!isTextType(fieldType))
        return value;
    const QChar first = value.front();
    if (first != QLatin1Char('"') && first != QLatin1Char('\''))
        return QuoteDelimited(value, format.stringOpen, format.stringClose);
    // With ' as the link's delimiter, 'it's' passes the next test unchanged, fails isOneLiteral
    // and comes back as 'it''s'.
    QString quoted = value;
    // A lone quote character is both first and last, so the size test makes it an opening quote
    // still to be closed.
    if (value.size() == 1 || value.back() != first)
        quoted += first;
    // A literal of the link's own delimiters must read back as one literal.
    if (format.stringOpen && first == QLatin1Char(format.stringOpen) &&
        !isOneLiteral(quoted, format))
        return QuoteDelimited(quoted.mid(1, quoted.size() - 2), format.stringOpen,
                              format.stringClose);
    return quoted;
}
