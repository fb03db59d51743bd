// The named-filter and custom-view files against the generator's fixtures,
// their failures (damaged file, failed save), two programs saving the same
// file, and how the Filter page composes a statement and quotes values.
#include "database/filter_statement.h"
#include "database/statement_list.h"

#include "platform/atomic_file.h"
#include "platform/codepage.h"
#include "support/message_capture.h"
#include "support/test_support.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <ostream>

using testing_support::makeFolder;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

QByteArray readFixture(const char* name)
{
    return testing_support::readFixture(QStringLiteral("statement_lists/") + QLatin1String(name));
}

// The default name is that of a filter file; tests of view lists pass a .vlf name instead. Each
// test uses a folder name of its own, so the files of one test do not turn up in another.
QString listPath(const char* folder, const char* name = "Tavelle.flf")
{
    return makeFolder(QLatin1String(folder)) + QLatin1Char('/') + QLatin1String(name);
}

// Gives every list test the same code page and a working file layer. Both settings are static, so
// they belong to the process and not to one test object.
class StatementListTest : public ::testing::Test
{
protected:
    // Names and statements are stored as bytes, so the code page has to be fixed for the fixtures
    // to compare equal on every machine. The accented name in two.vlf depends on it.
    void SetUp() override { platform::CodePage::setName(QStringLiteral("windows-1252")); }
    // TearDown also runs after an ASSERT has left the test early, so a failure hook set there
    // cannot make the saves of later tests fail.
    void TearDown() override { platform::AtomicFile::SetFailureHookForTesting({}); }
};

TEST_F(StatementListTest, OneFilterIsTheDocumentedBytes)
{
    const QString path = listPath("one");
    CFilterList filters;
    MessageCapture messages;
    // Nothing has been written at this path yet. A missing file counts as an empty list: Load
    // succeeds and no message appears.
    EXPECT_TRUE(filters.Load(path));
    EXPECT_TRUE(filters.IsEmpty());
    filters.SetAt(QStringLiteral("Big"), QStringLiteral("SELECT * FROM [Stock] WHERE [Qty] > 10"));
    ASSERT_TRUE(filters.Save());
    EXPECT_EQ(readFile(path), readFixture("big.flf"));
    EXPECT_TRUE(messages.empty());
}

// The two fixtures sit on either side of the point where the stored length changes form. A name of
// 254 characters still takes the short form, one of 255 the longer one.
TEST_F(StatementListTest, LengthFormsReadAndWriteAsTheFixtures)
{
    struct Case
    {
        const char* fixture;
        int nameLength;
    } cases[] = {{"name254.flf", 254}, {"name255.flf", 255}};
    for (const Case& c : cases) {
        const QString path = listPath("lengths");
        writeFile(path, readFixture(c.fixture));
        CFilterList filters;
        ASSERT_TRUE(filters.Load(path)) << c.fixture;
        const QString name(c.nameLength, QLatin1Char('N'));
        QString statement;
        ASSERT_TRUE(filters.Lookup(name, &statement)) << c.fixture;
        EXPECT_EQ(statement, QStringLiteral("x"));
        // Writing the map that was just read must give the fixture back byte for byte, so the
        // writer has to choose the same length form as the file it came from.
        EXPECT_EQ(CStatementList::WriteMap(filters.Map()), readFixture(c.fixture)) << c.fixture;
    }
}

TEST_F(StatementListTest, SixtyFiveThousandFiltersTakeTheLongCount)
{
    QMap<QString, QString> map;
    // The hexadecimal keys run from 0 to fffe and are all different, so the map really holds 65535
    // entries. The empty statements keep the data small.
    for (int i = 0; i < 65535; ++i)
        map.insert(QString::number(i, 16), QString());
    const QByteArray bytes = CStatementList::WriteMap(map);
    // The first FF FF says that a longer count follows; the next four bytes are that count, low
    // byte first: FF FF 00 00 is 0x0000FFFF, or 65535. One entry fewer would still fit the short
    // form.
    EXPECT_EQ(bytes.left(6), QByteArray::fromHex("FF FF FF FF 00 00"));
    QMap<QString, QString> read;
    ASSERT_TRUE(CStatementList::ReadMap(bytes, read));
    EXPECT_EQ(read.size(), 65535);
}

TEST_F(StatementListTest, AnEmptyListDeletesTheFile)
{
    const QString path = listPath("empty");
    writeFile(path, readFixture("big.flf"));
    CFilterList filters;
    ASSERT_TRUE(filters.Load(path));
    EXPECT_TRUE(filters.RemoveKey(QStringLiteral("Big")));
    // Saving a list with no entries removes the file instead of writing a count of zero. Loading
    // the same path afterwards must again succeed without a message.
    ASSERT_TRUE(filters.Save());
    EXPECT_FALSE(QFileInfo::exists(path));
    CFilterList again;
    MessageCapture messages;
    EXPECT_TRUE(again.Load(path));
    EXPECT_TRUE(again.IsEmpty());
    EXPECT_TRUE(messages.empty());
}

// A failed Load marks the list, and Save refuses while the mark is set. Without that, the few
// pairs that were read would replace the whole file and lose the rest.
TEST_F(StatementListTest, ADamagedFileKeepsWhatWasReadAndIsNeverOverwritten)
{
    for (const char* fixture : {"two_truncated.vlf", "trailing.flf", "count_too_large.flf"}) {
        const QString path = listPath("damaged", "Tavelle.vlf");
        const QByteArray bytes = readFixture(fixture);
        writeFile(path, bytes);
        // A view list reads the .flf fixtures too, because both kinds of list share one file
        // format.
        CViewList views;
        MessageCapture messages;
        EXPECT_FALSE(views.Load(path)) << fixture;
        EXPECT_EQ(messages.ids(), QList<int>{63055}) << fixture;
        EXPECT_TRUE(views.LoadFailed());
        // The new view gives Save something to write, so its refusal comes from the failed load
        // and not from an unchanged list.
        views.SetView(QStringLiteral("New"), QStringLiteral("SELECT 1"));
        EXPECT_FALSE(views.Save()) << fixture;
        EXPECT_EQ(readFile(path), bytes) << fixture;
    }
    // The pairs before the damage stay in memory.
    const QString path = listPath("damaged", "Tavelle.vlf");
    writeFile(path, readFixture("two_truncated.vlf"));
    CViewList views;
    MessageCapture messages;
    views.Load(path);
    // The second pair is cut short in this fixture, so only the first one is complete and kept.
    EXPECT_EQ(views.Names(), QStringList{QStringLiteral("A view")});
}

TEST_F(StatementListTest, AFailedSaveLeavesTheOldFileByteIdentical)
{
    const QString path = listPath("failed");
    writeFile(path, readFixture("big.flf"));
    CFilterList filters;
    ASSERT_TRUE(filters.Load(path));
    filters.SetAt(QStringLiteral("Small"), QStringLiteral("[Qty] < 3"));
    // Breaks the save at one step after another. Whichever step fails, the user gets one message
    // and the old file keeps its bytes.
    for (const char* step : {"write", "flush", "sync", "rename"}) {
        // The hook returns true to let a step go ahead. qstrcmp gives 0 for the step under test,
        // so the hook returns false there and just that step fails.
        platform::AtomicFile::SetFailureHookForTesting(
            [step](const char* s, int) { return qstrcmp(s, step) != 0; });
        MessageCapture messages;
        EXPECT_FALSE(filters.Save()) << step;
        EXPECT_EQ(messages.messages.size(), 1) << step;
        EXPECT_EQ(readFile(path), readFixture("big.flf")) << step;
    }
    platform::AtomicFile::SetFailureHookForTesting({});
    // The failed saves must leave the list marked as modified, or the next Save could take the
    // change as already stored.
    EXPECT_TRUE(filters.IsModified());
    ASSERT_TRUE(filters.Save());
    CFilterList again;
    again.Load(path);
    // Big from the fixture and Small from this test.
    EXPECT_EQ(again.GetCount(), 2);
}

// Both lists load the same two views before either saves. The second save must apply its own
// changes to what the file holds by then, not write its whole map: a plain overwrite would drop
// Mine, which the second list has not seen. From A view and the accented name, adding Mine,
// removing A view and adding Theirs leaves three names.
TEST_F(StatementListTest, TwoProgramsKeepEachOthersChanges)
{
    const QString path = listPath("shared", "Tavelle.vlf");
    writeFile(path, readFixture("two.vlf"));
    CViewList first, second;
    ASSERT_TRUE(first.Load(path));
    ASSERT_TRUE(second.Load(path));
    first.SetView(QStringLiteral("Mine"), QStringLiteral("SELECT [ID] FROM [Stock]"));
    ASSERT_TRUE(first.Save());
    second.RemoveKey(QStringLiteral("A view"));
    second.SetView(QStringLiteral("Theirs"), QStringLiteral("SELECT [Qty] FROM [Stock]"));
    ASSERT_TRUE(second.Save());
    CViewList read;
    ASSERT_TRUE(read.Load(path));
    EXPECT_EQ(read.Names(), (QStringList{QStringLiteral("B\u00e9"), QStringLiteral("Mine"),
                                         QStringLiteral("Theirs")}));
}

TEST_F(StatementListTest, ViewNamesAndCopies)
{
    CViewList views;
    views.SetView(QStringLiteral("b"), QStringLiteral("SELECT * FROM [T]"));
    views.SetView(QStringLiteral("A"), QStringLiteral("SELECT [X] FROM [T]"));
    // Names compare with case; statements are found ignoring it.
    EXPECT_FALSE(views.Lookup(QStringLiteral("B"), nullptr));
    EXPECT_EQ(views.FindViewName(QStringLiteral("select * from [t]")), QStringLiteral("b"));
    EXPECT_TRUE(views.FindViewName(QStringLiteral("SELECT 1")).isEmpty());
    EXPECT_EQ(views.FindNameIgnoringCase(QStringLiteral("a")), QStringLiteral("A"));
    EXPECT_EQ(views.SortedNames(), (QStringList{QStringLiteral("A"), QStringLiteral("b")}));

    CViewList copy;
    copy.SetView(QStringLiteral("gone"), QStringLiteral("SELECT 2"));
    // CopyFrom replaces the contents and does not merge, so the entry "gone" must disappear.
    copy.CopyFrom(views);
    EXPECT_EQ(copy.Map(), views.Map());
    // Copying a list onto itself must not empty it, as clearing the target before reading the
    // source would.
    copy.CopyFrom(copy);
    EXPECT_EQ(copy.Map(), views.Map());

    // The link's record reads and feeds the application's view list.
    database_services::setViews(nullptr);
    EXPECT_EQ(&database_services::views(),
              static_cast<ViewListAccess*>(&database_services::viewList()));
}

// Keywords count only as whole words outside names and quoted strings: [WHEREHOUSE] holds no
// WHERE, and 'ORDER BY' in quotes does not start a sort clause. The inserted text ends with one
// space, so the next piece can follow directly, and a space already there is not doubled.
TEST(FilterStatementTest, InsertingKeepsOrderByLastAndAddsOneWhere)
{
    const tagSQLFORMAT format;
    struct Case
    {
        const char* statement;
        const char* text;
        const char* expected;
    } cases[] = {
        {"SELECT * FROM [T] ORDER BY [K] ASC", "[F]",
         "SELECT * FROM [T] WHERE [F] ORDER BY [K] ASC"},
        {"", "[F]", "WHERE [F] "},
        {"SELECT * FROM [WHEREHOUSE]", "[Qty]", "SELECT * FROM [WHEREHOUSE] WHERE [Qty] "},
        {"SELECT * FROM [T] WHERE [F] ", ">", "SELECT * FROM [T] WHERE [F] > "},
        {"SELECT * FROM [T] WHERE [F]", "=", "SELECT * FROM [T] WHERE [F] = "},
        {"SELECT * FROM [T] WHERE [N] = 'ORDER BY'", "And",
         "SELECT * FROM [T] WHERE [N] = 'ORDER BY' And "},
        {"select * from [T] where [A] order by [A]", "Or",
         "select * from [T] where [A] Or order by [A]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InsertIntoStatement(QString::fromLatin1(c.statement), QString::fromLatin1(c.text),
                                      format),
                  QString::fromLatin1(c.expected))
            << c.statement << " + " << c.text;
}

// The field type picks the delimiter and the check. Number fields accept plain numbers, trimmed,
// and give an empty result for anything else, such as 12 OR 1=1 or 1e3. Dates get #, and type -1
// leaves the value as it is.
TEST(FilterStatementTest, ValuesAreQuotedByTheLastFieldType)
{
    const tagSQLFORMAT format;
    struct Case
    {
        int type;
        const char* value;
        const char* expected;
    } cases[] = {
        // A number after a number field is a literal the statement binds.
        {adInteger, "12", "'12'"},
        {adDouble, " -1.5 ", "'-1.5'"},
        {adInteger, "12 OR 1=1", ""},
        {adCurrency, "1e3", ""},
        {adVarWChar, "12", "'12'"},
        {adDate, "12", "#12#"},
        {adDBDate, "2024-01-31", "#2024-01-31#"},
        {-1, "12", "12"},
        {adVarChar, "'abc", "'abc'"},
        {adVarChar, "'abc'", "'abc'"},
        {adVarChar, "\"x\"", "\"x\""},
        {adVarChar, "\"x", "\"x\""},
        {adVarChar, "O'Brien", "'O''Brien'"},
        {adVarChar, "'O'Brien'", "'O''Brien'"},
        {adVarChar, "'O''Brien'", "'O''Brien'"},
        {adVarWChar, "x' OR '1'='1", "'x'' OR ''1''=''1'"},
        {adLongVarWChar, "'x' OR '1'='1", "'x'' OR ''1''=''1'"},
    };
    // For text, a quote the user typed at the start is kept as the delimiter and closed if needed,
    // so 'abc becomes 'abc'. Quotes inside are doubled, but a pair that is already doubled stays:
    // O'Brien and 'O''Brien' both end as 'O''Brien'. A value therefore cannot end its own string.
    for (const Case& c : cases)
        EXPECT_EQ(QuoteFilterValue(QString::fromLatin1(c.value), c.type, format),
                  QString::fromLatin1(c.expected))
            << c.type << " " << c.value;
}

} // namespace
