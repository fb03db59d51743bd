#pragma once

// The print dialog of File/Print answered as a user who wants one copy on the printer: a
// runner for SetModalRunner. Any other dialog is closed.
#include "printing/print_dialog.h"

namespace testing_support {

inline int PrintOneCopy(QDialog& dialog)
{
    if (auto* print = dynamic_cast<CMyPrintDialog*>(&dialog))
        print->TryAccept();
    else
        dialog.reject();
    return dialog.result();
}

} // namespace testing_support
