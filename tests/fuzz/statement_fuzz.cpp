// Statements from label, filter and view files: the first bytes choose the
// seven delimiters (a null byte meaning none), the rest is the text. Whatever
// the reader makes of it, its pieces cover the text in order, delimited
// pieces quote back to what they read, and a translated SELECT binds exactly
// as many values as it holds placeholders, holds no ';' and calls no
// function outside the allow-list: read again as the driver reads it, every
// name or quoted name before a parenthesis is an allowed function or a
// keyword, and no name before one is qualified.
#include "database/database_link.h"
#include "database/sql_statement.h"

#include <cstdlib>

namespace {

// Aborts when the translated text calls anything but an allowed function:
// a bare word or an identifier in the driver's quotes, before '(' past any
// blanks. Placeholders stand where the literals were.
void checkCalls(const QString& sql, QChar quote)
{
    auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    QString name;
    bool quoted = false;
    QChar before; // the last character before the name that is no blank
    QChar last;
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql.at(i);
        if (c == quote) {
            name.clear();
            for (++i; i < sql.size(); ++i) {
                if (sql.at(i) == quote) {
                    if (i + 1 < sql.size() && sql.at(i + 1) == quote) {
                        name += quote;
                        ++i;
                        continue;
                    }
                    break;
                }
                name += sql.at(i);
            }
            ++i;
            quoted = true;
        } else if (isWord(c)) {
            const qsizetype start = i;
            while (i < sql.size() && isWord(sql.at(i)))
                ++i;
            name = sql.mid(start, i - start);
            quoted = false;
        } else {
            if (!c.isSpace())
                last = c;
            ++i;
            continue;
        }
        before = last;
        qsizetype j = i;
        while (j < sql.size() && sql.at(j).isSpace())
            ++j;
        if (j < sql.size() && sql.at(j) == QLatin1Char('(')) {
            const bool keyword = !quoted && IsSqlKeywordBeforeParenthesis(name);
            if (!keyword && (!IsAllowedSqlFunction(name) || before == QLatin1Char('.')))
                std::abort();
        }
        last = QLatin1Char('a');
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    static const char choices[] = {'\0', '[', ']', '\'', '"', '#', '`', '(', ')', ';', ' ', 'a'};
    auto pick = [&](size_t i) { return choices[data[i] % sizeof choices]; };
    tagSQLFORMAT f;
    f.nameOpen = pick(0);
    f.nameClose = pick(1);
    f.stringOpen = pick(2);
    f.stringClose = pick(3);
    f.dateOpen = pick(4);
    f.dateClose = pick(5);
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 6), qsizetype(size - 6));

    QVector<SqlPiece> pieces;
    QString error;
    const bool read = ReadSqlPieces(text, f, &pieces, &error);
    if (!read && error.isEmpty())
        std::abort();
    qsizetype at = 0;
    for (const SqlPiece& p : pieces) {
        if (p.begin != at || p.end <= p.begin)
            std::abort();
        at = p.end;
    }
    if (read && at != text.size())
        std::abort();

    FindSqlKeyword(text, f, QStringLiteral("ORDER BY"));
    CheckSqlCondition(text, f, &error);

    TranslatedSql out;
    SqlTarget target;
    target.datesAsText = size % 2;
    if (TranslateSelect(text, f, target, &out, &error)) {
        // Placeholders: every '?' outside the quoted identifiers.
        int marks = 0;
        bool inName = false;
        for (QChar c : out.sql) {
            if (c == target.identifierQuote)
                inName = !inName;
            else if (!inName && c == QLatin1Char('?'))
                ++marks;
            else if (!inName && c == QLatin1Char(';'))
                std::abort();
        }
        if (inName || marks != out.values.size())
            std::abort();
        checkCalls(out.sql, target.identifierQuote);
    } else if (error.isEmpty()) {
        std::abort();
    }

    // Names quote and read back through the same delimiters.
    if (f.nameOpen != '\0' && f.nameClose != '\0' && f.nameOpen != f.stringOpen &&
        f.nameOpen != f.dateOpen) {
        const QString quoted = QuoteDelimited(text, f.nameOpen, f.nameClose);
        if (!ReadSqlPieces(quoted, f, &pieces, &error) || pieces.size() != 1 ||
            pieces[0].text != text)
            std::abort();
    }
    return 0;
}
