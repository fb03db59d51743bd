// The designer opening a label from outside (File/Open, a label named on its
// command line, one handed over by a second start): a label that names a
// library, a database to be made, a statement that loads a library or calls
// an unknown function, or a named pipe or device as its data file opens with
// a message and the window goes on; nothing is loaded or made. The same
// labels through the print station and headless runs are in
// tests/printstation/hostile_files_test.cpp.
#include "app_fixture.h"

#include "database/database_dialogs.h"
#include "support/hostile_labels.h"
#include "support/recording_database_dialogs.h"

#include <QDir>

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
