// The connection wizard's widgets offscreen: page routes on real files, the
// type page, the file browser page, the properties dialog, the installed
// link services and whole runs with the program's own pages.
#include "database/connection_wizard.h"
#include "database/database_link.h"
#include "database/dbase_page1.h"
#include "database/dbase_page2.h"
#include "database/dbase_pages.h"
#include "database/dbase_properties.h"
#include "database/wizard_pages.h"
#include "model/globals.h"
#include "support/message_capture.h"
#include "support/recording_database_dialogs.h"
#include "support/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using testing_support::fixture;
using testing_support::makeFolder;
using testing_support::writeFile;

namespace {

// Records the missing-provider warning too.
class Dialogs : public testing_support::RecordingDatabaseDialogs
{
public:
    // Details passed to ShowProviderWarning, in call order; the type page test compares the size,
    // so a warning shown twice would fail there.
    QStringList providers;
    int ShowProviderWarning(const QString& detail) override
    {
        // Recording and returning at once keeps a modal box from stopping the run, since nobody is
        // there to close it.
        providers << detail;
        return 1;
    }
};

// A live connection that holds nothing (the type-13 dialog's stand-in).
class NoConnection : public DatabaseConnection
{
public:
    // There is no handle to release, so closing a link that owns this object has no outside
    // effect.
    void Close() override {}
};

// A SQLite file with the tables Stock (ID, Name, Qty) and Other.
QString makeStockFile(const QString& folder, const QString& name)
{
    // Builds the database through Qt's own SQLite driver. The file path doubles as the Qt
    // connection name, so two stock files never share a connection and the default connection is
    // left alone.
    const QString path = makeFolder(folder) + QLatin1Char('/') + name;
    {
        // The inner block matters: db and q must be destroyed before removeDatabase, because Qt
        // warns that the connection is still in use when a handle to it is alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), path);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(
            QStringLiteral("CREATE TABLE Stock (ID INTEGER PRIMARY KEY, Name TEXT, Qty INTEGER)")));
        // A single row, which is why the SQLite wizard run later expects Requery to return 1 and
        // Name to read Bolt.
        EXPECT_TRUE(q.exec(QStringLiteral("INSERT INTO Stock VALUES (1, 'Bolt', 4)")));
        EXPECT_TRUE(q.exec(QStringLiteral("CREATE TABLE Other (Code TEXT)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(path);
    return path;
}

// Takes the path of a folder the caller has already made, unlike makeStockFile and makeTextFile,
// which pass their folder argument through makeFolder themselves.
QString copyFixture(const QString& folder, const QString& name)
{
    const QString target = folder + QLatin1Char('/') + name;
    writeFile(target, testing_support::readFixture(QStringLiteral("file_sources/") + name));
    return target;
}

// Writes a comma-separated file with a header line and two rows, and returns its path. There is no
// SCHEMA.INI beside it unless a test or the wizard adds one.
QString makeTextFile(const QString& folder, const QString& name)
{
    const QString path = makeFolder(folder) + QLatin1Char('/') + name;
    writeFile(path, "Name,Qty\r\nBolt,4\r\nNut,9\r\n");
    return path;
}

// Shared ground for the wizard tests. The callbacks in parts capture this fixture, so they read
// chosen and dataLinkConnects when they are called; a test can change the answer after the wizard
// has been built or the parts have been installed.
class WizardUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        database_services::setDialogs(&dialogs);
        InstallDatabaseServices();
        // This is a global, so a path remembered by an earlier test would otherwise carry over and
        // decide what later tests see.
        theLastDatabasePath.clear();
        link.JetPresent = true;
        // Answers in place of the open-file dialog. Each call adds two entries to asked, the title
        // and then the filter, and an empty chosen plays the part of Cancel.
        parts.chooseFile = [this](QWidget*, const QString& title, const QString& filter) {
            asked << title << filter;
            return chosen;
        };
        // Answers for the type-13 dialog without contacting a server. On refusal it returns before
        // touching the link; on success it sets the path and hands ownership of a NoConnection to
        // the link.
        parts.dataLink = [this](CDatabaseLink& l, QWidget*) {
            if (!dataLinkConnects)
                return false;
            l.Path = QStringLiteral("Provider=PostgreSQL;Host=/run/db;Database=stock");
            l.AttachConnection(std::make_unique<NoConnection>());
            return true;
        };
    }
    // Closes the link while the recorder is still installed, then clears the global pointers. The
    // recorder is a member of this fixture, so leaving its address registered would let the next
    // test call into a destroyed object.
    void TearDown() override
    {
        link.Close();
        database_services::setDialogs(nullptr);
        database_services::setLink(nullptr);
    }

    // Chooses the type on the type page and presses Next.
    void chooseType(CConnectionWizard& wizard, int type)
    {
        // The list row is used directly as the type number, so the rows must stay in the order of
        // the DBFILE_ constants. The cast is unchecked and relies on the page being a CDbasePage1.
        auto* page = static_cast<CDbasePage1*>(wizard.page(WizardPageType));
        page->TypeList()->setCurrentRow(type);
        wizard.next();
    }

    Dialogs dialogs;
    MessageCapture messages;
    CDatabaseLink link;
    ConnectionWizardParts parts;
    QString chosen;
    // Title and filter pairs from chooseFile. Comparing the whole list also proves how many times
    // the dialog was asked for.
    QStringList asked;
    bool dataLinkConnects = true;
};

} // namespace

// Next and Back along each type's route: 'N' presses Next, 'B' Back, 'F'
// puts the chosen file into the browser page's path box and presses Next.
TEST_F(WizardUiTest, PagesFollowTheTypesRoute)
{
    // The .dbt memo file has to lie in the same folder as the .dbf that the case table copies, so
    // both use this folder.
    const QString dbase = makeFolder(QStringLiteral("dbf"));
    copyFixture(dbase, QStringLiteral("stock.dbt"));
    const QString xlsx = makeFolder(QStringLiteral("xlsx"));
    struct Case
    {
        const char* name;
        int type;
        QString file;
        const char* steps;
        // The page id expected after each step, so there must be a step for every entry. Text, for
        // example, goes N to 155, N to 156, B to 155, B to 153, F to 155, N to 156, B to 155. Back
        // from 155 reaches the file browser 153 although the way forward skipped it, while Access
        // goes back from 154 to the type page 152.
        QList<int> pages;
    } cases[] = {
        {"Access",
         DBFILE_ACCESS,
         makeStockFile(QStringLiteral("acc"), QStringLiteral("s.db")),
         "NNBB",
         {154, 156, 154, 152}},
        {"Excel", DBFILE_EXCEL, copyFixture(xlsx, QStringLiteral("stock.xlsx")), "NN", {154, 156}},
        {"type 13", DBFILE_OLEDB, QString(), "NNB", {154, 156, 154}},
        {"dBASE",
         DBFILE_DBASE4,
         copyFixture(dbase, QStringLiteral("stock.dbf")),
         "NBFB",
         {156, 153, 156, 153}},
        {"Text",
         DBFILE_TEXT,
         makeTextFile(QStringLiteral("txt"), QStringLiteral("s.csv")),
         "NNBBFNB",
         {155, 156, 155, 153, 155, 156, 155}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own link, so a connection or path left by one route cannot make the
        // next one look connected.
        CDatabaseLink copy;
        copy.JetPresent = true;
        chosen = c.file;
        CConnectionWizard wizard(copy, parts);
        wizard.show();
        EXPECT_EQ(wizard.currentId(), WizardPageType);
        EXPECT_FALSE(wizard.BackButton()->isEnabled());
        EXPECT_TRUE(wizard.windowTitle().isEmpty());
        // Only selects the row; chooseType would also press Next, and here that press belongs to
        // the first 'N' of the steps.
        wizard.page(WizardPageType)->findChild<QListWidget*>()->setCurrentRow(c.type);
        for (qsizetype i = 0; i < c.pages.size(); ++i) {
            const char step = c.steps[i];
            if (step == 'B') {
                // Uses the wizard's own Back button. QWizard's built-in one follows the pages
                // visited, which could not lead to page 153 when it was never shown.
                wizard.BackButton()->click();
            } else if (step == 'F') {
                auto* browser = static_cast<CDbasePage2*>(wizard.page(WizardPageBrowse));
                // The browser page reads its path box when Next validates it, so the text must be
                // set before the press.
                browser->PathBox()->setText(c.file);
                wizard.next();
            } else {
                wizard.next();
            }
            EXPECT_EQ(wizard.currentId(), c.pages[i]) << "step " << i;
            // Checked after every step, so the button has to be switched off again when a route
            // returns to the type page, as the last step of Access does.
            EXPECT_EQ(wizard.BackButton()->isEnabled(), c.pages[i] != WizardPageType);
        }
        // Tests both outcomes over the cases: Excel ends on 156 and must show Finish, Access ends
        // on 152 and must not.
        EXPECT_EQ(wizard.button(QWizard::FinishButton)->isVisible(),
                  wizard.currentId() == WizardPageFields);
        EXPECT_FALSE(wizard.button(QWizard::BackButton)->isVisible());
        copy.Close();
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

// One wizard is taken through each refusal in turn and never leaves the type page until the last
// step. The message list is checked again near the end, so it must still hold just the first
// 63005: the later refusals add no message there.
TEST_F(WizardUiTest, TypePageStaysWhenNothingConnects)
{
    CConnectionWizard wizard(link, parts);
    wizard.show();
    auto* list = wizard.page(WizardPageType)->findChild<QListWidget*>();

    // Nothing selected.
    list->clearSelection();
    wizard.next();
    EXPECT_EQ(messages.ids(), QList<int>{63005});
    EXPECT_EQ(wizard.currentId(), WizardPageType);

    // The open-file dialog cancelled: its title and the type's filter.
    list->setCurrentRow(DBFILE_DBASE3);
    chosen.clear();
    wizard.next();
    // Exactly one pair proves that the earlier Next with nothing selected did not get as far as
    // the open-file dialog.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Select the data source file"),
                                  FileDialogFilter(theDatabaseFileTypes[DBFILE_DBASE3])}));
    EXPECT_EQ(wizard.currentId(), WizardPageType);

    // A Lotus file: no reader, the provider warning, the page stays.
    chosen = makeStockFile(QStringLiteral("lotus"), QStringLiteral("s.wk4"));
    list->setCurrentRow(DBFILE_LOTUS_WK4);
    wizard.next();
    EXPECT_EQ(dialogs.providers.size(), 1);
    EXPECT_EQ(wizard.currentId(), WizardPageType);

    // The type-13 dialog cancelled, and no dialog at all.
    dataLinkConnects = false;
    list->setCurrentRow(DBFILE_OLEDB);
    wizard.next();
    EXPECT_EQ(wizard.currentId(), WizardPageType);
    // Sets chooseFile and nothing else, so type 13 has no dialog to call. The page must then stay
    // as it does after a cancel, rather than call an empty function.
    ConnectionWizardParts bare;
    bare.chooseFile = parts.chooseFile;
    CDatabaseLink other;
    CConnectionWizard plain(other, bare);
    plain.show();
    chooseType(plain, DBFILE_OLEDB);
    EXPECT_EQ(plain.currentId(), WizardPageType);
    EXPECT_EQ(messages.ids(), QList<int>{63005});
    EXPECT_FALSE(
        static_cast<CDbasePage1*>(plain.page(WizardPageType))->AdvancedButton()->isEnabled());

    // A double click presses Next.
    chosen = makeStockFile(QStringLiteral("dbl"), QStringLiteral("s.db"));
    list->setCurrentRow(DBFILE_ACCESS);
    // Emitting the signal avoids mouse positions offscreen. The handler runs before emit returns,
    // so the page can be checked on the next line.
    emit list->itemDoubleClicked(list->currentItem());
    EXPECT_EQ(wizard.currentId(), WizardPageTable);
}

// This wizard works straight on the link it is given; the working copy belongs to the installed
// services. That is why the second half sees the new path and the emptied fields in link itself
// without pressing Finish.
TEST_F(WizardUiTest, SameTypeAndFileKeepTheConnectionAnotherTypeEmptiesIt)
{
    const QString path = makeStockFile(QStringLiteral("same"), QStringLiteral("s.db"));
    ASSERT_TRUE(link.Connect(path, true));
    ASSERT_TRUE(link.OpenTable(QStringLiteral("Stock")));
    link.KeyField = QStringLiteral("Name");
    link.CustomView = QStringLiteral("SELECT Name FROM Stock");
    // Kept to compare identity: a reconnect to the same file could give equal settings but would
    // replace the connection object.
    const DatabaseConnection* connection = link.connection();
    chosen = path;
    {
        // Scoped so that the first wizard is gone before a second one is opened on the same link.
        CConnectionWizard wizard(link, parts);
        wizard.show();
        chooseType(wizard, DBFILE_ACCESS);
        EXPECT_EQ(wizard.currentId(), WizardPageTable);
    }
    EXPECT_EQ(link.connection(), connection);
    EXPECT_EQ(link.KeyField, QStringLiteral("Name"));
    EXPECT_EQ(link.CustomView, QStringLiteral("SELECT Name FROM Stock"));

    // Both the type and the file differ now. KeyField and CustomView name things in the old table,
    // so they must not outlive it.
    chosen = makeTextFile(QStringLiteral("another"), QStringLiteral("t.csv"));
    CConnectionWizard wizard(link, parts);
    wizard.show();
    chooseType(wizard, DBFILE_TEXT);
    EXPECT_EQ(wizard.currentId(), WizardPageText);
    EXPECT_EQ(link.Path, chosen);
    EXPECT_TRUE(link.KeyField.isEmpty());
    EXPECT_TRUE(link.CustomView.isEmpty());
}

TEST_F(WizardUiTest, TheFactoriesPagesAreUsedAndFinishValidatesTheLastPage)
{
    int finished = 0;
    CDatabaseLink* given = nullptr;
    // Makes a factory that notes the link it receives and ties its page to a counter. The counter
    // is captured as a pointer copy because the factory outlives this lambda's parameter.
    auto page = [&](int* count) {
        return [&given, count](CDatabaseLink& l) -> QWizardPage* {
            given = &l;
            struct Page : QWizardPage
            {
                int* count;
                // Refuses the first call and accepts later ones: the counter goes from 0 to 1,
                // which is not above 1, then from 1 to 2, which is.
                bool validatePage() override { return ++*count > 1; }
            };
            auto* p = new Page;
            p->count = count;
            return p;
        };
    };
    int tableNext = 0;
    parts.tablePage = page(&tableNext);
    parts.fieldsPage = page(&finished);
    chosen = makeStockFile(QStringLiteral("fact"), QStringLiteral("s.db"));
    CConnectionWizard wizard(link, parts);
    wizard.show();
    // Checked before any page is turned, so the factories must have run by the time the wizard is
    // shown, and with the caller's link rather than a copy.
    EXPECT_EQ(given, &link);
    chooseType(wizard, DBFILE_ACCESS);
    wizard.next(); // the page refuses once
    EXPECT_EQ(wizard.currentId(), WizardPageTable);
    wizard.next();
    EXPECT_EQ(wizard.currentId(), WizardPageFields);
    wizard.button(QWizard::FinishButton)->click(); // refused: stays open
    EXPECT_TRUE(wizard.isVisible());
    // The second click raises the counter to 2, the page agrees, and the wizard closes as
    // accepted.
    wizard.button(QWizard::FinishButton)->click();
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
}

// The installed services run the wizard modally on a working copy.
TEST_F(WizardUiTest, InstalledServicesRunTheWizardOnACopy)
{
    const QString first = makeStockFile(QStringLiteral("first"), QStringLiteral("s.db"));
    // A starting value that differs from LINK_DATA_SOURCE, so the test can tell that Cancel leaves
    // the link type alone and Finish sets it.
    link.LinkType = LINK_NONE;
    ASSERT_TRUE(link.Connect(first, true));
    ASSERT_TRUE(link.OpenTable(QStringLiteral("Stock")));
    link.KeyField = QStringLiteral("Name");
    InstallConnectionWizard(parts);

    // Taken to a text file, then cancelled: the link is as it was.
    chosen = makeTextFile(QStringLiteral("cancel"), QStringLiteral("t.csv"));
    // Must be queued before the call below, which blocks in a modal loop. The timer fires inside
    // that loop, where the open wizard is the active modal widget.
    QTimer::singleShot(0, [this] {
        auto* wizard = qobject_cast<CConnectionWizard*>(QApplication::activeModalWidget());
        ASSERT_NE(wizard, nullptr);
        chooseType(*wizard, DBFILE_TEXT);
        EXPECT_EQ(wizard->currentId(), WizardPageText);
        // Rejected after the working copy has already moved to the text file, which makes the
        // checks below meaningful: the type, path, table and key must all still be those of the
        // first file.
        wizard->reject();
    });
    EXPECT_FALSE(database_services::link().RunConnectionWizard(link, nullptr));
    EXPECT_EQ(link.FileTypeId(), DBFILE_ACCESS);
    EXPECT_EQ(link.Path, first);
    EXPECT_EQ(link.TableName(), QStringLiteral("Stock"));
    EXPECT_EQ(link.KeyField, QStringLiteral("Name"));
    EXPECT_EQ(link.LinkType, LINK_NONE);
    EXPECT_TRUE(link.IsConnected());

    // Finished on another file: a data source, its path remembered.
    chosen = makeStockFile(QStringLiteral("second"), QStringLiteral("s.db"));
    QTimer::singleShot(0, [this] {
        auto* wizard = qobject_cast<CConnectionWizard*>(QApplication::activeModalWidget());
        ASSERT_NE(wizard, nullptr);
        chooseType(*wizard, DBFILE_ACCESS);
        // From the table page to the field page, where Finish becomes available. These parts
        // supply no page factories, so this run tests the swap and not the pages' contents.
        wizard->next();
        wizard->button(QWizard::FinishButton)->click();
    });
    EXPECT_TRUE(database_services::link().RunConnectionWizard(link, nullptr));
    EXPECT_EQ(link.Path, chosen);
    EXPECT_EQ(link.LinkType, LINK_DATA_SOURCE);
    EXPECT_EQ(theLastDatabasePath, chosen);
    EXPECT_TRUE(link.IsConnected());
}

// The browser page over a real folder.
class DbaseBrowserPageTest : public WizardUiTest
{
protected:
    void SetUp() override
    {
        WizardUiTest::SetUp();
        folder = makeFolder(QStringLiteral("browse"));
        // The sizes sit on the edges of rounding up to whole KB: 0 gives 0KB, 1 and 1024 give 1KB,
        // and 1025 gives 2KB.
        for (const auto& [name, bytes] : std::initializer_list<std::pair<const char*, int>>{
                 {"a.txt", 0}, {"b.csv", 1}, {"c.tab", 1024}, {"d.csv", 1025}, {"e.dbf", 5}})
            writeFile(folder + QLatin1Char('/') + QLatin1String(name), QByteArray(bytes, 'x'));
        writeFile(folder + QStringLiteral("/Data.csv"), "Name\r\nBolt\r\n");
        QDir(folder).mkdir(QStringLiteral("sub"));
        // A folder whose name matches *.csv, used to show that folders go through the filter as
        // well and that they sort apart from files.
        QDir(folder).mkdir(QStringLiteral("old.csv"));
        // The type, the last path and the files must all be in place before initializePage, which
        // takes its pattern and starting folder from them. No wizard surrounds the page here, so
        // the test calls it by hand.
        link.SetFileType(DBFILE_TEXT);
        theLastDatabasePath = folder + QStringLiteral("/a.txt");
        page.initializePage();
    }
    // Reads one column from top to bottom in display order, so a comparison checks the sorting as
    // well as the contents.
    QStringList listed(int column = 0) const
    {
        QStringList out;
        for (int i = 0; i < page.FileList()->topLevelItemCount(); ++i)
            out << page.FileList()->topLevelItem(i)->text(column);
        return out;
    }
    // Enters a filter or folder and presses Next. Such text names no file to connect to, so
    // validatePage must return false even when it is accepted; the result shows in the list and
    // the folder.
    void next(const QString& text)
    {
        page.PathBox()->setText(text);
        EXPECT_FALSE(page.validatePage());
    }

    QString folder;
    // Holds a reference path to the base fixture's link; as a member of the derived class it is
    // destroyed before that link.
    CDbasePage2 page{link};
};

TEST_F(DbaseBrowserPageTest, OpensInTheLastFolderWithTheTypesPattern)
{
    EXPECT_EQ(page.SelectedFolder(), folder);
    EXPECT_EQ(page.Filter(), QString::fromLatin1(theDatabaseFileTypes[DBFILE_TEXT].pattern));
    EXPECT_EQ(page.PathBox()->text(), page.Filter());
    EXPECT_EQ(page.ViewFlags(), 2);

    // A typed filter is kept until the page is activated again.
    next(QStringLiteral("*.tab"));
    EXPECT_EQ(listed(), QStringList{"c.tab"});
    // Shows that reactivation resets the filter: c.tab was listed a moment ago and has to
    // disappear.
    page.initializePage();
    EXPECT_EQ(page.Filter(), QString::fromLatin1(theDatabaseFileTypes[DBFILE_TEXT].pattern));
    EXPECT_FALSE(listed().contains(QStringLiteral("c.tab")));

    page.OnUpOneLevel();
    EXPECT_EQ(page.SelectedFolder(), QFileInfo(folder).absolutePath());
}

TEST_F(DbaseBrowserPageTest, PathBoxFiltersAndFolders)
{
    // Patterns are separated by semicolons. Folders come first, then files by name without regard
    // to case, so d.csv precedes Data.csv because '.' sorts before 'a'. The folder sub matches
    // none of the patterns and is left out.
    next(QStringLiteral("*.txt;*.csv;*.tab"));
    EXPECT_EQ(listed(), (QStringList{"old.csv", "a.txt", "b.csv", "c.tab", "d.csv", "Data.csv"}));
    EXPECT_EQ(page.ViewFlags() & 4, 0);

    // Means everything here, not names with a dot: sub and its like must appear. It also sets bit
    // 4 of the view flags, which the narrower filter above left clear.
    next(QStringLiteral("*.*"));
    EXPECT_EQ(listed(), (QStringList{"old.csv", "sub", "a.txt", "b.csv", "c.tab", "d.csv",
                                     "Data.csv", "e.dbf"}));
    EXPECT_EQ(page.ViewFlags() & 4, 4);

    // A folder part goes there with the pattern; a lone '*' restores the type's.
    page.OnUpOneLevel();
    // The page was moved up a level first, so reaching folder again proves that the folder part of
    // the text was used.
    next(folder + QStringLiteral("/*.dbf"));
    EXPECT_EQ(page.SelectedFolder(), folder);
    EXPECT_EQ(listed(), QStringList{"e.dbf"});
    next(QStringLiteral("*"));
    EXPECT_EQ(page.Filter(), QString::fromLatin1(theDatabaseFileTypes[DBFILE_TEXT].pattern));

    // Selecting a file puts its path into the box.
    next(QStringLiteral("*.csv"));
    // With *.csv the list is old.csv, b.csv, d.csv, Data.csv, so item 1 is the first file after
    // the folder.
    page.FileList()->setCurrentItem(page.FileList()->topLevelItem(1));
    EXPECT_EQ(page.PathBox()->text(), folder + QStringLiteral("/b.csv"));
}

TEST_F(DbaseBrowserPageTest, DetailsAndColumnSort)
{
    next(QStringLiteral("*.*"));
    page.OnDetails();
    // The flags were 2 at the start; OnDetails adds 1 and the *.* filter adds 4.
    EXPECT_EQ(page.ViewFlags(), 3 | 4);
    EXPECT_FALSE(page.FileList()->isColumnHidden(3));
    // The same column is clicked twice: the sort mode ends as column 1 with 4 added, which is the
    // descending order.
    page.OnColumnClickFileList(1);
    page.OnColumnClickFileList(1);
    EXPECT_EQ(page.SortMode(), 1 | 4);
    // Descending by size, folders after the files.
    const QStringList names = listed();
    EXPECT_EQ(names.mid(0, 2), (QStringList{"d.csv", "c.tab"}));
    EXPECT_TRUE(names.mid(6).contains(QStringLiteral("sub")));
    EXPECT_TRUE(names.mid(6).contains(QStringLiteral("old.csv")));
    const QStringList sizes = listed(1);
    EXPECT_EQ(sizes.mid(0, 2), (QStringList{"2KB", "1KB"}));
    EXPECT_EQ(sizes.at(names.indexOf(QStringLiteral("b.csv"))), QStringLiteral("1KB"));
    EXPECT_EQ(sizes.at(names.indexOf(QStringLiteral("a.txt"))), QStringLiteral("0KB"));
    EXPECT_TRUE(sizes.at(names.indexOf(QStringLiteral("sub"))).isEmpty());
    EXPECT_FALSE(listed(3).at(0).isEmpty());
    page.OnList();
    EXPECT_TRUE(page.FileList()->isColumnHidden(1));
}

TEST_F(DbaseBrowserPageTest, ARemovableMediumShowsNoModifiedTime)
{
    // Installed before the list is refilled, and true for sub alone. The folder old.csv keeps its
    // time, so the blank comes from this check and not from the entry being a folder.
    page.SetRemovableCheck([this](const QString& path) { return path == folder + "/sub"; });
    next(QStringLiteral("*.*"));
    page.OnDetails();
    const QStringList names = listed();
    const QStringList modified = listed(3);
    EXPECT_TRUE(modified.at(names.indexOf(QStringLiteral("sub"))).isEmpty());
    EXPECT_FALSE(modified.at(names.indexOf(QStringLiteral("old.csv"))).isEmpty());
    EXPECT_FALSE(modified.at(names.indexOf(QStringLiteral("a.txt"))).isEmpty());
}

TEST_F(DbaseBrowserPageTest, NextConnectsToABareNameInTheSelectedFolder)
{
    // Surrounding blanks are dropped before the name is joined to the selected folder, so this
    // connects to Data.csv there.
    page.PathBox()->setText(QStringLiteral("  Data.csv "));
    EXPECT_TRUE(page.validatePage());
    EXPECT_EQ(link.Path, folder + QStringLiteral("/Data.csv"));
    EXPECT_FALSE(link.TableName().isEmpty());

    // A name that is not there: the link reports it, the page stays.
    page.PathBox()->setText(QStringLiteral("data.CSV"));
    EXPECT_FALSE(page.validatePage());
    EXPECT_EQ(page.PathBox()->text(), QStringLiteral("data.CSV"));
}

class DbasePropertiesTest : public WizardUiTest
{
protected:
    void SetUp() override
    {
        WizardUiTest::SetUp();
        link.LinkType = LINK_DATA_SOURCE;
        // Writes into the link at once and reports OK. It makes the change visible even when the
        // properties dialog around it is cancelled.
        parts.sqlFormat = [](CDatabaseLink& l, QWidget*) {
            l.SqlFormat.wildcard = '*';
            return true;
        };
    }
};

TEST_F(DbasePropertiesTest, ShowsTheLinkAndStoresOnlyKeyAndCopyFlag)
{
    const QString path = makeStockFile(QStringLiteral("props"), QStringLiteral("s.db"));
    ASSERT_TRUE(link.Connect(path, true));
    ASSERT_TRUE(link.OpenTable(QStringLiteral("Stock")));
    // Lower case on purpose: the dialog must match it to the field Name regardless of case, and
    // Cancel must leave this spelling as it is.
    link.KeyField = QStringLiteral("name");
    {
        CDbaseProperties dialog(link, parts);
        EXPECT_EQ(dialog.FileBox()->text(), path);
        EXPECT_TRUE(dialog.FileBox()->isReadOnly());
        EXPECT_EQ(dialog.TypeText()->text(),
                  QString::fromLatin1(theDatabaseFileTypes[DBFILE_ACCESS].label));
        EXPECT_EQ(dialog.ViewText()->text(), QStringLiteral("Stock"));
        EXPECT_EQ(dialog.KeyList()->currentText(), QStringLiteral("Name"));
        EXPECT_FALSE(dialog.TextSchema()->isEnabled());
        // The key and the copy flag are changed and then rejected, while the Advanced click
        // between them has already run sqlFormat on the link. The checks after the block separate
        // the two kinds of change.
        dialog.KeyList()->setCurrentText(QStringLiteral("Qty"));
        dialog.CopyQuantityBox()->setChecked(true);
        dialog.AdvancedButton()->click();
        dialog.reject();
    }
    // Cancelled: only the SQL format's own OK stays.
    EXPECT_EQ(link.KeyField, QStringLiteral("name"));
    EXPECT_EQ(link.FirstFieldIsCopyQty, 0);
    EXPECT_EQ(link.SqlFormat.wildcard, '*');

    // A fresh dialog starts from the link again, so the rejected choices have to be made once more
    // before accept can store them.
    CDbaseProperties dialog(link, parts);
    dialog.KeyList()->setCurrentText(QStringLiteral("Qty"));
    dialog.CopyQuantityBox()->setChecked(true);
    dialog.accept();
    EXPECT_EQ(link.KeyField, QStringLiteral("Qty"));
    EXPECT_EQ(link.FirstFieldIsCopyQty, 1);
    EXPECT_EQ(link.TableName(), QStringLiteral("Stock"));
}

TEST_F(DbasePropertiesTest, ATextLinksSchemaIsShownDisabled)
{
    const QString path = makeTextFile(QStringLiteral("propt"), QStringLiteral("t.csv"));
    link.SetFileType(DBFILE_TEXT);
    ASSERT_TRUE(ConnectWizardFile(link, path));
    struct Case
    {
        char delimiter;
        int radio;
        const char* other;
    } cases[] = {{'\t', 0, ""}, {';', 1, ""}, {',', 2, ""}, {' ', 3, ""}, {'|', 4, "|"}};
    for (const Case& c : cases) {
        // Set directly on the connected link. The dialog is built anew in each pass because it has
        // to pick these values up as it is constructed.
        link.TextDelimiter = c.delimiter;
        link.TextCharSet = 1;
        link.TextHeader = 1;
        CDbaseProperties dialog(link, parts);
        EXPECT_TRUE(dialog.ViewText()->text().isEmpty());
        EXPECT_TRUE(dialog.DelimiterRadio(c.radio)->isChecked()) << c.radio;
        EXPECT_EQ(dialog.OtherBox()->text(), QLatin1String(c.other));
        EXPECT_EQ(dialog.FileTypeCombo()->currentText(), QStringLiteral("DOS (ASCII)"));
        EXPECT_TRUE(dialog.HeaderBox()->isChecked());
        // The radio is checked and yet disabled: the schema can be read here but not changed.
        EXPECT_FALSE(dialog.DelimiterRadio(c.radio)->isEnabled());
        EXPECT_FALSE(dialog.HeaderBox()->isEnabled());
    }

    // The installed services open it; OK reports true.
    InstallConnectionWizard(parts);
    // Queued first because ShowProperties blocks until the dialog closes.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CDbaseProperties*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->accept();
    });
    EXPECT_TRUE(database_services::link().ShowProperties(link, nullptr));
}

// The whole wizard with the program's own pages, run through the installed
// services on a working copy that Finish swaps in.
class StandardWizardTest : public WizardUiTest
{
protected:
    void SetUp() override
    {
        WizardUiTest::SetUp();
        ConnectionWizardParts standard = StandardConnectionWizardParts();
        // The real pages are kept and just the file dialog is replaced; a real one would wait for
        // a user.
        standard.chooseFile = parts.chooseFile;
        InstallConnectionWizard(standard);
    }
    // Runs the wizard on link, drive working on the open wizard; a wizard
    // still open after it (a failed check) is cancelled.
    bool run(const std::function<void(CConnectionWizard&)>& drive)
    {
        // Copies drive into the timer's lambda, so the callable does not depend on the caller's
        // temporary. The timer fires within the modal loop that the return line starts.
        QTimer::singleShot(0, [drive] {
            auto* wizard = qobject_cast<CConnectionWizard*>(QApplication::activeModalWidget());
            ASSERT_NE(wizard, nullptr);
            drive(*wizard);
            // A failed ASSERT in drive returns from drive alone, so control still arrives here and
            // the modal loop can be ended.
            if (wizard->isVisible())
                wizard->reject();
        });
        return database_services::link().RunConnectionWizard(link, nullptr);
    }
};

TEST_F(StandardWizardTest, TextFileThroughFormatAndFieldPages)
{
    // Gives the link something to lose: during the run the test checks that it still points at
    // this file and its table.
    const QString before = makeStockFile(QStringLiteral("before"), QStringLiteral("s.db"));
    ASSERT_TRUE(link.Connect(before, true));
    ASSERT_TRUE(link.OpenTable(QStringLiteral("Stock")));
    const QString folder = makeFolder(QStringLiteral("text"));
    chosen = folder + QStringLiteral("/parts.csv");
    // Semicolons rather than commas, so the format page has to look at the contents to propose the
    // right delimiter.
    writeFile(chosen, "Code;Label;Qty\r\nA1;Bolt;5\r\nA2;Nut;7\r\n");

    const bool finished = run([this, before](CConnectionWizard& wizard) {
        chooseType(wizard, DBFILE_TEXT);
        auto* format = qobject_cast<CDbasePage4*>(wizard.currentPage());
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(wizard.currentId(), WizardPageText);
        // No section for the file: the page proposes the delimiter it finds.
        EXPECT_TRUE(format->DelimiterButton(CDbasePage4::Semicolon)->isChecked());
        // Makes the first line name the fields; the field page then offers Label instead of
        // treating that line as data.
        format->HeaderBox()->setChecked(true);
        wizard.next();
        auto* fields = qobject_cast<CDbasePage5*>(wizard.currentPage());
        ASSERT_NE(fields, nullptr);
        ASSERT_EQ(fields->FieldList()->topLevelItemCount(), 3);
        EXPECT_TRUE(fields->NameBox()->isVisible());
        // Rows count from 0, so this is Label, the column that SCHEMA.INI calls Col2. The click
        // also makes it the key field, and the key must follow the rename to Part Name.
        fields->OnClickFieldList(1);
        EXPECT_EQ(fields->NameBox()->text(), QStringLiteral("Label"));
        fields->NameBox()->setText(QStringLiteral("Part Name"));
        // Called by hand because offscreen focus changes are not dependable; this is the step that
        // takes over the edited name.
        fields->OnKillFocusName();
        // Until Finish the link is untouched.
        EXPECT_EQ(link.Path, before);
        EXPECT_EQ(link.TableName(), QStringLiteral("Stock"));
        wizard.button(QWizard::FinishButton)->click();
        EXPECT_FALSE(wizard.isVisible());
    });
    ASSERT_TRUE(finished);
    EXPECT_EQ(link.Path, chosen);
    EXPECT_EQ(link.FileTypeId(), DBFILE_TEXT);
    EXPECT_EQ(link.LinkType, LINK_DATA_SOURCE);
    EXPECT_EQ(theLastDatabasePath, chosen);
    EXPECT_EQ(link.KeyField, QStringLiteral("Part Name"));
    const QByteArray schema = testing_support::readFile(folder + QStringLiteral("/SCHEMA.INI"));
    EXPECT_TRUE(schema.contains("[parts.csv]")) << schema.constData();
    EXPECT_TRUE(schema.contains("ColNameHeader=True")) << schema.constData();
    EXPECT_TRUE(schema.contains("Format=Delimited(;)")) << schema.constData();
    EXPECT_TRUE(schema.contains("Col2=\"Part Name\" Text")) << schema.constData();
    // The swapped-in link reads the file with that schema.
    ASSERT_TRUE(link.IsConnected());
    // Two data rows, with the header not counted. Bolt is first both in the file and by the key
    // Part Name, so the value read next does not depend on which order applies.
    EXPECT_EQ(link.Requery(), 2);
    EXPECT_EQ(link.FieldNames(), (QStringList{"Code", "Part Name", "Qty"}));
    EXPECT_EQ(link.GetFieldValue(QStringLiteral("Part Name")), QStringLiteral("Bolt"));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
    EXPECT_TRUE(messages.empty());
}

TEST_F(StandardWizardTest, SqliteFileThroughTableAndFieldPages)
{
    chosen = makeStockFile(QStringLiteral("sqlite"), QStringLiteral("s.db"));
    const bool finished = run([this](CConnectionWizard& wizard) {
        chooseType(wizard, DBFILE_ACCESS);
        auto* tables = qobject_cast<CDbasePage3*>(wizard.currentPage());
        ASSERT_NE(tables, nullptr);
        EXPECT_FALSE(tables->HeaderBox()->isVisible());
        // Looked up by name because the file also holds the table Other, and the order of the list
        // is not what this test is about.
        const auto stock =
            tables->TableList()->findItems(QStringLiteral("Stock"), Qt::MatchExactly);
        ASSERT_EQ(stock.size(), 1);
        tables->TableList()->setCurrentItem(stock.front());
        wizard.next();
        auto* fields = qobject_cast<CDbasePage5*>(wizard.currentPage());
        ASSERT_NE(fields, nullptr);
        ASSERT_EQ(fields->FieldList()->topLevelItemCount(), 3);
        // Hidden here, whereas the text run shows it: columns can be renamed for a text file but
        // not for a database table.
        EXPECT_FALSE(fields->NameBox()->isVisible());
        // Row 2 is Qty, which must come back as the link's key field after Finish.
        fields->OnClickFieldList(2);
        wizard.button(QWizard::FinishButton)->click();
    });
    ASSERT_TRUE(finished);
    EXPECT_EQ(link.Path, chosen);
    EXPECT_EQ(link.LinkType, LINK_DATA_SOURCE);
    EXPECT_EQ(theLastDatabasePath, chosen);
    EXPECT_EQ(link.TableName(), QStringLiteral("Stock"));
    EXPECT_EQ(link.KeyField, QStringLiteral("Qty"));
    ASSERT_TRUE(link.IsConnected());
    EXPECT_EQ(link.Requery(), 1);
    EXPECT_EQ(link.GetFieldValue(QStringLiteral("Name")), QStringLiteral("Bolt"));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
    EXPECT_TRUE(messages.empty());
}

// The column types SCHEMA.INI declares survive the wizard: page 156 shows
// them, Finish writes them back as declared, the code keeps its leading
// zeros. Cancel at any page leaves SCHEMA.INI byte for byte.
TEST_F(StandardWizardTest, DeclaredColumnTypesSurviveAndCancelLeavesSchemaIni)
{
    const QString folder = makeFolder(QStringLiteral("declared"));
    chosen = folder + QStringLiteral("/items.csv");
    // The code 00123 would lose its zeros if it were read as a number, and the two accent bytes
    // would turn into two characters if UTF-8 were ignored.
    writeFile(chosen, "Name,Code,Qty,Born\r\nCr\xC3\xA8me,00123,5,2020-01-02\r\n"
                      "Nut,00007,12,2021-03-04\r\n");
    const QString schema = folder + QStringLiteral("/SCHEMA.INI");
    // Holds details a rewrite could easily drop: another file's section, MaxScanRows, a numeric
    // character set and a column width. Comparing the whole file covers them all.
    const QByteArray declared =
        "[other.csv]\r\nFormat=TabDelimited\r\n\r\n[items.csv]\r\nColNameHeader=True\r\n"
        "Format=CSVDelimited\r\nMaxScanRows=25\r\nCharacterSet=65001\r\n"
        "Col1=\"Name\" Text Width 40\r\nCol2=\"Code\" Text\r\nCol3=\"Qty\" Long\r\n"
        "Col4=\"Born\" DateTime\r\n";
    writeFile(schema, declared);

    // Cancelled on the type page, the format page and the field page.
    for (int stop = 0; stop < 3; ++stop) {
        EXPECT_FALSE(run([this, stop](CConnectionWizard& wizard) {
            if (stop == 0)
                return;
            chooseType(wizard, DBFILE_TEXT);
            ASSERT_EQ(wizard.currentId(), WizardPageText);
            if (stop == 2) {
                wizard.next();
                ASSERT_EQ(wizard.currentId(), WizardPageFields);
            }
        })) << stop;
        EXPECT_EQ(testing_support::readFile(schema), declared) << stop;
    }

    QStringList types;
    QString shownSet;
    // Capturing by reference works because run returns only after the modal loop has ended, while
    // these locals are still alive.
    ASSERT_TRUE(run([&](CConnectionWizard& wizard) {
        chooseType(wizard, DBFILE_TEXT);
        auto* format = qobject_cast<CDbasePage4*>(wizard.currentPage());
        ASSERT_NE(format, nullptr);
        shownSet = format->FileTypeBox()->currentText();
        wizard.next();
        auto* fields = qobject_cast<CDbasePage5*>(wizard.currentPage());
        ASSERT_NE(fields, nullptr);
        for (int i = 0; i < fields->FieldList()->topLevelItemCount(); ++i)
            types << fields->FieldList()->topLevelItem(i)->text(0) + QLatin1Char(' ') +
                         fields->FieldList()->topLevelItem(i)->text(1);
        // Picks Code as the key, which the order of the values below depends on.
        fields->OnClickFieldList(1);
        wizard.button(QWizard::FinishButton)->click();
    }));
    EXPECT_EQ(shownSet, QStringLiteral("Unicode (UTF-8)"));
    EXPECT_EQ(types, (QStringList{"Name Text", "Code Text", "Qty Long", "Born DateTime"}));
    // The same comparison as after Cancel, but now Finish has run: accepting the page without
    // edits must reproduce the file exactly.
    EXPECT_EQ(testing_support::readFile(schema), declared);
    ASSERT_TRUE(link.IsConnected());
    EXPECT_EQ(link.Requery(), 2);
    // Ordered by the key field chosen, Code.
    EXPECT_EQ(link.ValueEntries(QStringLiteral("Code")), (QStringList{"00007", "00123"}));
    EXPECT_EQ(link.ValueEntries(QStringLiteral("Name")),
              (QStringList{"Nut", QStringLiteral("Cr\u00E8me")}));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

// A UTF-8 file without a declared set shows the detected choice; a section
// that declares ANSI keeps it.
TEST_F(StandardWizardTest, TheFormatPageShowsTheDetectedCharacterSet)
{
    const QString folder = makeFolder(QStringLiteral("detect"));
    struct Case
    {
        QByteArray bytes;
        QByteArray schema;
        const char* shown;
    };
    // In order: valid UTF-8, a byte order mark before plain ASCII, and a lone E8 that is not valid
    // UTF-8 and so counts as ANSI. The fourth has the bytes of the first, but its declared ANSI
    // wins over detection. The fifth declares OEM, shown as DOS (ASCII).
    const Case cases[] = {
        {"Name\r\nCr\xC3\xA8me\r\n", "", "Unicode (UTF-8)"},
        {"\xEF\xBB\xBFName\r\nBolt\r\n", "", "Unicode (UTF-8)"},
        {"Name\r\nCr\xE8me\r\n", "", "Windows (ANSI)"},
        {"Name\r\nCr\xC3\xA8me\r\n",
         "[t.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\nCharacterSet=ANSI\r\n",
         "Windows (ANSI)"},
        {"Name\r\nM\x81ller\r\n",
         "[t.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\nCharacterSet=OEM\r\n",
         "DOS (ASCII)"},
    };
    for (const Case& c : cases) {
        chosen = folder + QStringLiteral("/t.csv");
        writeFile(chosen, c.bytes);
        // All cases reuse t.csv in one folder, so a section left from an earlier case would
        // override the detection being tested.
        QFile::remove(folder + QStringLiteral("/SCHEMA.INI"));
        if (!c.schema.isEmpty())
            writeFile(folder + QStringLiteral("/SCHEMA.INI"), c.schema);
        // The type and path repeat in every pass, and an open link with the same type and file
        // would keep its connection. Closing it and resetting the set gives each case the same
        // start.
        link.Close();
        link.TextCharSet = TEXT_CHARSET_ANSI;
        QString shown;
        // The drive leaves the wizard on the format page, so run cancels it; the result is of no
        // interest, just the text captured on the way.
        run([&](CConnectionWizard& wizard) {
            chooseType(wizard, DBFILE_TEXT);
            auto* format = qobject_cast<CDbasePage4*>(wizard.currentPage());
            ASSERT_NE(format, nullptr);
            shown = format->FileTypeBox()->currentText();
        });
        EXPECT_EQ(shown, QLatin1String(c.shown)) << c.bytes.toStdString();
    }
}
