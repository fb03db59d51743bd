#include "app/frame_shell.h"

#include "app/command_ids.h"
#include "platform/messages.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QToolBar>
#include <QUrl>

#ifndef TAVELLE_HOME_PAGE
#define TAVELLE_HOME_PAGE "https://www.brennock.example/tavelle/"
#endif

namespace {

constexpr int kHelpMissing = 63400; // "The help file %1 cannot be found."

std::function<bool(const QUrl&)>& urlOpener()
{
    static std::function<bool(const QUrl&)> opener = [](const QUrl& url) {
        return QDesktopServices::openUrl(url);
    };
    return opener;
}

} // namespace

CFrameShell::CFrameShell(QWidget* parent) : QMainWindow(parent) {}

void CFrameShell::SetUrlOpener(std::function<bool(const QUrl&)> opener)
{
    urlOpener() =
        opener ? std::move(opener) : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool CFrameShell::openUrl(const QUrl& url)
{
    return urlOpener()(url);
}

QIcon CFrameShell::commandIcon(const CommandRow& row) const
{
    if (!row.icon)
        return {};
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(row.icon)));
}

QAction* CFrameShell::action(int id)
{
    QAction* a = m_actions.value(id);
    if (a)
        return a;
    const CommandRow* row = commandRow(id);
    a = new QAction(row ? row->text : QString(), this);
    a->setData(id);
    connect(a, &QAction::triggered, this, [this, id] {
        OnCommand(id);
        UpdateCommandUI();
    });
    m_actions.insert(id, a);
    if (!row)
        return a;
    a->setCheckable(row->checkable);
    a->setIcon(commandIcon(*row));
    // The toolbar tip: the row's, or its menu text without mnemonic and dots.
    QString tip = row->tip;
    if (tip.isEmpty()) {
        tip = row->text;
        tip.remove(QLatin1Char('&'));
        if (tip.endsWith(QLatin1String("...")))
            tip.chop(3);
    }
    a->setToolTip(tip);
    a->setStatusTip(tip);
    if (!row->keys.isEmpty())
        a->setShortcut(row->keys);
    return a;
}

QToolBar* CFrameShell::makeToolbar(const QString& name, const QString& title,
                                   std::initializer_list<int> buttons)
{
    auto* bar = new QToolBar(title, this);
    bar->setObjectName(name);
    bar->setIconSize(QSize(20, 20));
    bar->setMovable(true);
    bar->setFloatable(true);
    bar->setAllowedAreas(Qt::AllToolBarAreas);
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
    bar->setVisible(bar->isHidden());
    recalcPanes();
    return true;
}

void CFrameShell::showHelp(int context)
{
    if (m_helpPath.isEmpty() || !QFileInfo::exists(m_helpPath)) {
        platform::ShowMessageText(
            platform::FormatString(platform::StringTable::text(kHelpMissing), {m_helpPath}),
            platform::MB_ICONWARNING);
        return;
    }
    QUrl url = QUrl::fromLocalFile(m_helpPath);
    if (context)
        url.setFragment(QStringLiteral("context-%1").arg(context, 0, 16));
    openUrl(url);
}

void CFrameShell::OnHomePage()
{
    const QString address =
        m_homePageUrl.isEmpty() ? QStringLiteral(TAVELLE_HOME_PAGE) : m_homePageUrl;
    openUrl(QUrl(address));
}

void CFrameShell::SetRecentFiles(const QStringList& paths)
{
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
    if (at >= 0 && at + 1 < items.size())
        before = items.at(at + 1);
    for (int i = 0; i < paths.size() && IdFileMruFirst + i <= IdFileMruLast; ++i) {
        const int id = IdFileMruFirst + i;
        QString shown = paths.at(i);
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

void CFrameShell::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data && data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) {
                event->acceptProposedAction();
                return;
            }
        }
    }
    QMainWindow::dragEnterEvent(event);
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
        event->acceptProposedAction();
        const QString path = url.toLocalFile();
        // Taken once the drop is over, so the file manager is not kept
        // waiting by a question or a message.
        QMetaObject::invokeMethod(
            this, [this, path] { openDroppedFile(path); }, Qt::QueuedConnection);
        return;
    }
}

void CFrameShell::ActivateFromOtherInstance()
{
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
