// The print station's application object: its title and profile, start-up
// into the browser, recent files, the splash without Getting Started, and an
// exit that writes back only the shared files this run changed.
#include "print_station_fixture.h"

#include "app/access_control.h"
#include "app/access_dlg.h"
#include "app/frame_factory.h"
#include "app/plakor.h"
#include "app/preferences.h"
#include "app/splash.h"
#include "document/sign_data.h"
#include "platform/admin_store.h"
#include "platform/data_locations.h"
#include "platform/profile.h"
#include "printing/paper.h"
#include "printstation/browse_view.h"
#include "printstation/main_frame.h"
#include "printstation/print_frames.h"
#include "variables/serial_num_store.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QSet>

using printstation_testing::plainLabel;
using printstation_testing::PrintStationFixture;
using testing_support::makeFolder;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

class PrintStationAppTest : public PrintStationFixture
{
protected:
    void SetUp() override
    {
        PrintStationFixture::SetUp();
        theApp.SetFrameFactory(&PrintStationFrames());
    }
    void TearDown() override
    {
        theApp.ExitInstance();
        PrintStationFixture::TearDown();
    }
    static CMainFrame* frame()
    {
        return theApp.MainFrame() ? qobject_cast<CMainFrame*>(theApp.MainFrame()->Window())
                                  : nullptr;
    }
};

} // namespace

TEST_F(PrintStationAppTest, StartsAsThePrintStationWithTheBrowser)
{
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
    EXPECT_EQ(CPlakor::ApplicationTitle(), QStringLiteral("Tavelle Print"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Tavelle Print"));
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->windowTitle(), QStringLiteral("Tavelle Print"));
    EXPECT_NE(frame()->GetBrowseView(), nullptr);
    EXPECT_EQ(frame()->GetBrowseView()->m_bNotInitialised, 0);
    // Print-only users are let in; Getting Started never follows the splash.
    EXPECT_TRUE(theAccessControl.AllowPrintOnly());
    EXPECT_FALSE(CSplashScreen::OffersWelcome());
    // Its preferences go to its own profile.
    theApp.ExitInstance();
    EXPECT_TRUE(QFileInfo::exists(platform::Profile::programFile(QStringLiteral("Tavelle Print"))));
    EXPECT_TRUE(capture->empty()) << capture->messages.first().text.toStdString();
}

// The splash closes by its timer and Getting Started never follows, though
// the preference asks for it.
TEST_F(PrintStationAppTest, TheSplashClosesAfterFiveSecondsWithoutGettingStarted)
{
    const QString picture = makeFolder(QStringLiteral("splash")) + QStringLiteral("/Splash.dib");
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture, "BMP"));
    CSplashScreen::SetPictureFile(picture);
    static int welcomes = 0;
    welcomes = 0;
    CSplashScreen::SetWelcomeRunner([](QWidget*, bool* again) {
        ++welcomes;
        *again = true;
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(theApp.InitInstance({}));
    EXPECT_EQ(thePreferences.Settings.WelcomeDialog, 1);
    ASSERT_NE(theSplashScreen, nullptr);
    QElapsedTimer shown;
    shown.start();
    EXPECT_TRUE(printstation_testing::waitFor([] { return theSplashScreen == nullptr; }, 15000));
    EXPECT_GE(shown.elapsed(), CSplashScreen::kTimeout - 500);
    QApplication::processEvents();
    EXPECT_EQ(welcomes, 0);
    CSplashScreen::SetWelcomeRunner(nullptr);
    CSplashScreen::SetPictureFile(QString());
}

// A user of the Print Only level gets in here.
TEST(PrintStationLogOn, APrintOnlyUserLogsOn)
{
    UserArray users;
    auto pat = std::make_unique<tagUSERPROFILE>();
    pat->name = QStringLiteral("Pat");
    pat->password = platform::AdminStore::hashPassword(QStringLiteral("pw"));
    pat->access = AccessPrintOnly;
    users.push_back(std::move(pat));
    MessageCapture capture;
    CAccessDlg dlg(users, true);
    dlg.UserNameEdit()->setText(QStringLiteral("pat"));
    dlg.PasswordEdit()->setText(QStringLiteral("pw"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    ASSERT_NE(dlg.m_pUser, nullptr);
    EXPECT_TRUE(capture.empty());
}

TEST_F(PrintStationAppTest, ARecentFileShowsItsFolderWithTheFileSelectedAndPreviewed)
{
    const QString folder = makeFolder(QStringLiteral("recent"));
    const QString label = folder + QStringLiteral("/Labels.v2/Shelf.lab");
    writeFile(label, plainLabel());
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
    theApp.AddToRecentFileList(label);
    ASSERT_TRUE(theApp.OnOpenRecentFile(IdFileMruFirst));
    CBrowseView* view = frame()->GetBrowseView();
    EXPECT_EQ(view->SelectedFolder(), folder + QStringLiteral("/Labels.v2"));
    EXPECT_EQ(view->SelectedPath(), label);
    EXPECT_EQ(theApp.Document()->GetPathName(), label);
}

TEST_F(PrintStationAppTest, ExitLeavesSharedFilesTheOtherProgramChangedAlone)
{
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
    // The designer, running too, advances a counter and writes its stores.
    const QString serials = theApp.GetDataFilePath(QStringLiteral(".sns"));
    QMap<QString, QString> advanced{{QStringLiteral("Batch"), QStringLiteral("1043")}};
    writeFile(serials, CSerialNumStore::Encode(advanced));
    const QString stocks = thePaper.GetStockFiles().user;
    const QString formats = theApp.GetDataFilePath(QStringLiteral(".pff"));
    writeFile(stocks, "the designer's stocks");
    writeFile(formats, "the designer's formats");

    theApp.ExitInstance();
    EXPECT_EQ(readFile(serials), CSerialNumStore::Encode(advanced));
    EXPECT_EQ(readFile(stocks), QByteArray("the designer's stocks"));
    EXPECT_EQ(readFile(formats), QByteArray("the designer's formats"));
    for (const QString& path : {serials, stocks, formats})
        QFile::remove(path);
}

TEST_F(PrintStationAppTest, ExitWritesACounterThisRunChangedOverTheOthers)
{
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
    const QString serials = theApp.GetDataFilePath(QStringLiteral(".sns"));
    writeFile(serials, CSerialNumStore::Encode({{QStringLiteral("Batch"), QStringLiteral("7")}}));
    theSerialNumStore.SetAt(QStringLiteral("Roll"), QStringLiteral("12"));
    theApp.ExitInstance();
    QMap<QString, QString> read;
    ASSERT_TRUE(CSerialNumStore::Decode(readFile(serials), read, nullptr));
    EXPECT_EQ(read.value(QStringLiteral("Batch")), QStringLiteral("7"));
    EXPECT_EQ(read.value(QStringLiteral("Roll")), QStringLiteral("12"));
}

// The real program under its own X server: started on a folder of two
// labels, one clicked, Details chosen; the picture is kept in the build
// folder and the browser's settings are read back from the profile.
TEST(PrintStationProgram, BrowsesAFolderOfTwoLabelsUnderX)
{
    if (const QString tool = testing_support::missingProgram(
            {QStringLiteral("Xvfb"), QStringLiteral("xauth"), QStringLiteral("xdotool")});
        !tool.isEmpty())
        GTEST_SKIP() << tool.toStdString() << " is missing";
    const QString folder = makeFolder(QStringLiteral("two labels"));
    writeFile(folder + QStringLiteral("/First.lab"), plainLabel());
    writeFile(folder + QStringLiteral("/Second.lab"), plainLabel());
    const QString pictures = QStringLiteral(TAVELLE_TEST_OUTPUT);
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    // Folders of its own: nothing another test left there is in its way.
    const QString config = makeFolder(QStringLiteral("x-config"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_DATA_HOME"), makeFolder(QStringLiteral("x-data")));
    run.setProcessEnvironment(env);
    testing_support::startUnderX(run, config, QStringLiteral("1280x900x24"),
                                 {QStringLiteral(BROWSE_SCRIPT),
                                  QStringLiteral(TAVELLE_PRINT_PROGRAM),
                                  folder + QStringLiteral("/First.lab"), pictures});
    ASSERT_TRUE(run.waitForFinished(120000));
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(pictures + QStringLiteral("/browse.png")));
    const platform::Profile p(config + QStringLiteral("/Brennock/Tavelle Print.conf"));
    EXPECT_EQ(p.readInt(CBrowseView::ProfileSection(), QStringLiteral("ViewMode"), -1), 3);
}

// The real program under its own X server: it starts in a folder holding a
// label and a sub-folder with another; Find Files searches for the other,
// the result is double-clicked, and the preview that follows is kept as
// find_preview.png in the build folder. The label window, empty before, now
// shows the label; the folder remembered at exit is the found label's.
TEST(PrintStationProgram, FindFilesPreviewsTheLabelDoubleClickedUnderX)
{
    if (const QString tool =
            testing_support::missingProgram({QStringLiteral("Xvfb"), QStringLiteral("xauth"),
                                             QStringLiteral("xdotool"), QStringLiteral("import")});
        !tool.isEmpty())
        GTEST_SKIP() << tool.toStdString() << " is missing";
    const QString home = makeFolder(QStringLiteral("x-find-home"));
    const QString folder = home + QStringLiteral("/Labels");
    writeFile(folder + QStringLiteral("/First.lab"), plainLabel());
    writeFile(folder + QStringLiteral("/sub/Second.lab"), plainLabel());
    const QString config = home + QStringLiteral("/.config");
    ASSERT_TRUE(QDir().mkpath(config + QStringLiteral("/Brennock")));
    {
        platform::Profile p(config + QStringLiteral("/Brennock/Tavelle Print.conf"));
        p.writeString(QStringLiteral("paths"), QStringLiteral("LastTemplate"),
                      folder + QLatin1Char('/'));
        p.sync();
    }
    const QString pictures = QStringLiteral(TAVELLE_TEST_OUTPUT);
    for (const char* name : {"/find_before.png", "/find_preview.png"})
        QFile::remove(pictures + QLatin1String(name));
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    run.setProcessEnvironment(env);
    testing_support::startUnderX(
        run, home, QStringLiteral("1280x900x24"),
        {QStringLiteral(FIND_SCRIPT), QStringLiteral(TAVELLE_PRINT_PROGRAM), folder, pictures});
    ASSERT_TRUE(run.waitForFinished(120000));
    ASSERT_EQ(run.exitCode(), 0);

    const platform::Profile p(config + QStringLiteral("/Brennock/Tavelle Print.conf"));
    EXPECT_EQ(p.readString(QStringLiteral("paths"), QStringLiteral("LastTemplate"), QString()),
              folder + QStringLiteral("/sub/"));

    // The lower right of the window is the label window: one colour before,
    // a drawn label after.
    const QImage before(pictures + QStringLiteral("/find_before.png"));
    const QImage after(pictures + QStringLiteral("/find_preview.png"));
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(after.isNull());
    ASSERT_EQ(before.size(), after.size());
    const QRect label(after.width() / 2 + 10, after.height() * 2 / 3 + 10, after.width() / 3,
                      after.height() / 4);
    QSet<QRgb> colours;
    int changed = 0;
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x) {
            colours.insert(after.pixel(x, y));
            changed += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
        }
    EXPECT_GT(colours.size(), 2);
    EXPECT_GT(changed, 200);
}
