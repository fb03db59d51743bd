// The record navigator's behaviour over real SQLite links: a data source for
// moves, searches, filters and Print All, a data store for Add To Data Store
// and Remove From Data Store.
#include "database/database_dialogs.h"
#include "database/database_link.h"
#include "database/record_navigator.h"
#include "model/globals.h"

#include "support/message_capture.h"
#include "support/print_to.h"
#include "support/recording_database_dialogs.h"
#include "support/test_support.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

using testing_support::makeFolder;
using testing_support::RecordingDatabaseDialogs;

namespace {

// The pane: records what the navigator asks of it.
class FakePane : public RecordNavigatorHost
{
public:
    // The link is held by reference, so it has to outlive the pane; the fixture declares it
    // earlier for that reason.
    explicit FakePane(CDatabaseLink& link) : m_link(link) {}
    void RefreshFromRecord() override { ++refreshes; }
    // An empty key counts as no key: the value is still assigned, but the result is false.
    bool GetKeyValue(QString* value) override
    {
        *value = key;
        return !key.isEmpty();
    }
    // Writes through the same link the navigator works on. If Code cannot be set, Desc is not
    // tried.
    bool StoreEntries() override
    {
        return m_link.SetStoreField(QStringLiteral("Code"), key) &&
               m_link.SetStoreField(QStringLiteral("Desc"), desc);
    }
    void ClearKeyboardEntries() override { ++clears; }
    bool PrintRecord() override
    {
        // The code is read from the link's current record, so the list of printed codes also shows
        // which records the navigator moved to, and in what order. A record equal to the failing
        // code returns false before it is listed.
        const QString code = m_link.GetFieldValue(QStringLiteral("Code"));
        if (code == failing)
            return false;
        printed << code;
        return true;
    }
    bool PrintAborted() const override { return false; }
    void LockExit(bool unlock) override { locks << unlock; }
    bool EndPrintRun() override { return runEnds; }

    QString key;
    QString desc;
    QString failing;
    bool runEnds = true; // the run's end finds every job taken
    QStringList printed;
    QList<bool> locks;
    int refreshes = 0;
    int clears = 0;

private:
    CDatabaseLink& m_link;
};

// The Add To Data Store question answered Yes, and whether New was offered.
class StoreDialogs : public RecordingDatabaseDialogs
{
public:
    int AskReplaceStoreRecord(bool newAllowed) override
    {
        asked << newAllowed;
        return 6;
    }
    // The spreadsheet warning: the queued answers, then Continue.
    int ShowTextWarning(const QString&, const QString&, int askFlag) override
    {
        // The flag is noted before an answer is picked, so the list counts the calls whatever was
        // answered.
        warnings << askFlag;
        if (warningAnswers.isEmpty())
            return platform::IDOK;
        return warningAnswers.takeFirst();
    }
    QList<bool> asked;
    QList<int> warnings;
    QList<int> warningAnswers;
};

// Each test gets its own link, pane and navigator over a real SQLite file. The test calls open()
// to fill and link the table, drives the navigator, then checks what the pane, the dialogs and the
// message capture recorded.
class NavigatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        database_services::setDialogs(&dialogs);
        link.JetPresent = true;
    }
    void TearDown() override
    {
        // The link closes while the test's dialogs are still installed. The global pointer is then
        // cleared, because the dialogs object dies with the fixture.
        link.Close();
        database_services::setDialogs(nullptr);
    }
    // Stock.sqlite with the table Stock (Code, Desc) holding the rows.
    void open(int linkType, const QStringList& rows)
    {
        const QString path =
            makeFolder(QStringLiteral("navigator")) + QStringLiteral("/Stock.sqlite");
        {
            // The rows are written over a connection of their own, in an inner block: the database
            // handle and the query must be gone before removeDatabase, or Qt warns that the
            // connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kWriter);
            db.setDatabaseName(path);
            // A failing ASSERT returns from the function it stands in, so this helper has to
            // return void.
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            // A table left at the same path would make the CREATE below fail.
            q.exec(QStringLiteral("DROP TABLE IF EXISTS Stock"));
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Stock (Code TEXT, Desc TEXT)")));
            for (const QString& row : rows) {
                q.prepare(QStringLiteral("INSERT INTO Stock VALUES (?, ?)"));
                q.addBindValue(row);
                // Row A gets the description "old A", so a test can tell a rewritten record from
                // an untouched one. Binding the values lets a code such as b'x contain a quote.
                q.addBindValue(QStringLiteral("old ") + row);
                ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(kWriter);
        link.LinkType = linkType;
        link.KeyField = QStringLiteral("Code");
        ASSERT_TRUE(link.Connect(path, linkType != LINK_DATA_STORE))
            << dialogs.errors.join(' ').toStdString();
        ASSERT_TRUE(link.OpenTable(QStringLiteral("Stock")));
        // The navigator was built before the link had a table, so it starts afresh on the one just
        // opened.
        navigator.Reset();
    }
    // Every record's code and description, in record-set order.
    QString records()
    {
        // Lists only what the record set holds now: with A and B stored and a filter on B, the
        // result is "B=old B".
        QStringList out;
        for (int row = 0; row < link.RecordCount(); ++row)
            out << link.RowValues(row).value(0).toString() + QLatin1Char('=') +
                       link.RowValues(row).value(1).toString();
        return out.join(QLatin1Char(','));
    }

    static constexpr const char* kWriter = "navigator-writer";
    StoreDialogs dialogs;
    // Questions are answered Yes unless a test queues another answer with answerNext.
    MessageCapture messages{platform::IDYES};
    // The order of these members matters: the pane and the navigator take references to the link,
    // so it is built before them and destroyed after them.
    CDatabaseLink link;
    FakePane pane{link};
    RecordNavigator navigator{link, pane};
};

TEST_F(NavigatorTest, OneRecordPrintsWithoutAskingAndCannotMove)
{
    open(LINK_DATA_SOURCE, {"A"});
    EXPECT_FALSE(navigator.CanMove());
    EXPECT_TRUE(navigator.CanPrintAll());
    EXPECT_TRUE(navigator.PrintAll());
    EXPECT_EQ(pane.printed, QStringList{"A"});
    EXPECT_TRUE(messages.messages.isEmpty());
    // The exit is locked for the run (false) and unlocked after it (true); the tests below expect
    // the same pair when a run fails.
    EXPECT_EQ(pane.locks, (QList<bool>{false, true}));
}

TEST_F(NavigatorTest, PrintAllAsksOnceAndStopsAtARecordThatDidNotPrint)
{
    open(LINK_DATA_SOURCE, {"A", "B", "C", "D", "E"});
    pane.failing = QStringLiteral("C");
    EXPECT_FALSE(navigator.PrintAll());
    // C fails, so the run ends there: D and E are never printed, and the one question covered all
    // five records.
    EXPECT_EQ(pane.printed, (QStringList{"A", "B"}));
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("Print 5 labels ?"));
    EXPECT_EQ(pane.locks, (QList<bool>{false, true}));

    messages.answerNext(platform::IDNO);
    pane.printed.clear();
    EXPECT_FALSE(navigator.PrintAll());
    EXPECT_TRUE(pane.printed.isEmpty());
}

// A job the print system did not take, known only when the run ends (the
// run's one job ends with the request), fails Print All.
TEST_F(NavigatorTest, PrintAllFailsWhenTheRunsEndFindsAJobNotTaken)
{
    open(LINK_DATA_SOURCE, {"A", "B"});
    pane.runEnds = false;
    EXPECT_FALSE(navigator.PrintAll());
    // Both records printed, so the false result comes from the end of the run alone.
    EXPECT_EQ(pane.printed, (QStringList{"A", "B"}));
    EXPECT_EQ(pane.locks, (QList<bool>{false, true}));
}

TEST_F(NavigatorTest, PrintAllAsksTheSpreadsheetWarningPerRecord)
{
    open(LINK_DATA_SOURCE, {"A", "B", "C"});
    // The warning belongs to the document's link on a spreadsheet.
    const int type = theDatabaseLink.FileTypeId();
    // The file type and the pending flag are globals, not part of the fixture, so both are put
    // back before the checks; otherwise later tests would run with them.
    ASSERT_TRUE(theDatabaseLink.SetFileType(DBFILE_EXCEL));
    theTextWarningPending = true;
    // One answer per record: A and B continue, C is cancelled. As C is missing from the printed
    // codes, the warning comes before its record prints.
    dialogs.warningAnswers = {platform::IDOK, platform::IDOK, platform::IDCANCEL};
    EXPECT_FALSE(navigator.PrintAll());
    theTextWarningPending = false;
    theDatabaseLink.SetFileType(type);
    EXPECT_EQ(dialogs.warnings, (QList<int>{4, 4, 4}));
    EXPECT_EQ(pane.printed, (QStringList{"A", "B"}));
    EXPECT_EQ(pane.locks, (QList<bool>{false, true}));
}

TEST_F(NavigatorTest, RecordNumberOutOfRange)
{
    open(LINK_DATA_SOURCE, {"A", "B", "C"});
    // With three records the valid numbers are 1 to 3; 0 and 4 lie just outside. Messages are
    // cleared each time so that every number has to produce its own.
    for (int number : {0, 4, -1}) {
        messages.messages.clear();
        EXPECT_FALSE(navigator.GoToRecord(number));
        EXPECT_EQ(messages.ids(), QList<int>{63108});
    }
    EXPECT_TRUE(navigator.GoToRecord(3));
    EXPECT_EQ(navigator.PositionShown(), 3);
    EXPECT_TRUE(navigator.MoveRecord(RecordNavigator::Previous));
    EXPECT_EQ(navigator.PositionShown(), 2);
}

TEST_F(NavigatorTest, SearchAndNamedFilterFallBackToEveryRecord)
{
    // The codes are chosen for the matching: b'x carries a quote, and 50% must not find 500, as it
    // would if the percent sign acted as a wildcard.
    open(LINK_DATA_SOURCE, {"ab1", "abc", "b'x", "50%", "500"});
    EXPECT_TRUE(navigator.Search(QStringLiteral("ab")));
    EXPECT_EQ(navigator.RecordCount(), 2);
    EXPECT_TRUE(navigator.Search(QStringLiteral("b'")));
    EXPECT_EQ(records(), QStringLiteral("b'x=old b'x"));
    EXPECT_TRUE(navigator.Search(QStringLiteral("50%")));
    EXPECT_EQ(navigator.RecordCount(), 1);
    EXPECT_TRUE(messages.messages.isEmpty());

    EXPECT_FALSE(navigator.Search(QStringLiteral("zz")));
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("No records found where \"Code\" starts "
                                                        "with \"zz\""));
    // The search before this one had narrowed the set to one record, so five shows that the old
    // filter was dropped, not kept.
    EXPECT_EQ(navigator.RecordCount(), 5);

    EXPECT_TRUE(
        navigator.ApplyNamedFilter(QStringLiteral("Bees"), QStringLiteral("[Code] = 'abc'")));
    EXPECT_EQ(navigator.RecordCount(), 1);
    messages.messages.clear();
    EXPECT_FALSE(
        navigator.ApplyNamedFilter(QStringLiteral("None"), QStringLiteral("[Code] = 'q'")));
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("No records generated by filter 'None'"));
    EXPECT_EQ(navigator.RecordCount(), 5);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();

    // A statement that fails is said once, by the link, and the records stay.
    messages.messages.clear();
    // Stock has no column Nothing, so this differs from a filter that finds no records: the error
    // goes to the dialogs and the navigator adds no message.
    EXPECT_FALSE(
        navigator.ApplyNamedFilter(QStringLiteral("Gone"), QStringLiteral("[Nothing] = 'q'")));
    EXPECT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages[0].text.toStdString();
    EXPECT_EQ(navigator.RecordCount(), 5);
}

TEST_F(NavigatorTest, AddToStoreWritesTheKeyedRecordWhateverTheFilter)
{
    open(LINK_DATA_STORE, {"A", "B"});
    // Only B shown; the entries carry the key A.
    ASSERT_EQ(link.SetFilter(QStringLiteral("[Code] = 'B'")), 1);
    pane.key = QStringLiteral("A");
    pane.desc = QStringLiteral("new A");
    EXPECT_TRUE(navigator.AddToStore());
    // The filter still holds after the write, so the changed A stays hidden until the filter is
    // removed.
    EXPECT_EQ(records(), QStringLiteral("B=old B"));
    link.RemoveFilter();
    EXPECT_EQ(records(), QStringLiteral("A=new A,B=old B"));
    EXPECT_EQ(dialogs.asked, QList<bool>{false});

    // A new key appends without asking.
    messages.messages.clear();
    pane.key = QStringLiteral("C");
    pane.desc = QStringLiteral("new C");
    EXPECT_TRUE(navigator.AddToStore());
    link.Requery();
    EXPECT_EQ(records(), QStringLiteral("A=new A,B=old B,C=new C"));
    // Still one question, the one for the existing key A; it was asked with New not offered.
    EXPECT_EQ(dialogs.asked.size(), 1);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

TEST_F(NavigatorTest, RemovingTheLastStoreRecordClearsTheEntries)
{
    open(LINK_DATA_STORE, {"A"});
    EXPECT_TRUE(navigator.CanRemove());
    EXPECT_TRUE(navigator.RemoveFromStore());
    EXPECT_EQ(messages.ids(), QList<int>{63060});
    EXPECT_EQ(navigator.RecordCount(), 0);
    EXPECT_EQ(pane.clears, 1);
    // With the store empty the navigator stands on a new record, and there is nothing left to
    // print.
    EXPECT_TRUE(navigator.NewRecordPending());
    EXPECT_FALSE(navigator.CanPrintAll());
}

} // namespace
