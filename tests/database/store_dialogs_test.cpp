// The SQL format and data-store dialogs on the offscreen platform.
#include "database/database_dialogs.h"
#include "database/database_link.h"
#include "database/store_dialogs.h"

#include "model/graph_fakes.h"
#include "model/variable_service.h"
#include "platform/messages.h"
#include "support/message_capture.h"
#include "support/recording_database_dialogs.h"
#include "support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Joins the boxes in index order, so one comparison covers both their contents and their order.
QString boxTexts(const CSQLDlg& dlg)
{
    QStringList texts;
    for (int i = 0; i < CSQLDlg::BoxCount; ++i)
        texts << dlg.Box(i)->text();
    return texts.join(QLatin1Char(' '));
}

void setBoxes(CSQLDlg& dlg, const QStringList& texts)
{
    // QStringList::value gives an empty string past the end of the list, so a short list clears
    // the remaining boxes.
    for (int i = 0; i < CSQLDlg::BoxCount; ++i)
        dlg.Box(i)->setText(texts.value(i));
}

// Runs action once the dialog is shown modally.
void whenShown(std::function<void()> action)
{
    // The timer fires when an event loop next runs, which is the dialog's own loop. The call must
    // therefore come before the dialog is run, since running it blocks until it closes.
    QTimer::singleShot(0, [action] {
        ASSERT_NE(QApplication::activeModalWidget(), nullptr);
        action();
    });
}

// A label in a folder of its own, its store link and the dialogs' host.
class DataStoreDialog : public GraphTest
{
protected:
    // The base fixture goes first. The recording dialogs are then installed so that errors are
    // collected in a list the tests can check.
    void SetUp() override
    {
        GraphTest::SetUp();
        InstallDatabaseServices();
        database_services::setDialogs(&dialogs);
        folder = testing_support::makeFolder(QStringLiteral("store-dialog"));
        // The label folder carries a trailing slash, unlike the folder member, to which the tests
        // add the slash themselves.
        theLabelFolder = folder + QLatin1Char('/');
        theDatabaseLink.JetPresent = true;
    }
    // theDatabaseLink is global and outlives each test, so it is closed and its key and copy
    // setting are cleared before the next one. The dialogs pointer is reset because it points at a
    // member of this fixture.
    void TearDown() override
    {
        theDatabaseLink.Close();
        theDatabaseLink.KeyField.clear();
        theDatabaseLink.StoreCopyQty = 0;
        database_services::setDialogs(nullptr);
        GraphTest::TearDown();
    }
    // The first callback reports the label's path and the second stands in for saving the label by
    // giving it one. An empty path means the label has not been saved. Both capture the fixture,
    // so a dialog must not outlive it.
    DataStoreDlgHost host()
    {
        return {[this] { return labelPath; },
                [this] { labelPath = folder + QStringLiteral("/Stock.lab"); }};
    }
    QStringList keys(const CDataStoreDlg& dlg) const
    {
        QStringList out;
        for (int i = 0; i < dlg.KeyList()->count(); ++i)
            out << dlg.KeyList()->itemText(i);
        return out;
    }
    // The columns of the store file, read by a connection of the test's own.
    QStringList storeColumns(const QString& file) const
    {
        QStringList names;
        {
            // The inner block makes the database and query objects go out of scope before
            // removeDatabase, which Qt requires: a connection still in use is reported and its
            // queries stop working.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "peer");
            db.setDatabaseName(file);
            EXPECT_TRUE(db.open());
            // Gives one row for each column, in table order, so callers can check the order as
            // well as the names.
            QSqlQuery q(QStringLiteral("SELECT name FROM pragma_table_info('Stock')"), db);
            while (q.next())
                names << q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("peer"));
        return names;
    }
    // Creates the store through the dialog with Code as the key.
    void createStore()
    {
        // A path has to be set first, because the storage switch stays disabled for an unsaved
        // label.
        labelPath = folder + QStringLiteral("/Stock.lab");
        CDataStoreDlg dlg(theDatabaseLink, theElementList, host());
        // Switching on fills in the file name and the key, so accepting without further input is
        // enough. The key is the first entry in the list.
        dlg.StorageSwitch()->click();
        dlg.OkButton()->click();
        ASSERT_EQ(dlg.result(), QDialog::Accepted) << dialogs.errors.join(' ').toStdString();
    }

    testing_support::RecordingDatabaseDialogs dialogs;
    MessageCapture messages;
    QString folder;
    QString labelPath;
};

} // namespace

TEST_F(DataStoreDialog, SaveNowThenSwitchingOnCreatesTheStoreBesideTheLabel)
{
    element(QStringLiteral("Desc"));
    element(QStringLiteral("Code"));
    // An element with a fixed source has no data to store, so Logo must appear neither among the
    // keys nor among the columns.
    element(QStringLiteral("Logo"), SourceFixed);
    CDataStoreDlg dlg(theDatabaseLink, theElementList, host());
    // The label has no path yet, and the store is placed beside the label, so saving is the one
    // step on offer.
    EXPECT_FALSE(dlg.StorageSwitch()->isEnabled());
    EXPECT_TRUE(dlg.SaveNow()->isEnabled());
    EXPECT_FALSE(dlg.UniqueEntries()->isEnabled());
    EXPECT_FALSE(dlg.KeyList()->isEnabled());
    EXPECT_TRUE(dlg.StoreFile()->isReadOnly());

    // Runs the host's second callback, which sets the path. The dialog must then ask for the path
    // again to enable the switch.
    dlg.SaveNow()->click();
    EXPECT_TRUE(dlg.StorageSwitch()->isEnabled());
    EXPECT_FALSE(dlg.SaveNow()->isEnabled());

    dlg.StorageSwitch()->click();
    // The proposed name is the label's base name with a new suffix: Stock.lab gives Stock.sqlite.
    EXPECT_EQ(dlg.StoreFile()->text(), QStringLiteral("Stock.sqlite"));
    EXPECT_TRUE(dlg.UniqueEntries()->isChecked());
    // The key list is sorted, while the columns checked at the end keep the order in which the
    // elements were made, Desc before Code.
    EXPECT_EQ(keys(dlg), QStringList({"Code", "Desc"}));
    EXPECT_EQ(dlg.KeyList()->currentText(), QStringLiteral("Code"));
    dlg.ToggleEditable()->click();
    EXPECT_FALSE(dlg.StoreFile()->isReadOnly());
    dlg.UniqueEntries()->click();
    EXPECT_FALSE(dlg.KeyList()->isEnabled());
    // Turned on again, since the key field expected after OK is used only for unique entries.
    dlg.UniqueEntries()->click();

    dlg.OkButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(theDatabaseLink.LinkType, LINK_DATA_STORE);
    EXPECT_EQ(theDatabaseLink.KeyField, QStringLiteral("Code"));
    EXPECT_EQ(storeColumns(folder + QStringLiteral("/Stock.sqlite")),
              QStringList({"Desc", "Code"}));
}

// A name is left out only if an equal one is already listed. Size must not be lost because Sizes
// contains it, while Size and size count as one name and the element's spelling is kept.
TEST_F(DataStoreDialog, KeyListComparesWholeNamesIgnoringCase)
{
    const struct
    {
        const char* element;
        const char* optionList;
        QStringList expected;
    } cases[] = {{"Sizes", "Size", {"Size", "Sizes"}}, {"Size", "size", {"Size"}}};
    for (const auto& c : cases) {
        // The fixture's model is shared by both cases, so the first case's names have to go before
        // the second begins.
        theElementList.DeleteAll();
        variables.variables.clear();
        element(QLatin1String(c.element));
        variable(KindOptionList, QLatin1String(c.optionList));
        CDataStoreDlg dlg(theDatabaseLink, theElementList, host());
        EXPECT_EQ(keys(dlg), c.expected) << c.element;
    }
}

TEST_F(DataStoreDialog, CopyQuantityColumnIsAddedOnceAndSwitchingOffCloses)
{
    element(QStringLiteral("Code"));
    createStore();
    // The first pass adds the copy column. The second reopens the dialog on a store that already
    // has it and must not add it again.
    for (int pass = 0; pass < 2; ++pass) {
        CDataStoreDlg dlg(theDatabaseLink, theElementList, host());
        EXPECT_TRUE(dlg.StorageSwitch()->isChecked());
        EXPECT_EQ(dlg.StoreFile()->text(), QStringLiteral("Stock.sqlite"));
        EXPECT_EQ(dlg.KeyList()->currentText(), QStringLiteral("Code"));
        dlg.CopyQuantity()->setChecked(true);
        dlg.OkButton()->click();
        // A second click on OK must change nothing: the dialog stays accepted and the column is
        // still added once.
        dlg.OkButton()->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(theDatabaseLink.StoreCopyQty, 1);
    EXPECT_EQ(storeColumns(folder + QStringLiteral("/Stock.sqlite")),
              QStringList({"Code", "CopyQty"}));

    CDataStoreDlg dlg(theDatabaseLink, theElementList, host());
    EXPECT_TRUE(dlg.CopyQuantity()->isChecked());
    // Switching off clears the file name and disables the key settings at once, but the link is
    // closed only by OK. The store file itself stays on disk.
    dlg.StorageSwitch()->click();
    EXPECT_TRUE(dlg.StoreFile()->text().isEmpty());
    EXPECT_FALSE(dlg.UniqueEntries()->isEnabled());
    dlg.OkButton()->click();
    EXPECT_EQ(theDatabaseLink.LinkType, LINK_NONE);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Stock.sqlite")));
}

TEST_F(DataStoreDialog, AStoreThatCannotBeMadeKeepsTheDialogOpenAndTheLinkUnlinked)
{
    element(QStringLiteral("Code"));
    labelPath = folder + QStringLiteral("/Stock.lab");
    // A folder with the proposed file name makes it impossible to create the store there.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("Stock.sqlite")));
    // The empty entry keeps the proposed name and so meets the folder. The others point to a
    // parent folder, use an absolute path or start with a dot, and are refused as names.
    const QString names[] = {QString(), QStringLiteral("../x.sqlite"),
                             QStringLiteral("/etc/x.sqlite"), QStringLiteral(".x.sqlite")};
    for (const QString& name : names) {
        CDataStoreDlg dlg(theDatabaseLink, theElementList, host());
        dlg.StorageSwitch()->click();
        if (!name.isEmpty())
            dlg.StoreFile()->setText(name);
        dlg.OkButton()->click();
        EXPECT_NE(dlg.result(), QDialog::Accepted) << name.toStdString();
        // The switch keeps its state so the user can correct the name and try again, while the
        // link must not be left half set.
        EXPECT_TRUE(dlg.StorageSwitch()->isChecked());
        EXPECT_EQ(theDatabaseLink.LinkType, LINK_NONE);
        EXPECT_TRUE(theDatabaseLink.KeyField.isEmpty());
    }
    EXPECT_EQ(dialogs.errors.size(), 1);    // the folder in the store's place
    EXPECT_EQ(messages.messages.size(), 3); // the refused names
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/../x.sqlite")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/.x.sqlite")));
}

TEST_F(DataStoreDialog, AKeyNameFromTheLabelFileIsOnlyAName)
{
    // The quote would end a quoted column name and the rest would run as a statement of its own.
    // The name must reach the table as a single column, and the Stock table must still be there.
    const QString key = QStringLiteral("K\"; DROP TABLE Stock; --");
    element(key);
    createStore();
    EXPECT_EQ(theDatabaseLink.KeyField, key);
    EXPECT_EQ(theDatabaseLink.Requery(), 0);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
    EXPECT_EQ(storeColumns(folder + QStringLiteral("/Stock.sqlite")), QStringList({key}));
}

TEST_F(DataStoreDialog, FormatCharactersApplyToTheNextStatement)
{
    element(QStringLiteral("ID"));
    element(QStringLiteral("Name"));
    createStore();
    theDatabaseLink.KeyField = QStringLiteral("ID");
    EXPECT_EQ(theDatabaseLink.Requery(), 0);
    // The records are added out of order so that sorting has work to do. The value a]b contains
    // the character that becomes the string delimiter below.
    for (const char* name : {"b", "a]b", "a"}) {
        ASSERT_TRUE(theDatabaseLink.AddNewRecord());
        ASSERT_TRUE(theDatabaseLink.SetStoreField(QStringLiteral("ID"), QLatin1String(name)));
        ASSERT_TRUE(theDatabaseLink.SetStoreField(QStringLiteral("Name"), QLatin1String(name)));
    }
    {
        CSQLDlg dlg(theDatabaseLink);
        // From here on names are written as <Name>, and ] both opens and closes a string.
        setBoxes(dlg, {"<", ">", "]", "]", "#", "#", "%"});
        dlg.accept();
    }
    // The open record set's statement was built with the old characters;
    // the next one uses the new.
    EXPECT_EQ(theDatabaseLink.RemoveFilter(), 3);
    ASSERT_TRUE(theDatabaseLink.SortBy(QStringLiteral("Name")))
        << dialogs.errors.join(' ').toStdString();
    EXPECT_EQ(theDatabaseLink.GetSort(), QStringLiteral("<Name> ASC"));
    EXPECT_EQ(theDatabaseLink.ValueEntries(QStringLiteral("Name")), QStringList({"a", "a]b", "b"}));
    const QString quoted = theDatabaseLink.QuoteString(QStringLiteral("a]b"));
    // The delimiter inside the value is doubled and the whole is wrapped: a]b becomes a]]b and
    // then ]a]]b].
    EXPECT_EQ(quoted, QStringLiteral("]a]]b]"));
    EXPECT_EQ(theDatabaseLink.SetFilter(QStringLiteral("<Name> = ") + quoted), 1);
    // Finding just this record shows that the doubled delimiter was read back as one character.
    EXPECT_EQ(theDatabaseLink.GetFieldValue(QStringLiteral("ID")), QStringLiteral("a]b"));

    EXPECT_EQ(theDatabaseLink.RemoveFilter(), 3);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

TEST_F(DataStoreDialog, DataTreeOpensFullyExpanded)
{
    variable(KindOptionList, QStringLiteral("Size"));
    element(QStringLiteral("Code"), SourceOptionList, QStringLiteral("Size"));
    element(QStringLiteral("Copy"), SourceElement, QStringLiteral("Code"));
    element(QStringLiteral("Free"));
    // The map is built from the elements and variables above, so it has to be rebuilt before the
    // dialog reads it.
    ASSERT_TRUE(theDataNodeMap.Rebuild());
    CDataTreeDlg dlg;
    QTreeWidget* tree = dlg.Tree();
    // Size, Code and Copy are linked to one another and form one tree. Free has no link and stands
    // alone, which makes two roots and four nodes.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    int nodes = 0;
    // A std::function is used because a lambda held in an auto variable cannot call itself by
    // name.
    std::function<void(QTreeWidgetItem*)> visit = [&](QTreeWidgetItem* item) {
        ++nodes;
        // Leaves have nothing to expand, so only items with children are checked.
        if (item->childCount() > 0) {
            EXPECT_TRUE(item->isExpanded()) << item->text(0).toStdString();
        }
        for (int i = 0; i < item->childCount(); ++i)
            visit(item->child(i));
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        visit(tree->topLevelItem(i));
    EXPECT_EQ(nodes, 4);
}

TEST(SqlFormatDialog, ShowsTheLinksCharactersAndStoresTheFirstOfEachBox)
{
    CDatabaseLink link;
    CSQLDlg dlg(link);
    // A new link starts with these characters: two for names, two for strings, two for dates and
    // the wildcard.
    EXPECT_EQ(boxTexts(dlg), QStringLiteral("[ ] ' ' # # %"));

    // Two boxes hold more than one character. Only the first counts, so "<b" is stored as < and
    // "!x" as !.
    setBoxes(dlg,
             {QStringLiteral("<b"), QStringLiteral("\""), QStringLiteral("`"), QStringLiteral("`"),
              QStringLiteral("!"), QStringLiteral("!x"), QStringLiteral("*")});
    dlg.accept();
    const tagSQLFORMAT expected{'<', '"', '`', '`', '!', '!', '*'};
    EXPECT_EQ(link.SqlFormat, expected);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST(SqlFormatDialog, CancelAndCharactersWithoutAByteChangeNothing)
{
    CDatabaseLink link;
    {
        CSQLDlg dlg(link);
        setBoxes(dlg, {QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x"),
                       QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x"),
                       QStringLiteral("x")});
        dlg.reject();
    }
    EXPECT_EQ(link.SqlFormat, tagSQLFORMAT{});
    CSQLDlg dlg(link);
    // Outside the code page: a Greek letter and a character beyond the BMP.
    dlg.Box(0)->setText(QStringLiteral("\u03a9"));
    // This character takes two QChar units in a QString, so its first unit alone is not a
    // character and has no byte in the code page.
    dlg.Box(6)->setText(QString::fromUcs4(U"\U0001F600"));
    dlg.accept();
    // Neither box can be stored as a byte, so the link keeps the characters it had.
    EXPECT_EQ(link.SqlFormat, tagSQLFORMAT{});
}

// Characters that could end, comment or blur a statement are refused with a
// message naming the box's character; the link keeps its own.
TEST(SqlFormatDialog, RefusesCharactersThatEndCommentOrBlurAStatement)
{
    const struct
    {
        QStringList boxes;
        // A part of the expected message, either the character itself or the words that name the
        // box or the rule.
        const char* named;
    } cases[] = {
        {{"[", "]", "'", "'", "#", "#", ""}, "The wildcard character may not be empty."},
        {{"[", "]", "", "'", "#", "#", "%"}, "The opening string delimiter may not be empty."},
        {{"[", "]", "'", "'", "#", "#", " "}, "The wildcard character may not be a space."},
        {{";", "]", "'", "'", "#", "#", "%"}, "';'"},
        {{"[", "]", "'", "'", "-", "-", "%"}, "'-'"},
        {{"[", "]", "'", "'", "/", "#", "%"}, "'/'"},
        {{"[", "*", "'", "'", "#", "#", "%"}, "'*'"},
        {{"a", "]", "'", "'", "#", "#", "%"}, "'a'"},
        {{"'", "'", "'", "'", "#", "#", "%"}, "differ"},
        {{"[", "]", "'", "'", "#", "#", ";"}, "';'"},
        {{"[", "]", "'", "'", "#", "#", "'"}, "closing string"},
        {{"[", "]", "\u00e9", "\u00e9", "#", "#", "%"}, "the character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.boxes.join(QLatin1Char(' ')).toStdString());
        // Made anew for each case so that the count below covers this case alone.
        MessageCapture capture;
        CDatabaseLink link;
        CSQLDlg dlg(link);
        setBoxes(dlg, c.boxes);
        dlg.accept();
        // The whole format is compared: the valid boxes of a refused set must not be stored
        // either.
        EXPECT_EQ(link.SqlFormat, tagSQLFORMAT{});
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        // One message is shown even if two boxes are wrong, as with - in both date boxes.
        ASSERT_EQ(capture.messages.size(), 1);
        EXPECT_TRUE(capture.messages.first().text.contains(QLatin1String(c.named)))
            << capture.messages.first().text.toStdString();
    }
}

TEST(SqlFormatDialog, EditsTheLinkItIsGivenOnly)
{
    // The global link's format is noted first, so the check holds whatever characters earlier
    // tests left in it.
    const tagSQLFORMAT before = theDatabaseLink.SqlFormat;
    CDatabaseLink optionListLink;
    CSQLDlg dlg(optionListLink);
    setBoxes(dlg,
             {QStringLiteral("\""), QStringLiteral("\""), QStringLiteral("]"), QStringLiteral("]"),
              QStringLiteral("'"), QStringLiteral("'"), QStringLiteral("*")});
    dlg.accept();
    EXPECT_EQ(theDatabaseLink.SqlFormat, before);
    // Each pair serves its own kind of value: the double quote for names, ] for strings with the
    // inner one doubled, and the apostrophe for dates.
    EXPECT_EQ(optionListLink.QuoteName(QStringLiteral("Name")), QStringLiteral("\"Name\""));
    EXPECT_EQ(optionListLink.QuoteString(QStringLiteral("a]b")), QStringLiteral("]a]]b]"));
    EXPECT_EQ(optionListLink.QuoteDate(QStringLiteral("2026-12-15")),
              QStringLiteral("'2026-12-15'"));
}

TEST(OverwriteDialog, AnswersByButtonWithNoAsTheDefault)
{
    // New can be chosen only when the caller offers it.
    EXPECT_FALSE(COverwriteDlg(false).NewButton()->isEnabled());
    EXPECT_TRUE(COverwriteDlg(true).NewButton()->isEnabled());

    const struct
    {
        bool offerNew;
        int button; // 0 Yes, 1 No, 2 New, 3 Enter, 4 Escape
        // The first three cases fix the answers: 6 for Yes, 7 for No and 8 for New. Enter must
        // give 7 whether or not New is offered, so a hasty key press does not overwrite anything.
        int expected;
    } cases[] = {{true, 0, 6},  {true, 1, 7}, {true, 2, 8},
                 {false, 3, 7}, {true, 3, 7}, {false, 4, platform::IDCANCEL}};
    for (const auto& c : cases) {
        COverwriteDlg dlg(c.offerNew);
        // The dialog is captured by reference, which holds because Run does not return until the
        // dialog has closed.
        whenShown([&dlg, c] {
            if (c.button < 3) {
                QPushButton* b[] = {dlg.YesButton(), dlg.NoButton(), dlg.NewButton()};
                b[c.button]->click();
                return;
            }
            QKeyEvent press(QEvent::KeyPress, c.button == 3 ? Qt::Key_Return : Qt::Key_Escape,
                            Qt::NoModifier);
            // The key goes to the widget with the focus, as it would from a keyboard. If no widget
            // has the focus, the dialog itself receives it.
            QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget()
                                                                : static_cast<QWidget*>(&dlg),
                                    &press);
        });
        EXPECT_EQ(dlg.Run(), c.expected) << c.offerNew << ' ' << c.button;
    }
}
