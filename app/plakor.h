#pragma once

#include "app/command_ids.h"
#include "app/command_line.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class CInstanceChannel;
class FrameFactory;
class CPrintLog;
class CPrintQueue;
class CPrintQueueHost;
class CSignData;
class HeadlessRun;
class ProgramFrame;
class QObject;

namespace platform {
class Profile;
}

// The MIME type under which elements are copied and pasted.
extern QString theClipboardFormat;

// The label program's application object (theApp): whether this process may
// run at all (one instance per user and display), the program-wide stores
// loaded in a fixed order at start-up and saved at exit, log-on, the
// document and its main window, and the application-level commands (About,
// New, Open, the recent files, Print Setup). A print command on the command
// line prints without a window and ends the program. The program's windows
// come from the frame factory its main installs.
class CPlakor : public FrameHost
{
public:
    // The recent-file list keeps this many labels.
    static constexpr int kRecentFiles = 4;

    CPlakor();
    ~CPlakor() override;
    CPlakor(const CPlakor&) = delete;
    CPlakor& operator=(const CPlakor&) = delete;

    // The program's windows; set before InitInstance, kept by the caller.
    // Without one the program makes no window (a print command still runs).
    void SetFrameFactory(FrameFactory* factory) { m_frames = factory; }

    // The start-up sequence; false when the process is to end (a second
    // instance, a cancelled log-on, a print command done, a failure).
    // arguments: the command line after the program's name.
    bool InitInstance(const QStringList& arguments);
    // The exit sequence: the stores are written back when start-up got as
    // far as loading them. Returns the process's exit status.
    int ExitInstance();
    // The exit status decided so far (a print command's result).
    int ExitCode() const { return m_nExitCode; }
    // The path of the socket this program answers on; empty when it answers on none.
    QString InstanceSocket() const;

    // "Tavelle", or "Tavelle Print" for the print station: the profile's
    // name and the title of the windows.
    static QString ApplicationTitle();

    // --- File naming ---
    // The factory folder: the read-only files that come with the program
    // (Stock.qdx, OEM.qdx, Splash.dib, the help page, the sample label).
    QString GetProgramFolder(bool trailingSeparator = true) const;
    // The user's data file of the program with that extension (".sns"):
    // <user data folder>/Tavelle<extension>, shared by both label programs.
    QString GetDataFilePath(const QString& extension) const;
    const QString& HelpFilePath() const { return m_strHelpPath; }

    // --- Start-up parts ---
    // Reads the branding file of the factory folder into the OEM members.
    void ReadOemFile();
    void ReadOemFile(const QString& path);

    // The program-wide stores kept in files of their own, by the extension
    // of their file: loaded at start-up in this order and saved at exit in
    // the same order (".sns" serial numbers, ".mss" scripts, ".flf" named
    // filters, ".vlf" custom views, ".cbs" custom barcode styles). A store
    // without a handler is skipped.
    static const QStringList& StoreOrder();
    using StoreLoad = std::function<void(const QString& path)>;
    using StoreSave = std::function<void(const QString& path)>;
    void SetStore(const QString& extension, StoreLoad load, StoreSave save);

    // --- Commands ---
    void RegisterCommands(CommandTable& table) override;
    bool OpenDocumentFile(const QString& path) override;
    void OnAppAbout();
    bool OnFileNew();
    bool OnFileOpen();
    bool OnOpenRecentFile(int id);
    void OnFilePrintSetup();

    // --- The recent-file list ---
    const QStringList& RecentFiles() const { return m_recentFiles; }
    // Puts path first (once); the list is written to the profile at once.
    void AddToRecentFileList(const QString& path);

    // --- What the rest of the program reads ---
    ProgramFrame* MainFrame() const { return m_pMainWnd.get(); }
    CSignData* Document() const { return m_pDocument.get(); }
    const CCommandLine& CommandLine() const { return m_cmdInfo; }
    CPrintLog* PrintLog() const { return m_printLog.get(); }
    QObject* InstanceChannel() const;

    // OEM values (the branding file) and the start-up state.
    QString m_strWebMenuText;
    QString m_strWebURL;
    QString m_strDefaultPaper;
    int m_bShowExplorer = 1;
    QString m_strAboutText;
    int m_bInitialised = 0;

private:
    std::unique_ptr<platform::Profile> profile() const;
    void loadRecentFiles();
    void saveRecentFiles();
    void loadStores();
    void saveStores();
    bool createMainWindow();
    void connectPrinter();
    void activateMainWindow();
    void reset();
    // The steps of InitInstance, in its order; those returning bool end the
    // start-up when false.
    bool readCommandLine(const QStringList& arguments);
    bool claimInstance();
    void installDatabaseLayer();
    bool logOn();
    void loadPreferencesAndFormats();
    void loadPathsPrinterAndPaper();
    void setUpStores();
    void installEngineServices();
    void createDocument();
    bool showMainWindow();

    CCommandLine m_cmdInfo;
    QString m_strHelpPath;
    QStringList m_recentFiles;
    std::unique_ptr<CInstanceChannel> m_instance;
    // A command-line print's messages to stderr and no dialogs, up to the end of
    // ExitInstance.
    std::unique_ptr<HeadlessRun> m_headless;
    std::unique_ptr<CSignData> m_pDocument;
    FrameFactory* m_frames = nullptr;
    std::unique_ptr<ProgramFrame> m_pMainWnd;
    std::unique_ptr<CPrintLog> m_printLog;
    std::unique_ptr<CPrintQueueHost> m_queueHost;
    std::unique_ptr<CPrintQueue> m_printQueue;
    std::map<QString, std::pair<StoreLoad, StoreSave>> m_stores;
    // The price formats and user stocks as read at start-up: written back at
    // exit only when this run changed them.
    QByteArray m_priceFormatsAtStart;
    QByteArray m_userStocksAtStart;
    int m_nExitCode = 0;
};

extern CPlakor theApp;
