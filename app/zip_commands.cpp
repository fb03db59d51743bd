/*
 * Puts handlers for zip export and import into the command table. They keep copies of the
 * callbacks and ask for the document at each use, so a change of document needs no new set-up;
 * window is held as a plain pointer and must outlive the handlers' use.
 */
#include "app/zip_commands.h"

#include "app/command_table.h"
#include "document/sign_data.h"
#include "document/zip_dialogs.h"

void SetZipCommands(CommandTable& table, QWidget* window, std::function<CSignData*()> document,
                    std::function<bool(const QString&)> open, bool withExport)
{
    if (withExport) {
        table.SetHandler(
            IdExportZip,
            [window, document] {
                CSignData* doc = document();
                if (!doc)
                    return false;
                CZipExport dlg(window, doc->GetPathName());
                dlg.exec();
                return true;
            },
            [document] {
                return CommandUiState{true, document() != nullptr, false};
            });
    }
    table.SetHandler(IdImportZip, [window, open] {
        const QString label = RunZipImport(window);
        if (!label.isEmpty() && open)
            open(label);
        return true;
    });
}
