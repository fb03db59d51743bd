/*
 * Builds the print station's window around one browser view and passes commands, documents and
 * layout on to it. The view takes pane (0, 0) of a two by two grid, the other three panes start
 * with empty views, and data entry uses pane (0, 1). Commands are looked up in the view's table
 * first and go on into the frame's, so one lookup serves both. The constructor depends on its
 * order: the frame's commands, the view, the link between the tables, then menus and bars. The
 * forms sit in one registry shared by all frames.
 */
#include "printstation/main_frame.h"

#include "document/sign_data.h"
#include "model/globals.h"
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

namespace {

// Built on first use, so a form can be registered before a frame exists.
FormViews& forms()
{
    static FormViews views;
    return views;
}

// The browser's folder commands show the platform's file-dialog pictures;
// the others, the four list styles among them, have pictures of their own.
QIcon standardIcon(const CommandRow& row, const QStyle* style)
{
    switch (row.id) {
    case IdUpOneLevel:
        return style->standardIcon(QStyle::SP_FileDialogToParent);
    case IdTavelleFolder:
        return style->standardIcon(QStyle::SP_DirHomeIcon);
    case IdFindFiles:
        return style->standardIcon(QStyle::SP_FileDialogContentsView);
    default:
        break;
    }
    // An empty icon sends commandIcon on to the base class for the picture.
    return {};
}

// Calls a method the data-entry pane may have (it lays itself out).
void invokeIfPresent(QWidget* view, const char* method)
{
    if (!view)
        return;
    // indexOfMethod wants a full signature, such as RecalcLayout(), and finds only slots, signals
    // and invokable methods. A view without the method is passed over quietly.
    const QByteArray signature = QByteArray(method) + "()";
    if (view->metaObject()->indexOfMethod(signature.constData()) >= 0)
        QMetaObject::invokeMethod(view, method);
}

} // namespace

// --- The forms of the panes --------------------------------------------------------------

void CMainFrame::RegisterFormView(int formId, ViewFactory factory)
{
    // The print station's forms show no element.
    forms().Register(formId, [factory = std::move(factory)](QWidget* parent, CElement*) {
        return factory(parent);
    });
}

void CMainFrame::UnregisterFormView(int formId)
{
    forms().Unregister(formId);
}

bool CMainFrame::HasFormView(int formId)
{
    return forms().Has(formId);
}

QSize CMainFrame::FormSize(int formId)
{
    return forms().Size(formId);
}

const FormViews& CMainFrame::formViews() const
{
    return forms();
}

// --- The frame -------------------------------------------------------------------------------

CMainFrame::CMainFrame(FrameHost* host, QWidget* parent) : CFrameShell(parent), m_host(host)
{
    registerCommands();
    if (m_host)
        m_host->RegisterCommands(m_commands);
    if (!OnCreateClient())
        return;
    // From here on a command the view does not know is looked up in the frame's table; the menus
    // and bars below name commands of both.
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
    m_normalBars = {m_mainBar};
    m_dataEntryBar = m_sheetBar;
    createStatusBar();

    UpdateTitle();
    finishCreation();
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::registerCommands()
{
    CommandTable& t = m_commands;
    addWindowCommands(t);
    t.Add({IdViewToolbar, tr("&Toolbar"), nullptr, true, [this] { return toggleBar(m_mainBar); },
           [this] {
               // The bar does not exist yet when this row is added, so it is read at each query
               // and null counts as off. isHidden tells the bar's own setting, whereas isVisible
               // would also be false while the frame itself is not shown.
               return CommandUiState{true, true, m_mainBar && !m_mainBar->isHidden()};
           }});
    t.Add({IdHelp,
           tr("Help"),
           "help",
           false,
           Acting([this] { OnHelp(CBrowseView::kHelpContext); }),
           {},
           tr("Help"),
           QKeySequence(Qt::Key_F1)});
    // Opens the same help page as F1; a row carries one key sequence, so the second key needs a
    // row of its own.
    t.Add({IdHelpContext,
           tr("Help"),
           nullptr,
           false,
           Acting([this] { OnHelp(CBrowseView::kHelpContext); }),
           {},
           {},
           QKeySequence(Qt::SHIFT | Qt::Key_F1)});
    t.Add({IdHelpTopics, tr("&Help Topics"), nullptr, false, Acting([this] { OnHelp(0); })});
    t.Add(
        {IdHomePage, tr("Brennock &Home Page"), nullptr, false, Acting([this] { OnHomePage(); })});
}

QIcon CMainFrame::commandIcon(const CommandRow& row) const
{
    const QIcon standard = standardIcon(row, style());
    return standard.isNull() ? CFrameShell::commandIcon(row) : standard;
}

const CommandRow* CMainFrame::commandRow(int id) const
{
    // Before OnCreateClient has made the view, only the frame's own rows can be found.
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
    // An action added to the frame itself keeps its shortcut working with no menu or button to
    // hold it.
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
    // The message area first, taking what room is left (the reason a label
    // cannot be read, the menus' and buttons' hints); the panes keep their
    // widths at the right.
    bar->addPermanentWidget(m_printerPane);
    bar->addPermanentWidget(m_paperPane);
    bar->addPermanentWidget(m_pane78);
    bar->addPermanentWidget(m_pane82);
}

// The ids must match those createStatusBar gives its panes; any other id gives null.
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
    // No pane scrolls: the browser and the data-entry pane lay themselves out.
    createPanes({{{false, false}, {false, false}}});
    m_view = new CBrowseView(this, pane(0, 0));
    pane(0, 0)->SetView(m_view);
    for (CPane* p : {pane(0, 1), pane(1, 0), pane(1, 1)})
        p->SetView(createEmptyView(p));
    // Print can open a dialog or switch to data entry, so the command is queued and does not run
    // inside the signal the view is still sending.
    connect(m_view, &CBrowseView::commandSent, this, [this](int id) {
        // After the button's own click has finished.
        QMetaObject::invokeMethod(
            this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
    });
    // OnSwitchDocking does nothing until this is set.
    m_bPanesCreated = 1;
    return true;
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

// The title is the program's name alone, whichever label is open, so a change of document leaves
// it as it is. The fixed name serves when the application has none.
void CMainFrame::UpdateTitle()
{
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty())
        program = QStringLiteral("Tavelle Print");
    if (windowTitle() != program)
        setWindowTitle(program);
}

// --- Panes ---------------------------------------------------------------------------------------

void CMainFrame::RecalcPanes()
{
    recalcPanes();
}

CFrameShell::PaneSizes CMainFrame::sidePaneSizes(QSize area) const
{
    PaneSizes sizes;
    sizes.left = area.width();
    if (m_bDataEntryMode) {
        const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 1;
        // The pane as wide as what it holds (the record navigator too), at
        // most half the window; beyond that it scrolls.
        const QWidget* data = PaneWidget(0, 1);
        const int width = data ? data->sizeHint().expandedTo(data->minimumSizeHint()).width()
                               : FormSize(FormDataEntry).width();
        // With an area 1000 wide, a data view 300 wide, a scroll allowance of 17 and a handle of
        // 5, the right pane gets 317 and the left 678. A data view 600 wide is held to 500 and
        // leaves 495. In a very narrow window the handle could push the left below zero, hence the
        // floor of 0. Without a data view the registered form's size gives the width.
        sizes.right = std::min(width + scroll, area.width() / 2);
        sizes.left = std::max(0, area.width() - m_topRow->handleWidth() - sizes.right);
    }
    return sizes;
}

QWidget* CMainFrame::createEmptyView(CPane* pane)
{
    return new CNullView(pane->ViewParent());
}

// The data view lays itself out first, then the browser places its children again for the size it
// has now.
void CMainFrame::dataPaneSized(QWidget* data)
{
    invokeIfPresent(data, "RecalcLayout");
    if (m_view)
        m_view->OnSize(m_view->width(), m_view->height());
}

void CMainFrame::initDataView(QWidget* data)
{
    invokeIfPresent(data, "OnInitialUpdate");
}

// Needs m_bDataEntryMode to be off already, since only then does sidePaneSizes give the browser
// the whole width. In docking mode 3 pane (0, 1) keeps the view it has.
void CMainFrame::dataEntryLeft()
{
    // The browser fills the window again.
    if (theDockingMode != 3)
        pane(0, 1)->SetView(createEmptyView(pane(0, 1)));
    RecalcPanes();
}

// Works only in data entry. The argument to dockDataView turns on whether the present mode is 3,
// and a null result ends the switch with no new layout.
bool CMainFrame::OnSwitchDocking()
{
    if (!m_bPanesCreated || !m_bDataEntryMode)
        return false;
    QWidget* data = dockDataView(theDockingMode != 3);
    if (!data)
        return false;
    // Comes before RecalcPanes, as sidePaneSizes takes the right pane's width from the data view's
    // size hints.
    initDataView(data);
    RecalcPanes();
    return true;
}

// --- Status bar ----------------------------------------------------------------------------------

void CMainFrame::SetPrinterText(const QString& text)
{
    // createStatusBar makes this pane after the view, so a call from the view's constructor would
    // come too early.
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
    // The state is asked for at the moment of running, since a queued Print may have become
    // disabled after the click.
    const CommandUiState s = GetCommandState(id);
    if (!s.enabled)
        return false;
    return row->handler();
}

CommandUiState CMainFrame::GetCommandState(int id) const
{
    return m_view ? m_view->Commands().State(id) : m_commands.State(id);
}

void CMainFrame::openDroppedFile(const QString& path)
{
    // The result is not passed on: a path Navigate cannot follow leaves the tree as it was.
    m_view->Navigate(path);
}
