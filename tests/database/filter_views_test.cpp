// The Filter page and the Custom Views dialog driven offscreen over a SQLite
// link: composing, applying and naming filters, managing and testing views,
// and the injection table (statements refused, values matching nothing, the
// data unchanged).
#include "database/database_link.h"
#include "database/filter_page.h"
#include "database/statement_list.h"
#include "database/view_list_dlg.h"

#include "support/message_capture.h"
#include "support/recording_database_dialogs.h"
#include "support/test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

using testing_support::makeFolder;
using testing_support::RecordingDatabaseDialogs;
using testing_support::writeFile;

namespace {

// Stock(ID key, Name, Qty, D) of twelve rows on a read-only link; the test's
// own connection writes and reads behind it.
class FilterViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Copies of the link connect through the installed services.
        InstallDatabaseServices();
        database_services::setDialogs(&dialogs);
        link.JetPresent = true;
        link.LinkType = LINK_DATA_SOURCE;
        path = makeFolder(QStringLiteral("filters")) + QStringLiteral("/stock.db");
        // A file left behind would already hold a Stock table and make the CREATE TABLE fail, so
        // it goes before any connection opens it.
        QFile::remove(path);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), writer);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral(
            "CREATE TABLE Stock (ID INTEGER PRIMARY KEY, Name TEXT, Qty INTEGER, D DATE)")));
        // Row i has Qty 5 * i and the date of day i, padded to two digits. The tests count on
        // this: Qty > 40 gives rows 9 to 12, four records, and Qty > 50 gives rows 11 and 12. Row
        // 2 is O'Brien, its quote doubled because the name is pasted into the SQL text.
        for (int i = 1; i <= 12; ++i)
            ASSERT_TRUE(q.exec(
                QStringLiteral("INSERT INTO Stock VALUES (%1, '%2', %3, "
                               "'2024-01-%4')")
                    .arg(i)
                    .arg(i == 2 ? QStringLiteral("O''Brien") : QStringLiteral("Item%1").arg(i))
                    .arg(i * 5)
                    .arg(i, 2, 10, QLatin1Char('0'))))
                << q.lastError().text().toStdString();
        ASSERT_TRUE(link.Connect(path, true)) << dialogs.errors.join(' ').toStdString();
        ASSERT_TRUE(link.OpenTable(QStringLiteral("Stock")));
        ASSERT_EQ(link.Requery(), 12);
    }
    // The link closes first, while the recorder is still in place. Both service pointers are then
    // cleared, since they may refer to members of this fixture. Passing false fetches the writer
    // connection without opening it again, and that temporary handle is gone before removeDatabase
    // runs.
    void TearDown() override
    {
        link.Close();
        database_services::setDialogs(nullptr);
        database_services::setLink(nullptr);
        QSqlDatabase::database(writer, false).close();
        QSqlDatabase::removeDatabase(writer);
    }
    // Joins ID, Name and Qty of the rows into one string, so that comparing it before and after
    // shows a changed, added or deleted row. Row 1 gives "1Item15" and row 2 "2O'Brien10". D is
    // not part of it. It reads through the writer connection, so it works even when the link has
    // no record set.
    QString stock()
    {
        QSqlQuery q(QSqlDatabase::database(writer, false));
        q.exec(QStringLiteral("SELECT group_concat(ID || Name || Qty) FROM Stock"));
        return q.next() ? q.value(0).toString() : QString();
    }
    // Makes the field current in the list, which is what puts its name into the statement. The
    // size check comes first because front() on an empty list is undefined; a failed ASSERT leaves
    // this helper but not the calling test.
    void chooseField(CFilterPage2& page, const QString& name)
    {
        const auto items = page.FieldList()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        page.FieldList()->setCurrentItem(items.front());
    }
    // Appends at the end of the box as typing would, where setPlainText would replace what is
    // there.
    void typeValue(CFilterPage2& page, const QString& text)
    {
        page.ValueBox()->moveCursor(QTextCursor::End);
        page.ValueBox()->insertPlainText(text);
    }
    // sendEvent delivers the key press before it returns, so the caller can check the result on
    // its next line.
    void pressEnter(QWidget* widget)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(widget, &press);
    }

    RecordingDatabaseDialogs dialogs;
    CDatabaseLink link;
    CFilterList filters;
    QString path;
    // Connection names are shared by the whole process, so this one must differ from the others in
    // use, such as "store-maker" below.
    const QString writer = QStringLiteral("writer-filters");
};

// Builds one statement step by step through the controls and then applies it, checking along the
// way which buttons each step enables.
TEST_F(FilterViewsTest, ComposingAStatementFromFieldsOperatorsAndValues)
{
    CFilterPage2 page(link, filters);
    page.show();
    EXPECT_EQ(page.FieldList()->count(), 4);
    EXPECT_FALSE(page.ApplyButton()->isEnabled());
    EXPECT_FALSE(page.AddValueButton()->isEnabled());
    // The page opens with the statement the link is running. Clear is enabled because that is not
    // the default statement.
    EXPECT_EQ(page.Statement(), link.GetStatement(true));
    EXPECT_TRUE(page.ClearButton()->isEnabled());

    page.OnClear();
    EXPECT_EQ(page.Statement(), link.GetDefaultStatement());
    // This statement has an ORDER BY but no WHERE, so the first field chosen has to bring in the
    // WHERE and place it ahead of the ordering.
    page.StatementBox()->setPlainText(QStringLiteral("SELECT * FROM [Stock] ORDER BY [ID] ASC"));
    EXPECT_TRUE(page.ApplyButton()->isEnabled());
    chooseField(page, QStringLiteral("Qty"));
    page.OperatorButton(QStringLiteral(">"))->click();
    // Enter in the Value box adds the value; a numeric field's number goes in
    // as a literal, which the statement binds.
    typeValue(page, QStringLiteral("40"));
    EXPECT_TRUE(page.AddValueButton()->isEnabled());
    pressEnter(page.ValueBox());
    EXPECT_TRUE(page.ValueBox()->toPlainText().isEmpty());
    EXPECT_FALSE(page.AddValueButton()->isEnabled());
    page.OperatorButton(QStringLiteral("And"))->click();
    chooseField(page, QStringLiteral("Name"));
    page.OperatorButton(QStringLiteral("<>"))->click();
    // The quote inside the value must come out doubled, as 'O''Brien', or it would end the literal
    // after the O.
    typeValue(page, QStringLiteral("O'Brien"));
    page.AddValueButton()->click();
    const QString expected = QStringLiteral(
        "SELECT * FROM [Stock] WHERE [Qty] > '40' And [Name] <> 'O''Brien' ORDER BY [ID] ASC");
    EXPECT_EQ(page.Statement(), expected);
    EXPECT_EQ(page.StatementBox()->toPlainText(), expected);

    MessageCapture messages;
    page.ApplyButton()->click();
    EXPECT_FALSE(page.ApplyButton()->isEnabled());
    // Qty runs from 45 to 60 in rows 9 to 12. O'Brien is row 2 with Qty 10, so the second
    // condition takes nothing further away.
    EXPECT_EQ(link.RecordCount(), 4);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

// The fields go into the statement between the link's name delimiters.
TEST_F(FilterViewsTest, FieldsAreQuotedWithTheLinksNameDelimiters)
{
    // Set before the page is created, and the statement below uses the same delimiters, so the
    // inserted field has to match the text around it.
    link.SqlFormat.nameOpen = link.SqlFormat.nameClose = '"';
    CFilterPage2 page(link, filters);
    page.show();
    page.StatementBox()->setPlainText(
        QStringLiteral("SELECT * FROM \"Stock\" ORDER BY \"ID\" ASC"));
    chooseField(page, QStringLiteral("Qty"));
    page.OperatorButton(QStringLiteral(">"))->click();
    typeValue(page, QStringLiteral("40"));
    page.AddValueButton()->click();
    EXPECT_EQ(page.Statement(),
              QStringLiteral("SELECT * FROM \"Stock\" WHERE \"Qty\" > '40' ORDER BY \"ID\" ASC"));
    MessageCapture messages;
    page.ApplyButton()->click();
    EXPECT_EQ(link.RecordCount(), 4);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

// Goes through the page's own operator table, finding each button by its caption and comparing
// what a click inserts with the table's text. The page sits in a visible sheet because the test
// also checks keyboard focus.
TEST_F(FilterViewsTest, OperatorButtonsInsertTheirTexts)
{
    CAdvancedFilterSheet sheet;
    auto* page = new CFilterPage2(link, filters);
    sheet.AddPage(page, QStringLiteral("Filter"));
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Advanced Filter"));
    sheet.show();
    // A widget has focus only while its window is the active one, so hasFocus() below depends on
    // this call.
    QApplication::setActiveWindow(&sheet);
    // Pins the size of the table, so adding or removing an operator has to be followed here.
    EXPECT_EQ(std::size(CFilterPage2::kOperators), 23u);
    for (const CFilterPage2::Operator& op : CFilterPage2::kOperators) {
        // Each operator starts from an empty statement. The result is then exactly WHERE, the
        // operator's text and a space, with nothing left over from the button before.
        page->StatementBox()->setPlainText(QString());
        page->OnChangeStatement();
        // The previous operator may have left the focus in the Value box, which would make the
        // check below pass or fail for the wrong reason.
        page->StatementBox()->setFocus();
        QPushButton* b = page->OperatorButton(QString::fromLatin1(op.caption));
        ASSERT_NE(b, nullptr) << op.caption;
        b->click();
        EXPECT_EQ(page->Statement(), QStringLiteral("WHERE %1 ").arg(QLatin1String(op.text)))
            << op.caption;
        // Operators that take a value put the focus into the Value box.
        EXPECT_EQ(page->ValueBox()->hasFocus(), op.focusValue) << op.caption;
    }
}

// The field inserted just before a value decides how the value is written: a date goes between #
// signs, text and numbers between single quotes.
TEST_F(FilterViewsTest, DateAndTextValuesAfterTheirFields)
{
    CFilterPage2 page(link, filters);
    // The third case already begins with a quote. That quote is taken as the opening one and only
    // the closing quote is added, giving 'abc' and not a doubled quote.
    struct Case
    {
        const char* field;
        const char* value;
        const char* inserted;
    } cases[] = {{"D", "2024-01-03", "#2024-01-03#"},
                 {"Name", "12", "'12'"},
                 {"Name", "'abc", "'abc'"},
                 {"Qty", "12", "'12'"}};
    for (const Case& c : cases) {
        page.StatementBox()->setPlainText(QString());
        page.OnChangeStatement();
        chooseField(page, QString::fromLatin1(c.field));
        page.ValueBox()->setPlainText(QString::fromLatin1(c.value));
        page.OnAddValue();
        EXPECT_EQ(
            page.Statement(),
            QStringLiteral("WHERE [%1] %2 ").arg(QLatin1String(c.field), QLatin1String(c.inserted)))
            << c.field << " " << c.value;
        // Two cases in a row use Name, and a list reports no change when its current item is
        // chosen again. Clearing the current row makes the next choice count.
        page.FieldList()->setCurrentRow(-1);
    }
}

// Follows one page through choosing, adding and removing named filters. Names are compared without
// regard to case, and the Add and Remove buttons follow the text in the combo.
TEST_F(FilterViewsTest, NamedFiltersAndTheirButtons)
{
    // Stored before the page is created, so the combo already holds one entry when the test looks
    // at it.
    filters.SetAt(QStringLiteral("Big"), QStringLiteral("SELECT * FROM [Stock] WHERE [Qty] > 50"));
    CFilterPage2 page(link, filters);
    page.show();
    QComboBox* combo = page.FilterNameCombo();
    ASSERT_EQ(combo->count(), 1);

    // A name differing only in case is no new name.
    combo->setEditText(QStringLiteral("big"));
    EXPECT_FALSE(page.AddFilterButton()->isEnabled());
    // "big" finds the stored "Big", so it can be removed though not added again. An empty name
    // allows neither.
    EXPECT_TRUE(page.RemoveFilterButton()->isEnabled());
    combo->setEditText(QString());
    EXPECT_FALSE(page.AddFilterButton()->isEnabled());
    EXPECT_FALSE(page.RemoveFilterButton()->isEnabled());

    // Choosing the stored filter shows its statement.
    combo->setCurrentIndex(0);
    // Called directly because QComboBox does not emit its activated signal when the index is set
    // from code.
    page.OnSelChangeFilterName();
    EXPECT_EQ(page.Statement(), QStringLiteral("SELECT * FROM [Stock] WHERE [Qty] > 50"));
    EXPECT_FALSE(page.AddFilterButton()->isEnabled());
    EXPECT_TRUE(page.RemoveFilterButton()->isEnabled());
    // Changing the statement drops the choice.
    page.OperatorButton(QStringLiteral("Or"))->click();
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_FALSE(page.RemoveFilterButton()->isEnabled());

    combo->setEditText(QStringLiteral("Any"));
    ASSERT_TRUE(page.AddFilterButton()->isEnabled());
    page.AddFilterButton()->click();
    QString stored;
    ASSERT_TRUE(filters.Lookup(QStringLiteral("Any"), &stored));
    // The statement is stored exactly as it stands, with the unfinished "Or " at its end: adding a
    // filter does not check that it would run.
    EXPECT_EQ(stored, QStringLiteral("SELECT * FROM [Stock] WHERE [Qty] > 50 Or "));
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Any"));
    EXPECT_FALSE(page.AddFilterButton()->isEnabled());
    EXPECT_TRUE(page.RemoveFilterButton()->isEnabled());

    // Removal ignores case as well: "BIG" takes out "Big" and leaves "Any". Passing nullptr to
    // Lookup asks just whether the name exists.
    combo->setEditText(QStringLiteral("BIG"));
    page.RemoveFilterButton()->click();
    EXPECT_FALSE(filters.Lookup(QStringLiteral("Big"), nullptr));
    EXPECT_EQ(combo->count(), 1);
    EXPECT_FALSE(page.RemoveFilterButton()->isEnabled());
    EXPECT_TRUE(filters.IsModified());
}

// Each time the page is shown it takes the statement from the link, so it follows changes made
// elsewhere. The chosen filter name survives only if its statement is the one the link is running.
TEST_F(FilterViewsTest, ShowingThePageTakesTheLinksStatement)
{
    filters.SetAt(QStringLiteral("Big"), QStringLiteral("SELECT * FROM [Stock] WHERE [Qty] > 50"));
    // The default statement tests the key for NOT NULL, which all twelve rows meet. With it
    // running there is no filter to clear, so Clear is disabled.
    ASSERT_EQ(link.Requery(link.GetDefaultStatement()), 12);
    CFilterPage2 page(link, filters);
    page.show();
    EXPECT_EQ(page.Statement(), QStringLiteral("SELECT * FROM [Stock] WHERE [ID] IS NOT NULL"));
    EXPECT_FALSE(page.ClearButton()->isEnabled());

    // The stored filter applied: its choice stays while the link runs it.
    page.FilterNameCombo()->setCurrentIndex(0);
    page.OnSelChangeFilterName();
    page.OnApply();
    // Hiding and showing again makes the page read the link's statement a second time.
    page.hide();
    page.show();
    EXPECT_EQ(page.Statement(), QStringLiteral("SELECT * FROM [Stock] WHERE [Qty] > 50"));
    EXPECT_TRUE(page.ClearButton()->isEnabled());
    EXPECT_EQ(page.FilterNameCombo()->currentIndex(), 0);
    // Another page changed the record set: the choice goes.
    ASSERT_EQ(link.Requery(QStringLiteral("[Qty] > 40")), 4);
    page.hide();
    page.show();
    EXPECT_EQ(page.Statement(), QStringLiteral("SELECT * FROM [Stock] WHERE [Qty] > 40"));
    EXPECT_EQ(page.FilterNameCombo()->currentIndex(), -1);
    EXPECT_FALSE(page.AddFilterButton()->isEnabled());
    EXPECT_FALSE(page.RemoveFilterButton()->isEnabled());
}

// Two different outcomes are kept apart here: a refused statement gives one error and no record
// set, while a harmless one that finds nothing gives a message and an empty record set.
TEST_F(FilterViewsTest, TheInjectionTableOnApply)
{
    const QString before = stock();
    CFilterPage2 page(link, filters);
    page.show();
    MessageCapture messages;
    // Refused statements: the link reports them, the data stays.
    for (const char* typed : {"SELECT * FROM [Stock]; DROP TABLE [Stock]", "DELETE FROM [Stock]",
                              "UPDATE [Stock] SET [Qty] = 0"}) {
        // Emptied for each statement, so that the size of 1 below counts this statement's error
        // alone.
        dialogs.errors.clear();
        page.StatementBox()->setPlainText(QString::fromLatin1(typed));
        page.OnChangeStatement();
        page.OnApply();
        EXPECT_EQ(dialogs.errors.size(), 1) << typed;
        EXPECT_FALSE(link.HasRecordset()) << typed;
    }
    // A refusal is not also announced as an empty result.
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(stock(), before);

    // A typed value that tries to leave its literal matches nothing, which
    // the page says, and the empty result stays.
    dialogs.errors.clear();
    page.StatementBox()->setPlainText(QString());
    page.OnChangeStatement();
    chooseField(page, QStringLiteral("Name"));
    page.OperatorButton(QStringLiteral("="))->click();
    page.ValueBox()->setPlainText(QStringLiteral("x' OR '1'='1"));
    page.OnAddValue();
    // Each quote in x' OR '1'='1 is doubled and the whole is wrapped in one pair. Had the first
    // quote closed the literal, '1'='1' would have matched all twelve rows.
    EXPECT_TRUE(page.Statement().contains(QStringLiteral("[Name] = 'x'' OR ''1''=''1'")))
        << page.Statement().toStdString();
    page.OnApply();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
    // An empty result still counts as a record set, unlike the refusals above, which leave none.
    EXPECT_TRUE(link.HasRecordset());
    EXPECT_EQ(link.RecordCount(), 0);
    EXPECT_EQ(messages.ids(), QList<int>{63219});
    EXPECT_EQ(stock(), before);
}

// Repeats the refusal for a link of the data store type, with a file and link of its own instead
// of the fixture's.
TEST_F(FilterViewsTest, ADataStoreRefusesWhatWouldChangeIt)
{
    const QString folder = makeFolder(QStringLiteral("filterstore"));
    const QString storeFile = folder + QStringLiteral("/Store.sqlite");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "store-maker");
        db.setDatabaseName(storeFile);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Store (Code TEXT)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO Store VALUES ('A'), ('B')")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("store-maker"));
    // The rows, read on a connection of the test's own after the link closed.
    auto rows = [&storeFile] {
        // Declared outside the block so that it outlives the connection, which has to be released
        // before it is removed. A query that returns no row gives "error", which cannot be
        // mistaken for the expected "A,B".
        QString out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "store-peer");
            db.setDatabaseName(storeFile);
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT group_concat(Code) FROM Store"));
            out = q.next() ? q.value(0).toString() : QStringLiteral("error");
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("store-peer"));
        return out;
    };
    // Confirms the starting contents, so that the same comparison at the end really shows an
    // unchanged table.
    ASSERT_EQ(rows(), QStringLiteral("A,B"));
    CDatabaseLink store;
    store.JetPresent = true;
    store.LinkType = LINK_DATA_STORE;
    ASSERT_TRUE(store.Connect(storeFile, false)) << dialogs.errors.join(' ').toStdString();
    ASSERT_TRUE(store.OpenTable(QStringLiteral("Store")));
    CFilterPage2 page(store, filters);
    page.StatementBox()->setPlainText(QStringLiteral("DELETE FROM [Store]"));
    page.OnChangeStatement();
    page.OnApply();
    EXPECT_EQ(dialogs.errors.size(), 1);
    // Closed before the rows are read again, so the check sees what is in the file and not the
    // state of an open link.
    store.Close();
    EXPECT_EQ(rows(), QStringLiteral("A,B"));
}

TEST_F(FilterViewsTest, ViewButtonsFollowNamesAndStatementsIgnoringCase)
{
    CViewListDlg dlg(link);
    // The view goes into the dialog's list before OnInitDialog, which fills the visible list from
    // it.
    dlg.Views().SetView(QStringLiteral("Cheap"),
                        QStringLiteral("SELECT * FROM [Stock] WHERE [Qty] < 20"));
    dlg.OnInitDialog();
    EXPECT_FALSE(dlg.AddButton()->isEnabled());
    EXPECT_FALSE(dlg.TestButton()->isEnabled());
    EXPECT_FALSE(dlg.UseButton()->isEnabled());

    // "CHEAP" is the same name as "Cheap", so it cannot be added. Test asks for no new name and is
    // enabled once there is a statement.
    dlg.NameBox()->setText(QStringLiteral("CHEAP"));
    dlg.StatementBox()->setPlainText(QStringLiteral("SELECT 1"));
    EXPECT_FALSE(dlg.AddButton()->isEnabled());
    EXPECT_TRUE(dlg.TestButton()->isEnabled());

    // Selecting a view fills both boxes with its stored name and statement. As the boxes then
    // agree with the list, there is nothing to update.
    dlg.ViewList()->setCurrentRow(0);
    EXPECT_EQ(dlg.NameBox()->text(), QStringLiteral("Cheap"));
    EXPECT_TRUE(dlg.DeleteButton()->isEnabled());
    EXPECT_TRUE(dlg.UseButton()->isEnabled());
    EXPECT_FALSE(dlg.UpdateButton()->isEnabled());
    // Only the letter case changed: nothing to update.
    dlg.StatementBox()->setPlainText(QStringLiteral("select * from [Stock] where [Qty] < 20"));
    EXPECT_FALSE(dlg.UpdateButton()->isEnabled());
    dlg.StatementBox()->setPlainText(QStringLiteral("SELECT * FROM [Stock] WHERE [Qty] < 30"));
    ASSERT_TRUE(dlg.UpdateButton()->isEnabled());
    dlg.UpdateButton()->click();
    QString stored;
    ASSERT_TRUE(dlg.Views().Lookup(QStringLiteral("Cheap"), &stored));
    EXPECT_EQ(stored, QStringLiteral("SELECT * FROM [Stock] WHERE [Qty] < 30"));
    // The stored statement now equals the one in the box, so Update goes off again.
    EXPECT_FALSE(dlg.UpdateButton()->isEnabled());

    // Deleting the only view empties both boxes.
    dlg.DeleteButton()->click();
    EXPECT_EQ(dlg.ViewList()->count(), 0);
    EXPECT_TRUE(dlg.NameBox()->text().isEmpty());
    EXPECT_TRUE(dlg.StatementBox()->toPlainText().isEmpty());
    EXPECT_FALSE(dlg.DeleteButton()->isEnabled());
    EXPECT_FALSE(dlg.UseButton()->isEnabled());
    EXPECT_FALSE(dlg.UpdateButton()->isEnabled());
    EXPECT_TRUE(dlg.Views().IsEmpty());
}

// RunCustomViewsDialog does not return until its dialog closes. Each timer is therefore queued
// before the call: it fires inside the dialog's own event loop, finds the dialog as the active
// modal widget and works its buttons.
TEST_F(FilterViewsTest, CancelAfterAddKeepsTheViewAndUseChoosesOne)
{
    // This list belongs to the services and not to the fixture, so it is emptied here and again at
    // the end to keep views from passing between tests.
    CViewList& views = database_services::viewList();
    views.RemoveAll();
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<CViewListDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->NameBox()->setText(QStringLiteral("All"));
        dlg->StatementBox()->setPlainText(QStringLiteral("SELECT * FROM [Stock]"));
        dlg->AddButton()->click();
        dlg->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    });
    // Cancel gives back an empty name, meaning no view was chosen, but the view added before it
    // stays in the list.
    EXPECT_TRUE(RunCustomViewsDialog(link, nullptr).isEmpty());
    EXPECT_EQ(views.Names(), QStringList{QStringLiteral("All")});

    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<CViewListDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        ASSERT_EQ(dlg->ViewList()->count(), 1);
        // Use needs a selected view, and its name is what the call returns.
        dlg->ViewList()->setCurrentRow(0);
        dlg->UseButton()->click();
    });
    EXPECT_EQ(RunCustomViewsDialog(link, nullptr), QStringLiteral("All"));
    views.RemoveAll();
}

TEST_F(FilterViewsTest, TestCountsOnACopyOfTheLink)
{
    // Narrows the link to rows 11 and 12, so that a test run on the link itself would show up as a
    // changed count or statement.
    ASSERT_EQ(link.Requery(QStringLiteral("[Qty] > 50")), 2);
    const QString statement = link.GetStatement(true);
    CViewListDlg dlg(link);
    dlg.OnInitDialog();
    MessageCapture messages;
    dlg.StatementBox()->setPlainText(QStringLiteral("SELECT * FROM [Stock]"));
    dlg.TestButton()->click();
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages.front().text, QStringLiteral("12 records created."))
        << dialogs.errors.join(' ').toStdString();
    EXPECT_EQ(link.RecordCount(), 2);
    EXPECT_EQ(link.GetStatement(true), statement);

    // A statement that fails raises one error and is still reported as 0 records. The captured
    // messages add up, so this is the second one.
    dlg.StatementBox()->setPlainText(QStringLiteral("SELECT * FROM [NoSuchTable]"));
    dlg.TestButton()->click();
    EXPECT_EQ(dialogs.errors.size(), 1);
    ASSERT_EQ(messages.messages.size(), 2);
    EXPECT_EQ(messages.messages.back().text, QStringLiteral("0 records created."));
    EXPECT_EQ(link.RecordCount(), 2);
}

// Loads a view list whose one statement is an UPDATE, then tries to run it in two ways: through
// the dialog's Test button and as a link's custom view. Both must raise an error and leave the
// table as it was.
TEST_F(FilterViewsTest, AnotherUsersModifyingViewIsListedButNeverRuns)
{
    const QString before = stock();
    const QString file = makeFolder(QStringLiteral("otherviews")) + QStringLiteral("/Tavelle.vlf");
    writeFile(file, testing_support::readFixture(QStringLiteral("statement_lists/update.vlf")));
    CViewList shared;
    ASSERT_TRUE(shared.Load(file));
    CViewListDlg dlg(link);
    // The loaded list is copied into the dialog before OnInitDialog, so the view is listed like
    // one entered by hand.
    dlg.Views().CopyFrom(shared);
    dlg.OnInitDialog();
    ASSERT_EQ(dlg.ViewList()->count(), 1);
    dlg.ViewList()->setCurrentRow(0);
    EXPECT_EQ(dlg.StatementBox()->toPlainText(), QStringLiteral("UPDATE [Stock] SET [Qty] = 0"));

    MessageCapture messages;
    dlg.TestButton()->click();
    ASSERT_EQ(dialogs.errors.size(), 1);
    // A copy of the link that failed to connect would also give one error and 0 records. This
    // check makes sure the statement itself was what got refused.
    EXPECT_FALSE(dialogs.errors.front().contains(QStringLiteral("not connected")));
    EXPECT_EQ(messages.messages.back().text, QStringLiteral("0 records created."));
    // Used as the link's view, it is refused as well.
    dialogs.errors.clear();
    CDatabaseLink user;
    user = link;
    // With the table name cleared, the custom view is what Requery has to run.
    user.SetTable(QString());
    user.CustomView = dlg.StatementBox()->toPlainText();
    EXPECT_EQ(user.Requery(), 0);
    EXPECT_EQ(dialogs.errors.size(), 1);
    // Read through the writer connection, so the comparison does not rely on either link.
    EXPECT_EQ(stock(), before);
}

} // namespace
