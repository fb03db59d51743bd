// The connection wizard's table, text-format and sort-field pages inside a
// plain wizard, and the connection dialog of the OLE DB type, driven
// offscreen over real SQLite, spreadsheet and text files, the PostgreSQL test
// server and a private unixODBC set-up.
#include "database/data_link_dlg.h"
#include "database/database_dialogs.h"
#include "database/database_link.h"
#include "database/dbase_pages.h"
#include "database/odbc_sources.h"
#include "database/sql_connection.h"
#include "database/statement_list.h"
#include "database/view_list_dlg.h"

#include "support/message_capture.h"
#include "support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeWidget>
#include <QWizard>

#include <gtest/gtest.h>

using testing_support::fixture;
using testing_support::makeFolder;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// An unset variable comes back as an empty string, which is what the server tests check before
// they skip themselves.
QString env(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// The database errors, recorded; the password question counted, unanswered.
class Dialogs : public DatabaseDialogs
{
public:
    QStringList errors;
    int passwordQuestions = 0;
    // Nothing is shown, so no modal box can block the run. Tests read the list for the number of
    // errors and print it when an assertion fails.
    int ShowComError(const QString& description) override
    {
        errors << description;
        return 1;
    }
    // The password pointer is left untouched and the answer is false, as if the user had
    // cancelled. A connection that needs a password therefore fails after adding one to the count.
    bool AskPassword(const QString&, const QString&, QString*) override
    {
        ++passwordQuestions;
        return false;
    }
};

// The page under test between two empty pages, the wizard shown on the
// first; Next brings the page in.
struct PageWizard
{
    // The wizard takes ownership of its pages, so tests create the page with new and never delete
    // it. The page is initialised when next() enters it, so the link must be in the state to be
    // tested before this object is built.
    explicit PageWizard(QWizardPage* page)
    {
        wizard.addPage(new QWizardPage);
        wizard.addPage(page);
        wizard.addPage(new QWizardPage);
        wizard.show();
        wizard.next();
    }
    // The visited list grows with Next and shrinks with Back, so its size less one is the current
    // step: 0 for the first empty page, 1 for the page under test, 2 once that page has let the
    // user through.
    int index() const { return wizard.visitedIds().size() - 1; }
    QWizard wizard;
};

class PagesTest : public ::testing::Test
{
protected:
    // The recorder is set after the services are installed, so it is the last one set and the one
    // in use. Remembered passwords are dropped because they outlive a single test and would spoil
    // the count of password questions.
    void SetUp() override
    {
        InstallDatabaseServices();
        database_services::setDialogs(&dialogs);
        ForgetConnectionPasswords();
        link.JetPresent = true;
        link.LinkType = LINK_DATA_SOURCE;
        folder = makeFolder(QStringLiteral("pages"));
    }
    // The link closes while the recorder can still take an error. The view list is shared through
    // database_services, so views left in it would turn up in the next test. The pointers are
    // reset before the members they refer to are destroyed.
    void TearDown() override
    {
        link.Close();
        database_services::viewList().RemoveAll();
        database_services::setDialogs(nullptr);
        database_services::setLink(nullptr);
    }
    // stock.db: Stock(ID key, Name, Qty) of five rows, a table with a
    // hostile name and the table x it names.
    QString makeStock()
    {
        const QString path = folder + QStringLiteral("/stock.db");
        {
            // The inner block destroys the connection handle and the query before removeDatabase
            // runs. Qt warns about a connection still in use when a copy of it is alive at that
            // point.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "make");
            db.setDatabaseName(path);
            // EXPECT and not ASSERT, because ASSERT returns without a value and this method
            // returns a string.
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            // A doubled quote inside a quoted SQL name stands for one quote, so the second table
            // is really called T"; DROP TABLE x; --. If that name were pasted into a statement
            // without such doubling, the rest of it would be read as SQL and could drop x.
            for (const char* sql :
                 {"CREATE TABLE Stock (ID INTEGER PRIMARY KEY, Name TEXT, Qty INTEGER)",
                  "INSERT INTO Stock VALUES (1,'Bolt',5),(2,'Nut',50),(3,'Pin',7),"
                  "(4,'Cam',80),(5,'Gear',90)",
                  "CREATE TABLE \"T\"\"; DROP TABLE x; --\" (A TEXT)",
                  "INSERT INTO \"T\"\"; DROP TABLE x; --\" VALUES ('only')",
                  "CREATE TABLE x (B TEXT)", "INSERT INTO x VALUES ('kept')"})
                EXPECT_TRUE(q.exec(QLatin1String(sql))) << q.lastError().text().toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("make"));
        return path;
    }
    // One row gives just its value, here "kept", and more rows would be joined by commas. If x is
    // gone the query fails, next() is false and the text is "(no x)", so a lost table shows up
    // plainly in the comparison.
    QString rowsOfX(const QString& path)
    {
        QString out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "check");
            db.setDatabaseName(path);
            db.open();
            QSqlQuery q(QStringLiteral("SELECT group_concat(B) FROM x"), db);
            out = q.next() ? q.value(0).toString() : QStringLiteral("(no x)");
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return out;
    }
    // makeStock has already closed and removed its own connection when Connect opens the file.
    void connectStock()
    {
        link.SetFileType(DBFILE_ACCESS);
        ASSERT_TRUE(link.Connect(makeStock(), true)) << dialogs.errors.join(' ').toStdString();
    }
    // The Custom Views dialog, when it opens, uses the view of that name.
    static void useViewWhenAsked(const QString& name)
    {
        // Call this before the click that opens the dialog. The click does not return until the
        // modal dialog closes, and the timer fires inside the dialog's own event loop. The name is
        // captured by value because the lambda runs after this function has returned.
        QTimer::singleShot(0, [name] {
            auto* dlg = qobject_cast<CViewListDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            const auto items = dlg->ViewList()->findItems(name, Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1);
            dlg->ViewList()->setCurrentItem(items.front());
            dlg->UseButton()->click();
        });
    }

    Dialogs dialogs;
    MessageCapture messages;
    CDatabaseLink link;
    QString folder;
};

// ---- the table page --------------------------------------------------------

TEST_F(PagesTest, TablePageOpensTheChosenTableByItsNameAlone)
{
    connectStock();
    // Copied now, because the file is read again after the link has been closed.
    const QString file = link.Path;
    ASSERT_TRUE(link.OpenTable(QStringLiteral("Stock")));
    auto* page = new CDbasePage3(link);
    PageWizard w(page);
    ASSERT_EQ(w.index(), 1);
    QListWidget* list = page->TableList();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Stock"));
    EXPECT_FALSE(page->HeaderBox()->isVisible()); // spreadsheets only

    // Nothing selected: 63005 and the page stays.
    list->setCurrentRow(-1);
    // Qt keeps the current row and the selection apart, so both are cleared to leave the page with
    // no choice at all.
    list->clearSelection();
    w.wizard.next();
    EXPECT_EQ(messages.ids(), QList<int>{63005});
    EXPECT_EQ(w.index(), 1);

    const auto hostile = list->findItems(QStringLiteral("T\"; DROP TABLE x; --"), Qt::MatchExactly);
    ASSERT_EQ(hostile.size(), 1);
    // A double click (which selects the row) presses Next.
    list->setCurrentItem(hostile.front());
    emit list->itemDoubleClicked(hostile.front());
    EXPECT_EQ(w.index(), 2);
    EXPECT_EQ(link.TableName(), QStringLiteral("T\"; DROP TABLE x; --"));
    // One record with the value "only" shows that the whole odd name was taken as one table.
    EXPECT_EQ(link.Requery(), 1);
    EXPECT_EQ(link.GetFieldValue(QStringLiteral("A")), QStringLiteral("only"));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
    link.Close();
    // Read over a fresh connection after the link is closed: x still exists and still has its row.
    EXPECT_EQ(rowsOfX(file), QStringLiteral("kept"));
}

TEST_F(PagesTest, CustomViewIsKeptOnlyWhenItYieldsRecords)
{
    connectStock();
    ASSERT_TRUE(link.OpenTable(QStringLiteral("Stock")));
    const QString file = link.Path;
    CViewList& views = database_services::viewList();
    // The largest Qty is 90, so the view None finds nothing. Big finds 50, 80 and 90, which is the
    // record count of 3 expected further down. Purge would empty the table if it were ever run.
    views.SetView(QStringLiteral("None"),
                  QStringLiteral("SELECT * FROM [Stock] WHERE [Qty] > 1000"));
    views.SetView(QStringLiteral("Purge"), QStringLiteral("DELETE FROM [Stock]"));
    views.SetView(QStringLiteral("Big"), QStringLiteral("SELECT * FROM [Stock] WHERE [Qty] > 10"));
    auto* page = new CDbasePage3(link);
    PageWizard w(page);

    // No records: the page stays silently, the link as it was.
    useViewWhenAsked(QStringLiteral("None"));
    page->CustomViewsButton()->click();
    EXPECT_EQ(w.index(), 1);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_TRUE(link.CustomView.isEmpty());

    // A statement that is no SELECT is refused by the record set; the page stays.
    useViewWhenAsked(QStringLiteral("Purge"));
    page->CustomViewsButton()->click();
    EXPECT_EQ(w.index(), 1);
    // The list was empty after the view without records, so this one error comes from the DELETE
    // statement.
    EXPECT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(link.CustomView.isEmpty());

    useViewWhenAsked(QStringLiteral("Big"));
    page->CustomViewsButton()->click();
    EXPECT_EQ(w.index(), 2);
    EXPECT_EQ(link.CustomView, QStringLiteral("SELECT * FROM [Stock] WHERE [Qty] > 10"));
    EXPECT_EQ(link.RecordCount(), 3);
    // The custom view supplies the records, while the link goes on naming the table it was opened
    // on.
    EXPECT_EQ(link.TableName(), QStringLiteral("Stock"));

    // The page forgets the view once it was tried.
    w.wizard.back();
    EXPECT_TRUE(page->ChosenView().isEmpty());
    link.Close();
    {
        // A separate connection counts the rows in the file itself. All five are still there, so
        // the refused DELETE changed nothing.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "count");
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(QStringLiteral("SELECT count(*) FROM Stock"), db);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 5);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("count"));
}

TEST_F(PagesTest, SpreadsheetHeaderBoxIsAppliedByReconnecting)
{
    const QString book = folder + QStringLiteral("/stock.xlsx");
    // The test works on a copy, which leaves the shared fixture as it was.
    QFile::copy(fixture(QStringLiteral("file_sources/stock.xlsx")), book);
    link.SetFileType(DBFILE_EXCEL);
    ASSERT_TRUE(link.Connect(book, true)) << dialogs.errors.join(' ').toStdString();
    auto* page = new CDbasePage3(link);
    PageWizard w(page);
    // isVisible is true only while the wizard is shown and this page is the current one, so the
    // check has to come after PageWizard has moved on to it.
    ASSERT_TRUE(page->HeaderBox()->isVisible());
    EXPECT_TRUE(page->HeaderBox()->isChecked());
    const auto items = page->TableList()->findItems(QStringLiteral("Stock$"), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    page->TableList()->setCurrentItem(items.front());
    w.wizard.next();
    ASSERT_EQ(w.index(), 2);
    // The names and the count with the header on are the baseline for the second pass with the
    // header off.
    const QStringList named = link.FieldNames();
    const int withNames = link.Requery();

    w.wizard.back();
    page->HeaderBox()->setChecked(false);
    w.wizard.next();
    ASSERT_EQ(w.index(), 2);
    EXPECT_EQ(link.FirstRowHasNames, 0);
    EXPECT_TRUE(link.IsConnected());
    // Reconnecting must not lose the chosen table, so the same sheet is open again under the new
    // header setting.
    EXPECT_EQ(link.TableName(), QStringLiteral("Stock$"));
    // The names row is now a record and the fields are numbered.
    EXPECT_EQ(link.Requery(), withNames + 1);
    EXPECT_NE(link.FieldNames(), named);
    EXPECT_EQ(link.FieldNames().value(0), QStringLiteral("F1"));
}

// ---- the text-format page --------------------------------------------------

class TextPagesTest : public PagesTest
{
protected:
    // The file is separated by | and has a header, while its SCHEMA.INI section says semicolon, no
    // header and OEM. What the page shows at first must therefore come from SCHEMA.INI and not
    // from the data. The section for other.csv stands first with another format, so reading the
    // wrong section would be noticed.
    void SetUp() override
    {
        PagesTest::SetUp();
        file = folder + QStringLiteral("/export.csv");
        writeFile(file, "Code|Label|Qty\nA1|Bolt|5\nA2|Nut|7\n");
        writeFile(folder + QStringLiteral("/SCHEMA.INI"),
                  "[other.csv]\nFormat=TabDelimited\n"
                  "[export.csv]\nColNameHeader=False\nFormat=Delimited(;)\nMaxScanRows=25\n"
                  "CharacterSet=OEM\n");
        link.SetFileType(DBFILE_TEXT);
        ASSERT_TRUE(link.Connect(file, true)) << dialogs.errors.join(' ').toStdString();
        QString table;
        ASSERT_TRUE(link.GetTableNameFromFile(table));
        ASSERT_TRUE(link.OpenTable(table)) << dialogs.errors.join(' ').toStdString();
    }
    QByteArray schema() const { return readFile(folder + QStringLiteral("/SCHEMA.INI")); }
    QString file;
};

TEST_F(TextPagesTest, FormatPageReadsSchemaIniAndRefusesBadDelimiters)
{
    auto* page = new CDbasePage4(link);
    PageWizard w(page);
    EXPECT_TRUE(page->DelimiterButton(CDbasePage4::Semicolon)->isChecked());
    EXPECT_TRUE(page->OtherBox()->text().isEmpty());
    // This is how the page shows CharacterSet=OEM from the section of export.csv.
    EXPECT_EQ(page->FileTypeBox()->currentText(), QStringLiteral("DOS (ASCII)"));
    EXPECT_FALSE(page->HeaderBox()->isChecked());

    // Focus into the Other box selects Other; another radio empties the box.
    page->OtherBox()->setText(QStringLiteral("x"));
    page->DelimiterButton(CDbasePage4::Tab)->click();
    EXPECT_TRUE(page->DelimiterButton(CDbasePage4::Tab)->isChecked());
    EXPECT_TRUE(page->OtherBox()->text().isEmpty());
    page->OtherBox()->setFocus();
    // Focus changes arrive as events, so they are processed before the radio button is checked.
    QApplication::processEvents();
    EXPECT_TRUE(page->DelimiterButton(CDbasePage4::Other)->isChecked());

    const QByteArray before = schema();
    // Other needs exactly one character that is not the double quote, so empty, two characters and
    // a quote are each refused. The messages are cleared in every round so that one 63014 is the
    // whole list. The refused text comes back selected and focused, ready to be typed over.
    for (const char* bad : {"", "ab", "\""}) {
        messages.messages.clear();
        page->SelectDelimiter(CDbasePage4::Other);
        page->OtherBox()->setText(QString::fromUtf8(bad));
        w.wizard.next();
        EXPECT_EQ(messages.ids(), QList<int>{63014}) << bad;
        EXPECT_EQ(w.index(), 1) << bad;
        EXPECT_EQ(page->OtherBox()->selectedText(), QString::fromUtf8(bad)) << bad;
        EXPECT_TRUE(page->OtherBox()->hasFocus()) << bad;
    }
    // The bytes are the same after three refusals, so a rejected format never reaches the file.
    EXPECT_EQ(schema(), before);

    page->OtherBox()->setText(QStringLiteral("|"));
    // The first entry stands for the ANSI character set, as the check of TextCharSet below shows.
    page->FileTypeBox()->setCurrentIndex(0);
    page->HeaderBox()->setChecked(true);
    w.wizard.next();
    ASSERT_EQ(w.index(), 2);
    // SCHEMA.INI waits for Finish; the link took the format.
    EXPECT_EQ(schema(), before);
    EXPECT_EQ(link.TextDelimiter, '|');
    EXPECT_EQ(link.TextCharSet, TEXT_CHARSET_ANSI);
    EXPECT_EQ(link.TextHeader, 1);
    // Reconnected with the new format: three named fields, two records.
    EXPECT_EQ(link.Requery(), 2);
    EXPECT_EQ(link.FieldNames(), (QStringList{"Code", "Label", "Qty"}));

    // Coming back shows the format chosen: Other with its character.
    w.wizard.back();
    // The second Back leaves the page altogether, so the following Next initialises it afresh and
    // it has to show the link's stored format, not leftovers in its widgets.
    w.wizard.back();
    w.wizard.next();
    ASSERT_EQ(w.index(), 1);
    EXPECT_TRUE(page->DelimiterButton(CDbasePage4::Other)->isChecked());
    EXPECT_EQ(page->OtherBox()->text(), QStringLiteral("|"));
}

// ---- the sort-field page ---------------------------------------------------

TEST_F(PagesTest, FieldPageMakesTheChosenRowTheKeyField)
{
    connectStock();
    ASSERT_TRUE(link.OpenTable(QStringLiteral("Stock")));
    auto* page = new CDbasePage5(link);
    PageWizard w(page);
    QTreeWidget* list = page->FieldList();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // The primary key is the key field when none is set.
    EXPECT_EQ(page->SelectedRow(), 0);
    EXPECT_EQ(link.KeyField, QStringLiteral("ID"));
    EXPECT_FALSE(page->NameBox()->isVisible());
    EXPECT_FALSE(page->TypeBox()->isVisible());

    // The handler is called directly in place of a mouse click. Row 2 is Qty, counted from 0.
    page->OnClickFieldList(2);
    page->OnClickFieldList(-1); // a click on no row keeps the last one
    EXPECT_EQ(page->SelectedRow(), 2);
    EXPECT_TRUE(list->topLevelItem(2)->isSelected());
    // Until here the link's key field was ID. Leaving the page writes the chosen row's field name
    // into the link.
    w.wizard.next();
    EXPECT_EQ(link.KeyField, QStringLiteral("Qty"));

    // Coming back shows the key field's row.
    w.wizard.back();
    w.wizard.back();
    w.wizard.next();
    EXPECT_EQ(page->SelectedRow(), 2);
}

TEST_F(PagesTest, FieldPageWithoutRowsStoresAnEmptyKeyField)
{
    // No record set to list: no row, and Finish empties the key field.
    link.KeyField = QStringLiteral("Old");
    // This test never connects the link, so the page has no fields to show.
    auto* page = new CDbasePage5(link);
    PageWizard w(page);
    EXPECT_EQ(page->FieldList()->topLevelItemCount(), 0);
    EXPECT_EQ(page->SelectedRow(), -1);
    // With the row at -1 the page still lets the user go on, and the old name is replaced by an
    // empty one.
    w.wizard.next();
    EXPECT_EQ(w.index(), 2);
    EXPECT_TRUE(link.KeyField.isEmpty());
}

TEST_F(TextPagesTest, FieldPageRenamesTextColumnsIntoSchemaIni)
{
    // The file as the format page would leave it.
    link.TextDelimiter = '|';
    link.TextHeader = 1;
    ASSERT_TRUE(link.WriteSchemaIni());
    // SCHEMA.INI is written first, so the file and the link agree on the | format with a header
    // before the text file is opened again.
    ASSERT_TRUE(link.Reconnect());
    auto* page = new CDbasePage5(link);
    PageWizard w(page);
    // The name and type boxes show for a text source, while the same page keeps them hidden for
    // the Stock database.
    ASSERT_TRUE(page->NameBox()->isVisible());
    ASSERT_TRUE(page->TypeBox()->isVisible());
    ASSERT_EQ(page->FieldList()->topLevelItemCount(), 3);
    EXPECT_EQ(page->TypeBox()->itemText(0), QStringLiteral("Bit")); // sorted
    EXPECT_EQ(page->TypeBox()->itemText(9), QStringLiteral("Text"));

    page->OnClickFieldList(1);
    EXPECT_EQ(page->NameBox()->text(), QStringLiteral("Label"));
    page->NameBox()->setText(QStringLiteral("Part Name"));
    // setText moves no focus, so the handler that takes over the edited name is called by hand.
    page->OnKillFocusName();
    page->OnClickFieldList(2);
    page->TypeBox()->setCurrentIndex(page->TypeBox()->findText(QStringLiteral("Long")));
    page->OnSelChangeType();
    // Going back to row 1 shows that the page keeps the edits of each row while another is
    // selected. It also leaves row 1 as the choice when Next is pressed.
    page->OnClickFieldList(1);
    EXPECT_EQ(page->NameBox()->text(), QStringLiteral("Part Name"));
    w.wizard.next();
    ASSERT_EQ(w.index(), 2);

    // The key field takes the new name. The old name Label would no longer match a field after the
    // renaming.
    EXPECT_EQ(link.KeyField, QStringLiteral("Part Name"));
    ASSERT_EQ(link.TextColumns.size(), 3);
    // A column edited in one respect keeps the other: row 1 keeps its type Text, and row 2 keeps
    // its name Qty.
    EXPECT_EQ(link.TextColumns[1], (tagFIELDSCHEMA{"Part Name", "Text"}));
    EXPECT_EQ(link.TextColumns[2], (tagFIELDSCHEMA{"Qty", "Long"}));
    const QByteArray written = schema();
    // Col numbers start at 1 while rows start at 0, so row 1 becomes Col2. The quotes hold the
    // name with its space together.
    EXPECT_TRUE(written.contains("Col2=\"Part Name\" Text")) << written.constData();
    EXPECT_TRUE(written.contains("Col3=\"Qty\" Long")) << written.constData();
    EXPECT_EQ(link.Requery(), 2);
    // The header line written in set-up says Label, yet the field is called Part Name, so the
    // names follow SCHEMA.INI.
    EXPECT_EQ(link.FieldNames(), (QStringList{"Code", "Part Name", "Qty"}));
    EXPECT_EQ(link.GetFieldValue(QStringLiteral("Part Name")), QStringLiteral("Bolt"));
}

// ---- the connection dialog -------------------------------------------------

TEST_F(PagesTest, ConnectionDialogRefusesValuesNamingTheField)
{
    link.SetFileType(DBFILE_OLEDB);
    CDataLinkDlg dlg(link);
    dlg.show();
    dlg.PostgresButton()->setChecked(true);
    dlg.HostBox()->setText(QStringLiteral("/run/postgresql"));
    // A semicolon separates the parts of the connection string, so this one value would bring a
    // second key, Driver, along with it.
    dlg.DatabaseBox()->setText(QStringLiteral("stock;Driver=Other"));
    dlg.accept();
    // The dialog is shown, not run modally, so accept() comes straight back and the result tells
    // whether it was let through.
    EXPECT_FALSE(dlg.result() == QDialog::Accepted);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].text.contains(QLatin1String("Database")))
        << messages.messages[0].text.toStdString();
    // The cursor goes to the field that the message names.
    EXPECT_EQ(dlg.focusWidget(), dlg.DatabaseBox());
    EXPECT_FALSE(link.IsConnected());
    EXPECT_TRUE(link.Path.isEmpty());

    // Cancel: nothing connected, the link as it was.
    QTimer::singleShot(0, [] {
        // RunDataLinkDialog blocks until its dialog closes, so the Cancel click is queued
        // beforehand and runs inside the dialog's event loop.
        auto* open = qobject_cast<CDataLinkDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(open, nullptr);
        open->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    });
    EXPECT_FALSE(RunDataLinkDialog(link, nullptr));
    EXPECT_TRUE(link.Path.isEmpty());
}

TEST_F(PagesTest, PostgresPasswordServesTheDialogsConnectionOnly)
{
    const QString host = env("TAVELLE_PG_HOST");
    if (host.isEmpty())
        GTEST_SKIP() << "no PostgreSQL test server: eval \"$(scripts/db-test-servers start)\"";
    const QString secret = env("TAVELLE_PG_PASSWORD");
    const QString role = env("TAVELLE_PG_PASSWORD_USER");
    link.SetFileType(DBFILE_OLEDB);
    // Capturing by reference works here because the timer fires while RunDataLinkDialog is running
    // below, when host, role and secret are still alive.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<CDataLinkDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->PostgresButton()->setChecked(true);
        dlg->HostBox()->setText(host);
        dlg->PortBox()->setText(env("TAVELLE_PG_PORT"));
        dlg->DatabaseBox()->setText(env("TAVELLE_PG_DATABASE"));
        dlg->UserBox()->setText(role);
        dlg->PasswordBox()->setText(secret);
        dlg->accept();
    });
    ASSERT_TRUE(RunDataLinkDialog(link, nullptr)) << dialogs.errors.join(' ').toStdString();
    // The password typed in the dialog was used for the connection, so nobody had to be asked.
    EXPECT_EQ(dialogs.passwordQuestions, 0);
    EXPECT_EQ(link.Path, QStringLiteral("Provider=PostgreSQL;Host=%1;Port=%2;Database=%3;User=%4")
                             .arg(host, env("TAVELLE_PG_PORT"), env("TAVELLE_PG_DATABASE"), role));
    // The path carries the host, port, database and user but not the password, so the string can
    // be passed on without it.
    EXPECT_FALSE(link.Path.contains(secret));

    // On to the table page and the sort-field page.
    auto* tables = new CDbasePage3(link);
    PageWizard w(tables);
    // Opening the table and counting its records shows that the dialog's connection goes on
    // serving the later wizard pages.
    const auto stock = tables->TableList()->findItems(QStringLiteral("stock"), Qt::MatchExactly);
    ASSERT_EQ(stock.size(), 1);
    tables->TableList()->setCurrentItem(stock.front());
    w.wizard.next();
    EXPECT_EQ(w.index(), 2);
    EXPECT_EQ(link.TableName(), QStringLiteral("stock"));
    EXPECT_GT(link.Requery(), 0);

    // The typed password was not kept for the run: connecting again asks.
    const QString path = link.Path;
    // The path was copied first, because Connect needs it after the link is closed.
    link.Close();
    // The path has no password in it, so the link asks once, the recorder declines and the
    // connection fails.
    EXPECT_FALSE(link.Connect(path, true));
    EXPECT_EQ(dialogs.passwordQuestions, 1);
}

TEST_F(PagesTest, OdbcDataSourceOfAPrivateOdbcIniListsItsTables)
{
    const QString driver = env("TAVELLE_ODBC_DRIVER");
    if (driver.isEmpty() || env("ODBCSYSINI").isEmpty())
        GTEST_SKIP() << "no private ODBC set-up: eval \"$(scripts/db-test-servers start)\"";
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the SQLite ODBC driver leaks what it reads of a data source";
#endif
    // The same three tables as in the SQLite tests, now reached through the ODBC driver.
    const QString db = makeStock();
    const QString ini = folder + QStringLiteral("/odbc.ini");
    writeFile(ini, QStringLiteral("[TavelleStock]\nDriver=%1\nDatabase=%2\nNoCreat=1\n")
                       .arg(driver, db)
                       .toUtf8());
    // unixODBC reads the user's data sources from the file named here, so it is set before the
    // sources are listed and stays set while the dialog connects.
    qputenv("ODBCINI", ini.toLocal8Bit());
    EXPECT_TRUE(OdbcDataSources().contains(QStringLiteral("TavelleStock")));
    EXPECT_TRUE(OdbcDrivers().contains(driver));
    link.SetFileType(DBFILE_OLEDB);
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<CDataLinkDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        const int row = dlg->DataSourceBox()->findText(QStringLiteral("TavelleStock"));
        // findText gives -1 for a missing entry, and stopping here keeps that from being set as
        // the current row.
        ASSERT_GE(row, 0);
        dlg->DataSourceBox()->setCurrentIndex(row);
        dlg->accept();
    });
    const bool ok = RunDataLinkDialog(link, nullptr);
    // Unset before the assertion, so that a failed connection does not leave the variable behind
    // for later tests.
    qunsetenv("ODBCINI");
    ASSERT_TRUE(ok) << dialogs.errors.join(' ').toStdString();
    EXPECT_EQ(link.Path, QStringLiteral("DSN=TavelleStock"));
    int selected = -1;
    QStringList tables = link.TableListEntries(&selected);
    // Sorting makes the comparison independent of the order in which the driver reports the
    // tables.
    tables.sort();
    EXPECT_EQ(tables, (QStringList{"Stock", "T\"; DROP TABLE x; --", "x"}));

    // The dialog shows the link's string again; a driver and a file instead.
    QTimer::singleShot(0, [driver, db] {
        auto* dlg = qobject_cast<CDataLinkDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->DataSourceBox()->currentText(), QStringLiteral("TavelleStock"));
        // The data source is emptied so that the driver and the file decide, and the path changes
        // from the DSN form to the Driver and Database form.
        dlg->DataSourceBox()->setEditText(QString());
        dlg->DriverBox()->setCurrentIndex(dlg->DriverBox()->findText(driver));
        dlg->DatabaseFileBox()->setText(db);
        dlg->accept();
    });
    ASSERT_TRUE(RunDataLinkDialog(link, nullptr)) << dialogs.errors.join(' ').toStdString();
    EXPECT_EQ(link.Path, QStringLiteral("Driver=%1;Database=%2").arg(driver, db));
    // The private odbc.ini is no longer named in the environment, and the same three tables are
    // found through the driver and the file alone.
    EXPECT_EQ(link.TableListEntries(&selected).size(), 3);
}

} // namespace
