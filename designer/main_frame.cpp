#include "designer/main_frame.h"

#include "app/zip_commands.h"
#include "database/database_link.h"
#include "designer/design_view.h"
#include "designer/element_forms.h"
#include "designer/guide_ctrl.h"
#include "designer/label_properties_dlg.h"
#include "designer/pane_mnemonics.h"
#include "document/open_label.h"
#include "document/print_check.h"
#include "document/sign_data.h"
#include "model/element.h"
#include "model/element_kinds.h"
#include "model/element_list.h"
#include "model/element_record.h"
#include "model/globals.h"
#include "model/helpers.h"
#include "model/undo.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/wait_cursor.h"
#include "text/table.h"
#include "variables/variable.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace {

FormViews& forms()
{
    static FormViews views;
    return views;
}

// The insert commands of the element-kind table on the Insert menu, in its
// order; for the draw toolbar, those of them with an icon.
QList<int> insertToolIds(bool toolbar)
{
    QList<int> ids;
    for (const element_kinds::Tool* t : element_kinds::MenuTools())
        if (!toolbar || t->icon)
            ids.append(t->command);
    return ids;
}

PaneView* paneViewOf(QWidget* widget)
{
    return dynamic_cast<PaneView*>(widget);
}

// The bytes the label file would hold for the element.
QByteArray storedBytes(CElement& element)
{
    return StoredRecord(element, CSignData::SaveVersion());
}

// The user's own input, which may edit what the widget shows.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

} // namespace

// --- CNullView -------------------------------------------------------

CNullView::CNullView(QWidget* parent) : QWidget(parent) {}

QSize CNullView::sizeHint() const
{
    // 45 x 15 dialog units.
    const int unitX = fontMetrics().averageCharWidth();
    const int unitY = fontMetrics().height();
    return {45 * unitX / 4, 15 * unitY / 8};
}

// --- The frame -------------------------------------------------------------------

CMainFrame::CMainFrame(FrameHost* host, QWidget* parent) : CFrameShell(parent), m_host(host)
{
    RegisterElementForms();
    setDockNestingEnabled(false);

    registerCommands();
    if (m_host)
        m_host->RegisterCommands(m_commands);
    // Without its panes the frame is not made (IsCreated() says so).
    createClient();
    if (m_view)
        m_view->Commands().SetNext(&m_commands);

    createMenus();
    // The main toolbar and the data-entry toolbar at the top, the status bar,
    // the draw toolbar at the left and the layout toolbar at the right.
    m_mainBar = makeToolbar(QStringLiteral("MainBar"), tr("Toolbar"),
                            {IdFileNew,
                             IdFileOpen,
                             IdFileSave,
                             0,
                             IdExportZip,
                             IdImportZip,
                             0,
                             IdFilePrint,
                             0,
                             IdEditCut,
                             IdEditCopy,
                             IdEditPaste,
                             0,
                             IdEditUndo,
                             IdEditRedo,
                             0,
                             IdViewWholeLabel,
                             IdViewFullSize,
                             IdMagnifier,
                             0,
                             IdPaperSelect,
                             0,
                             IdPaperRotate,
                             0,
                             IdDelete,
                             IdRotate,
                             IdDuplicate,
                             0,
                             IdBringToFront,
                             IdSendToBack,
                             0,
                             IdDatabaseConnect,
                             0,
                             IdHelp});
    m_dataBar = makeToolbar(QStringLiteral("DataBar"), tr("Data Entry"),
                            {IdViewSingleLabel, IdViewWholeSheet, IdSwitchDocking});
    createStatusBar();
    m_drawBar = makeToolbar(QStringLiteral("DrawBar"), tr("Draw"), {IdSelect, 0});
    for (int id : insertToolIds(true))
        m_drawBar->addAction(action(id));
    m_layoutBar = makeToolbar(QStringLiteral("LayoutBar"), tr("Layout"),
                              {IdLayoutGuides,
                               0,
                               IdAlignLeft,
                               IdAlignRight,
                               IdAlignTop,
                               IdAlignBottom,
                               0,
                               IdAlignVertCentre,
                               IdAlignHorzCentre,
                               0,
                               IdCentreHorizontal,
                               IdCentreVertical,
                               0,
                               IdSameWidth,
                               IdSameHeight,
                               IdSameSize,
                               0,
                               IdSpaceHorizontal,
                               IdSpaceVertical,
                               0,
                               IdSameTypeface,
                               IdSameThickness,
                               IdSameColours});
    addToolBar(Qt::TopToolBarArea, m_mainBar);
    addToolBar(Qt::TopToolBarArea, m_dataBar);
    m_dataBar->hide();
    m_normalBars = {m_mainBar, m_drawBar, m_layoutBar};
    m_dataEntryBar = m_dataBar;
    addToolBar(Qt::LeftToolBarArea, m_drawBar);
    addToolBar(Qt::RightToolBarArea, m_layoutBar);
    for (QToolBar* bar : {m_drawBar, m_layoutBar})
        bar->setOrientation(Qt::Vertical);

    UpdateTitle();
    finishCreation();

    // Every change the undo history sees marks the label; the pane's edits
    // are watched on their way to its controls.
    theUndoCtrl.Changed = [this] { OnLabelChanged(); };
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now->window() == this && now != menuBar() && !qobject_cast<QMenu*>(now))
            m_keyboardBefore = now;
    });
}

CMainFrame::~CMainFrame()
{
    qApp->removeEventFilter(this);
    theUndoCtrl.Changed = nullptr;
    m_updateTimer.stop();
    // The property views may refer to elements; they go before the label.
    for (auto& row : m_panes)
        for (CPane* p : row)
            if (p)
                p->SetView(nullptr);
}

void CMainFrame::registerCommands()
{
    const auto withDocument = [this] { return CommandUiState{true, m_document != nullptr, false}; };
    CommandTable& t = m_commands;
    // The frame's own commands.
    t.Add({IdFileSave, tr("&Save"), "save", false,
           [this] {
               if (!m_document)
                   return false;
               m_document->DoSave(m_document->GetPathName(), true);
               return true;
           },
           withDocument, tr("Save"), QKeySequence::Save});
    t.Add({IdFileSaveAs, tr("Save &As..."), nullptr, false,
           [this] {
               if (!m_document)
                   return false;
               m_document->DoSave(QString(), true);
               return true;
           },
           withDocument});
    t.Add({IdLabelProperties, tr("Proper&ties..."), nullptr, false,
           [this] {
               if (!m_document)
                   return false;
               EditLabelProperties(*m_document, this);
               return true;
           },
           withDocument});
    addWindowCommands(t);
    t.Add({IdViewToolbar, tr("&Toolbar"), nullptr, true, [this] { return toggleBar(m_mainBar); },
           [this] {
               return CommandUiState{true, true, !m_mainBar->isHidden()};
           }});
    t.Add({IdViewDrawToolbar, tr("&Draw Toolbar"), nullptr, true,
           Acting([this] { OnViewDrawToolbar(); }), [this] {
               return CommandUiState{true, true, !m_drawBar->isHidden()};
           }});
    t.Add({IdViewLayoutToolbar, tr("&Layout Toolbar"), nullptr, true,
           Acting([this] { OnViewLayoutToolbar(); }), [this] {
               return CommandUiState{true, true, !m_layoutBar->isHidden()};
           }});
    t.Add({IdHelp,
           tr("Help"),
           "help",
           false,
           Acting([this] { OnHelpTopics(); }),
           {},
           tr("Help"),
           QKeySequence::HelpContents});
    t.Add({IdHelpTopics, tr("&Help Topics"), nullptr, false, Acting([this] { OnHelpTopics(); })});
    t.Add({IdHelpContext, tr("Help"), nullptr, false, Acting([this] { OnHelpTopics(); })});
    t.Add({IdHelpDefault, tr("Help"), nullptr, false, Acting([this] { OnHelpTopics(); })});
    t.Add(
        {IdHomePage, tr("Tavelle on the &Web"), nullptr, false, Acting([this] { OnHomePage(); })});
    // The design view answers the units' change; the frame only rebuilds the
    // form it shows, in the new units.
    t.Add({IdDisplayUnitsChanged, QString(), nullptr, false,
           Acting([this] { RefreshPropertyView(); })});

    // Commands of the menus and toolbars that other parts of the program
    // answer once they are built; until then they are shown unavailable.
    struct Declared
    {
        int id;
        const char* text;
        const char* icon;
        const char* tip;
        QKeySequence keys = {};
    };
    const Declared declared[] = {
        {IdExportZip, QT_TR_NOOP("Export As &Zip..."), "zip_export", QT_TR_NOOP("Zip Export"), {}},
        {IdImportZip,
         QT_TR_NOOP("&Import From Zip..."),
         "zip_import",
         QT_TR_NOOP("Zip Import"),
         {}},
        {IdFilePrint, QT_TR_NOOP("&Print..."), "print", QT_TR_NOOP("Print"), QKeySequence::Print},
        {IdEditUndo, QT_TR_NOOP("&Undo"), "undo", QT_TR_NOOP("Undo"), QKeySequence::Undo},
        {IdEditRedo, QT_TR_NOOP("R&edo"), "redo", QT_TR_NOOP("Redo"),
         QKeySequence(Qt::CTRL | Qt::Key_Y)},
        {IdPaperSelect, QT_TR_NOOP("&Select..."), "paper_select", QT_TR_NOOP("Select Paper"), {}},
        {IdPaperNew, QT_TR_NOOP("&New..."), nullptr, nullptr, {}},
        {IdPaperEdit, QT_TR_NOOP("&Edit..."), nullptr, nullptr, {}},
        {IdDatabaseProperties, QT_TR_NOOP("Proper&ties..."), nullptr, nullptr, {}},
        {IdDatabaseCreate, QT_TR_NOOP("Create Data &Store..."), nullptr, nullptr, {}},
        {IdDataTree, QT_TR_NOOP("Data T&ree..."), nullptr, nullptr, {}},
    };
    for (const Declared& d : declared) {
        CommandRow row{d.id, tr(d.text), d.icon};
        if (d.tip)
            row.tip = tr(d.tip);
        row.keys = d.keys;
        t.Add(std::move(row));
    }
    SetZipCommands(
        t, this, [this] { return m_document; },
        [this](const QString& path) { return m_host->OpenDocumentFile(path); }, true);
}

const CommandRow* CMainFrame::commandRow(int id) const
{
    return m_view ? m_view->Commands().Find(id) : m_commands.Find(id);
}

const FormViews& CMainFrame::formViews() const
{
    return forms();
}

void CMainFrame::createMenus()
{
    QMenuBar* bar = menuBar();
    // 0 is a separator; the recent files go above Exit.
    m_fileMenu = addMenu(bar, tr("&File"),
                         {IdFileNew, IdFileOpen, IdFileSave, IdFileSaveAs, 0, IdLabelProperties, 0,
                          IdExportZip, IdImportZip, IdTextExport, 0, IdFilePrint, IdFilePrintSetup,
                          0, IdLogOff});
    m_mruSeparator = m_fileMenu->addSeparator();
    m_mruSeparator->setVisible(false);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(action(IdAppExit));

    QMenu* edit =
        addMenu(bar, tr("&Edit"),
                {IdEditUndo, IdEditRedo, 0, IdEditCut, IdEditCopy, IdEditPaste, IdDelete, 0,
                 IdDuplicate, IdRotate, IdBringToFront, IdSendToBack, 0, IdEditEntryOrder});
    QMenu* view = addMenu(bar, tr("&View"),
                          {IdViewToolbar, IdViewDrawToolbar, IdViewLayoutToolbar, IdViewStatusBar,
                           0, IdViewWholeLabel, IdViewFullSize, IdMagnifier, 0, IdViewGrid,
                           IdViewMargins, IdViewRuler, IdViewShadow});
    QMenu* insert = addMenu(bar, tr("&Insert"), {IdSelect, 0});
    for (int id : insertToolIds(false))
        insert->addAction(action(id));
    QMenu* layout = addMenu(bar, tr("&Layout"), {IdLayoutGrid, IdLayoutRuler, IdLayoutMargins, 0});
    addMenu(layout, tr("&Align"),
            {IdAlignLeft, IdAlignRight, IdAlignTop, IdAlignBottom, IdAlignHorzCentre,
             IdAlignVertCentre});
    addMenu(layout, tr("&Centre"), {IdCentreHorizontal, IdCentreVertical});
    addMenu(layout, tr("&Size"), {IdSameWidth, IdSameHeight, IdSameSize});
    addMenu(layout, tr("S&pace"), {IdSpaceHorizontal, IdSpaceVertical});
    addMenu(layout, tr("Sam&e"), {IdSameTypeface, IdSameThickness, IdSameColours});
    QMenu* paper =
        addMenu(bar, tr("&Paper"),
                {IdPaperSelect, IdPaperNew, IdPaperEdit, IdPaperRotate, 0, IdHeaderFooter});
    QMenu* database = addMenu(bar, tr("&Database"),
                              {IdDatabaseConnect, IdDatabaseProperties, IdDatabaseDisconnect, 0,
                               IdDatabaseCreate, IdDataTree, 0});
    addMenu(database, tr("&Advanced"), {IdChangeDatabase});
    QMenu* preferences = addMenu(bar, tr("P&references"),
                                 {IdPrefGeneral, IdPrefLines, IdPrefBoxes, IdPrefEllipses,
                                  IdPrefText, IdPrefBarcodes, IdPrefPictures, IdPrefSymbols, 0});
    addMenu(preferences, tr("P&rice Formats"),
            {IdNewPriceFormat, IdEditPriceFormat, IdDeletePriceFormat});
    QMenu* help = addMenu(bar, tr("&Help"), {IdHelpTopics, IdHomePage, 0, IdAppAbout});
    // F1 works without a menu item.
    addAction(action(IdHelp));

    m_menus = {m_fileMenu, edit, view, insert, layout, paper, database, preferences, help};
}

void CMainFrame::createStatusBar()
{
    QStatusBar* bar = statusBar();
    m_position = new QLabel(bar);
    m_zoom = new QLabel(bar);
    const int unit = m_position->fontMetrics().averageCharWidth();
    m_position->setMinimumWidth(std::max(80, 14 * unit));
    m_zoom->setMinimumWidth(std::max(40, 6 * unit));
    m_position->setAlignment(Qt::AlignCenter);
    m_zoom->setAlignment(Qt::AlignCenter);
    m_position->setObjectName(QStringLiteral("PositionPane"));
    m_zoom->setObjectName(QStringLiteral("ZoomPane"));
    bar->addPermanentWidget(m_position);
    bar->addPermanentWidget(m_zoom);
}

bool CMainFrame::createClient()
{
    // The design view's pane does not scroll; the view scrolls itself.
    createPanes({{{false, true}, {true, true}}});
    // The design view takes what the window gains.
    m_topRow->setStretchFactor(0, 1);
    m_bottomRow->setStretchFactor(0, 1);
    m_rows->setStretchFactor(0, 1);

    m_view = new CDesignView(m_panes[0][0]->ViewParent());
    m_panes[0][0]->SetView(m_view);
    bool failed = false;
    QWidget* settings = createFormView(FormSettings, nullptr, m_panes[0][1]->ViewParent(), &failed);
    if (failed)
        return false;
    m_panes[0][1]->SetView(settings);
    m_panes[1][0]->SetView(createEmptyView(m_panes[1][0]));
    m_panes[1][1]->SetView(createEmptyView(m_panes[1][1]));

    connect(m_view, &CDesignView::zoomChanged, this, &CMainFrame::SetZoomText);
    connect(m_view, &CDesignView::positionChanged, this, &CMainFrame::SetPositionText);
    connect(m_view, &CDesignView::commandSent, this, [this](int id) { OnCommand(id); });
    connect(m_view, &CDesignView::helpRequested, this, [this](int) { OnHelpTopics(); });
    connect(m_view, &CDesignView::focusLeft, this, &CMainFrame::UncheckSelectButton);
    connect(m_view, &CDesignView::primaryChanged, this,
            [this](CElement* element) { ShowPropertyView(element); });
    connect(m_view, &CDesignView::elementPlaced, this, &CMainFrame::focusPlacedText);
    connect(m_view, &CDesignView::settingsChanged, this, [this] {
        // The form is made again, so that it shows lengths in the units now set.
        RefreshPropertyView();
        if (PaneView* p = paneViewOf(PaneWidget(0, 1)))
            p->OnSettingsChanged();
    });
    connect(m_view, &CDesignView::geometryChanged, this, [this] {
        if (PaneView* p = paneViewOf(PaneWidget(0, 1)))
            p->UpdateGeometry();
    });
    connect(m_view, &CDesignView::modified, this, &CMainFrame::OnLabelChanged);

    m_nFormId = FormSettings;
    m_bPanesCreated = 1;
    return true;
}

QMenuBar* CMainFrame::Menus() const
{
    return const_cast<CMainFrame*>(this)->menuBar();
}

// --- The views of the panes --------------------------------------------------------

void CMainFrame::RegisterFormView(int formId, ViewFactory factory)
{
    forms().Register(formId, std::move(factory));
}

void CMainFrame::UnregisterFormView(int formId)
{
    forms().Unregister(formId);
}

bool CMainFrame::HasFormView(int formId)
{
    return forms().Has(formId);
}

int CMainFrame::FormIdForElement(int type, int symbology)
{
    const element_kinds::Kind* kind =
        type == TypeBarcode ? element_kinds::OfSymbology(symbology) : nullptr;
    if (!kind)
        kind = element_kinds::OfType(type);
    return kind ? ElementFormOf(kind->className) : FormSettings;
}

int CMainFrame::FormIdForElement(const CElement* element)
{
    if (!element)
        return FormSettings;
    int symbology = -1;
    if (auto* barcode = dynamic_cast<const BarcodeElementServices*>(element))
        symbology = barcode->SymbologyId();
    return FormIdForElement(element->GetType(), symbology);
}

QSize CMainFrame::FormSize(int formId)
{
    return forms().Size(formId);
}

QWidget* CMainFrame::createFormView(int formId, CElement* element, QWidget* parent, bool* failed)
{
    *failed = false;
    if (!forms().Has(formId))
        return new CNullView(parent); // the form is not built: an empty pane
    QWidget* view = forms().Make(formId, parent, element);
    if (!view)
        *failed = true;
    return view;
}

// --- The document ------------------------------------------------------------------

void CMainFrame::SetDocument(CSignData* document)
{
    m_document = document;
    UpdateTitle();
}

void CMainFrame::OnInitialUpdate()
{
    forgetPaneEdit();
    m_paneStepId = 0;
    m_pCurrentElement = nullptr;
    m_propertyPaneStale = true;
    m_view->OnInitialUpdate();
    ShowPropertyView(nullptr);
    UpdateTitle();
    // A note of the last label's print (the paper it went on) is not about this one.
    statusBar()->clearMessage();
    // A label whose link connected but lacks fields the label reads says so
    // once when it opens (a print would be refused for the same reason).
    if (theDatabaseLink.IsConnected()) {
        const QString missing =
            MissingDatabaseFields(theDatabaseLink, theElementList, theVariableList, theDataNodeMap);
        if (!missing.isEmpty())
            platform::ShowMessageText(missing, platform::MB_OK | platform::MB_ICONWARNING);
    }
}

void CMainFrame::UpdateTitle()
{
    QString name = platform::StringTable::text(msg::kUntitled);
    if (m_document && !m_document->GetPathName().isEmpty())
        name = QFileInfo(m_document->GetPathName()).fileName();
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty())
        program = QStringLiteral("Tavelle");
    const QString title = QStringLiteral("%1[*] - %2").arg(name, program);
    if (windowTitle() != title)
        setWindowTitle(title);
    setWindowModified(m_document && m_document->IsModified());
}

void CMainFrame::OnLabelChanged()
{
    if (m_document)
        m_document->SetModifiedFlag(true);
    UpdateTitle();
}

bool CMainFrame::SaveModified()
{
    CommitPaneEdit();
    if (!m_document || !m_document->IsModified())
        return true;
    QString name = m_document->GetPathName().isEmpty()
                       ? platform::StringTable::text(msg::kUntitled)
                       : QFileInfo(m_document->GetPathName()).fileName();
    const int answer = platform::ShowMessageText(
        platform::FormatString(platform::StringTable::text(msg::kAskToSave), {name}),
        platform::MB_YESNOCANCEL | platform::MB_ICONWARNING);
    if (answer == platform::IDCANCEL)
        return false;
    if (answer == platform::IDYES)
        return m_document->DoSave(m_document->GetPathName(), true);
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (!SaveModified()) {
        event->ignore();
        return;
    }
    m_updateTimer.stop();
    event->accept();
}

// --- The property pane -------------------------------------------------------------

namespace {

// Marks (on) or unmarks the cells that hold a table's cell element.
void highlightCellOf(CDesignView* view, CElement* element, bool on)
{
    if (!element || !element->IsChild || !element->Owner)
        return;
    if (auto* table = dynamic_cast<CTable*>(element->Owner))
        table->HighlightCell(view, *element, on);
}

} // namespace

bool CMainFrame::ShowPropertyView(CElement* element)
{
    if (!m_bPanesCreated)
        return false;
    platform::WaitCursor wait;
    // An element that has left the label (or whose place another now has)
    // is forgotten, and the form that still shows it goes.
    if (m_pCurrentElement && (!theElementList.Contains(m_pCurrentElement) ||
                              m_pCurrentElement->Id() != m_currentElementId)) {
        m_pCurrentElement = nullptr;
        m_propertyPaneStale = true;
    }
    if (element == m_pCurrentElement && !m_propertyPaneStale)
        return true;
    // What the pane changed in the element it leaves is kept first.
    CommitPaneEdit();
    forgetPaneEdit();

    // The cells of a table element the pane leaves are no longer marked.
    highlightCellOf(m_view, m_pCurrentElement, false);
    CPane* propertyPane = pane(0, 1);
    propertyPane->SetView(nullptr);
    int formId = FormSettings;
    CElement* viewElement = nullptr;
    if (element) {
        // Showing an element records nothing: its first edit in the pane
        // does (see eventFilter).
        formId = FormIdForElement(element);
        // The paper settings shown for an OLE object or an unknown type get
        // no element.
        if (formId != FormSettings)
            viewElement = element;
    }
    bool failed = false;
    QWidget* view = createFormView(formId, viewElement, propertyPane->ViewParent(), &failed);
    if (failed) {
        m_pCurrentElement = nullptr;
        m_propertyPaneStale = true;
        return false;
    }
    propertyPane->SetView(view);
    m_nFormId = formId;
    m_propertyPaneStale = false;
    highlightCellOf(m_view, element, true);
    // The form fills its pages first: the pane is sized to what it then holds.
    if (PaneView* p = paneViewOf(view))
        p->OnInitialUpdate();
    // Each field one Alt+letter away, beside the menu bar's letters.
    QString menuLetters;
    for (const QAction* menu : menuBar()->actions())
        if (const QChar letter = pane_mnemonics::MnemonicOf(menu->text()); !letter.isNull())
            menuLetters += letter;
    pane_mnemonics::Give(view, menuLetters);
    RecalcPaneSizes();
    m_pCurrentElement = element;
    m_currentElementId = element ? element->Id() : 0;
    return true;
}

void CMainFrame::focusPlacedText()
{
    // Once the form is laid out: its Text field in sight, with the keyboard
    // and its sample selected, so that what is typed replaces the sample.
    QTimer::singleShot(0, this, [this] {
        QWidget* form = PaneWidget(0, 1);
        auto* text = form ? form->findChild<QPlainTextEdit*>(QStringLiteral("text")) : nullptr;
        if (!text || !text->isVisibleTo(form) || m_bDataEntryMode)
            return;
        pane(0, 1)->EnsureVisible(text);
        text->setFocus(Qt::OtherFocusReason);
        text->selectAll();
    });
}

CElement* CMainFrame::paneTarget() const
{
    CElement* e = m_pCurrentElement;
    if (!e || m_bDataEntryMode || m_propertyPaneStale || e->Id() != m_currentElementId)
        return nullptr;
    if (e->IsChild)
        e = e->Owner;
    return e && theElementList.Contains(e) ? e : nullptr;
}

bool CMainFrame::paneStepOpen(const CElement* target) const
{
    return target && m_paneStepId == target->Id() && theUndoCtrl.ChangeCount() == m_paneStepAt &&
           m_document && m_document->IsModified();
}

void CMainFrame::forgetPaneEdit()
{
    m_paneBefore.reset();
    m_paneBeforeBytes.clear();
    m_paneBeforeId = 0;
}

void CMainFrame::preparePaneEdit()
{
    CElement* target = paneTarget();
    if (!target || paneStepOpen(target))
        return;
    // A copy taken before is the element's state while nothing else changed it.
    if (m_paneBefore && m_paneBeforeId == target->Id() &&
        m_paneBeforeAt == theUndoCtrl.ChangeCount())
        return;
    forgetPaneEdit();
    m_paneBefore = CloneElement(*target);
    if (!m_paneBefore)
        return;
    m_paneBeforeBytes = storedBytes(*target);
    m_paneBeforeId = target->Id();
    m_paneBeforeAt = theUndoCtrl.ChangeCount();
}

void CMainFrame::CommitPaneEdit()
{
    if (!m_paneBefore)
        return;
    CElement* target = paneTarget();
    // A copy the element left, or one another change made stale, is no
    // state to go back to.
    if (!target || target->Id() != m_paneBeforeId || m_paneBeforeAt != theUndoCtrl.ChangeCount()) {
        forgetPaneEdit();
        return;
    }
    if (storedBytes(*target) == m_paneBeforeBytes)
        return; // kept for the edit still to come
    std::unique_ptr<CElement> before = std::move(m_paneBefore);
    forgetPaneEdit();
    // The step marks the label (through the history's Changed); the edits
    // that follow join it.
    theUndoCtrl.RecordModified(target, std::move(before));
    m_paneStepId = target->Id();
    m_paneStepAt = theUndoCtrl.ChangeCount();
}

void CMainFrame::keyboardBackAfterMenu(QObject* watched, QEvent* event)
{
    auto* menu = qobject_cast<QMenu*>(watched);
    if (event->type() != QEvent::KeyPress ||
        static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape || !menu ||
        !menuBar()->actions().contains(menu->menuAction()))
        return;
    // Escape leaves the menu bar holding the keyboard, its title hardly
    // marked: the keyboard goes back to where it was, as a click would leave it.
    QTimer::singleShot(0, this, [this, back = m_keyboardBefore] {
        if (back && QApplication::focusWidget() == menuBar() && !QApplication::activePopupWidget())
            back->setFocus(Qt::MenuBarFocusReason);
    });
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    keyboardBackAfterMenu(watched, event);
    if (!isUserInput(event->type()) || !m_bPanesCreated)
        return CFrameShell::eventFilter(watched, event);
    // An edit made by the input before (also one a dialog of the pane made
    // after its own loop) is seen before this input is handled.
    CommitPaneEdit();
    auto* widget = qobject_cast<QWidget*>(watched);
    QWidget* form = PaneWidget(0, 1);
    if (widget && form && (widget == form || form->isAncestorOf(widget))) {
        preparePaneEdit();
        // And this input's own edit once it is handled.
        if (m_paneBefore && !m_paneCheckQueued) {
            m_paneCheckQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_paneCheckQueued = false;
                    CommitPaneEdit();
                },
                Qt::QueuedConnection);
        }
    }
    return CFrameShell::eventFilter(watched, event);
}

void CMainFrame::RefreshPropertyView()
{
    CElement* element = m_pCurrentElement;
    m_pCurrentElement = nullptr;
    m_propertyPaneStale = true;
    if (element && (!theElementList.Contains(element) || element->Id() != m_currentElementId))
        element = nullptr;
    ShowPropertyView(element);
}

void CMainFrame::RecalcPaneSizes()
{
    recalcPanes();
}

CFrameShell::PaneSizes CMainFrame::sidePaneSizes(QSize area) const
{
    QWidget* form = PaneWidget(0, 1);
    QSize size;
    if (!m_bDataEntryMode)
        size = form && HasFormView(m_nFormId) ? form->sizeHint().expandedTo(form->minimumSizeHint())
                                              : kMissingFormSize;
    else
        size =
            form ? form->sizeHint().expandedTo(form->minimumSizeHint()) : FormSize(FormDataEntry);
    // One width for the column whatever it shows, the larger of the form's and
    // the data-entry pane's, so that the label's view keeps its size while the
    // user selects; at most half the window, beyond which the pane scrolls.
    PaneSizes sizes;
    // Room for a scroll bar is always kept, as forms differ in height.
    sizes.right = std::max(size.width(), dataEntryWidth()) +
                  style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 1;
    sizes.right = std::min(sizes.right, area.width() / 2);
    sizes.left = std::max(0, area.width() - m_topRow->handleWidth() - sizes.right);
    return sizes;
}

int CMainFrame::dataEntryWidth() const
{
    // Measured once the forms are there: the pane's form with the record
    // navigator below it.
    if (m_dataEntryWidth <= 0) {
        const QSize data = FormSize(FormDataEntry);
        const QSize navigator = FormSize(FormRecordNavigator);
        m_dataEntryWidth = std::max(data == kMissingFormSize ? 0 : data.width(),
                                    navigator == kMissingFormSize ? 0 : navigator.width());
    }
    return m_dataEntryWidth;
}

QWidget* CMainFrame::createEmptyView(CPane* pane)
{
    return new CNullView(pane->ViewParent());
}

void CMainFrame::dataPaneSized(QWidget* data)
{
    if (PaneView* p = paneViewOf(data))
        p->RecalcLayout();
}

// --- Data entry -----------------------------------------------------------------------

void CMainFrame::initDataView(QWidget* data)
{
    if (PaneView* p = paneViewOf(data))
        p->OnInitialUpdate();
}

void CMainFrame::dataEntryEntered()
{
    m_propertyPaneStale = true;
    m_nFormId = FormDataEntry;
}

void CMainFrame::dataEntryLeft()
{
    m_propertyPaneStale = true;
    ShowPropertyView(nullptr);
}

bool CMainFrame::OnSwitchDocking()
{
    if (!m_bPanesCreated || !m_bDataEntryMode)
        return false;
    QWidget* data = dockDataView(theDockingMode == 2);
    if (!data)
        return false;
    initDataView(data);
    RecalcPaneSizes();
    OnLabelChanged(); // the docking mode is stored with the label
    return true;
}

// --- Status bar and toolbars ---------------------------------------------------------

void CMainFrame::SetPositionText(int x, int y)
{
    double fx = x / 10.0;
    double fy = y / 10.0;
    QString text;
    if (theGuideCtrl.DisplayUnits) {
        MillimetresToInches(fx);
        MillimetresToInches(fy);
        text = QString::asprintf("%.2f,%.2f", fx, fy);
    } else {
        text = QString::asprintf("%.1f,%.1f", fx, fy);
    }
    m_position->setText(text);
}

void CMainFrame::SetZoomText(int percent)
{
    m_zoom->setText(QString::asprintf("%d%%", percent));
}

QString CMainFrame::PositionText() const
{
    return m_position->text();
}

QString CMainFrame::ZoomText() const
{
    return m_zoom->text();
}

void CMainFrame::UncheckSelectButton()
{
    if (QAction* a = Action(IdSelect))
        a->setChecked(false);
}

void CMainFrame::OnViewDrawToolbar()
{
    m_drawBar->setVisible(m_drawBar->isHidden());
    RecalcPaneSizes();
}

void CMainFrame::OnViewLayoutToolbar()
{
    m_layoutBar->setVisible(m_layoutBar->isHidden());
    RecalcPaneSizes();
}

// --- Commands ----------------------------------------------------------------------------

bool CMainFrame::OnCommand(int id)
{
    // A command (Undo among them) sees the pane's edits as steps of their own.
    CommitPaneEdit();
    bool done = m_view ? m_view->Commands().Run(id) : false;
    if (!done)
        done = m_commands.Run(id);
    if (!done) {
        // The views of the other panes, as the static splitter offers them.
        for (int column = 0; column < 2 && !done; ++column) {
            if (PaneView* p = paneViewOf(PaneWidget(0, column)))
                done = p->OnCommand(id);
        }
    }
    if (done) {
        // The link may have changed: the form in the property pane is made
        // again, so that it offers the link's fields as they now are.
        for (int databaseCommand : {IdDatabaseConnect, IdDatabaseDisconnect, IdDatabaseCreate,
                                    IdChangeDatabase, IdDatabaseProperties})
            if (id == databaseCommand)
                RefreshPropertyView();
        UpdateTitle();
        emit commandDone(id);
    }
    return done;
}

CommandUiState CMainFrame::GetCommandState(int id) const
{
    // The view's table goes on into the frame's.
    CommandUiState s = m_view ? m_view->Commands().State(id) : m_commands.State(id);
    if (s.handled)
        return s;
    for (int column = 0; column < 2; ++column) {
        if (PaneView* p = paneViewOf(PaneWidget(0, column))) {
            s = p->GetCommandState(id);
            if (s.handled)
                return s;
        }
    }
    return {false, false, false};
}

void CMainFrame::UpdateCommandUI()
{
    CommitPaneEdit();
    CFrameShell::UpdateCommandUI();
    UpdateTitle();
}

void CMainFrame::OnHelpTopics()
{
    showHelp();
}

void CMainFrame::openDroppedFile(const QString& path)
{
    m_host->OpenDocumentFile(path);
}
