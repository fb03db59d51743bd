// The designer as its main() starts it, with the sample label, under an X
// server of its own (tests/support/under_x.sh): every enabled command of its
// menus and of its context menus is run once, each dialog closed with
// Escape; after each the program must answer and have opened at most one
// dialog. The label menu's Print runs once more with OK, printing to the
// default queue (the private scheduler's when the test run started one).
// Commands that end or replace the session are left out. Prints one line a
// command; exits 0 when every one passed.
#include "app/command_ids.h"
#include "app/frame_factory.h"
#include "app/plakor.h"
#include "app/program_main.h"
#include "designer/design_view.h"
#include "designer/designer_frames.h"
#include "designer/element_forms.h"
#include "designer/main_frame.h"
#include "model/element.h"
#include "model/element_list.h"
#include "support/command_crawl.h"
#include "support/label_crawl.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

int failures = 0;

void fail(const QString& what)
{
    failures += crawl::Fail(what);
}

void report(const crawl::Outcome& outcome)
{
    if (!crawl::Report(outcome))
        ++failures;
}

CMainFrame* frame()
{
    return crawl::MainFrameOf<CMainFrame>();
}

// Back to designing after a command that started data entry.
void leaveDataEntry()
{
    failures += crawl::LeaveDataEntry(frame());
}

// A device point of the view on the label where no element is, or a point
// off the label: the label's own menu shows there.
QPoint emptyPlace(CDesignView* view)
{
    const QTransform m = view->mapping();
    for (int y = 20; y < 2000; y += 20)
        for (int x = 20; x < 2000; x += 20) {
            bool free = true;
            for (const CElement* e : theElementList) {
                const platform::Rect& b = e->Bounds;
                if (x >= b.left - 10 && x <= b.right + 10 && y >= b.top - 10 && y <= b.bottom + 10)
                    free = false;
            }
            if (free)
                return m.map(QPoint(x, y));
        }
    return QPoint(2, 2);
}

QPoint centreOf(CDesignView* view, const CElement* e)
{
    const platform::Rect& b = e->Bounds;
    return view->mapping().map(QPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2));
}

// Right-clicks the view there; the menu that opened, if any.
QMenu* openMenuAt(CDesignView* view, QPoint device)
{
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, device);
    QDeadlineTimer deadline(3000);
    while (!deadline.hasExpired()) {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            return menu;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return nullptr;
}

// Chooses an entry of the open menu with the keyboard, as a user would.
void choose(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text) {
            menu->setActiveAction(a);
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
    QTest::keyClick(menu, Qt::Key_Escape);
}

void crawlContextMenu(CDesignView* view, const QString& place, const std::function<QPoint()>& at)
{
    QMenu* menu = openMenuAt(view, at());
    if (!menu) {
        fail(place + QStringLiteral(": no context menu"));
        return;
    }
    for (const QString& clash : crawl::DuplicateMnemonics(menu))
        fail(place + QStringLiteral(" menu: mnemonic ") + clash);
    QStringList entries;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator() && a->isEnabled())
            entries << a->text();
    QTest::keyClick(menu, Qt::Key_Escape);
    QApplication::processEvents();
    // Delete last: the element's other entries first.
    std::stable_partition(entries.begin(), entries.end(), [](const QString& t) {
        return crawl::Plain(t) != QLatin1String("Delete");
    });
    for (const QString& entry : std::as_const(entries)) {
        report(crawl::Run(place + QStringLiteral(" > ") + crawl::Plain(entry), [&] {
            if (QMenu* m = openMenuAt(view, at()))
                choose(m, entry);
        }));
        leaveDataEntry();
    }
}

void crawlContextMenus(CMainFrame* f)
{
    CDesignView* view = f->GetDesignView();
    crawlContextMenu(view, QStringLiteral("label"), [view] { return emptyPlace(view); });
    // One element of each menu.
    QSet<int> menus;
    QList<QPointer<QObject>> unused;
    for (int i = 0; i < theElementList.GetCount(); ++i) {
        const CElement* e = theElementList.GetAt(i);
        const int menuId = e->GetContextMenuId();
        if (e->IsChild || menus.contains(menuId) ||
            CDesignView::ContextMenuCommands(menuId).isEmpty())
            continue;
        menus.insert(menuId);
        const int index = i;
        crawlContextMenu(view, QStringLiteral("element menu %1").arg(menuId), [view, index] {
            return index < theElementList.GetCount() ? centreOf(view, theElementList.GetAt(index))
                                                     : emptyPlace(view);
        });
    }
}

// The label menu's Print, cancelled and then confirmed: one dialog each time,
// the program answering after, and with OK a job in the private queue.
void printFromLabelMenu(CMainFrame* f)
{
    CDesignView* view = f->GetDesignView();
    const bool queue = !qEnvironmentVariableIsEmpty("TAVELLE_CUPS_CAPTURE");
    for (const crawl::Answer answer : {crawl::Answer::Escape, crawl::Answer::Return}) {
        const bool ok = answer == crawl::Answer::Return;
        // Without a queue the built-in PDF printer asks for a file as well.
        if (ok && !queue) {
            std::printf("skipped label > Print with OK: no private print queue\n");
            continue;
        }
        const qsizetype jobs = crawl::QueuedJobs();
        const crawl::Outcome outcome = crawl::Run(
            QStringLiteral("label > Print with %1").arg(ok ? "OK" : "Cancel"),
            [view] {
                if (QMenu* m = openMenuAt(view, emptyPlace(view)))
                    QTest::keyClick(m, Qt::Key_P);
            },
            answer);
        report(outcome);
        if (outcome.dialogs.size() != 1)
            fail(outcome.name + QStringLiteral(": the print dialog did not open once"));
        if (ok && !crawl::NewJobQueued(jobs))
            fail(outcome.name + QStringLiteral(": no job reached the print queue"));
    }
}

// Every element selected as a user does: the Select tool, a click on the
// first element and Ctrl+click on the others. Elements a command took away
// (Cut, Delete) come back by Undo first.
void selectAll(CMainFrame* f)
{
    f->UpdateCommandUI();
    if (QAction* undo = f->Action(IdEditUndo);
        theElementList.GetCount() == 0 && undo && undo->isEnabled())
        undo->trigger();
    if (QAction* select = f->Action(IdSelect);
        select && select->isEnabled() && !select->isChecked())
        select->trigger();
    CDesignView* view = f->GetDesignView();
    for (int i = 0; i < theElementList.GetCount(); ++i) {
        const CElement* e = theElementList.GetAt(i);
        if (!e->IsChild && !view->Selection().Contains(e))
            QTest::mouseClick(view->viewport(), Qt::LeftButton,
                              view->Selection().GetCount() ? Qt::ControlModifier
                                                           : Qt::KeyboardModifiers(),
                              centreOf(view, e));
    }
    QApplication::processEvents();
}

int crawlDesigner()
{
    CMainFrame* f = frame();
    if (theElementList.GetCount() == 0)
        fail(QStringLiteral("the sample label has no elements"));
    printFromLabelMenu(f);
    crawlContextMenus(f);
    // Once as the label opened, then the commands that were grey, with every
    // element selected by the mouse before each (none of them runs twice).
    QList<const QAction*> done;
    failures += crawl::CrawlMenus(
        f->Menus(), crawl::LeftOutOfLabelCrawl, [f] { f->UpdateCommandUI(); }, leaveDataEntry,
        &done);
    failures += crawl::CrawlMenus(
        f->Menus(), crawl::LeftOutOfLabelCrawl,
        [f] {
            selectAll(f);
            f->UpdateCommandUI();
        },
        leaveDataEntry, &done);
    return failures;
}

void startCrawl()
{
    crawl::StartWhen([] { return frame() && frame()->isVisible(); }, crawlDesigner);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startCrawl)

int main(int argc, char** argv)
{
    const QString home = crawl::PrivateHome();
    if (home.isEmpty() || argc < 1)
        return 2;
    const QString label = home + QStringLiteral("/Sample.lab");
    if (!QFile::copy(QStringLiteral(SAMPLE_LABEL), label))
        return 2;
    QFile::setPermissions(label, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray program(argv[0]), nosplash("-nosplash"), file(QFile::encodeName(label));
    char* args[] = {program.data(), nosplash.data(), file.data(), nullptr};
    RegisterDataEntryForm();
    const int code = RunLabelProgram(3, args, {"tavelle", "the designer", DesignerFrames()});
    return crawl::Status() != 0 ? crawl::Status() : code;
}
