// Statements from label, filter and view files: the first bytes choose the
// seven delimiters (a null byte meaning none), the rest is the text. Whatever
// the reader makes of it, its pieces cover the text in order, delimited
// pieces quote back to what they read, and a translated SELECT binds exactly
// as many values as it holds placeholders, holds no ';' and calls no
// function outside the allow-list: read again as SQLite reads it (names in
// double quotes, backquotes or brackets), every name or quoted name before a
// parenthesis is an allowed function or a keyword, no name before one is
// qualified, and no table-valued function is named anywhere. Every text is also translated with
// each name delimiter pair a label's SQL format may set. The same text with
// each '(' made sixty reaches the bounds: whatever reads passes them, its
// parentheses outside delimiters nested no deeper than SQLite reads.
#include "database/database_link.h"
#include "database/sql_statement.h"

#include <cstdlib>

namespace {

// The closing quote of a name as SQLite reads it: "x", `x` and [x]; null
// for any other character.
QChar sqliteNameClose(QChar open)
{
    if (open == QLatin1Char('"') || open == QLatin1Char('`'))
        return open;
    if (open == QLatin1Char('['))
        return QLatin1Char(']');
    return QChar();
}

// Aborts when the translated text calls anything but an allowed function:
// a bare word or a name in any quotes SQLite reads, before '(' past any
// blanks. Placeholders stand where the literals were.
void checkCalls(const QString& sql)
{
    auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    QString name;
    bool quoted = false;
    QChar before; // the last character before the name that is no blank
    QChar last;
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql.at(i);
        if (const QChar close = sqliteNameClose(c); !close.isNull()) {
            name.clear();
            for (++i; i < sql.size(); ++i) {
                if (sql.at(i) == close) {
                    if (close != QLatin1Char(']') && i + 1 < sql.size() && sql.at(i + 1) == close) {
                        name += close;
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
        // A table-valued function is a call whether or not parentheses follow.
        if (name.startsWith(QLatin1String("pragma_"), Qt::CaseInsensitive) ||
            name.compare(QLatin1String("json_each"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("json_tree"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("dbstat"), Qt::CaseInsensitive) == 0)
            std::abort();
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

// Translates text in format f; a translated SELECT binds exactly as many
// values as it holds placeholders, holds no ';' and calls no function outside
// the allow-list. A refusal gives its reason.
void translateAndCheck(const QString& text, const tagSQLFORMAT& f, bool datesAsText, QString* error)
{
    TranslatedSql out;
    SqlTarget target;
    target.datesAsText = datesAsText;
    if (TranslateSelect(text, f, target, &out, error)) {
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
        checkCalls(out.sql);
    } else if (error->isEmpty()) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    static const char choices[] = {'\0', '[', ']', '\'', '"', '#', '`', '(', ')',
                                   ';',  ' ', 'a', '{',  '}', '<', '>', '|'};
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

    // The bounds: what reads is no deeper than allowed.
    QString deep = text;
    deep.replace(QLatin1Char('('), QString(60, QLatin1Char('(')));
    QVector<SqlPiece> deepPieces;
    if (ReadSqlPieces(deep, f, &deepPieces, &error)) {
        int depth = 0;
        for (const SqlPiece& p : deepPieces)
            if (p.kind == SqlPiece::Other && p.text == QLatin1String("(") &&
                ++depth > kMaxSqlNesting)
                std::abort();
            else if (p.kind == SqlPiece::Other && p.text == QLatin1String(")") && depth > 0)
                --depth;
    } else if (error.isEmpty()) {
        std::abort();
    }
    error.clear();
    translateAndCheck(deep, f, size % 2, &error);

    FindSqlKeyword(text, f, QStringLiteral("ORDER BY"));
    CheckSqlCondition(text, f, &error);

    translateAndCheck(text, f, size % 2, &error);
    // The name delimiters a label's SQL format may set, each with the rest
    // of the format as chosen.
    for (const char* pair : {"[]", "{}", "<>", "()", "\"\"", "``", "||"}) {
        tagSQLFORMAT g = f;
        g.nameOpen = pair[0];
        g.nameClose = pair[1];
        translateAndCheck(text, g, size % 2, &error);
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
