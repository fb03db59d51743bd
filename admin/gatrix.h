#pragma once

#include "admin/admin_settings.h"
#include "admin/command_line.h"
#include "platform/logon_backoff.h"

#include <QDialog>

#include <functional>
#include <memory>

class CLoginDlg;
class CMainSheet;

namespace platform {
class AdminStore;
}

// The administration program: reads the settings, asks the manager to log
// on when access restrictions are on, runs the property sheet (which saves
// the settings on OK) and compacts the print log at the end of the run.
class CGatrix
{
public:
    // storePath: the administration store, Profile::adminFile() when empty.
    explicit CGatrix(const QString& storePath = {});
    ~CGatrix();
    CGatrix(const CGatrix&) = delete;
    CGatrix& operator=(const CGatrix&) = delete;

    // Runs the whole program; returns false, as the program then ends. A store
    // that exists but cannot be read ends it at once (ExitCode() 1) unless this
    // user owns the file: the owner may open what could be read to repair it.
    bool InitInstance(const QStringList& arguments);
    int ExitCode() const { return m_exitCode; }

    void LoadSettings();
    // Writes every setting; false with the file and the reason when the store
    // cannot be written (it then stays as it was).
    bool SaveSettings(QString* file = nullptr, QString* reason = nullptr);
    // The folder of the program's binary, with a trailing "/" on request.
    static QString GetProgramFolder(bool trailingSlash);

    // Compacts the print log after the sheet closed.
    void CompactPrintLog();

    AdminSettings m_settings;
    CCommandLine m_cmdInfo;
    QString m_strAppName;

    // Test seams: how the log-on dialog and the sheet are run (modally by
    // default), the log-on's clock, and a call made as the print log is compacted.
    std::function<int(CLoginDlg&)> runLogin;
    std::function<int(CMainSheet&)> runSheet;
    platform::LogonBackoff::Clock loginClock;
    std::function<void()> compactHook;

    platform::AdminStore& Store() { return *m_store; }

private:
    QString m_storePath;
    std::unique_ptr<platform::AdminStore> m_store;
    CMainSheet* m_sheet = nullptr;
    int m_exitCode = 0;
};
