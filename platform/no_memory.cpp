/*
 * Reports exhausted memory through the message sink, with just an OK button.
 */
#include "platform/no_memory.h"

#include "platform/message_ids.h"
#include "platform/messages.h"

namespace platform {

void ReportNoMemory()
{
    ShowMessage(msg::kInsufficientMemory, MB_OK);
}

} // namespace platform
