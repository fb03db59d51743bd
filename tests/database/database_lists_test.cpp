// The link's list and combo fillers: the widget side of the entries the core
// suites check.
#include "database/database_dialogs.h"
#include "database/database_link.h"
#include "database/sql_connection.h"

#include "support/recording_database_dialogs.h"
#include "support/test_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeWidget>

#include <gtest/gtest.h>

using testing_support::makeFolder;
using testing_support::RecordingDatabaseDialogs;

namespace {

// A SQLite file with Stock(Name, ID, Qty) of three rows and an empty
// WHEREHOUSE, and a read-only link on it.
class DatabaseListsTest : public ::testing::Test
{
protected:
    // The recorder goes in before Connect, so an error while connecting lands in dialogs.errors
    // and the failing assertion can print it. The tables are made over a second connection of
    // their own, since the link itself is opened for reading only.
    void SetUp() override
    {
        database_services::setDialogs(&dialogs);
        link.JetPresent = true;
        link.LinkType = LINK_DATA_SOURCE;
        path = makeFolder(QStringLiteral("lists")) + QStringLiteral("/stock.db");
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), writer);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // One exec for each statement, because the SQLite driver of Qt refuses several statements
        // in one call.
        for (const char* sql :
             {"CREATE TABLE Stock (Name TEXT, ID INTEGER PRIMARY KEY, Qty INTEGER)",
              "INSERT INTO Stock VALUES ('Bolt', 1, 10), ('Nut', 2, 7), ('Washer', 3, 0)",
              "CREATE TABLE WHEREHOUSE (ID INTEGER PRIMARY KEY)"})
            ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << q.lastError().text().toStdString();
        ASSERT_TRUE(link.Connect(path, true)) << dialogs.errors.join(' ').toStdString();
        ASSERT_TRUE(link.OpenTable(QStringLiteral("Stock")));
    }
    // The link closes while the recorder is still installed, and the recorder is taken out before
    // the member it points to is destroyed. The false argument fetches the writer connection
    // without opening it again.
    void TearDown() override
    {
        link.Close();
        database_services::setDialogs(nullptr);
        QSqlDatabase::database(writer, false).close();
        QSqlDatabase::removeDatabase(writer);
    }

    RecordingDatabaseDialogs dialogs;
    CDatabaseLink link;
    QString path;
    // Qt keeps connections in one process-wide registry by name, so set-up and tear-down must use
    // the same name.
    const QString writer = QStringLiteral("writer-lists");
};

} // namespace

TEST(DatabaseLists, FileTypeListSelectsTheLinksType)
{
    CDatabaseLink link;
    link.SetFileType(DBFILE_TEXT);
    QListWidget list;
    link.FillFileTypeList(&list);
    ASSERT_EQ(list.count(), DBFILE_COUNT);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("Access      (*.mdb;*.accdb)"));
    EXPECT_EQ(list.currentRow(), DBFILE_TEXT);
}

TEST_F(DatabaseListsTest, TableListSelectsTheBestMatch)
{
    // No table is called WHERE. WHEREHOUSE begins with it and Stock does not, so a partial match
    // has to pick WHEREHOUSE.
    link.SetTable(QStringLiteral("WHERE"));
    QListWidget list;
    link.FillTableList(&list);
    EXPECT_EQ(list.count(), 2);
    ASSERT_TRUE(list.currentItem());
    EXPECT_EQ(list.currentItem()->text(), QStringLiteral("WHEREHOUSE"));
}

TEST_F(DatabaseListsTest, FieldListsAndTheKeyRow)
{
    // With no key field set, the fill has to choose one. It takes the primary key ID, which is the
    // second column, so a fill that just took the first row would fail here.
    link.KeyField.clear();
    QTreeWidget list;
    link.FillFieldList(&list);
    ASSERT_EQ(list.topLevelItemCount(), 3);
    EXPECT_EQ(list.headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(list.headerItem()->text(1), QStringLiteral("Type"));
    EXPECT_EQ(link.KeyField, QStringLiteral("ID"));
    ASSERT_TRUE(list.currentItem());
    EXPECT_EQ(list.currentItem()->text(0), QStringLiteral("ID"));
    EXPECT_EQ(list.currentItem()->text(1), QStringLiteral("Long"));
    // The key field's row is found by its name, letter case ignored.
    link.KeyField = QStringLiteral("qty");
    link.FillFieldList(&list);
    ASSERT_TRUE(list.currentItem());
    EXPECT_EQ(list.currentItem()->text(0), QStringLiteral("Qty"));

    QComboBox combo;
    link.FillFieldCombo(&combo, QStringLiteral("qty"));
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Qty"));
    // A name that matches no field falls back to the first entry instead of leaving the combo
    // without a choice.
    link.FillFieldCombo(&combo, QStringLiteral("None"));
    EXPECT_EQ(combo.currentIndex(), 0);
    QListWidget names;
    link.FillFieldNameList(&names);
    EXPECT_EQ(names.count(), 3);
    EXPECT_TRUE(names.selectedItems().isEmpty());
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

TEST_F(DatabaseListsTest, RecordComboKeepsTheTypedTextAndCarriesPositions)
{
    ASSERT_EQ(link.Requery(), 3);
    // Positions count from 1, so this is the Nut record.
    ASSERT_TRUE(link.MoveTo(2));
    QComboBox combo;
    combo.setEditable(true);
    combo.lineEdit()->setText(QStringLiteral("typed"));
    link.FillRecordCombo(&combo, QStringLiteral("Name"), 1);
    // Records 2 and 3 with their positions, then the note as an item of its own.
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Nut"));
    EXPECT_EQ(combo.itemData(0).toInt(), 2);
    EXPECT_EQ(combo.itemData(1).toInt(), 3);
    EXPECT_EQ(combo.itemText(2), QStringLiteral("Only 2 of 3 records listed, use Database View."));
    // Qt puts the first item added to an empty editable combo into its line edit, so the typed
    // text survives only if the fill preserves it.
    EXPECT_EQ(combo.lineEdit()->text(), QStringLiteral("typed"));
    // The fill reads on to record 3, yet the link must stand on record 2 again afterwards.
    EXPECT_EQ(link.GetPosition(), 2);

    QComboBox values;
    link.FillValueCombo(&values, QStringLiteral("Qty"));
    ASSERT_EQ(values.count(), 3);
    EXPECT_EQ(values.itemText(1), QStringLiteral("7"));
    // Reading every value leaves the record set on its last record.
    EXPECT_EQ(link.GetPosition(), 3);
}
