#pragma once

#include "platform/messages.h"

namespace platform {

// The message box of the programs: the message's text, icon and buttons in a
// modal QMessageBox, the answer as the button's id. Without a widget
// application it answers the default at once. A note goes to the status bar
// of the program's main window.
class MessageBoxSink : public MessageSink
{
public:
    int show(const Message& message) override;
    void note(const QString& text) override;
};

// Makes the message box the default sink of the running program.
void InstallMessageBox();

} // namespace platform
