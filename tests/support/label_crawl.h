#pragma once

// What the label programs' menu crawls share.
#include "app/command_ids.h"
#include "app/frame_factory.h"
#include "app/frame_shell.h"
#include "app/plakor.h"
#include "support/command_crawl.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>

namespace crawl {

// Commands that end or replace the session or leave the program, and help
// and the home page, which open a browser: their own tests try them.
inline bool LeftOutOfLabelCrawl(const QAction* action)
{
    const int id = action->data().toInt();
    switch (id) {
    case IdAppExit:
    case IdFileClose:
    case IdFileNew:
    case IdFileOpen:
    case IdLogOff:
    case IdHelp:
    case IdHelpTopics:
    case IdHelpContext:
    case IdHelpDefault:
    case IdHomePage:
        return true;
    default:
        return id >= IdFileMruFirst && id <= IdFileMruLast;
    }
}

// The program's main window; null before the start made it.
template <class Frame> Frame* MainFrameOf()
{
    return theApp.MainFrame() ? qobject_cast<Frame*>(theApp.MainFrame()->Window()) : nullptr;
}

// Back from data entry after a command that started it; 1 when that failed.
inline int LeaveDataEntry(CFrameShell* frame)
{
    if (!frame || !frame->m_bDataEntryMode)
        return 0;
    return Report(Run(QStringLiteral("Cancel Data Entry"),
                      [frame] { frame->OnCommand(IdCancelDataEntry); }))
               ? 0
               : 1;
}

// The jobs the private print queue received: none without one.
inline qsizetype QueuedJobs()
{
    if (qEnvironmentVariableIsEmpty("TAVELLE_CUPS_CAPTURE"))
        return 0;
    return QDir(qEnvironmentVariable("TAVELLE_CUPS_CAPTURE"))
        .entryList({QStringLiteral("job-*.pdf")})
        .size();
}

// Whether a job beyond the count reaches the queue within half a minute.
inline bool NewJobQueued(qsizetype before)
{
    QDeadlineTimer deadline(30000);
    while (QueuedJobs() == before && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return QueuedJobs() > before;
}

} // namespace crawl
