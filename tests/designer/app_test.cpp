// The designer's application object: start-up and exit, splash and Getting
// Started, the label properties dialog (the shell's own parts are in tests/app/).
#include "app_fixture.h"

#include "app/preferences.h"
#include "app/splash.h"
#include "app/welcome_dlg.h"
#include "barcode/matrix/databar_select_dlg.h"
#include "barcode/matrix/gs1_databar.h"
#include "database/database_dialogs.h"
#include "database/database_dialogs_ui.h"
#include "database/statement_list.h"
#include "designer/design_view.h"
#include "designer/label_properties_dlg.h"
#include "designer/main_frame.h"
#include "document/command_print.h"
#include "document/sign_data.h"
#include "model/box.h"
#include "model/element.h"
#include "model/element_kinds.h"
#include "model/element_list.h"
#include "model/element_record.h"
#include "model/globals.h"
#include "model/undo.h"
#include "platform/admin_store.h"
#include "platform/archive.h"
#include "platform/data_locations.h"
#include "platform/message_ids.h"
#include "platform/profile.h"
#include "printing/paper.h"
#include "printing/print_dialogs.h"
#include "printing/printer.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDateTime>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPicture>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

using app_testing::AppFixture;
using app_testing::waitFor;
using testing_support::fixture;
using testing_support::homeFolder;
using testing_support::makeFolder;
using testing_support::writeFile;

namespace {

QString labelFixture(const QString& name)
{
    return fixture(QStringLiteral("labels/") + name);
}

// The path of the settings file. Tests open a Profile of their own on it, so they check what
// reached the disk and not what the application holds in memory.
QString programStore()
{
    return platform::Profile::programFile(QStringLiteral("Tavelle"));
}

// Every file below the program's settings and data folders with its size and
// time, to tell whether anything was written.
QStringList snapshotOfWrittenFiles()
{
    QStringList out;
    // The two roots are read from the environment at each call. A root without the folder adds no
    // entries, so an empty list is a valid snapshot.
    for (const QString& root : {QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")),
                                QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"))}) {
        QDirIterator it(root + QStringLiteral("/Brennock"), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            // The time is part of the entry because a file rewritten with the same content keeps
            // its size. Without it such a write would go unnoticed.
            out << QStringLiteral("%1 %2 %3")
                       .arg(info.filePath())
                       .arg(info.size())
                       .arg(info.lastModified().toMSecsSinceEpoch());
        }
    }
    // QDirIterator promises no order. Sorted, two snapshots of unchanged folders are equal as
    // lists and can be compared with ==.
    out.sort();
    return out;
}

} // namespace

// --- Start-up and exit --------------------------------------------------------------------

class AppStartTest : public AppFixture
{
protected:
    // The splash picture and the welcome runner are set on the class and not on an object, so they
    // outlive the test that set them. Both are cleared here, or the next test would start with
    // them.
    void TearDown() override
    {
        CSplashScreen::SetPictureFile(QString());
        CSplashScreen::SetWelcomeRunner(nullptr);
        AppFixture::TearDown();
    }

    // A splash picture for the tests that want one.
    QString makeSplash()
    {
        // Writes a small picture and makes it the splash picture for the next start. Call it
        // before InitInstance; TearDown clears the setting again.
        const QString path = makeFolder(QStringLiteral("splash")) + QStringLiteral("/Splash.dib");
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        // The format is named because the suffix is .dib; the image is still written as a BMP.
        EXPECT_TRUE(image.save(path, "BMP"));
        CSplashScreen::SetPictureFile(path);
        return path;
    }
};

TEST_F(AppStartTest, StartsWithANewLabelInTheMainWindow)
{
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
    ASSERT_NE(theApp.MainFrame(), nullptr);
    EXPECT_TRUE(app_testing::mainFrame()->isVisible());
    EXPECT_EQ(theApp.m_bInitialised, 1);
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Tavelle"));
    EXPECT_EQ(theApp.Document()->GetPathName(), QString());
    // The [*] is Qt's place for the modified mark. windowTitle() returns it as it was set, whether
    // or not the mark is shown.
    EXPECT_EQ(app_testing::mainFrame()->windowTitle(), QStringLiteral("Untitled[*] - Tavelle"));
    EXPECT_EQ(theClipboardFormat, QStringLiteral("application/x-brennock-qdx"));
    EXPECT_TRUE(app_testing::mainFrame()->acceptDrops());
    ASSERT_NE(thePaper.CurrentStock(), nullptr);
    EXPECT_EQ(theApp.GetDataFilePath(QStringLiteral(".sns")),
              platform::DataLocations::userFile(QStringLiteral("Tavelle.sns")));
    EXPECT_EQ(theApp.GetProgramFolder(true), platform::DataLocations::factoryFolder());
    EXPECT_FALSE(theApp.GetProgramFolder(false).endsWith(QLatin1Char('/')));
    // The text after << is evaluated only when the check fails, so first() is not called on an
    // empty list.
    EXPECT_TRUE(capture->empty()) << capture->messages.first().text.toStdString();
}

// No print queue at all: the designer starts on the built-in PDF printer
// without a message.
TEST_F(AppStartTest, WithNoPrintQueueStartsOnTheBuiltInPdfPrinterWithoutAMessage)
{
    // The program's printer forgets the printer of earlier tests now and
    // the PDF printer when the test ends, which gives the queue back.
    struct NoQueue
    {
        platform::FakePrintBackend* fake;
        explicit NoQueue(platform::FakePrintBackend* f) : fake(f)
        {
            fake->removePrinter(QStringLiteral("Fake"));
            thePrinter.CopySettingsFrom(CPrinter());
        }
        // A destructor does this because it also runs when an ASSERT leaves the test early. The
        // queue "Fake" is then there again, and the default, for the tests that follow.
        ~NoQueue()
        {
            fake->addPrinter(platform::FakePrintBackend::makePrinter(QStringLiteral("Fake")));
            fake->setDefaultPrinter(QStringLiteral("Fake"));
            thePrinter.CopySettingsFrom(CPrinter());
        }
    } noQueue(fake);
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
    ASSERT_NE(theApp.MainFrame(), nullptr);
    EXPECT_TRUE(thePrinter.IsBuiltInPdf());
    EXPECT_EQ(thePrinter.PixelsPerInchX(), 600);
    EXPECT_TRUE(capture->empty()) << capture->messages.first().text.toStdString();
}

TEST_F(AppStartTest, OpensTheLabelNamedOnTheCommandLine)
{
    // No -nosplash is needed here: a start that opens a file shows no splash.
    const QString sample = platform::DataLocations::factoryFile(QStringLiteral("Sample.lab"));
    ASSERT_TRUE(theApp.InitInstance({sample}));
    // Canonical paths are compared so that a symbolic link or a different spelling of the same
    // folder does not count as a difference.
    EXPECT_EQ(QFileInfo(theApp.Document()->GetPathName()).canonicalFilePath(),
              QFileInfo(sample).canonicalFilePath());
    EXPECT_EQ(app_testing::mainFrame()->windowTitle(), QStringLiteral("Sample.lab[*] - Tavelle"));
    EXPECT_FALSE(theApp.RecentFiles().isEmpty());
}

TEST_F(AppStartTest, ALabelThatCannotBeOpenedGivesANewOne)
{
    // A label that fails to open does not fail the start: InitInstance still returns true, and the
    // user gets a message and an untitled label.
    ASSERT_TRUE(theApp.InitInstance({homeFolder() + QStringLiteral("/missing.lab")}));
    EXPECT_TRUE(theApp.Document()->GetPathName().isEmpty());
    EXPECT_TRUE(app_testing::mainFrame()->isVisible());
    EXPECT_FALSE(capture->empty()); // why it could not be opened
}

// Three starts in one test, with an ExitInstance between them: with the flag, without it, and with
// a name that merely looks like the flag.
TEST_F(AppStartTest, NoSplashFlagSuppressesTheSplash)
{
    makeSplash();
    // Stands in for the Getting Started dialog, which would otherwise wait for a user. It leaves
    // the "show again" choice on and answers as if a new label had been chosen.
    CSplashScreen::SetWelcomeRunner([](QWidget*, bool* again) {
        *again = true;
        return int(CWelcomeDlg::IdNewLabel);
    });
    // Written in capitals to check that the case of the flag does not matter.
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-NOSPLASH")}));
    EXPECT_EQ(theSplashScreen, nullptr);
    theApp.ExitInstance();

    ASSERT_TRUE(theApp.InitInstance({}));
    ASSERT_NE(theSplashScreen, nullptr);
    // A key press closes it and goes no further.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // The key is sent to the main window and not to the splash, so this also checks that the
    // splash notices keys meant for other windows.
    QApplication::sendEvent(app_testing::mainFrame(), &key);
    EXPECT_EQ(theSplashScreen, nullptr);
    theApp.ExitInstance();

    // A bare "nosplash" is a label to open, and opening a file shows no splash.
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("nosplash")}));
    // Without a leading dash or slash the word is taken as a file name. m_bShowSplash stays true,
    // so it is the file name, not the flag, that keeps the splash away below.
    EXPECT_EQ(theApp.CommandLine().m_strFileName, QStringLiteral("nosplash"));
    EXPECT_TRUE(theApp.CommandLine().m_bShowSplash);
    EXPECT_EQ(theSplashScreen, nullptr);
}

TEST_F(AppStartTest, WithoutASplashPictureThereIsNoGettingStarted)
{
    CSplashScreen::SetPictureFile(homeFolder() + QStringLiteral("/no/Splash.dib"));
    int asked = 0;
    // The runner is a lambda without captures, which can reach only static variables. The pointer
    // is assigned in a statement of its own because a static initialiser runs just once, while
    // asked is new each time the test runs.
    static int* counter = nullptr;
    counter = &asked;
    CSplashScreen::SetWelcomeRunner([](QWidget*, bool* again) {
        ++*counter;
        *again = true;
        return int(CWelcomeDlg::IdNewLabel);
    });
    ASSERT_TRUE(theApp.InitInstance({}));
    EXPECT_EQ(theSplashScreen, nullptr);
    // Gives a dialog that was merely queued during start-up the chance to appear before the count
    // is checked.
    QApplication::processEvents();
    EXPECT_EQ(asked, 0);
}

TEST_F(AppStartTest, ClosingTheSplashWritesTheWelcomeChoiceAtOnce)
{
    makeSplash();
    // Starts from 1, so that the 0 found later can only come from the runner's answer.
    thePreferences.Settings.WelcomeDialog = 1;
    CSplashScreen::SetWelcomeRunner([](QWidget*, bool* again) {
        *again = false; // "Show this screen at startup" cleared
        // The dialog is dismissed, not accepted. The choice about showing it again must be kept
        // all the same.
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(theApp.InitInstance({}));
    ASSERT_NE(theSplashScreen, nullptr);
    CSplashScreen::HideSplashScreen();
    EXPECT_EQ(theSplashScreen, nullptr);
    EXPECT_EQ(thePreferences.Settings.WelcomeDialog, 0);
    // Written before the program ends.
    platform::Profile written(programStore());
    // The fallback 7 is a value the program would not store here. If the entry were missing the
    // result would be 7 and the check would fail, whereas a fallback of 0 would hide it.
    EXPECT_EQ(written.readDword(QStringLiteral("Settings"), QStringLiteral("WelcomeDialog"), 7),
              0u);
    // A message during start-up closes the splash first.
    theApp.ExitInstance();
    // The second start has the welcome choice off and still shows the splash, so the splash itself
    // does not depend on that setting.
    thePreferences.Settings.WelcomeDialog = 0;
    ASSERT_TRUE(theApp.InitInstance({}));
    ASSERT_NE(theSplashScreen, nullptr);
    platform::ShowMessage(msg::kUntitled);
    EXPECT_EQ(theSplashScreen, nullptr);
    // The preferences are global; the choice is turned on again for later tests.
    thePreferences.Settings.WelcomeDialog = 1;
}

TEST_F(AppStartTest, CancelledLogOnWritesNothingAtExit)
{
    {
        // With the access flag set and one user who has a password, the start asks for a log-on.
        // The store is synced and goes out of scope before InitInstance, so the start finds it on
        // disk.
        platform::AdminStore store;
        store.setAccessFlag(1);
        platform::AdminUser manager;
        manager.name = QStringLiteral("manager");
        manager.setPassword(QStringLiteral("secret"));
        manager.access = 0;
        store.setUsers({manager});
        ASSERT_TRUE(store.sync());
    }
    // Taken after the admin store was written, since that file would otherwise show up as a
    // change.
    const QStringList before = snapshotOfWrittenFiles();
    // Must be arranged first: InitInstance does not return while the log-on dialog is open, so
    // nothing after that call could close it.
    app_testing::rejectNextModal();
    EXPECT_FALSE(theApp.InitInstance({QStringLiteral("-nosplash")}));
    EXPECT_EQ(theApp.MainFrame(), nullptr);
    EXPECT_EQ(theApp.m_bInitialised, 0);
    // ExitInstance is called even though the start failed, because that is where the stores are
    // written back. After a refused log-on it must leave them alone.
    EXPECT_EQ(theApp.ExitInstance(), 0);
    EXPECT_EQ(snapshotOfWrittenFiles(), before);
    {
        // Turns the log-on off again and removes the user; otherwise the next test that starts the
        // application would be asked to log on.
        platform::AdminStore store;
        store.setAccessFlag(0);
        store.setUsers({});
        ASSERT_TRUE(store.sync());
    }
}

TEST_F(AppStartTest, ExitWritesTheStoresBack)
{
    // With the old file gone, every value read back below was written during this run.
    QFile::remove(programStore());
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
    QStringList order;
    // Each store's save function is replaced by one that only notes the file name, which shows the
    // order in which ExitInstance saves them.
    for (const QString& ext : CPlakor::StoreOrder())
        theApp.SetStore(ext, {},
                        [&order](const QString& path) { order << QFileInfo(path).fileName(); });
    theLastTemplatePath = QStringLiteral("/labels/here/");
    EXPECT_EQ(theApp.ExitInstance(), 0);
    // The functions installed above hold a reference to the local list order. They are taken out
    // before it goes out of scope, or a later exit would write to a dead object.
    for (const QString& ext : CPlakor::StoreOrder())
        theApp.SetStore(ext, {}, {});
    EXPECT_EQ(order, (QStringList{"Tavelle.sns", "Tavelle.mss", "Tavelle.flf", "Tavelle.vlf",
                                  "Tavelle.cbs"}));
    platform::Profile written(programStore());
    EXPECT_EQ(written.readString(QStringLiteral("paths"), QStringLiteral("LastTemplate")),
              QStringLiteral("/labels/here/"));
    EXPECT_FALSE(
        written.readString(QStringLiteral("paper"), QStringLiteral("LastPaper")).isEmpty());
    // Reading with the fallback 9 tells a stored 1 from an entry that was never written.
    EXPECT_EQ(written.readDword(QStringLiteral("GeneralPreferences"), QStringLiteral("Shadow"), 9),
              1u);
}

TEST_F(AppStartTest, NamedFiltersAndViewsLoadAtStartAndSaveAtExit)
{
    const QString filters = platform::DataLocations::userFile(QStringLiteral("Tavelle.flf"));
    const QString views = platform::DataLocations::userFile(QStringLiteral("Tavelle.vlf"));
    // Both files have to be in place before InitInstance, which is when the lists are loaded.
    writeFile(filters, testing_support::readFixture(QStringLiteral("statement_lists/big.flf")));
    const QByteArray viewBytes =
        testing_support::readFixture(QStringLiteral("statement_lists/two.vlf"));
    writeFile(views, viewBytes);
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
    CFilterList& filterList = database_services::filterList();
    EXPECT_EQ(filterList.Names(), QStringList{QStringLiteral("Big")});
    EXPECT_EQ(database_services::viewList().GetCount(), 2);
    // Only the filter list is changed. At exit its file must be rewritten with both names, while
    // the view list's file must keep its exact bytes.
    filterList.SetAt(QStringLiteral("Small"), QStringLiteral("[Qty] < 3"));
    EXPECT_EQ(theApp.ExitInstance(), 0);
    // The saved file is loaded into a separate list, since the shared one would contain "Small"
    // even if nothing had been saved.
    CFilterList written;
    ASSERT_TRUE(written.Load(filters));
    EXPECT_EQ(written.Names(), (QStringList{QStringLiteral("Big"), QStringLiteral("Small")}));
    // Views nobody changed leave their file alone.
    EXPECT_EQ(testing_support::readFile(views), viewBytes);
    // The lists are shared by the whole program and outlast ExitInstance, so they are emptied here
    // along with removing their files.
    filterList.RemoveAll();
    database_services::viewList().RemoveAll();
    QFile::remove(filters);
    QFile::remove(views);
}

TEST_F(AppStartTest, TheLastPaperComesFromTheProfileThenTheBrandingFile)
{
    platform::Profile p(programStore());
    // Without a stored name the start has to fall back on the branding file, which gives A4 here.
    // The sync matters because the start reads the file and not this object.
    p.remove(QStringLiteral("paper"), QStringLiteral("LastPaper"));
    p.sync();
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
    ASSERT_NE(thePaper.CurrentStock(), nullptr);
    EXPECT_EQ(thePaper.CurrentStock()->Name, QStringLiteral("A4"));
    const QStringList names = thePaper.StockNames();
    // At least two stocks are needed, so that there is a name besides the first to store for the
    // second start.
    ASSERT_GT(names.size(), 1);
    const QString other = names.last();
    theApp.ExitInstance();

    // Written after ExitInstance, which stores the current paper itself under the same entry and
    // would overwrite a value set earlier.
    p.writeString(QStringLiteral("paper"), QStringLiteral("LastPaper"), other);
    p.sync();
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
    EXPECT_EQ(thePaper.CurrentStock()->Name, other);
}

TEST_F(AppStartTest, RecentFilesKeepFourAndAreStoredAtOnce)
{
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
    const QString folder = makeFolder(QStringLiteral("recent"));
    // None of these files exists; the list takes names without looking for them. Adding l1 to l5
    // leaves l5, l4, l3, l2, as l1 drops off the end. Adding l3 again moves it to the front
    // instead of listing it twice: l3, l5, l4, l2.
    for (int i = 1; i <= 5; ++i)
        theApp.AddToRecentFileList(folder + QStringLiteral("/l%1.lab").arg(i));
    theApp.AddToRecentFileList(folder + QStringLiteral("/l3.lab"));
    EXPECT_EQ(theApp.RecentFiles(), (QStringList{folder + "/l3.lab", folder + "/l5.lab",
                                                 folder + "/l4.lab", folder + "/l2.lab"}));
    // Read while the application is still running, so the entries must have been written when the
    // names were added and not at exit.
    platform::Profile written(programStore());
    EXPECT_EQ(written.readString(QStringLiteral("Recent File List"), QStringLiteral("File1")),
              folder + QStringLiteral("/l3.lab"));
    EXPECT_EQ(written.readString(QStringLiteral("Recent File List"), QStringLiteral("File4")),
              folder + QStringLiteral("/l2.lab"));
    // The File menu shows them as commands 57616...
    EXPECT_TRUE(app_testing::mainFrame()->GetCommandState(IdFileMruFirst + 3).enabled);
    EXPECT_FALSE(app_testing::mainFrame()->GetCommandState(IdFileMruFirst + 4).enabled);
    // One that cannot be found any more leaves the list.
    EXPECT_FALSE(app_testing::mainFrame()->OnCommand(IdFileMruFirst));
    EXPECT_FALSE(theApp.RecentFiles().contains(folder + QStringLiteral("/l3.lab")));
    // Clears the stored list so that the next start does not load these names.
    for (int i = 1; i <= 4; ++i)
        written.remove(QStringLiteral("Recent File List"), QStringLiteral("File%1").arg(i));
    written.sync();
}

TEST_F(AppStartTest, OpeningALabelRemembersItsFolder)
{
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
    const QString folder = makeFolder(QStringLiteral("Labels"));
    const QString path = folder + QStringLiteral("/Labels.lab");
    // The label is copied into a folder made for this test, so the remembered folder can be
    // compared exactly. It is kept with a slash at its end.
    ASSERT_TRUE(QFile::copy(labelFixture(QStringLiteral("shapes_v609.lab")), path));
    ASSERT_TRUE(theApp.OpenDocumentFile(path));
    EXPECT_EQ(theLastTemplatePath, folder + QLatin1Char('/'));
    EXPECT_EQ(app_testing::mainFrame()->windowTitle(), QStringLiteral("Labels.lab[*] - Tavelle"));
}

// An open that fails stops there. A file that cannot be read leaves the
// label open before as it was, its undo history included; a file that cannot
// be loaded leaves a new label.
TEST_F(AppStartTest, AnOpenThatFailsStopsThere)
{
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
    const QString folder = makeFolder(QStringLiteral("failing"));
    const QString damaged = folder + QStringLiteral("/damaged.lab");
    writeFile(damaged, QByteArray("not a label at all"));
    struct Case
    {
        QString path;
        bool labelKept;
    };
    const Case cases[] = {
        {folder + QStringLiteral("/missing.lab"), true},
        {damaged, false},
    };
    for (const Case& c : cases) {
        // Each case puts a box on the current label and a step in the undo history. Whether both
        // are still there afterwards tells if the label was kept or replaced.
        auto box = std::make_unique<CBox>();
        box->SetRect(nullptr, {100, 100, 300, 200});
        // The list takes the box over and returns a plain pointer to it. After the damaged file
        // the box may be gone, so from then on the pointer is only handed to Contains and not
        // followed here.
        CElement* added = theElementList.Append(std::move(box));
        theUndoCtrl.Record(UndoModified, added);
        // Clears the modified flag after the changes above, which keeps the handling of unsaved
        // changes out of this test.
        theApp.Document()->SetModifiedFlag(false);
        // The missing file comes first because it leaves the label as it was. The damaged one is
        // the case that ends with a new, empty label.
        EXPECT_FALSE(theApp.OpenDocumentFile(c.path));
        EXPECT_EQ(theElementList.Contains(added), c.labelKept) << c.path.toStdString();
        EXPECT_EQ(theUndoCtrl.CanUndo(), c.labelKept) << c.path.toStdString();
    }
}

TEST_F(AppStartTest, ALabelDroppedOnTheWindowOpens)
{
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
    const QString path = labelFixture(QStringLiteral("shapes_v609.lab"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    CMainFrame* frame = app_testing::mainFrame();
    // A drop follows only when the window has accepted the drag entering it. Both events are sent
    // by hand here, so the acceptance is checked separately.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &drop);
    // The label need not be open when the drop event returns, so the test waits for the path to
    // appear instead of checking it at once.
    EXPECT_TRUE(waitFor([] { return !theApp.Document()->GetPathName().isEmpty(); }));
    EXPECT_EQ(QFileInfo(theApp.Document()->GetPathName()).fileName(),
              QStringLiteral("shapes_v609.lab"));
}

TEST_F(AppStartTest, BrandingRenamesTheHomePageEntry)
{
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
    app_testing::mainFrame()->SetHomePageMenuText(QStringLiteral("Acme on the Web"));
    EXPECT_EQ(app_testing::mainFrame()->Action(IdHomePage)->text(),
              QStringLiteral("Acme on the Web"));
}

// --- Printing from the command line, on the fake printer ----------------------------

TEST_F(AppStartTest, PrintCommandPrintsOneLabelWithoutAWindow)
{
    const QString sample = platform::DataLocations::factoryFile(QStringLiteral("Sample.lab"));
    fake->addPrinter(platform::FakePrintBackend::makePrinter(QStringLiteral("Other")));
    // The queue is called "Other" and is asked for as "other", so names match without regard to
    // case. InitInstance returns false although printing worked: it means there is no session to
    // run, and ExitCode holds the result.
    EXPECT_FALSE(theApp.InitInstance({QStringLiteral("/pt"), sample, QStringLiteral("other")}));
    EXPECT_EQ(theApp.ExitCode(), 0);
    EXPECT_EQ(theApp.MainFrame(), nullptr);
    ASSERT_EQ(fake->jobs().size(), 1u);
    EXPECT_EQ(fake->jobs().front().settings.printerName, QStringLiteral("Other"));
    EXPECT_EQ(fake->jobs().front().pages.size(), 1u);
    EXPECT_EQ(fake->jobs().front().state, platform::JobState::Completed);
    // The page as the printer got it: the label at the sheet's first place
    // (4.7 mm, 13.1 mm), less the printer's margins (4 mm, 5 mm), at 300 dpi.
    const platform::FakeJob& job = fake->jobs().front();
    // The whole sheet in printer dots: 210 mm × 300 / 25.4 gives 2480 across and 297 mm gives 3507
    // down, both cut to whole numbers.
    QImage page(int(210 * 300 / 25.4), int(297 * 300 / 25.4), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        // The recorded page is played onto the image. The painter is in a block of its own so that
        // it has finished before any pixel is read.
        QPainter painter(&page);
        QPicture picture = job.pages.front();
        picture.play(&painter);
    }
    // Turns a place on the label in millimetres into a dot on the page. For (49.5, 10.5), x is
    // (0.7 + 49.5) × 300 / 25.4 = 592.9, so 593, and y is (8.1 + 10.5) × 300 / 25.4 = 219.7, so
    // 220. The added 0.5 rounds to the nearest dot.
    const auto at = [&](double x, double y) {
        return page.pixel(int((4.7 - 4 + x) * 300 / 25.4 + 0.5),
                          int((13.1 - 5 + y) * 300 / 25.4 + 0.5));
    };
    EXPECT_EQ(at(49.5, 10.5), qRgb(0, 51, 153)); // the blue band
    EXPECT_EQ(at(50.0, 22.0), qRgb(204, 0, 0));  // the red line
    // Bare paper between the band and the line, which shows that the two are separate shapes in
    // the right places.
    EXPECT_EQ(at(50.0, 19.5), qRgb(255, 255, 255));
    theApp.ExitInstance();

    // With -p and no printer name the job goes to the default queue, "Fake". The fake printer
    // keeps its jobs from one start to the next, hence two jobs now.
    EXPECT_FALSE(theApp.InitInstance({QStringLiteral("-p"), sample}));
    EXPECT_EQ(theApp.ExitCode(), 0);
    ASSERT_EQ(fake->jobs().size(), 2u);
    EXPECT_EQ(fake->jobs().back().settings.printerName, QStringLiteral("Fake"));
}

TEST_F(AppStartTest, PrintCommandFailuresEndWithAStatus)
{
    // Three causes, one outcome: a label that is missing, a printer that does not exist and a job
    // the printer refuses to start. Each gives status 1, unlike a failed open in the designer,
    // which goes on with a new label.
    EXPECT_FALSE(theApp.InitInstance({QStringLiteral("/p"), homeFolder() + "/missing.lab"}));
    EXPECT_EQ(theApp.ExitCode(), 1);
    theApp.ExitInstance();
    const QString sample = platform::DataLocations::factoryFile(QStringLiteral("Sample.lab"));
    EXPECT_FALSE(theApp.InitInstance({QStringLiteral("/pt"), sample, QStringLiteral("Nowhere")}));
    EXPECT_EQ(theApp.ExitCode(), 1);
    theApp.ExitInstance();
    fake->failOn(platform::FakeOp::StartDoc, -1);
    EXPECT_FALSE(theApp.InitInstance({QStringLiteral("/p"), sample}));
    EXPECT_EQ(theApp.ExitCode(), 1);
    fake->clearFailures();
    // None of the three attempts may leave a job behind, not even the one that got as far as the
    // printer.
    EXPECT_TRUE(fake->jobs().empty());
}

// --- Dialogs ---------------------------------------------------------------------------

TEST(DesignerServices, ANewDataBarTakesItsTypeFromTheTypeDialog)
{
    // Starts with no services, so the function found below was put there by InstallViewServices.
    CDesignView::Services() = {};
    DesignerFrames().InstallViewServices();
    ASSERT_TRUE(bool(CDesignView::Services().SelectDataBarType));
    // The timer is set before the call that opens the dialog. It fires inside the dialog's own
    // event loop, while the caller is still waiting for it to close.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CGS1DataBarSelect*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->TypeRadio(5)->click();
        dialog->accept();
    });
    CGS1DataBar bar;
    int type = 0;
    // The chosen type is returned in two places, the output argument and the bar's own parameters,
    // and they have to agree.
    EXPECT_TRUE(CDesignView::Services().SelectDataBarType(nullptr, bar, type));
    EXPECT_EQ(type, CGS1DataBar::kExpanded);
    EXPECT_EQ(bar.Params.type, CGS1DataBar::kExpanded);
    // Removes the services again, so that later tests do not open real dialogs through them.
    CDesignView::Services() = {};
}

TEST(LabelProperties, UntitledAndVersionOfTheFile)
{
    MessageCapture capture;
    InitialiseLabelModel();
    CSignData doc;
    doc.OnNewDocument();
    doc.Title = QStringLiteral("Shelf label");
    {
        // A label that was never saved has no file, so the version is hidden and the size is
        // empty. The title belongs to the label itself and is shown all the same.
        CSignProperties dialog(&doc);
        EXPECT_EQ(dialog.FileName()->text(), QStringLiteral("Untitled"));
        EXPECT_TRUE(dialog.Version()->isHidden());
        EXPECT_TRUE(dialog.VersionCaption()->isHidden());
        EXPECT_TRUE(dialog.FileSize()->text().isEmpty());
        EXPECT_EQ(dialog.TitleEdit()->text(), QStringLiteral("Shelf label"));
    }
    const QString path = labelFixture(QStringLiteral("shapes_v570.lab"));
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // Loading sets theFileVersion to the version of the file. 570 becomes "5.70": the hundreds
    // stand before the point, and two digits after it.
    ASSERT_EQ(theFileVersion, 570);
    CSignProperties dialog(&doc);
    EXPECT_EQ(dialog.Version()->text(), QStringLiteral("5.70"));
    EXPECT_FALSE(dialog.Version()->isHidden());
    EXPECT_EQ(dialog.FileName()->text(), QStringLiteral("shapes_v570.lab"));
    EXPECT_EQ(dialog.FileSize()->text(), QStringLiteral("%1 bytes").arg(QFileInfo(path).size()));
    EXPECT_FALSE(dialog.Modified()->text().isEmpty());
    // OK takes the texts over.
    dialog.TitleEdit()->setText(QStringLiteral("New title"));
    // The edits only change the dialog; the label gets them in accept().
    dialog.AuthorEdit()->setText(QStringLiteral("Me"));
    dialog.accept();
    EXPECT_EQ(doc.Title, QStringLiteral("New title"));
    EXPECT_EQ(doc.Author, QStringLiteral("Me"));
    // Versions whose last two digits are below 10 check the leading zero: 609 is 6 and 9, which
    // has to read "6.09" and not "6.9".
    EXPECT_EQ(CSignProperties::VersionText(609), QStringLiteral("6.09"));
    EXPECT_EQ(CSignProperties::VersionText(604), QStringLiteral("6.04"));
}

TEST(LabelProperties, OkWithoutChangesMarksTheLabelModified)
{
    MessageCapture capture;
    CSignData doc;
    doc.OnNewDocument();
    ASSERT_FALSE(doc.IsModified());
    // EditLabelProperties waits until its dialog closes, so the OK has to come from a timer.
    // Nothing is edited: OK alone must mark the label as modified.
    QTimer::singleShot(50, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->accept();
    });
    EXPECT_TRUE(EditLabelProperties(doc, nullptr));
    EXPECT_TRUE(doc.IsModified());
}

TEST(SignSelect, StartsInTheLastTemplateFolder)
{
    const QString folder = makeFolder(QStringLiteral("templates"));
    theLastTemplatePath = folder + QLatin1Char('/');
    CSignSelect open(nullptr, true, QString());
    // Canonical paths again, since the dialog may spell the folder differently, for instance
    // without the slash at the end.
    EXPECT_EQ(QDir(open.directory()).canonicalPath(), QDir(folder).canonicalPath());
    EXPECT_EQ(open.fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(open.defaultSuffix(), QStringLiteral("lab"));
    EXPECT_EQ(open.nameFilters().first(), QStringLiteral("Tavelle Files (*.lab)"));
    // A name with a folder starts there instead.
    const QString other = makeFolder(QStringLiteral("elsewhere"));
    CSignSelect save(nullptr, false, other + QStringLiteral("/x.lab"));
    EXPECT_EQ(QDir(save.directory()).canonicalPath(), QDir(other).canonicalPath());
    EXPECT_EQ(save.acceptMode(), QFileDialog::AcceptSave);
}

namespace {

// Stores the element in the 609 format and returns the bytes. Comparing these for an element and
// its copy covers every stored member at once, so one forgotten in a copy shows up without being
// listed here.
QByteArray elementBytes(CElement& element)
{
    return StoredRecord(element, 609);
}

} // namespace

// The copy the clipboard, duplicate and undo make of an element stores the
// same bytes as the original, for every kind the program creates and for the
// elements of the label fixtures.
TEST_F(AppStartTest, ACopyOfEachElementKindStoresTheSameBytes)
{
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
    int kinds = 0;
    for (const element_kinds::Kind& kind : element_kinds::All()) {
        // Kinds the designer does not create, or that the factory cannot make, are passed over and
        // not counted.
        const QByteArray name(kind.className);
        if (!kind.designerCreates || !ElementFactory::creatable(name))
            continue;
        SCOPED_TRACE(name.constData());
        std::unique_ptr<CElement> e = ElementFactory::create(name);
        ASSERT_NE(e, nullptr);
        // Values unlike the defaults in the members every kind has.
        e->Name = QStringLiteral("Copied ") + QString::fromLatin1(name);
        e->Prompt = QStringLiteral("Enter it");
        e->Prefix = QStringLiteral("<");
        e->Suffix = QStringLiteral(">");
        e->LengthRule = LengthMaximum;
        e->LengthLimit = 7;
        e->Truncation = TruncateRight;
        e->Padding = PadLeft;
        e->PadChar = '0';
        e->NotPrinted = 1;
        e->MustEnterData = 1;
        // The copy is a separate object owned here; the original stays as it was and is stored
        // next to it for the comparison.
        std::unique_ptr<CElement> copy = CloneElement(*e);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(elementBytes(*copy), elementBytes(*e));
        ++kinds;
    }
    // Every kind the program builds today; the others join as they are built.
    EXPECT_GE(kinds, 3);

    int loaded = 0;
    for (const char* file : {"shapes_v609.lab", "shapes_v400.lab"}) {
        SCOPED_TRACE(file);
        // Opening a label replaces the contents of theElementList, so the loop below sees the
        // elements of this file only. Those from the older file are compared in the 609 format
        // too.
        ASSERT_TRUE(theApp.Document()->OnOpenDocument(QStringLiteral(TAVELLE_FIXTURES "/labels/") +
                                                      QLatin1String(file)));
        for (int i = 0; i < theElementList.GetCount(); ++i) {
            CElement* e = theElementList.GetAt(i);
            SCOPED_TRACE(e->Name.toStdString());
            std::unique_ptr<CElement> copy = CloneElement(*e);
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(elementBytes(*copy), elementBytes(*e));
            ++loaded;
        }
    }
    // As with the kinds, this makes sure that the fixtures really supplied elements to compare.
    EXPECT_GE(loaded, 3);
}
