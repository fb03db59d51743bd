// The designer opening a label from outside (File/Open, a label named on its
// command line, one handed over by a second start): a label that names a
// library, a database to be made, a statement that loads a library or calls
// an unknown function, or a named pipe or device as its data file opens with
// a message and the window goes on; nothing is loaded or made. The same
// labels through the print station and headless runs are in
// tests/printstation/hostile_files_test.cpp.
#include "app_fixture.h"

#include "database/database_dialogs.h"
#include "database/statement_limit.h"
#include "document/sign_data.h"
#include "support/hostile_labels.h"
#include "support/load_wait.h"
#include "support/recording_database_dialogs.h"

#include <QDir>
#include <QScopeGuard>

#include <chrono>

#include <sys/stat.h>

using hostile_labels::Hostile;

namespace {

class HostileFiles : public app_testing::AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(folder.Make(QStringLiteral(TAVELLE_MARKER_LIBRARY)));
        for (const auto& [name, value] : folder.env)
            qputenv(name, value.toLocal8Bit());
        previous = QDir::currentPath();
        QDir::setCurrent(folder.work);
    }
    void TearDown() override
    {
        AppFixture::TearDown();
        QDir::setCurrent(previous);
        for (const auto& [name, value] : folder.env)
            qunsetenv(name);
    }

    hostile_labels::HostileFolder folder;
    QString previous;
};

} // namespace

TEST_F(HostileFiles, TheDesignerOpensEachWithAMessageAndLoadsNothing)
{
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
    // The data-access errors the designer shows in its dialog, recorded.
    testing_support::RecordingDatabaseDialogs dialogs;
    database_services::setDialogs(&dialogs);
    for (const Hostile& h : hostile_labels::table()) {
        SCOPED_TRACE(h.label.toStdString());
        capture->messages.clear();
        dialogs.errors.clear();
        const QString label = folder.copyLabel(h.label);
        const QStringList before = folder.Snapshot();
        // The open returns in the window's own thread, having said why.
        theApp.OpenDocumentFile(label);
        QStringList said = dialogs.errors;
        for (const platform::Message& m : capture->messages)
            said << m.text;
        folder.ExpectSaid(h, said);
        ASSERT_NE(app_testing::mainFrame(), nullptr);
        EXPECT_TRUE(app_testing::mainFrame()->isVisible());
        folder.ExpectNothingLoadedOrMade(before);
    }
    // A named pipe as the label: refused, not waited on.
    {
        capture->messages.clear();
        const QString fifo = folder.labels + QStringLiteral("/fifo.lab");
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QStringList before = folder.Snapshot();
        theApp.OpenDocumentFile(fifo);
        QStringList said;
        for (const platform::Message& m : capture->messages)
            said << m.text;
        EXPECT_TRUE(said.join(QLatin1Char('\n')).contains(QStringLiteral("fifo.lab is not a file")))
            << said.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(app_testing::mainFrame()->isVisible());
        folder.ExpectNothingLoadedOrMade(before);
    }
    database_services::setDialogs(nullptr);
}

// Opening a label whose data takes long to come (a statement that runs on, a
// file driver reading a named pipe), with a limit far away: the window goes
// on answering, a dialog with Cancel shows, and Cancel ends the open at once
// as a load that failed; nothing is made or changed.
TEST_F(HostileFiles, CancelEndsAnOpenThatWaitsForItsData)
{
    constexpr int kFarLimit = 50;
    qputenv("TAVELLE_STATEMENT_SECONDS", QByteArray::number(kFarLimit));
    ASSERT_EQ(StatementSeconds(), kFarLimit) << "the limit is read once a process: run alone";
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
    testing_support::RecordingDatabaseDialogs dialogs;
    database_services::setDialogs(&dialogs);
    const auto restore = qScopeGuard([] { database_services::setDialogs(nullptr); });
    for (const QString& name : load_wait::waitingLabels()) {
        SCOPED_TRACE(name.toStdString());
        capture->messages.clear();
        dialogs.errors.clear();
        const QString label = folder.copyLabel(name);
        const QStringList before = folder.Snapshot();
        load_wait::CancelPresser canceller;
        bool opened = true;
        {
            // Well within the limit: only Cancel ends the load this soon.
            const load_wait::LoadDeadline deadline(name, std::chrono::seconds(kFarLimit / 2));
            opened = theApp.OpenDocumentFile(label);
        }
        EXPECT_TRUE(canceller.pressed()) << "no wait dialog showed";
        EXPECT_FALSE(opened);
        QStringList said = dialogs.errors;
        for (const platform::Message& m : capture->messages)
            said << m.text;
        // Said once, and no question whether to go on without the data.
        EXPECT_EQ(said, QStringList{StatementCancelledText()});
        EXPECT_TRUE(theApp.Document()->GetPathName().isEmpty());
        // The window is there and answers.
        ASSERT_NE(app_testing::mainFrame(), nullptr);
        EXPECT_TRUE(app_testing::mainFrame()->isVisible());
        EXPECT_TRUE(app_testing::mainFrame()->isEnabled());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        bool answered = false;
        QTimer::singleShot(0, [&answered] { answered = true; });
        EXPECT_TRUE(app_testing::waitFor([&answered] { return answered; }));
        folder.ExpectNothingLoadedOrMade(before);
    }
}
