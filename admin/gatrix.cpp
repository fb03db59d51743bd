/*
 * Runs the administration program from start to end: settings and command line first, then the
 * check that the store is readable, the log-on if one is required, the sheet and the compaction of
 * the print log. The sheet works on m_settings by reference, and its OK comes back through the
 * saveSettings callback into SaveSettings(), which writes to the store that was loaded. A refused
 * start or log-on returns before the sheet exists.
 */
#include "gatrix.h"

#include "admin/login_dlg.h"
#include "admin/main_sheet.h"
#include "admin/print_log_page.h"
#include "platform/admin_store.h"
#include "platform/messages.h"

#include <QCoreApplication>
#include <QDir>

#include <clocale>

namespace {
constexpr int kAppName = 102;
} // namespace

CGatrix::CGatrix(const QString& storePath) : m_storePath(storePath)
{
    runLogin = [](CLoginDlg& dlg) { return dlg.exec(); };
    runSheet = [](CMainSheet& sheet) { return sheet.exec(); };
}

CGatrix::~CGatrix() = default;

bool CGatrix::InitInstance(const QStringList& arguments)
{
    // Creates m_store, which the steps below use without a null check, so it has to come first.
    LoadSettings();
    std::setlocale(LC_ALL, "");
    m_cmdInfo.Parse(arguments);
    m_strAppName =
        platform::FormatString(platform::StringTable::text(kAppName), {m_cmdInfo.m_strProduct});
    QCoreApplication::setApplicationName(m_strAppName);

    bool repairing = false;
    if (!m_store->isReadable()) {
        // Nobody logs on through a store that cannot be read; only its owner, who could
        // edit the file anyway, may open what was read and write it anew.
        if (!m_store->ownedByUser()) {
            platform::ShowMessageText(m_store->unreadableMessage(),
                                      platform::MB_OK | platform::MB_ICONERROR);
            m_exitCode = 1;
            return false; // nothing saved, nothing compacted
        }
        platform::ShowMessageText(
            m_store->unreadableMessage() +
                QCoreApplication::translate("CGatrix",
                                            "\n\nYou own the file: it opens with what could "
                                            "be read, and OK writes it anew."),
            platform::MB_OK | platform::MB_ICONWARNING);
        m_store->allowRepair();
        repairing = true;
    }

    if (m_settings.access != 0 && !repairing) {
        // Only the manager logs on here, and only through a complete entry.
        const tagUSERPROFILE* manager = m_settings.users.GetAt(0);
        // When user 0 has a level other than AccessAll, the stored password is withheld and
        // unusablePassword() is passed in its place. The master password is passed in either case.
        CLoginDlg login(m_strAppName,
                        manager->access == AccessAll ? manager->password
                                                     : platform::AdminStore::unusablePassword(),
                        m_store->masterPassword(), loginClock);
        if (runLogin(login) != QDialog::Accepted)
            return false; // nothing saved, nothing compacted
    }

    {
        CMainSheet sheet(m_strAppName, m_settings, m_cmdInfo.m_nPage);
        sheet.saveSettings = [this](QString* file, QString* reason) {
            return SaveSettings(file, reason);
        };
        // CompactPrintLog() reaches the page through this pointer, so it is set before the sheet
        // runs and cleared before the sheet is destroyed at the end of the block. Compaction
        // follows Cancel as well as OK.
        m_sheet = &sheet;
        runSheet(sheet); // OK saved the settings; Cancel leaves the store alone
        CompactPrintLog();
        m_sheet = nullptr;
    }
    return false;
}

void CGatrix::LoadSettings()
{
    m_store = std::make_unique<platform::AdminStore>(m_storePath);
    m_settings.Load(*m_store);
}

bool CGatrix::SaveSettings(QString* file, QString* reason)
{
    // Lets a save work without an earlier LoadSettings().
    if (!m_store)
        m_store = std::make_unique<platform::AdminStore>(m_storePath);
    m_settings.Save(*m_store);
    if (m_store->sync())
        return true;
    if (file)
        *file = QDir::toNativeSeparators(m_store->path());
    if (reason)
        *reason = m_store->errorString();
    return false;
}

QString CGatrix::GetProgramFolder(bool trailingSlash)
{
    QString folder = QCoreApplication::applicationDirPath();
    if (trailingSlash)
        folder += QLatin1Char('/');
    return folder;
}

void CGatrix::CompactPrintLog()
{
    // The hook is called even when no sheet is set; the compaction itself needs the sheet's page.
    if (compactHook)
        compactHook();
    if (m_sheet)
        m_sheet->PrintLogPage()->CompactDatabase();
}
