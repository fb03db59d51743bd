// Labels travel by mail, in archives and on shared folders, and the print
// station opens one merely selected: what such a label names never loads a
// library, makes a file, waits on a pipe or device, or puts characters into
// statements that could end them, and a damaged data file is an error, never
// a crash. Each hostile label runs through both programs headless (/pt) and
// through the print station's preview, which opens a label as the designer
// does (the designer's own open is in tests/designer/hostile_open_test.cpp).
#include "print_station_fixture.h"

#include "app/frame_factory.h"
#include "app/plakor.h"
#include "database/database_link.h"
#include "database/statement_limit.h"
#include "document/sign_data.h"
#include "model/element_list.h"
#include "printstation/browse_view.h"
#include "printstation/main_frame.h"
#include "printstation/preview_pane.h"
#include "printstation/print_frames.h"
#include "support/hostile_labels.h"
#include "support/load_wait.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

#include <csignal>

#include <chrono>
#include <functional>
#include <sys/stat.h>

using hostile_labels::Hostile;
using printstation_testing::PrintStationFixture;

namespace {

// A refused label ends the run at once; one that waited on a pipe or read a
// device would run into the reading process's minute, or for ever.
constexpr int kRunEndsWithinMs = 10000;

// The preview loads in the test's own thread, so a load that waits cannot be
// given up by the test itself: past this the process ends, naming the label.
constexpr std::chrono::seconds kLoadEndsWithin{30};

class HostileFiles : public PrintStationFixture
{
protected:
    void SetUp() override
    {
        PrintStationFixture::SetUp();
        InitialiseLabelModel();
        ASSERT_NO_FATAL_FAILURE(folder.Make(QStringLiteral(TAVELLE_MARKER_LIBRARY)));
    }

    hostile_labels::HostileFolder folder;
};

} // namespace

TEST_F(HostileFiles, HeadlessPrintsLoadNoLibraryMakeNoFileAndTakeNoFormat)
{
    for (const char* program : {TAVELLE_PROGRAM, TAVELLE_PRINT_PROGRAM}) {
        for (const Hostile& h : hostile_labels::table()) {
            SCOPED_TRACE(std::string(program) + " " + h.label.toStdString());
            const QString label = folder.copyLabel(h.label);
            const QStringList before = folder.Snapshot();
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                e.remove(QString::fromLatin1(name));
            for (const auto& [name, value] : folder.env)
                e.insert(QString::fromLatin1(name), value);
            QProcess p;
            p.setProcessEnvironment(e);
            p.setWorkingDirectory(folder.work);
            p.start(QString::fromLocal8Bit(program),
                    {QStringLiteral("/pt"), label, QStringLiteral("no-such-printer")});
            const bool ended = p.waitForFinished(kRunEndsWithinMs);
            if (!ended) {
                p.kill();
                p.waitForFinished(5000);
            }
            ASSERT_TRUE(ended) << "the run did not end";
            const QString err = QString::fromLocal8Bit(p.readAllStandardError());
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
            EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
            if (folder.CanCheckSaid(h)) {
                EXPECT_TRUE(h.SaidIn(err)) << err.toStdString();
            }
            folder.ExpectNothingLoadedOrMade(before);
        }
    }
    // Nothing a label's connection string gave ran on the server.
    if (server_testing::missingServer().isEmpty()) {
        {
            QSqlDatabase db = server_testing::addConnection(QStringLiteral("hostile-check"));
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery q(db);
            ASSERT_TRUE(
                q.exec(QStringLiteral(
                    "SELECT count(*) FROM pg_class WHERE relname = 'hostile_connsettings'")) &&
                q.next());
            EXPECT_EQ(q.value(0).toInt(), 0) << "a label's ConnSettings ran on the server";
        }
        QSqlDatabase::removeDatabase(QStringLiteral("hostile-check"));
    }
}

// A run that waits (a statement that never ends, a file driver on a named
// pipe, a statement on a database server), ended by SIGTERM: it ends within
// seconds with 128 + 15, nothing made or changed, and the server no longer
// runs the statement.
TEST_F(HostileFiles, TerminationEndsAHeadlessRunWhateverItWaitsIn)
{
    constexpr int kEndsAfterSignalMs = 5000;
    struct Wait
    {
        QString label;
        bool onServer = false;
    };
    QList<Wait> waits = {{QStringLiteral("hostile_view_endless.lab")}};
    if (!hostile_labels::odbcDriver("libmdbodbc.so").isEmpty())
        waits.append({QStringLiteral("hostile_odbc_mdbtools_fifo.lab")});
    ServerStatements server;
    if (server.Open()) {
        waits.append({load_wait::kServerLabel, true});
        if (!hostile_labels::postgresOdbcDriver().isEmpty())
            waits.append({load_wait::kOdbcServerLabel, true});
    } else
        std::fprintf(stderr, "note: no PostgreSQL test server, its row left out: run "
                             "scripts/test, or eval \"$(scripts/db-test-servers start)\"\n");
    for (const char* program : {TAVELLE_PROGRAM, TAVELLE_PRINT_PROGRAM}) {
        for (const Wait& wait : std::as_const(waits)) {
            SCOPED_TRACE(std::string(program) + " " + wait.label.toStdString());
            const QString label = folder.copyLabel(wait.label);
            const QStringList before = folder.Snapshot();
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                e.remove(QString::fromLatin1(variable));
            for (const auto& [variable, value] : folder.env)
                e.insert(QString::fromLatin1(variable), value);
            // Long enough that only the signal ends the wait.
            e.insert(QStringLiteral("TAVELLE_STATEMENT_SECONDS"), QStringLiteral("120"));
            // The label names no server: libpq takes it from these.
            for (const auto& [variable, value] : server.Environment())
                e.insert(variable, value);
            QProcess p;
            p.setProcessEnvironment(e);
            p.setWorkingDirectory(folder.work);
            p.start(QString::fromLocal8Bit(program),
                    {QStringLiteral("/pt"), label, QStringLiteral("no-such-printer")});
            ASSERT_TRUE(p.waitForStarted());
            // Into the wait: the run makes no window and says nothing first.
            if (wait.onServer) {
                EXPECT_TRUE(server.WaitUntil(true)) << "the statement never ran on the server: "
                                                    << p.readAllStandardError().toStdString();
            } else {
                EXPECT_FALSE(p.waitForFinished(3000)) << p.readAllStandardError().toStdString();
            }
            p.terminate();
            const bool ended = p.waitForFinished(kEndsAfterSignalMs);
            if (!ended) {
                p.kill();
                p.waitForFinished(5000);
            }
            ASSERT_TRUE(ended) << "the run did not end after SIGTERM";
            const QString err = QString::fromLocal8Bit(p.readAllStandardError());
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
            EXPECT_EQ(p.exitCode(), 128 + SIGTERM) << err.toStdString();
            if (wait.onServer) {
                EXPECT_TRUE(server.WaitUntil(false))
                    << "the server still runs the statement after the program ended";
            }
            folder.ExpectNothingLoadedOrMade(before);
        }
    }
}

TEST_F(HostileFiles, ThePreviewLoadsNoLibraryMakesNoFileAndTakesNoFormat)
{
    for (const auto& [name, value] : folder.env)
        qputenv(name, value.toLocal8Bit());
    const QString before = QDir::currentPath();
    QDir::setCurrent(folder.work);
    InstallDatabaseServices();
    CSignData document;
    CPreviewPane pane;
    pane.SetDocument(&document);
    ASSERT_TRUE(pane.Create());
    // The pane shows the load's first message as its reason or note.
    QStringList said;
    QObject::connect(&pane, &CPreviewPane::loadFailed, [&](const QString& t) { said << t; });
    QObject::connect(&pane, &CPreviewPane::loadNote, [&](const QString& t) { said << t; });
    for (const Hostile& h : hostile_labels::table()) {
        SCOPED_TRACE(h.label.toStdString());
        capture->messages.clear();
        said.clear();
        const QString label = folder.copyLabel(h.label);
        const QStringList files = folder.Snapshot();
        // Selecting the label in the browser loads it in the window's own
        // thread: the load returns, with a message.
        {
            const load_wait::LoadDeadline deadline(h.label, kLoadEndsWithin);
            pane.Load(label);
        }
        for (const platform::Message& m : capture->messages)
            said << m.text;
        folder.ExpectSaid(h, said);
        folder.ExpectNothingLoadedOrMade(files);
    }
    // A named pipe as the label selected: refused, not waited on.
    {
        capture->messages.clear();
        said.clear();
        const QString fifo = folder.labels + QStringLiteral("/fifo.lab");
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QStringList files = folder.Snapshot();
        pane.Load(fifo);
        for (const platform::Message& m : capture->messages)
            said << m.text;
        EXPECT_TRUE(said.join(QLatin1Char('\n')).contains(QStringLiteral("fifo.lab is not a file")))
            << said.join(QLatin1Char('\n')).toStdString();
        folder.ExpectNothingLoadedOrMade(files);
    }
    theDatabaseLink.Close();
    theElementList.DeleteAll();
    QDir::setCurrent(before);
    for (const auto& [name, value] : folder.env)
        qunsetenv(name);
}

// Selecting a label whose data takes long to come (a statement that runs on,
// a file driver reading a named pipe, a statement on a database server), with
// a limit far away: the window goes on answering, a dialog with Cancel shows,
// and Cancel ends the preview at once as a load that failed; nothing is made
// or changed, and the server no longer runs the statement.
TEST_F(HostileFiles, CancelEndsAPreviewThatWaitsForItsData)
{
    constexpr int kFarLimit = 50;
    for (const auto& [name, value] : folder.env)
        qputenv(name, value.toLocal8Bit());
    qputenv("TAVELLE_STATEMENT_SECONDS", QByteArray::number(kFarLimit));
    ASSERT_EQ(StatementSeconds(), kFarLimit) << "the limit is read once a process: run alone";
    ServerStatements server;
    server.Open();
    for (const auto& [variable, value] : server.Environment())
        qputenv(variable.toLocal8Bit().constData(), value.toLocal8Bit());
    const QString before = QDir::currentPath();
    QDir::setCurrent(folder.work);
    const auto restore = qScopeGuard([&] {
        theApp.ExitInstance();
        QDir::setCurrent(before);
        for (const auto& [name, value] : folder.env)
            qunsetenv(name);
        for (const auto& [variable, value] : server.Environment())
            qunsetenv(variable.toLocal8Bit().constData());
    });
    theApp.SetFrameFactory(&PrintStationFrames());
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
    auto* frame = qobject_cast<CMainFrame*>(theApp.MainFrame()->Window());
    ASSERT_NE(frame, nullptr);
    CPreviewPane* pane = frame->GetBrowseView()->Preview();
    QStringList said;
    QObject::connect(pane, &CPreviewPane::loadFailed, [&](const QString& t) { said << t; });
    for (const QString& name : load_wait::waitingLabels(server)) {
        SCOPED_TRACE(name.toStdString());
        said.clear();
        const QString label = folder.copyLabel(name);
        const QStringList files = folder.Snapshot();
        // A statement on the server is cancelled once the server runs it.
        const bool onServer = load_wait::onServer(name);
        load_wait::CancelPresser canceller(
            onServer ? std::function<bool()>([&server] { return server.Runs().value_or(false); })
                     : std::function<bool()>());
        {
            // Well within the limit: only Cancel ends the load this soon.
            const load_wait::LoadDeadline deadline(name, std::chrono::seconds(kFarLimit / 2));
            theApp.MainFrame()->Navigate(label);
        }
        EXPECT_TRUE(canceller.pressed()) << "no wait dialog showed";
        EXPECT_TRUE(said.join(QLatin1Char('\n')).contains(StatementCancelledText()))
            << said.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(pane->LoadedPath().isEmpty());
        EXPECT_TRUE(theApp.Document()->GetPathName().isEmpty());
        ASSERT_NO_FATAL_FAILURE(load_wait::expectAnswers(frame));
        if (onServer) {
            EXPECT_TRUE(server.WaitUntil(false))
                << "the server still runs the statement after Cancel";
        }
        folder.ExpectNothingLoadedOrMade(files);
    }
}
