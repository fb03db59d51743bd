/*
 * Builds the main window's common parts: menus and toolbars made from command rows, a grid of two
 * by two panes, the opening of help pages and dropped files, and the data entry mode. A command id
 * becomes one shared QAction in action(); its trigger goes to OnCommand, and UpdateCommandUI
 * copies the command states back on a timer. The panes hold views made through formViews(), and
 * recalcPanes divides the window among them by m_bDataEntryMode and theDockingMode. createPanes
 * has to run before a view is placed, and finishCreation starts the timer.
 */
#include "app/frame_shell.h"

#include "app/command_ids.h"
#include "app/form_views.h"
#include "app/splash.h"
#include "database/database_link.h"
#include "document/data_view.h"
#include "model/globals.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QScrollArea>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#ifndef TAVELLE_HOME_PAGE
#define TAVELLE_HOME_PAGE "https://www.brennock.example/tavelle/"
#endif

namespace {

constexpr int kUpdateInterval = 250; // ms between updates of the toolbar states

// A test's stand-in for the desktop's opener; null: the desktop's.
std::function<bool(const QUrl&)>& urlOpener()
{
    // One opener for the whole process, shared by all frames.
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

// Combo and spin boxes take the keyboard with the wheel, before any filter
// sees the turn: in a pane only a click or Tab gives it to them.
void keepPaneFocusFromWheel(QWidget* w)
{
    // StrongFocus is WheelFocus without the wheel, so click and Tab still work. Boxes with another
    // policy are left alone; one set to NoFocus does not start to take the keyboard.
    if (w->focusPolicy() == Qt::WheelFocus &&
        (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w)))
        w->setFocusPolicy(Qt::StrongFocus);
}

} // namespace

// --- CPane -----------------------------------------------------------------------

CPane::CPane(bool scrolling, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Only a scrolling pane installs the filter, and it does so on the application, so eventFilter
    // sees the events of every window and has to pick out those of its own view. Qt drops the
    // filter when the pane is destroyed.
    if (scrolling) {
        m_scroll = new QScrollArea(this);
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        layout->addWidget(m_scroll);
        // Forms add their pages late: the wheel is looked at as it comes.
        qApp->installEventFilter(this);
    }
}

CPane::~CPane() = default;

QWidget* CPane::ViewParent() const
{
    // A view is made with this parent before SetView puts it in place. The cast is needed because
    // a const method hands out the pane itself.
    return m_scroll ? m_scroll->viewport() : const_cast<CPane*>(this);
}

void CPane::SetView(QWidget* view)
{
    // The pane owns its view and deletes the former one at once, so pointers to that view end
    // here. The new view must not be the one already shown.
    if (m_view) {
        // takeWidget makes the scroll area give up the view, which leaves the deleting to this
        // code.
        if (m_scroll && m_scroll->widget() == m_view)
            delete m_scroll->takeWidget();
        else
            delete m_view.data();
    }
    m_view = view;
    if (!view)
        return;
    if (m_scroll)
        m_scroll->setWidget(view);
    else
        layout()->addWidget(view);
    view->show();
    // Controls polished before the view came into the pane.
    if (m_scroll)
        for (QWidget* w : view->findChildren<QWidget*>())
            keepPaneFocusFromWheel(w);
}

void CPane::EnsureVisible(QWidget* control)
{
    if (!m_scroll || !control || !m_view || !m_view->isAncestorOf(control))
        return;
    // The whole control, not only its text cursor as ensureWidgetVisible does.
    const QRect at(control->mapTo(m_view, QPoint(0, 0)), control->size());
    // The centre and half the size plus a margin cover the whole control. One of 100 by 20 at (50,
    // 200) gives the point (99, 209) with margins of 58 and 18.
    const int margin = 8;
    m_scroll->ensureVisible(at.center().x(), at.center().y(), at.width() / 2 + margin,
                            at.height() / 2 + margin);
}

bool CPane::eventFilter(QObject* watched, QEvent* event)
{
    // Qt polishes a widget before it is first shown, after its constructor has set the focus
    // policy, so this also catches controls that join the view after SetView has gone through its
    // children.
    if (event->type() == QEvent::Polish && m_scroll) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && m_view && m_view->isAncestorOf(w))
            keepPaneFocusFromWheel(w);
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::Wheel || !m_scroll)
        return QWidget::eventFilter(watched, event);
    // The controls that take the wheel for themselves: lists (through their
    // viewport), combo boxes and spin boxes of this pane's view.
    auto* control = qobject_cast<QWidget*>(watched);
    if (control && !qobject_cast<QComboBox*>(control) &&
        !qobject_cast<QAbstractSpinBox*>(control)) {
        // A list gets its wheel turn at the viewport, so the scroll area around that viewport
        // counts as the control. For other widgets control becomes null and the event takes its
        // normal way.
        auto* area = qobject_cast<QAbstractScrollArea*>(control->parentWidget());
        control = area && area->viewport() == watched ? area : nullptr;
    }
    // A pop-up's list (an open combo box) keeps its wheel.
    if (!control || !m_view || !m_view->isAncestorOf(control) || control->hasFocus() ||
        control->window() != window())
        return QWidget::eventFilter(watched, event);
    // The pane scrolls instead, and returning true keeps the turn from the control. The event sent
    // on passes this filter again, but m_scroll does not lie inside m_view, so it goes through and
    // cannot loop.
    QCoreApplication::sendEvent(m_scroll->viewport(), event);
    return true;
}

// --- The frame ---------------------------------------------------------------------

CFrameShell::CFrameShell(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tavelle.svg")));
}

CFrameShell::~CFrameShell()
{
    m_updateTimer.stop();
}

void CFrameShell::SetUrlOpener(std::function<bool(const QUrl&)> opener)
{
    urlOpener() = std::move(opener);
}

QIcon CFrameShell::commandIcon(const CommandRow& row) const
{
    if (!row.icon)
        return {};
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(row.icon)));
}

QAction* CFrameShell::action(int id)
{
    // Menus and toolbars share one action per id, so a single state update reaches all of them.
    // The row is read only when the action is made: it must exist before the first call for its
    // id, as later changes to its text, icon or keys do not get here.
    QAction* a = m_actions.value(id);
    if (a)
        return a;
    const CommandRow* row = commandRow(id);
    a = new QAction(row ? row->text : QString(), this);
    a->setData(id);
    // A click flips a checkable action before this runs. The update puts the tick back to the
    // command's real state without waiting for the timer.
    connect(a, &QAction::triggered, this, [this, id] {
        OnCommand(id);
        UpdateCommandUI();
    });
    // Stored even without a row, so the next call returns the same blank action rather than making
    // another.
    m_actions.insert(id, a);
    if (!row)
        return a;
    a->setCheckable(row->checkable);
    a->setIcon(commandIcon(*row));
    // The toolbar tip: the row's, or its menu text without mnemonic and dots.
    QString tip = row->tip;
    // For example, "Save &As..." gives the tip "Save As".
    if (tip.isEmpty()) {
        tip = row->text;
        tip.remove(QLatin1Char('&'));
        if (tip.endsWith(QLatin1String("...")))
            tip.chop(3);
    }
    a->setToolTip(tip);
    a->setStatusTip(tip);
    if (!row->keys.isEmpty()) {
        QList<QKeySequence> keys{row->keys};
        // Redo keeps Ctrl+Y and also answers the desktop's own key (Ctrl+Shift+Z).
        if (row->id == IdEditRedo)
            for (const QKeySequence& k : QKeySequence::keyBindings(QKeySequence::Redo))
                if (!keys.contains(k))
                    keys << k;
        a->setShortcuts(keys);
    }
    return a;
}

QToolBar* CFrameShell::makeToolbar(const QString& name, const QString& title,
                                   std::initializer_list<int> buttons)
{
    auto* bar = new QToolBar(title, this);
    // QMainWindow saves and restores toolbar positions by object name, so the name must be unique
    // in the window and the same in every run.
    bar->setObjectName(name);
    bar->setIconSize(QSize(20, 20));
    bar->setMovable(true);
    bar->setFloatable(true);
    bar->setAllowedAreas(Qt::AllToolBarAreas);
    // An id of 0 stands for a separator; ToolbarCommands reads the bar back by the same rule.
    for (int id : buttons) {
        if (id == 0)
            bar->addSeparator();
        else
            bar->addAction(action(id));
    }
    connect(bar, &QToolBar::orientationChanged, this, [this] { recalcPanes(); });
    return bar;
}

QMenu* CFrameShell::addMenu(QWidget* parent, const QString& title, std::initializer_list<int> ids)
{
    QMenu* menu = nullptr;
    // A parent that is not a menu bar is cast without a check, so it has to be a QMenu.
    if (auto* bar = qobject_cast<QMenuBar*>(parent))
        menu = bar->addMenu(title);
    else
        menu = static_cast<QMenu*>(parent)->addMenu(title);
    for (int id : ids) {
        if (id == 0)
            menu->addSeparator();
        else
            menu->addAction(action(id));
    }
    return menu;
}

bool CFrameShell::toggleBar(QWidget* bar)
{
    if (!bar)
        return false;
    // isHidden reads the bar's own flag, which also holds while the window is off screen.
    // isVisible would be false then, and the toggle could only ever show the bar.
    bar->setVisible(bar->isHidden());
    recalcPanes();
    return true;
}

void CFrameShell::showHelp(int context)
{
    if (m_helpPath.isEmpty() || !QFileInfo::exists(m_helpPath)) {
        platform::ShowMessageText(
            platform::FormatString(platform::StringTable::text(msg::kHelpMissing), {m_helpPath}),
            platform::MB_ICONWARNING);
        return;
    }
    QUrl url = QUrl::fromLocalFile(m_helpPath);
    // Context 0 opens the help at its start. Another number becomes a hexadecimal fragment: 418
    // gives "context-1a2".
    if (context)
        url.setFragment(QStringLiteral("context-%1").arg(context, 0, 16));
    openOrSay(url, m_helpPath);
}

void CFrameShell::OnHomePage()
{
    const QString address =
        m_homePageUrl.isEmpty() ? QStringLiteral(TAVELLE_HOME_PAGE) : m_homePageUrl;
    openOrSay(QUrl(address), address);
}

bool CFrameShell::openOrSay(const QUrl& url, const QString& shown)
{
    // Holds its own copy of the text, because the launcher may fail after this function has
    // returned.
    const auto say = [shown] {
        platform::ShowMessageText(
            platform::FormatString(platform::StringTable::text(msg::kNoBrowser), {shown}),
            platform::MB_ICONWARNING);
    };
    if (const auto& opener = urlOpener()) {
        if (opener(url))
            return true;
        say();
        return false;
    }
    // The desktop's launcher runs on its own, not waited for: it may find no
    // method or no browser only after a while, and says so by its exit status
    // (Qt's opener reports only that it could start it).
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (launcher.isEmpty()) {
        if (QDesktopServices::openUrl(url))
            return true;
        say();
        return false;
    }
    auto* run = new QProcess(this);
    run->setProgram(launcher);
    run->setArguments({url.toString(QUrl::FullyEncoded)});
    run->setProcessChannelMode(QProcess::ForwardedChannels);
    run->setStandardInputFile(QProcess::nullDevice());
    connect(run, &QProcess::finished, this, [run, say](int code, QProcess::ExitStatus status) {
        run->deleteLater();
        if (status != QProcess::NormalExit || code != 0)
            say();
    });
    // A launcher that cannot start emits no finished signal, so this handler has to delete the
    // process and tell the user. Other errors are passed over: a crash is followed by finished,
    // and the user would get the message twice.
    connect(run, &QProcess::errorOccurred, this, [run, say](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        run->deleteLater();
        say();
    });
    // From here on true means only that the start was requested; a failure shows up later as a
    // message.
    run->start();
    return true;
}

void CFrameShell::SetRecentFiles(const QStringList& paths)
{
    // The entries are thrown away and rebuilt as a whole. The file menu and the separator must
    // exist before the first call.
    for (QAction* a : std::as_const(m_mruActions)) {
        m_fileMenu->removeAction(a);
        m_actions.remove(a->data().toInt());
        delete a;
    }
    m_mruActions.clear();
    // The entries go right below their separator.
    QAction* before = nullptr;
    const QList<QAction*> items = m_fileMenu->actions();
    const int at = int(items.indexOf(m_mruSeparator));
    // When nothing follows the separator, before stays null and insertAction appends. Putting each
    // entry in front of the same action keeps the order of paths.
    if (at >= 0 && at + 1 < items.size())
        before = items.at(at + 1);
    // Paths that would need an id above IdFileMruLast are left out.
    for (int i = 0; i < paths.size() && IdFileMruFirst + i <= IdFileMruLast; ++i) {
        const int id = IdFileMruFirst + i;
        QString shown = paths.at(i);
        // A doubled & is shown as a character and not taken for a mnemonic: "/a&b" in first place
        // becomes "&1 /a&&b". The path is filled in after the number, so a "%1" inside it stays as
        // it is.
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto* a = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown), this);
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] {
            OnCommand(id);
            UpdateCommandUI();
        });
        m_fileMenu->insertAction(before, a);
        m_mruActions << a;
    }
    m_mruSeparator->setVisible(!m_mruActions.isEmpty());
}

void CFrameShell::SetHomePageMenuText(const QString& text)
{
    if (QAction* a = Action(IdHomePage))
        a->setText(text);
}

void CFrameShell::DragAcceptFiles(bool accept)
{
    setAcceptDrops(accept);
}

namespace {
bool frameDropHasLocalFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return false;
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.cbegin(), urls.cend(),
                       [](const QUrl& url) { return url.isLocalFile(); });
}
} // namespace

void CFrameShell::dragEnterEvent(QDragEnterEvent* event)
{
    if (frameDropHasLocalFile(event->mimeData()))
        acceptDropAsCopy(event);
    else
        QMainWindow::dragEnterEvent(event);
}

void CFrameShell::dragMoveEvent(QDragMoveEvent* event)
{
    if (frameDropHasLocalFile(event->mimeData()))
        acceptDropAsCopy(event);
    else
        QMainWindow::dragMoveEvent(event);
}

void CFrameShell::acceptDropAsCopy(QDropEvent* event)
{
    // The file is only read: a copy, whatever the source proposes, so that a
    // file manager honouring a move never deletes its file after the drop.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CFrameShell::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasUrls() || !acceptsDroppedFiles())
        return;
    // The first local file dropped is taken.
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        acceptDropAsCopy(event);
        // The path is copied because the event's data is gone when the queued call runs. With the
        // frame as its context, the call is discarded if the frame is destroyed first.
        const QString path = url.toLocalFile();
        // Taken once the drop is over, so the file manager is not kept
        // waiting by a question or a message.
        QMetaObject::invokeMethod(
            this, [this, path] { openDroppedFile(path); }, Qt::QueuedConnection);
        return;
    }
}

void CFrameShell::OpenFromOtherInstance(const QString& path)
{
    // A file that cannot be taken now is ignored without a message. Otherwise the call is queued,
    // and the caller goes on before any question is asked.
    if (!acceptsDroppedFiles())
        return;
    QMetaObject::invokeMethod(
        this, [this, path] { openDroppedFile(path); }, Qt::QueuedConnection);
}

void CFrameShell::ActivateFromOtherInstance()
{
    // Clears only the minimized bit, so a maximized window comes back maximized.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (!isVisible())
        show();
    // The dialog the user was working in, when there is one, comes forward.
    QWidget* front = QApplication::activeModalWidget();
    if (!front)
        front = this;
    front->raise();
    front->activateWindow();
}

// --- The panes ---------------------------------------------------------------------

void CFrameShell::createPanes(const std::array<std::array<bool, 2>, 2>& scrolling)
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    // m_rows stacks two horizontal splitters of two panes each, so the columns of the two rows are
    // separate splitters that have to be kept in line by hand.
    m_rows = new QSplitter(Qt::Vertical, central);
    m_topRow = new QSplitter(Qt::Horizontal, m_rows);
    m_bottomRow = new QSplitter(Qt::Horizontal, m_rows);
    for (QSplitter* s : {m_rows, m_topRow, m_bottomRow})
        s->setChildrenCollapsible(true);
    for (int r = 0; r < 2; ++r) {
        QSplitter* row = r == 0 ? m_topRow : m_bottomRow;
        for (int c = 0; c < 2; ++c) {
            m_panes[r][c] = new CPane(scrolling[r][c], row);
            row->addWidget(m_panes[r][c]);
        }
    }
    m_rows->addWidget(m_topRow);
    m_rows->addWidget(m_bottomRow);
    layout->addWidget(m_rows);
    setCentralWidget(central);
    // Dragging the column border in one row moves it in the other. setSizes does not emit
    // splitterMoved, so the two connections do not set each other off.
    connect(m_topRow, &QSplitter::splitterMoved, this,
            [this] { m_bottomRow->setSizes(m_topRow->sizes()); });
    connect(m_bottomRow, &QSplitter::splitterMoved, this,
            [this] { m_topRow->setSizes(m_bottomRow->sizes()); });
}

QWidget* CFrameShell::PaneWidget(int row, int column) const
{
    // Null stands for three cases: an index outside 0 to 1, panes not made yet, and a pane without
    // a view.
    if (row < 0 || row > 1 || column < 0 || column > 1 || !m_panes[row][column])
        return nullptr;
    return m_panes[row][column]->View();
}

QList<int> CFrameShell::ToolbarCommands(const QToolBar* bar) const
{
    QList<int> ids;
    for (QAction* a : bar->actions())
        ids << (a->isSeparator() ? 0 : a->data().toInt());
    return ids;
}

void CFrameShell::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    recalcPanes();
}

void CFrameShell::recalcPanes()
{
    // m_sizing turns away a call that arrives while sizes are being set. It is raised only after
    // the early returns, so none of them can leave it set.
    if (!IsCreated() || m_sizing)
        return;
    QWidget* central = centralWidget();
    const QSize area = central ? central->size() : QSize();
    if (area.isEmpty())
        return;
    m_sizing = true;
    PaneSizes sizes;
    if (m_bDataEntryMode && theDockingMode == 3) {
        // The print panel and, with a data store, the record navigator
        // take the bottom row.
        sizes.bottom = formViews().Size(FormPrintPanel).height();
        if (theDatabaseLink.LinkType != LINK_NONE)
            sizes.bottom += formViews().Size(FormRecordNavigator).height();
        sizes.left = area.width();
        // With a height of 600, a handle of 5, a print panel of 120 and a navigator of 40, the
        // bottom row gets 160 and the top 435. In a window too low for the bottom forms the top
        // becomes 0, not negative.
        sizes.top = std::max(0, area.height() - m_rows->handleWidth() - sizes.bottom);
    } else {
        sizes = sidePaneSizes(area);
        sizes.top = area.height();
        sizes.bottom = 0;
    }
    // Both rows get the same widths so that the column borders line up. Where the numbers do not
    // add up to the real width, QSplitter shares it out in proportion.
    m_topRow->setSizes({sizes.left, sizes.right});
    m_bottomRow->setSizes({sizes.left, sizes.right});
    m_rows->setSizes({sizes.top, sizes.bottom});
    if (m_bDataEntryMode) {
        QWidget* data = theDockingMode == 3 ? PaneWidget(1, 0) : PaneWidget(0, 1);
        dataPaneSized(data);
        // Each new layout gives the keyboard back to the first entry row.
        if (auto* entry = qobject_cast<CDataView*>(data))
            entry->FocusFirstEntry();
    }
    m_sizing = false;
}

// --- Data entry and command states ---------------------------------------------------

QWidget* CFrameShell::createDataView(CPane* target)
{
    // Both callers ask for the view before they rearrange anything, so on null they can stop with
    // the panes as they were. The user has been told by then.
    QWidget* data = formViews().Make(FormDataEntry, target->ViewParent());
    if (!data)
        platform::ShowMessage(msg::kNoResource, platform::MB_ICONERROR);
    return data;
}

void CFrameShell::placeDataView(QWidget* data)
{
    if (theDockingMode == 3) {
        // In mode 3 the data view goes to the bottom left, and the top right pane gets an empty
        // view. SetView deletes what each pane showed before.
        pane(0, 1)->SetView(createEmptyView(pane(0, 1)));
        pane(1, 0)->SetView(data);
    } else {
        pane(0, 1)->SetView(data);
    }
}

bool CFrameShell::SetDataEntryMode(bool on)
{
    if (!m_bPanesCreated || bool(m_bDataEntryMode) == on)
        return false;
    if (on) {
        // Without its pane there is no data entry, and nothing changes.
        QWidget* data = createDataView(theDockingMode == 3 ? pane(1, 0) : pane(0, 1));
        if (!data)
            return false;
        enableMenus(false);
        // Visibility is noted by position in m_normalBars, so the order of that list must hold
        // until data entry is left. It has to be read before the bars are hidden below.
        m_normalBarsShown.clear();
        for (QToolBar* bar : std::as_const(m_normalBars))
            m_normalBarsShown << !bar->isHidden();
        for (QToolBar* bar : std::as_const(m_normalBars))
            bar->hide();
        if (m_dataEntryBar)
            m_dataEntryBar->show();
        placeDataView(data);
        initDataView(data);
        // Set before recalcPanes, which chooses the layout by this flag.
        m_bDataEntryMode = 1;
        dataEntryEntered();
        recalcPanes();
        return true;
    }
    enableMenus(true);
    if (m_dataEntryBar)
        m_dataEntryBar->hide();
    // A bar with no noted state is shown.
    for (qsizetype i = 0; i < m_normalBars.size(); ++i)
        m_normalBars[i]->setVisible(m_normalBarsShown.value(i, true));
    if (theDockingMode == 3)
        pane(1, 0)->SetView(createEmptyView(pane(1, 0)));
    // Cleared before dataEntryLeft, so whatever that calls already finds the normal mode. Outside
    // mode 3 the view in pane (0, 1) has not been touched up to here.
    m_bDataEntryMode = 0;
    dataEntryLeft();
    return true;
}

QWidget* CFrameShell::dockDataView(bool toBottom)
{
    // With toBottom the target is pane (1, 0) and pane (0, 1) is emptied; without it the two swap
    // roles. The data view is made anew, not moved, and theDockingMode changes last, so a failed
    // creation leaves the old docking in force.
    CPane* target = toBottom ? pane(1, 0) : pane(0, 1);
    CPane* other = toBottom ? pane(0, 1) : pane(1, 0);
    QWidget* data = createDataView(target);
    if (!data)
        return nullptr;
    other->SetView(createEmptyView(other));
    target->SetView(data);
    theDockingMode = toBottom ? 3 : 2;
    return data;
}

void CFrameShell::addWindowCommands(CommandTable& table)
{
    // The handlers hold a plain pointer to this frame, so the table must not run them after the
    // frame is gone. Exit reports that it acted even when the close is refused.
    table.Add({IdAppExit,
               tr("E&xit"),
               nullptr,
               false,
               [this] {
                   close();
                   return true;
               },
               {},
               {},
               QKeySequence::Quit});
    table.Add({IdViewStatusBar, tr("&Status Bar"), nullptr, true,
               [this] { return toggleBar(statusBar()); },
               [this] {
                   return CommandUiState{true, true, !statusBar()->isHidden()};
               }});
    // Available only during data entry, since only then is there a data view to move.
    table.Add({IdSwitchDocking, tr("Switch Docking"), "switch_docking", false,
               [this] { return OnSwitchDocking(); },
               [this] {
                   return CommandUiState{true, m_bDataEntryMode != 0, false};
               }});
}

void CFrameShell::enableMenus(bool on)
{
    // Disables just the menus' own entries; the actions inside keep the states UpdateCommandUI
    // gives them.
    for (QMenu* m : std::as_const(m_menus))
        m->menuAction()->setEnabled(on);
}

void CFrameShell::finishCreation()
{
    m_updateTimer.setInterval(kUpdateInterval);
    connect(&m_updateTimer, &QTimer::timeout, this, &CFrameShell::UpdateCommandUI);
    m_updateTimer.start();
    // Sets the states at once, as the first tick comes only after kUpdateInterval. Actions made
    // later are picked up by a following tick.
    UpdateCommandUI();
    CSplashScreen::ShowSplashScreen(this);
}

void CFrameShell::UpdateCommandUI()
{
    // GetCommandState must not create an action on the way, because action() inserts into the
    // container this loop walks through.
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        const CommandUiState s = GetCommandState(it.key());
        QAction* a = it.value();
        // A command that no handler answers is greyed, whatever its enabled value says.
        const bool enabled = s.handled && s.enabled;
        if (a->isEnabled() != enabled)
            a->setEnabled(enabled);
        // setChecked emits toggled but not triggered, so copying a state does not run the command.
        if (a->isCheckable() && a->isChecked() != s.checked)
            a->setChecked(s.checked);
    }
    // SetRecentFiles makes these entries without adding them to m_actions, so the loop above does
    // not reach them.
    for (QAction* a : std::as_const(m_mruActions))
        a->setEnabled(!m_bDataEntryMode);
}
