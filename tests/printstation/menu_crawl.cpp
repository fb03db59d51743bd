// The print station as its main() starts it, on the sample label's folder,
// under an X server of its own (tests/support/under_x.sh): every enabled
// command of its menus and toolbars and the preview's Print button run once,
// each dialog closed with Escape; after each the program must answer and
// have opened at most one dialog. Print runs once more with OK, printing to
// the default queue (the private scheduler's when the test run started one).
// Commands that end or replace the session are left out. Prints one line a
// command; exits 0 when every one passed.
#include "app/command_ids.h"
#include "app/frame_factory.h"
#include "app/plakor.h"
#include "app/program_main.h"
#include "printstation/browse_view.h"
#include "printstation/main_frame.h"
#include "printstation/preview_pane.h"
#include "printstation/print_frames.h"
#include "support/command_crawl.h"
#include "support/label_crawl.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QPointer>
#include <QSet>
#include <QToolBar>
#include <QToolButton>

#include <cstdio>

namespace {

int failures = 0;

void report(const crawl::Outcome& outcome)
{
    if (!crawl::Report(outcome))
        ++failures;
}

CMainFrame* frame()
{
    return crawl::MainFrameOf<CMainFrame>();
}

// Back to the browser after a command that started data entry.
void leaveDataEntry()
{
    failures += crawl::LeaveDataEntry(frame());
}

// The preview's Print button, answered with the key; with OK, a job in the
// private queue.
void printButton(CMainFrame* f, crawl::Answer answer)
{
    const bool ok = answer == crawl::Answer::Return;
    if (ok && qEnvironmentVariableIsEmpty("TAVELLE_CUPS_CAPTURE")) {
        std::printf("skipped Print with OK: no private print queue\n");
        return;
    }
    QToolButton* button = f->GetBrowseView()->Preview()->PrintButton();
    if (!button->isEnabled()) {
        failures += crawl::Fail(QStringLiteral("the sample label cannot be printed"));
        return;
    }
    const qsizetype jobs = crawl::QueuedJobs();
    const crawl::Outcome outcome = crawl::Run(
        QStringLiteral("preview > Print with %1").arg(ok ? "OK" : "Cancel"),
        [button] { button->click(); }, answer);
    report(outcome);
    leaveDataEntry();
    if (ok && !crawl::NewJobQueued(jobs))
        failures += crawl::Fail(outcome.name + QStringLiteral(": no job reached the print queue"));
}

int crawlPrintStation()
{
    CMainFrame* f = frame();
    const auto refresh = [f] { f->UpdateCommandUI(); };
    printButton(f, crawl::Answer::Escape);
    printButton(f, crawl::Answer::Return);
    // The toolbars' buttons that have no menu entry.
    const QList<QAction*> inMenus = crawl::MenuCommands(f->menuBar());
    for (QToolBar* bar : {f->MainBar(), f->SheetBar()}) {
        if (!bar)
            continue;
        for (QAction* a : bar->actions()) {
            const QPointer<QAction> action(a);
            refresh();
            if (a->isSeparator() || inMenus.contains(a) || !a->isEnabled() ||
                crawl::LeftOutOfLabelCrawl(a))
                continue;
            report(crawl::Run(QStringLiteral("toolbar > ") + crawl::Plain(a->text()), [action] {
                if (action)
                    action->trigger();
            }));
            leaveDataEntry();
        }
    }
    failures +=
        crawl::CrawlMenus(f->menuBar(), crawl::LeftOutOfLabelCrawl, refresh, leaveDataEntry);
    // Explorer hid the folder tree, and with it Find: shown again, Find runs.
    if (QAction* explorer = f->Action(IdViewExplorer); explorer && !explorer->isChecked()) {
        explorer->trigger();
        refresh();
        if (QAction* find = f->Action(IdFindFiles); find && find->isEnabled())
            report(crawl::Run(crawl::Plain(find->text()), [find] { find->trigger(); }));
        else
            failures += crawl::Fail(QStringLiteral("Find is not available"));
    }
    return failures;
}

void startCrawl()
{
    crawl::StartWhen(
        [] {
            CMainFrame* f = frame();
            return f && f->isVisible() && f->GetBrowseView() &&
                   !f->GetBrowseView()->Preview()->LoadedPath().isEmpty();
        },
        crawlPrintStation);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startCrawl)

int main(int argc, char** argv)
{
    const QString home = crawl::PrivateHome();
    if (home.isEmpty() || argc < 1)
        return 2;
    const QString label = home + QStringLiteral("/labels/Sample.lab");
    QDir().mkpath(home + QStringLiteral("/labels"));
    if (!QFile::copy(QStringLiteral(SAMPLE_LABEL), label))
        return 2;
    QFile::setPermissions(label, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray program(argv[0]), nosplash("-nosplash"), file(QFile::encodeName(label));
    char* args[] = {program.data(), nosplash.data(), file.data(), nullptr};
    RegisterPrintStationDataEntry();
    const int code =
        RunLabelProgram(3, args, {"tavelle-print", "the print station", PrintStationFrames()});
    return crawl::Status() != 0 ? crawl::Status() : code;
}
