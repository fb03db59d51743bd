// The designer opening a label from outside (File/Open, a label named on its
// command line, one handed over by a second start): a label that names a
// library, a database to be made, a statement that loads a library or calls
// an unknown function, or a named pipe or device as its data file opens with
// a message and the window goes on; nothing is loaded or made. The same
// labels through the print station and headless runs are in
// tests/printstation/hostile_files_test.cpp. The designer's Export As Zip
// of a label in the home folder that names a browser's history is here too.
#include "app_fixture.h"

#include "app/command_ids.h"
#include "database/database_dialogs.h"
#include "database/statement_limit.h"
#include "document/sign_data.h"
#include "document/zip_dialogs.h"
#include "support/deadline.h"
#include "support/hostile_labels.h"
#include "support/load_wait.h"
#include "support/recording_database_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QScopeGuard>

#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <functional>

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
        // The open returns in the window's own thread, having said why; one that waits on (a
        // statement past its limit, a pipe read in process) ends the run, naming the label.
        {
            const testing_support::Deadline deadline(
                "the open of " + h.label.toStdString(),
                std::chrono::seconds(10 * hostile_labels::kStatementSeconds));
            theApp.OpenDocumentFile(label);
        }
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
// file driver reading a named pipe, a statement on a database server), with a
// limit far away: the window goes on answering, a dialog with Cancel shows,
// and Cancel ends the open at once as a load that failed; nothing is made or
// changed, and the server no longer runs the statement.
TEST_F(HostileFiles, CancelEndsAnOpenThatWaitsForItsData)
{
    constexpr int kFarLimit = 50;
    qputenv("TAVELLE_STATEMENT_SECONDS", QByteArray::number(kFarLimit));
    ASSERT_EQ(StatementSeconds(), kFarLimit) << "the limit is read once a process: run alone";
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
    testing_support::RecordingDatabaseDialogs dialogs;
    database_services::setDialogs(&dialogs);
    ServerStatements server;
    server.Open();
    for (const auto& [variable, value] : server.Environment())
        qputenv(variable.toLocal8Bit().constData(), value.toLocal8Bit());
    const auto restore = qScopeGuard([&server] {
        database_services::setDialogs(nullptr);
        for (const auto& [variable, value] : server.Environment())
            qunsetenv(variable.toLocal8Bit().constData());
    });
    for (const QString& name : load_wait::waitingLabels(server)) {
        SCOPED_TRACE(name.toStdString());
        capture->messages.clear();
        dialogs.errors.clear();
        const QString label = folder.copyLabel(name);
        const QStringList before = folder.Snapshot();
        // A statement on the server is cancelled once the server runs it.
        const bool onServer = load_wait::onServer(name);
        load_wait::CancelPresser canceller(
            onServer ? std::function<bool()>([&server] { return server.Runs().value_or(false); })
                     : std::function<bool()>());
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
        ASSERT_NO_FATAL_FAILURE(load_wait::expectAnswers(app_testing::mainFrame()));
        if (onServer) {
            EXPECT_TRUE(server.WaitUntil(false))
                << "the server still runs the statement after Cancel";
        }
        folder.ExpectNothingLoadedOrMade(before);
    }
}

// A label saved in the home folder whose link reads a browser's history
// below a dot-folder (~/.config/browser/Default/History), exported through
// File/Export As Zip... with its database: the history is listed apart and
// unticked, and packed only when the user ticks it. Nothing but the archives
// is made or changed.
TEST_F(HostileFiles, ExportAsZipPacksADatabaseUnderADotFolderOnlyWhenTicked)
{
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
    testing_support::RecordingDatabaseDialogs dialogs;
    database_services::setDialogs(&dialogs);
    const QString home = testing_support::homeFolder();
    const QString history = home + QStringLiteral("/.config/browser/Default/History");
    // A sound SQLite file stands for it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(history).absolutePath()));
    QFile::remove(history);
    ASSERT_TRUE(QFile::copy(folder.labels + QStringLiteral("/stock.db"), history));
    const QString label = home + QStringLiteral("/hostile_home_history.lab");
    QFile::remove(label);
    ASSERT_TRUE(QFile::copy(
        testing_support::fixture(QStringLiteral("labels/hostile_home_history.lab")), label));
    // Besides the archives, only the designer's own settings change (its
    // recent labels).
    const QString out = testing_support::makeFolder(QStringLiteral("exported"));
    const QStringList own = {out, home + QStringLiteral("/.config/Brennock")};
    const QStringList before = hostile_labels::Snapshot(home, own);
    theApp.OpenDocumentFile(label);
    CMainFrame* frame = app_testing::mainFrame();
    ASSERT_NE(frame, nullptr);
    for (bool tick : {false, true}) {
        SCOPED_TRACE(tick ? "ticked" : "not ticked");
        const QString zip =
            out + (tick ? QStringLiteral("/ticked.zip") : QStringLiteral("/kept.zip"));
        // The user ticks Database, presses Export..., sees the packing list
        // (ticking the history or not), presses OK and names the archive.
        QStringList listed;
        QList<Qt::CheckState> states;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* list = qobject_cast<CPackingList*>(modal)) {
                for (int i = 0; i < list->OutsideList()->count(); ++i) {
                    listed << list->OutsideList()->item(i)->text();
                    states << list->OutsideList()->item(i)->checkState();
                    if (tick)
                        list->OutsideList()->item(i)->setCheckState(Qt::Checked);
                }
                list->accept();
            } else if (auto* dialog = qobject_cast<CZipExport*>(modal)) {
                if (dialog->ChooseArchive && !dialog->DatabaseCheck()->isChecked()) {
                    dialog->DatabaseCheck()->setChecked(true);
                    dialog->ChooseArchive = [zip](QWidget*) { return zip; };
                    QMetaObject::invokeMethod(
                        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                        "click", Qt::QueuedConnection);
                }
            } else if (auto* other = qobject_cast<QDialog*>(modal)) {
                ADD_FAILURE() << "unexpected dialog " << other->objectName().toStdString();
                other->reject();
            }
        });
        user.start(20);
        EXPECT_TRUE(frame->OnCommand(IdExportZip));
        user.stop();
        QStringList said = dialogs.errors;
        for (const platform::Message& m : capture->messages)
            said << m.text;
        ASSERT_EQ(listed.size(), 1) << said.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(listed[0].contains(history)) << listed[0].toStdString();
        EXPECT_EQ(states[0], Qt::Unchecked);
        // The archive's entries, read by Python's own zip reader.
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys, zipfile; "
                                     "print('\\n'.join(zipfile.ZipFile(sys.argv[1]).namelist()))"),
                      zip});
        ASSERT_TRUE(python.waitForFinished(30000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        const QStringList entries = QString::fromUtf8(python.readAllStandardOutput())
                                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(entries, tick ? (QStringList{QStringLiteral("hostile_home_history.lab"),
                                               QStringLiteral("History")})
                                : QStringList{QStringLiteral("hostile_home_history.lab")});
        const QStringList after = hostile_labels::Snapshot(home, own);
        QStringList changed;
        for (const QString& entry : after)
            if (!before.contains(entry))
                changed << QStringLiteral("now ") + entry;
        for (const QString& entry : before)
            if (!after.contains(entry))
                changed << QStringLiteral("was ") + entry;
        EXPECT_TRUE(changed.isEmpty()) << changed.join(QLatin1Char('\n')).toStdString();
    }
    database_services::setDialogs(nullptr);
}
