// The compound Filter dialog on a real SQLite link, driven through its
// controls offscreen.
#include "database/database_dialogs.h"
#include "database/database_link.h"
#include "database/filter_dialog.h"

#include "support/message_capture.h"
#include "support/print_to.h"
#include "support/recording_database_dialogs.h"
#include "support/test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

using testing_support::makeFolder;
using testing_support::RecordingDatabaseDialogs;

namespace {

class FilterDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallDatabaseServices();
        database_services::setDialogs(&dialogs);
        const QString path = makeFolder(QStringLiteral("filter-dialog")) + QStringLiteral("/p.db");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "fd-writer");
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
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
    dialog.DataBox(0)->setText("Sm");
    EXPECT_TRUE(dialog.ApplyButton()->isEnabled());
    dialog.ApplyButton()->click();
    EXPECT_EQ(dialog.CountText()->text(), "2");
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    // A second row narrows the first.
    dialog.FieldCombo(1)->setCurrentText("City");
    dialog.DataBox(1)->setText("Lu");
    dialog.ApplyButton()->click();
    EXPECT_EQ(dialog.Count(), 1);
    // The document's link is untouched until OK.
    EXPECT_EQ(link.RecordCount(), 3);
    EXPECT_EQ(link.Requery(dialog.Statement()), 1);

    dialog.ResetButton()->click();
    EXPECT_TRUE(dialog.DataBox(0)->text().isEmpty());
    EXPECT_EQ(dialog.CountText()->text(), "0");
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    EXPECT_FALSE(dialog.ResetButton()->isEnabled());

    dialog.DataBox(2)->setText("x' OR '1'='1");
    dialog.ApplyButton()->click();
    EXPECT_EQ(dialog.Count(), 0);
    EXPECT_EQ(messages.ids(), QList<int>{63219});
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

} // namespace
