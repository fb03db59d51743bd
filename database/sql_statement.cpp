// The statement reader and its translation for the drivers.
#include "sql_statement.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>

#include <utility>

namespace {

// Unicode letters and digits count, so a word with accented letters stays one Word piece.
// withinSqlBounds and ReadSqlPieces must share this test: if they split words differently, they
// could disagree on where a delimiter opens.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Reads a delimited run starting after the opening delimiter at i; returns
// the index after the closing delimiter, or -1 when it never closes.
qsizetype readDelimited(const QString& text, qsizetype i, QChar close, QString* value)
{
    // With single quotes, 'it''s' read from index 1 gives it's and returns 7. An empty literal ''
    // gives an empty value and returns 2, because no second quote follows the one at index 1. On
    // -1 the value holds everything up to the end of the text.
    value->clear();
    while (i < text.size()) {
        if (text.at(i) == close) {
            if (i + 1 < text.size() && text.at(i + 1) == close) {
                value->append(close);
                i += 2;
                continue;
            }
            return i + 1;
        }
        value->append(text.at(i));
        ++i;
    }
    return -1;
}

// The delimiter pair of a delimited kind; null characters for the others.
std::pair<char, char> delimitersOf(SqlPiece::Kind kind, const tagSQLFORMAT& format)
{
    // RewriteSqlFormat passes the format it writes to, not the one it read. A Name, String or Date
    // can therefore also get null characters back, when that format leaves the kind undelimited.
    switch (kind) {
    case SqlPiece::Name:
        return {format.nameOpen, format.nameClose};
    case SqlPiece::String:
        return {format.stringOpen, format.stringClose};
    case SqlPiece::Date:
        return {format.dateOpen, format.dateClose};
    default:
        return {'\0', '\0'};
    }
}

bool isRefusedCharacter(QChar c)
{
    // Quotes, escapes and placeholders the driver would read on its own.
    // SQLite reads "[...]" and "`...`" as quoted names whatever delimiters
    // the link sets: left bare, "[f](...)" would call f past the allow-list.
    static const QString refused = QStringLiteral("\"'`[]?:$\\@");
    // checkPieces tests only Other pieces against this set, so a link whose own name delimiters
    // are '[' and ']' still works: its opening '[' begins a Name piece and never arrives here,
    // while a stray ']' does and is refused.
    return refused.contains(c);
}

// Whether text is within the bounds every statement keeps, in one pass
// that allocates nothing: at most kMaxSqlLength characters, and parentheses
// outside delimiters nested at most kMaxSqlNesting deep. The delimiters are
// read as ReadSqlPieces reads them.
bool withinSqlBounds(const QString& text, const tagSQLFORMAT& format, QString* error)
{
    // The length test comes first because it needs no scan, and it also caps what ReadSqlPieces
    // reserves. A text of exactly kMaxSqlLength characters still passes.
    if (text.size() > kMaxSqlLength) {
        if (error)
            *error = QCoreApplication::translate(
                         "SqlStatement", "The statement is longer than %1 characters: it is not "
                                         "run.")
                         .arg(kMaxSqlLength);
        return false;
    }
    const std::pair<char, char> pairs[] = {{format.nameOpen, format.nameClose},
                                           {format.stringOpen, format.stringClose},
                                           {format.dateOpen, format.dateClose}};
    // Piece by piece as ReadSqlPieces reads them: a delimiter opens only
    // where a piece begins, never inside a word or a run of blanks.
    int depth = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        QChar close;
        for (const auto& [open, shut] : pairs)
            if (open != '\0' && shut != '\0' && c == QLatin1Char(open)) {
                close = QLatin1Char(shut);
                break;
            }
        if (!close.isNull()) {
            // The run ends at its closing delimiter, a doubled one standing
            // for itself; one that never closes is the reader's to refuse.
            for (++i; i < text.size(); ++i)
                if (text.at(i) == close) {
                    if (i + 1 < text.size() && text.at(i + 1) == close)
                        ++i;
                    else
                        break;
                }
            // Steps past the closing delimiter. For a run that never closes, i becomes text.size()
            // + 1, which still ends the outer loop.
            ++i;
        } else if (c.isSpace()) {
            while (i < text.size() && text.at(i).isSpace())
                ++i;
        } else if (isWordChar(c)) {
            while (i < text.size() && isWordChar(text.at(i)))
                ++i;
        } else {
            // The hundredth open level passes; the parenthesis that would make it 101 is refused.
            if (c == QLatin1Char('(') && ++depth > kMaxSqlNesting) {
                if (error)
                    *error = QCoreApplication::translate(
                                 "SqlStatement", "The statement nests parentheses more than %1 "
                                                 "deep, deeper than SQLite reads: it is not run.")
                                 .arg(kMaxSqlNesting);
                return false;
            }
            // A stray ')' leaves depth at 0 instead of taking it negative, so leading ones cannot
            // make room for deeper nesting later on. Reporting the imbalance is left to
            // checkPieces.
            if (c == QLatin1Char(')') && depth > 0)
                --depth;
            ++i;
        }
    }
    return true;
}

} // namespace

// One pass from left to right cuts the text into pieces that touch end to end, so together they
// cover the whole statement. For a = 'x' with single quotes as string delimiters they are Word,
// Blank, Other, Blank and String, the last with begin 4, end 7 and text x. begin and end count the
// delimiters; text does not.
bool ReadSqlPieces(const QString& text, const tagSQLFORMAT& format, QVector<SqlPiece>* pieces,
                   QString* error)
{
    // Cleared before the bounds are tested, so a caller that ignores the result never sees pieces
    // of an earlier statement.
    pieces->clear();
    if (!withinSqlBounds(text, format, error))
        return false;
    // At most a piece a character: one allocation, not a copy at each growth.
    pieces->reserve(text.size());
    struct Pair
    {
        char open;
        char close;
        SqlPiece::Kind kind;
        const char* what;
    };
    // The order settles a shared opening character: the first match wins, so if names and dates
    // both open with '#', the run is read as a Name. withinSqlBounds lists its pairs in the same
    // order and must keep doing so.
    const Pair pairs[] = {
        {format.nameOpen, format.nameClose, SqlPiece::Name, "name"},
        {format.stringOpen, format.stringClose, SqlPiece::String, "text"},
        {format.dateOpen, format.dateClose, SqlPiece::Date, "date"},
    };
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        SqlPiece piece;
        piece.begin = i;
        const Pair* pair = nullptr;
        for (const Pair& p : pairs)
            if (p.open != '\0' && p.close != '\0' && c == QLatin1Char(p.open)) {
                pair = &p;
                break;
            }
        if (pair) {
            const qsizetype after =
                readDelimited(text, i + 1, QLatin1Char(pair->close), &piece.text);
            if (after < 0) {
                if (error)
                    *error = QCoreApplication::translate(
                                 "SqlStatement", "The statement has a %1 that is not closed: %2")
                                 .arg(QLatin1String(pair->what), text.mid(i, 40));
                return false;
            }
            piece.kind = pair->kind;
            i = after;
        } else if (c.isSpace()) {
            while (i < text.size() && text.at(i).isSpace())
                ++i;
            piece.kind = SqlPiece::Blank;
            piece.text = text.mid(piece.begin, i - piece.begin);
        } else if (isWordChar(c)) {
            while (i < text.size() && isWordChar(text.at(i)))
                ++i;
            piece.kind = SqlPiece::Word;
            piece.text = text.mid(piece.begin, i - piece.begin);
        } else {
            ++i;
            piece.kind = SqlPiece::Other;
            // An Other piece holds exactly one character. checkPieces relies on this when it takes
            // text.at(0) and when it looks for a comment as two neighbouring pieces.
            piece.text = c;
        }
        piece.end = i;
        pieces->append(piece);
    }
    return true;
}

// Tries each piece as the start of the keyword and compares word by word, ignoring case. Looking
// for "ORDER BY" in "SELECT a ORDER  BY b" returns 9 and sets matchEnd to 18, however many blanks
// stand between the two words. An empty keyword gives -1, and matchEnd is written only on a match.
qsizetype FindSqlKeyword(const QString& text, const tagSQLFORMAT& format, const QString& keyword,
                         qsizetype* matchEnd)
{
    const QStringList words = keyword.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVector<SqlPiece> pieces;
    // A failed read is no error here. The search covers the pieces read before an unclosed
    // delimiter, and none at all when the text is past the length or nesting bound, which gives
    // -1.
    ReadSqlPieces(text, format, &pieces, nullptr);
    for (qsizetype p = 0; p < pieces.size(); ++p) {
        qsizetype q = p;
        int matched = 0;
        while (matched < words.size() && q < pieces.size()) {
            if (pieces[q].kind != SqlPiece::Word ||
                pieces[q].text.compare(words[matched], Qt::CaseInsensitive) != 0)
                break;
            ++matched;
            ++q;
            // Between two words exactly one Blank piece must stand, since a run of white space is
            // a single piece. After the last word nothing more is required, so the keyword may end
            // the text.
            if (matched < words.size()) {
                if (q >= pieces.size() || pieces[q].kind != SqlPiece::Blank)
                    break;
                ++q;
            }
        }
        if (matched == words.size() && !words.isEmpty()) {
            // q already points past the last matched word, so that word is the piece at q - 1.
            if (matchEnd)
                *matchEnd = pieces[q - 1].end;
            return pieces[p].begin;
        }
    }
    return -1;
}

QString QuoteDelimited(const QString& text, char open, char close)
{
    QString out;
    if (open != '\0')
        out += QLatin1Char(open);
    if (close != '\0') {
        QString doubled = text;
        // Doubling is what readDelimited undoes: it's between single quotes becomes 'it''s' and
        // reads back as it's. The opening delimiter is not doubled, as the reader gives it no
        // meaning inside a run.
        doubled.replace(QLatin1Char(close), QString(2, QLatin1Char(close)));
        out += doubled;
        out += QLatin1Char(close);
    } else {
        out += text;
    }
    return out;
}

bool RewriteSqlFormat(const QString& text, const tagSQLFORMAT& from, const tagSQLFORMAT& to,
                      QString* out, QString* error)
{
    // Equal formats copy the text without reading it, so even an unclosed literal comes back
    // unchanged with true.
    if (from == to) {
        *out = text;
        return true;
    }
    QVector<SqlPiece> pieces;
    if (!ReadSqlPieces(text, from, &pieces, error))
        return false;
    // What the new text must read as in to: the same pieces, except that a
    // kind to leaves undelimited reads as whatever its bare text is.
    QVector<SqlPiece> expected;
    QString written;
    for (const SqlPiece& piece : pieces) {
        const auto [open, close] = delimitersOf(piece.kind, to);
        const bool literal = piece.kind == SqlPiece::Name || piece.kind == SqlPiece::String ||
                             piece.kind == SqlPiece::Date;
        const QString part = literal ? QuoteDelimited(piece.text, open, close) : piece.text;
        if (!literal || (open != '\0' && close != '\0')) {
            expected.append(piece);
        } else {
            // Without both delimiters the value stands bare, so it is read on its own to learn
            // what it turns into. The date 2024-01-31 becomes five pieces: Word, Other, Word,
            // Other, Word.
            QVector<SqlPiece> bare;
            ReadSqlPieces(part, to, &bare, nullptr);
            expected += bare;
        }
        written += part;
    }
    QVector<SqlPiece> reread;
    // The proof is to read the result back and compare. If strings lose their delimiters, a'b' is
    // written as ab: two pieces were expected but one Word is read, so the rewrite is refused.
    // Only kind and text are compared, because the positions shift whenever delimiters change. The
    // size test must come first, as the loop indexes both lists together.
    bool same = ReadSqlPieces(written, to, &reread, nullptr) && reread.size() == expected.size();
    for (qsizetype i = 0; same && i < reread.size(); ++i)
        same = reread[i].kind == expected[i].kind && reread[i].text == expected[i].text;
    if (!same) {
        if (error)
            *error = QCoreApplication::translate(
                         "SqlStatement", "The statement cannot be written in the link's SQL format "
                                         "characters: %1")
                         .arg(text.left(80));
        return false;
    }
    *out = written;
    return true;
}

QString QuoteIdentifier(const QString& name, QChar quote)
{
    QString doubled = name;
    // With the default quote, a"b becomes "a""b", so a quote inside the name cannot end the
    // identifier early.
    doubled.replace(quote, QString(2, quote));
    return quote + doubled + quote;
}

QDateTime ParseSqlDate(const QString& text)
{
    // Both patterns put hour, minute and second in groups 4 to 6, so the time is read once below
    // for either form. Only the date groups differ in order.
    static const QRegularExpression iso(QStringLiteral(
        "^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*$"));
    static const QRegularExpression us(QStringLiteral(
        "^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*$"));
    int y = 0, m = 0, d = 0;
    QRegularExpressionMatch match = iso.match(text);
    if (match.hasMatch()) {
        y = match.captured(1).toInt();
        m = match.captured(2).toInt();
        d = match.captured(3).toInt();
    } else {
        // Slashed dates are month first: 1/31/2024 is the last day of January, while 31/1/2024
        // matches the pattern but fails as month 31.
        match = us.match(text);
        if (!match.hasMatch())
            return {};
        m = match.captured(1).toInt();
        d = match.captured(2).toInt();
        y = match.captured(3).toInt();
    }
    const QDate date(y, m, d);
    // A part that was not written is captured as an empty string, which toInt turns into 0. A date
    // alone therefore means midnight, and "9:05" means 09:05:00.
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).toInt());
    // The patterns check only the shape. 2024-02-30 and 25:00 get this far and are turned into a
    // null QDateTime, which callers detect with isValid().
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

const QStringList& SqlAllowedFunctions()
{
    // Aggregates; text; dates and times; numbers, conversions and nulls.
    static const QStringList functions = {
        QStringLiteral("AVG"),
        QStringLiteral("COUNT"),
        QStringLiteral("MAX"),
        QStringLiteral("MIN"),
        QStringLiteral("SUM"),
        QStringLiteral("CHAR_LENGTH"),
        QStringLiteral("CHARACTER_LENGTH"),
        QStringLiteral("CONCAT"),
        QStringLiteral("INSTR"),
        QStringLiteral("LCASE"),
        QStringLiteral("LEFT"),
        QStringLiteral("LENGTH"),
        QStringLiteral("LOWER"),
        QStringLiteral("LTRIM"),
        QStringLiteral("POSITION"),
        QStringLiteral("REPLACE"),
        QStringLiteral("RIGHT"),
        QStringLiteral("RTRIM"),
        QStringLiteral("SUBSTR"),
        QStringLiteral("SUBSTRING"),
        QStringLiteral("TRIM"),
        QStringLiteral("UCASE"),
        QStringLiteral("UPPER"),
        QStringLiteral("DATE"),
        QStringLiteral("DATETIME"),
        QStringLiteral("DAY"),
        QStringLiteral("EXTRACT"),
        QStringLiteral("HOUR"),
        QStringLiteral("JULIANDAY"),
        QStringLiteral("MINUTE"),
        QStringLiteral("MONTH"),
        QStringLiteral("NOW"),
        QStringLiteral("SECOND"),
        QStringLiteral("STRFTIME"),
        QStringLiteral("TIME"),
        QStringLiteral("YEAR"),
        QStringLiteral("ABS"),
        QStringLiteral("CAST"),
        QStringLiteral("CEIL"),
        QStringLiteral("CEILING"),
        QStringLiteral("COALESCE"),
        QStringLiteral("FLOOR"),
        QStringLiteral("IFNULL"),
        QStringLiteral("MOD"),
        QStringLiteral("NULLIF"),
        QStringLiteral("POWER"),
        QStringLiteral("ROUND"),
        QStringLiteral("SIGN"),
        QStringLiteral("SQRT"),
    };
    // Built on the first call and then shared, so the reference stays valid afterwards. Each name
    // added to the list widens what both TranslateSelect and CheckSqlCondition let through.
    return functions;
}

bool IsAllowedSqlFunction(const QString& name)
{
    return SqlAllowedFunctions().contains(name, Qt::CaseInsensitive);
}

namespace {

// Returns false so that a check can set the reason and leave in one statement; error may be null.
bool refuse(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

bool IsSqlKeywordBeforeParenthesis(const QString& word)
{
    static const QStringList keywords = {
        QStringLiteral("ALL"),      QStringLiteral("AND"),     QStringLiteral("ANY"),
        QStringLiteral("AS"),       QStringLiteral("BETWEEN"), QStringLiteral("BY"),
        QStringLiteral("CASE"),     QStringLiteral("CHAR"),    QStringLiteral("DECIMAL"),
        QStringLiteral("DISTINCT"), QStringLiteral("ELSE"),    QStringLiteral("ESCAPE"),
        QStringLiteral("EXCEPT"),   QStringLiteral("EXISTS"),  QStringLiteral("FROM"),
        QStringLiteral("HAVING"),   QStringLiteral("IN"),      QStringLiteral("INTERSECT"),
        QStringLiteral("IS"),       QStringLiteral("JOIN"),    QStringLiteral("LIKE"),
        QStringLiteral("LIMIT"),    QStringLiteral("NOT"),     QStringLiteral("NUMERIC"),
        QStringLiteral("OFFSET"),   QStringLiteral("ON"),      QStringLiteral("OR"),
        QStringLiteral("SELECT"),   QStringLiteral("SOME"),    QStringLiteral("THEN"),
        QStringLiteral("UNION"),    QStringLiteral("USING"),   QStringLiteral("VALUES"),
        QStringLiteral("VARCHAR"),  QStringLiteral("WHEN"),    QStringLiteral("WHERE"),
    };
    // A word missing from this list is taken for a function when a parenthesis follows it. OVER
    // and FILTER are not in it, so a window or filter clause written with a parenthesis is
    // refused.
    return keywords.contains(word, Qt::CaseInsensitive);
}

namespace {

// SQLite's table-valued functions, which a statement may also name as a
// table without parentheses: every pragma_ table, JSON's and those of the
// usual extensions.
bool isTableValuedFunction(const QString& name)
{
    static const char* const names[] = {"json_each",     "json_tree",   "dbstat",
                                        "sqlite_dbpage", "sqlite_stmt", "generate_series",
                                        "carray",        "completion",  "fts3tokenize",
                                        "fts5vocab",     "fsdir",       "zipfile"};
    if (name.startsWith(QLatin1String("pragma_"), Qt::CaseInsensitive))
        return true;
    for (const char* n : names)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Every name written before a parenthesis calls a function: one of the
// allowed ones, by its bare name (no schema before it); keywords aside. A
// table-valued function is refused wherever its name stands.
bool checkFunctions(const QVector<SqlPiece>& pieces, QString* error)
{
    // Finds the nearest piece that is not white space, forwards with step 1 or backwards with -1,
    // and gives -1 at either end. Skipping blanks matters because "abs (x)" calls abs just as
    // "abs(x)" does.
    const auto nextSolid = [&](qsizetype p, int step) {
        for (p += step; p >= 0 && p < pieces.size(); p += step)
            if (pieces[p].kind != SqlPiece::Blank)
                return p;
        return qsizetype(-1);
    };
    for (qsizetype p = 0; p < pieces.size(); ++p) {
        const SqlPiece& piece = pieces[p];
        if (piece.kind != SqlPiece::Word && piece.kind != SqlPiece::Name)
            continue;
        const qsizetype next = nextSolid(p, 1);
        const bool called = next >= 0 && pieces[next].kind == SqlPiece::Other &&
                            pieces[next].text == QLatin1String("(");
        // A table-valued name goes on to the test below even without a parenthesis. None of those
        // names is on the allowed list, so it is refused there, including when it is merely the
        // name of a column.
        if (!called && !isTableValuedFunction(piece.text))
            continue;
        // Only a bare word can be a keyword. A delimited name such as [IN] before a parenthesis is
        // still treated as a call.
        if (called && piece.kind == SqlPiece::Word && IsSqlKeywordBeforeParenthesis(piece.text))
            continue;
        const qsizetype before = nextSolid(p, -1);
        const bool qualified = before >= 0 && pieces[before].kind == SqlPiece::Other &&
                               pieces[before].text == QLatin1String(".");
        // A schema in front is refused even for an allowed function: main.abs(x) fails although
        // abs(x) passes.
        if (qualified || !IsAllowedSqlFunction(piece.text))
            return refuse(error, QCoreApplication::translate(
                                     "SqlStatement", "The statement calls %1, which is not one "
                                                     "of the functions a statement may use here.")
                                     .arg(piece.text));
    }
    return true;
}

// The checks shared by whole statements and conditions. Apart from the function check they look
// only at Other pieces, so parentheses, quotes and comment signs inside a literal or a delimited
// name do not count.
bool checkPieces(const QVector<SqlPiece>& pieces, QString* error)
{
    if (!checkFunctions(pieces, error))
        return false;
    int depth = 0;
    for (qsizetype p = 0; p < pieces.size(); ++p) {
        const SqlPiece& piece = pieces[p];
        if (piece.kind != SqlPiece::Other)
            continue;
        const QChar c = piece.text.at(0);
        // The branches depend on their order: the ')' branch lowers depth as part of its
        // condition, and a balanced ')' then falls through to the remaining tests. Testing for a
        // negative depth at each step refuses ")(", which a final count alone would take as
        // balanced.
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth < 0)
            return refuse(error, QCoreApplication::translate(
                                     "SqlStatement", "The statement closes a parenthesis it never "
                                                     "opened."));
        else if (isRefusedCharacter(c))
            return refuse(error, QCoreApplication::translate(
                                     "SqlStatement", "The statement holds %1 outside the link's "
                                                     "delimiters.")
                                     .arg(c));
        else if (p + 1 < pieces.size() && pieces[p + 1].kind == SqlPiece::Other &&
                 ((c == QLatin1Char('-') && pieces[p + 1].text == QLatin1String("-")) ||
                  (c == QLatin1Char('/') && pieces[p + 1].text == QLatin1String("*"))))
            return refuse(error, QCoreApplication::translate("SqlStatement",
                                                             "The statement holds a comment."));
    }
    if (depth != 0)
        return refuse(error, QCoreApplication::translate(
                                 "SqlStatement", "The statement leaves a parenthesis open."));
    return true;
}

} // namespace

// Works in stages: read the pieces, trim the end, check the statement as a whole, and only then
// write it out. With [ ] for names and single quotes for text, SELECT [a b] FROM t WHERE c = 'x'
// becomes SELECT "a b" FROM t WHERE c = ? with x as the one value. out counts only after true,
// since a bad date is found while it is already being filled.
bool TranslateSelect(const QString& text, const tagSQLFORMAT& format, const SqlTarget& target,
                     TranslatedSql* out, QString* error)
{
    out->sql.clear();
    out->values.clear();
    QVector<SqlPiece> pieces;
    if (!ReadSqlPieces(text, format, &pieces, error))
        return false;
    // Trailing blanks and ';' end the statement; anything after a ';' is a
    // second statement.
    qsizetype last = pieces.size();
    // Blanks and semicolons may alternate, so "SELECT 1 ; ;" shrinks to "SELECT 1". A ';' still
    // present after this has something behind it, which the loop further down refuses.
    while (last > 0 && (pieces[last - 1].kind == SqlPiece::Blank ||
                        (pieces[last - 1].kind == SqlPiece::Other &&
                         pieces[last - 1].text == QLatin1String(";"))))
        --last;
    pieces.resize(last);
    qsizetype first = 0;
    while (first < pieces.size() && pieces[first].kind == SqlPiece::Blank)
        ++first;
    if (first >= pieces.size() || pieces[first].kind != SqlPiece::Word ||
        pieces[first].text.compare(QLatin1String("SELECT"), Qt::CaseInsensitive) != 0)
        return refuse(error, QCoreApplication::translate(
                                 "SqlStatement", "Only a SELECT statement can be run here."));
    for (const SqlPiece& piece : pieces) {
        if (piece.kind == SqlPiece::Other && piece.text == QLatin1String(";"))
            return refuse(error, QCoreApplication::translate(
                                     "SqlStatement", "Only one statement can be run at a time."));
        // Only the bare word counts: a column called INTO can still be used inside name
        // delimiters.
        if (piece.kind == SqlPiece::Word &&
            piece.text.compare(QLatin1String("INTO"), Qt::CaseInsensitive) == 0)
            return refuse(error, QCoreApplication::translate(
                                     "SqlStatement", "A SELECT that makes a table cannot be run "
                                                     "here."));
    }
    if (!checkPieces(pieces, error))
        return false;
    // Starts at first, which drops leading blanks from the result.
    for (qsizetype p = first; p < pieces.size(); ++p) {
        const SqlPiece& piece = pieces[p];
        switch (piece.kind) {
        case SqlPiece::Name:
            out->sql += QuoteIdentifier(piece.text, target.identifierQuote);
            break;
        case SqlPiece::String:
            // The value never enters the SQL text. Placeholders and values are appended together,
            // so their order matches, and a bare '?' in the statement cannot upset it because
            // checkPieces has already refused it.
            out->sql += QLatin1Char('?');
            out->values.append(piece.text);
            break;
        case SqlPiece::Date: {
            const QDateTime when = ParseSqlDate(piece.text);
            if (!when.isValid())
                return refuse(error,
                              QCoreApplication::translate("SqlStatement", "\"%1\" is no date.")
                                  .arg(piece.text));
            out->sql += QLatin1Char('?');
            // As text, 1/5/2024 is bound as 2024-01-05 00:00:00. The fixed width with the year
            // first makes comparing the texts the same as comparing the dates.
            if (target.datesAsText)
                out->values.append(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            else
                out->values.append(when);
            break;
        }
        default:
            // Blanks, words and other characters go through as written, so keywords keep their
            // case and spacing.
            out->sql += piece.text;
            break;
        }
    }
    return true;
}

// Unlike TranslateSelect this only checks and produces no SQL, so the text inside a date literal
// is not parsed here. An empty condition passes.
bool CheckSqlCondition(const QString& condition, const tagSQLFORMAT& format, QString* error)
{
    QVector<SqlPiece> pieces;
    if (!ReadSqlPieces(condition, format, &pieces, error))
        return false;
    // No ';' is trimmed first, so even one at the very end is refused; a condition is placed
    // inside a larger statement, which it would cut short.
    for (const SqlPiece& piece : pieces)
        if (piece.kind == SqlPiece::Other && piece.text == QLatin1String(";"))
            return refuse(
                error, QCoreApplication::translate("SqlStatement", "A condition cannot hold ';'."));
    return checkPieces(pieces, error);
}
