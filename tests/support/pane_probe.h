#pragma once

// The data-entry pane of a label program as a user works it, for the probes that the pane
// scenario suites start under a virtual display: the program's whole main() (RunLabelProgram)
// on a label, File/Print once it is offered, then one step of the pane:
//   batch N     N typed into Serialised Batch, then Print
//   print-all   Print All of the record navigator
//   record K    Next until record K, then Print
// Every message box the program shows is said on stdout as one line "message <text>" (its lines
// joined by " / ") and answered as a user answers it: Yes where it asks, else its default
// button. "done" ends a run whose steps all came; "FAILED <what>" one that stopped, with status
// 1. Each wait has a deadline of its own, and the whole run one of 80 s.
#include "app/command_ids.h"
#include "app/frame_factory.h"
#include "app/frame_shell.h"
#include "app/plakor.h"
#include "app/program_main.h"
#include "document/data_view.h"
#include "document/dbase_ctrl.h"
#include "printing/print_ctrl.h"
#include "printing/spin_edit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace pane_probe {

inline void Say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Says each message box once it shows, and answers it a moment later from its own event loop.
class MessageWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = event->type() == QEvent::Show ? qobject_cast<QMessageBox*>(watched) : nullptr;
        if (!box)
            return false;
        Say(QStringLiteral("message ") + box->text().replace(QLatin1Char('\n'), " / "));
        QPointer<QMessageBox> shown(box);
        QTimer::singleShot(300, box, [shown] {
            if (!shown)
                return;
            QAbstractButton* answer = shown->button(QMessageBox::Yes);
            if (!answer)
                answer = shown->defaultButton();
            if (answer)
                answer->click();
            else
                shown->reject();
        });
        return false;
    }
};

// Lets the events through until ready() holds; false when ms passed first.
inline bool WaitUntil(const std::function<bool()>& ready, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!ready()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

inline CFrameShell* Frame()
{
    return theApp.MainFrame() ? qobject_cast<CFrameShell*>(theApp.MainFrame()->Window()) : nullptr;
}

// The step the command line names; an empty text when it ran, else what went wrong.
inline QString RunStep(CDataView& pane, const QStringList& step)
{
    CPrintCtrl* panel = pane.PrintPanel();
    if (!panel)
        return QStringLiteral("the pane has no print panel");
    auto* navigator = dynamic_cast<CDbaseCtrl*>(pane.Navigator());
    const QString what = step.value(0);
    if (what == QLatin1String("batch")) {
        QLineEdit* batch = panel->BatchEdit()->Edit();
        batch->setFocus();
        QTest::keyClick(batch, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(batch, step.value(1));
        if (batch->text() != step.value(1))
            return QStringLiteral("Serialised Batch shows \"%1\"").arg(batch->text());
        QTest::mouseClick(panel->PrintButton(), Qt::LeftButton);
        return {};
    }
    if (!navigator)
        return QStringLiteral("the pane has no record navigator");
    if (what == QLatin1String("print-all")) {
        QTest::mouseClick(navigator->Button(CDbaseCtrl::IdPrintAll), Qt::LeftButton);
        return {};
    }
    if (what == QLatin1String("record")) {
        const QString record = step.value(1);
        for (int i = 1; i < record.toInt() && navigator->RecordNumber()->text() != record; ++i)
            QTest::mouseClick(navigator->Button(CDbaseCtrl::IdNext), Qt::LeftButton);
        if (navigator->RecordNumber()->text() != record)
            return QStringLiteral("the navigator stands on record %1")
                .arg(navigator->RecordNumber()->text());
        QTest::mouseClick(panel->PrintButton(), Qt::LeftButton);
        return {};
    }
    return QStringLiteral("no step ") + step.join(QLatin1Char(' '));
}

// File/Print, the step, the boxes answered, data entry left; an empty text when all came.
inline QString Drive(const QStringList& step)
{
    CFrameShell* frame = Frame();
    QAction* print = frame ? frame->Action(IdFilePrint) : nullptr;
    if (!print)
        return QStringLiteral("the window has no File/Print");
    // The command states follow the label's loading (the print station's preview).
    if (!WaitUntil(
            [frame, print] {
                frame->UpdateCommandUI();
                return print->isEnabled() && !QApplication::activeModalWidget();
            },
            30000))
        return QStringLiteral("File/Print was not offered within 30 s");
    print->trigger();
    CDataView* pane = nullptr;
    if (!WaitUntil(
            [frame, &pane] {
                pane = frame->m_bDataEntryMode ? frame->findChild<CDataView*>() : nullptr;
                return pane && pane->Started();
            },
            10000))
        return QStringLiteral("File/Print started no data entry within 10 s");
    Say(QStringLiteral("data entry"));
    QTest::qWait(300);
    if (QString wrong = RunStep(*pane, step); !wrong.isEmpty())
        return wrong;
    // Every box answered, and nothing more coming.
    if (!WaitUntil([] { return !QApplication::activeModalWidget(); }, 20000))
        return QStringLiteral("a window stayed open 20 s after the step");
    QTest::qWait(1000);
    if (QApplication::activeModalWidget())
        return QStringLiteral("a window opened after the step");
    frame->OnCommand(IdCancelDataEntry);
    return {};
}

inline int g_status = 2;
inline QStringList g_step;

inline void StartWhenShown()
{
    auto* watch = new MessageWatch;
    qApp->installEventFilter(watch);
    // The run's own deadline: a step that hangs ends the probe with its reason.
    QTimer::singleShot(80000, [] {
        Say(QStringLiteral("FAILED the run did not end within 80 s"));
        std::_Exit(3);
    });
    auto* wait = new QTimer;
    wait->setInterval(100);
    QObject::connect(wait, &QTimer::timeout, [wait] {
        CFrameShell* frame = Frame();
        if (!frame || !frame->isVisible())
            return;
        wait->stop();
        wait->deleteLater();
        QTimer::singleShot(300, [] {
            const QString wrong = Drive(g_step);
            Say(wrong.isEmpty() ? QStringLiteral("done") : QStringLiteral("FAILED ") + wrong);
            g_status = wrong.isEmpty() ? 0 : 1;
            QCoreApplication::exit(g_status);
        });
    });
    wait->start();
}

// The probe's main: PROBE LABEL STEP...; the program's main() runs on the label.
inline int Main(int argc, char** argv, const LabelProgram& program)
{
    if (argc < 3)
        return 2;
    for (int i = 2; i < argc; ++i)
        g_step << QString::fromLocal8Bit(argv[i]);
    QByteArray name(argv[0]), nosplash("-nosplash"), label(argv[1]);
    char* args[] = {name.data(), nosplash.data(), label.data(), nullptr};
    const int code = RunLabelProgram(3, args, program);
    return g_status != 0 ? g_status : code;
}

} // namespace pane_probe
