// The compound Filter dialog on a real SQLite link, driven through its
// controls offscreen.
#include "database/database_dialogs.h"
#include "database/database_link.h"
#include "database/filter_dialog.h"
#include "database/record_grid_model.h"
#include "database/selection_page.h"
#include "model/test_elements.h"

#include "support/message_capture.h"
#include "support/print_to.h"
#include "support/recording_database_dialogs.h"
#include "support/test_support.h"

#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>

#include <gtest/gtest.h>

using testing_support::makeFolder;
using testing_support::RecordingDatabaseDialogs;

namespace {

// Each test gets a link open on a three-row People table, a recorder for error dialogs and a
// capture for messages. A test can therefore tell a refused statement, which lands in dialogs,
// from an empty result, which lands in messages.
class FilterDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallDatabaseServices();
        database_services::setDialogs(&dialogs);
        const QString path = makeFolder(QStringLiteral("filter-dialog")) + QStringLiteral("/p.db");
        {
            // The block ends the lifetime of db and q before removeDatabase below, because Qt
            // requires that nothing still uses a connection when it is removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "fd-writer");
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            // Drops a table that may already be in the file, so that the asserted CREATE TABLE
            // cannot fail on it.
            q.exec(QStringLiteral("DROP TABLE IF EXISTS People"));
            ASSERT_TRUE(q.exec(QStringLiteral(
                "CREATE TABLE People (ID INTEGER PRIMARY KEY, Name TEXT, City TEXT)")));
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO People VALUES (1, 'Smith', 'Leeds'), "
                                              "(2, 'Smyth', 'Luton'), (3, 'Jones', 'Leeds')")));
            db.close();
        }
        QSqlDatabase::removeDatabase("fd-writer");
        link.JetPresent = true;
        link.LinkType = LINK_DATA_SOURCE;
        ASSERT_TRUE(link.Connect(path, true));
        ASSERT_TRUE(link.OpenTable(QStringLiteral("People")));
        ASSERT_EQ(link.Requery(), 3);
    }
    // The link closes while the recorder is still installed. The pointer is then cleared because
    // dialogs is a member and dies with the fixture.
    void TearDown() override
    {
        link.Close();
        database_services::setDialogs(nullptr);
    }
    RecordingDatabaseDialogs dialogs;
    MessageCapture messages;
    CDatabaseLink link;
};

TEST_F(FilterDialogTest, ApplyCountsAndResetWithdrawsOk)
{
    CFilterDialog dialog(link);
    EXPECT_EQ(dialog.FieldCombo(0)->currentText(), "ID");
    EXPECT_FALSE(dialog.ApplyButton()->isEnabled());
    EXPECT_FALSE(dialog.OkButton()->isEnabled());

    dialog.FieldCombo(0)->setCurrentText("Name");
    // "Sm" fits Smith and Smyth but not Jones, hence the count of 2 after Apply.
    dialog.DataBox(0)->setText("Sm");
    EXPECT_TRUE(dialog.ApplyButton()->isEnabled());
    dialog.ApplyButton()->click();
    EXPECT_EQ(dialog.CountText()->text(), "2");
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    // A second row narrows the first.
    dialog.FieldCombo(1)->setCurrentText("City");
    // Of the two names left, only Smyth lives in a city beginning with "Lu", so both rows together
    // give 1.
    dialog.DataBox(1)->setText("Lu");
    dialog.ApplyButton()->click();
    EXPECT_EQ(dialog.Count(), 1);
    // The document's link is untouched until OK.
    EXPECT_EQ(link.RecordCount(), 3);
    // Running the dialog's statement on the link gives the same count that the dialog showed.
    EXPECT_EQ(link.Requery(dialog.Statement()), 1);

    dialog.ResetButton()->click();
    EXPECT_TRUE(dialog.DataBox(0)->text().isEmpty());
    EXPECT_EQ(dialog.CountText()->text(), "0");
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    EXPECT_FALSE(dialog.ResetButton()->isEnabled());

    // If the quote ended the literal early, '1'='1' would hold for every row and the count would
    // be 3. A count of 0 shows that the whole text is compared as one value; the empty result
    // raises a message, not an error, and keeps OK disabled.
    dialog.DataBox(2)->setText("x' OR '1'='1");
    dialog.ApplyButton()->click();
    EXPECT_EQ(dialog.Count(), 0);
    EXPECT_EQ(messages.ids(), QList<int>{63219});
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

TEST_F(FilterDialogTest, SelectPageKeepsDropsSortsAndToggles)
{
    CElementList elements;
    auto* e = new CTestShape;
    // The element's own name differs from its field. SourceName is what ties it to column 1, so
    // that is the one column shown while theShowAllFields is 0.
    e->Name = QStringLiteral("Surname");
    e->DataSource = SourceDatabase;
    e->SourceName = QStringLiteral("Name");
    elements.AddTail(e);
    theShowAllFields = 0;
    // Two widths for three columns: RefreshGrid has to extend the list to three without reporting
    // a modification.
    theGridColumnWidths = {50, 60};
    int modified = 0;
    CFilterPage1 page(link, elements, [&] { ++modified; });
    page.RefreshGrid();
    QTableView* grid = page.Grid();
    EXPECT_EQ(page.Model()->rowCount(), 3);
    EXPECT_TRUE(grid->isColumnHidden(0));
    EXPECT_FALSE(grid->isColumnHidden(1));
    EXPECT_TRUE(grid->isColumnHidden(2));
    // Widths go by field index, not by visible position: column 1 takes the second entry, 60,
    // although it is the first one shown.
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(1), 60);
    EXPECT_EQ(theGridColumnWidths.size(), 3);
    EXPECT_EQ(modified, 0);

    // Replaces the selection with whole rows. The Select flag adds to what is already selected, so
    // the old selection has to be cleared first.
    auto select = [&](std::initializer_list<int> rows) {
        grid->clearSelection();
        for (int row : rows)
            grid->selectionModel()->select(page.Model()->index(row, 1),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    // Rows 0 and 2 are Smith and Jones, and keeping them drops Smyth.
    select({0, 2});
    page.OnFilterBySelection();
    EXPECT_EQ(link.RecordCount(), 2);
    // Row numbers count within the current record set. Row 0 is now Smith, and excluding him
    // leaves Jones, whose ID is 3.
    select({0});
    page.OnFilterExcludingSelection();
    ASSERT_EQ(link.RecordCount(), 1);
    EXPECT_EQ(link.RowValues(0).value(0).toInt(), 3);
    // Excluding the last record leaves an empty record set, from which Remove Filter still brings
    // back all three.
    select({0});
    page.OnFilterExcludingSelection();
    EXPECT_EQ(link.RecordCount(), 0);
    page.OnRemoveFilter();
    EXPECT_EQ(link.RecordCount(), 3);

    page.OnHeaderClicked(1);
    EXPECT_EQ(page.Model()->data(page.Model()->index(0, 1)).toString(), "Jones");

    // Showing all fields gives column 0 its stored width of 50 and reports one modification; the
    // resize below reports the second.
    page.OnToggleFieldDisplay();
    EXPECT_EQ(theShowAllFields, 1);
    EXPECT_FALSE(grid->isColumnHidden(0));
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(0), 50);
    EXPECT_EQ(modified, 1);
    page.OnColumnResized(2, 77);
    EXPECT_EQ(theGridColumnWidths.value(2), 77);
    EXPECT_EQ(modified, 2);
    // The widths are global and outlive this test, so they are emptied for whatever runs next.
    theGridColumnWidths.clear();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

// The selection buttons: icons drawn for them, tooltips and descriptions from
// the string table; Compound Filter... is a plain button.
TEST_F(FilterDialogTest, SelectPageButtonsShowIconsAndStringTableTips)
{
    CElementList elements;
    CFilterPage1 page(link, elements, [] {});
    const struct
    {
        int id;
        const char* tip;
        const char* description;
    } cases[] = {
        {1350, "Filter By Selection", "Create recordset from selected records"},
        {1351, "Filter Excluding Selection", "Remove selected records from recordset"},
        {1352, "Remove Filter", "Remove filter"},
        {1353, "Toggle Field Display", "Toggle display of fields"},
    };
    // Holds the images of the buttons already checked, so that two buttons sharing one picture
    // fail.
    QList<QImage> drawn;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        QPushButton* b = page.Button(c.id);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->toolTip(), QLatin1String(c.tip));
        EXPECT_EQ(b->statusTip(), QLatin1String(c.description));
        EXPECT_FALSE(b->isFlat());
        // The icon is one of ours and draws something.
        const QImage image = b->icon().pixmap(20, 20).toImage();
        ASSERT_FALSE(image.isNull());
        // Counts the pixels that are not fully transparent. More than 40 are required, so neither
        // a blank icon nor a few stray dots will pass.
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(inked, 40);
        EXPECT_FALSE(drawn.contains(image));
        drawn << image;
    }
    QPushButton* compound = page.Button(1548);
    ASSERT_NE(compound, nullptr);
    EXPECT_TRUE(compound->icon().isNull());
    EXPECT_EQ(compound->text(), QStringLiteral("Compound Filter..."));
}

} // namespace
