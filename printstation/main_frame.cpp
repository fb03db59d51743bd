#include "printstation/main_frame.h"

#include "app/splash.h"
#include "database/database_link.h"
#include "document/sign_data.h"
#include "model/globals.h"
#include "platform/messages.h"
#include "printstation/browse_view.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <map>

namespace {

constexpr int kNoResource = 63001; // "Unable to allocate resource"
constexpr int kUpdateInterval = 250;

std::map<int, CMainFrame::ViewFactory>& factories()
{
    static std::map<int, CMainFrame::ViewFactory> map;
    return map;
}

// The browser's commands show the platform's file-dialog pictures; the
// others have pictures of their own.
QIcon standardIcon(const CommandRow& row, const QStyle* style)
{
    switch (row.id) {
    case IdUpOneLevel:
        return style->standardIcon(QStyle::SP_FileDialogToParent);
    case IdTavelleFolder:
        return style->standardIcon(QStyle::SP_DirHomeIcon);
    case IdFindFiles:
        return style->standardIcon(QStyle::SP_FileDialogContentsView);
    case IdViewLargeIcons:
        return style->standardIcon(QStyle::SP_FileDialogInfoView);
    case IdViewSmallIcons:
    case IdViewList:
        return style->standardIcon(QStyle::SP_FileDialogListView);
    case IdViewDetails:
        return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    default:
        break;
    }
    return {};
}

// Calls a method the data-entry pane may have (it lays itself out).
void invokeIfPresent(QWidget* view, const char* method)
{
    if (!view)
        return;
    const QByteArray signature = QByteArray(method) + "()";
    if (view->metaObject()->indexOfMethod(signature.constData()) >= 0)
        QMetaObject::invokeMethod(view, method);
}

} // namespace

// --- The forms of the panes --------------------------------------------------------------

void CMainFrame::RegisterFormView(int formId, ViewFactory factory)
{
    factories()[formId] = std::move(factory);
}

void CMainFrame::UnregisterFormView(int formId)
{
    factories().erase(formId);
}

bool CMainFrame::HasFormView(int formId)
{
    return factories().count(formId) != 0;
}

QSize CMainFrame::FormSize(int formId)
{
    const auto it = factories().find(formId);
    if (it == factories().end())
        return kMissingFormSize;
    QWidget holder;
    holder.setAttribute(Qt::WA_DontShowOnScreen);
    std::unique_ptr<QWidget> view(it->second(&holder));
    if (!view)
        return kMissingFormSize;
    return view->sizeHint().expandedTo(view->minimumSizeHint());
}

QWidget* CMainFrame::createDataView(QWidget* parent)
{
    const auto it = factories().find(FormDataEntry);
    if (it == factories().end())
        return nullptr;
    try {
        return it->second(parent);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// --- The frame -------------------------------------------------------------------------------

CMainFrame::CMainFrame(FrameHost* host, QWidget* parent) : CFrameShell(parent), m_host(host)
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tavelle.svg")));
    registerCommands();
    if (m_host)
        m_host->RegisterCommands(m_commands);
    if (!OnCreateClient())
        return;
    m_view->Commands().SetNext(&m_commands);

    createMenus();
    m_mainBar =
        makeToolbar(QStringLiteral("MainBar"), tr("Toolbar"),
                    {IdUpOneLevel, 0, IdTavelleFolder, 0, IdFindFiles, 0, IdViewLargeIcons,
                     IdViewSmallIcons, IdViewList, IdViewDetails, 0, IdImportZip, 0, IdHelp});
    m_sheetBar = makeToolbar(QStringLiteral("SheetBar"), tr("Sheet"),
                             {IdViewSingleLabel, IdViewWholeSheet, IdSwitchDocking});
    addToolBar(Qt::TopToolBarArea, m_mainBar);
    addToolBar(Qt::TopToolBarArea, m_sheetBar);
    m_sheetBar->hide();
    createStatusBar();

    UpdateTitle();
    m_updateTimer.setInterval(kUpdateInterval);
    connect(&m_updateTimer, &QTimer::timeout, this, &CMainFrame::UpdateCommandUI);
    m_updateTimer.start();
    UpdateCommandUI();

    CSplashScreen::ShowSplashScreen(this);
}

CMainFrame::~CMainFrame()
{
    m_updateTimer.stop();
}

void CMainFrame::registerCommands()
{
    const auto act = [](std::function<void()> f) {
        return [f = std::move(f)] {
            f();
            return true;
        };
    };
    CommandTable& t = m_commands;
    t.Add({IdAppExit,
           tr("E&xit"),
           nullptr,
           false,
           act([this] { close(); }),
           {},
           {},
           QKeySequence::Quit});
    t.Add({IdViewToolbar, tr("&Toolbar"), nullptr, true, [this] { return toggleBar(m_mainBar); },
           [this] {
               return CommandUiState{true, true, m_mainBar && !m_mainBar->isHidden()};
           }});
    t.Add({IdViewStatusBar, tr("&Status Bar"), nullptr, true,
           [this] { return toggleBar(statusBar()); },
           [this] {
               return CommandUiState{true, true, !statusBar()->isHidden()};
           }});
    t.Add({IdSwitchDocking, tr("Switch Docking"), "switch_docking", false,
           [this] { return OnSwitchDocking(); },
           [this] {
               return CommandUiState{true, m_bDataEntryMode != 0, false};
           }});
    t.Add({IdHelp,
           tr("Help"),
           "help",
           false,
           act([this] { OnHelp(CBrowseView::kHelpContext); }),
           {},
           tr("Help"),
           QKeySequence(Qt::Key_F1)});
    t.Add({IdHelpContext,
           tr("Help"),
           nullptr,
           false,
           act([this] { OnHelp(CBrowseView::kHelpContext); }),
           {},
           {},
           QKeySequence(Qt::SHIFT | Qt::Key_F1)});
    t.Add({IdHelpTopics, tr("&Help Topics"), nullptr, false, act([this] { OnHelp(0); })});
    t.Add({IdHomePage, tr("Brennock &Home Page"), nullptr, false, act([this] { OnHomePage(); })});
}

QIcon CMainFrame::commandIcon(const CommandRow& row) const
{
    const QIcon standard = standardIcon(row, style());
    return standard.isNull() ? CFrameShell::commandIcon(row) : standard;
}

const CommandRow* CMainFrame::commandRow(int id) const
{
    return m_view ? m_view->Commands().Find(id) : m_commands.Find(id);
}

void CMainFrame::createMenus()
{
    m_fileMenu = addMenu(menuBar(), tr("&File"), {IdFilePrintSetup, IdImportZip});
    m_mruSeparator = m_fileMenu->addSeparator();
    m_mruSeparator->setVisible(false);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(action(IdLogOff));
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(action(IdAppExit));
    QMenu* view = addMenu(menuBar(), tr("&View"),
                          {IdViewToolbar, IdViewStatusBar, 0, IdViewShadow, 0, IdViewLargeIcons,
                           IdViewSmallIcons, IdViewList, IdViewDetails, 0, IdViewAllFiles,
                           IdViewLabelsOnly, 0, IdViewExplorer});
    QMenu* tools = addMenu(menuBar(), tr("&Tools"), {IdFindFiles});
    QMenu* web = addMenu(menuBar(), tr("&Web Services"), {IdHomePage});
    QMenu* help = addMenu(menuBar(), tr("&Help"), {IdHelpTopics, 0, IdAppAbout});
    if (QAction* about = Action(IdAppAbout))
        about->setText(tr("&About Tavelle Print..."));
    // F1 and Shift+F1 work without a menu item.
    addAction(action(IdHelp));
    addAction(action(IdHelpContext));
    // Print and leaving data entry have no menu item either.
    addAction(action(IdFilePrint));
    addAction(action(IdCancelDataEntry));
    m_menus = {m_fileMenu, view, tools, web, help};
}

void CMainFrame::createStatusBar()
{
    QStatusBar* bar = statusBar();
    const auto pane = [bar](int id, int width) {
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("Pane%1").arg(id));
        label->setMinimumWidth(width);
        return label;
    };
    m_printerPane = pane(IdIndicatorPrinter, 200);
    m_paperPane = pane(IdIndicatorPaper, 200);
    m_pane78 = pane(32878, 80);
    m_pane82 = pane(32882, 40);
    // The message pane first; the paper pane takes what room is left.
    bar->addPermanentWidget(m_printerPane);
    bar->addPermanentWidget(m_paperPane, 1);
    bar->addPermanentWidget(m_pane78);
    bar->addPermanentWidget(m_pane82);
}

QLabel* CMainFrame::StatusPane(int id) const
{
    switch (id) {
    case IdIndicatorPrinter:
        return m_printerPane;
    case IdIndicatorPaper:
        return m_paperPane;
    case 32878:
        return m_pane78;
    case 32882:
        return m_pane82;
    default:
        return nullptr;
    }
}

bool CMainFrame::OnCreateClient()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    m_rows = new QSplitter(Qt::Vertical, central);
    m_topRow = new QSplitter(Qt::Horizontal, m_rows);
    m_bottomRow = new QSplitter(Qt::Horizontal, m_rows);
    for (QSplitter* s : {m_rows, m_topRow, m_bottomRow})
        s->setChildrenCollapsible(true);
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
            auto* holder = new QWidget(r == 0 ? m_topRow : m_bottomRow);
            auto* l = new QVBoxLayout(holder);
            l->setContentsMargins(0, 0, 0, 0);
            m_panes[r][c] = holder;
            (r == 0 ? m_topRow : m_bottomRow)->addWidget(holder);
        }
    }
    m_rows->addWidget(m_topRow);
    m_rows->addWidget(m_bottomRow);
    layout->addWidget(m_rows);
    setCentralWidget(central);
    connect(m_topRow, &QSplitter::splitterMoved, this,
            [this] { m_bottomRow->setSizes(m_topRow->sizes()); });
    connect(m_bottomRow, &QSplitter::splitterMoved, this,
            [this] { m_topRow->setSizes(m_bottomRow->sizes()); });

    m_view = new CBrowseView(this, m_panes[0][0]);
    setPane(0, 0, m_view);
    setPane(0, 1, new CNullView(m_panes[0][1]));
    setPane(1, 0, new CNullView(m_panes[1][0]));
    setPane(1, 1, new CNullView(m_panes[1][1]));
    connect(m_view, &CBrowseView::commandSent, this, [this](int id) {
        // After the button's own click has finished.
        QMetaObject::invokeMethod(
            this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
    });
    m_bSplitterCreated = 1;
    return true;
}

void CMainFrame::setPane(int row, int column, QWidget* view)
{
    QWidget* holder = m_panes[row][column];
    if (QWidget* old = m_paneViews[row][column])
        delete old;
    m_paneViews[row][column] = view;
    if (view) {
        holder->layout()->addWidget(view);
        view->show();
    }
}

QWidget* CMainFrame::PaneWidget(int row, int column) const
{
    if (row < 0 || row > 1 || column < 0 || column > 1)
        return nullptr;
    return m_paneViews[row][column];
}

QList<int> CMainFrame::ToolbarCommands(const QToolBar* bar) const
{
    QList<int> ids;
    for (QAction* a : bar->actions())
        ids << (a->isSeparator() ? 0 : a->data().toInt());
    return ids;
}

// --- The document ----------------------------------------------------------------------------

void CMainFrame::SetDocument(CSignData* document)
{
    m_document = document;
    if (m_view)
        m_view->SetDocument(document);
    UpdateTitle();
}

void CMainFrame::OnInitialUpdate()
{
    if (m_view)
        m_view->OnInitialUpdate();
    UpdateTitle();
}

void CMainFrame::UpdateTitle()
{
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty())
        program = QStringLiteral("Tavelle Print");
    if (windowTitle() != program)
        setWindowTitle(program);
}

// --- Panes ---------------------------------------------------------------------------------------

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    RecalcPanes();
}

void CMainFrame::RecalcPanes()
{
    if (!m_bSplitterCreated || m_sizing)
        return;
    QWidget* central = centralWidget();
    const QSize area = central ? central->size() : QSize();
    if (area.isEmpty())
        return;
    m_sizing = true;
    const int gapX = m_topRow->handleWidth();
    const int gapY = m_rows->handleWidth();
    int left = area.width(), right = 0, top = area.height(), bottom = 0;
    if (m_bDataEntryMode && theDockingMode != 3) {
        const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 1;
        right = FormSize(FormDataEntry).width() + scroll;
        left = std::max(0, area.width() - gapX - right);
    } else if (m_bDataEntryMode) {
        bottom = FormSize(FormPrintPanel).height();
        if (theDatabaseLink.LinkType != LINK_NONE)
            bottom += FormSize(FormRecordNavigator).height();
        top = std::max(0, area.height() - gapY - bottom);
    }
    m_topRow->setSizes({left, right});
    m_bottomRow->setSizes({left, right});
    m_rows->setSizes({top, bottom});
    if (m_bDataEntryMode) {
        QWidget* data = theDockingMode == 3 ? PaneWidget(1, 0) : PaneWidget(0, 1);
        invokeIfPresent(data, "RecalcLayout");
        if (m_view)
            m_view->OnSize(m_view->width(), m_view->height());
    }
    m_sizing = false;
}

bool CMainFrame::SetDataEntryMode(bool on)
{
    if (!m_bSplitterCreated || bool(m_bDataEntryMode) == on)
        return false;
    if (on) {
        // Without its pane there is no data entry, and nothing changes.
        QWidget* target = theDockingMode == 3 ? m_panes[1][0] : m_panes[0][1];
        QWidget* data = createDataView(target);
        if (!data) {
            platform::ShowMessage(kNoResource, platform::MB_ICONERROR);
            return false;
        }
        for (QMenu* m : std::as_const(m_menus))
            m->menuAction()->setEnabled(false);
        m_bMainBarVisible = !m_mainBar->isHidden();
        m_mainBar->hide();
        m_sheetBar->show();
        if (theDockingMode == 3) {
            setPane(0, 1, new CNullView(m_panes[0][1]));
            setPane(1, 0, data);
        } else {
            setPane(0, 1, data);
        }
        invokeIfPresent(data, "OnInitialUpdate");
        m_bDataEntryMode = 1;
        RecalcPanes();
        return true;
    }
    for (QMenu* m : std::as_const(m_menus))
        m->menuAction()->setEnabled(true);
    m_sheetBar->hide();
    m_mainBar->setVisible(m_bMainBarVisible);
    if (theDockingMode == 3)
        setPane(1, 0, new CNullView(m_panes[1][0]));
    else
        setPane(0, 1, new CNullView(m_panes[0][1]));
    m_bDataEntryMode = 0;
    RecalcPanes();
    return true;
}

bool CMainFrame::OnSwitchDocking()
{
    if (!m_bSplitterCreated || !m_bDataEntryMode)
        return false;
    const bool toBottom = theDockingMode != 3;
    QWidget* target = toBottom ? m_panes[1][0] : m_panes[0][1];
    QWidget* data = createDataView(target);
    if (!data) {
        platform::ShowMessage(kNoResource, platform::MB_ICONERROR);
        return false;
    }
    if (toBottom) {
        setPane(0, 1, new CNullView(m_panes[0][1]));
        setPane(1, 0, data);
    } else {
        setPane(1, 0, new CNullView(m_panes[1][0]));
        setPane(0, 1, data);
    }
    theDockingMode = toBottom ? 3 : 2;
    invokeIfPresent(data, "OnInitialUpdate");
    RecalcPanes();
    return true;
}

// --- Status bar ----------------------------------------------------------------------------------

void CMainFrame::SetPrinterText(const QString& text)
{
    m_printerPane->setText(text);
}

void CMainFrame::SetPaperText(const QString& text)
{
    m_paperPane->setText(text);
}

QString CMainFrame::PrinterText() const
{
    return m_printerPane->text();
}

QString CMainFrame::PaperText() const
{
    return m_paperPane->text();
}

// --- Commands ------------------------------------------------------------------------------------

bool CMainFrame::OnCommand(int id)
{
    if (!m_view)
        return m_commands.Run(id);
    // The browser's table goes on into the frame's.
    const CommandRow* row = m_view->Commands().Find(id);
    if (!row || !row->handler)
        return false;
    const CommandUiState s = GetCommandState(id);
    if (!s.enabled)
        return false;
    return row->handler();
}

CommandUiState CMainFrame::GetCommandState(int id) const
{
    return m_view ? m_view->Commands().State(id) : m_commands.State(id);
}

void CMainFrame::UpdateCommandUI()
{
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        const CommandUiState s = GetCommandState(it.key());
        QAction* a = it.value();
        const bool enabled = s.handled && s.enabled;
        if (a->isEnabled() != enabled)
            a->setEnabled(enabled);
        if (a->isCheckable() && a->isChecked() != s.checked)
            a->setChecked(s.checked);
    }
    for (QAction* a : std::as_const(m_mruActions))
        a->setEnabled(!m_bDataEntryMode);
}

void CMainFrame::openDroppedFile(const QString& path)
{
    m_view->Navigate(path);
}
