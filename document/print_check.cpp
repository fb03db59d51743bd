#include "document/print_check.h"

#include "model/element.h"
#include "model/element_list.h"
#include "platform/messages.h"

namespace {

constexpr int kPrintAnyway = 63420; // some elements stay blank; print anyway?

} // namespace

bool AllElementsPrintable(const CElementList& list)
{
    for (const CElement* e : list)
        if (!e->NotPrinted && !e->IsPrintable())
            return false;
    return true;
}

bool ConfirmPrintingUnprintable(const CElementList& list)
{
    if (AllElementsPrintable(list))
        return true;
    return platform::ShowMessage(kPrintAnyway, platform::MB_YESNO | platform::MB_ICONQUESTION) ==
           platform::IDYES;
}
