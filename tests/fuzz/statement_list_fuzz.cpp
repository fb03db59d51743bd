// Reads a named-filter or custom-view file from arbitrary bytes. Any input
// reads or is reported damaged; what reads whole writes back to the same
// content, and a composed value after any field type reads as one literal.
#include "database/filter_statement.h"
#include "database/sql_statement.h"
#include "database/statement_list.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QMap<QString, QString> map;
    if (!CStatementList::ReadMap(bytes, map))
        return 0;
    QMap<QString, QString> again;
    if (!CStatementList::ReadMap(CStatementList::WriteMap(map), again) || again != map)
        std::abort();
    // Every stored statement quoted as a text value stays one literal.
    const tagSQLFORMAT format;
    for (const QString& statement : std::as_const(map)) {
        if (statement.isEmpty() || statement.front() == QLatin1Char('"'))
            continue;
        const QString quoted = QuoteFilterValue(statement, adVarWChar, format);
        QVector<SqlPiece> pieces;
        QString error;
        if (!ReadSqlPieces(quoted, format, &pieces, &error) || pieces.size() != 1 ||
            pieces.front().kind != SqlPiece::String)
            std::abort();
    }
    return 0;
}
