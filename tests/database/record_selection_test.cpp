// The navigator's and the Select page's conditions, checked as text and on a
// real SQLite link: what each one keeps, and that typed or stored values
// never act as SQL.
#include "database/database_dialogs.h"
#include "database/database_link.h"
#include "database/field_types.h"
#include "database/record_grid_model.h"
#include "database/record_selection.h"

#include "model/test_elements.h"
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

// A row with empty text gives no term, and the remaining terms are joined with AND. Typed % and _
// pass through and act as wildcards, while the text delimiter is doubled, so O'B becomes 'O''B%'.
TEST(CompoundFilterCondition, TermsPerRowWithData)
{
    tagSQLFORMAT brackets;
    tagSQLFORMAT quotes;
    quotes.nameOpen = quotes.nameClose = '"';
    quotes.stringOpen = quotes.stringClose = '"';
    quotes.wildcard = '*';
    tagSQLFORMAT noWildcard;
    // A NUL character stands for "no wildcard"; tagSQLFORMAT keeps its characters as plain char,
    // so there is no empty value to use.
    noWildcard.wildcard = '\0';
    struct Case
    {
        QList<CompoundFilterRow> rows;
        tagSQLFORMAT format;
        QString expected;
    };
    const Case cases[] = {
        {{{"Name", "Smi"}, {"City", ""}, {"Zip", ""}}, brackets, "[Name] Like 'Smi%'"},
        {{{"Name", "S"}, {"City", "L_n"}, {"Zip", "1%"}},
         brackets,
         "[Name] Like 'S%' AND [City] Like 'L_n%' AND [Zip] Like '1%%'"},
        {{{"Name", ""}, {"City", "O'B"}, {"Zip", ""}}, brackets, "[City] Like 'O''B%'"},
        {{{"Full Name", "a\"b"}}, quotes, "\"Full Name\" Like \"a\"\"b*\""},
        {{{"Name", ""}, {"City", ""}, {"Zip", ""}}, brackets, ""},
        // An emptied wildcard appends nothing.
        {{{"Name", "Smi"}, {"City", "L%"}}, noWildcard, "[Name] Like 'Smi' AND [City] Like 'L%'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompoundFilterCondition(c.rows, c.format), c.expected);
}

// Unlike the compound filter, this condition takes the typed text literally: %, _ and the
// backslash are each escaped, and only the wildcard appended at the end stays active.
TEST(PrefixCondition, EscapesWildcardsAndTheEscape)
{
    const tagSQLFORMAT format;
    EXPECT_EQ(PrefixCondition("Name", "ab", format), "[Name] LIKE 'ab%' ESCAPE '\\'");
    EXPECT_EQ(PrefixCondition("Name", "5_0%\\", format), "[Name] LIKE '5\\_0\\%\\\\%' ESCAPE '\\'");
    EXPECT_EQ(PrefixCondition("Name", "o'b", format), "[Name] LIKE 'o''b%' ESCAPE '\\'");
    tagSQLFORMAT noWildcard;
    noWildcard.wildcard = '\0';
    const QString condition = PrefixCondition("Name", "a%b", noWildcard);
    EXPECT_EQ(condition, "[Name] LIKE 'a\\%b' ESCAPE '\\'");
    // A NUL in the text would mean that the emptied wildcard had been appended as a character.
    EXPECT_FALSE(condition.contains(QChar(0)));
}

TEST(QuoteKeyValue, ByTypeAndShape)
{
    // The field type chooses the form: numbers stay bare, text goes between string delimiters and
    // dates between # signs. A numeric type alone is not enough, since the value itself must also
    // read as a number to stay bare.
    const tagSQLFORMAT format;
    EXPECT_EQ(QuoteKeyValue("10", adInteger, format), "10");
    EXPECT_EQ(QuoteKeyValue("-2.5", adDouble, format), "-2.5");
    // A number that does not read as one in the C locale stays a value.
    EXPECT_EQ(QuoteKeyValue("1 OR 1=1", adInteger, format), "'1 OR 1=1'");
    EXPECT_EQ(QuoteKeyValue("10", adVarWChar, format), "'10'");
    EXPECT_EQ(QuoteKeyValue("2024-01-31", adDate, format), "#2024-01-31#");
}

TEST(RecordSelection, KeptAndExcludedSets)
{
    const tagSQLFORMAT format;
    RecordSelection selection;
    EXPECT_EQ(selection.Condition("K", adInteger, format), "");
    selection.Keep({"10", "1"});
    // Excluding a kept key takes it out of the kept set: {10, 1} without 1 leaves IN (10), and no
    // NOT IN is needed.
    selection.Exclude({"1"});
    EXPECT_EQ(selection.Condition("K", adInteger, format), "[K] IN (10)");
    // 7 was never kept, so it is listed under NOT IN, and only once although it is given twice.
    selection.Exclude({"7", "7"});
    EXPECT_EQ(selection.Condition("K", adInteger, format), "[K] IN (10) AND [K] NOT IN (7)");
    // This empties the kept set. The condition must then match nothing, hence 1 = 0; an empty
    // condition would mean no restriction, as on the untouched selection above.
    selection.Exclude({"10"});
    EXPECT_EQ(selection.Condition("K", adInteger, format), "1 = 0");
    // Keeping starts over; a filter made elsewhere stays in front.
    selection.Reset("[A] = 1 OR [B] = 2");
    selection.Exclude({"3"});
    // The parentheses matter because AND binds tighter than OR: without them, a record with A = 1
    // would pass even when its K is 3.
    EXPECT_EQ(selection.Condition("K", adInteger, format),
              "([A] = 1 OR [B] = 2) AND [K] NOT IN (3)");
    // Keep drops both the earlier filter and the exclusions, so 3 can be kept although it was
    // excluded just before.
    selection.Keep({"3"});
    EXPECT_EQ(selection.Condition("K", adInteger, format), "[K] IN (3)");
}

// The conditions run against a SQLite table through the link.
class SelectionOnSqlite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallDatabaseServices();
        // Errors are recorded here instead of shown, so the tests can check that no statement
        // failed.
        database_services::setDialogs(&dialogs);
        link.JetPresent = true;
        link.LinkType = LINK_DATA_SOURCE;
        const QString path = makeFolder(QStringLiteral("selection")) + QStringLiteral("/items.db");
        {
            // The file is filled through a connection of its own. The inner scope destroys the
            // query and the database handle before removeDatabase, which Qt requires of a
            // connection being removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kWriter);
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            q.exec(QStringLiteral("DROP TABLE IF EXISTS Items"));
            ASSERT_TRUE(q.exec(QStringLiteral(
                "CREATE TABLE Items (ID INTEGER PRIMARY KEY, Code TEXT, Name TEXT)")));
            // The codes differ from the IDs, so a condition on the wrong field gives other
            // records: code 10 belongs to ID 2. '50% off' and '500 units' tell a literal % from a
            // wildcard, and the code of ID 5 is itself a piece of SQL.
            ASSERT_TRUE(q.exec(QStringLiteral(
                "INSERT INTO Items VALUES (1, '1', 'Smith'), (2, '10', 'o''brien'), "
                "(3, '2', '50% off'), (4, '3', '500 units'), (5, '1'' OR ''1''=''1', 'Smyth'), "
                "(10, '4', 'oxbow')")))
                << q.lastError().text().toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(kWriter);
        ASSERT_TRUE(link.Connect(path, true)) << dialogs.errors.join(' ').toStdString();
        ASSERT_TRUE(link.OpenTable(QStringLiteral("Items")));
        ASSERT_EQ(link.Requery(), 6);
    }
    void TearDown() override
    {
        // The link closes while the recording dialogs are still installed; they are then
        // uninstalled because the services hold a pointer to this fixture's member.
        link.Close();
        database_services::setDialogs(nullptr);
    }
    // The IDs the record set holds after the filter, in order.
    QString idsAfter(const QString& condition)
    {
        const int count = link.SetFilter(condition);
        QStringList ids;
        for (int row = 0; row < link.RecordCount(); ++row)
            ids << link.RowValues(row).value(0).toString();
        // The count SetFilter returns must agree with the rows that can be read.
        EXPECT_EQ(count, ids.size());
        return ids.join(QLatin1Char(','));
    }
    QString keep(const QStringList& kept, const QStringList& excluded, const QString& field)
    {
        RecordSelection selection;
        // Keep has to come before Exclude, since it starts the selection over and would lose the
        // exclusions.
        selection.Keep(kept);
        selection.Exclude(excluded);
        // The field's real type decides the quoting, so ID values go in bare and Code values as
        // text.
        return idsAfter(selection.Condition(field, link.GetFieldType(field), link.SqlFormat));
    }

    static constexpr const char* kWriter = "selection-writer";
    RecordingDatabaseDialogs dialogs;
    CDatabaseLink link;
};

TEST_F(SelectionOnSqlite, KeepAndExcludeByKey)
{
    EXPECT_EQ(keep({"1", "2", "3"}, {"2"}, "ID"), "1,3");
    EXPECT_EQ(keep({"1", "10"}, {"1"}, "ID"), "10");
    EXPECT_EQ(keep({"1", "10"}, {"10", "1"}, "ID"), "");
    // Keeping an empty list selects no record, which differs from never calling Keep.
    EXPECT_EQ(keep({}, {}, "ID"), "");
    // Text keys: 1 and 10 are different values.
    EXPECT_EQ(keep({"10", "1"}, {"1"}, "Code"), "2");
    // Quoted as one literal, the value finds just the record that stores it; read as SQL, it would
    // match others too.
    EXPECT_EQ(keep({"1' OR '1'='1"}, {}, "Code"), "5");
    RecordSelection dropping;
    // With no kept set, the exclusions alone apply and all other records remain.
    dropping.Exclude({"2", "4"});
    EXPECT_EQ(idsAfter(dropping.Condition("ID", link.GetFieldType("ID"), link.SqlFormat)),
              "1,3,5,10");
    // A failed statement also leaves no records, so this check separates a truly empty result from
    // an error.
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

TEST_F(SelectionOnSqlite, TypedTextIsMatchedLiterally)
{
    struct Case
    {
        const char* typed;
        const char* ids;
    };
    // The typed % in "50%" finds only '50% off', while "50" also finds '500 units'. "sm_th" finds
    // nothing because its underscore is no wildcard here.
    const Case prefixes[] = {
        {"o'b", "2"}, {"50%", "3"}, {"50", "3,4"}, {"o", "2,10"}, {"sm_th", ""}, {"Sm", "1,5"},
    };
    for (const Case& c : prefixes)
        EXPECT_EQ(idsAfter(PrefixCondition("Name", c.typed, link.SqlFormat)), c.ids) << c.typed;
    // In the compound filter the same characters do act as wildcards: "Sm_th" finds both Smith and
    // Smyth, and "%units" finds '500 units'. The quote is still doubled, so the first entry
    // remains plain text.
    const Case compound[] = {
        {"x' OR '1'='1", ""},
        {"Sm_th", "1,5"},
        {"Smi", "1"},
        {"%units", "4"},
    };
    for (const Case& c : compound)
        EXPECT_EQ(idsAfter(CompoundFilterCondition({{"Name", c.typed}}, link.SqlFormat)), c.ids)
            << c.typed;
    // With the wildcard emptied the text must match whole.
    tagSQLFORMAT whole = link.SqlFormat;
    whole.wildcard = '\0';
    EXPECT_EQ(idsAfter(PrefixCondition("Name", "Smith", whole)), "1");
    EXPECT_EQ(idsAfter(PrefixCondition("Name", "Smi", whole)), "");
    EXPECT_EQ(idsAfter(CompoundFilterCondition({{"Name", "Smi"}}, whole)), "");
    // Emptying the format's wildcard stops only the appended one; a % typed by the user still
    // works.
    EXPECT_EQ(idsAfter(CompoundFilterCondition({{"Name", "Sm%"}}, whole)), "1,5");
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

TEST_F(SelectionOnSqlite, GridReadsTheRecordSetAndSortsByHeader)
{
    RecordGridModel grid(link);
    ASSERT_EQ(grid.columnCount(), 3);
    EXPECT_EQ(grid.rowCount(), 6);
    EXPECT_EQ(grid.headerData(2, Qt::Horizontal).toString(), "Name");
    // Rows start in ID order, so row 1 is ID 2, and column 2 is Name.
    EXPECT_EQ(grid.data(grid.index(1, 2)).toString(), "o'brien");
    EXPECT_EQ(grid.data(grid.index(1, 0), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
    // A header click: ascending by that field.
    ASSERT_TRUE(link.SortBy("Name"));
    // The grid reads through the link, so it is refreshed after each change of the record set.
    grid.Refresh();
    EXPECT_EQ(grid.data(grid.index(0, 2)).toString(), "50% off");
    // SQLite's default text order compares bytes: capitals come before small letters, which puts
    // Smyth at row 3, ahead of o'brien and oxbow.
    EXPECT_EQ(grid.data(grid.index(3, 2)).toString(), "Smyth");
    // The filter narrows what the grid reads.
    RecordSelection selection;
    selection.Keep({"3", "1"});
    link.SetFilter(selection.Condition("ID", link.GetFieldType("ID"), link.SqlFormat));
    grid.Refresh();
    EXPECT_EQ(grid.rowCount(), 2);
    // Only rows 0 and 1 are left, so asking for row 2 must give an invalid value, not a stale one.
    EXPECT_FALSE(grid.data(grid.index(2, 0)).isValid());
}

TEST_F(SelectionOnSqlite, CompoundFilterWorksOnItsOwnCopy)
{
    MessageCapture messages;
    CompoundFilterSession session(link);
    EXPECT_EQ(session.Link().RecordCount(), 6);
    const QList<CompoundFilterRow> smi{{"Name", "Smi"}, {"Code", ""}, {"ID", ""}};
    EXPECT_TRUE(CompoundFilterSession::CanApply(smi));
    // At least one row must hold text before the filter can be applied.
    EXPECT_FALSE(CompoundFilterSession::CanApply({{"Name", ""}}));
    EXPECT_EQ(session.Apply(smi), 1);
    EXPECT_TRUE(session.CanAccept());
    // The session filtered its own copy, so the document's link still holds every record.
    EXPECT_EQ(link.RecordCount(), 6);
    // Each Apply replaces the previous filter. Added to "Smi", which leaves only ID 1, these terms
    // would find nothing; on their own they find ID 5.
    EXPECT_EQ(session.Apply({{"Name", "Sm"}, {"Code", "1"}, {"ID", "5"}}), 1);
    // Reset: OK unavailable until Apply generates records again.
    session.Reset();
    EXPECT_FALSE(session.CanAccept());
    EXPECT_EQ(session.Apply({{"Name", "x' OR '1'='1"}}), 0);
    // Finding no record brings up this one message and leaves OK unavailable; the earlier calls
    // that found records brought up none.
    EXPECT_EQ(messages.ids(), QList<int>{63219});
    EXPECT_FALSE(session.CanAccept());
    // OK: the document's link takes the copy's statement.
    ASSERT_EQ(session.Apply(smi), 1);
    EXPECT_EQ(link.Requery(session.Statement()), 1);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

TEST(RecordGrid, FieldsShownByTheLabel)
{
    CElementList elements;
    auto add = [&](const char* name, int source, const char* field) {
        auto* e = new CTestShape;
        e->Name = QString::fromLatin1(name);
        e->DataSource = source;
        e->SourceName = QString::fromLatin1(field);
        elements.AddTail(e);
    };
    add("Code", SourceKeyboard, "");
    add("Title", SourceDatabase, "name");
    add("Extra", SourceDatabase, "City");
    const char* const fields[] = {"Code", "Name", "City", "Qty"};
    QStringList source;
    QStringList store;
    for (const char* field : fields) {
        // With the second argument true, every field is shown, whether or not an element uses it.
        EXPECT_TRUE(GridShowsField(field, true, LINK_DATA_SOURCE, elements));
        if (GridShowsField(field, false, LINK_DATA_SOURCE, elements))
            source << field;
        if (GridShowsField(field, false, LINK_DATA_STORE, elements))
            store << field;
    }
    // For a data source, a field is shown when a database element names it in SourceName, in any
    // letter case: "name" shows Name. For a data store, the keyboard element's own Name shows
    // Code. Qty belongs to no element and appears in neither list.
    EXPECT_EQ(source, (QStringList{"Name", "City"}));
    EXPECT_EQ(store, QStringList{"Code"});
}

TEST(RecordGrid, AlignmentsAndWidths)
{
    EXPECT_EQ(RecordGridModel::ColumnAlignment(adBoolean), Qt::AlignCenter);
    EXPECT_EQ(RecordGridModel::ColumnAlignment(adVarWChar), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(RecordGridModel::ColumnAlignment(adLongVarWChar), Qt::AlignLeft | Qt::AlignVCenter);
    // adVarChar is aligned right like the integers, unlike the two wide text types above.
    EXPECT_EQ(RecordGridModel::ColumnAlignment(adVarChar), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(RecordGridModel::ColumnAlignment(adInteger), Qt::AlignRight | Qt::AlignVCenter);
    // Widths read from a label are applied; a new label records the defaults.
    QVector<qint32> stored{40, 120};
    // Two widths are stored for three columns, so the third takes its default of 100, and the
    // stored list is extended in place to match.
    EXPECT_EQ(ApplyGridColumnWidths(stored, {100, 100, 100}), (QVector<int>{40, 120, 100}));
    EXPECT_EQ(stored, (QVector<qint32>{40, 120, 100}));
    QVector<qint32> none;
    EXPECT_EQ(ApplyGridColumnWidths(none, {75, 80}), (QVector<int>{75, 80}));
    EXPECT_EQ(none, (QVector<qint32>{75, 80}));
}

} // namespace
