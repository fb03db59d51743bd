#include "app/user_interface.h"

#include "document/progress_dlg.h"
#include "model/file_search_dlg.h"
#include "platform/alt_letters.h"
#include "platform/message_box.h"
#include "printing/print_setup_dlg.h"

void InstallUserInterface()
{
    platform::InstallMessageBox();
    platform::InstallAltLetterGuard();
    InstallMissingFileDialog();
    InstallPrinterDialogs();
    CProgressDialog::InstallForDocuments();
}
