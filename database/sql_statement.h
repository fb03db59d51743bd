#pragma once

#include "database_link.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

// The one reader of SQL text as links write it: names in the link's name
// delimiters, text and dates in its string and date delimiters (a doubled
// closing delimiter inside stands for itself; a null delimiter means the kind
// is not delimited), keywords as whole words outside them.
struct SqlPiece
{
    enum Kind
    {
        Blank,  // white space
        Word,   // letters, digits and '_'
        Name,   // a delimited name; text is the name itself
        String, // a text literal; text is the value
        Date,   // a date literal; text is what stood between the delimiters
        Other,  // any other single character
    };
    Kind kind = Other;
    qsizetype begin = 0; // index of the first character in the statement
    qsizetype end = 0;   // index after the last one
    QString text;
};

// The most characters a statement may hold (SQLite's own default for the
// length of a statement), and how deep its parentheses may nest (SQLite's
// parser refuses any statement nested as deep). Every reader below refuses
// a statement past either before reading it further, in one pass.
inline constexpr qsizetype kMaxSqlLength = 1000000;
inline constexpr int kMaxSqlNesting = 100;

// Reads text into pieces; false with the reason for a statement past the
// bounds above, or for an unterminated literal or name (pieces then hold
// what was read before it).
bool ReadSqlPieces(const QString& text, const tagSQLFORMAT& format, QVector<SqlPiece>* pieces,
                   QString* error);

// Where the keyword (one or more words apart by blanks, "ORDER BY") first
// stands as whole words outside delimiters, -1 when not; matchEnd gets the
// index after it.
qsizetype FindSqlKeyword(const QString& text, const tagSQLFORMAT& format, const QString& keyword,
                         qsizetype* matchEnd = nullptr);

// The text written in other format characters: its names, text and dates
// re-delimited from one set into the other, everything else as it stands.
// False with the reason when it does not read in from, or when what it
// becomes would read otherwise in to (a bare character that is a delimiter
// there, two words run together).
bool RewriteSqlFormat(const QString& text, const tagSQLFORMAT& from, const tagSQLFORMAT& to,
                      QString* out, QString* error);

// Text between a delimiter pair, the closing delimiter doubled inside. A null
// delimiter adds nothing.
QString QuoteDelimited(const QString& text, char open, char close);

// A name as the driver's identifier: the quote character around it and
// doubled inside; dots are part of the name.
QString QuoteIdentifier(const QString& name, QChar quote = QLatin1Char('"'));

// A date or date and time as written in a date literal: ISO (2024-01-31,
// optionally with " 13:05[:07]" or "T13:05[:07]") or month/day/year.
QDateTime ParseSqlDate(const QString& text);

// A statement made ready for the driver: identifiers quoted, literals bound.
struct TranslatedSql
{
    QString sql;
    QVariantList values;
};

// How the driver wants names and dates.
struct SqlTarget
{
    QChar identifierQuote = QLatin1Char('"');
    // SQLite stores date and time as "YYYY-MM-DD HH:MM:SS" text.
    bool datesAsText = false;
};

// The functions a statement from a label, a filter or a view may call
// (standard aggregate, text, date and arithmetic functions), in upper case;
// any other name before a parenthesis is refused, and so is a function
// named with its schema.
const QStringList& SqlAllowedFunctions();
bool IsAllowedSqlFunction(const QString& name);
// The words that may stand before a parenthesis without calling anything:
// clauses, operators, subqueries and the type names of CAST.
bool IsSqlKeywordBeforeParenthesis(const QString& word);

// Translates exactly one SELECT; false with the reason for anything else:
// text after its end other than blanks and ';', another first keyword, INTO,
// an unterminated literal or name, unbalanced parentheses, a comment, a
// placeholder, a quote character the driver would read differently, or a
// call of a function outside SqlAllowedFunctions.
bool TranslateSelect(const QString& text, const tagSQLFORMAT& format, const SqlTarget& target,
                     TranslatedSql* out, QString* error);

// Checks a condition for a WHERE clause: it reads, its parentheses balance,
// it holds no ';' and calls only the allowed functions.
bool CheckSqlCondition(const QString& condition, const tagSQLFORMAT& format, QString* error);
