// The application object. This file differs between the two label programs:
// the print station compiles it again with TAVELLE_PRINT_STATION defined.
#include "app/plakor.h"

#include "app/command_table.h"

#include "app/about_dlg.h"
#include "app/access_control.h"
#include "app/frame_factory.h"
#include "app/oem_info.h"
#include "app/preferences.h"
#include "app/single_instance.h"
#include "app/splash.h"
#include "app/user_interface.h"
#include "barcode/barcode_select.h"
#include "barcode/barcode_style.h"
#include "database/connection_wizard.h"
#include "database/database_dialogs_ui.h"
#include "database/database_link.h"
#include "database/source_reader.h"
#include "database/statement_limit.h"
#include "database/statement_list.h"
#include "document/command_print.h"
#include "document/dbase_ctrl.h"
#include "document/load_wait_dialog.h"
#include "document/sign_data.h"
#include "model/element.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "platform/data_locations.h"
#include "platform/locked_store.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "platform/termination.h"
#include "printing/page_labels.h"
#include "printing/paper.h"
#include "printing/print_log.h"
#include "printing/print_queue.h"
#include "printing/printer.h"
#include "variables/date_time.h"
#include "variables/inc_number.h"
#include "variables/option_list.h"
#include "variables/price_calc.h"
#include "variables/price_format.h"
#include "variables/script_page.h"
#include "variables/script_store.h"
#include "variables/serial_num_store.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QScreen>

CPlakor theApp;
QString theClipboardFormat;

namespace {

// How long the exit waits for the other label program to finish writing the
// shared files.
constexpr int kSharedFilesWaitMs = 5000;
// How long a command-line print may take to end after a termination signal.
constexpr int kHeadlessEndSeconds = 3;

const QString kRecentSection = QStringLiteral("Recent File List");

// The print queue's view of the open label and the program around it.
class QueueHost : public CPrintQueueHost
{
public:
    QString LabelPath() const override
    {
        return theApp.Document() ? theApp.Document()->GetPathName() : QString();
    }
    bool IsModified() const override
    {
        return theApp.Document() && theApp.Document()->IsModified();
    }
    QString Title() const override
    {
        return theApp.Document() ? theApp.Document()->Title : QString();
    }
    QString UserName() const override { return theAccessControl.GetUserName(); }
    QString PrinterName() const override { return thePrinter.DeviceName(); }
    QString BinName() const override { return thePrinter.GetBinName(); }
    QString StockName() const override
    {
        const tagPAPERINFO* stock = thePaper.CurrentStock();
        return stock ? stock->Name : QString();
    }
    QList<PrintQueueField> VariableFields() const override
    {
        QList<PrintQueueField> fields;
        for (CElement* e : theElementList) {
            if (e->DataSource != SourceFixed)
                fields.append({e->Name, e->GetData()});
        }
        return fields;
    }
    bool EndPrinterJob() override { return thePrinter.EndJob(); }
};

bool hasDisplay()
{
    return QGuiApplication::platformName() != QLatin1String("offscreen") &&
           QGuiApplication::platformName() != QLatin1String("minimal");
}

} // namespace

CPlakor::CPlakor() = default;

CPlakor::~CPlakor()
{
    // The windows go before the libraries' globals they show.
    m_pMainWnd.reset();
    m_pDocument.reset();
}

QString CPlakor::ApplicationTitle()
{
#ifdef TAVELLE_PRINT_STATION
    return QStringLiteral("Tavelle Print");
#else
    return QStringLiteral("Tavelle");
#endif
}

QObject* CPlakor::InstanceChannel() const
{
    return m_instance.get();
}

std::unique_ptr<platform::Profile> CPlakor::profile() const
{
    return std::make_unique<platform::Profile>(platform::Profile::programFile(ApplicationTitle()));
}

QString CPlakor::GetProgramFolder(bool trailingSeparator) const
{
    QString folder = platform::DataLocations::factoryFolder();
    if (!trailingSeparator && folder.endsWith(QLatin1Char('/')) && folder.size() > 1)
        folder.chop(1);
    else if (trailingSeparator && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString CPlakor::GetDataFilePath(const QString& extension) const
{
    // Named after the help page, in the user's data folder, where the
    // program may write.
    QString base = QFileInfo(m_strHelpPath).completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("Tavelle");
    return platform::DataLocations::userFile(base + extension);
}

const QStringList& CPlakor::StoreOrder()
{
    static const QStringList order{QStringLiteral(".sns"), QStringLiteral(".mss"),
                                   QStringLiteral(".flf"), QStringLiteral(".vlf"),
                                   QStringLiteral(".cbs")};
    return order;
}

void CPlakor::SetStore(const QString& extension, StoreLoad load, StoreSave save)
{
    m_stores[extension] = {std::move(load), std::move(save)};
}

void CPlakor::loadStores()
{
    for (const QString& ext : StoreOrder()) {
        const auto it = m_stores.find(ext);
        if (it != m_stores.end() && it->second.first)
            it->second.first(GetDataFilePath(ext));
    }
}

void CPlakor::saveStores()
{
    for (const QString& ext : StoreOrder()) {
        const auto it = m_stores.find(ext);
        if (it != m_stores.end() && it->second.second)
            it->second.second(GetDataFilePath(ext));
    }
}

// --- The branding file ---------------------------------------------------------------

void CPlakor::ReadOemFile()
{
    ReadOemFile(GetProgramFolder(true) + QStringLiteral("OEM.qdx"));
}

void CPlakor::ReadOemFile(const QString& path)
{
    COemInfo info;
    info.m_strWebMenuText = m_strWebMenuText;
    info.m_strWebURL = m_strWebURL;
    info.m_strDefaultPaper = m_strDefaultPaper;
    info.m_bShowExplorer = m_bShowExplorer;
    info.m_strAboutText = m_strAboutText;
    if (!info.Read(path))
        return; // no branding: every value stays as it was
    m_strWebMenuText = info.m_strWebMenuText;
    m_strWebURL = info.m_strWebURL;
    m_strDefaultPaper = info.m_strDefaultPaper;
    m_bShowExplorer = info.m_bShowExplorer;
    m_strAboutText = info.m_strAboutText;
}

// --- The recent-file list ------------------------------------------------------------

void CPlakor::loadRecentFiles()
{
    m_recentFiles.clear();
    const auto p = profile();
    for (int i = 1; i <= kRecentFiles; ++i) {
        const QString path = p->readString(kRecentSection, QStringLiteral("File%1").arg(i));
        if (!path.isEmpty() && !m_recentFiles.contains(path))
            m_recentFiles << path;
    }
}

void CPlakor::saveRecentFiles()
{
    const auto p = profile();
    for (int i = 1; i <= kRecentFiles; ++i) {
        const QString name = QStringLiteral("File%1").arg(i);
        if (i <= m_recentFiles.size())
            p->writeString(kRecentSection, name, m_recentFiles.at(i - 1));
        else if (p->contains(kRecentSection, name))
            p->remove(kRecentSection, name);
    }
    p->sync();
}

void CPlakor::AddToRecentFileList(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    QStringList list = m_recentFiles;
    list.removeAll(native);
    list.prepend(native);
    while (list.size() > kRecentFiles)
        list.removeLast();
    if (list == m_recentFiles)
        return;
    m_recentFiles = list;
    saveRecentFiles();
    if (m_pMainWnd)
        m_pMainWnd->SetRecentFiles(m_recentFiles);
}

// --- Start-up ----------------------------------------------------------------------------

void CPlakor::reset()
{
    m_strWebMenuText.clear();
    m_strWebURL.clear();
    m_strDefaultPaper.clear();
    m_bShowExplorer = 1;
    m_strAboutText.clear();
    m_bInitialised = 0;
    m_nExitCode = 0;
    m_cmdInfo = CCommandLine();
}

void CPlakor::connectPrinter()
{
    ConnectPrinter();
    thePrinter.SetPreferenceSource([] {
        PrinterPreferences p;
        p.EndJobWithPage = thePreferences.GeneralPreferences.EndJobWithPage != 0;
        p.StorePrinterSettings = thePreferences.GeneralPreferences.StorePrinterSettings != 0;
        return p;
    });
    thePrinter.SetUserNameSource([] { return theAccessControl.GetUserName(); });
    thePrinter.SetProgramIdentification(CPrinter::ReadProgramIdentification(*profile()));
    if (!m_printLog) {
        m_printLog = std::make_unique<CPrintLog>();
        m_printLog->SetStatementSeconds(StatementSeconds());
    }
    thePrinter.SetPrintLog(m_printLog.get());
    if (!m_queueHost)
        m_queueHost = std::make_unique<QueueHost>();
    if (!m_printQueue)
        m_printQueue = std::make_unique<CPrintQueue>(*m_queueHost, m_printLog.get());
    thePrinter.SetPrintQueue(m_printQueue.get());
}

bool CPlakor::InitInstance(const QStringList& arguments)
{
    reset();
    InstallUserInterface();
    if (!readCommandLine(arguments))
        return false;
    // The profile is the program's: Brennock/<title>.
    QCoreApplication::setOrganizationName(QStringLiteral("Brennock"));
    QCoreApplication::setApplicationName(ApplicationTitle());
    if (!claimInstance())
        return false;
    installDatabaseLayer();
    loadRecentFiles();
    QLocale::setDefault(QLocale::system());
    m_strHelpPath = GetProgramFolder(true) + QStringLiteral("Tavelle.html");
    ReadOemFile();
    if (!logOn())
        return false;
    loadPreferencesAndFormats();
    loadPathsPrinterAndPaper();
    setUpStores();
    installEngineServices();
    loadStores();
    m_printLog->ReadSettings();
    m_bInitialised = 1;
    InitialiseLabelModel();
    createDocument();
    if (m_cmdInfo.IsPrintCommand()) {
        m_nExitCode = PrintFromCommandLine(m_cmdInfo, *m_pDocument);
        return false;
    }
    return showMainWindow();
}

bool CPlakor::readCommandLine(const QStringList& arguments)
{
    // The command line is read first: a print command makes no window, and so
    // does not meet a running program. Its messages go to stderr, as nobody
    // may be there to answer a message box.
    m_cmdInfo.Parse(arguments);
    // This stays until ExitInstance has saved the stores: a message of a failed
    // save at exit must not open a box nobody can close.
    m_headless.reset();
    if (m_cmdInfo.IsPrintCommand()) {
        m_headless = std::make_unique<HeadlessRun>();
        // Whatever the run waits in, a termination signal ends it.
        platform::EndWithinSecondsOfSignal(kHeadlessEndSeconds);
        // Nothing to load the stores for when there is nothing to print.
        if (!QFileInfo::exists(m_cmdInfo.m_strFileName)) {
            m_nExitCode = PrintFromCommandLine(m_cmdInfo, *std::make_unique<CSignData>());
            return false;
        }
    }
    for (const QString& flag : std::as_const(m_cmdInfo.m_unknownFlags))
        StderrMessageSink::Report(QObject::tr("ignoring the unknown option -%1").arg(flag));
    return true;
}

bool CPlakor::claimInstance()
{
    // One program per user and display: a second start hands the file it
    // was given to the first, brings the first forward and ends.
    if (m_cmdInfo.IsPrintCommand())
        return true;
    m_instance = std::make_unique<CInstanceChannel>(ApplicationTitle());
    QString error;
    const QString handOver = m_cmdInfo.m_nShellCommand == CCommandLine::FileOpen
                                 ? QFileInfo(m_cmdInfo.m_strFileName).absoluteFilePath()
                                 : QString();
    switch (m_instance->Claim(&error, handOver)) {
    case CInstanceChannel::Outcome::Activated:
        m_instance.reset();
        return false;
    case CInstanceChannel::Outcome::Failed:
        // The program still runs; only a later start will not find it.
        StderrMessageSink::Report(
            QObject::tr("cannot set up the program's instance socket: %1").arg(error));
        m_instance.reset();
        break;
    case CInstanceChannel::Outcome::First:
        QObject::connect(m_instance.get(), &CInstanceChannel::activateRequested,
                         [this] { activateMainWindow(); });
        QObject::connect(m_instance.get(), &CInstanceChannel::openRequested,
                         [this](const QString& path) {
                             if (m_pMainWnd)
                                 m_pMainWnd->OpenFromOtherInstance(path);
                         });
        break;
    }
    return true;
}

void CPlakor::installDatabaseLayer()
{
    platform::setBeforeMessageHook([] { CSplashScreen::HideSplashScreen(); });
    // Links connect from here on; their dialogs hide the splash screen too.
    InstallDatabaseServices();
    InstallConnectionWizard(StandardConnectionWizardParts());
    // The staged copies of the user's data go with the program, also when
    // it is ended by a signal; those of programs that were killed go a day
    // later.
    platform::QuitOnTerminationSignals();
    RemoveStaleStagingFolders();
    // A headless print asks nobody (HeadlessRun keeps the database layer's own
    // stderr reports and no password question).
    if (!m_headless)
        InstallDatabaseDialogs([] { CSplashScreen::HideSplashScreen(); });
}

bool CPlakor::logOn()
{
#ifdef TAVELLE_PRINT_STATION
    theAccessControl.SetAllowPrintOnly(true);
    // The splash of the print station is never followed by Getting Started.
    CSplashScreen::SetOfferWelcome(false);
#else
    theAccessControl.SetAllowPrintOnly(false);
    CSplashScreen::SetOfferWelcome(true);
#endif
    theAccessControl.LoadUsers();
    if (!theAccessControl.StoreError().isEmpty()) {
        // Nobody can log on: said once (on stderr for a print command), nothing saved.
        platform::ShowMessageText(theAccessControl.StoreError(),
                                  platform::MB_OK | platform::MB_ICONERROR);
        m_nExitCode = 1;
        return false;
    }
    if (theAccessControl.IsAccessControlOn()) {
        if (m_cmdInfo.IsPrintCommand() && !hasDisplay()) {
            StderrMessageSink::Report(
                QObject::tr("access control is on and there is no display to log on"));
            m_nExitCode = 1;
            return false;
        }
        if (!theAccessControl.LogOn(false, nullptr))
            return false; // nothing is saved at exit
    }
    return true;
}

void CPlakor::loadPreferencesAndFormats()
{
    thePriceFormatList.Load(GetDataFilePath(QStringLiteral(".pff")));
    m_priceFormatsAtStart = thePriceFormatList.FileImage();
    // After a damaged file the formats may go to a new file the user names.
    thePriceFormatList.SetSaveAsDialog([](const QString& proposed) {
        return QFileDialog::getSaveFileName(nullptr,
                                            platform::StringTable::text(msg::kPriceFormatCaption),
                                            proposed, QObject::tr("Price Formats (*.pff)"));
    });
    LoadPreferences([](const QString& name) { return thePriceFormatList.Find(name) != nullptr; });
    ApplyPreferencesToModel();
    thePageLabels.SetDefaults(thePreferences.TextPreferences.Font,
                              thePreferences.TextPreferences.TextColour);
    if (m_frames)
        m_frames->LoadViewSettings();
}

void CPlakor::loadPathsPrinterAndPaper()
{
    const auto p = profile();
    // No default: the dialogs start where DialogStartFolder says, never in the
    // program's own (read-only) data folder.
    theLastTemplatePath = p->readString(QStringLiteral("paths"), QStringLiteral("LastTemplate"));
    theLastImagePath = p->readString(QStringLiteral("paths"), QStringLiteral("LastImage"));
    theLastDatabasePath = p->readString(QStringLiteral("paths"), QStringLiteral("LastDatabase"));

    connectPrinter();
    // A label printed to a named queue has that queue as its printer from the start: the stock
    // is chosen for it and no other queue is asked about.
    if (m_cmdInfo.m_nShellCommand == CCommandLine::FilePrintTo &&
        !m_cmdInfo.m_strPrinterName.isEmpty() &&
        thePrinter.SelectPrinterByName(m_cmdInfo.m_strPrinterName))
        thePrinter.ResetPrinter();
    const QString defaultPaper =
        m_strDefaultPaper.isEmpty() ? QStringLiteral("A4") : m_strDefaultPaper;
    thePaper.Initialize(
        p->readString(QStringLiteral("paper"), QStringLiteral("LastPaper"), defaultPaper));
    m_userStocksAtStart = thePaper.UserStocksImage();

    thePreferences.GeneralPreferences.Shadow =
        p->readInt(QStringLiteral("GeneralPreferences"), QStringLiteral("Shadow"), 1);
}

void CPlakor::setUpStores()
{
    using StoreFunction = void (*)(const QString& path);
    struct StoreSetUp
    {
        const char* extension;
        StoreFunction load;
        StoreFunction save;
    };
    // Each store is changed in memory and written at exit only when this run
    // changed it (macro scripts: the page saves at once).
    static const StoreSetUp kStores[] = {
        {".cbs", [](const QString& path) { theBarcodeStyleList.LoadCustomStyles(path); },
         [](const QString& path) {
             if (theBarcodeStyleList.IsModified())
                 theBarcodeStyleList.SaveCustomStyles(path);
         }},
        {".mss", [](const QString& path) { theScriptStore.Load(path); },
         [](const QString& path) {
             if (theScriptStore.IsModified())
                 theScriptStore.Save(path);
         }},
        // Named filters and custom views.
        {".flf", [](const QString& path) { database_services::filterList().Load(path); },
         [](const QString& path) {
             if (database_services::filterList().IsModified())
                 database_services::filterList().Save(path);
         }},
        {".vlf", [](const QString& path) { database_services::viewList().Load(path); },
         [](const QString& path) {
             if (database_services::viewList().IsModified())
                 database_services::viewList().Save(path);
         }},
        {".sns",
         [](const QString& path) {
             theSerialNumStore.SetFilePath(path);
             theSerialNumStore.Load();
         },
         [](const QString&) {
             if (theSerialNumStore.IsModified())
                 theSerialNumStore.Save();
         }},
    };
    for (const StoreSetUp& store : kStores)
        SetStore(QLatin1String(store.extension), store.load, store.save);
}

void CPlakor::installEngineServices()
{
    InstallScriptDialogs();
    RegisterIncNumberClass();
    RegisterOptionListClass();
    RegisterDateTimeClass();
    RegisterPriceCalculationClass();
    InstallBarcodeUi();
    InstallRecordNavigator();
    if (m_frames)
        m_frames->InstallViewServices();
}

void CPlakor::createDocument()
{
    m_pDocument = std::make_unique<CSignData>();
    m_pDocument->AddToRecentFiles = [this](const QString& path) { AddToRecentFileList(path); };
    m_pDocument->SaveAsDialog = [this](QWidget* parent, const QString& name) {
        return m_frames ? m_frames->ChooseLabelFile(parent, false, name) : QString();
    };
    theClipboardFormat = QStringLiteral("application/x-brennock-qdx");
    // The shell's file types come with the installation (the desktop entry
    // and the MIME package), not from the program.
}

bool CPlakor::showMainWindow()
{
    CSplashScreen::AllowSplashScreen(m_cmdInfo.m_bShowSplash &&
                                     m_cmdInfo.m_nShellCommand != CCommandLine::FileOpen);
    if (!createMainWindow()) {
        m_nExitCode = 1;
        return false;
    }

    bool opened = false;
    if (m_cmdInfo.m_nShellCommand == CCommandLine::FileOpen) {
        const QFileInfo label(m_cmdInfo.m_strFileName);
        opened = m_pDocument->OnOpenDocument(label.absoluteFilePath());
        // With no folder remembered for labels, the file dialogs start in this
        // label's folder, as after File/Open.
        if (opened && !QFileInfo(theLastTemplatePath).isDir())
            theLastTemplatePath = label.absolutePath() + QLatin1Char('/');
    }
    if (!opened)
        m_pDocument->OnNewDocument();
    // The whole screen also where no window manager maximises the window.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_pMainWnd->Window()->setGeometry(screen->availableGeometry());
    m_pMainWnd->Window()->showMaximized();
    m_pMainWnd->OnInitialUpdate();

    m_pMainWnd->DragAcceptFiles(true);
    if (!m_strWebMenuText.isEmpty())
        m_pMainWnd->SetHomePageMenuText(m_strWebMenuText);
    return true;
}

bool CPlakor::createMainWindow()
{
    if (!m_frames)
        return false;
    m_pMainWnd = m_frames->CreateMainFrame(*this);
    if (!m_pMainWnd || !m_pMainWnd->IsCreated()) {
        m_pMainWnd.reset();
        return false;
    }
    m_pMainWnd->SetHelpPath(m_strHelpPath);
    m_pMainWnd->SetHomePageUrl(m_strWebURL);
    m_pMainWnd->SetRecentFiles(m_recentFiles);
    m_pMainWnd->SetDocument(m_pDocument.get());
    m_pDocument->MainWindow = m_pMainWnd->Window();
    ProgramFrame* frame = m_pMainWnd.get();
    m_pDocument->ShowWholeLabel = [frame] { frame->ShowWholeLabel(); };
    // A load waiting for its data keeps the window answering, and can be
    // cancelled.
    m_pDocument->DataWait = [window = QPointer<QWidget>(m_pMainWnd->Window())] {
        return LoadWaitDialog::ForWindow(window);
    };
    return true;
}

void CPlakor::activateMainWindow()
{
    if (m_pMainWnd) {
        m_pMainWnd->ActivateFromOtherInstance();
    } else if (QWidget* modal = QApplication::activeModalWidget()) {
        // Still logging on: the dialog comes forward.
        modal->raise();
        modal->activateWindow();
    }
}

// --- Exit ----------------------------------------------------------------------------------

QString CPlakor::InstanceSocket() const
{
    return m_instance && m_instance->IsListening() ? m_instance->serverName() : QString();
}

int CPlakor::ExitInstance()
{
    if (m_bInitialised) {
        SavePreferences();
        // Both label programs share the files of the user data folder: each
        // writes back only what it changed in this run, one program at a
        // time, so the other's changes since start-up stay.
        platform::StoreLock lock(platform::DataLocations::userFile(QStringLiteral("Tavelle.lock")));
        if (!lock.Acquire(kSharedFilesWaitMs))
            StderrMessageSink::Report(
                lock.failure() == platform::StoreLock::Failure::InUse
                    ? QObject::tr("the shared files are in use; saving them without the lock")
                    : QObject::tr("the shared files cannot be locked; saving them without "
                                  "the lock"));
        if (thePriceFormatList.loadFailed() ||
            thePriceFormatList.FileImage() != m_priceFormatsAtStart)
            thePriceFormatList.Save();
        if (m_frames)
            m_frames->SaveViewSettings();
        const auto p = profile();
        if (const tagPAPERINFO* stock = thePaper.CurrentStock())
            p->writeString(QStringLiteral("paper"), QStringLiteral("LastPaper"), stock->Name);
        if (thePaper.UserStocksImage() != m_userStocksAtStart)
            thePaper.SaveUserStocks();
        p->writeDword(QStringLiteral("GeneralPreferences"), QStringLiteral("Shadow"),
                      quint32(thePreferences.GeneralPreferences.Shadow));
        p->writeString(QStringLiteral("paths"), QStringLiteral("LastTemplate"),
                       theLastTemplatePath);
        p->writeString(QStringLiteral("paths"), QStringLiteral("LastImage"), theLastImagePath);
        p->writeString(QStringLiteral("paths"), QStringLiteral("LastDatabase"),
                       theLastDatabasePath);
        p->sync();
        saveStores();
    }
    m_bInitialised = 0;
    platform::setBeforeMessageHook({});
    m_pMainWnd.reset();
    if (m_pDocument) {
        m_pDocument->DeleteContents();
        m_pDocument.reset();
    }
    thePrinter.SetPrintQueue(nullptr);
    thePrinter.SetPrintLog(nullptr);
    m_printQueue.reset();
    m_queueHost.reset();
    m_printLog.reset();
    // The program's socket goes in every case.
    m_instance.reset();
    // A command-line print ended by a signal says so in its status.
    if (const int signo = platform::TerminationSignal(); m_headless && signo)
        m_nExitCode = 128 + signo;
    m_headless.reset();
    return m_nExitCode;
}

// --- Commands ------------------------------------------------------------------------------

void CPlakor::RegisterCommands(CommandTable& t)
{
    t.Add({IdFileNew,
           QObject::tr("&New"),
           "new",
           false,
           Acting([this] { OnFileNew(); }),
           {},
           QObject::tr("New"),
           QKeySequence::New});
    t.Add({IdFileOpen,
           QObject::tr("&Open..."),
           "open",
           false,
           Acting([this] { OnFileOpen(); }),
           {},
           QObject::tr("Open"),
           QKeySequence::Open});
    t.Add({IdFilePrintSetup, QObject::tr("P&rint Setup..."), nullptr, false,
           Acting([this] { OnFilePrintSetup(); })});
    t.Add({IdAppAbout, QObject::tr("&About Tavelle..."), nullptr, false,
           Acting([this] { OnAppAbout(); })});
    // The recent files; the frame names their entries.
    for (int id = IdFileMruFirst; id <= IdFileMruLast; ++id) {
        t.Add({id, QString(), nullptr, false, [this, id] { return OnOpenRecentFile(id); },
               [this, id] {
                   return CommandUiState{true, id - IdFileMruFirst < m_recentFiles.size(), false};
               }});
    }
}

void CPlakor::OnAppAbout()
{
    CAboutDlg dialog(m_strAboutText, m_pMainWnd ? m_pMainWnd->Window() : nullptr);
    dialog.exec();
}

bool CPlakor::OnFileNew()
{
    if (!m_pDocument)
        return false;
    if (m_pMainWnd) {
        if (!m_pMainWnd->SaveModified())
            return false;
        m_pMainWnd->ClearPropertyView();
    }
    m_pDocument->OnNewDocument();
    if (m_pMainWnd)
        m_pMainWnd->OnInitialUpdate();
    return true;
}

bool CPlakor::OnFileOpen()
{
    if (!m_frames)
        return false;
    const QString path =
        m_frames->ChooseLabelFile(m_pMainWnd ? m_pMainWnd->Window() : nullptr, true, QString());
    if (path.isEmpty())
        return false;
    return OpenDocumentFile(path);
}

bool CPlakor::OpenDocumentFile(const QString& path)
{
    // A label handed over while another loads waits for nothing.
    if (!m_pDocument || m_pDocument->IsLoading())
        return false;
    if (m_pMainWnd && !m_pMainWnd->SaveModified())
        return false;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // A file that cannot be read at all leaves the label open before as it
    // was, with its selection and undo history; a file that could not be
    // loaded has left a new label, which the window takes up.
    const QFileInfo file(absolute);
    const bool readable = file.isReadable() && !file.isDir();
    const bool opened = m_pDocument->OnOpenDocument(absolute);
    if (m_pMainWnd && (opened || readable))
        m_pMainWnd->OnInitialUpdate();
    if (!opened)
        return false;
    // The folder of the file, up to and including its last separator.
    theLastTemplatePath = QFileInfo(absolute).absolutePath();
    if (!theLastTemplatePath.endsWith(QLatin1Char('/')))
        theLastTemplatePath += QLatin1Char('/');
    return true;
}

bool CPlakor::OnOpenRecentFile(int id)
{
    const int index = id - IdFileMruFirst;
    if (index < 0 || index >= m_recentFiles.size())
        return false;
    const QString path = m_recentFiles.at(index);
#ifdef TAVELLE_PRINT_STATION
    // The browser shows the file's folder with the file selected, which
    // previews it; the file is not opened as such.
    if (m_pMainWnd && m_pMainWnd->Navigate(path))
        return true;
#else
    if (OpenDocumentFile(path))
        return true;
#endif
    // A label that cannot be opened leaves the list.
    if (!QFileInfo::exists(path)) {
        m_recentFiles.removeAll(path);
        saveRecentFiles();
        if (m_pMainWnd)
            m_pMainWnd->SetRecentFiles(m_recentFiles);
    }
    return false;
}

void CPlakor::OnFilePrintSetup()
{
    if (thePrinter.PrintSetup(m_pMainWnd ? m_pMainWnd->Window() : nullptr) != platform::IDOK)
        return;
    if (m_pMainWnd)
        m_pMainWnd->OnPrinterChanged();
    else
        theElementList.OnPrinterChanged(nullptr);
    if (m_pDocument)
        m_pDocument->SetModifiedFlag(true);
}
