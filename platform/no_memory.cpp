#include "platform/no_memory.h"

#include "platform/messages.h"

namespace platform {

void ReportNoMemory()
{
    ShowMessage(63000, MB_OK);
}

} // namespace platform
