#pragma once

#include "app/command_table.h"

#include <QHash>
#include <QMainWindow>

#include <functional>
#include <initializer_list>

class QIcon;
class QMenu;
class QToolBar;
class QUrl;

// What the label programs' main windows share: actions made from the rows of
// the command table, toolbars and menus of commands, the recent-file entries
// of the File menu, help and home page through one replaceable opener, label
// files dropped from the file manager, and coming forward when the program is
// started a second time.
class CFrameShell : public QMainWindow
{
    Q_OBJECT

public:
    explicit CFrameShell(QWidget* parent = nullptr);

    // Runs a command; false when nobody answered it.
    Q_INVOKABLE virtual bool OnCommand(int id) = 0;
    // Greys, enables and ticks every menu item and toolbar button.
    virtual void UpdateCommandUI() = 0;

    void OnHomePage();
    // The recent-file entries of the File menu: "&1 path" and on, below the
    // separator made for them, which shows only with entries.
    void SetRecentFiles(const QStringList& paths);
    // Replaces the text of the home-page menu item (the branding file's).
    void SetHomePageMenuText(const QString& text);
    void SetHelpPath(const QString& path) { m_helpPath = path; }
    void SetHomePageUrl(const QString& url) { m_homePageUrl = url; }
    // Accepts label files dropped from the file manager.
    void DragAcceptFiles(bool accept = true);
    // Restores a minimised window and brings it (or its open dialog) to the
    // front: a second start of the program asked for it.
    void ActivateFromOtherInstance();
    QAction* Action(int id) const { return m_actions.value(id); }

    // What the frames open: help and home page go through here (tests record
    // them instead). Null puts the desktop's opener back.
    static void SetUrlOpener(std::function<bool(const QUrl&)> opener);

protected:
    // The row of a command, null when there is none.
    virtual const CommandRow* commandRow(int id) const = 0;
    // The picture of a command's action: the row's icon from the resources.
    virtual QIcon commandIcon(const CommandRow& row) const;
    // The panes follow a toolbar shown, hidden or turned.
    virtual void recalcPanes() = 0;
    // Whether a dropped file is taken now, and what is done with it.
    virtual bool acceptsDroppedFiles() const = 0;
    virtual void openDroppedFile(const QString& path) = 0;

    // The action of a command, made from its row the first time.
    QAction* action(int id);
    // A toolbar or a menu (of the menu bar or of another menu) of commands;
    // 0 is a separator.
    QToolBar* makeToolbar(const QString& name, const QString& title,
                          std::initializer_list<int> buttons);
    QMenu* addMenu(QWidget* parent, const QString& title, std::initializer_list<int> ids);
    bool toggleBar(QWidget* bar);
    // Opens the help file, at a topic when context is not 0; says so when the
    // file is missing.
    void showHelp(int context = 0);
    static bool openUrl(const QUrl& url);

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    QHash<int, QAction*> m_actions;
    QMenu* m_fileMenu = nullptr;
    // Made by the program's File menu where the recent files go.
    QAction* m_mruSeparator = nullptr;
    QList<QAction*> m_mruActions;
    QString m_helpPath;
    QString m_homePageUrl;
};
