// The statement reader, the quoting, the translation for the drivers, and the
// statement helpers of a link that need no connection.
#include "database/database_link.h"
#include "database/sql_statement.h"
#include "support/print_to.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Checks how SQL text written with configurable delimiters is read, refused, translated and
// rewritten. A tagSQLFORMAT names the characters around names, strings and dates; the
// default-constructed one returned here means [name], 'text' and #date#. TranslateSelect turns
// such text into SQL with double-quoted names and a ? for each literal, with the literals in a
// separate value list, or fails with a message. ReadSqlPieces, CheckSqlCondition and
// RewriteSqlFormat take the same format and are held to the same length and nesting bounds. The
// tests share no state, and the larger ones walk a table of cases and print the offending text on
// failure.
tagSQLFORMAT defaults()
{
    return tagSQLFORMAT();
}

TEST(SqlStatement, QuoteDoublesTheClosingDelimiterAndTheReaderReadsItBack)
{
    CDatabaseLink link;
    EXPECT_EQ(link.QuoteName(QStringLiteral("Stock")), QStringLiteral("[Stock]"));
    EXPECT_EQ(link.QuoteName(QStringLiteral("a]b")), QStringLiteral("[a]]b]"));
    EXPECT_EQ(link.QuoteString(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    EXPECT_EQ(link.QuoteDate(QStringLiteral("2024-01-31")), QStringLiteral("#2024-01-31#"));
    // A zero character means no delimiter, so names are then written bare and nothing in them is
    // doubled.
    link.SqlFormat.nameOpen = '\0';
    link.SqlFormat.nameClose = '\0';
    EXPECT_EQ(link.QuoteName(QStringLiteral("Stock")), QStringLiteral("Stock"));

    // Each name holds the closing bracket, which must be doubled to stay inside the name: "]]" is
    // quoted as "[]]]]]" and reads back as two brackets. Undoubled, the last name would end at its
    // first bracket and the rest would become SQL of its own.
    for (const QString& name : {QStringLiteral("a]b"), QStringLiteral("]]"),
                                QStringLiteral("Name] ; DROP TABLE [Stock")}) {
        // A fresh link is needed because the name delimiters of the outer one were just cleared.
        CDatabaseLink l;
        QVector<SqlPiece> pieces;
        ASSERT_TRUE(ReadSqlPieces(l.QuoteName(name), l.SqlFormat, &pieces, nullptr));
        // Exactly one piece proves that no part of the name leaked out as a separate token; the
        // check must also stop the test before pieces[0] is read.
        ASSERT_EQ(pieces.size(), 1);
        EXPECT_EQ(pieces[0].kind, SqlPiece::Name);
        EXPECT_EQ(pieces[0].text, name);
    }
}

TEST(SqlStatement, KeywordsAreWholeWordsOutsideDelimiters)
{
    const tagSQLFORMAT f = defaults();
    struct Case
    {
        const char* text;
        const char* keyword;
        // Offset of the keyword's first character, or -1 when it occurs only inside a delimited
        // piece or a longer word. In the fourth case "order" starts at 32, after "SELECT * FROM
        // [T] WHERE [A] = 1 ", and matches despite its lower case and the two spaces before "by".
        qsizetype at;
    } cases[] = {
        {"SELECT * FROM [WHEREHOUSE]", "WHERE", -1},
        {"SELECT * FROM WHEREHOUSE", "WHERE", -1},
        {"SELECT * FROM [T] WHERE [A] = 'ORDER BY x'", "ORDER BY", -1},
        {"SELECT * FROM [T] WHERE [A] = 1 order  by [B]", "ORDER BY", 32},
        {"SELECT * FROM [T] WHERE [A] = 1", "WHERE", 18},
        {"SELECT * FROM [ORDER BY]", "ORDER BY", -1},
        {"SELECT * FROM [T] WHERE [D] = #ORDER BY#", "ORDER BY", -1},
        {"SELECT 'it''s WHERE' FROM [T]", "WHERE", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindSqlKeyword(QString::fromLatin1(c.text), f, QString::fromLatin1(c.keyword)),
                  c.at)
            << c.text;
}

TEST(SqlStatement, TranslationQuotesNamesAndBindsLiterals)
{
    TranslatedSql out;
    QString error;
    SqlTarget sqlite;
    // With this set, a date literal is bound as text in the form "yyyy-MM-dd HH:mm:ss", so
    // #1/31/2024# arrives as "2024-01-31 00:00:00" with midnight filled in.
    sqlite.datesAsText = true;
    ASSERT_TRUE(TranslateSelect(
        QStringLiteral("SELECT * FROM [Sto\"ck] WHERE [Name] = 'O''Brien' AND [D] = #1/31/2024#;"),
        defaults(), sqlite, &out, &error))
        << error.toStdString();
    // The quote inside the name is doubled for its new delimiter, the literals become placeholders
    // in reading order, and the closing semicolon is dropped.
    EXPECT_EQ(out.sql,
              QStringLiteral("SELECT * FROM \"Sto\"\"ck\" WHERE \"Name\" = ? AND \"D\" = ?"));
    ASSERT_EQ(out.values.size(), 2);
    EXPECT_EQ(out.values[0].toString(), QStringLiteral("O'Brien"));
    EXPECT_EQ(out.values[1].toString(), QStringLiteral("2024-01-31 00:00:00"));

    SqlTarget postgres;
    // The output object is reused on purpose: value 0 is the date only if the translation replaces
    // the earlier values instead of appending to them.
    ASSERT_TRUE(TranslateSelect(QStringLiteral("select [a.b] from [s] where [d] = #2024-01-31#"),
                                defaults(), postgres, &out, &error));
    EXPECT_EQ(out.sql, QStringLiteral("select \"a.b\" from \"s\" where \"d\" = ?"));
    EXPECT_EQ(out.values.value(0).toDateTime(), QDateTime(QDate(2024, 1, 31), QTime(0, 0)));

    // Other delimiters, and none for names.
    tagSQLFORMAT f;
    f.nameOpen = f.nameClose = '\0';
    // One character can both open and close a string. In the text below, the final three quotes
    // read as a doubled quote, which belongs to the value, followed by the closing one.
    f.stringOpen = f.stringClose = '"';
    ASSERT_TRUE(
        TranslateSelect(QStringLiteral("SELECT * FROM Stock WHERE Name = \"say \"\"hi\"\"\""), f,
                        postgres, &out, &error));
    EXPECT_EQ(out.sql, QStringLiteral("SELECT * FROM Stock WHERE Name = ?"));
    EXPECT_EQ(out.values.value(0).toString(), QStringLiteral("say \"hi\""));
}

TEST(SqlStatement, AnythingButOneSelectIsRefused)
{
    // Each text breaks one rule: a second statement, a verb other than SELECT, INTO, unbalanced
    // parentheses, an unclosed delimiter, an impossible date, a comment, a quote outside the set
    // delimiters, or a placeholder of its own, which would mix with those the translation writes.
    // In "0) OR (1 = 1" the counts match, but the depth falls below zero at the first parenthesis,
    // so counting alone is not enough.
    const char* refused[] = {
        "SELECT * FROM [Stock]; DELETE FROM [Stock]",
        "DELETE FROM [Stock]",
        "UPDATE [Stock] SET [Qty] = 0",
        "SELECT * INTO [Copy] FROM [Stock]",
        "SELECT * FROM [Stock] WHERE [Qty] > 0) OR (1 = 1",
        "SELECT * FROM [Stock] WHERE ([Qty] > 0",
        "SELECT * FROM [Stock] WHERE [Name] = 'open",
        "SELECT * FROM [Stock",
        "SELECT * FROM [Stock] WHERE [D] = #2024-02-30#",
        "SELECT * FROM [Stock] -- ' comment",
        "SELECT * FROM [Stock] /* x */",
        "SELECT * FROM \"Stock\"",
        "SELECT * FROM [Stock] WHERE [Qty] = ?",
        "SELECT * FROM [Stock] WHERE [Qty] = :qty",
        "SELECT $$x$$",
        "",
        "   ;",
    };
    for (const char* text : refused) {
        // Both outputs are new for each text, so a message found below must come from this refusal
        // and not from the one before.
        TranslatedSql out;
        QString error;
        EXPECT_FALSE(
            TranslateSelect(QString::fromLatin1(text), defaults(), SqlTarget(), &out, &error))
            << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
    QString error;
    EXPECT_FALSE(CheckSqlCondition(QStringLiteral("[Qty] > 0) OR (1 = 1"), defaults(), &error));
    EXPECT_FALSE(CheckSqlCondition(QStringLiteral("[Qty] > 0; DELETE"), defaults(), &error));
    // The parenthesis inside the quoted string does not count, so this condition is balanced.
    EXPECT_TRUE(
        CheckSqlCondition(QStringLiteral("([Qty] > 0) OR ([Name] = ')')"), defaults(), &error));
}

// A statement past SQLite's own bounds (its length, its parser's nesting) is
// refused by the first reader, whatever reads it: parentheses inside
// delimiters do not nest, and one as deep as allowed still translates.
TEST(SqlStatement, StatementsPastTheBoundsAreRefusedAtOnce)
{
    const tagSQLFORMAT f = defaults();
    // Builds "SELECT ((…1…)) FROM [T]" with the given depth. "SELECT " is seven characters long,
    // which is why later uses cut it off with mid(7) to append the rest to another statement.
    const auto nested = [](qsizetype depth, const QString& inner = QStringLiteral("1")) {
        return QStringLiteral("SELECT ") + QString(depth, QLatin1Char('(')) + inner +
               QString(depth, QLatin1Char(')')) + QStringLiteral(" FROM [T]");
    };
    const struct
    {
        // The cases sit on both sides of each bound. 200000 times " OR 1" plus 17 characters gives
        // 1000017, too long without any parenthesis, while 19 characters padded to exactly
        // kMaxSqlLength still pass. The case with 200 parentheses inside a string and again inside
        // a name passes because its real depth is 2.
        QString text;
        const char* refusal; // the start of the message; null when translated
    } cases[] = {
        {nested(4000000), "The statement is longer than 1000000 characters"},
        {nested(kMaxSqlNesting + 1), "The statement nests parentheses more than 100 deep"},
        {QStringLiteral("SELECT 1 FROM [T] WHERE 1 IN ") + nested(kMaxSqlNesting + 1).mid(7),
         "The statement nests parentheses more than 100 deep"},
        {QStringLiteral("SELECT 1") + QStringLiteral(" OR 1").repeated(200000) +
             QStringLiteral(" FROM [T]"),
         "The statement is longer than 1000000 characters"},
        {nested(kMaxSqlNesting), nullptr},
        {nested(2, QStringLiteral("'%1' || [%1] || #2024-01-31#")
                       .arg(QString(kMaxSqlNesting * 2, QLatin1Char('(')))),
         nullptr},
        {QStringLiteral("SELECT [a] FROM [T]") + QString(kMaxSqlLength - 19, QLatin1Char(' ')),
         nullptr},
    };
    for (const auto& c : cases) {
        // Only the start of the text goes into the trace, since a case can be millions of
        // characters long.
        SCOPED_TRACE(c.text.left(60).toStdString());
        TranslatedSql out;
        QString error;
        EXPECT_EQ(TranslateSelect(c.text, f, SqlTarget(), &out, &error), c.refusal == nullptr)
            << error.toStdString();
        // From here on only refused texts remain, and each other entry point must refuse them too,
        // so that no caller gets round the bounds by skipping the translation.
        if (!c.refusal)
            continue;
        EXPECT_TRUE(error.startsWith(QLatin1String(c.refusal))) << error.toStdString();
        QVector<SqlPiece> pieces;
        error.clear();
        EXPECT_FALSE(ReadSqlPieces(c.text, f, &pieces, &error));
        // A refused read must leave no pieces behind that a caller could take for a whole
        // statement.
        EXPECT_TRUE(pieces.isEmpty());
        EXPECT_TRUE(error.startsWith(QLatin1String(c.refusal))) << error.toStdString();
        EXPECT_FALSE(CheckSqlCondition(c.text, f, &error));
        QString rewritten;
        tagSQLFORMAT g = f;
        g.nameOpen = '"';
        g.nameClose = '"';
        EXPECT_FALSE(RewriteSqlFormat(c.text, f, g, &rewritten, &error));
    }
    // A delimiter opens only where a piece begins: inside a word it is a letter.
    tagSQLFORMAT letters = f;
    // The "a" in "Ra" must not open a string. If it did, no "z" would follow to close it, the
    // parentheses would be swallowed as string content, and the nesting message expected below
    // would not be the one given.
    letters.stringOpen = 'a';
    letters.stringClose = 'z';
    TranslatedSql out;
    QString error;
    EXPECT_FALSE(
        TranslateSelect(QStringLiteral("SELECT [x] + Ra + ") + nested(kMaxSqlNesting + 1).mid(7),
                        letters, SqlTarget(), &out, &error));
    EXPECT_TRUE(error.startsWith(QLatin1String("The statement nests parentheses")))
        << error.toStdString();
}

TEST(SqlStatement, OnlyTheAllowedFunctionsAreCalled)
{
    // The function a refused statement is refused for; null for one that passes.
    struct Case
    {
        const char* text;
        // Looked up as a substring of the message, in the spelling the statement used, so
        // LOAD_EXTENSION and JSON_Tree keep their case. Words such as IN, EXISTS, AS or VARCHAR
        // may stand before a parenthesis without counting as calls. A schema prefix makes even
        // upper refused, and json_each_count passes because whole names are compared, not their
        // beginnings.
        const char* refused;
    } cases[] = {
        {"SELECT COUNT(*), Sum([Qty]), upper ([Name]) FROM [Stock] GROUP BY [Name]", nullptr},
        {"SELECT CAST([Qty] AS VARCHAR(10)), COALESCE([A], 'x') FROM [Stock]", nullptr},
        {"SELECT * FROM [Stock] WHERE [Qty] IN (1, 2) AND NOT ([A] = 1) OR EXISTS (SELECT 1)",
         nullptr},
        {"SELECT SUBSTRING([Name] FROM 1 FOR 2), EXTRACT(YEAR FROM [D]) FROM (SELECT * FROM "
         "[Stock]) AS s",
         nullptr},
        {"SELECT load_extension('/tmp/evil.so')", "load_extension"},
        {"SELECT * FROM [Stock] WHERE LOAD_EXTENSION ('x') IS NULL", "LOAD_EXTENSION"},
        {"SELECT [load_extension]('x')", "load_extension"},
        {"SELECT nosuchfunction([Name]) FROM [Stock]", "nosuchfunction"},
        {"SELECT * FROM pragma_table_info('Stock')", "pragma_table_info"},
        {"SELECT pg_read_file('/etc/passwd')", "pg_read_file"},
        {"SELECT lo_export(1, '/tmp/x')", "lo_export"},
        {"SELECT pg_catalog.upper([Name]) FROM [Stock]", "upper"},
        {"SELECT * FROM [Stock] WHERE (SELECT readfile('x')) IS NULL", "readfile"},
        // A table-valued function named as a table, without parentheses.
        {"SELECT * FROM json_each WHERE json = '[1]'", "json_each"},
        {"SELECT file FROM pragma_database_list", "pragma_database_list"},
        {"SELECT * FROM [Stock], [JSON_Tree] WHERE [json] = '{}'", "JSON_Tree"},
        {"SELECT * FROM main.dbstat", "dbstat"},
        {"SELECT [json_each_count] FROM [Stock]", nullptr},
    };
    for (const Case& c : cases) {
        TranslatedSql out;
        QString error;
        const bool ok =
            TranslateSelect(QString::fromLatin1(c.text), defaults(), SqlTarget(), &out, &error);
        EXPECT_EQ(ok, c.refused == nullptr) << c.text << ": " << error.toStdString();
        if (c.refused) {
            EXPECT_TRUE(error.contains(QLatin1String(c.refused))) << error.toStdString();
        }
    }
    // Filters and sorts pass the same check.
    QString error;
    EXPECT_FALSE(
        CheckSqlCondition(QStringLiteral("load_extension('x') IS NULL"), defaults(), &error));
    EXPECT_TRUE(error.contains(QLatin1String("load_extension"))) << error.toStdString();
    EXPECT_TRUE(CheckSqlCondition(QStringLiteral("LOWER([Name]) LIKE 'a%'"), defaults(), &error));
    // The lower-cased lookup shows that the allow-list ignores case.
    for (const QString& name : SqlAllowedFunctions())
        EXPECT_TRUE(IsAllowedSqlFunction(name.toLower())) << name.toStdString();
}

// Whatever name delimiters a label sets, the quotes SQLite reads on its own
// ("[f]", "`f`", "\"f\"") never reach it bare, and a name in the set
// delimiters before a parenthesis meets the allow-list.
TEST(SqlStatement, QuotesOutsideTheSetDelimitersNeverCallAFunction)
{
    struct Case
    {
        // OPEN and CLOSE stand for the delimiters under test and are replaced together with the
        // space on their inner side: with braces, "OPEN upper CLOSE(OPEN Name CLOSE)" becomes
        // "{upper}({Name})". Brackets, backticks and double quotes stay as written and are then
        // foreign characters, which alone refuses the case with [Qty].
        const char* text;
        bool passes;
    } cases[] = {
        {"SELECT [sqlite_version]() AS Name", false},
        {"SELECT [hex]([fts3_tokenizer]('simple'))", false},
        {"SELECT [zeroblob](1000000000)", false},
        {"SELECT `load_extension`('x')", false},
        {"SELECT \"sqlite_version\"()", false},
        {"SELECT * FROM OPEN Stock CLOSE WHERE [Qty] > 0", false},
        {"SELECT OPEN sqlite_version CLOSE()", false},
        {"SELECT OPEN upper CLOSE(OPEN Name CLOSE) FROM OPEN Stock CLOSE", true},
    };
    for (const char* pair : {"{}", "<>"}) {
        tagSQLFORMAT format;
        format.nameOpen = pair[0];
        format.nameClose = pair[1];
        for (const Case& c : cases) {
            QString text = QString::fromLatin1(c.text);
            text.replace(QLatin1String("OPEN "), QString(QLatin1Char(pair[0])));
            text.replace(QLatin1String(" CLOSE"), QString(QLatin1Char(pair[1])));
            TranslatedSql out;
            QString error;
            EXPECT_EQ(TranslateSelect(text, format, SqlTarget(), &out, &error), c.passes)
                << pair << " " << text.toStdString() << ": " << error.toStdString();
            // Has to come before the next call, which writes to the same message.
            EXPECT_EQ(error.isEmpty(), c.passes) << text.toStdString();
            // Without "SELECT " the text is no real condition, yet the last case must still pass:
            // the check looks at pieces, parentheses and function names, not at the grammar.
            EXPECT_EQ(CheckSqlCondition(text.mid(7), format, &error), c.passes)
                << pair << " " << text.toStdString();
        }
    }
}

// The README lists the functions a statement may call: the list the reader
// holds, no more and no fewer.
TEST(SqlStatement, TheReadmeListsTheAllowedFunctions)
{
    QFile f(QStringLiteral(TAVELLE_RESOURCES "/../README.md"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    const qsizetype start = text.indexOf(QStringLiteral("They may call"));
    const qsizetype end = text.indexOf(QStringLiteral("Any other name"), start);
    // Both marker phrases must be found, in this order, before the text between them is cut out; a
    // reworded README fails here and not with a puzzling list difference.
    ASSERT_GE(start, 0);
    ASSERT_GT(end, start);
    QStringList listed;
    // Matches only capitals and underscores between backticks, so a function name with a digit
    // would be missed and show up as a difference.
    const QRegularExpression name(QStringLiteral("`([A-Z_]+)`"));
    for (auto it = name.globalMatch(text.mid(start, end - start)); it.hasNext();)
        listed << it.next().captured(1);
    // A copy, so sorting it leaves the reader's own list alone. Order does not matter in the
    // comparison, but a name listed twice does.
    QStringList allowed = SqlAllowedFunctions();
    listed.sort();
    allowed.sort();
    EXPECT_EQ(listed, allowed);
}

TEST(SqlStatement, RewritingRedelimitsNamesTextAndDatesOnly)
{
    // One delimiter pair changed ('n'ame, 's'tring, 'd'ate); expected null
    // when the text would read otherwise in the new characters.
    struct Case
    {
        const char* text;
        char kind;
        char open;
        char close;
        // The doubling follows the new delimiters. With double quotes for strings, 'O''Brien "Ok"'
        // becomes "O'Brien ""Ok""": the apostrophe is single again and the inner quotes are
        // doubled. Pieces of the other kinds keep their delimiters.
        const char* expected;
    } cases[] = {
        {"SELECT [a]]b], 'x' FROM [T] WHERE [D] = #1/2/2024# ORDER BY [a]]b] ASC", 'n', '"', '"',
         "SELECT \"a]b\", 'x' FROM \"T\" WHERE \"D\" = #1/2/2024# ORDER BY \"a]b\" ASC"},
        {"[N] = 'O''Brien \"Ok\"' AND [M] LIKE 'a%'", 's', '"', '"',
         "[N] = \"O'Brien \"\"Ok\"\"\" AND [M] LIKE \"a%\""},
        {"[D] >= #2024-01-31# AND [N] = '#'", 'd', '{', '}', "[D] >= {2024-01-31} AND [N] = '#'"},
        {"[Qty] > 5 AND [Two Words] = 1", 'n', '\0', '\0', "Qty > 5 AND Two Words = 1"},
        // A bare character that opens a name in the new characters.
        {"SELECT {fn NOW()} FROM [T]", 'n', '{', '}', nullptr},
        // Two names that would run into one word.
        {"[a][b]", 'n', '\0', '\0', nullptr},
    };
    for (const Case& c : cases) {
        // Starts from the default format, so just the one pair chosen by kind differs from the
        // source format.
        tagSQLFORMAT to;
        (c.kind == 'n' ? to.nameOpen : c.kind == 's' ? to.stringOpen : to.dateOpen) = c.open;
        (c.kind == 'n' ? to.nameClose : c.kind == 's' ? to.stringClose : to.dateClose) = c.close;
        QString out;
        QString error;
        const bool ok = RewriteSqlFormat(QString::fromLatin1(c.text), defaults(), to, &out, &error);
        if (!c.expected) {
            EXPECT_FALSE(ok) << c.text;
            EXPECT_FALSE(error.isEmpty()) << c.text;
            continue;
        }
        ASSERT_TRUE(ok) << c.text << ": " << error.toStdString();
        EXPECT_EQ(out, QString::fromLatin1(c.expected));
        // And back again, to the letter; bare names stay bare.
        QString back;
        // The way back restores the text only while delimiters still mark the names. Once [Two
        // Words] has become two bare words, nothing tells that they were one name, so the bare
        // text is expected again.
        ASSERT_TRUE(RewriteSqlFormat(out, to, defaults(), &back, &error)) << c.text;
        EXPECT_EQ(back, QString::fromLatin1(c.open != '\0' ? c.text : c.expected));
    }
}

TEST(SqlStatement, DatesReadIsoAndMonthDayYear)
{
    EXPECT_EQ(ParseSqlDate(QStringLiteral("2024-01-31")),
              QDateTime(QDate(2024, 1, 31), QTime(0, 0)));
    // Slashes mean month first, and missing seconds count as zero.
    EXPECT_EQ(ParseSqlDate(QStringLiteral("1/31/2024 13:05")),
              QDateTime(QDate(2024, 1, 31), QTime(13, 5)));
    EXPECT_EQ(ParseSqlDate(QStringLiteral("2024-01-31T13:05:07")),
              QDateTime(QDate(2024, 1, 31), QTime(13, 5, 7)));
    // 31 cannot be a month, and the reader does not try day first instead; the result is an
    // invalid QDateTime.
    EXPECT_FALSE(ParseSqlDate(QStringLiteral("31/1/2024")).isValid());
    EXPECT_FALSE(ParseSqlDate(QStringLiteral("yesterday")).isValid());
}

TEST(SqlStatement, DefaultStatementAndSplitting)
{
    CDatabaseLink link;
    link.SetTable(QStringLiteral("Stock"));
    EXPECT_EQ(link.GetDefaultStatement(), QStringLiteral("SELECT * FROM [Stock]"));
    // A key field adds both a filter on rows with a key and an ascending sort by it.
    link.KeyField = QStringLiteral("ID");
    EXPECT_EQ(link.GetDefaultStatement(),
              QStringLiteral("SELECT * FROM [Stock] WHERE [ID] IS NOT NULL ORDER BY [ID] ASC"));

    QString source, sort;
    // Text that is only a condition is completed to a SELECT on the link's table, with the
    // condition behind WHERE.
    link.SplitStatement(QStringLiteral("[Qty] > 5"), source, sort);
    EXPECT_EQ(source, QStringLiteral("SELECT * FROM [Stock] WHERE [Qty] > 5"));
    EXPECT_EQ(sort, QString());
    link.SplitStatement(QStringLiteral("SELECT * FROM [Stock] WHERE [Qty] > 5 ORDER BY [Name]"),
                        source, sort);
    EXPECT_EQ(source, QStringLiteral("SELECT * FROM [Stock] WHERE [Qty] > 5"));
    // For a table, the sort is what follows "ORDER BY" as it stands, leading space included; the
    // source loses the space before the keyword.
    EXPECT_EQ(sort, QStringLiteral(" [Name]"));
    // Keywords inside names and literals are not keywords.
    link.SplitStatement(QStringLiteral("SELECT * FROM [Stock] WHERE [Note] = 'ORDER BY x'"), source,
                        sort);
    EXPECT_EQ(source, QStringLiteral("SELECT * FROM [Stock] WHERE [Note] = 'ORDER BY x'"));
    // The sort still held " [Name]" from the call before, so a statement without a sort must empty
    // it.
    EXPECT_EQ(sort, QString());
    link.SplitStatement(QStringLiteral("SELECT * FROM [WHEREHOUSE] ORDER BY [A]"), source, sort);
    EXPECT_EQ(source, QStringLiteral("SELECT * FROM [WHEREHOUSE]"));
    EXPECT_EQ(sort, QStringLiteral(" [A]"));

    CDatabaseLink view;
    view.CustomView = QStringLiteral("SELECT * FROM Q");
    view.KeyField = QStringLiteral("ID");
    // With a custom view the key field adds only the sort; no IS NOT NULL filter is put into the
    // view's statement.
    EXPECT_EQ(view.GetDefaultStatement(), QStringLiteral("SELECT * FROM Q ORDER BY [ID] ASC"));
    view.SplitStatement(QStringLiteral("SELECT * FROM Q ORDER BY [Name];"), source, sort);
    EXPECT_EQ(source, QStringLiteral("SELECT * FROM Q"));
    // For a custom view the sort comes back without the leading space and without the closing
    // semicolon, unlike the table case above.
    EXPECT_EQ(sort, QStringLiteral("[Name]"));
    view.SplitStatement(QStringLiteral("SELECT * FROM Q"), source, sort);
    EXPECT_EQ(source, QStringLiteral("SELECT * FROM Q"));
    EXPECT_EQ(sort, QString());
}

} // namespace
