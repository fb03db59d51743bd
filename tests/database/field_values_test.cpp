// Field values as text, field types and names, the field lists, record
// navigation and search, over real SQLite files and, when the throwaway
// servers run, PostgreSQL.
#include "database/database_dialogs.h"
#include "database/database_link.h"
#include "database/field_types.h"
#include "database/sql_connection.h"
#include "database/text_source.h"

#include "model/data_node.h"
#include "model/database_service.h"
#include "model/element_list.h"
#include "variables/option_list.h"
#include "variables/variable_database.h"

#include "support/print_to.h"
#include "support/recording_database_dialogs.h"
#include "support/server_statements.h"
#include "support/test_support.h"

#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

using testing_support::makeFolder;
using testing_support::RecordingDatabaseDialogs;

namespace {

// An unset variable and an empty one both come back as an empty string, so the skips below need
// one isEmpty test.
QString env(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// Restores the default locale whatever a test set.
class LocaleGuard
{
public:
    // The member initializer of m_saved has already run when this body starts, so it holds the
    // default from before the change. Moving the save into the body after setDefault would keep
    // the wrong locale.
    explicit LocaleGuard(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved = QLocale();
};

// ---- value text -----------------------------------------------------------

struct ValueCase
{
    QVariant value;
    // A type code and a scale. A scale of -1 means that no number of decimals was declared.
    FieldTypeInfo type;
    // Expected text, read as UTF-8 when compared.
    const char* text;
};

// Runs one table of value, column type and expected text through FormatVariant. The same value can
// appear with several types, because the type decides the text: 5 gives "5.00" in a numeric column
// with scale 2, and the integer 1 gives "TRUE" in a boolean column.
TEST(FormatVariant, TheValueTable)
{
    // Pins the decimal separator to a point, so the expected texts hold on a machine with another
    // default locale.
    LocaleGuard c(QLocale::c());
    const FieldTypeInfo dbl{adDouble, -1};
    // With a scale the text has exactly that many decimals, rounded: "12345.675" becomes
    // "12345.68", "99.999" carries over to "100.00", and "-0.001" rounds to zero and loses its
    // minus sign.
    const FieldTypeInfo dec{adNumeric, 2};
    // No column type at all; the text then follows from the type of the QVariant itself.
    const FieldTypeInfo none{};
    // Floating values are rounded to six decimals and lose trailing zeros: 1.23456789 gives
    // "1.234568", 3.0 gives "3", and -0.0000001 rounds to "0" without a sign. 9007199254740993 is
    // 2^53 + 1, which a double cannot hold, so a detour through double would end in 2 instead of
    // 3. The largest unsigned 64-bit value would come out as -1 if it were read as signed. Null
    // values of whatever type give an empty text, while text that is no date gives "Invalid
    // DateTime".
    const ValueCase cases[] = {
        {2.5, dbl, "2.5"},
        {1234.5, dbl, "1234.5"},
        {3.0, dbl, "3"},
        {0.0, dbl, "0"},
        {1.125, dbl, "1.125"},
        {-4.0, dbl, "-4"},
        {-0.0000001, dbl, "0"},
        {1.23456789, dbl, "1.234568"},
        {2.5, none, "2.5"},
        {-0.0000001, none, "0"},
        {QVariant::fromValue(2.5f), {adSingle, -1}, "2.5"},
        // A whole number in a floating column (SQLite keeps it an integer).
        {QVariant::fromValue(qlonglong(3)), dbl, "3"},
        {123.45, dec, "123.45"},
        {-123.45, dec, "-123.45"},
        {QVariant::fromValue(qlonglong(5)), dec, "5.00"},
        {QStringLiteral("12345.675"), dec, "12345.68"},
        {QStringLiteral("-0.001"), dec, "0.00"},
        {QStringLiteral("99.999"), dec, "100.00"},
        {QStringLiteral("7"), {adNumeric, 0}, "7"},
        // Every integer width and sign in decimal.
        {QVariant::fromValue(qlonglong(9007199254740993LL)), {adBigInt, -1}, "9007199254740993"},
        {QVariant::fromValue(qlonglong(9007199254740993LL)), none, "9007199254740993"},
        {QVariant::fromValue(qlonglong(-9007199254740993LL)), {adInteger, -1}, "-9007199254740993"},
        {QVariant::fromValue(qulonglong(18446744073709551615ULL)),
         {adUnsignedBigInt, -1},
         "18446744073709551615"},
        {QVariant::fromValue(short(-7)), {adSmallInt, -1}, "-7"},
        {QVariant::fromValue(uchar(200)), {adUnsignedTinyInt, -1}, "200"},
        {QStringLiteral("42"), {adInteger, -1}, "42"},
        {QVariant::fromValue(123456789), none, "123456789"},
        // Currency with up to four decimals.
        {12.5, {adCurrency, -1}, "12.5"},
        {1.23456, {adCurrency, -1}, "1.2346"},
        {true, {adBoolean, -1}, "TRUE"},
        {false, {adBoolean, -1}, "FALSE"},
        {QVariant::fromValue(qlonglong(1)), {adBoolean, -1}, "TRUE"},
        {QVariant::fromValue(qlonglong(0)), {adBoolean, -1}, "FALSE"},
        {true, none, "TRUE"},
        {QVariant(QMetaType(QMetaType::QString)), {adVarWChar, -1}, ""},
        {QVariant(QMetaType(QMetaType::LongLong)), {adBigInt, -1}, ""},
        {QVariant(), none, ""},
        {QStringLiteral("2024-02-31"), {adDate, -1}, "Invalid DateTime"},
        {QStringLiteral("no date"), {adDBTimeStamp, -1}, "Invalid DateTime"},
        {QByteArray("\x01\x02", 2), {adLongVarBinary, -1}, "VT_UNSUPPORTED"},
        {QByteArray("ab"), none, "VT_UNSUPPORTED"},
        {QStringLiteral("007"), {adVarWChar, -1}, "007"},
        {QStringLiteral("Bolt"), none, "Bolt"},
    };
    // The message names the value and the type code, since a failure in a loop would otherwise not
    // tell which row it came from.
    for (const ValueCase& c : cases)
        EXPECT_EQ(CDatabaseLink::FormatVariant(c.value, c.type), QString::fromUtf8(c.text))
            << c.value.toString().toStdString() << " type " << c.type.type;
}

// The default locale may change the decimal separator but not the digits or the grouping. Each
// locale gets a block of its own, so its guard restores the old default before the next one is
// set.
TEST(FormatVariant, OneLocaleGivesTheSeparatorAndNothingElse)
{
    {
        LocaleGuard german(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(CDatabaseLink::FormatVariant(2.5, {adDouble, -1}), QStringLiteral("2,5"));
        EXPECT_EQ(CDatabaseLink::FormatVariant(3.0, {adDouble, -1}), QStringLiteral("3"));
        // No grouping.
        EXPECT_EQ(CDatabaseLink::FormatVariant(1234567.5, {adDouble, -1}),
                  QStringLiteral("1234567,5"));
        // The zeros added for a scale follow the locale's separator too: the integer 5 with scale
        // 2 becomes "5,00".
        EXPECT_EQ(CDatabaseLink::FormatVariant(5, {adNumeric, 2}), QStringLiteral("5,00"));
        EXPECT_EQ(
            CDatabaseLink::FormatVariant(QVariant::fromValue(qlonglong(1234567)), {adInteger, -1}),
            QStringLiteral("1234567"));
    }
    {
        // A locale with digits of its own still gives ASCII digits.
        LocaleGuard arabic(QLocale(QLocale::Arabic, QLocale::Egypt));
        // The separator itself is left open here, because it depends on the locale data of Qt. The
        // checks ask for a "2" in front, a "5" at the end and a length of three, which leaves one
        // character between them.
        const QString text = CDatabaseLink::FormatVariant(2.5, {adDouble, -1});
        EXPECT_TRUE(text.startsWith(QLatin1Char('2')) && text.endsWith(QLatin1Char('5')))
            << text.toStdString();
        EXPECT_EQ(text.size(), 3);
        const QString date =
            CDatabaseLink::FormatVariant(QStringLiteral("2024-03-05"), {adDBDate, -1});
        // The two ranges are the Arabic-Indic digits and their extended forms, which the locale
        // could put into a short date.
        for (const QChar ch : date)
            EXPECT_FALSE((ch.unicode() >= 0x0660 && ch.unicode() <= 0x0669) ||
                         (ch.unicode() >= 0x06F0 && ch.unicode() <= 0x06F9))
                << date.toStdString();
        // The day 5 has to be present as an ASCII digit. Without this check an empty text would
        // pass the loop above.
        EXPECT_TRUE(date.contains(QLatin1Char('5'))) << date.toStdString();
    }
}

// The expected texts are built with QLocale's own short format rather than written out, so the
// test does not depend on how a given Qt release writes a British date.
TEST(FormatVariant, DatesInTheShortForm)
{
    LocaleGuard c(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // Built after the guard, so it is a copy of the locale that FormatVariant uses as the default.
    const QLocale l;
    const QDate d(2024, 3, 5);
    EXPECT_EQ(CDatabaseLink::FormatVariant(QStringLiteral("2024-03-05"), {adDate, -1}),
              l.toString(d, QLocale::ShortFormat));
    // A time other than midnight follows the date after one space.
    EXPECT_EQ(CDatabaseLink::FormatVariant(QStringLiteral("2024-03-05 13:05:00"), {adDate, -1}),
              l.toString(d, QLocale::ShortFormat) + QLatin1Char(' ') +
                  l.toString(QTime(13, 5), QLocale::ShortFormat));
    // Midnight counts as no time: the text is the date alone, although the value is a QDateTime in
    // a timestamp column.
    EXPECT_EQ(CDatabaseLink::FormatVariant(QDateTime(d, QTime(0, 0)), {adDBTimeStamp, -1}),
              l.toString(d, QLocale::ShortFormat));
    EXPECT_EQ(CDatabaseLink::FormatVariant(QStringLiteral("13:05:00"), {adDBTime, -1}),
              l.toString(QTime(13, 5), QLocale::ShortFormat));
    // Without a column type, the QTime inside the variant is enough to choose the time format.
    EXPECT_EQ(CDatabaseLink::FormatVariant(QTime(13, 5), {}),
              l.toString(QTime(13, 5), QLocale::ShortFormat));
    // A time alone in a date column lies on the day dates count from, and is
    // written as the time alone.
    EXPECT_EQ(
        CDatabaseLink::FormatVariant(
            ConvertTextValue(QStringLiteral("13:05"), QStringLiteral("DateTime")), {adDate, -1}),
        l.toString(QTime(13, 5), QLocale::ShortFormat));
    // 1899-12-30 is day zero of these dates, so a value on it is treated as a bare time.
    EXPECT_EQ(CDatabaseLink::FormatVariant(QDateTime(QDate(1899, 12, 30), QTime(13, 5)),
                                           {adDBTimeStamp, -1}),
              l.toString(QTime(13, 5), QLocale::ShortFormat));
    // One day after day zero the date is written again. This pins the exception above to that
    // single day.
    EXPECT_EQ(CDatabaseLink::FormatVariant(QStringLiteral("1899-12-31 13:05:00"), {adDate, -1}),
              l.toString(QDate(1899, 12, 31), QLocale::ShortFormat) + QLatin1Char(' ') +
                  l.toString(QTime(13, 5), QLocale::ShortFormat));
}

// ---- types ------------------------------------------------------------------

TEST(FieldTypes, DeclaredTypesAndBack)
{
    // A declared type with the code and scale expected from it. The lookup ignores case, as
    // "bigint" and "INT8" show. The scale comes from the brackets: "DECIMAL(7,2)" gives 2,
    // "numeric (10)" has a precision but no decimals and gives 0, and a bare "NUMERIC" gives -1.
    // An empty or unknown name ends as adUnknownType instead of a guess.
    struct Case
    {
        const char* declared;
        int type;
        int scale;
    } cases[] = {
        {"Bit", adBoolean, -1},
        {"Byte", adUnsignedTinyInt, -1},
        {"Short", adSmallInt, -1},
        {"Long", adInteger, -1},
        {"Currency", adCurrency, -1},
        {"Single", adSingle, -1},
        {"Double", adDouble, -1},
        {"DateTime", adDate, -1},
        {"Text", adVarWChar, -1},
        {"Memo", adLongVarWChar, -1},
        {"INTEGER", adInteger, -1},
        {"bigint", adBigInt, -1},
        {"INT8", adBigInt, -1},
        {"DECIMAL(7,2)", adNumeric, 2},
        {"numeric (10)", adNumeric, 0},
        {"NUMERIC", adNumeric, -1},
        {"VARCHAR(40)", adVarWChar, -1},
        {"BLOB", adLongVarBinary, -1},
        {"BOOLEAN", adBoolean, -1},
        {"DATE", adDBDate, -1},
        {"TIMESTAMP", adDBTimeStamp, -1},
        {"REAL", adDouble, -1},
        {"unsigned big int", adUnsignedBigInt, -1},
        {"NVARYING CHARACTER", adVarWChar, -1},
        {"", adUnknownType, -1},
        {"whatever", adUnknownType, -1},
    };
    for (const Case& c : cases) {
        const FieldTypeInfo info = FieldTypeOfDeclared(QString::fromLatin1(c.declared));
        EXPECT_EQ(info.type, c.type) << c.declared;
        EXPECT_EQ(info.scale, c.scale) << c.declared;
    }
    // What a staged column is declared with reads back as its code.
    const int codes[] = {adSmallInt,     adInteger,        adSingle,       adDouble,
                         adCurrency,     adDate,           adBoolean,      adUnsignedTinyInt,
                         adBigInt,       adUnsignedBigInt, adGUID,         adBinary,
                         adChar,         adWChar,          adDBDate,       adDBTime,
                         adDBTimeStamp,  adVarWChar,       adLongVarWChar, adVarBinary,
                         adLongVarBinary};
    // A round trip from code to declared text and back. Two codes that shared one declared text
    // would fail here, because the text can lead back to just one of them.
    for (int code : codes)
        EXPECT_EQ(FieldTypeOfDeclared(DeclaredTypeOfField(code)).type, code) << code;
    // A numeric type must bring its scale back as well, so the whole FieldTypeInfo is compared and
    // not the code alone.
    EXPECT_EQ(FieldTypeOfDeclared(DeclaredTypeOfField(adNumeric, 3)),
              (FieldTypeInfo{adNumeric, 3}));
    // An unknown type has no declared text; the empty result leaves the choice to the caller.
    EXPECT_TRUE(DeclaredTypeOfField(adUnknownType).isEmpty());
}

// The same code can have two names, depending on the kind of link. A text link has fewer names and
// falls back to "Text", as for code 20, while the other link says "Big Integer". For the unknown
// code 999 the two answers are "Text" and "Unknown".
TEST(FieldTypes, TypeNamesOfBothKindsOfLink)
{
    CDatabaseLink text;
    text.SetFileType(DBFILE_TEXT);
    // Keeps the file type it was constructed with, which gives the second column of names.
    CDatabaseLink access;
    struct Case
    {
        int type;
        const char* textName;
        const char* otherName;
    } cases[] = {
        {202, "Text", "Text"},         {11, "Bit", "Boolean"},   {20, "Text", "Big Integer"},
        {-1, "Text", "Unknown"},       {7, "DateTime", "Date"},  {134, "DateTime", "Time"},
        {135, "DateTime", "DateTime"}, {131, "Text", "Decimal"}, {17, "Byte", "Byte"},
        {203, "Memo", "Memo"},         {2, "Short", "Short"},    {3, "Long", "Long"},
        {6, "Currency", "Currency"},   {72, "Text", "GUID"},     {205, "Text", "Binary"},
        {999, "Text", "Unknown"},
    };
    // The codes are written as numbers in the table, so the test also holds the numeric values of
    // the type constants in place.
    for (const Case& c : cases) {
        EXPECT_EQ(text.GetTypeName(c.type), QString::fromLatin1(c.textName)) << c.type;
        EXPECT_EQ(access.GetTypeName(c.type), QString::fromLatin1(c.otherName)) << c.type;
    }
    // A text link calls a name that matches no field a text field.
    RecordingDatabaseDialogs dialogs;
    // Installed so that an error shown by the next call would be recorded and could be checked
    // for.
    database_services::setDialogs(&dialogs);
    EXPECT_TRUE(text.IsTextField(QStringLiteral("Missing")));
    EXPECT_TRUE(dialogs.errors.isEmpty());
    // The installed pointer refers to a local object, so it has to be taken out before the test
    // returns.
    database_services::setDialogs(nullptr);
}

// ---- a linked SQLite file -------------------------------------------------

class FieldValuesTest : public ::testing::Test
{
protected:
    // Prepares a file database with two ways in: the writer connection, which the tests use to
    // create and count rows directly, and the link under test, which is set up but not yet
    // connected. A check through the writer therefore does not rely on the link being right.
    void SetUp() override
    {
        database_services::setDialogs(&dialogs);
        link.JetPresent = true;
        link.LinkType = LINK_DATA_SOURCE;
        path = makeFolder(QStringLiteral("fields")) + QStringLiteral("/stock.db");
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), writer);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
    }
    // The link is closed first, while the dialogs that record its errors are still installed. The
    // writer must be closed and out of use before removeDatabase, which is why no QSqlDatabase
    // object is kept in the fixture: a live copy would make Qt warn and leave the connection's
    // queries unusable.
    void TearDown() override
    {
        link.Close();
        database_services::setDialogs(nullptr);
        // The false keeps Qt from opening the connection again just to close it.
        QSqlDatabase::database(writer, false).close();
        QSqlDatabase::removeDatabase(writer);
    }
    // Runs one statement on the writer connection. ASSERT_TRUE leaves this helper alone, so after
    // a failed statement the calling test goes on and can report further failures; the first one
    // shows the cause and the SQL.
    void exec(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(writer, false));
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << sql.toStdString();
    }
    // Items(ID 1..n, Name "Item i") and the link on the table.
    void makeItems(int n, bool primaryKey = true, bool store = false)
    {
        // Without the primary key the ID column holds the same numbers, but the link finds no key
        // field. NoKeyFieldNoSearch builds on this.
        exec(QStringLiteral("CREATE TABLE Items (ID INTEGER%1, Name TEXT)")
                 .arg(primaryKey ? QStringLiteral(" PRIMARY KEY") : QString()));
        // The recursive query counts from 1 up to n in one statement, so 200 rows need no loop of
        // inserts. The start row comes before the limit is tested, so n = 0 would still insert one
        // row.
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < %1) INSERT INTO Items SELECT i, 'Item ' || i FROM n")
                 .arg(n));
        // A data store is opened for writing and a data source read-only, so the link type and the
        // second argument of Connect change together. The type has to be set before connecting.
        if (store)
            link.LinkType = LINK_DATA_STORE;
        ASSERT_TRUE(link.Connect(path, !store)) << dialogs.errors.join(' ').toStdString();
        ASSERT_TRUE(link.OpenTable(QStringLiteral("Items")));
    }
    // Counts the rows in the file through the writer, independent of the link's record set. A
    // failed query gives -1, which cannot be taken for an empty table. The table name goes
    // straight into the SQL, so it must be a plain name written in the test.
    int count(const QString& table)
    {
        QSqlQuery q(QSqlDatabase::database(writer, false));
        q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(table));
        return q.next() ? q.value(0).toInt() : -1;
    }

    // Declared before the link, so it is destroyed after it and outlives whatever the link may
    // still report.
    RecordingDatabaseDialogs dialogs;
    CDatabaseLink link;
    QString path;
    // Qt finds connections by name; every use of the writer goes through this one.
    const QString writer = QStringLiteral("writer-fields");
};

// Takes one table through reading with a closed record set, reading record by record, asking for
// types, a missing name, and last a custom view. The steps share one link, so their order matters:
// the view at the end clears the table and key field that the earlier checks need.
TEST_F(FieldValuesTest, ValuesAndTypesOfASqliteTable)
{
    exec(QStringLiteral("CREATE TABLE Stock (ID INTEGER PRIMARY KEY, Name TEXT, Price "
                        "DECIMAL(7,2), Big BIGINT, Flag BOOLEAN, Made DATETIME, Ratio DOUBLE, "
                        "Pic BLOB, Code VARCHAR(10))"));
    // The first row holds the difficult values: an integer beyond the exact range of a double, a
    // date that does not exist, a whole number in a floating column, binary data, and a text with
    // leading zeros that must not turn into a number.
    exec(QStringLiteral("INSERT INTO Stock VALUES (1, 'Bolt', 123.45, 9007199254740993, 1, "
                        "'2024-02-31', 3.0, x'0102', '007')"));
    // The second row has negative numbers and NULLs; the NULLs must read as empty text, also in
    // the date and binary columns.
    exec(QStringLiteral("INSERT INTO Stock VALUES (2, 'Nut', -123.45, -5, 0, NULL, 0.5, NULL, "
                        "NULL)"));
    // The whole number 5 in DECIMAL(7,2) has to come out as "5.00", so the scale must come from
    // the declared type and not from the stored value.
    exec(QStringLiteral("INSERT INTO Stock VALUES (3, 'Pin', 5, 0, 0, '2024-01-31', 2.5, NULL, "
                        "'7')"));
    ASSERT_TRUE(link.Connect(path, true));
    ASSERT_TRUE(link.OpenTable(QStringLiteral("Stock")));

    // With the record set closed it is opened for the call and closed again.
    ASSERT_FALSE(link.HasRecordset());
    EXPECT_EQ(link.GetFieldValueByIndex(0), QStringLiteral("1"));
    EXPECT_FALSE(link.HasRecordset());
    // The column is declared as "Name"; the lookup ignores case.
    EXPECT_EQ(link.GetFieldValue(QStringLiteral("name")), QStringLiteral("Bolt"));
    EXPECT_FALSE(link.HasRecordset());

    // Requery returns the number of records and stands on the first one, so the values can be read
    // without a move.
    ASSERT_EQ(link.Requery(), 3);
    const char* first[][2] = {
        {"Price", "123.45"}, {"Big", "9007199254740993"},
        {"Flag", "TRUE"},    {"Made", "Invalid DateTime"},
        {"Ratio", "3"},      {"Pic", "VT_UNSUPPORTED"},
        {"Code", "007"},
    };
    for (const auto& f : first)
        EXPECT_EQ(link.GetFieldValue(QLatin1String(f[0])), QLatin1String(f[1])) << f[0];
    ASSERT_TRUE(link.MoveNext());
    const char* second[][2] = {
        {"Price", "-123.45"}, {"Big", "-5"},    {"Flag", "FALSE"},
        {"Made", ""},         {"Ratio", "0.5"}, {"Pic", ""},
    };
    for (const auto& f : second)
        EXPECT_EQ(link.GetFieldValue(QLatin1String(f[0])), QLatin1String(f[1])) << f[0];
    ASSERT_TRUE(link.MoveNext());
    EXPECT_EQ(link.GetFieldValue(QStringLiteral("Price")), QStringLiteral("5.00"));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();

    // Types from the declared column types.
    const std::pair<const char*, int> types[] = {
        {"ID", adInteger},   {"Name", adVarWChar},     {"Price", adNumeric},
        {"Big", adBigInt},   {"Flag", adBoolean},      {"Made", adDate},
        {"Ratio", adDouble}, {"Pic", adLongVarBinary}, {"code", adVarWChar},
    };
    for (const auto& t : types)
        EXPECT_EQ(link.GetFieldType(QLatin1String(t.first)), t.second) << t.first;
    EXPECT_TRUE(link.IsTextField(QStringLiteral("Name")));
    EXPECT_FALSE(link.IsTextField(QStringLiteral("Price")));
    EXPECT_TRUE(dialogs.errors.isEmpty());
    // A table link: a missing name is shown and is no text field.
    EXPECT_FALSE(link.IsTextField(QStringLiteral("Missing")));
    // The single error belongs to the missing name; the lookups before it were checked to be
    // silent.
    EXPECT_EQ(dialogs.errors.size(), 1);

    // The injection table: names are looked up, never put into SQL.
    dialogs.errors.clear();
    // The whole string is taken as a field name. It matches no column, so the result is an empty
    // text and one error.
    EXPECT_TRUE(link.GetFieldValue(QStringLiteral("Qty]; DROP TABLE [Stock")).isEmpty());
    EXPECT_EQ(dialogs.errors.size(), 1);
    // Counted through the writer: the table still exists and has its three rows.
    EXPECT_EQ(count(QStringLiteral("Stock")), 3);

    // A custom view asks the record set; aliases keep the value's own type.
    link.SetTable(QString());
    // The key field of the table would not fit the view, which does not select ID.
    link.KeyField.clear();
    // The alias Twice has no declared type, so its text follows from the value: 3.0 * 2 is 6.0 and
    // is written as "6". Price keeps its numeric type because the view passes the column through
    // unchanged.
    link.CustomView = QStringLiteral("SELECT [Price], [Ratio] * 2 AS [Twice] FROM [Stock]");
    ASSERT_EQ(link.Requery(), 3);
    EXPECT_EQ(link.GetFieldType(QStringLiteral("Price")), adNumeric);
    EXPECT_EQ(link.GetFieldValue(QStringLiteral("Twice")), QStringLiteral("6"));
    // A name the record set does not have gives -1 as its type.
    EXPECT_EQ(link.GetFieldType(QStringLiteral("Nope")), -1);
}

// The key is deliberately the second column: code that simply took the first column as the key
// would answer Name. The table stays empty, so fields and types must come from the table's
// definition and not from a record.
TEST_F(FieldValuesTest, FieldListsOfAnEmptyTableAndTheKeyRow)
{
    exec(QStringLiteral("CREATE TABLE Stock (Name TEXT, ID INTEGER PRIMARY KEY, Qty INTEGER)"));
    ASSERT_TRUE(link.Connect(path, true));
    ASSERT_TRUE(link.OpenTable(QStringLiteral("Stock")));
    QStringList typeNames;
    // The names come in the order of the table, and the type names run parallel to them by index.
    EXPECT_EQ(link.FieldListEntries(&typeNames),
              QStringList({QStringLiteral("Name"), QStringLiteral("ID"), QStringLiteral("Qty")}));
    EXPECT_EQ(typeNames, QStringList({QStringLiteral("Text"), QStringLiteral("Long"),
                                      QStringLiteral("Long")}));
    // Asking for the fields must not leave a record set open behind the caller's back.
    EXPECT_FALSE(link.HasRecordset());

    // Cleared so that GetKeyField has to work the key out from the table again.
    link.KeyField.clear();
    EXPECT_EQ(link.GetKeyField(), QStringLiteral("ID"));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();

    // The moves on an empty record set are quiet.
    ASSERT_EQ(link.Requery(), 0);
    EXPECT_FALSE(link.MoveFirst());
    EXPECT_FALSE(link.MoveNext());
    // No current record is position -1, since positions count from 1.
    EXPECT_EQ(link.GetPosition(), -1);
    EXPECT_TRUE(link.GetFieldValueByIndex(0).isEmpty());
    EXPECT_FALSE(link.FindRecordByKey(QStringLiteral("1")));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

// Separates the quiet refusals from the reported ones. Stepping past an end returns false without
// an error and stays on the record, whereas a move without a record set, to a number out of range
// or to an unknown bookmark is reported.
TEST_F(FieldValuesTest, MovesStopAtTheEnds)
{
    makeItems(5);
    // Without a record set the error dialog.
    EXPECT_FALSE(link.MoveFirst());
    EXPECT_EQ(link.GetRecordCount(), 0);
    // One error from MoveFirst and one from GetRecordCount.
    EXPECT_EQ(dialogs.errors.size(), 2);
    EXPECT_EQ(link.GetPosition(), -1);
    // Still two: GetPosition answers -1 without a record set and does not report it.
    EXPECT_EQ(dialogs.errors.size(), 2);
    dialogs.errors.clear();

    ASSERT_EQ(link.Requery(), 5);
    EXPECT_EQ(link.GetRecordCount(), 5);
    EXPECT_EQ(link.GetPosition(), 1);
    // Already on the first record, so the step fails and the position stays at 1.
    EXPECT_FALSE(link.MovePrevious());
    EXPECT_EQ(link.GetPosition(), 1);
    EXPECT_TRUE(link.MoveLast());
    EXPECT_FALSE(link.MoveNext());
    EXPECT_EQ(link.GetPosition(), 5);
    EXPECT_EQ(link.GetFieldValue(QStringLiteral("Name")), QStringLiteral("Item 5"));
    EXPECT_TRUE(link.MovePrevious());
    EXPECT_EQ(link.GetPosition(), 4);
    EXPECT_TRUE(link.MoveTo(2));
    // Taken on record 2; after a move away it must lead back to the same record, which its ID then
    // confirms.
    const QVariant mark = link.GetBookmark();
    EXPECT_TRUE(link.MoveFirst());
    EXPECT_TRUE(link.MoveToBookmark(mark));
    EXPECT_EQ(link.GetFieldValueByIndex(0), QStringLiteral("2"));
    EXPECT_TRUE(dialogs.errors.isEmpty());
    // There are five records, so 6 is the first number out of range.
    EXPECT_FALSE(link.MoveTo(6));
    EXPECT_FALSE(link.MoveToBookmark(QVariant::fromValue(qint64(99))));
    EXPECT_EQ(dialogs.errors.size(), 2);
    // Neither failed move has changed the current record.
    EXPECT_EQ(link.GetPosition(), 2);
}

// Searches compare the texts that the fields would show. A hit moves to the record, a miss leaves
// the position alone.
TEST_F(FieldValuesTest, SearchesCompareValueTexts)
{
    makeItems(10);
    ASSERT_EQ(link.Requery(), 10);
    ASSERT_TRUE(link.MoveTo(3));
    EXPECT_TRUE(link.FindRecordByKey(QStringLiteral("7")));
    EXPECT_EQ(link.GetPosition(), 7);
    // As a number 7.0 would equal 7, but the texts differ, so nothing is found and the link stays
    // on record 7.
    EXPECT_FALSE(link.FindRecordByKey(QStringLiteral("7.0")));
    EXPECT_EQ(link.GetPosition(), 7);
    // Neither the field name nor the value is matched by case. The hit lies before the current
    // record 7, so the search does not merely run forward from there.
    EXPECT_TRUE(link.FindRecord(QStringLiteral("name"), QStringLiteral("ITEM 2")));
    EXPECT_EQ(link.GetPosition(), 2);
    // The injection table: the value is compared, never put into SQL.
    EXPECT_FALSE(link.FindRecord(QStringLiteral("Name"), QStringLiteral("x' OR '1'='1")));
    EXPECT_EQ(link.GetPosition(), 2);
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(count(QStringLiteral("Items")), 10);
}

// Key 1 is present in the ID column, yet the search fails because the table declares no primary
// key and the link has no key field to compare with.
TEST_F(FieldValuesTest, NoKeyFieldNoSearch)
{
    makeItems(4, false);
    ASSERT_EQ(link.Requery(), 4);
    ASSERT_TRUE(link.MoveTo(3));
    EXPECT_FALSE(link.FindRecordByKey(QStringLiteral("1")));
    // The failed search leaves the link on record 3.
    EXPECT_EQ(link.GetPosition(), 3);
    EXPECT_TRUE(link.KeyField.isEmpty());
}

// The combo lists at most 51 records around the current one, 25 on either side: for record 100 of
// 200 that is 75 to 125. Near an end the window slides instead of shrinking, so record 55 of 60
// gives 10 to 60. With 51 records or fewer everything fits and the note stays empty.
TEST_F(FieldValuesTest, RecordComboWindow)
{
    struct Case
    {
        int records;
        int current;
        int first;
        int last;
        const char* note;
    } cases[] = {
        {200, 100, 75, 125, "Only 51 of 200 records listed, use Database View."},
        {60, 55, 10, 60, "Only 51 of 60 records listed, use Database View."},
        {51, 51, 1, 51, ""},
        {30, 1, 1, 30, ""},
        {200, 1, 1, 51, "Only 51 of 200 records listed, use Database View."},
    };
    makeItems(200);
    for (const Case& c : cases) {
        // IDs run from 1 without gaps, so the filter on ID sets the number of records, and ID and
        // position are the same number. The checks on values and positions depend on that.
        ASSERT_EQ(link.Requery(QStringLiteral("[ID] <= %1").arg(c.records)), c.records);
        ASSERT_TRUE(link.MoveTo(c.current));
        const CDatabaseLink::RecordComboWindow w =
            link.RecordComboEntries(QStringLiteral("ID"), 50);
        // Both ends are included: 125 - 75 + 1 = 51. The assertion also keeps first() and last()
        // from being called on an empty list.
        ASSERT_EQ(w.values.size(), c.last - c.first + 1) << c.records;
        EXPECT_EQ(w.values.first(), QString::number(c.first));
        EXPECT_EQ(w.values.last(), QString::number(c.last));
        EXPECT_EQ(w.positions.first(), c.first);
        EXPECT_EQ(w.positions.last(), c.last);
        EXPECT_EQ(w.note, QString::fromLatin1(c.note));
        // Filling the list reads other records, but the current one must be the same afterwards.
        EXPECT_EQ(link.GetPosition(), c.current);
    }
    // A window larger than any record set lists every record.
    ASSERT_EQ(link.Requery(QStringLiteral("[ID] <= 3")), 3);
    ASSERT_TRUE(link.MoveTo(2));
    // The largest int serves as "no limit": all three records are listed and nothing is left out,
    // so there is no note.
    const CDatabaseLink::RecordComboWindow all =
        link.RecordComboEntries(QStringLiteral("ID"), std::numeric_limits<int>::max());
    EXPECT_EQ(all.values, QStringList({"1", "2", "3"}));
    EXPECT_TRUE(all.note.isEmpty());
}

// Follows the current record through deletions until the table is empty, then adds one to the
// empty set. The later checks rely on the position left by the earlier deletions.
TEST_F(FieldValuesTest, DeletingAndAddingInADataStore)
{
    makeItems(3, true, true);
    ASSERT_EQ(link.Requery(), 3);
    ASSERT_TRUE(link.MoveLast());
    EXPECT_TRUE(link.DeleteRecord());
    EXPECT_EQ(link.GetRecordCount(), 2);
    // The last record of three is gone, so the new last one, number 2, becomes current.
    EXPECT_EQ(link.GetPosition(), 2);
    EXPECT_EQ(link.GetFieldValue(QStringLiteral("ID")), QStringLiteral("2"));
    ASSERT_TRUE(link.MoveFirst());
    EXPECT_TRUE(link.DeleteRecord());
    // After deleting the first record its successor moves up and becomes current, which is ID 2
    // again.
    EXPECT_EQ(link.GetFieldValue(QStringLiteral("ID")), QStringLiteral("2"));
    EXPECT_TRUE(link.DeleteRecord());
    EXPECT_EQ(link.GetRecordCount(), 0);
    // Deleting the final record empties the record set but leaves it open.
    EXPECT_TRUE(link.HasRecordset());
    // With no current record the call returns false and shows no error.
    EXPECT_FALSE(link.DeleteRecord());
    // The writer sees no rows either, so the deletions reached the file and not just the record
    // set.
    EXPECT_EQ(count(QStringLiteral("Items")), 0);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();

    EXPECT_TRUE(link.AddNewRecord());
    EXPECT_EQ(link.GetRecordCount(), 1);
    // The new record becomes the current one, and its fields read as empty until they are filled.
    EXPECT_EQ(link.GetPosition(), 1);
    EXPECT_TRUE(link.GetFieldValue(QStringLiteral("Name")).isEmpty());
    EXPECT_TRUE(link.DeleteRecord());
    EXPECT_EQ(link.GetRecordCount(), 0);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

// Both changes are refused with one error apiece, and neither the record set nor the file loses or
// gains a row.
TEST_F(FieldValuesTest, ADataSourceIsReadOnly)
{
    makeItems(2);
    ASSERT_EQ(link.Requery(), 2);
    EXPECT_FALSE(link.DeleteRecord());
    EXPECT_FALSE(link.AddNewRecord());
    EXPECT_EQ(dialogs.errors.size(), 2);
    EXPECT_EQ(link.GetRecordCount(), 2);
    EXPECT_EQ(count(QStringLiteral("Items")), 2);
}

// The service works on the global theDatabaseLink and not on the fixture's link, so this test
// connects and closes that one itself.
TEST_F(FieldValuesTest, TheLabelsDatabaseService)
{
    InstallDatabaseServices();
    // Without a connection the service answers 0 and an empty text and shows no error, unlike the
    // link's own GetRecordCount without a record set.
    EXPECT_EQ(services::database().GetRecordCount(), 0);
    EXPECT_TRUE(services::database().GetFieldValue(QStringLiteral("Name")).isEmpty());
    EXPECT_TRUE(dialogs.errors.isEmpty());
    exec(QStringLiteral("CREATE TABLE Items (ID INTEGER PRIMARY KEY, Name TEXT)"));
    exec(QStringLiteral("INSERT INTO Items VALUES (1, 'Bolt'), (2, 'Nut')"));
    theDatabaseLink.JetPresent = true;
    theDatabaseLink.LinkType = LINK_DATA_SOURCE;
    ASSERT_TRUE(theDatabaseLink.Connect(path, true));
    ASSERT_TRUE(theDatabaseLink.OpenTable(QStringLiteral("Items")));
    // The table is open but no record set is: the count is still 0, although a field can already
    // be read, because the value opens a record set for the call and takes the first record.
    EXPECT_EQ(services::database().GetRecordCount(), 0);
    EXPECT_EQ(services::database().GetFieldValue(QStringLiteral("Name")), QStringLiteral("Bolt"));
    ASSERT_EQ(theDatabaseLink.Requery(), 2);
    theDatabaseLink.MoveNext();
    EXPECT_EQ(services::database().GetRecordCount(), 2);
    // With an open record set the service follows the link's current record, here the second after
    // MoveNext.
    EXPECT_EQ(services::database().GetFieldValue(QStringLiteral("Name")), QStringLiteral("Nut"));
    // The global link and the installed services outlive the test, so they are put back by hand
    // for the tests that follow in the same process.
    theDatabaseLink.Close();
    services::setDatabase(nullptr);
    database_services::setLink(nullptr);
}

// The connection wizard of a test: connects the link it is given to one
// table.
class TableWizard : public DatabaseLinkServices
{
public:
    QString path;
    // Remembers which link the wizard was run on, for comparison by address.
    const CDatabaseLink* ran = nullptr;
    bool CanConnect() const override { return true; }
    bool RunConnectionWizard(CDatabaseLink& link, QWidget*) override
    {
        ran = &link;
        return link.Connect(path, true) && link.OpenTable(QStringLiteral("Items"));
    }
};

// Links connect once the database layer is installed over the SQLite engine;
// the variables' pages ask the same, and an option list's own link runs the
// connection wizard on itself, never on the label's link.
TEST_F(FieldValuesTest, LinksConnectOnceInstalledAndOptionListsUseTheirOwn)
{
    // Passing nullptr takes out a service that an earlier test may have installed. What then
    // answers cannot connect, which is the starting state this test needs.
    database_services::setLink(nullptr);
    variable_services::setDatabaseLink(nullptr);
    EXPECT_FALSE(database_services::link().CanConnect());
    EXPECT_FALSE(variable_services::databaseLink().CanConnect());
    InstallDatabaseServices();
    ASSERT_TRUE(QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")));
    EXPECT_TRUE(database_services::link().CanConnect());
    EXPECT_TRUE(variable_services::databaseLink().CanConnect());

    // Called for the table in the file; the fixture's link that it also connects is not needed and
    // is closed again.
    makeItems(2);
    link.Close();
    TableWizard wizard;
    wizard.path = path;
    // Replaces the installed service, so the wizard that the option list's link asks for is this
    // one.
    database_services::setLink(&wizard);
    const std::unique_ptr<OptionListLink> own = variable_services::newOptionListLink();
    ASSERT_FALSE(own->IsConnected());
    EXPECT_TRUE(own->RunConnectionWizard(nullptr));
    EXPECT_NE(wizard.ran, nullptr);
    // The wizard got a link, and it was not the label's.
    EXPECT_NE(wizard.ran, &theDatabaseLink);
    EXPECT_TRUE(own->IsConnected());
    EXPECT_EQ(own->Requery(), 2);
    EXPECT_EQ(own->FieldNames(), QStringList({"ID", "Name"}));
    // The label's own link was left unconnected by all this.
    EXPECT_EQ(theDatabaseLink.LinkType, LINK_NONE);
    own->Close();
    // The services are global and wizard is local, so its pointer must not stay installed after
    // the test returns.
    services::setDatabase(nullptr);
    database_services::setLink(nullptr);
    variable_services::setDatabaseLink(nullptr);
    variable_services::setOptionListLinkMaker({});
}

// A database option list over a real table prints the data field of the
// picked record, also in a run restarted after the previous one closed the
// record set.
TEST_F(FieldValuesTest, DatabaseOptionListFindsPicksAgainAfterARestart)
{
    InstallDatabaseServices();
    // Resets the global services in a destructor, so it also happens when an ASSERT leaves the
    // test early. It is declared first and thus destroyed last, after the option lists below have
    // gone while the wizard was still installed.
    struct Restore
    {
        ~Restore()
        {
            services::setDatabase(nullptr);
            database_services::setLink(nullptr);
            variable_services::setDatabaseLink(nullptr);
            variable_services::setOptionListLinkMaker({});
        }
    } restore;
    // The real connecting code, with a wizard that links the table People.
    struct PeopleWizard : DatabaseLinkServices
    {
        // Takes the service that is installed when the wizard is constructed. This has to come
        // after InstallDatabaseServices and before setLink(&wizard); later it would point to the
        // wizard itself and the forwarding calls would recurse without end.
        DatabaseLinkServices* real = &database_services::link();
        QString path;
        bool Connect(CDatabaseLink& l, bool readOnly) override
        {
            return real->Connect(l, readOnly);
        }
        bool OpenTable(CDatabaseLink& l, const QString& t) override
        {
            return real->OpenTable(l, t);
        }
        bool RunConnectionWizard(CDatabaseLink& l, QWidget*) override
        {
            return l.Connect(path, true) && l.OpenTable(QStringLiteral("People"));
        }
    } wizard;
    wizard.path = path;
    database_services::setLink(&wizard);
    exec(QStringLiteral("CREATE TABLE People (ID INTEGER PRIMARY KEY, Name TEXT, Code TEXT)"));
    // Two names differ just in case and have different codes, so the printed code shows which of
    // the two records was picked.
    exec(QStringLiteral("INSERT INTO People VALUES (1, 'Jones', 'J-1'), (2, 'Smith', 'S-1'), "
                        "(3, 'SMITH', 'S-2')"));

    COptionList made;
    ASSERT_TRUE(made.Link->RunConnectionWizard(nullptr));
    // The list shows and searches Name but prints Code, as SeparateData asks for: record 2 is
    // displayed as "Smith" and has the value "S-1".
    made.SelectionField = QStringLiteral("Name");
    made.DataField = QStringLiteral("Code");
    made.SeparateData = 1;
    // A copy, as the property sheet hands back, connects a link of its own.
    COptionList list(made);
    // The copy must go on working after the original's link is closed, which proves that the two
    // do not share one.
    made.Link->Close();
    ASSERT_TRUE(list.IsDatabaseList());
    // The data-entry row is filled once, when the pane opens.
    EXPECT_EQ(list.Entries(), QStringList({"Jones", "Smith", "SMITH"}));
    CDataNodeMap nodes;
    CElementList elements;
    CVariableList variables;
    // The second pass repeats the first one exactly. It fails if the list counts on a record set
    // that EndPrinting has closed, or if the pick of the first run is still in force at its start.
    for (const char* run : {"first run", "restarted run"}) {
        list.BeginPrinting({nodes, elements, variables});
        // Before a source value arrives, the first record counts as picked.
        EXPECT_EQ(list.GetValue(), QStringLiteral("J-1")) << run;
        // "smith" matches both Smith and SMITH when case is ignored; the first match in record
        // order wins, so the code is S-1 and not S-2.
        list.SetSourceValue(QStringLiteral("smith"), 1, QString(), 0);
        EXPECT_EQ(list.GetValue(), QStringLiteral("S-1")) << run;
        EXPECT_EQ(list.GetDisplayText(), QStringLiteral("Smith")) << run;
        list.EndPrinting();
    }
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

// ---- ODBC -----------------------------------------------------------------

// An SQLite ODBC string is read by Qt's own SQLite driver (the ODBC driver
// lets statements load extensions): its values and types are those of the
// same file linked directly.
TEST_F(FieldValuesTest, SqliteOdbcStringsReadAsTheFileItself)
{
    // The test needs the driver's name and a private ODBC configuration. If either is absent it is
    // skipped and not failed, so a machine without ODBC still gets a usable result.
    const QString driver = env("TAVELLE_ODBC_DRIVER");
    if (driver.isEmpty() || env("ODBCSYSINI").isEmpty())
        GTEST_SKIP() << "no private ODBC set-up with the SQLite driver: run scripts/test, or "
                        "eval \"$(scripts/db-test-servers start)\" before ctest";
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        GTEST_SKIP() << "the Qt ODBC driver (libqt6sql6-odbc) is not installed";
    exec(QStringLiteral("CREATE TABLE Stock (ID INTEGER PRIMARY KEY, Price DECIMAL(7,2), Big "
                        "BIGINT, Ratio DOUBLE, Name VARCHAR(20))"));
    exec(QStringLiteral("INSERT INTO Stock VALUES (1, 5, 9007199254740993, 3.0, 'Bolt')"));
    // A second link on the same file, connected by its path. It supplies the expected values and
    // type names.
    CDatabaseLink direct;
    direct.JetPresent = true;
    direct.LinkType = LINK_DATA_SOURCE;
    ASSERT_TRUE(direct.Connect(path, true)) << dialogs.errors.join(' ').toStdString();
    ASSERT_TRUE(direct.OpenTable(QStringLiteral("Stock")));
    ASSERT_EQ(direct.Requery(), 1) << dialogs.errors.join(' ').toStdString();
    link.SetFileType(DBFILE_OLEDB);
    // The two-argument form of arg fills both places in one pass, so a percent sign inside the
    // driver name would not be taken for a place marker.
    ASSERT_TRUE(link.Connect(QStringLiteral("Driver={%1};Database=%2").arg(driver, path), true))
        << dialogs.errors.join(' ').toStdString();
    ASSERT_TRUE(link.OpenTable(QStringLiteral("Stock")));
    ASSERT_EQ(link.Requery(), 1) << dialogs.errors.join(' ').toStdString();
    // Compares texts and type names field by field. Price, Big and Ratio are the columns where a
    // driver that reports other types would show up first: "5.00", the exact large integer, and
    // "3".
    for (const char* field : {"ID", "Price", "Big", "Ratio", "Name"}) {
        const QString name = QLatin1String(field);
        EXPECT_EQ(link.GetFieldValue(name), direct.GetFieldValue(name)) << field;
        EXPECT_EQ(link.GetTypeName(link.GetFieldType(name)),
                  direct.GetTypeName(direct.GetFieldType(name)))
            << field;
    }
    // Fixed texts as well, because two links that both returned nothing would agree with each
    // other.
    EXPECT_EQ(link.GetFieldValue(QStringLiteral("Big")), QStringLiteral("9007199254740993"));
    EXPECT_EQ(link.GetFieldValue(QStringLiteral("Name")), QStringLiteral("Bolt"));
    // The fixture closes its own link but does not know this one.
    direct.Close();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

// ---- PostgreSQL -----------------------------------------------------------

TEST(PostgresFieldValues, TypesFromTheServer)
{
    // The helper returns the reason why the server cannot be used, and an empty text when it can.
    if (const QString missing = server_testing::missingServer(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    RecordingDatabaseDialogs dialogs;
    database_services::setDialogs(&dialogs);
    const QString writer = QStringLiteral("writer-pg-fields");
    {
        // Lives in an inner block together with the query, so both are destroyed before
        // removeDatabase is called at the end.
        QSqlDatabase db = server_testing::addConnection(writer);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        // The server keeps its tables between runs, so a table left by an earlier run has to go
        // before it is created again.
        q.exec(QStringLiteral("DROP TABLE IF EXISTS \"Typed\""));
        // The quotes keep the capital letters: PostgreSQL folds unquoted names to lower case, and
        // the link asks for "Typed".
        ASSERT_TRUE(q.exec(QStringLiteral(
            "CREATE TABLE \"Typed\" (\"ID\" integer PRIMARY KEY, \"Price\" numeric(7,2), "
            "\"Big\" bigint, \"Flag\" boolean, \"Made\" date, \"Ratio\" double precision, "
            "\"Name\" varchar(20))")))
            << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO \"Typed\" VALUES (1, 5, "
                                          "9007199254740993, true, '2024-03-05', 3, 'Bolt')")));
    }
    {
        // The inner block ends the link's life before the dialogs are taken out, so an error on
        // closing would still be recorded.
        CDatabaseLink link;
        link.JetPresent = true;
        link.LinkType = LINK_DATA_SOURCE;
        link.SetFileType(DBFILE_OLEDB);
        ASSERT_TRUE(link.Connect(server_testing::providerString(env("TAVELLE_PG_USER")), true))
            << dialogs.errors.join(' ').toStdString();
        ASSERT_TRUE(link.OpenTable(QStringLiteral("Typed")));
        ASSERT_EQ(link.Requery(), 1) << dialogs.errors.join(' ').toStdString();
        // The same texts as from SQLite: the scale of numeric(7,2) turns 5 into "5.00", the bigint
        // keeps its last digit, and a whole double has no decimals.
        const char* values[][2] = {{"Price", "5.00"}, {"Big", "9007199254740993"},
                                   {"Flag", "TRUE"},  {"Ratio", "3"},
                                   {"Name", "Bolt"},  {"ID", "1"}};
        for (const auto& v : values)
            EXPECT_EQ(link.GetFieldValue(QLatin1String(v[0])), QLatin1String(v[1])) << v[0];
        EXPECT_EQ(link.GetTypeName(link.GetFieldType(QStringLiteral("Big"))),
                  QStringLiteral("Big Integer"));
        EXPECT_EQ(link.GetTypeName(link.GetFieldType(QStringLiteral("Flag"))),
                  QStringLiteral("Boolean"));
        EXPECT_TRUE(link.IsTextField(QStringLiteral("Name")));
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
        link.Close();
    }
    // Closed first, then removed by name; no QSqlDatabase or QSqlQuery object on this connection
    // is alive any more.
    QSqlDatabase::database(writer, false).close();
    QSqlDatabase::removeDatabase(writer);
    database_services::setDialogs(nullptr);
}

} // namespace
