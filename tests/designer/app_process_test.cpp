// The real program: a second start hands over to the first, printing from the
// command line without a display, and a picture of the designer's window.
#include "app_fixture.h"

#include "app/single_instance.h"
#include "designer/main_frame.h"
#include "document/sign_data.h"
#include "platform/data_locations.h"
#include "support/barcode_check.h"
#include "support/cups_scheduler.h"
#include "support/full_disk.h"
#include "support/pdf_info.h"
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using app_testing::AppFixture;
using app_testing::waitFor;
using testing_support::homeFolder;
using testing_support::makeFolder;
using testing_support::withoutDisplay;

namespace {

const QString kProgram = QStringLiteral(TAVELLE_PROGRAM);

QString sampleLabel()
{
    return QStringLiteral(TAVELLE_RESOURCES "/Sample.lab");
}

struct RunResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program to its end, letting this process's events through.
RunResult runProgram(const QStringList& args, const QProcessEnvironment& env, int ms = 60000)
{
    RunResult r;
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(kProgram, args);
    if (!p.waitForStarted(10000))
        return r;
    if (!waitFor([&] { return p.state() == QProcess::NotRunning; }, ms)) {
        p.kill();
        p.waitForFinished(5000);
        r.err = QStringLiteral("timed out");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

bool colourNear(QRgb c, int r, int g, int b, int tolerance = 40)
{
    return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance &&
           std::abs(qBlue(c) - b) <= tolerance;
}

} // namespace

class AppProcessTest : public AppFixture
{
};

TEST_F(AppProcessTest, ASecondStartHandsOverAndEnds)
{
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
    int activations = 0;
    auto* channel = qobject_cast<CInstanceChannel*>(theApp.InstanceChannel());
    ASSERT_NE(channel, nullptr);
    QObject::connect(channel, &CInstanceChannel::activateRequested, [&] { ++activations; });
    app_testing::mainFrame()->showMinimized();

    const QString label = homeFolder() + QStringLiteral("/second.lab");
    QFile::copy(sampleLabel(), label);
    const RunResult r =
        runProgram({QStringLiteral("-nosplash"), label}, QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(activations, 1);
    EXPECT_FALSE(app_testing::mainFrame()->isMinimized());
    // The file named is opened by the running program.
    EXPECT_TRUE(waitFor([&] { return theApp.Document()->GetPathName() == label; }, 10000))
        << theApp.Document()->GetPathName().toStdString();

    // A second start without a file only brings the window forward.
    const RunResult bare =
        runProgram({QStringLiteral("-nosplash")}, QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(bare.exitCode, 0) << bare.err.toStdString();
    EXPECT_EQ(activations, 2);
    EXPECT_EQ(theApp.Document()->GetPathName(), label);
}

TEST_F(AppProcessTest, TheSocketFollowsTheRuntimeFolderAndDisplay)
{
    const QString name = CInstanceChannel::ServerName(QStringLiteral("Tavelle"));
    EXPECT_TRUE(name.startsWith(QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"))));
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":97");
    EXPECT_NE(CInstanceChannel::ServerName(QStringLiteral("Tavelle")), name);
    EXPECT_NE(CInstanceChannel::ServerName(QStringLiteral("Tavelle Print")),
              CInstanceChannel::ServerName(QStringLiteral("Tavelle")));
    if (display.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", display);
}

// Without a runtime folder the socket and its lock live in a folder of the
// user's own under the cache folder, never at a name in the shared temporary
// folder that another user could make first.
TEST(AppProgram, WithoutARuntimeFolderTheSocketLivesInAPrivateFolder)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                           QStringLiteral("/Brennock/instances");
    const QByteArray native = QFile::encodeName(folder);
    const auto mode = [&native] {
        struct stat st;
        return ::lstat(native.constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    QDir(folder).removeRecursively();
    const QString name = CInstanceChannel::ServerName(QStringLiteral("Tavelle"));
    EXPECT_TRUE(name.startsWith(folder + QLatin1Char('/'))) << name.toStdString();
    EXPECT_EQ(mode(), 0700);
    // A folder left open to others is closed again.
    ::chmod(native.constData(), 0755);
    EXPECT_EQ(CInstanceChannel::ServerName(QStringLiteral("Tavelle")), name);
    EXPECT_EQ(mode(), 0700);
    // A link in its place is no folder of the user's: nothing listens.
    QDir(folder).removeRecursively();
    const QString elsewhere = makeFolder(QStringLiteral("elsewhere"));
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), native.constData()), 0);
    EXPECT_TRUE(CInstanceChannel::ServerName(QStringLiteral("Tavelle")).isEmpty());
    CInstanceChannel channel(QStringLiteral("Tavelle"));
    QString error;
    EXPECT_EQ(channel.Claim(&error), CInstanceChannel::Outcome::Failed);
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    QFile::remove(folder);
    if (!runtime.isNull())
        qputenv("XDG_RUNTIME_DIR", runtime);
}

TEST(AppProgram, PrintingAMissingFileFailsAndSaysWhy)
{
    const RunResult r = runProgram(
        {QStringLiteral("/p"), homeFolder() + QStringLiteral("/nowhere.lab")}, withoutDisplay());
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.exitCode, -1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("nowhere.lab"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("does not exist"))) << r.err.toStdString();
}

// A print without a display on a full disk: the program ends (it used to open a message
// box nobody could close) and leaves the price formats it did not change unwritten.
TEST(AppProgram, AHeadlessPrintEndsWhenASaveAtExitFails)
{
    const testing_support::SmallDisk disk;
    if (disk.path().isEmpty())
        GTEST_SKIP() << disk.skipReason();
    const QString pff = disk.path() + QStringLiteral("/Brennock/Tavelle/Tavelle.pff");
    QDir().mkpath(QFileInfo(pff).absolutePath());
    QFile::copy(testing_support::fixture(QStringLiteral("records/pff_v609.pff")), pff);
    const QByteArray before = [&] {
        QFile f(pff);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(disk.fill());
    QProcessEnvironment env = withoutDisplay();
    env.insert(QStringLiteral("XDG_DATA_HOME"), disk.path());
    const RunResult r =
        runProgram({QStringLiteral("/pt"), sampleLabel(), QStringLiteral("no-such-printer")}, env);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    // Unchanged in this run, the formats are not written at all, so no save can fail.
    EXPECT_FALSE(r.err.contains(QStringLiteral("Tavelle.pff"))) << r.err.toStdString();
    QFile f(pff);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// A scheduler that takes the connection and never answers: the print ends within the
// timeouts and says the print system cannot be reached.
TEST(AppProgram, ASilentPrintSystemEndsThePrint)
{
    QLocalServer silent;
    const QString socket = makeFolder(QStringLiteral("silent")) + QStringLiteral("/cups.sock");
    ASSERT_TRUE(silent.listen(socket)) << silent.errorString().toStdString();
    std::vector<QLocalSocket*> held;
    QObject::connect(&silent, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* c = silent.nextPendingConnection())
            held.push_back(c); // kept open, never answered
    });
    QProcessEnvironment env = withoutDisplay();
    env.insert(QStringLiteral("CUPS_SERVER"), socket);
    QElapsedTimer timer;
    timer.start();
    const RunResult r =
        runProgram({QStringLiteral("/pt"), sampleLabel(), QStringLiteral("Office")}, env, 120000);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("the print system cannot be reached")))
        << r.err.toStdString();
    EXPECT_LT(timer.elapsed(), 100000);
}

// A machine with no print queue: a print from the command line says so on
// stderr and ends with status 1, and opens no window (on the offscreen
// platform a dialog would wait for ever).
TEST(AppProgram, PrintingWithNoPrintQueueSaysSoAndFails)
{
    const testing_support::EmptyCupsScheduler cups;
    if (!cups.running())
        GTEST_SKIP() << cups.skipReason();
    QProcessEnvironment env = cups.environment(withoutDisplay());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QStringList commands[] = {
        {QStringLiteral("/p"), sampleLabel()},
        {QStringLiteral("/pt"), sampleLabel(), QStringLiteral("Office")},
    };
    for (const QStringList& args : commands) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const RunResult r = runProgram(args, env);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("no printer is installed")))
            << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("Unable to obtain data")))
            << r.err.toStdString();
    }
}

// What a command line gets wrong is said as it is.
TEST(AppProgram, CommandLineMistakesAreNamed)
{
    // More than the command takes: refused with the usage.
    RunResult r = runProgram({QStringLiteral("/p"), sampleLabel(), QStringLiteral("extra.lab")},
                             withoutDisplay());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("unexpected argument \"extra.lab\"")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("usage:"))) << r.err.toStdString();

    // A name starting with "-" is the file where a file is expected.
    r = runProgram({QStringLiteral("/pt"), QStringLiteral("-missing.lab"), QStringLiteral("P")},
                   withoutDisplay());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("-missing.lab: the file does not exist")))
        << r.err.toStdString();

    // A name that is not UTF-8 is not reported as missing.
    const QByteArray raw = QFile::encodeName(homeFolder()) + "/lab\xE9.lab";
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    QProcess p;
    p.setProcessEnvironment(withoutDisplay());
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("exec \"$0\" /p \"$(printf '%s/lab\\351.lab' \"$1\")\""), kProgram,
             homeFolder()});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 2);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("not UTF-8"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("does not exist"))) << err.toStdString();
    ::unlink(raw.constData());
}

TEST(AppProgram, WithoutADisplayTheDesignerSaysSo)
{
    const RunResult r = runProgram({QStringLiteral("-nosplash")}, withoutDisplay());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("no display"))) << r.err.toStdString();
}

// A print run from the command line opens at most three connections to the scheduler: the run's
// own, the library's shared one and the one Qt's print support opens for the driver description.
// Counted with strace.
TEST(AppProgram, PrintToQueueOpensAtMostThreeSchedulerConnections)
{
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER") ||
        qEnvironmentVariableIsEmpty("TAVELLE_CUPS_CAPTURE"))
        GTEST_SKIP() << "no test scheduler (scripts/cups-test-server start)";
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    const testing_support::PrivateCupsScheduler cups;
    ASSERT_TRUE(cups.running()) << cups.skipReason();
    cups.exportToProcess();
    const QString socket = cups.socket();
    const QString queue = cups.value("TAVELLE_CUPS_PRINTER");
    const QString log = makeFolder(QStringLiteral("strace")) + QStringLiteral("/connect.log");

    QProcess p;
    p.setProcessEnvironment(withoutDisplay());
    p.start(strace,
            {QStringLiteral("-f"), QStringLiteral("-e"), QStringLiteral("trace=connect"),
             QStringLiteral("-o"), log, kProgram, QStringLiteral("/pt"), sampleLabel(), queue});
    ASSERT_TRUE(p.waitForStarted(10000));
    ASSERT_TRUE(waitFor([&] { return p.state() == QProcess::NotRunning; }, 120000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    if (p.exitCode() != 0 && err.startsWith(QStringLiteral("strace:")))
        GTEST_SKIP() << "strace cannot trace here: " << err.toStdString();
    ASSERT_EQ(p.exitCode(), 0) << err.toStdString();

    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    int connections = 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.contains(" connect(") && line.contains(socket.toUtf8()) && line.endsWith("= 0"))
            ++connections;
    EXPECT_GE(connections, 1);
    EXPECT_LE(connections, 3);
}

// Against the private CUPS scheduler of scripts/cups-test-server.
TEST(AppProgram, PrintToQueueMakesAPdfWithTheLabelWhereItBelongs)
{
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER") ||
        qEnvironmentVariableIsEmpty("TAVELLE_CUPS_CAPTURE"))
        GTEST_SKIP() << "no test scheduler (scripts/cups-test-server start)";
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm is not installed";
    // A scheduler of the test's own: the sample label's title is other tests' too.
    const testing_support::PrivateCupsScheduler cups;
    ASSERT_TRUE(cups.running()) << cups.skipReason();
    cups.exportToProcess();
    const QString queue = cups.value("TAVELLE_CUPS_PRINTER");
    const QDir capture = cups.capture();
    const QStringList before = capture.entryList({QStringLiteral("job-*.pdf")}, QDir::Files);

    const RunResult r = runProgram({QStringLiteral("/pt"), sampleLabel(), queue}, withoutDisplay());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    QString pdf;
    ASSERT_TRUE(waitFor(
        [&] {
            const QStringList now = capture.entryList({QStringLiteral("job-*.pdf")}, QDir::Files);
            for (const QString& f : now)
                if (!before.contains(f))
                    pdf = capture.filePath(f);
            return !pdf.isEmpty();
        },
        30000))
        << "no job reached the queue";

    // 100 dots per inch: millimetres x 100 / 25.4.
    const QString out = makeFolder(QStringLiteral("pdf")) + QStringLiteral("/page");
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
             QStringLiteral("-singlefile"), pdf, out});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0);
    const QImage page(out + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    // A4 portrait.
    EXPECT_NEAR(page.width(), 827, 3);
    EXPECT_NEAR(page.height(), 1169, 3);
    // The first label of the A4 8-up stock sits 4.7 mm from the left and
    // 13.1 mm from the top. Page pixels of a point given in label millimetres:
    const auto at = [&](double x, double y) {
        return page.pixel(int((4.7 + x) * 100 / 25.4 + 0.5), int((13.1 + y) * 100 / 25.4 + 0.5));
    };
    EXPECT_TRUE(colourNear(at(49.5, 10.5), 0, 51, 153)) << std::hex << at(49.5, 10.5);
    EXPECT_TRUE(colourNear(at(23.0, 41.5), 230, 230, 230)) << std::hex << at(23.0, 41.5);
    EXPECT_TRUE(colourNear(at(50.0, 19.5), 255, 255, 255)) << std::hex << at(50.0, 19.5);
    EXPECT_TRUE(colourNear(at(50.0, 22.0), 204, 0, 0, 60)) << std::hex << at(50.0, 22.0);
    // Only one label: the second column stays empty.
    EXPECT_TRUE(colourNear(at(101.6 + 49.5, 10.5), 255, 255, 255));
}

// Starts the designer on the sample label under a virtual X server and
// photographs the screen; the picture stays in the build folder. It needs
// a printer to measure the label against (the private CUPS scheduler).
TEST(AppProgram, TheDesignerShowsTheSampleLabel)
{
    for (const char* tool : {"Xvfb", "xauth", "xdotool", "import"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER"))
        GTEST_SKIP() << "no test scheduler (scripts/cups-test-server start)";
    const QString shot = QStringLiteral(TAVELLE_TEST_OUTPUT "/tavelle_screenshot.png");
    QFile::remove(shot);
    const QProcessEnvironment env = withoutDisplay();
    // The program; once its window is up, the whole screen. A message box at
    // start-up is answered with its default button.
    const QString script = QStringLiteral(
        "\"$1\" \"$2\" & pid=$!\n"
        "status=3\n"
        "for i in $(seq 1 120); do\n"
        "  if xdotool search --onlyvisible --name 'Sample\\.lab' >/dev/null 2>&1; then\n"
        "    status=0; break\n"
        "  fi\n"
        "  for w in $(xdotool search --onlyvisible --name '^Tavelle$' 2>/dev/null); do\n"
        "    xdotool windowfocus --sync \"$w\" key Return 2>/dev/null\n"
        "  done\n"
        "  sleep 0.5\n"
        "done\n"
        "if [ $status = 0 ]; then sleep 2; import -window root \"$3\" || status=4; fi\n"
        "kill $pid 2>/dev/null; wait $pid 2>/dev/null; exit $status\n");
    QProcess p;
    p.setProcessEnvironment(env);
    testing_support::startUnderX(p, testing_support::makeFolder(QStringLiteral("sample-shot")),
                                 QStringLiteral("1280x800x24"),
                                 {QStringLiteral("bash"), QStringLiteral("-c"), script,
                                  QStringLiteral("shot"), kProgram, sampleLabel(), shot});
    ASSERT_TRUE(p.waitForStarted(10000));
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1280, 800));
    // The label's blue band (Box2) and its white face are on the screen.
    int blue = 0, white = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb c = image.pixel(x, y);
            blue += colourNear(c, 0, 51, 153, 10);
            white += colourNear(c, 255, 255, 255, 2);
        }
    EXPECT_GT(blue, 500);
    EXPECT_GT(white, 5000);
}

// When the display goes away under a running designer (its connection to the X server is
// broken: the server ended or dropped it), Qt ends the process from inside the event loop. The
// program ends with Qt's status instead of crashing on its way out, and leaves no socket behind.
TEST(AppProgram, LosingTheDisplayEndsTheDesignerCleanly)
{
    for (const char* tool : {"Xvfb", "xauth", "xdotool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    const QString folder = makeFolder(QStringLiteral("display-lost"));
    QProcessEnvironment env = withoutDisplay();
    for (const char* name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(name);
        ASSERT_TRUE(QDir().mkpath(path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QString::fromLatin1(name), path);
    }
    // The window up, the server drops the program's connection, as it does for every client
    // when it ends. The program's exit status goes to stdout.
    const QString script = QStringLiteral(
        "\"$1\" & pid=$!\n"
        "w=\n"
        "for i in $(seq 1 120); do\n"
        "  w=$(xdotool search --onlyvisible --name ' - Tavelle$' 2>/dev/null | head -n 1)\n"
        "  [ -n \"$w\" ] && break\n"
        "  sleep 0.5\n"
        "done\n"
        "[ -n \"$w\" ] || { kill $pid; wait $pid; exit 3; }\n"
        "ls \"$XDG_RUNTIME_DIR\"\n"
        "xdotool windowkill \"$w\"\n"
        "wait $pid\n"
        "echo \"status $?\"\n");
    QProcess p;
    p.setProcessEnvironment(env);
    testing_support::startUnderX(
        p, folder, QStringLiteral("1366x768x24"),
        {QStringLiteral("bash"), QStringLiteral("-c"), script, QStringLiteral("lost"), kProgram});
    ASSERT_TRUE(p.waitForStarted(10000));
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    ASSERT_EQ(p.exitCode(), 0) << err.toStdString();
    // The socket was there while the program ran, and went with it. Only the program's own
    // entries (its socket and lock, all named "tavelle-...") count: Qt's accessibility bridge
    // asks for the session bus, and where dbus-launch is installed that starts a bus daemon for
    // the display, which leaves its own "dbus-1" folder here.
    EXPECT_TRUE(out.contains(QStringLiteral("tavelle-"))) << out.toStdString();
    const QStringList left =
        QDir(env.value(QStringLiteral("XDG_RUNTIME_DIR")))
            .entryList({QStringLiteral("tavelle-*")},
                       QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("status 1\n")))
        << out.toStdString() << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("X11 connection broke"))) << err.toStdString();
}

// On a 1366x768 screen the controls of the property pane of a text and of
// the data-entry pane of a label fed from a table all lie in the visible part
// of the window (once they were past its right edge).
TEST(AppProgram, ThePanesShowTheirControlsOnASmallScreen)
{
    for (const char* tool : {"Xvfb", "xauth"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    const QProcessEnvironment env = withoutDisplay();
    const QString folder = makeFolder(QStringLiteral("pane-fit"));
    QProcess p;
    p.setProcessEnvironment(env);
    testing_support::startUnderX(
        p, folder, QStringLiteral("1366x768x24"),
        {QStringLiteral(PANE_FIT_PROBE), folder + QStringLiteral("/articles.db")});
    ASSERT_TRUE(p.waitForStarted(10000));
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString() << out.toStdString();
    for (const char* control : {"size", "style", "print-all", "delete", "data"})
        EXPECT_TRUE(out.contains(QLatin1String(control) + QStringLiteral(" 1")))
            << control << "\n"
            << out.toStdString();
}

// A print command with a store that exists but cannot be read, or that yields no complete user
// while access is on: one line on stderr naming the file and the reason, exit 1, nothing
// printed, nothing saved, no copy of the store anywhere.
// The permission case runs the program as another user (nobody) when the tests run as root.
TEST(AppProgram, AStoreThatCannotBeReadEndsTheRun)
{
    const QByteArray valid = "[Users]\naccess=dword:00000001\n[Users/User0]\nname=sz:Boss\n"
                             "password=sz:\naccess=dword:00000000\n";
    struct Case
    {
        const char* what;
        QByteArray bytes; // "<folder>": a folder; "<permission>": the valid store, 0600 root's
        const char* reason;
    };
    const Case cases[] = {
        {"a folder", "<folder>", "it is a folder"},
        {"binary garbage", QByteArray("\x8f\x00\x13[Users]\xe2", 11), "NUL byte"},
        {"NUL before [Users]", QByteArray("\n\0", 2) + valid, "NUL byte"},
        {"flag of the wrong kind",
         QByteArray(valid).replace("access=dword:00000001", "access=sz:on"), "not a number"},
        {"unreadable by permission", "<permission>", std::strerror(EACCES)},
        {"cut before the first user", valid.left(valid.indexOf("[Users/User0]")),
         "no complete user"},
        {"users from User1", QByteArray(valid).replace("User0]", "User1]"), "no complete user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Everything the run may touch is open to the user it runs as.
        QTemporaryDir own(QDir::tempPath() + QStringLiteral("/locked-store-XXXXXX"));
        ASSERT_TRUE(own.isValid());
        QFile::setPermissions(own.path(), QFile::Permissions(0x7777));
        const QString store = own.path() + QStringLiteral("/etc/Admin.conf");
        QDir().mkpath(QFileInfo(store).absolutePath());
        const QString tmp = own.path() + QStringLiteral("/tmp");
        QDir().mkpath(tmp);
        QFile::setPermissions(tmp, QFile::Permissions(0x7777));
        QProcessEnvironment env = withoutDisplay();
        env.insert(QStringLiteral("BRENNOCK_ADMIN_FILE"), store);
        env.insert(QStringLiteral("TMPDIR"), tmp);
        QString program = kProgram;
        QStringList args{QStringLiteral("/p"), sampleLabel()};
        if (c.bytes == "<permission>") {
            if (::geteuid() != 0) {
                std::printf("[ SKIPPED ] the permission row: the tests do not run as root, so "
                            "no store can be closed to them\n");
                continue;
            }
            if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
                std::printf("[ SKIPPED ] the permission row: setpriv is not installed\n");
                continue;
            }
            testing_support::writeFile(store, valid);
            QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner);
            const QString home = own.path() + QStringLiteral("/home");
            for (const char* sub : {"", "/.config", "/.local/share", "/.cache", "/.runtime"})
                QDir().mkpath(home + QString::fromLatin1(sub));
            QProcess::execute(QStringLiteral("chown"),
                              {QStringLiteral("-R"), QStringLiteral("65534:65534"), home});
            QFile::setPermissions(home + QStringLiteral("/.runtime"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            env.insert(QStringLiteral("HOME"), home);
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
            env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
            env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/.runtime"));
            args = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                               QStringLiteral("--clear-groups"), kProgram} +
                   args;
            program = QStringLiteral("setpriv");
        } else if (c.bytes == "<folder>") {
            QDir().mkpath(store);
        } else {
            testing_support::writeFile(store, c.bytes);
        }
        const QByteArray before = testing_support::readFile(store);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        ASSERT_TRUE(p.waitForStarted(10000));
        ASSERT_TRUE(waitFor([&] { return p.state() == QProcess::NotRunning; }, 60000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(store)) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromLocal8Bit(c.reason))) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("nobody can log on"))) << err.toStdString();
        EXPECT_EQ(testing_support::readFile(store), before);
        EXPECT_TRUE(QDir(tmp).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            << QDir(tmp)
                   .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                   .join(QLatin1Char(' '))
                   .toStdString();
    }
}

// The designer as a user works a label fed from data, under a virtual display
// with the private CUPS scheduler's capturing queue as the default printer
// and nothing faked (see data_print_probe.cpp): a UTF-8 text file of 30
// articles whose SCHEMA.INI declares the code a text, connected through the
// wizard; a text and a Code 128 bound to Name and Code in the data-source
// panel's Field list; Print All. The 30 printed labels carry the names with
// their accents and barcodes that decode to the codes with their zeros.
static void printAllThroughTheWizard(bool guessed)
{
    for (const char* tool : {"Xvfb", "xauth", "pdftotext", "pdftoppm"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER") ||
        qEnvironmentVariableIsEmpty("TAVELLE_CUPS_CAPTURE"))
        GTEST_SKIP() << "no test scheduler (scripts/cups-test-server start)";
    // A scheduler of the test's own: every job that comes is the run's.
    const testing_support::PrivateCupsScheduler cups;
    ASSERT_TRUE(cups.running()) << cups.skipReason();
    cups.exportToProcess();
    const QDir capture = cups.capture();
    const auto jobs = [&] { return capture.entryList({QStringLiteral("job-*.pdf")}, QDir::Files); };
    const QStringList before = jobs();

    const QString folder =
        makeFolder(guessed ? QStringLiteral("data-print-guessed") : QStringLiteral("data-print"));
    QProcess p;
    p.setProcessEnvironment(withoutDisplay());
    testing_support::startUnderX(
        p, folder, QStringLiteral("1280x800x24"),
        guessed ? QStringList{QStringLiteral(DATA_PRINT_PROBE), folder, QStringLiteral("guessed")}
                : QStringList{QStringLiteral(DATA_PRINT_PROBE), folder});
    ASSERT_TRUE(p.waitForStarted(10000));
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString() << out.toStdString();
    // The wizard showed the declared types and the detected character set;
    // the panel offered the file's fields.
    for (const char* line :
         {"character set Unicode (UTF-8)", "columns Name Text,Code Text", "fields Name,Code",
          "bound Article 1 Name", "bound Barcode 1 Code", "asked Print 30 labels ?"})
        EXPECT_TRUE(out.contains(QLatin1String(line))) << line << "\n" << out.toStdString();

    // The jobs that came, in job order, once their pages make 30 labels
    // (each file is whole before the next job starts; the last once its
    // pages are all there).
    QStringList pdfs;
    QStringList pages;
    app_testing::waitFor(
        [&] {
            QStringList now = jobs();
            for (const QString& f : before)
                now.removeAll(f);
            std::sort(now.begin(), now.end(), [](const QString& a, const QString& b) {
                return a.mid(4).section(QLatin1Char('.'), 0, 0).toInt() <
                       b.mid(4).section(QLatin1Char('.'), 0, 0).toInt();
            });
            pdfs.clear();
            pages.clear();
            for (const QString& f : now) {
                pdfs << capture.filePath(f);
                pages += testing_support::pdfTextPages(pdfs.last());
            }
            return pages.size() >= 30;
        },
        30000);
    ASSERT_EQ(pages.size(), 30) << pdfs.size() << " jobs";
    ASSERT_EQ(pdfs.size(), 30); // a page a job, as the designer's preference has it
    const QString shots = makeFolder(guessed ? QStringLiteral("data-print-guessed-pages")
                                             : QStringLiteral("data-print-pages")) +
                          QStringLiteral("/p");
    for (int i = 0; i < 30; ++i) {
        const QString name = QStringLiteral("Cr\u00E8me br\u00FBl\u00E9\x65 %1").arg(i + 1);
        EXPECT_TRUE(pages[i].contains(name))
            << name.toStdString() << ": " << pages[i].toStdString();
        // The label's corner, where the barcode stands.
        const QImage corner = testing_support::pdfCorner(pdfs[i], 300, 1000, 600, shots);
        ASSERT_FALSE(corner.isNull()) << pdfs[i].toStdString();
        const barcode_check::Decoded d =
            barcode_check::Decode(corner, ZXing::BarcodeFormat::Code128);
        EXPECT_TRUE(d.ok) << i << ": " << d.error;
        EXPECT_EQ(d.bytes, QByteArray::number(i + 1).rightJustified(5, '0'));
    }
}

TEST(AppProgram, FieldsChosenInThePanelPrintAllRecordsToTheQueue)
{
    printAllThroughTheWizard(false);
}

// The same without SCHEMA.INI: the codes carry leading zeros, so the wizard
// offers them as Text, and accepted as offered the printed codes and
// barcodes keep their zeros.
TEST(AppProgram, TheWizardOffersTextForZeroPaddedCodes)
{
    printAllThroughTheWizard(true);
}
