#pragma once

// What the probe programs that test_app starts under a virtual display share:
// the designer started as its main starts it, and a wait that keeps the
// events flowing.
#include "app/frame_factory.h"
#include "app/plakor.h"
#include "designer/designer_frames.h"
#include "designer/element_forms.h"
#include "designer/main_frame.h"
#include "document/sign_data.h"
#include "platform/data_locations.h"
#include "platform/messages.h"

#include <QApplication>
#include <QDeadlineTimer>

namespace probe {

// Runs the event loop for ms milliseconds.
inline void settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The designer's window as its main makes it (string table, label model,
// data-entry form, frames); null when it could not be made.
inline CMainFrame* startDesigner()
{
    platform::StringTable::load(
        platform::DataLocations::factoryFile(QStringLiteral("strings/tavelle.txt")));
    InitialiseLabelModel();
    RegisterDataEntryForm();
    theApp.SetFrameFactory(&DesignerFrames());
    if (!theApp.InitInstance({QStringLiteral("-nosplash")}) || !theApp.MainFrame())
        return nullptr;
    return qobject_cast<CMainFrame*>(theApp.MainFrame()->Window());
}

} // namespace probe
