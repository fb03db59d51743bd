// File sources: SCHEMA.INI both ways, the text reader, and the readers of
// dBASE, Paradox, workbooks and Access over the fixtures of
// tests/fixtures/gen_file_source_fixtures.py.
#include "database/code_pages.h"
#include "database/database_dialogs.h"
#include "database/database_link.h"
#include "database/dbase_source.h"
#include "database/field_types.h"
#include "database/file_readers.h"
#include "database/paradox_source.h"
#include "database/schema_ini.h"
#include "database/source_reader.h"
#include "database/sql_connection.h"
#include "database/text_source.h"
#include "database/xls_source.h"
#include "database/xlsx_source.h"

#include "platform/library_sonames.h"
#include "platform/loaded_library.h"

#include "support/print_to.h"
#include "support/recording_database_dialogs.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <ostream>

using testing_support::fixture;
using testing_support::makeFolder;
using testing_support::writeFile;

namespace {

// What a reader gave, kept in memory.
class CapturingSink : public StagingSink
{
public:
    // One BeginTable call together with the rows that followed it. The values of a row stand in
    // the order of columns, so the tests reach a cell as rows[record][column], both counted from
    // 0, and the header record is not among the rows when the reader took it for names.
    struct Table
    {
        QString name;
        QVector<StagedColumn> columns;
        QVector<QVariantList> rows;
    };
    // Tables in the order the reader began them. The tests of refused files check that this is
    // empty, which shows that the reader gave up before it began a table and not halfway through
    // its rows.
    QVector<Table> tables;

    using StagingSink::BeginTable;
    // An override named BeginTable hides the base class's other overloads of that name when the
    // call is made through this class; the using declaration above brings them back into view.
    // Returning true tells the reader to go on, so a read that fails in these tests failed in the
    // reader and not in the sink.
    bool BeginTable(const QString& name, const QVector<StagedColumn>& columns, QString*) override
    {
        tables.push_back({name, columns, {}});
        return true;
    }
    // The row goes to the table begun last, so a BeginTable must have come before: back() on an
    // empty vector is undefined. The number of values is not compared with the number of columns
    // here; a test that cares has to check it.
    bool AddRow(const QVariantList& values, QString*) override
    {
        tables.back().rows.push_back(values);
        return true;
    }
    // value() gives a default Table for an index that does not exist, so a reader that began no
    // table yields an empty list and a plain failed comparison instead of an access outside the
    // vector.
    QStringList names(int table = 0) const
    {
        QStringList out;
        for (const StagedColumn& c : tables.value(table).columns)
            out << c.name;
        return out;
    }
    // These are the declared type words the reader chose, such as Text, Long or Memo, before
    // staging. The words SQLite reports for a staged table can differ: Text comes back as TEXT and
    // Memo as LongText from stagedColumns().
    QStringList types(int table = 0) const
    {
        QStringList out;
        for (const StagedColumn& c : tables.value(table).columns)
            out << c.type;
        return out;
    }
};

// Provider warnings are recorded with the errors.
class RecordingDialogs : public testing_support::RecordingDatabaseDialogs
{
public:
    // Answers 1 without a window and leaves no trace in errors, so a test that expects errors to
    // be empty says nothing about text warnings.
    int ShowTextWarning(const QString&, const QString&, int) override { return 1; }
    // Goes into the same list as the errors, so the tests that count one entry, or expect none,
    // count provider warnings too. A new warning on a path they cover makes them fail.
    int ShowProviderWarning(const QString& detail) override
    {
        errors << detail;
        return 1;
    }
    // Acts as a user who cancels: false is returned and the password string is left untouched, so
    // a source that asks for one cannot hold up the test run.
    bool AskPassword(const QString&, const QString&, QString*) override { return false; }
};

using testing_support::readFile;

// Character sets are numbers as the link holds them: 0 for ANSI, 1 for OEM, 2 for UTF-8. The
// declared columns and detectUtf8 are left at their defaults; a test that needs them sets them on
// the returned format before it reads.
TextFileFormat textFormat(char delimiter, bool header, int characterSet = 0)
{
    TextFileFormat f;
    f.delimiter = delimiter;
    f.header = header;
    f.characterSet = characterSet;
    return f;
}

// The source of a text file read by the text reader, its table named table.
ConnectionSource textSource(const QString& file, const QString& table, const TextFileFormat& format)
{
    // File and table are given separately because they serve different ends: table names what is
    // staged, such as items#csv, while file is the path that is opened, whose folder is searched
    // for SCHEMA.INI and which a refusal quotes.
    ConnectionSource source;
    source.reader = SourceReaderKind::Text;
    source.file = file;
    source.table = table;
    source.text = format;
    return source;
}

// GoogleTest builds a new object of this class for each test, so the link, the recorded dialogs
// and the settings made on them do not carry over from one test to the next. Within one test they
// do, which is why loops over several files close the link and clear what they count.
class FileSourceTest : public ::testing::Test
{
protected:
    // The recording dialogs and the file readers have to be in place before a test calls Connect,
    // which reads through the readers and reports its failures through the dialogs. JetPresent is
    // set by hand so that the tests start from the same value on each machine.
    void SetUp() override
    {
        database_services::setDialogs(&dialogs);
        InstallFileReaders();
        // The slash is part of the member, so tests append a bare file name to folder. Without it
        // the name would be joined to the last folder name.
        folder = makeFolder(QStringLiteral("sources")) + QLatin1Char('/');
        link.JetPresent = true;
    }
    void TearDown() override
    {
        // The link is closed while the dialogs are still registered, so that a message raised by
        // closing still has a receiver. The registration is then taken back before the dialogs
        // member dies with the fixture; otherwise the service would be left pointing at a
        // destroyed object.
        link.Close();
        database_services::setDialogs(nullptr);
    }

    // The staged table's column names and declared types, "name:type"
    // (SQLite gives its own type names in capitals: Text reads TEXT).
    QStringList stagedColumns(const QString& table) const
    {
        QStringList out;
        QSqlQuery q(SqlConnectionOf(link)->Database());
        q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QuoteSqliteName(table)));
        while (q.next())
            out << q.value(1).toString() + QLatin1Char(':') + q.value(2).toString();
        return out;
    }
    // Sorting by rowid makes the order definite, which a bare SELECT does not promise, and the
    // tests address records by position. If the query fails, next() returns false and the result
    // is empty, so callers assert the row count before they index.
    QVector<QVariantList> stagedRows(const QString& table) const
    {
        QVector<QVariantList> rows;
        QSqlQuery q(SqlConnectionOf(link)->Database());
        q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QuoteSqliteName(table)));
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            rows << row;
        }
        return rows;
    }
    // The order of the names is the driver's affair. A test with more than one table sorts the
    // list before it compares.
    QStringList stagedTables() const { return SqlConnectionOf(link)->Database().tables(); }

    // Declared before link because members are destroyed in reverse order: the dialogs then
    // outlive the link, whose destructor may still run while the fixture is torn down.
    RecordingDialogs dialogs;
    CDatabaseLink link;
    QString folder;
};

// --- SCHEMA.INI ----------------------------------------------------------

TEST_F(FileSourceTest, SchemaIniOfTheOrdersExampleIsWrittenKeyByKey)
{
    writeFile(folder + QStringLiteral("orders.txt"), "Name;Qty\r\n");
    link.SetFileType(DBFILE_TEXT);
    link.Path = folder + QStringLiteral("orders.txt");
    link.TextDelimiter = ';';
    // Header and character set are numbers in the link and words in the file: 1 is written as
    // ColNameHeader=True here and 0 as CharacterSet=ANSI. The delimiter ';' has no keyword of its
    // own and becomes Delimited(;).
    link.TextHeader = 1;
    link.TextCharSet = 0;
    link.TextColumns = {{QStringLiteral("Name"), QStringLiteral("Text")},
                        {QStringLiteral("Qty"), QStringLiteral("Long")}};
    ASSERT_TRUE(link.WriteSchemaIni());
    // The whole file is compared, so the order of the keys, the CR LF line ends and the quotes
    // around the names are fixed along with the values. A new key in the writer has to be added
    // here too.
    EXPECT_EQ(readFile(folder + QStringLiteral("SCHEMA.INI")),
              QByteArray("[orders.txt]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\n"
                         "MaxScanRows=25\r\nCharacterSet=ANSI\r\nCol1=\"Name\" Text\r\n"
                         "Col2=\"Qty\" Long\r\n"));

    struct Case
    {
        char delimiter;
        int charSet;
        const char* format;
        const char* charSetText;
    };
    // Tab and comma have their own Format words; another character, here '|', goes between the
    // parentheses of Delimited(). Each pass writes over the section of the pass before, so the
    // values read back also show that existing keys are replaced.
    for (const Case& c :
         {Case{'\t', 1, "TabDelimited", "OEM"}, Case{',', 0, "CSVDelimited", "ANSI"},
          Case{'|', 0, "Delimited(|)", "ANSI"}}) {
        link.TextDelimiter = c.delimiter;
        link.TextCharSet = c.charSet;
        ASSERT_TRUE(link.WriteSchemaIni());
        // The section is asked for as ORDERS.TXT and the key as format, though they were written
        // as orders.txt and Format: lookups ignore the case of both. The second lookup uses the
        // written spelling.
        const IniFile ini(readFile(SchemaIniPath(link.Path)));
        QString value;
        EXPECT_TRUE(ini.value(QStringLiteral("ORDERS.TXT"), QStringLiteral("format"), &value));
        EXPECT_EQ(value, QLatin1String(c.format));
        EXPECT_TRUE(
            ini.value(QStringLiteral("orders.txt"), QStringLiteral("CharacterSet"), &value));
        EXPECT_EQ(value, QLatin1String(c.charSetText));
    }
    // A delimiter beyond ASCII is the same byte in the file and back.
    link.TextDelimiter = '\x80';
    // The byte 0x80 has to stand in the file as that one byte. Had the text been written as UTF-8
    // on its way out, the delimiter would take two or more bytes, and reading would no longer find
    // a single character between the parentheses.
    ASSERT_TRUE(link.WriteSchemaIni());
    EXPECT_TRUE(
        readFile(folder + QStringLiteral("SCHEMA.INI")).contains("Format=Delimited(\x80)\r\n"));
    // Set to something else first, so that the check below can only hold if ReadSchemaIni took the
    // delimiter from the file.
    link.TextDelimiter = ',';
    ASSERT_TRUE(link.ReadSchemaIni());
    EXPECT_EQ(link.TextDelimiter, '\x80');
}

// Writing into a file that already exists must touch one section and nothing around it. The
// section is found as [Orders.TXT] though the link's file is orders.txt, and the old spelling of
// its heading stays.
TEST_F(FileSourceTest, SchemaIniUpdatesItsSectionAndKeepsTheRestByteForByte)
{
    // An existing file in lower case, LF line ends, a neighbour section, a
    // key of its own and a longer column list.
    const QByteArray neighbour = "[other.csv]\nFormat=CSVDelimited\n; a note\nCol1=\"A\" Text\n\n";
    // Col3 and col10 lie beyond the two columns the link will write. The lower-case col10 also
    // checks that Col keys are found whatever their case and that a number of two digits is
    // understood.
    writeFile(folder + QStringLiteral("schema.ini"),
              neighbour + "[Orders.TXT]\nDateTimeFormat=dd.mm.yyyy\nCol1=\"A\" Text\n"
                          "Col2=\"B\" Text\nCol3=\"C\" Text\ncol10=\"J\" Text\n");
    link.SetFileType(DBFILE_TEXT);
    link.Path = folder + QStringLiteral("orders.txt");
    link.TextDelimiter = ';';
    link.TextColumns = {{QStringLiteral("Name"), QStringLiteral("Text")},
                        {QStringLiteral("Qty"), QStringLiteral("Long")}};
    ASSERT_TRUE(link.WriteSchemaIni());
    // On a file system that tells cases apart, a writer that insisted on capitals would leave two
    // files side by side. The existing schema.ini has to be found and used under its own name.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("SCHEMA.INI")));
    const QByteArray bytes = readFile(folder + QStringLiteral("schema.ini"));
    EXPECT_TRUE(bytes.startsWith(neighbour));
    // Known keys are replaced where they stand, Col1 and Col2 here; the unknown DateTimeFormat
    // stays; Col3 and col10 go because the link has two columns; keys that were not there are
    // added at the end. The added lines end in LF because the file's other lines do. TextHeader
    // was not set, hence False.
    EXPECT_EQ(bytes.mid(neighbour.size()),
              QByteArray("[Orders.TXT]\nDateTimeFormat=dd.mm.yyyy\nCol1=\"Name\" Text\n"
                         "Col2=\"Qty\" Long\nColNameHeader=False\nFormat=Delimited(;)\n"
                         "MaxScanRows=25\nCharacterSet=ANSI\n"));

    // Reading: a valid section takes the format keys and the declared
    // columns, as declared.
    link.TextDelimiter = ',';
    // Every setting that the section holds is first changed to another value and the columns are
    // emptied, so each check after the read proves that its value came from the file.
    link.TextHeader = 1;
    link.TextCharSet = 1;
    link.TextColumns.clear();
    EXPECT_TRUE(link.ReadSchemaIni());
    EXPECT_EQ(link.TextDelimiter, ';');
    EXPECT_EQ(link.TextHeader, 0);
    EXPECT_EQ(link.TextCharSet, 0);
    EXPECT_EQ(link.TextColumns,
              (QVector<tagFIELDSCHEMA>{{QStringLiteral("Name"), QStringLiteral("Text")},
                                       {QStringLiteral("Qty"), QStringLiteral("Long")}}));
}

// Col keys as the text driver reads them: quoted or bare names, its type
// words and their synonyms, widths; a section without them leaves the
// types to be guessed, an unreadable one changes nothing.
TEST_F(FileSourceTest, SchemaIniColumnsAreTakenAsDeclared)
{
    using Columns = QVector<tagFIELDSCHEMA>;
    // The alias keeps the table of cases readable. An entry holds the column's name and type word,
    // and a width where one was declared.
    struct Case
    {
        const char* keys;
        bool read;
        Columns columns;
    };
    // A column list that no case produces. It tells a failed read, which must leave the list as it
    // was, from a successful one, which replaces it.
    const Columns before = {{QStringLiteral("Old"), QStringLiteral("Long")}};
    // Synonyms come back as the link's own words: Date as DateTime, char as Text, Integer as
    // Short, LongChar as Memo, Float as Double. Col1 followed by Col3 gives one column, since
    // counting stops at the first missing number. An unknown type word, an unclosed quote or a
    // width that is no number fails the read, even though the format keys above it are valid.
    const Case cases[] = {
        {"Col1=\"Code\" Text\r\nCol2=\"Qty\" Long\r\nCol3=\"Born\" Date\r\n",
         true,
         {{"Code", "Text"}, {"Qty", "Long"}, {"Born", "DateTime"}}},
        {"Col1=\"Part Name\" Text Width 30\r\nCol2=Price Currency\r\n",
         true,
         {{"Part Name", "Text", 30}, {"Price", "Currency"}}},
        {"Col1=A char\r\nCol2=B Integer\r\nCol3=C LongChar\r\nCol4=D Float\r\n",
         true,
         {{"A", "Text"}, {"B", "Short"}, {"C", "Memo"}, {"D", "Double"}}},
        {"Col1=\"A\" Text\r\nCol3=\"C\" Text\r\n", true, {{"A", "Text"}}},
        {"", true, {}},
        {"Col1=\"A\" Picture\r\n", false, before},
        {"Col1=\"A\r\n", false, before},
        {"Col1=\"A\" Text Width x\r\n", false, before},
    };
    link.SetFileType(DBFILE_TEXT);
    link.Path = folder + QStringLiteral("data.csv");
    for (const Case& c : cases) {
        writeFile(folder + QStringLiteral("SCHEMA.INI"),
                  QByteArray("[data.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\n"
                             "CharacterSet=ANSI\r\n") +
                      c.keys);
        // Restored in each pass, because a successful case has just replaced the list and the next
        // failing case expects to find the old one.
        link.TextColumns = before;
        EXPECT_EQ(link.ReadSchemaIni(), c.read) << c.keys;
        EXPECT_EQ(link.TextColumns, c.columns) << c.keys;
    }
    // Written back as read: widths too.
    writeFile(folder + QStringLiteral("SCHEMA.INI"),
              "[data.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\nMaxScanRows=25\r\n"
              "CharacterSet=65001\r\nCol1=\"Code\" Text Width 13\r\nCol2=\"Qty\" Long\r\n");
    // The starting file already has the keys, the order and the MaxScanRows=25 that the writer
    // produces, so reading and writing must give back identical bytes. That would fail if Width 13
    // were lost on the way in, or if the UTF-8 set were written as anything but 65001.
    const QByteArray declared = readFile(folder + QStringLiteral("SCHEMA.INI"));
    ASSERT_TRUE(link.ReadSchemaIni());
    EXPECT_EQ(link.TextCharSet, TEXT_CHARSET_UTF8);
    ASSERT_TRUE(link.WriteSchemaIni());
    EXPECT_EQ(readFile(folder + QStringLiteral("SCHEMA.INI")), declared);
}

TEST_F(FileSourceTest, SchemaIniReadsOnlyTheValuesItWrites)
{
    // The expected delimiter, header and character set count only where read is true. In the
    // failing cases they are fillers, since the checks then compare with the values set on the
    // link before the read.
    struct Case
    {
        const char* section;
        bool read;
        char delimiter;
        int header;
        int charSet;
    };
    // Key names may be in any case, but the values may not: ColNameHeader=true is refused for its
    // small t. ASCII is taken as set 1, like OEM. Delimited() holds exactly one character, so (||)
    // fails. ColNameHeader must be present, whereas a missing CharacterSet is allowed and leaves
    // the link's value, which is why that case expects 3.
    const Case cases[] = {
        {"ColNameHeader=True\r\nFormat=Delimited(|)\r\nCharacterSet=OEM\r\n", true, '|', 1, 1},
        {"ColNameHeader=False\r\nFormat=TabDelimited\r\nCharacterSet=ASCII\r\n", true, '\t', 0, 1},
        {"colnameheader=False\r\nFORMAT=CSVDelimited\r\ncharacterset=ANSI\r\n", true, ',', 0, 0},
        {"ColNameHeader=true\r\nFormat=CSVDelimited\r\nCharacterSet=ANSI\r\n", false, 0, 0, 0},
        {"ColNameHeader=True\r\nFormat=Delimited(||)\r\nCharacterSet=ANSI\r\n", false, 0, 0, 0},
        {"ColNameHeader=True\r\nFormat=FixedLength\r\nCharacterSet=ANSI\r\n", false, 0, 0, 0},
        {"ColNameHeader=True\r\nFormat=CSVDelimited\r\nCharacterSet=Unicode\r\n", false, 0, 0, 0},
        {"ColNameHeader=True\r\nFormat=CSVDelimited\r\nCharacterSet=65001\r\n", true, ',', 1, 2},
        // No character set named: the link keeps its own.
        {"ColNameHeader=True\r\nFormat=CSVDelimited\r\n", true, ',', 1, 3},
        {"Format=CSVDelimited\r\nCharacterSet=ANSI\r\n", false, 0, 0, 0},
    };
    link.SetFileType(DBFILE_TEXT);
    link.Path = folder + QStringLiteral("data.csv");
    for (const Case& c : cases) {
        writeFile(folder + QStringLiteral("SCHEMA.INI"),
                  QByteArray("[data.csv]\r\n") + c.section + "Col1=\"X\" Long\r\n");
        // Starting values that differ from those a case reads from its section: '#' as delimiter,
        // 2 as header, 3 as character set. A refused section must leave them all in place, so a
        // reader that stored the delimiter before it found the bad CharacterSet would be caught.
        link.TextDelimiter = '#';
        link.TextHeader = 2;
        link.TextCharSet = 3;
        link.TextColumns = {{QStringLiteral("Id"), QStringLiteral("Long")}};
        EXPECT_EQ(link.ReadSchemaIni(), c.read) << c.section;
        EXPECT_EQ(link.TextDelimiter, c.read ? c.delimiter : '#') << c.section;
        EXPECT_EQ(link.TextHeader, c.read ? c.header : 2) << c.section;
        EXPECT_EQ(link.TextCharSet, c.read ? c.charSet : 3) << c.section;
        // The same Col1 line, naming X, is appended to each section. A refusal over a format key
        // must therefore hold back the columns as well: either everything in the section is taken
        // or nothing is.
        EXPECT_EQ(link.TextColumns.value(0).name,
                  c.read ? QStringLiteral("X") : QStringLiteral("Id"))
            << c.section;
    }
}

// Two rules for the writer: the file's Col keys never outnumber the link's columns after a write,
// and a name that would break the line structure stops the write before the file is touched.
TEST_F(FileSourceTest, SchemaIniDropsColumnsBeyondTheListAndRefusesLineBreaks)
{
    link.SetFileType(DBFILE_TEXT);
    link.Path = folder + QStringLiteral("data.csv");
    link.TextColumns = {{QStringLiteral("A"), QStringLiteral("Text")},
                        {QStringLiteral("B"), QStringLiteral("Long")},
                        {QStringLiteral("C"), QStringLiteral("Double")}};
    ASSERT_TRUE(link.WriteSchemaIni());
    // The first write left Col1 to Col3 in the file. Were Col3 to stay after the second one, a
    // later read would count on from Col2 and bring back the removed column.
    link.TextColumns.removeLast();
    ASSERT_TRUE(link.WriteSchemaIni());
    const IniFile ini(readFile(folder + QStringLiteral("SCHEMA.INI")));
    QString value;
    EXPECT_TRUE(ini.value(QStringLiteral("data.csv"), QStringLiteral("Col2"), &value));
    EXPECT_EQ(value, QStringLiteral("\"B\" Long"));
    EXPECT_FALSE(ini.value(QStringLiteral("data.csv"), QStringLiteral("Col3"), &value));

    const QByteArray before = readFile(folder + QStringLiteral("SCHEMA.INI"));
    // Written as it is, this name would end its line and open a section for another file with a
    // Format of its own. The write has to fail as a whole: the comparison with before shows that
    // no part of the section was written either.
    link.TextColumns = {
        {QStringLiteral("A\r\n[x.csv]\r\nFormat=FixedLength"), QStringLiteral("Text")}};
    EXPECT_FALSE(link.WriteSchemaIni());
    EXPECT_EQ(readFile(folder + QStringLiteral("SCHEMA.INI")), before);
}

// --- Text ----------------------------------------------------------------

TEST_F(FileSourceTest, TextRecordsWithQuotesHeadersAndCharacterSets)
{
    // The semicolon in the quoted name belongs to the value. Splitting at each ';' without regard
    // to quotes would give that record three fields instead of two.
    const QByteArray orders = "Name;Qty\r\nBolt;5\r\n\"Nut; M6\";12\r\n";
    CapturingSink withHeader;
    ASSERT_TRUE(ReadDelimitedText(orders, textFormat(';', true), QStringLiteral("orders#txt"),
                                  withHeader, nullptr));
    ASSERT_EQ(withHeader.tables.size(), 1);
    EXPECT_EQ(withHeader.tables[0].name, QStringLiteral("orders#txt"));
    EXPECT_EQ(withHeader.names(), (QStringList{"Name", "Qty"}));
    EXPECT_EQ(withHeader.types(), (QStringList{"Text", "Long"}));
    ASSERT_EQ(withHeader.tables[0].rows.size(), 2);
    EXPECT_EQ(withHeader.tables[0].rows[1][0].toString(), QStringLiteral("Nut; M6"));
    EXPECT_EQ(withHeader.tables[0].rows[1][1].toLongLong(), 12);

    // Without a header the columns are named F1 and F2 by position and the first line is data, so
    // there are three rows. The word Qty now stands among the numbers of the second column, which
    // turns its type from Long to Text.
    CapturingSink noHeader;
    ASSERT_TRUE(
        ReadDelimitedText(orders, textFormat(';', false), QStringLiteral("t"), noHeader, nullptr));
    EXPECT_EQ(noHeader.names(), (QStringList{"F1", "F2"}));
    EXPECT_EQ(noHeader.types(), (QStringList{"Text", "Text"}));
    EXPECT_EQ(noHeader.tables[0].rows.size(), 3);

    struct Case
    {
        QByteArray bytes;
        int charSet;
        QString expected;
    };
    // The same word through three sets: ü is 0xFC in the ANSI page, 0x81 in the OEM page and C3 BC
    // in UTF-8. In the third case the byte-order mark wins over the OEM setting and is not part of
    // the value. The last case is a single record: the line break lies within the quotes, and a
    // doubled quote reads as one.
    const Case cases[] = {
        {"M\xFCller\n", 0, QStringLiteral("M\u00FCller")},
        {"M\x81ller\n", 1, QStringLiteral("M\u00FCller")},
        {"\xEF\xBB\xBFM\xC3\xBCller\n", 1, QStringLiteral("M\u00FCller")},
        {"\"a \"\"b\"\"\r\nc\",x\n", 0, QStringLiteral("a \"b\"\r\nc")},
    };
    for (const Case& c : cases) {
        CapturingSink sink;
        ASSERT_TRUE(ReadDelimitedText(c.bytes, textFormat(',', false, c.charSet),
                                      QStringLiteral("t"), sink, nullptr));
        ASSERT_EQ(sink.tables[0].rows.size(), 1) << c.bytes.toStdString();
        EXPECT_EQ(sink.tables[0].rows[0][0].toString(), c.expected);
    }
}

// A text file's character set: what SCHEMA.INI declares holds; without a
// declaration a byte-order mark or valid UTF-8 with non-ASCII text reads as
// UTF-8, other bytes as the legacy code page.
TEST_F(FileSourceTest, TextCharacterSetFromTheDeclarationOrTheBytes)
{
    // The final e is spelled \x65 because a hexadecimal escape takes in as many hex digits as
    // follow: a plain e after \xA9 would be read as part of that escape. The m and l after the
    // other escapes are no hex digits and need no such care.
    const QByteArray utf8 = "Name\r\nCr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65\r\n";
    const QString creme = QStringLiteral("Cr\u00E8me br\u00FBl\u00E9\x65");
    struct Case
    {
        const char* what;
        QByteArray bytes;
        const char* declared; // the CharacterSet key; nullptr: none
        int linkSet;
        QString expected;
    };
    // In the case declared ANSI the UTF-8 bytes are valid, yet each is read as one character, so
    // C3 A8 becomes Ã and ¨. This is wanted: a declaration in SCHEMA.INI switches the guess off.
    // The Latin-1 case is the opposite: with no declaration and no valid sequences, the same bytes
    // go through the legacy page.
    const Case cases[] = {
        {"BOM", "\xEF\xBB\xBF" + utf8, nullptr, 0, creme},
        {"valid UTF-8", utf8, nullptr, 0, creme},
        {"declared 65001", utf8, "65001", 2, creme},
        {"Latin-1 bytes", "Name\r\nCr\xE8me br\xFBl\xE9\x65\r\n", nullptr, 0, creme},
        {"declared ANSI", utf8, "ANSI", 0,
         QStringLiteral("Cr\u00C3\u00A8me br\u00C3\u00BBl\u00C3\u00A9\x65")},
        {"declared OEM", "Name\r\nM\x81ller\r\n", "OEM", 1, QStringLiteral("M\u00FCller")},
        {"ASCII", "Name\r\nBolt\r\n", nullptr, 0, QStringLiteral("Bolt")},
    };
    const QString path = folder + QStringLiteral("names.csv");
    for (const Case& c : cases) {
        writeFile(path, c.bytes);
        // The declaration of the case before must not linger: the cases without one would
        // otherwise be read under it and not by their bytes.
        QFile::remove(folder + QStringLiteral("SCHEMA.INI"));
        if (c.declared)
            writeFile(folder + QStringLiteral("SCHEMA.INI"),
                      QByteArray("[names.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\n"
                                 "CharacterSet=") +
                          c.declared + "\r\n");
        // One link serves all the cases, so it is closed and its text settings are put back before
        // each Connect. Otherwise the set and the columns of the last file would take part in
        // reading the next one.
        link.Close();
        link.SetFileType(DBFILE_TEXT);
        link.TextHeader = 1;
        link.TextDelimiter = ',';
        link.TextCharSet = c.linkSet;
        link.TextColumns.clear();
        ASSERT_TRUE(link.Connect(path, true)) << c.what;
        // The table is named after the file with the dot turned into '#', so names.csv is opened
        // as names#csv. Requery then has to report the one data record that each of these files
        // holds.
        ASSERT_TRUE(link.OpenTable(QStringLiteral("names#csv"))) << c.what;
        ASSERT_EQ(link.Requery(), 1) << c.what;
        EXPECT_EQ(link.GetFieldValue(QStringLiteral("Name")), c.expected) << c.what;
    }
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

TEST_F(FileSourceTest, TextTypesAreGuessedOrTakenFromTheLinkAndBadValuesAreNull)
{
    // Price holds 2.5 and 3, so the column is Double as a whole. Note mixes x and 7 and is Text.
    // The comma at the end of both records makes a fifth, empty field; a column with nothing but
    // empty fields is Text and its values are null.
    CapturingSink guessed;
    ASSERT_TRUE(ReadDelimitedText("Id,Price,When,Note,Empty\n1,2.5,2024-03-01,x,\n"
                                  "2,3,2024-03-02 10:20:30,7,\n",
                                  textFormat(',', true), QStringLiteral("t"), guessed, nullptr));
    // The dates would print in the user's short form: kept as written.
    EXPECT_EQ(guessed.types(), (QStringList{"Long", "Double", "Text", "Text", "Text"}));
    EXPECT_EQ(guessed.tables[0].rows[1][2].toString(), QStringLiteral("2024-03-02 10:20:30"));
    EXPECT_EQ(guessed.tables[0].rows[0][2].toString(), QStringLiteral("2024-03-01"));
    EXPECT_TRUE(guessed.tables[0].rows[0][4].isNull());

    // The header a;b;c;d matches none of the declared names, so the columns are taken by position
    // and carry the declared names. A declared type is binding for each value: 70000 exceeds
    // 32767, the largest Short, and soon is no date, so both become null while the rest of the
    // record is kept.
    TextFileFormat format = textFormat(';', true);
    format.columns = {{"Code", "Text"}, {"Qty", "Short"}, {"Ok", "Bit"}, {"Due", "DateTime"}};
    CapturingSink declared;
    ASSERT_TRUE(ReadDelimitedText("a;b;c;d\n007;70000;yes;soon\n008;12;0;2024-01-31\n", format,
                                  QStringLiteral("t"), declared, nullptr));
    EXPECT_EQ(declared.names(), (QStringList{"Code", "Qty", "Ok", "Due"}));
    const auto& rows = declared.tables[0].rows;
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("007"));
    EXPECT_TRUE(rows[0][1].isNull()); // beyond Short
    EXPECT_EQ(rows[0][2], QVariant(true));
    EXPECT_TRUE(rows[0][3].isNull());
    EXPECT_EQ(rows[1][1].toLongLong(), 12);
    // Dates are staged as text in one fixed form, year first and with a time. A value without a
    // time gets midnight.
    EXPECT_EQ(rows[1][3].toString(), QStringLiteral("2024-01-31 00:00:00"));
}

// Whether bytes are taken for UTF-8: text whose non-ASCII bytes mostly form
// valid sequences. Pure ASCII reads alike in every set and is not called
// UTF-8 (the format page then keeps Windows (ANSI)); overlong forms, encoded
// surrogates and values past U+10FFFF are no valid sequences.
TEST(CodePages, LooksLikeUtf8)
{
    // cut says that the bytes are only the beginning of a longer text. A sequence that breaks off
    // at the very end is then no evidence against UTF-8, since its remaining bytes may follow.
    struct Case
    {
        const char* what;
        QByteArray bytes;
        bool cut;
        bool utf8;
    };
    // E6 announces two more bytes. After E6 9D the end is reached, which cut excuses; in E6
    // followed by the letter a the sequence is broken in the middle, which it does not. The last
    // two cases weigh good against bad: three valid pairs against one stray FF count as UTF-8, one
    // valid pair against three stray bytes does not.
    const Case cases[] = {
        {"empty", "", false, false},
        {"ASCII", "Name,Code\r\nBolt,007\r\n", false, false},
        {"byte-order mark", "\xEF\xBB\xBFName", false, true},
        {"2 bytes", "Zo\xC3\xAB", false, true},
        {"3 bytes", "\xE6\x9D\xB1\xE4\xBA\xAC", false, true},
        {"4 bytes", "\xF0\x9F\x98\x80", false, true},
        {"overlong 2", "\xC0\xAF", false, false},
        {"overlong 3", "\xE0\x80\xAF", false, false},
        {"overlong 4", "\xF0\x80\x80\xAF", false, false},
        {"surrogate", "\xED\xA0\x80", false, false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false, false},
        {"truncated", "ab\xE6\x9D", false, false},
        {"truncated, cut", "ab\xE6\x9D", true, true},
        {"truncated, cut, no follow byte",
         "ab\xE6"
         "a",
         true, false},
        {"stray follow byte", "a\x80", false, false},
        {"Windows-1252", "Zo\xEB Bront\xEB, M\xFCller \x80 5", false, false},
        {"UTF-8, one bad byte", "Zo\xC3\xAB Bront\xC3\xAB, M\xC3\xBCller \xFF", false, true},
        {"1252, one valid pair", "Zo\xEB \xC3\xA9 Bront\xEB \xFC", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LooksLikeUtf8(c.bytes, c.cut), c.utf8) << c.what;
}

// UTF-8 with damaged bytes: each one reads as U+FFFD, where it stands noted.
TEST(CodePages, DecodeUtf8ReplacesEachDamagedByte)
{
    QVector<qsizetype> damaged;
    // Positions count UTF-16 units of the decoded text, without the byte-order mark: Z, o and ë
    // take 0 to 2, FF and FE become units 3 and 4, the emoji takes 5 and 6 as a surrogate pair,
    // and C0 and AF become 7 and 8. Counting bytes or whole characters would give other numbers.
    EXPECT_EQ(DecodeUtf8("\xEF\xBB\xBFZo\xC3\xAB\xFF\xFE\xF0\x9F\x98\x80\xC0\xAF!", &damaged),
              QStringLiteral("Zo\u00EB\uFFFD\uFFFD") + QString::fromUcs4(U"\U0001F600") +
                  QStringLiteral("\uFFFD\uFFFD!"));
    EXPECT_EQ(damaged, (QVector<qsizetype>{3, 4, 7, 8}));
}

// A text file under declared columns: a header that names them in another
// order (or with more columns) is read by name, one that names them
// otherwise by position with the declared names; a header that ends before
// them lacks the columns it does not name (or those past its end); a short
// record reads empty values; a file separated by another delimiter is noted
// naming both (a print refuses it).
TEST(TextHeaders, DeclaredColumnsAgainstTheHeaderRow)
{
    // missing names declared columns that the header lacks, not fields that a record lacks: the
    // short record has a null Name but an empty list. refusal is looked for in a note, since the
    // read itself succeeds in each of these cases.
    struct Case
    {
        const char* what;
        QByteArray bytes;
        char delimiter;
        QStringList values; // ID, Code, Name of the first record; null: empty
        QStringList missing;
        const char* refusal; // the delimiter note's words; nullptr: none
    };
    const QStringList right{"1", "007", "Anna"};
    // Names are compared without regard to case, as id for ID in the swapped case. With ID,Name
    // two names match, so reading goes by name and Code is the missing one. With A,B none match,
    // so A stands for ID and B for Code by position, and Name lies past the end of the header.
    const Case cases[] = {
        {"same header", "ID,Code,Name\n1,007,Anna\n", ',', right, {}, nullptr},
        {"renamed", "Ident,Artikel,Bezeichnung\n1,007,Anna\n", ',', right, {}, nullptr},
        {"swapped", "Name,id,Code\nAnna,1,007\n", ',', right, {}, nullptr},
        {"extra column last", "ID,Code,Name,Note\n1,007,Anna,x\n", ',', right, {}, nullptr},
        {"extra column between", "ID,Note,Code,Name\n1,x,007,Anna\n", ',', right, {}, nullptr},
        {"column dropped", "ID,Name\n1,Anna\n", ',', {"1", QString(), "Anna"}, {"Code"}, nullptr},
        {"renamed, column dropped",
         "A,B\n1,007\n",
         ',',
         {"1", "007", QString()},
         {"Name"},
         nullptr},
        {"short record", "ID,Code,Name\n1,007\n", ',', {"1", "007", QString()}, {}, nullptr},
        {"tab", "ID\tCode\tName\n1\t007\tAnna\n", '\t', right, {}, nullptr},
        {"semicolon read as comma",
         "ID;Code;Name\n1;007;Anna\n2;008;Ben\n",
         ',',
         {},
         {},
         "separated by ';', the label reads ','"},
        {"tab read as comma",
         "ID\tCode\tName\n1\t007\tAnna\n",
         ',',
         {},
         {},
         "separated by tabs, the label reads ','"},
        {"comma read as semicolon",
         "ID,Code,Name\n1,007,Anna\n",
         ';',
         {},
         {},
         "separated by ',', the label reads ';'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextFileFormat format = textFormat(c.delimiter, true);
        // All three are declared Text so that 007 keeps its zeros and the values can be compared
        // as they stand in the file.
        format.columns = {{"ID", "Text"}, {"Code", "Text"}, {"Name", "Text"}};
        CapturingSink sink;
        QString error;
        const bool read =
            ReadDelimitedText(c.bytes, format, QStringLiteral("items#csv"), sink, &error);
        ASSERT_TRUE(read) << error.toStdString();
        // With the wrong delimiter the lines do not split into the declared columns, so for these
        // cases the note is the whole result and the checks of names and values are passed over.
        if (c.refusal) {
            EXPECT_TRUE(sink.notes.delimiterMismatch.contains(QLatin1String(c.refusal)))
                << sink.notes.delimiterMismatch.toStdString();
            continue;
        }
        EXPECT_TRUE(sink.notes.delimiterMismatch.isEmpty());
        EXPECT_EQ(sink.names(), (QStringList{"ID", "Code", "Name"}));
        ASSERT_FALSE(sink.tables[0].rows.isEmpty());
        QStringList values;
        // Nulls are turned into null strings, the form in which the cases give their empty fields,
        // so a whole record can be compared in one step and a mismatch prints all three values.
        for (const QVariant& v : sink.tables[0].rows[0])
            values << (v.isNull() ? QString() : v.toString());
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(sink.notes.missingColumns, c.missing);
    }

    // A file of one column whose values hold a comma now and then is read as
    // it is.
    CapturingSink names;
    // One comma in one of three lines is not enough to call the file comma-separated. Raising the
    // mismatch here would make a print refuse a proper list of names.
    ASSERT_TRUE(ReadDelimitedText("Name\nSmith, John\nBrown\n", textFormat(';', true),
                                  QStringLiteral("t"), names, nullptr));
    EXPECT_EQ(names.tables[0].rows.size(), 2);
    EXPECT_TRUE(names.notes.delimiterMismatch.isEmpty());
}

// A UTF-8 file with a damaged sequence stays UTF-8: the bad bytes read as
// U+FFFD, the first line holding them and each column's first such line
// noted. A Windows-1252 file is read as it always was, with nothing noted.
TEST(TextHeaders, DamagedUtf8IsNotedByLineAndColumn)
{
    const QByteArray bytes = "Name,Code\r\nZo\xC3\xAB,1\r\n\"Two\r\nlines\",2\r\n"
                             "Dvo\xC5\x99\xC3\xA1k,3\r\nBad\xFF\xFE,4\r\nCr\xC3\xA8me,5\xFF\r\n";
    CapturingSink sink;
    TextFileFormat format = textFormat(',', true);
    // The format asks for character set 0, and detection decides whether the bytes are read as
    // UTF-8 instead. The valid sequences outnumber the three bad bytes, so the file stays UTF-8
    // and the bad ones are replaced one by one.
    format.detectUtf8 = true;
    ASSERT_TRUE(ReadDelimitedText(bytes, format, QStringLiteral("t"), sink, nullptr));
    const auto& rows = sink.tables[0].rows;
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("Zo\u00EB"));
    EXPECT_EQ(rows[2][0].toString(), QStringLiteral("Dvo\u0159\u00E1k"));
    EXPECT_EQ(rows[3][0].toString(), QStringLiteral("Bad\uFFFD\uFFFD"));
    EXPECT_EQ(sink.notes.firstDamagedLine, 6);
    EXPECT_EQ(sink.notes.damagedColumns, (QVector<QPair<QString, int>>{{"Name", 6}, {"Code", 7}}));

    CapturingSink legacy;
    ASSERT_TRUE(ReadDelimitedText("Name\r\nZo\xEB Bront\xEB\r\n", format, QStringLiteral("t"),
                                  legacy, nullptr));
    EXPECT_EQ(legacy.tables[0].rows[0][0].toString(), QStringLiteral("Zo\u00EB Bront\u00EB"));
    EXPECT_EQ(legacy.notes.firstDamagedLine, 0);
    EXPECT_TRUE(legacy.notes.damagedColumns.isEmpty());
}

// The type the wizard offers keeps what a number would change as text.
TEST(TextHeaders, GuessedTypesKeepValuesANumberWouldChange)
{
    struct Case
    {
        QStringList values;
        const char* type;
    };
    // A number type is offered only if the values survive it. 000100 would lose its zeros, +49 its
    // sign and 1.50 its last digit, so these stay Text. 2147483648 is one more than the largest
    // Long and moves to Double. A single value that does not fit decides for the whole column.
    const Case cases[] = {
        {{"1", "-20", "300"}, "Long"},
        {{"000100", "000137"}, "Text"},
        {{"+49", "12"}, "Text"},
        {{"4006381333931", "1234567890123456"}, "Text"},
        {{"2147483648"}, "Double"},
        {{"12 345"}, "Text"},
        {{" 12"}, "Text"},
        {{"-0"}, "Text"},
        {{"2.5", "3", "-0.25"}, "Double"},
        {{"1.50"}, "Text"},
        {{"1e5"}, "Text"},
        {{"0.1234567"}, "Text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GuessTextType(c.values), QLatin1String(c.type))
            << c.values.join(' ').toStdString();
}

// A guessed column prints its dates as written: it is DateTime only when
// every value prints back as it stands in the file (in the user's short
// form, here German), else Text. Day-first dates with every day 12 or less
// are not read month first; declared DateTime columns keep their type.
TEST(TextHeaders, GuessedDatesPrintAsWritten)
{
    // A default-constructed QLocale is a copy of the current default, so it has to be taken before
    // setDefault changes that for the whole process.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The destructor puts the locale back on each way out. A failing ASSERT returns from the test
    // at once, and a plain statement at the end would be skipped, leaving later tests to run with
    // German formats.
    struct Restore
    {
        QLocale locale;
        ~Restore() { QLocale::setDefault(locale); }
    } restore{before};
    // The German short form has two digits each for day, month and year. 05.01.2027 would print as
    // 05.01.27, and 10:20:30 would lose its seconds, so both are Text. In the last case 05.01.27
    // survives but 5.1.27 would print with added zeros, so the column is Text.
    const struct
    {
        QStringList values;
        const char* type;
    } cases[] = {
        {{"05/01/2027", "03/02/2026", "11/12/2026"}, "Text"}, // day first
        {{"1/5/2027", "2/3/2026"}, "Text"},                   // month first
        {{"2024-03-01", "2024-03-02 10:20:30"}, "Text"},
        {{"05.01.2027"}, "Text"},
        {{"10:20:30"}, "Text"},
        {{"05.01.27", "03.02.26", "11.12.26"}, "DateTime"}, // the short form itself
        {{"05.01.27 10:20"}, "DateTime"},
        {{"10:20"}, "DateTime"},
        {{"05.01.27", "5.1.27"}, "Text"},
    };
    const FieldTypeInfo dateTime = FieldTypeOfDeclared(QStringLiteral("DateTime"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values.join(' ').toStdString());
        QByteArray bytes = "When\n";
        for (const QString& v : c.values)
            bytes += v.toUtf8() + '\n';
        CapturingSink sink;
        ASSERT_TRUE(
            ReadDelimitedText(bytes, textFormat(',', true), QStringLiteral("t"), sink, nullptr));
        ASSERT_EQ(sink.types(), QStringList{QLatin1String(c.type)});
        const auto& rows = sink.tables[0].rows;
        ASSERT_EQ(rows.size(), c.values.size());
        // What a label prints from the column.
        const FieldTypeInfo type = FieldTypeOfDeclared(QLatin1String(c.type));
        // The rule itself, checked whatever the type turned out to be: each value formatted as a
        // label would print it equals the text in the file. A type wrongly guessed as DateTime
        // would show up here as a changed date.
        for (qsizetype r = 0; r < rows.size(); ++r)
            EXPECT_EQ(CDatabaseLink::FormatVariant(rows[r][0], type), c.values[r]);
    }
    // Declared, the same dates take the short form.
    TextFileFormat declared = textFormat(',', true);
    // A declared DateTime skips the test of printing back. 05/01/2027 is read month first, as 1
    // May, and the German short form then prints 01.05.27. This is the change of appearance that
    // the guess above avoids by choosing Text.
    declared.columns = {{"When", "DateTime"}};
    CapturingSink sink;
    ASSERT_TRUE(
        ReadDelimitedText("When\n05/01/2027\n", declared, QStringLiteral("t"), sink, nullptr));
    EXPECT_EQ(CDatabaseLink::FormatVariant(sink.tables[0].rows[0][0], dateTime),
              QStringLiteral("01.05.27"));
}

// Records as the file has them: a value past the header's fields (an
// unquoted delimiter in a name) or a quote that is never closed is noted with
// its line, and a print refuses it (DelimiterMismatch); empty fields past the
// end and short records are read as before.
TEST(TextRecords, ShiftedFieldsAndOpenQuotesAreNotedWithTheirLine)
{
    // note is compared in full, words and line number, so a change of wording in the reader has to
    // be made here as well. records counts what was still delivered, as a noted file is read to
    // its end.
    const struct
    {
        const char* what;
        QByteArray bytes;
        bool header;
        int records;
        const char* note; // nullptr: none
    } cases[] = {
        {"stray comma", "Id,Code,Name\n1,000100,Brown\n2,000101,Smith, John\n", true, 2,
         "line 3 has more fields than the header: a value holding the delimiter must be in "
         "quotes"},
        {"stray comma, name first", "Name,Code\nSmith, John,000100\n", true, 1,
         "line 2 has more fields than the header: a value holding the delimiter must be in "
         "quotes"},
        {"stray comma, no header", "1,000100,Brown\n\n2,000101,Smith, John\n", false, 2,
         "line 3 has more fields than the first line: a value holding the delimiter must be in "
         "quotes"},
        {"quoted comma", "Id,Code,Name\n2,000101,\"Smith, John\"\n", true, 1, nullptr},
        {"trailing empty fields", "Id,Code,Name\n1,000100,Brown,,\n2,000101,Jones, \n", true, 2,
         nullptr},
        {"short record", "Id,Code,Name\n1,000100\n", true, 1, nullptr},
        {"open quote", "Id,Name\n1,Brown\n2,\"Smith\n3,Jones\n4,Lee\n", true, 2,
         "the quote opened on line 3 is never closed"},
        {"open quote in the header", "\"Id,Name\n1,Brown\n", true, 0,
         "the quote opened on line 1 is never closed"},
        {"quote over two lines", "Id,Name\n1,\"Smith\nJohn\"\n2,Lee\n", true, 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CapturingSink sink;
        QString error;
        ASSERT_TRUE(ReadDelimitedText(c.bytes, textFormat(',', c.header), QStringLiteral("t"), sink,
                                      &error))
            << error.toStdString();
        // The read returns true although the file is faulty: the caller learns of it from
        // recordsRefusal. A case without a note expects an empty string there.
        EXPECT_EQ(sink.notes.recordsRefusal, c.note ? QString::fromUtf8(c.note) : QString());
        EXPECT_EQ(sink.tables.value(0).rows.size(), c.records);
    }
}

// A file with a UTF-16 byte-order mark, as spreadsheets save "Unicode text",
// is read as UTF-16 of either byte order whatever the link's character set;
// a lone surrogate reads as U+FFFD and is noted like damaged UTF-8.
TEST(TextRecords, Utf16WithItsByteOrderMarkIsReadAsUtf16)
{
    const QString text = QStringLiteral("Name,Code\r\n\u0160\u00E1rka \u017Dena,1\r\n"
                                        "\u738B\u5C0F\u660E,2\r\nGr\U0001F600n,3\r\n");
    // Goes through the text by QChar, that is by UTF-16 unit, so the emoji is written as its two
    // surrogates, each in the chosen byte order. The mark in front is FE FF for big-endian and FF
    // FE for little-endian.
    auto utf16 = [](const QString& t, bool bigEndian) {
        QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        for (QChar c : t) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            out.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
        }
        return out;
    };
    // Sets 0, 1 and 2 must all give the same text. If the mark were looked at only after the set
    // was applied, the ANSI and OEM passes would show a NUL next to each Latin letter.
    for (const bool bigEndian : {false, true})
        for (const int characterSet : {0, 1, 2}) {
            SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
            CapturingSink sink;
            ASSERT_TRUE(ReadDelimitedText(utf16(text, bigEndian),
                                          textFormat(',', true, characterSet), QStringLiteral("t"),
                                          sink, nullptr));
            EXPECT_EQ(sink.names(), (QStringList{"Name", "Code"}));
            const auto& rows = sink.tables[0].rows;
            ASSERT_EQ(rows.size(), 3);
            EXPECT_EQ(rows[0][0].toString(), QStringLiteral("\u0160\u00E1rka \u017Dena"));
            EXPECT_EQ(rows[1][0].toString(), QStringLiteral("\u738B\u5C0F\u660E"));
            EXPECT_EQ(rows[2][0].toString(), QStringLiteral("Gr\U0001F600n"));
            EXPECT_EQ(sink.notes.firstDamagedLine, 0);
        }
    // A lone surrogate on line 3, and a last odd byte.
    QByteArray damaged = utf16(QStringLiteral("Name\r\nA\r\n"), false);
    // In little-endian order the bytes 00 D8 are the high surrogate D800, followed by B where its
    // low half should be. The lengths are given because the strings contain NULs. The final C is
    // half a unit: it starts a fourth line and reads as one U+FFFD, a record of its own.
    damaged += QByteArray("\x00\xD8", 2) + QByteArray("B\0\r\0\n\0", 6) + "C";
    CapturingSink sink;
    ASSERT_TRUE(
        ReadDelimitedText(damaged, textFormat(',', true), QStringLiteral("t"), sink, nullptr));
    const auto& rows = sink.tables[0].rows;
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1][0].toString(), QStringLiteral("\uFFFDB"));
    EXPECT_EQ(rows[2][0].toString(), QStringLiteral("\uFFFD"));
    EXPECT_EQ(sink.notes.firstDamagedLine, 3);
}

// A NUL byte in a header name is refused naming the file: the name would be
// a column of the staged table.
TEST(TextRecords, ANulByteInTheHeaderIsRefusedNamingTheFile)
{
    CapturingSink sink;
    QString error;
    // The length 15 is spelled out because the constructor would otherwise stop at the NUL after
    // Na. The last argument is the file's name for messages; the text t is just the table's name
    // and does not appear in the refusal.
    EXPECT_FALSE(ReadDelimitedText(QByteArray("Na\0me,Code\n1,2\n", 15), textFormat(',', true),
                                   QStringLiteral("t"), sink, &error, QStringLiteral("/d/t.csv")));
    EXPECT_EQ(error, QStringLiteral("/d/t.csv is refused: its header holds a NUL byte."));
    EXPECT_TRUE(sink.tables.isEmpty());
    // In a value it is data, bound like any other.
    CapturingSink values;
    EXPECT_TRUE(ReadDelimitedText(QByteArray("Name\nA\0B\n", 9), textFormat(',', true),
                                  QStringLiteral("t"), values, &error));
}

// The text is read in pieces; pieces as small as a byte or two give what the
// whole file gives: records, quoted fields, CR LF pairs, doubled quotes and
// characters of every set across the cuts, with the same values, types,
// notes and line numbers.
TEST(TextRecords, ReadingInSmallPiecesGivesWhatTheWholeFileGives)
{
    // A byte-order mark and then each unit low byte first. The pieces cut this text between the
    // two bytes of a unit and between the two halves of a surrogate pair.
    auto utf16le = [](const QString& t) {
        QByteArray out("\xFF\xFE");
        for (QChar c : t)
            out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        return out;
    };
    // Some literals are split after an escape, as in \xB8 before benhavn or \0 before 3, because
    // the next character would otherwise be read as a further digit of it. The explicit length 8
    // keeps the NULs of the UTF-16 tail.
    const struct
    {
        const char* what;
        QByteArray bytes;
        char delimiter;
        bool header;
        int characterSet;
        int rows;
    } cases[] = {
        {"quoted breaks and quotes",
         "Id,Note\r\n1,\"two\r\nlines, \"\"quoted\"\"\"\r\n2,x\r\n\r\n3,", ',', true, 0, 3},
        {"lone CRs", "Id;Name\r1;A\r\r2;\"B\rC\"\r", ';', true, 0, 2},
        {"CR LF and a wider line", "Id,Name\r\n1,\"A\r\nB\"\r\n2,B,C\r\n", ',', true, 0, 2},
        {"UTF-8 with a mark after a break, damaged",
         "\xEF\xBB\xBFName,City\n\xEF\xBB\xBFZo\xC3\xAB,K\xC3\xB8"
         "benhavn\nA\xFF,\xE2\x82\xAC"
         "5\n",
         ',', true, 2, 2},
        {"UTF-16 pairs and a lone surrogate",
         utf16le(QStringLiteral("Name,N\r\nGr\U0001F600n,1\r\n\u738B\u5C0F,2\r\n")) +
             QByteArray("\x00\xD8"
                        "x\0,\0"
                        "3\0",
                        8) +
             "Z",
         ',', true, 0, 3},
        {"OEM text, no header, wider line",
         "\x81"
         "ber;1\n\x94l;2;3\n",
         ';', false, 1, 2},
        {"another delimiter", "a;b\n1;2\n3;4\n", ',', true, 0, 2},
        {"open quote", "Id,Name\n1,\"Smith\r\n2,Lee\n", ',', true, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TextFileFormat used = textFormat(c.delimiter, c.header, c.characterSet);
        // The file read in one go is the yardstick for the pieces. Its row count is checked
        // against the table of cases first, since two readings that went wrong in the same way
        // would still agree with each other.
        CapturingSink whole;
        QString wholeError;
        ASSERT_TRUE(ReadDelimitedText(c.bytes, used, QStringLiteral("t"), whole, &wholeError))
            << wholeError.toStdString();
        ASSERT_EQ(whole.tables.size(), 1);
        EXPECT_EQ(whole.tables[0].rows.size(), c.rows);
        // Size 1 cuts at every place there is, between CR and LF, within a doubled quote and
        // inside a character. The larger sizes let some of these pairs through whole and cut
        // others, so the state carried from piece to piece is met in different mixtures.
        for (const qsizetype piece : {1, 2, 3, 5, 8}) {
            SCOPED_TRACE(piece);
            CapturingSink pieces;
            QString error;
            ASSERT_TRUE(ReadDelimitedText(c.bytes, used, QStringLiteral("t"), pieces, &error,
                                          QString(), piece));
            ASSERT_EQ(pieces.tables.size(), 1);
            EXPECT_EQ(pieces.tables[0].columns, whole.tables[0].columns);
            // Compared along with the values are the notes, which depend on line numbers kept
            // across the cuts. A CR LF split between two pieces must count as one line end, or the
            // line numbers reported after it would be too high.
            EXPECT_EQ(pieces.tables[0].rows, whole.tables[0].rows);
            EXPECT_EQ(pieces.notes.firstDamagedLine, whole.notes.firstDamagedLine);
            EXPECT_EQ(pieces.notes.damagedColumns, whole.notes.damagedColumns);
            EXPECT_EQ(pieces.notes.delimiterMismatch, whole.notes.delimiterMismatch);
            EXPECT_EQ(pieces.notes.recordsRefusal, whole.notes.recordsRefusal);
        }
    }
}

// The whole way from file to SQLite table, first with guessed columns and then with declared ones
// over the same file.
TEST_F(FileSourceTest, TextLinkStagesItsTableWithTypesAndOddNames)
{
    const QString path = folder + QStringLiteral("data.csv");
    // The first header name contains brackets and an SQL word. It becomes a column name in the
    // staged table, so it has to come out unchanged, as a quoted identifier and not as part of a
    // statement.
    writeFile(path, "Qty] FROM [x,Code\n5,007\n6,008\n");
    link.SetFileType(DBFILE_TEXT);
    link.TextHeader = 1;
    ASSERT_TRUE(link.Connect(path, true)) << dialogs.errors.join(' ').toStdString();
    EXPECT_EQ(stagedTables(), QStringList{"data#csv"});
    // The code's leading zeros would be lost in a number: text.
    EXPECT_EQ(stagedColumns(QStringLiteral("data#csv")),
              (QStringList{"Qty] FROM [x:Long", "Code:TEXT"}));
    const auto rows = stagedRows(QStringLiteral("data#csv"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][0].toLongLong(), 6);
    EXPECT_EQ(rows[1][1], QVariant(QStringLiteral("008")));

    // Columns from the link: the code stays text, its zeros kept.
    link.Close();
    // The declared list now decides: the first column takes the name Qty in place of the header's
    // odd one. Memo is staged as LongText, so the codes stay text by declaration and no longer by
    // the guess over their leading zeros.
    link.TextColumns = {{QStringLiteral("Qty"), QStringLiteral("Long")},
                        {QStringLiteral("Code"), QStringLiteral("Memo")}};
    ASSERT_TRUE(link.Connect(path, true));
    EXPECT_EQ(stagedColumns(QStringLiteral("data#csv")),
              (QStringList{"Qty:Long", "Code:LongText"}));
    EXPECT_EQ(stagedRows(QStringLiteral("data#csv"))[0][1], QVariant(QStringLiteral("007")));
    // Connecting only reads. A SCHEMA.INI left beside the user's file would change how the next
    // link without columns reads it.
    EXPECT_FALSE(QFileInfo::exists(SchemaIniPath(path)));
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

// --- Workbooks -----------------------------------------------------------

TEST_F(FileSourceTest, XlsxSheetsWithAndWithoutNames)
{
    // The macro-enabled workbook goes through the same reader and must give the same tables, so
    // both files share one set of checks.
    for (const char* name : {"stock.xlsx", "stock.xlsm"}) {
        CapturingSink sink;
        QString error;
        ASSERT_TRUE(ReadXlsxWorkbook(
            readFile(fixture(QStringLiteral("file_sources/") + QLatin1String(name))), true, sink,
            &error))
            << error.toStdString();
        ASSERT_EQ(sink.tables.size(), 2) << name;
        EXPECT_EQ(sink.tables[0].name, QStringLiteral("Stock$"));
        // Sheets are named as tables with '$' at the end. A sheet name may hold quotes and
        // semicolons, and the reader hands it on as it is; quoting is left to the code that builds
        // the SQL.
        EXPECT_EQ(sink.tables[1].name, QStringLiteral("S\"; DROP TABLE x; --$"));
        EXPECT_EQ(sink.names(), (QStringList{"Name", "Qty", "Due", "Ok", "Mixed", "Note"}));
        EXPECT_EQ(sink.types(), (QStringList{"Text", "Double", "DateTime", "Bit", "Text", "Memo"}));
        const auto& rows = sink.tables[0].rows;
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0][0], QVariant(QStringLiteral("Bolt")));
        EXPECT_EQ(rows[1][1].toDouble(), 12.5);
        EXPECT_TRUE(rows[2][1].isNull());
        EXPECT_EQ(rows[0][2], QVariant(QStringLiteral("2024-03-01 12:30:00")));
        EXPECT_EQ(rows[0][3], QVariant(true));
        EXPECT_EQ(rows[1][3], QVariant(false));
        // The column Mixed holds the number 1 and the word two, so it is Text and the number
        // arrives as the string 1, not as 1.0 or a numeric value.
        EXPECT_EQ(rows[0][4], QVariant(QStringLiteral("1")));
        EXPECT_EQ(rows[1][4], QVariant(QStringLiteral("two")));
        EXPECT_TRUE(rows[1][5].isNull());
        EXPECT_EQ(rows[2][5].toString().size(), 300);
    }

    // The row of names now counts as data: four records instead of three. Its words stand in each
    // column beside numbers, dates and Booleans, so these columns turn to Text, while Note stays
    // Memo.
    CapturingSink noNames;
    ASSERT_TRUE(ReadXlsxWorkbook(readFile(fixture(QStringLiteral("file_sources/stock.xlsx"))),
                                 false, noNames, nullptr));
    EXPECT_EQ(noNames.names(), (QStringList{"F1", "F2", "F3", "F4", "F5", "F6"}));
    EXPECT_EQ(noNames.types(), (QStringList{"Text", "Text", "Text", "Text", "Text", "Memo"}));
    ASSERT_EQ(noNames.tables[0].rows.size(), 4);
    EXPECT_EQ(noNames.tables[0].rows[0][0], QVariant(QStringLiteral("Name")));
}

TEST_F(FileSourceTest, XlsxInlineStrings1904DatesAndSparseRows)
{
    CapturingSink sink;
    QString error;
    ASSERT_TRUE(ReadXlsxWorkbook(readFile(fixture(QStringLiteral("file_sources/inline.xlsx"))),
                                 true, sink, &error))
        << error.toStdString();
    ASSERT_EQ(sink.tables.size(), 1);
    EXPECT_EQ(sink.tables[0].name, QStringLiteral("Data$"));
    // The second column has no name in the first row and gets F2 from its position, while its
    // neighbours keep their own names.
    EXPECT_EQ(sink.names(), (QStringList{"When", "F2", "Code"}));
    EXPECT_EQ(sink.types(), (QStringList{"DateTime", "Text", "Double"}));
    const auto& rows = sink.tables[0].rows;
    ASSERT_EQ(rows.size(), 3); // the missing row 2 is an empty record
    EXPECT_TRUE(rows[0][0].isNull());
    // In the 1904 system day 0 is 1 January 1904, so this value lies 1.5 days after the start and
    // the one in the last record 366 days, 1904 being a leap year. Read with the usual 1900
    // system, both would come out about four years too early.
    EXPECT_EQ(rows[1][0], QVariant(QStringLiteral("1904-01-02 12:00:00")));
    EXPECT_EQ(rows[1][2].toDouble(), 7.0);
    EXPECT_EQ(rows[2][0], QVariant(QStringLiteral("1905-01-01 00:00:00")));
}

TEST_F(FileSourceTest, XlsxLinkStagesEverySheetAsQuotedTables)
{
    const QString book = folder + QStringLiteral("stock.xlsx");
    QFile::copy(fixture(QStringLiteral("file_sources/stock.xlsx")), book);
    link.SetFileType(DBFILE_EXCEL);
    ASSERT_TRUE(link.Connect(book, true)) << dialogs.errors.join(' ').toStdString();
    // Sorted before comparing, as the order in which the database lists its tables is not part of
    // what is tested.
    QStringList tables = stagedTables();
    tables.sort();
    EXPECT_EQ(tables, (QStringList{"S\"; DROP TABLE x; --$", "Stock$"}));
    // Reading rows back from the table with the awkward name shows that it was created and filled
    // under exactly that name, and that the quoting in the test's own SELECT matches.
    EXPECT_EQ(stagedRows(QStringLiteral("S\"; DROP TABLE x; --$")).size(), 1);
    EXPECT_EQ(stagedColumns(QStringLiteral("Stock$")).value(2), QStringLiteral("Due:DateTime"));
}

TEST_F(FileSourceTest, MalformedWorkbooksEndInTheErrorDialog)
{
    const QByteArray good = readFile(fixture(QStringLiteral("file_sources/stock.xlsx")));
    QByteArray hugeCount = good;
    // The end of central directory record's entry counts.
    const qsizetype eocd = hugeCount.lastIndexOf("PK\x05\x06");
    ASSERT_GT(eocd, 0);
    // Two counts of two bytes each stand at offsets 8 and 10 of this record. Both are set to
    // 65535, far more entries than the file can hold, so a reader that trusted them would run past
    // the directory.
    hugeCount[eocd + 8] = hugeCount[eocd + 10] = char(0xFF);
    hugeCount[eocd + 9] = hugeCount[eocd + 11] = char(0xFF);
    struct Case
    {
        const char* what;
        QByteArray bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", QByteArray(), "zip"},
        {"truncated", good.left(good.size() / 2), "zip"},
        {"tail cut", good.left(good.size() - 10), ""},
        {"huge count", hugeCount, ""},
        {"zip bomb", readFile(fixture(QStringLiteral("file_sources/bomb.xlsx"))), "too large"},
        {"DTD", readFile(fixture(QStringLiteral("file_sources/dtd.xlsx"))), "document type"},
    };
    link.SetFileType(DBFILE_EXCEL);
    for (const Case& c : cases) {
        const QString path = folder + QStringLiteral("bad.xlsx");
        QFile::remove(path);
        writeFile(path, c.bytes);
        // Emptied before each file so that the check below counts the messages of this one alone:
        // a failed Connect has to give one message, neither none nor a series.
        dialogs.errors.clear();
        EXPECT_FALSE(link.Connect(path, true)) << c.what;
        link.Close();
        ASSERT_EQ(dialogs.errors.size(), 1) << c.what;
        EXPECT_TRUE(dialogs.errors[0].contains(QLatin1String(c.reason)))
            << c.what << ": " << dialogs.errors[0].toStdString();
    }
    // A cell reference beyond the sheet's last cell.
    CapturingSink sink;
    QString error;
    // The fixtures are named after the reference they contain, so the reference alone picks the
    // file.
    auto cell = [](const char* ref) {
        return readFile(fixture(QStringLiteral("file_sources/cell_%1.xlsx").arg(ref)));
    };
    // XFD is the last column and 1048576 the last row of a sheet. XFE1 is one column too far and
    // A1048577 one row too far; both are refused. The corner cell itself is still allowed.
    EXPECT_FALSE(ReadXlsxWorkbook(cell("XFE1"), true, sink, &error));
    EXPECT_TRUE(error.contains(QLatin1String("XFD1048576"))) << error.toStdString();
    EXPECT_FALSE(ReadXlsxWorkbook(cell("A1048577"), true, sink, &error));
    EXPECT_TRUE(ReadXlsxWorkbook(cell("XFD1048576"), true, sink, &error)) << error.toStdString();
    // One cell in the last corner makes a table of one column. Were the columns counted from A,
    // there would be 16384 of them.
    EXPECT_EQ(sink.tables.back().columns.size(), 1);
}

// --- dBASE ---------------------------------------------------------------

TEST_F(FileSourceTest, DbaseTableSkipsDeletedRecordsAndReadsMemos)
{
    // The memo texts lie in the .dbt file beside the table and are found by the same base name, so
    // the two files have to be copied together.
    for (const char* name : {"stock.dbf", "stock.dbt"})
        QFile::copy(fixture(QStringLiteral("file_sources/") + QLatin1String(name)),
                    folder + QLatin1String(name));
    link.SetFileType(DBFILE_DBASE3);
    ASSERT_TRUE(link.Connect(folder + QStringLiteral("stock.dbf"), true))
        << dialogs.errors.join(' ').toStdString();
    EXPECT_EQ(stagedTables(), QStringList{"stock"});
    EXPECT_EQ(stagedColumns(QStringLiteral("stock")),
              (QStringList{"NAME:TEXT", "QTY:Long", "PRICE:Double", "OK:Bit", "DUE:DateTime",
                           "NOTE:LongText", "A\"B:TEXT"}));
    const auto rows = stagedRows(QStringLiteral("stock"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0][0], QVariant(QStringLiteral("M\u00FCller")));
    EXPECT_EQ(rows[0][1].toLongLong(), 5);
    EXPECT_EQ(rows[0][2].toDouble(), 1.25);
    // SQLite has no Boolean storage, so a Bit comes back from the staged table as 1 or 0 and is
    // compared as a number here, unlike the QVariant(true) that a reader hands to its sink.
    EXPECT_EQ(rows[0][3].toInt(), 1);
    EXPECT_EQ(rows[0][4], QVariant(QStringLiteral("2024-03-01 00:00:00")));
    EXPECT_EQ(rows[0][5], QVariant(QStringLiteral("first memo")));
    EXPECT_EQ(rows[1][0], QVariant(QStringLiteral("Nut")));
    EXPECT_EQ(rows[1][3].toInt(), 0);
    EXPECT_TRUE(rows[1][4].isNull());
    EXPECT_EQ(rows[2][0], QVariant(QStringLiteral("Washer")));
    EXPECT_TRUE(rows[2][1].isNull());
    // At 600 characters this memo is longer than one block of 512 bytes, so the value is only
    // right if reading goes on across the block's end.
    EXPECT_EQ(rows[2][5].toString(), QString(600, QLatin1Char('m')));
}

TEST_F(FileSourceTest, AMemoWithoutItsEndMarkIsReadToTheFileEnd)
{
    // A damaged .dbt: after its header, many blocks without the end mark.
    // Each memo runs to the end of the file.
    QFile::copy(fixture(QStringLiteral("file_sources/stock.dbf")),
                folder + QStringLiteral("stock.dbf"));
    // The file is a header of 512 bytes and 64 KiB of the letter x. Block n starts at byte n *
    // 512, so a memo that begins there has 65536 - (n - 1) * 512 characters up to the end of the
    // file, which the three sizes below follow.
    const qsizetype tail = qsizetype(64) << 10;
    QByteArray memo(512, '\0');
    memo[0] = '\x06';
    memo += QByteArray(tail, 'x');
    writeFile(folder + QStringLiteral("stock.dbt"), memo);
    CapturingSink sink;
    QString error;
    ASSERT_TRUE(
        ReadDbaseTable(folder + QStringLiteral("stock.dbf"), QStringLiteral("stock"), sink, &error))
        << error.toStdString();
    ASSERT_EQ(sink.tables.size(), 1);
    const auto& rows = sink.tables[0].rows;
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0][5].toString().size(), tail);           // block 1
    EXPECT_EQ(rows[1][5].toString().size(), tail - 512);     // block 2
    EXPECT_EQ(rows[2][5].toString().size(), tail - 3 * 512); // block 4
}

// A link that declares no columns reads the columns the file's SCHEMA.INI
// section declares (Col1 onwards), as the text driver does; a section
// whose Col keys the driver could not read leaves the columns guessed.
TEST_F(FileSourceTest, WithoutDeclaredColumnsTheSchemaIniColumnsAreRead)
{
    const QString file = folder + QStringLiteral("items.csv");
    writeFile(file, "Code,Qty,Best before\r\n000100,7,05/01/2027\r\n");
    // What the header and the guessed types give.
    const QStringList names{"Code", "Qty", "Best before"};
    const QStringList types{"Text", "Long", "Text"};
    const QStringList first{"000100", "7", "05/01/2027"};
    const struct
    {
        const char* what;
        QByteArray section;
        QStringList names;
        QStringList types;
        QStringList first;
    } cases[] = {
        {"Col keys",
         "[items.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\n"
         "Col1=\"Code\" Text\r\nCol2=\"Qty\" Short\r\nCol3=\"Best before\" Text\r\n",
         names,
         {"Text", "Short", "Text"},
         first},
        {"no Col keys", "[items.csv]\r\nColNameHeader=True\r\n", names, types, first},
        {"a Col key the driver cannot read",
         "[items.csv]\r\nCol1=\"Code\" Number\r\nCol2=\"Qty\" Text\r\n", names, types, first},
        {"another file's section", "[other.csv]\r\nCol1=\"Code\" Long\r\n", names, types, first},
        {"Col keys renaming",
         "[items.csv]\r\nCol1=\"Article\" Text\r\nCol2=\"Count\" Text\r\n",
         {"Article", "Count"},
         {"Text", "Text"},
         {"000100", "7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Overwritten in each pass, so a case sees its own section alone. The format passed below
        // declares no columns, which is the condition for the file's Col keys to be consulted at
        // all.
        writeFile(folder + QStringLiteral("SCHEMA.INI"), c.section);
        CapturingSink sink;
        QString error;
        ASSERT_TRUE(TextSourceReader().Read(
            textSource(file, QStringLiteral("items#csv"), textFormat(',', true)), sink, &error))
            << error.toStdString();
        EXPECT_EQ(sink.names(), c.names);
        EXPECT_EQ(sink.types(), c.types);
        QStringList read;
        // Compared as text because the column Qty is Short in one case and Long in others; the
        // printed 7 is the same for both.
        for (const QVariant& v : sink.tables[0].rows[0])
            read << v.toString();
        EXPECT_EQ(read, c.first);
    }
}

TEST_F(FileSourceTest, DelimitedTextLimitsAreCheckedBeforeTheFieldsAreKept)
{
    // 16 MiB, the longest line that is allowed. The quoted field is built from two halves on two
    // physical lines, each well below the limit. Together with the quotes and the other field they
    // exceed it, which shows that the limit holds for the whole record.
    const qsizetype line = qsizetype(16) << 20;
    QByteArray quotedOverTwoLines = "a,\"" + QByteArray(line / 2, 'x') + "\n";
    quotedOverTwoLines += QByteArray(line / 2, 'y') + "\"\n";
    const struct
    {
        const char* what;
        QByteArray bytes;
        const char* refusal; // null: read
    } cases[] = {
        {"2000 fields", QByteArray(1999, ',') + "\n1\n", nullptr},
        {"2001 fields", QByteArray(2000, ',') + "\n", "a line has more than 2000 fields."},
        {"2001 fields, no line end", "1" + QByteArray(2000, ','),
         "a line has more than 2000 fields."},
        {"a line over 16 MiB", QByteArray(line + 1, 'x'), "a line is longer than 16 MiB."},
        {"a quoted field over two lines", quotedOverTwoLines, "a line is longer than 16 MiB."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CapturingSink sink;
        QString error;
        const bool read = ReadDelimitedText(c.bytes, textFormat(',', false),
                                            QStringLiteral("t.csv"), sink, &error);
        EXPECT_EQ(read, c.refusal == nullptr);
        if (c.refusal) {
            // No file name is passed here, so the message falls back on the table name, t.csv.
            // That no table was begun shows that the refusal came before anything reached the
            // sink.
            EXPECT_EQ(error, QStringLiteral("t.csv is refused: ") + QLatin1String(c.refusal));
            EXPECT_TRUE(sink.tables.isEmpty());
        }
    }
    // Read from its file, the refusal names the file, not the table it makes.
    const QString file = folder + QStringLiteral("longline.csv");
    writeFile(file, QByteArray(2000, ',') + "\n");
    CapturingSink sink;
    QString error;
    EXPECT_FALSE(TextSourceReader().Read(
        textSource(file, QStringLiteral("longline#csv"), textFormat(',', false)), sink, &error));
    EXPECT_EQ(error, file + QStringLiteral(" is refused: a line has more than 2000 fields."));
}

TEST_F(FileSourceTest, MemosAreHeldToTheirLimitBeforeTheyAreRead)
{
    // Memos without their end mark, each running to the end of the file.
    QFile::copy(fixture(QStringLiteral("file_sources/stock.dbf")),
                folder + QStringLiteral("stock.dbf"));
    QByteArray memo(512, '\0');
    memo[0] = '\x06';
    memo += QByteArray(qsizetype(64) << 10, 'x');
    writeFile(folder + QStringLiteral("stock.dbt"), memo);
    // The three memos come to 64 + 63.5 + 62.5 KiB.
    const struct
    {
        qint64 limit;
        bool read;
    } cases[] = {{qint64(190) << 10, true}, {qint64(189) << 10, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        CapturingSink sink;
        QString error;
        EXPECT_EQ(ReadDbaseTable(folder + QStringLiteral("stock.dbf"), QStringLiteral("stock"),
                                 sink, &error, c.limit),
                  c.read)
            << error.toStdString();
        if (!c.read) {
            EXPECT_EQ(error, QStringLiteral("%1: the memos come to more than 193536 bytes in all.")
                                 .arg(folder + QStringLiteral("stock.dbt")));
        }
    }
    // Fixes the constant at 256 MiB, so that a change to it is a deliberate one made in both
    // places.
    EXPECT_EQ(kMaxMemoBytes, qint64(256) << 20);
}

TEST_F(FileSourceTest, DamagedDbaseHeadersAreRefusedBeforeReading)
{
    const QByteArray good = readFile(fixture(QStringLiteral("file_sources/stock.dbf")));
    // Writes the given bytes over the same number of bytes of the intact file, so its length and
    // everything behind the patch stay where they were and just the one header field is wrong.
    auto patched = [&](int at, QByteArray bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    // Header numbers are little-endian: FF FF FF 7F is a count of 2147483647 records, FF FF a
    // header of 65535 bytes, 02 00 a record of two bytes. Each contradicts the file's real size or
    // its fields, so it can be found out before memory is set aside for the records.
    const QByteArray cases[] = {
        good.left(20),
        good.left(good.size() - 40),                   // records cut off
        patched(4, QByteArray("\xFF\xFF\xFF\x7F", 4)), // huge record count
        patched(8, QByteArray("\xFF\xFF", 2)),         // header beyond the file
        patched(10, QByteArray("\x02\x00", 2)),        // records shorter than the fields
    };
    for (const QByteArray& bytes : cases) {
        const QString path = folder + QStringLiteral("bad.dbf");
        QFile::remove(path);
        writeFile(path, bytes);
        CapturingSink sink;
        QString error;
        EXPECT_FALSE(ReadDbaseTable(path, QStringLiteral("bad"), sink, &error));
        EXPECT_FALSE(error.isEmpty());
        // An empty sink shows that the header was checked before a table was begun, so nothing
        // half-read is left behind for the caller to clear away.
        EXPECT_TRUE(sink.tables.isEmpty());
    }
}

TEST_F(FileSourceTest, XlsSheetsThroughFreeXl)
{
    CapturingSink sink;
    QString error;
    ASSERT_TRUE(
        ReadXlsWorkbook(fixture(QStringLiteral("file_sources/stock.xls")), true, sink, &error))
        << error.toStdString();
    ASSERT_EQ(sink.tables.size(), 2);
    EXPECT_EQ(sink.tables[0].name, QStringLiteral("Stock$"));
    EXPECT_EQ(sink.tables[1].name, QStringLiteral("S\"; DROP TABLE x; --$"));
    EXPECT_EQ(sink.names(), (QStringList{"Name", "Qty", "Due", "Ok", "Mixed", "Note"}));
    // FreeXL has no Boolean cells: the Ok column is numbers.
    EXPECT_EQ(sink.types(), (QStringList{"Text", "Double", "DateTime", "Double", "Text", "Memo"}));
    const auto& rows = sink.tables[0].rows;
    ASSERT_EQ(rows.size(), 3);
    // The time of day has to survive as well: a date cell is a number of days whose fraction is
    // the time, here 12:30.
    EXPECT_EQ(rows[0][2], QVariant(QStringLiteral("2024-03-01 12:30:00")));
    EXPECT_EQ(rows[0][3].toDouble(), 1.0);
    EXPECT_EQ(rows[1][4], QVariant(QStringLiteral("two")));
    EXPECT_TRUE(rows[1][5].isNull());

    CapturingSink noNames;
    ASSERT_TRUE(ReadXlsWorkbook(fixture(QStringLiteral("file_sources/stock.xls")), false, noNames,
                                nullptr));
    EXPECT_EQ(noNames.names(), (QStringList{"F1", "F2", "F3", "F4", "F5", "F6"}));
    EXPECT_EQ(noNames.tables[0].rows.size(), 4);

    const QString bad = folder + QStringLiteral("bad.xls");
    // The workbook's first 1000 bytes: it begins like a proper file and then breaks off. The link
    // has to turn the failure into a single message.
    writeFile(bad, readFile(fixture(QStringLiteral("file_sources/stock.xls"))).left(1000));
    link.SetFileType(DBFILE_EXCEL);
    EXPECT_FALSE(link.Connect(bad, true));
    EXPECT_EQ(dialogs.errors.size(), 1);
}

TEST_F(FileSourceTest, AnXlsFileThatCrashesFreeXlEndsInTheErrorDialog)
{
    const QString bad = folder + QStringLiteral("damaged.xls");
    QFile::copy(fixture(QStringLiteral("file_sources/damaged.xls")), bad);
    link.SetFileType(DBFILE_EXCEL);
    // Getting past this call is part of the test: a crash inside this process would end the whole
    // run before the checks below.
    EXPECT_FALSE(link.Connect(bad, true));
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(QStringLiteral("damaged")))
        << dialogs.errors[0].toStdString();
}

TEST_F(FileSourceTest, MalformedXlsRepliesAreRefused)
{
    // A frame is one type byte, the payload's length as four bytes with the lowest first, and the
    // payload. The length is written byte by byte so that the result does not depend on the byte
    // order of the machine.
    const auto frame = [](char type, const QByteArray& payload) {
        const quint32 n = quint32(payload.size());
        return QByteArray(1, type) + QByteArray(1, char(n)) + QByteArray(1, char(n >> 8)) +
               QByteArray(1, char(n >> 16)) + QByteArray(1, char(n >> 24)) + payload;
    };
    const QByteArray sheet = frame('S', "Stock");
    // A cell's payload starts with its row in four bytes and its column in two, counted from 0,
    // and the text follows. Here they are row 1 and column 2, which the parsed sheet holds as row
    // 2 and column 3, counted from 1.
    const QByteArray text = frame('T', QByteArray("\x01\x00\x00\x00\x02\x00", 6) + "Nut");
    const QByteArray end = frame('E', {});
    {
        QVector<XlsSheet> sheets;
        ASSERT_TRUE(ParseXlsFrames(sheet + text + end, QStringLiteral("a.xls"), &sheets, nullptr));
        ASSERT_EQ(sheets.size(), 1);
        EXPECT_EQ(sheets[0].name, QStringLiteral("Stock"));
        EXPECT_EQ(sheets[0].cells.rows().at(2).at(3).string, QStringLiteral("Nut"));
    }
    // Row bytes 00 00 01 00 are 65536 counted from 0 and thus row 65537, one past an .xls sheet's
    // last; column bytes 00 01 are 256 and thus column 257, likewise one too far. The frame
    // without a value has the six bytes of a position and nothing after them.
    const QByteArray cases[] = {
        {},                                            // no reply at all
        sheet + text,                                  // no end
        text + end,                                    // a cell before any sheet
        sheet + text + end + end,                      // bytes after the end
        sheet + text.left(text.size() - 1) + end,      // a frame beyond the bytes
        sheet + frame('N', QByteArray(6, '\0')) + end, // a number without its value
        sheet + frame('T', QByteArray("\x00\x00\x01\x00\x00\x00", 6)) + end, // row 65537
        sheet + frame('T', QByteArray("\x00\x00\x00\x00\x00\x01", 6)) + end, // column 257
        sheet + frame('?', "x") + end,                                       // an unknown frame
        frame('X', QByteArray(1, '\x02')), // the reader's own failure
    };
    for (const QByteArray& bytes : cases) {
        QVector<XlsSheet> sheets;
        QString error;
        EXPECT_FALSE(ParseXlsFrames(bytes, QStringLiteral("a.xls"), &sheets, &error))
            << bytes.toHex().toStdString();
        // The message has to begin with the name passed in, so the user learns which file failed
        // whatever was wrong with the reply.
        EXPECT_TRUE(error.startsWith(QStringLiteral("a.xls is"))) << error.toStdString();
    }
}

// --- Paradox -------------------------------------------------------------

TEST_F(FileSourceTest, ParadoxTableThroughPxlib)
{
    QFile::copy(fixture(QStringLiteral("file_sources/stock.db")), folder + "stock.db");
    link.SetFileType(DBFILE_PARADOX5);
    ASSERT_TRUE(link.Connect(folder + QStringLiteral("stock.db"), true))
        << dialogs.errors.join(' ').toStdString();
    EXPECT_EQ(stagedTables(), QStringList{"stock"});
    EXPECT_EQ(stagedColumns(QStringLiteral("stock")),
              (QStringList{"Name:TEXT", "Qty:Long", "Price:Double", "Ok:Bit", "Due:DateTime"}));
    const auto rows = stagedRows(QStringLiteral("stock"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0][0], QVariant(QStringLiteral("M\u00FCller")));
    EXPECT_EQ(rows[0][1].toLongLong(), 5);
    EXPECT_EQ(rows[0][2].toDouble(), 1.25);
    EXPECT_EQ(rows[0][3].toInt(), 1);
    EXPECT_EQ(rows[0][4], QVariant(QStringLiteral("2024-03-01 00:00:00")));
    EXPECT_EQ(rows[1][3].toInt(), 0);
    EXPECT_EQ(rows[1][4], QVariant(QStringLiteral("1999-12-31 00:00:00")));
    // An empty number must arrive as null and not as 0, which a label would print. The same goes
    // for the date in the next check; the value is shown on failure because it tells what was read
    // instead.
    EXPECT_TRUE(rows[2][1].isNull()) << rows[2][1].toString().toStdString();
    EXPECT_TRUE(rows[2][4].isNull()) << rows[2][4].toString().toStdString();

    CapturingSink sink;
    QString error;
    const QString bad = folder + QStringLiteral("bad.db");
    // Cut to its first 100 bytes, the file ends within its header, so there is not even a complete
    // description of the fields to work from.
    writeFile(bad, readFile(fixture(QStringLiteral("file_sources/stock.db"))).left(100));
    EXPECT_FALSE(ReadParadoxTable(bad, QStringLiteral("bad"), sink, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(FileSourceTest, ParadoxBlocksOutsideTheFileOrInALoopEndInAnError)
{
    const QByteArray stock = readFile(fixture(QStringLiteral("file_sources/stock.db")));
    QByteArray looping = stock;
    looping[2048] = 1; // the only data block names itself as the next one
    QByteArray noBlocks = stock;
    noBlocks[12] = 0; // a first block, but none in the file
    QByteArray longRecords = stock;
    longRecords[0] = 0x40; // records longer than their fields
    QByteArray wrongKey = stock;
    wrongKey[0x5F] = char(0xFF); // a key under which the block chain loops
    QByteArray manyFields = stock;
    // The count is a two-byte number with the lower byte at 0x21. That byte keeps the table's five
    // fields and the upper one becomes F8, which gives 0xF805, or 63493.
    manyFields[0x22] = char(0xF8); // 63493 fields, far more than the header holds
    QByteArray noDataHeader = readFile(fixture(QStringLiteral("file_sources/secret.db")));
    noDataHeader[0x39] = 4; // the key's marker, but no data header to hold the key
    const QByteArray cases[] = {
        readFile(fixture(QStringLiteral("file_sources/fuzz_timeout.db"))), // header beyond the end
        readFile(fixture(QStringLiteral("file_sources/fuzz_record_size.db"))),
        looping,
        noBlocks,
        longRecords,
        wrongKey,
        manyFields,
        noDataHeader,
        stock.left(3000)};
    // That the loop comes to its end is a result too: a reader that followed the looping chain
    // without noticing would hang here. Each file must be refused with a message, whose wording is
    // left open.
    for (const QByteArray& bytes : cases) {
        const QString path = folder + QStringLiteral("bad.db");
        writeFile(path, bytes);
        CapturingSink sink;
        QString error;
        EXPECT_FALSE(ReadParadoxTable(path, QStringLiteral("bad"), sink, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST_F(FileSourceTest, AnEncryptedParadoxTableReadsLikeThePlainOne)
{
    CapturingSink plain;
    CapturingSink secret;
    QString error;
    ASSERT_TRUE(ReadParadoxTable(fixture(QStringLiteral("file_sources/stock.db")),
                                 QStringLiteral("t"), plain, &error));
    ASSERT_TRUE(ReadParadoxTable(fixture(QStringLiteral("file_sources/secret.db")),
                                 QStringLiteral("t"), secret, &error))
        << error.toStdString();
    ASSERT_EQ(secret.tables.size(), 1);
    EXPECT_EQ(secret.tables[0].rows.size(), 3);
    // The same records were stored both ways, so comparing whole rows covers each value and each
    // null. Decoding with the wrong key or at the wrong offset would change at least one of them.
    // No password is passed in.
    EXPECT_EQ(secret.tables[0].rows, plain.tables[0].rows);
}

// Memos come from the blob file through the table's own reader: memos.mb
// of gen_paradox_memo_fixtures.py (both kinds of block, written by hand)
// and memo.mb as pxlib writes it; each file a whole multiple of 4 KB, on
// which pxlib's own blob calls overrun their stack.
TEST_F(FileSourceTest, ParadoxMemosReadFromTheBlobFileThroughTheService)
{
    // The text has to equal what the fixture's generator stored, down to the cut at 171
    // characters. It contains ü, ß and €, so the character set of memos is tested as well.
    const QString sub = QStringLiteral("Gr\u00FC\u00DFe, 5 \u20AC: a memo that the record keeps "
                                       "only the start of, the rest lives in a shared block of "
                                       "the blob file. ")
                            .repeated(2)
                            .left(171);
    QString single;
    // Numbers padded to four digits make the lines equally long, 43 characters with the line end.
    // The 200 lines come to 8600, of which the first 5000 are kept, so the memo ends in the middle
    // of a line.
    for (int i = 0; i < 200; ++i)
        single += QStringLiteral("line %1 of a long memo in its own block\r\n")
                      .arg(i, 4, 10, QLatin1Char('0'));
    single.truncate(5000);
    struct Case
    {
        QString table;
        QVector<QVariantList> rows;
    };
    const Case cases[] = {
        {QStringLiteral("memos"),
         {{QStringLiteral("Short"), QStringLiteral("tiny")},
          {QStringLiteral("Sub"), sub},
          {QStringLiteral("Single"), single},
          {QStringLiteral("Sixteen"), QStringLiteral("thirty-two bytes of memo text!!.")},
          {QStringLiteral("None"), QVariant()}}},
        {QStringLiteral("memo"),
         {{QStringLiteral("Short"), QStringLiteral("tiny")},
          {QStringLiteral("Long"),
           QStringLiteral("A memo longer than the ten bytes the record keeps of it. ")
               .repeated(3)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        // The .mb file holds the memos that do not fit into the record and is looked for beside
        // the .db file under the same name, so both are needed in the folder.
        for (const char* extension : {".db", ".mb"})
            ASSERT_TRUE(QFile::copy(fixture(QStringLiteral("file_sources/") + c.table + extension),
                                    folder + c.table + extension));
        EXPECT_EQ(QFileInfo(folder + c.table + ".mb").size() % 4096, 0);
        link.SetFileType(DBFILE_PARADOX5);
        ASSERT_TRUE(link.Connect(folder + c.table + ".db", true))
            << dialogs.errors.join(' ').toStdString();
        EXPECT_EQ(stagedColumns(c.table), (QStringList{"Name:TEXT", "Note:LongText"}));
        const auto rows = stagedRows(c.table);
        ASSERT_EQ(rows.size(), c.rows.size());
        for (qsizetype r = 0; r < rows.size(); ++r) {
            EXPECT_EQ(rows[r][0], c.rows[r][0]);
            // Null is compared on its own because toString() gives an empty text for a null value
            // and for an empty one alike. The record None has to stay null.
            EXPECT_EQ(rows[r][1].isNull(), c.rows[r][1].isNull()) << r;
            EXPECT_EQ(rows[r][1].toString(), c.rows[r][1].toString()) << r;
        }
        link.Close();
    }
}

// A blob file that does not hold a memo where and as the record says is an
// error naming the field, the record and what is wrong, never a crash nor
// a memo read from the wrong bytes.
TEST_F(FileSourceTest, ADamagedParadoxBlobFileIsAnErrorSayingWhatIsWrong)
{
    const QByteArray good = readFile(fixture(QStringLiteral("file_sources/memos.mb")));
    // Returns a copy with the bytes at the given place replaced, so the cases do not add up and
    // each differs from the intact file in one spot.
    const auto changed = [&good](qsizetype at, QByteArray bytes) {
        QByteArray out = good;
        out.replace(at, bytes.size(), bytes);
        return out;
    };
    struct Case
    {
        const char* what;
        QByteArray blobs; // null: no blob file
        int record;
        const char* reason;
    };
    // The shared block starts at 4096 and its entries of five bytes at 12 within it: the first
    // belongs to record 2, the second, whose second byte is its length in units, to record 4. The
    // long memo of record 3 has its own block at 8192 with the length at offset 3. Cutting the
    // file at 10000 leaves 1808 bytes of that block.
    const Case cases[] = {
        {"no blob file", QByteArray(), 2, "which holds the table's longer memos, is missing"},
        {"an empty file", QByteArray(""), 2, "ends before it"},
        {"only the header block", good.left(4096), 2, "ends before it"},
        {"the long memo cut short", good.left(10000), 3, "ends before it"},
        {"the shared block free", changed(4096, QByteArray(1, '\x04')), 2,
         "holds no memo where the table points"},
        {"the shared block's entry empty", changed(4096 + 12, QByteArray(5, '\0')), 2,
         "holds no memo where the table points"},
        {"a shared memo of one unit", changed(4096 + 12 + 5 + 1, QByteArray(1, '\x01')), 4,
         "gives it another length than the table"},
        {"the single block another length", changed(8192 + 3, QByteArray(1, '\x01')), 3,
         "gives it another length than the table"},
        {"the single block a shared one", changed(8192, QByteArray(1, '\x03')), 3,
         "holds no memo where the table points"},
    };
    QFile::copy(fixture(QStringLiteral("file_sources/memos.db")), folder + "memos.db");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed first, so that the case without a blob file does not find the one the case
        // before has written.
        QFile::remove(folder + "memos.mb");
        // Asked with isNull and not isEmpty, because a blob file that exists but holds nothing is
        // a case of its own with another message.
        if (!c.blobs.isNull())
            writeFile(folder + "memos.mb", c.blobs);
        CapturingSink sink;
        QString error;
        EXPECT_FALSE(ReadParadoxTable(folder + "memos.db", QStringLiteral("memos"), sink, &error));
        // The message names the field, the record counted from 1, the table's path and the blob
        // file's path. The folder occurs twice in it, which is why the second placeholder is used
        // twice.
        EXPECT_TRUE(error.startsWith(
            QStringLiteral("The memo in field Note of record %1 of %2memos.db cannot be read: "
                           "%2memos.mb")
                .arg(c.record)
                .arg(folder)))
            << error.toStdString();
        EXPECT_TRUE(error.endsWith(QLatin1String(c.reason) + QLatin1Char('.')))
            << error.toStdString();
    }
    // Through the reading process the same words reach the user.
    ConnectionSource source;
    // memos.mb still holds the bytes of the last case above, the single block marked as a shared
    // one, and the reason expected below is that case's. Reordering the cases, or adding one at
    // the end, changes what this part reads.
    source.file = folder + QStringLiteral("memos.db");
    source.table = QStringLiteral("memos");
    ParadoxSourceReader reader;
    CapturingSink sink;
    QString error;
    EXPECT_FALSE(reader.Read(source, sink, &error));
    EXPECT_TRUE(error.endsWith(QStringLiteral("memos.mb holds no memo where the table points.")))
        << error.toStdString();
}

// --- Access --------------------------------------------------------------

TEST_F(FileSourceTest, AccessUserTablesThroughLibmdb)
{
    QFile::copy(fixture(QStringLiteral("file_sources/stock.mdb")), folder + "stock.mdb");
    link.SetFileType(DBFILE_ACCESS);
    ASSERT_TRUE(link.Connect(folder + QStringLiteral("stock.mdb"), true))
        << dialogs.errors.join(' ').toStdString();
    // The catalog MSysObjects is a system table: not listed.
    EXPECT_EQ(stagedTables(), QStringList{"Stock"});
    EXPECT_EQ(stagedColumns(QStringLiteral("Stock")),
              (QStringList{"Name:TEXT", "Qty:Long", "Price:Double", "Ok:Bit", "Due:DateTime"}));
    const auto rows = stagedRows(QStringLiteral("Stock"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0][0], QVariant(QStringLiteral("M\u00FCller")));
    EXPECT_EQ(rows[0][1].toLongLong(), 5);
    EXPECT_EQ(rows[0][2].toDouble(), 1.25);
    EXPECT_EQ(rows[0][3].toInt(), 1);
    // The time of the first date is kept at 12:30, and the second record shows how a date without
    // one is staged: with midnight.
    EXPECT_EQ(rows[0][4], QVariant(QStringLiteral("2024-03-01 12:30:00")));
    EXPECT_EQ(rows[1][3].toInt(), 0);
    EXPECT_EQ(rows[1][4], QVariant(QStringLiteral("1999-12-31 00:00:00")));
    EXPECT_TRUE(rows[2][1].isNull()) << rows[2][1].toString().toStdString();
    EXPECT_TRUE(rows[2][4].isNull()) << rows[2][4].toString().toStdString();
}

TEST_F(FileSourceTest, AnAccessFileLibmdbCannotOpenEndsInTheErrorDialog)
{
    link.SetFileType(DBFILE_ACCESS);
    // The third file begins with the bytes of a genuine Jet header and ends right after them, so
    // it passes a look at the signature and fails later. Its length of 19 is given because the
    // string contains NULs: four bytes and then the 15 letters and spaces of the name.
    for (const QByteArray& bytes : {QByteArray(), QByteArray(4096, '\x5A'),
                                    QByteArray("\x00\x01\x00\x00Standard Jet DB", 19)}) {
        const QString path = folder + QStringLiteral("locked.mdb");
        QFile::remove(path);
        writeFile(path, bytes);
        // Cleared for each file, as the expected count of one message applies to a single failed
        // Connect.
        dialogs.errors.clear();
        EXPECT_FALSE(link.Connect(path, true));
        link.Close();
        EXPECT_EQ(dialogs.errors.size(), 1);
    }
}

// The libraries opened when first needed open by these sonames: each is
// installed (the tests above read through four of them; unixODBC only lists;
// the spell tests and the administration store's use hunspell and libsodium).
TEST(ReaderLibraries, EachOpensByItsSoname)
{
    for (const char* soname :
         {library_sonames::kPxlib, library_sonames::kMdbtools, library_sonames::kFreeXl,
          library_sonames::kShapelib, library_sonames::kUnixOdbc, library_sonames::kUnixOdbcInst,
          library_sonames::kHunspell, library_sonames::kSodium}) {
        // The object lives for one turn of the loop, so each library is tried by itself. Using
        // EXPECT rather than ASSERT lets the loop go on after a failure, and one run lists all the
        // libraries that do not open, with the loader's own words.
        const platform::LoadedLibrary library(soname);
        EXPECT_TRUE(library.isLoaded()) << library.errorString().toStdString();
    }
}

} // namespace
