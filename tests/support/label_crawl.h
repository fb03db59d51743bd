#pragma once

// What the label programs' menu crawls share.
#include "app/command_ids.h"

#include <QAction>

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

} // namespace crawl
