/*
 * Checks how a database link is loaded, stored, copied and exported, mostly by comparing it with
 * recorded bytes. A test feeds a fixture through an archive into Serialize, which reads it by
 * theFileVersion, finds the file, and connects through whatever link services are installed. Fake
 * services log those requests and can refuse them, while captured messages stand in for the user's
 * answers. The outcome shows in the link, in theLoadStatus or in an exception. Much of this state
 * is global, so version, services and handlers must be set before a load, and the fixture class
 * resets them between tests.
 */
#include "database/database_link.h"
#include "database/schema_ini.h"

#include "platform/message_ids.h"
#include "support/message_capture.h"
#include "support/test_support.h"

#include "model/element_list.h"
#include "model/file_search.h"
#include "model/globals.h"
#include "model/progress_sink.h"
#include "model/template_writer.h"
#include "support/print_to.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <ostream>

using testing_support::fixture;
using testing_support::makeFolder;
using testing_support::writeFile;

namespace {

QByteArray readFixture(const char* name)
{
    return testing_support::readFixture(QStringLiteral("records/") + QLatin1String(name));
}

// Counts closings in an integer owned by someone else, so the count can still be read after the
// link has let go of its connection.
class FakeConnection : public DatabaseConnection
{
public:
    explicit FakeConnection(int* closes) : m_closes(closes) {}
    void Close() override { ++*m_closes; }

private:
    int* m_closes;
};

// Connecting as the connection Parts will: records what is asked and
// succeeds or fails as told.
class FakeLinkServices : public DatabaseLinkServices
{
public:
    // The three switches choose where an attempt fails. A false connects stops it before a
    // connection is attached, while a false opens lets it connect and then refuses the table or
    // record set.
    bool can = true;
    bool connects = true;
    bool opens = true;
    int closes = 0;
    QList<bool> readOnly;
    QStringList tables;
    int recordSets = 0;
    QStringList storeColumns;

    bool CanConnect() const override { return can; }
    bool Connect(CDatabaseLink& link, bool ro) override
    {
        // Logged before the refusal is decided, so failed attempts are recorded too.
        readOnly << ro;
        if (!connects)
            return false;
        // The link takes ownership of the connection, and the fake keeps only the counter.
        link.AttachConnection(std::make_unique<FakeConnection>(&closes));
        return true;
    }
    bool OpenTable(CDatabaseLink& link, const QString& table) override
    {
        // The name is logged even when refused, but the link receives its table only on success.
        tables << table;
        if (opens)
            link.SetTable(table);
        return opens;
    }
    bool OpenRecordSet(CDatabaseLink&) override
    {
        ++recordSets;
        return opens;
    }
    bool AddStoreColumn(CDatabaseLink&, const QString& name) override
    {
        storeColumns << name;
        return true;
    }
};

// Gives each test an unconnected link, a label folder and the fakes. The fake services and the
// view list take no part until a test installs them.
class DatabaseLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        theLoadStatus = 0;
        // The version is global and steers how Serialize reads a record, so each test starts from
        // the one the current fixtures use.
        theFileVersion = 609;
        // The folder ends in a slash because the tests append file names to it directly.
        labelFolder = makeFolder(QStringLiteral("labels")) + QLatin1Char('/');
        theLabelFolder = labelFolder;
        link.JetPresent = true;
    }
    // These are globals and static switches, so a value left behind would change the tests that
    // follow.
    void TearDown() override
    {
        database_services::setLink(nullptr);
        database_services::setViews(nullptr);
        setMissingFileHandler({});
        CDatabaseLink::StoreRelativePaths = false;
        CDatabaseLink::ZipExportActive = false;
        theZipDatabaseFolder.clear();
        theElementList.DeleteAll();
    }

    // Reads under whatever theFileVersion holds at the moment. The record must be used up to its
    // last byte, since a reader that stops early would misplace everything after it in a label.
    void load(const QByteArray& bytes)
    {
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        platform::Archive ar(&in, platform::Archive::Load);
        link.Serialize(ar);
        EXPECT_TRUE(ar.atEnd());
    }
    // The version stays set after the call, so a later store or a load from plain bytes runs under
    // it as well.
    void load(const char* name, int version)
    {
        theFileVersion = version;
        load(readFixture(name));
    }
    QByteArray store()
    {
        QBuffer out;
        // The inner block ends the archive's life before the buffer is read, so anything it writes
        // on destruction is included.
        out.open(QIODevice::WriteOnly);
        {
            platform::Archive ar(&out, platform::Archive::Store);
            link.Serialize(ar);
        }
        return out.data();
    }
    QByteArray exported() const
    {
        TemplateWriter out;
        link.WriteTemplate(out);
        return out.bytes();
    }
    void useFakeServices() { database_services::setLink(&services); }

    QString labelFolder;
    CDatabaseLink link;
    FakeLinkServices services;
    // Questions are answered with Yes unless a test queues another answer with answerNext.
    MessageCapture messages{platform::IDYES};
    ViewListAccess views;
};

// A database-sourced element.
class CTestField : public CElement
{
public:
    QByteArray className() const override { return QByteArrayLiteral("CTestField"); }
};

} // namespace

TEST(DatabaseFileTypes, TableHasFourteenRowsIndexedById)
{
    struct Row
    {
        const char* label;
        int folder;
        const char* pattern;
        const char* isam;
    };
    // The rows stand in id order. A folder value of 1 marks the types where the folder is the
    // database and each file a table; for a value of 0 the file itself, or a connection string, is
    // the source. Two Lotus rows share one ISAM name.
    const Row rows[DBFILE_COUNT] = {
        {"Access      (*.mdb;*.accdb)", 0, "*.mdb;*.accdb", ""},
        {"dBASE III   (*.dbf)", 1, "*.dbf", "dBASE III"},
        {"dBASE IV   (*.dbf)", 1, "*.dbf", "dBASE IV"},
        {"dBASE 5     (*.dbf)", 1, "*.dbf", "dBASE 5.0"},
        {"Paradox 3.x (*.db)", 1, "*.db", "Paradox 3.x"},
        {"Paradox 4.x (*.db)", 1, "*.db", "Paradox 4.x"},
        {"Paradox 5.x (*.db)", 1, "*.db", "Paradox 5.x"},
        {"Excel       (*.xls;*.xlsx;*.xlsm)", 0, "*.xls;*.xlsx;*.xlsm", "Excel 8.0"},
        {"Lotus WKS   (*.wks)", 0, "*.wks", "Lotus WK1"},
        {"Lotus WK1   (*.wk1)", 0, "*.wk1", "Lotus WK1"},
        {"Lotus WK3   (*.wk3)", 0, "*.wk3", "Lotus WK3"},
        {"Lotus WK4   (*.wk4)", 0, "*.wk4", "Lotus WK4"},
        {"Text File   (*.txt;*.csv)", 1, "*.txt;*.csv", "Text"},
        {"OLE DB", 0, "", ""},
    };
    for (int i = 0; i < DBFILE_COUNT; ++i) {
        const tagDBFILETYPE& t = theDatabaseFileTypes[i];
        // The id must equal the index, because the table is subscripted directly with the DBFILE
        // constants.
        EXPECT_EQ(t.id, i);
        EXPECT_STREQ(t.label, rows[i].label);
        EXPECT_EQ(t.folderBased, rows[i].folder) << i;
        EXPECT_STREQ(t.pattern, rows[i].pattern);
        EXPECT_STREQ(t.isamName, rows[i].isam);
    }
    // The filter squeezes the padding out of the label and turns the semicolons into spaces, as Qt
    // file dialogs expect. A type without a pattern yields an empty filter.
    EXPECT_EQ(FileDialogFilter(theDatabaseFileTypes[DBFILE_EXCEL]),
              QStringLiteral("Excel (*.xls *.xlsx *.xlsm)"));
    EXPECT_TRUE(FileDialogFilter(theDatabaseFileTypes[DBFILE_OLEDB]).isEmpty());
}

TEST_F(DatabaseLinkTest, Defaults)
{
    // A separate link is built because SetUp has already touched the shared one.
    const CDatabaseLink fresh;
    EXPECT_EQ(fresh.LinkType, LINK_NONE);
    EXPECT_EQ(fresh.FileTypeId(), DBFILE_ACCESS);
    EXPECT_FALSE(fresh.IsConnected());
    EXPECT_TRUE(fresh.Path.isEmpty() && fresh.CustomView.isEmpty() && fresh.KeyField.isEmpty());
    EXPECT_EQ(fresh.TextDelimiter, ',');
    EXPECT_EQ(fresh.TextCharSet, 0);
    EXPECT_EQ(fresh.TextHeader, 0);
    EXPECT_EQ(fresh.FirstFieldIsCopyQty, 0);
    EXPECT_EQ(fresh.StoreCopyQty, 0);
    EXPECT_EQ(fresh.FirstRowHasNames, 1);
    const tagSQLFORMAT sql = fresh.SqlFormat;
    // In order: brackets around names, apostrophes around strings, number signs around dates, and
    // the percent wildcard.
    const char chars[] = {sql.nameOpen, sql.nameClose, sql.stringOpen, sql.stringClose,
                          sql.dateOpen, sql.dateClose, sql.wildcard};
    EXPECT_EQ(QByteArray(chars, 7), QByteArray("[]''##%"));
    // The embedded SQL driver is what database support means here; the
    // label's own link is constructed at program start.
    EXPECT_TRUE(fresh.JetPresent);
    EXPECT_TRUE(theDatabaseLink.JetPresent);
    EXPECT_EQ(theDatabaseLink.LinkType, LINK_NONE);
}

TEST_F(DatabaseLinkTest, CloseForgetsTheDataButKeepsTheFormat)
{
    useFakeServices();
    link.LinkType = LINK_DATA_SOURCE;
    link.Path = QStringLiteral("/data/a.csv");
    link.CustomView = QStringLiteral("SELECT 1");
    link.KeyField = QStringLiteral("Id");
    link.TextColumns = {{QStringLiteral("Id"), QStringLiteral("Long")}};
    link.TextDelimiter = ';';
    link.FirstRowHasNames = 0;
    link.SqlFormat.wildcard = '*';
    link.SetFileType(DBFILE_TEXT);
    // Attaches a connection directly, without a load, so that Close has one to count.
    ASSERT_TRUE(services.Connect(link, true));
    link.SetTable(QStringLiteral("a#csv"));
    link.Close();
    EXPECT_EQ(services.closes, 1);
    EXPECT_FALSE(link.IsConnected());
    EXPECT_FALSE(link.HasTable());
    EXPECT_EQ(link.LinkType, LINK_NONE);
    EXPECT_TRUE(link.Path.isEmpty() && link.CustomView.isEmpty() && link.KeyField.isEmpty());
    EXPECT_TRUE(link.TextColumns.isEmpty());
    // Format settings outlive Close. Code that reuses a link and needs the defaults has to set
    // them itself.
    EXPECT_EQ(link.FileTypeId(), DBFILE_TEXT);
    EXPECT_EQ(link.TextDelimiter, ';');
    EXPECT_EQ(link.FirstRowHasNames, 0);
    EXPECT_EQ(link.SqlFormat.wildcard, '*');
}

TEST_F(DatabaseLinkTest, SetFileTypeClosesOnlyOnAChange)
{
    link.Path = QStringLiteral("/data/a.mdb");
    link.SetFileType(DBFILE_ACCESS);
    EXPECT_EQ(link.Path, QStringLiteral("/data/a.mdb"));
    // A change of type empties the path, so the type has to be set before the path.
    link.SetFileType(DBFILE_EXCEL);
    EXPECT_TRUE(link.Path.isEmpty());
    EXPECT_EQ(link.FileTypeId(), DBFILE_EXCEL);
    // Valid ids run from 0 to 13, so 14 and -1 are the nearest values outside. Both are refused
    // and the current type stays.
    EXPECT_FALSE(link.SetFileType(14));
    EXPECT_FALSE(link.SetFileType(-1));
    EXPECT_EQ(link.FileTypeId(), DBFILE_EXCEL);
}

TEST_F(DatabaseLinkTest, TableNameFromTheFileOfFolderBasedTypes)
{
    struct Case
    {
        int type;
        const char* path;
        bool ok;
        const char* table;
    };
    // For dBASE and Paradox the table is the file name up to its first dot, so stock.items.db
    // gives stock. For text files the first dot becomes a number sign and the rest stays, so
    // a.b.txt gives a#b.txt. Both kinds of slash end the folder part.
    const Case cases[] = {
        {DBFILE_DBASE4, "C:\\Data\\orders.dbf", true, "orders"},
        {DBFILE_PARADOX5, "/data/stock.items.db", true, "stock"},
        {DBFILE_TEXT, "/data/export.csv", true, "export#csv"},
        {DBFILE_TEXT, "C:\\Data\\a.b.txt", true, "a#b.txt"},
        {DBFILE_EXCEL, "/data/book.xls", false, ""},
        {DBFILE_ACCESS, "/data/shop.mdb", false, ""},
        {DBFILE_OLEDB, "Provider=x", false, ""},
    };
    for (const Case& c : cases) {
        link.SetFileType(c.type);
        link.Path = QString::fromLatin1(c.path);
        QString table;
        EXPECT_EQ(link.GetTableNameFromFile(table), c.ok) << c.path;
        // For types that are not folder based the call fails and the name stays empty.
        EXPECT_EQ(table, QString::fromLatin1(c.table)) << c.path;
    }
}

TEST_F(DatabaseLinkTest, AssignmentCopiesTheSettingsAsASourceAndReconnectsReadOnly)
{
    useFakeServices();
    CDatabaseLink source;
    source.SetFileType(DBFILE_TEXT);
    source.LinkType = LINK_DATA_STORE;
    source.Path = QStringLiteral("/data/a.csv");
    source.KeyField = QStringLiteral("Id");
    source.TextDelimiter = '\t';
    source.TextCharSet = 1;
    source.TextHeader = 1;
    source.TextColumns = {{QStringLiteral("Id"), QStringLiteral("Long")}};
    source.FirstFieldIsCopyQty = 1;
    source.StoreCopyQty = 1;
    source.FirstRowHasNames = 0;
    source.SqlFormat.nameOpen = '"';
    ASSERT_TRUE(services.Connect(source, false));
    source.SetTable(QStringLiteral("a#csv"));
    // Forgets the source's own read-write connection, so that the list checked below holds just
    // what the assignment asked for.
    services.readOnly.clear();

    CDatabaseLink copy;
    copy = source;
    // The source was a data store, yet its copy is a data source. It therefore reconnects
    // read-only, although the original was opened for writing.
    EXPECT_EQ(copy.LinkType, LINK_DATA_SOURCE);
    EXPECT_EQ(copy.FileTypeId(), DBFILE_TEXT);
    EXPECT_EQ(copy.Path, source.Path);
    EXPECT_EQ(copy.KeyField, source.KeyField);
    EXPECT_EQ(copy.TextDelimiter, '\t');
    EXPECT_EQ(copy.TextCharSet, 1);
    EXPECT_EQ(copy.TextHeader, 1);
    EXPECT_EQ(copy.TextColumns, source.TextColumns);
    EXPECT_EQ(copy.FirstFieldIsCopyQty, 1);
    EXPECT_EQ(copy.StoreCopyQty, 1);
    EXPECT_EQ(copy.FirstRowHasNames, 0);
    EXPECT_EQ(copy.SqlFormat, source.SqlFormat);
    EXPECT_TRUE(copy.IsConnected());
    EXPECT_EQ(services.readOnly, QList<bool>{true});
    EXPECT_EQ(copy.TableName(), QStringLiteral("a#csv"));
    // Without a custom view the copy opens its table and asks for no record set.
    EXPECT_EQ(services.recordSets, 0);

    copy = copy; // self-assignment changes nothing
    EXPECT_TRUE(copy.IsConnected());
}

TEST_F(DatabaseLinkTest, UnconnectedLinkWritesItsFlagAndTheBareTemplate)
{
    link.Path = QStringLiteral("/data/a.mdb");
    // A path alone does not make a link. LinkType is still LINK_NONE, so the path is not written
    // and the short record results.
    EXPECT_EQ(store(), readFixture("link_unconnected.bin"));
    EXPECT_EQ(exported(), readFixture("link_unconnected_template.txt"));

    link.Close();
    load(readFixture("link_unconnected.bin"));
    EXPECT_EQ(link.LinkType, LINK_NONE);
    EXPECT_TRUE(messages.empty());
}

TEST_F(DatabaseLinkTest, OldFileTypeIdsAreRemapped)
{
    useFakeServices();
    struct Case
    {
        const char* file;
        int version;
        int id;
        const char* path;
    };
    // Each file name gives the version and, in most rows, the id as stored; the third column is
    // the id expected after remapping. For example, id 7 in version 240 is now 6, Paradox 5.x. The
    // FoxPro record of version 255 ends as OLE DB, with a connection string in place of a file
    // path.
    const Case cases[] = {
        {"link_v240_id7.bin", 240, DBFILE_PARADOX5, "C:\\Data\\parts.db"},
        {"link_v255_id8.bin", 255, DBFILE_OLEDB,
         "SourceType=DBF;SourceDB=C:\\Data\\Stock;Driver={Microsoft Visual FoxPro Driver}"},
        {"link_v255_id11.bin", 255, DBFILE_EXCEL, "C:\\Data\\book.xls"},
        {"link_v280_skip.bin", 280, DBFILE_DBASE5, "C:\\Data\\orders.dbf"},
        {"link_v300_id12.bin", 300, DBFILE_LOTUS_WKS, "C:\\Data\\sheet.wks"},
        {"link_v300_id16.bin", 300, DBFILE_TEXT, "C:\\Data\\export.csv"},
        {"link_v300_id17.bin", 300, DBFILE_OLEDB, "Provider=SQLOLEDB;Data Source=srv"},
        {"link_v320_id12.bin", 320, DBFILE_TEXT, "C:\\Data\\export.csv"},
    };
    // The Missing File dialog offers the same path again, so the link connects.
    setMissingFileHandler([](const QString& path) { return path; });
    for (const Case& c : cases) {
        link.Close();
        load(c.file, c.version);
        EXPECT_EQ(link.FileTypeId(), c.id) << c.file;
        EXPECT_EQ(link.Path, QString::fromLatin1(c.path)) << c.file;
        EXPECT_TRUE(link.IsConnected()) << c.file;
    }
    EXPECT_TRUE(messages.empty());

    // The table straight from the rules, beyond the fixtures.
    struct Remap
    {
        int version, id, expected;
        bool foxPro;
    };
    // The same stored type moved between versions: 16 at 240, 15 at 255 and 12 at 300 all become
    // 8. The rows for 259 and 260, and for 319 and 320, sit on either side of a renumbering: 319
    // still turns 13 into 9, while 320 leaves 11 alone. FoxPro ids become 13 and raise the flag,
    // which tells them from a true OLE DB id such as 17 at 300.
    const Remap remaps[] = {
        {240, 6, 6, false},   {240, 7, 6, false},   {240, 8, 13, true},   {240, 16, 8, false},
        {255, 7, 13, true},   {255, 10, 13, true},  {255, 11, 7, false},  {255, 15, 8, false},
        {255, 18, 11, false}, {259, 19, 12, false}, {260, 7, 7, false},   {260, 8, 7, false},
        {300, 11, 7, false},  {300, 12, 8, false},  {300, 16, 12, false}, {300, 17, 13, false},
        {319, 13, 9, false},  {320, 11, 11, false}, {609, 13, 13, false},
    };
    for (const Remap& r : remaps) {
        // Cleared for each row, so a flag raised by one row cannot pass for the next.
        bool foxPro = false;
        // The function takes the id before the version, the reverse of the order in the rows.
        EXPECT_EQ(CDatabaseLink::RemapFileTypeId(r.id, r.version, &foxPro), r.expected)
            << r.version << "/" << r.id;
        EXPECT_EQ(foxPro, r.foxPro) << r.version << "/" << r.id;
    }
}

TEST_F(DatabaseLinkTest, OldRecordsTakeTheirDefaults)
{
    useFakeServices();
    // The recorded paths need not exist here: handing the same path back lets the load go on to
    // connect.
    setMissingFileHandler([](const QString& path) { return path; });
    load("link_v104.bin", 104);
    EXPECT_EQ(link.LinkType, LINK_DATA_SOURCE);
    EXPECT_EQ(link.FileTypeId(), DBFILE_ACCESS);
    EXPECT_EQ(link.TableName(), QStringLiteral("Stock"));
    EXPECT_EQ(link.FirstFieldIsCopyQty, 0);
    EXPECT_EQ(link.FirstRowHasNames, 1);

    link.Close();
    // A value other than the default shows whether the load below touches the format. It survives
    // Close, so it is also still there when the version 300 record is read.
    link.SqlFormat.nameOpen = '"';
    load("link_v240_id7.bin", 240);
    EXPECT_EQ(link.KeyField, QStringLiteral("Code"));
    EXPECT_EQ(link.FirstFieldIsCopyQty, 1);
    // No SQL characters before 263: the link keeps its own.
    EXPECT_EQ(link.SqlFormat.nameOpen, '"');

    link.Close();
    load("link_v300_id16.bin", 300);
    EXPECT_EQ(link.TextDelimiter, ';');
    EXPECT_EQ(link.TextCharSet, 1);
    EXPECT_EQ(link.TextHeader, 1);
    ASSERT_EQ(link.TextColumns.size(), 1);
    // The outer parentheses keep the macro from splitting the braced value at its comma.
    EXPECT_EQ(link.TextColumns[0],
              (tagFIELDSCHEMA{QStringLiteral("Name"), QStringLiteral("Text")}));
    // This record is new enough to carry SQL characters, so the quote set earlier is replaced.
    EXPECT_EQ(link.SqlFormat.nameOpen, '[');
    // The reader takes the format from the link: nothing is written beside
    // the text file.
    EXPECT_FALSE(QFileInfo::exists(SchemaIniPath(link.Path)));
}

TEST_F(DatabaseLinkTest, CurrentRecordRoundTripsToTheSameBytesAndTemplate)
{
    useFakeServices();
    // The file has to exist, or the load would turn to the missing file handler.
    writeFile(labelFolder + QStringLiteral("orders.csv"), "Code;Name;Price\n");
    // Relative storing keeps the test's own folder out of the record, which is what lets the
    // stored bytes equal the fixture.
    CDatabaseLink::StoreRelativePaths = true;
    const QByteArray bytes = readFixture("link_v609_text.bin");
    load(bytes);
    EXPECT_EQ(link.Path, labelFolder + QStringLiteral("orders.csv"));
    EXPECT_EQ(link.FileTypeId(), DBFILE_TEXT);
    EXPECT_EQ(link.TableName(), QStringLiteral("orders#csv"));
    EXPECT_EQ(services.readOnly, QList<bool>{true});
    EXPECT_FALSE(QFileInfo::exists(SchemaIniPath(link.Path)));
    EXPECT_EQ(theLoadStatus, 0);
    EXPECT_EQ(store(), bytes);

    QByteArray expected = readFixture("link_v609_text_template.txt");
    // The template holds the full path even while records are stored relative, so the fixture
    // carries a placeholder for the folder, trailing slash included.
    expected.replace("@LABELFOLDER@", labelFolder.toUtf8());
    EXPECT_EQ(exported(), expected);
    EXPECT_TRUE(messages.empty());
}

// A null format character means "no delimiter": it is stored as a zero
// byte and exported as an empty text, and read back as null.
// Null characters are written as zero bytes and empty texts; read back from a
// file they are refused, and the link goes on with the defaults and says so.
TEST_F(DatabaseLinkTest, NullFormatCharactersAreZeroBytesAndEmptyTexts)
{
    useFakeServices();
    writeFile(labelFolder + QStringLiteral("orders.csv"), "Code;Name;Price\n");
    CDatabaseLink::StoreRelativePaths = true;
    load("link_v609_text.bin", 609);
    link.SqlFormat = {'\0', '\0', '\0', '\0', '\0', '\0', '\0'};
    const QByteArray bytes = readFixture("link_v609_text_no_format.bin");
    EXPECT_EQ(store(), bytes);
    QByteArray expected = readFixture("link_v609_text_no_format_template.txt");
    expected.replace("@LABELFOLDER@", labelFolder.toUtf8());
    EXPECT_EQ(exported(), expected);

    link.Close();
    // Close keeps the format, so it is filled with characters that differ from the defaults.
    // Finding the defaults after the load then proves that the load put them there.
    link.SqlFormat = tagSQLFORMAT{'"', '"', '`', '`', '!', '!', '*'};
    messages.messages.clear();
    load(bytes);
    EXPECT_EQ(link.SqlFormat, tagSQLFORMAT{});
    // The refused characters cost one message but not the link, which goes on loading.
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].text.contains(
        QStringLiteral("The defaults [ ] ' ' # # % are used instead.")))
        << messages.messages[0].text.toStdString();
}

TEST_F(DatabaseLinkTest, PathsAreStoredRelativeOrForTheZipExport)
{
    useFakeServices();
    writeFile(labelFolder + QStringLiteral("label.mdb"), "x");
    // The relative path in the record is resolved against the label folder even though
    // StoreRelativePaths is off; that switch matters for storing.
    load("link_v609_store.bin", 609);
    EXPECT_EQ(link.LinkType, LINK_DATA_STORE);
    EXPECT_EQ(link.Path, labelFolder + QStringLiteral("label.mdb"));
    EXPECT_EQ(services.readOnly, QList<bool>{false}); // a data store is written to
    EXPECT_EQ(link.StoreCopyQty, 1);

    CDatabaseLink::StoreRelativePaths = true;
    EXPECT_EQ(store(), readFixture("link_v609_store.bin"));
    CDatabaseLink::StoreRelativePaths = false;
    // With both switches off the full path is written, in the file system's encoding.
    EXPECT_TRUE(store().contains(QFile::encodeName(labelFolder + QStringLiteral("label.mdb"))));
    CDatabaseLink::ZipExportActive = true;
    theZipDatabaseFolder = QStringLiteral(".\\");
    const QByteArray zipped = store();
    // The byte 0x0b is the length in front of the text: .\label.mdb has 11 characters. The folder
    // set for the export replaces the real one, and the file name is kept.
    EXPECT_TRUE(zipped.contains(QByteArray("\x0b.\\label.mdb")));

    // ".\" is read back from the label's folder too.
    link.Close();
    CDatabaseLink::ZipExportActive = false;
    load(zipped);
    EXPECT_EQ(link.Path, labelFolder + QStringLiteral("label.mdb"));
}

TEST_F(DatabaseLinkTest, ALinkThatCannotBeRecreatedIsDroppedWhenTheUserGoesOn)
{
    // No connecting code yet: the label loads without its link.
    load("link_v609_text.bin", 609);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text,
              platform::FormatString(platform::StringTable::text(msg::kLinkNotRecreated),
                                     {labelFolder + QStringLiteral("orders.csv")}));
    EXPECT_EQ(messages.messages[0].style, unsigned(platform::MB_YESNO | platform::MB_ICONWARNING));
    // Status 1 records that a data source was dropped during the load. RepairLabelAfterLoad acts
    // on it later, so it has to stay set until then.
    EXPECT_EQ(theLoadStatus, 1);
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(link.LinkType, LINK_NONE);
    EXPECT_TRUE(link.Path.isEmpty());

    // The document's repair: database elements become keyboard elements and
    // the label is marked modified.
    auto* field = new CTestField;
    field->DataSource = SourceDatabase;
    field->SourceName = QStringLiteral("Code");
    // The element sits in the shared list until TearDown empties it.
    theElementList.AddTail(field);
    bool rebuilt = false;
    EXPECT_TRUE(RepairLabelAfterLoad(theElementList, [&] { rebuilt = true; }));
    EXPECT_EQ(field->DataSource, int(SourceKeyboard));
    EXPECT_TRUE(rebuilt);
    // With the status back at 0 there is nothing to repair, and the call reports that no change
    // was made.
    theLoadStatus = 0;
    EXPECT_FALSE(RepairLabelAfterLoad(theElementList));
}

TEST_F(DatabaseLinkTest, DataStoreFailureAsksItsOwnQuestionAndNoAbandonsTheLoad)
{
    load("link_v609_store.bin", 609);
    ASSERT_EQ(messages.ids().size(), 1);
    EXPECT_TRUE(
        messages.messages[0].text.startsWith(QStringLiteral("Unable to re-open data store")));
    // A lost data store gets its own status, 2, where a lost data source gives 1.
    EXPECT_EQ(theLoadStatus, 2);

    theLoadStatus = 0;
    link.Close();
    // Applies to the next question only. No raises LoadAbandoned out of Serialize, so the status
    // is still 0 afterwards: there is no loaded label left to repair.
    messages.answerNext(platform::IDNO);
    theFileVersion = 609;
    QBuffer in;
    in.setData(readFixture("link_v609_text.bin"));
    in.open(QIODevice::ReadOnly);
    platform::Archive ar(&in, platform::Archive::Load);
    EXPECT_THROW(link.Serialize(ar), LoadAbandoned);
    EXPECT_EQ(theLoadStatus, 0);
    EXPECT_FALSE(link.IsConnected());
}

TEST_F(DatabaseLinkTest, FailedTableOrConnectionIsTheSameFailure)
{
    useFakeServices();
    writeFile(labelFolder + QStringLiteral("orders.csv"), "x");
    // In the first round no connection is ever attached. In the second the connection succeeds and
    // the table is refused, so the link has to give up a connection it already holds.
    for (bool connects : {false, true}) {
        services.connects = connects;
        services.opens = false;
        theLoadStatus = 0;
        link.Close();
        load("link_v609_text.bin", 609);
        EXPECT_EQ(theLoadStatus, 1) << connects;
        EXPECT_FALSE(link.IsConnected()) << connects;
    }
    // One question per round, whichever step failed.
    EXPECT_EQ(messages.messages.size(), 2);
}

TEST_F(DatabaseLinkTest, MissingFileIsLocatedOrAbandonsTheLoad)
{
    useFakeServices();
    const QString moved = makeFolder(QStringLiteral("moved")) + QStringLiteral("/orders.csv");
    writeFile(moved, "x");
    QStringList asked;
    setMissingFileHandler([&](const QString& path) {
        asked << path;
        return moved;
    });
    load("link_v609_text.bin", 609);
    // The handler is asked with the full path, resolved against the label folder, where this test
    // puts no such file.
    EXPECT_EQ(asked, QStringList{labelFolder + QStringLiteral("orders.csv")});
    EXPECT_EQ(link.Path, moved);
    // Status 3 means that the link was kept but its path has changed, unlike 1 and 2, where the
    // link was lost.
    EXPECT_EQ(theLoadStatus, 3);
    EXPECT_TRUE(link.IsConnected());

    link.Close();
    // An empty path from the handler means that no file was chosen, and the load is abandoned
    // without a further question.
    setMissingFileHandler([](const QString&) { return QString(); });
    theFileVersion = 609;
    QBuffer in;
    in.setData(readFixture("link_v609_text.bin"));
    in.open(QIODevice::ReadOnly);
    platform::Archive ar(&in, platform::Archive::Load);
    EXPECT_THROW(link.Serialize(ar), LoadAbandoned);
    EXPECT_TRUE(messages.empty());
}

TEST_F(DatabaseLinkTest, CustomViewsJoinTheViewList)
{
    useFakeServices();
    database_services::setViews(&views);
    // Needed for the byte comparison below, since the fixture holds a relative path.
    CDatabaseLink::StoreRelativePaths = true;
    writeFile(labelFolder + QStringLiteral("shop.mdb"), "x");
    const QString statement = QStringLiteral("SELECT * FROM Items WHERE Qty > 0");
    const QString name = QStringLiteral("In stock");

    // Unknown name: the view is added; the record set opens instead of a table.
    load("link_v609_view.bin", 609);
    QString known;
    ASSERT_TRUE(views.Lookup(name, &known));
    EXPECT_EQ(known, statement);
    EXPECT_EQ(link.CustomView, statement);
    // A custom view is opened as a record set, and no table is requested at all.
    EXPECT_EQ(services.recordSets, 1);
    EXPECT_TRUE(services.tables.isEmpty());
    EXPECT_EQ(link.SqlFormat.nameOpen, '"');
    EXPECT_EQ(link.SqlFormat.wildcard, '*');
    EXPECT_EQ(store(), readFixture("link_v609_view.bin")); // the name is found again
    EXPECT_TRUE(messages.empty());

    // The same name with the same statement in other letter case: no question.
    views.SetView(name, statement.toLower());
    link.Close();
    load("link_v609_view.bin", 609);
    EXPECT_TRUE(messages.empty());

    const QString other = QStringLiteral("SELECT * FROM Items");
    for (int answer : {platform::IDYES, platform::IDNO, platform::IDCANCEL}) {
        // Restores the conflicting statement in each round, because the Yes round replaces it with
        // the one from the label.
        views.SetView(name, other);
        link.Close();
        messages.messages.clear();
        messages.answerNext(answer);
        theFileVersion = 609;
        QBuffer in;
        in.setData(readFixture("link_v609_view.bin"));
        in.open(QIODevice::ReadOnly);
        platform::Archive ar(&in, platform::Archive::Load);
        // Cancel abandons the whole load, while the other two answers settle the clash and let it
        // finish.
        if (answer == platform::IDCANCEL) {
            EXPECT_THROW(link.Serialize(ar), LoadAbandoned);
        } else {
            link.Serialize(ar);
            views.Lookup(name, &known);
            EXPECT_EQ(known, answer == platform::IDYES ? statement : other);
            // The link ends up with the same statement as the list: Yes takes the label's
            // statement into both, No makes the link use the one already listed.
            EXPECT_EQ(link.CustomView, answer == platform::IDYES ? statement : other);
        }
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_EQ(messages.messages[0].text,
                  platform::FormatString(platform::StringTable::text(msg::kViewNameClash), {name}));
        EXPECT_EQ(messages.messages[0].style,
                  unsigned(platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION));
    }
}

// A view whose record set cannot be opened stays out of the shared list
// (the question the refusal asks says so); a label that then names the view
// with its own statement loads without a clash.
TEST_F(DatabaseLinkTest, ARefusedCustomViewDoesNotJoinTheViewList)
{
    useFakeServices();
    database_services::setViews(&views);
    CDatabaseLink::StoreRelativePaths = true;
    writeFile(labelFolder + QStringLiteral("shop.mdb"), "x");
    const QString name = QStringLiteral("In stock");
    // This also makes the fake refuse record sets, so the view fails after the connection has
    // succeeded.
    services.opens = false;
    messages.answerNext(platform::IDYES); // go on without the link
    load("link_v609_view.bin", 609);
    QString known;
    EXPECT_FALSE(views.Lookup(name, &known)) << known.toStdString();
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(messages.messages.size(), 1);

    // Accepted later: then it joins.
    services.opens = true;
    messages.messages.clear();
    // The link can be loaded again without a Close, because the refused load left it unconnected.
    load("link_v609_view.bin", 609);
    EXPECT_TRUE(views.Lookup(name, &known));
    EXPECT_TRUE(messages.empty());
}

TEST_F(DatabaseLinkTest, DamagedRecordsAreArchiveErrors)
{
    for (const char* name : {"link_v609_bad_type.bin", "link_v609_bad_columns.bin"}) {
        link.Close();
        theFileVersion = 609;
        QBuffer in;
        in.setData(readFixture(name));
        in.open(QIODevice::ReadOnly);
        platform::Archive ar(&in, platform::Archive::Load);
        // Damage raises ArchiveError, not the LoadAbandoned that stands for the user's choice. It
        // is found without asking anything, and the link is left as LINK_NONE.
        EXPECT_THROW(link.Serialize(ar), platform::ArchiveError) << name;
        EXPECT_EQ(link.LinkType, LINK_NONE) << name;
    }
    EXPECT_TRUE(messages.empty());
}

TEST(ConnectionPassword, IsRemovedWhereverItStands)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // The key matches in either letter case, with spaces around it or as the end of a longer key.
    // A semicolon inside quotes or braces does not end the value: in {a;}}b} the doubled brace is
    // part of the text, so the value runs to the last brace. One separator goes with the entry, a
    // string nested in Extended Properties is cleaned too, and Persist Security Info stays.
    const Case cases[] = {
        {"Provider=X;Password=abc;User ID=u", "Provider=X;User ID=u"},
        {"password=abc", ""},
        {"Provider=X;PWD=abc", "Provider=X"},
        {"Provider=X; pwd = 'a;b' ;Data Source=y", "Provider=X;Data Source=y"},
        {"Password=\"a\"\"b;c\";X=1", "X=1"},
        {"Driver={SQL Server};Pwd={a;}}b};Server=s", "Driver={SQL Server};Server=s"},
        {"Jet OLEDB:Database Password=zz;Data Source=a.mdb", "Data Source=a.mdb"},
        {"Provider=MSDASQL;Extended Properties=\"DSN=x;PWD=secret;UID=u\"",
         "Provider=MSDASQL;Extended Properties=\"DSN=x;UID=u\""},
        {"A=1;Password=p;", "A=1;"},
        {"Provider=X;Persist Security Info=False;User ID=u",
         "Provider=X;Persist Security Info=False;User ID=u"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemoveConnectionPassword(QString::fromLatin1(c.in)), QString::fromLatin1(c.out))
            << c.in;
}

TEST_F(DatabaseLinkTest, PasswordIsNeitherKeptStoredExportedNorShown)
{
    useFakeServices();
    load("link_v609_oledb_password.bin", 609);
    EXPECT_FALSE(link.Path.contains(QStringLiteral("se;cr")));
    // The stored fixture differs from the loaded one, since the password is gone before the record
    // is written.
    EXPECT_EQ(store(), readFixture("link_v609_oledb_stored.bin"));

    // A password the connecting code put back is still never written.
    link.Path += QStringLiteral(";Pwd=topsecret");
    EXPECT_FALSE(store().contains("topsecret"));
    EXPECT_FALSE(exported().contains("topsecret"));
    EXPECT_FALSE(link.GetDisplayPath().contains(QStringLiteral("topsecret")));
    // The remaining entries keep their text and order.
    EXPECT_TRUE(exported().contains(
        "<file=\"Provider=SQLOLEDB;Data Source=srv;User ID=sa;Initial Catalog=Stock\"/>"));

    // Nor is it shown in the question when the link cannot be re-created.
    services.connects = false;
    link.Close();
    load("link_v609_oledb_password.bin", 609);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_FALSE(messages.messages[0].text.contains(QStringLiteral("se;cr")));
}

TEST_F(DatabaseLinkTest, StoreColumnsOnlyForAConnectedDataStore)
{
    useFakeServices();
    // Installed services are not enough: the link must first be connected as a data store.
    EXPECT_FALSE(link.AddStoreColumn(QStringLiteral("Size")));
    writeFile(labelFolder + QStringLiteral("label.mdb"), "x");
    load("link_v609_store.bin", 609);
    EXPECT_TRUE(link.AddStoreColumn(QStringLiteral("Size")));
    // A single entry shows that the refused call never reached the services.
    EXPECT_EQ(services.storeColumns, QStringList{QStringLiteral("Size")});
}

TEST_F(DatabaseLinkTest, RecordStepsTheProgressOnce)
{
    struct Counting : ProgressSink
    {
        int steps = 0;
        void StepIt() override { ++steps; }
    } progress;
    // The global points at a local object, so it is cleared again before the test ends.
    theProgressDialog = &progress;
    store();
    load(readFixture("link_unconnected.bin"));
    theProgressDialog = nullptr;
    // One step for the store and one for the load. Even an unconnected link counts as a record,
    // which matters if the total is worked out beforehand.
    EXPECT_EQ(progress.steps, 2);
}
