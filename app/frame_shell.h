#pragma once

#include "app/command_table.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>
#include <functional>
#include <initializer_list>

class FormViews;
class QIcon;
class QMenu;
class QScrollArea;
class QSplitter;
class QToolBar;
class QUrl;

// One pane of a frame's splitter: holds one view at a time.
class CPane : public QWidget
{
    Q_OBJECT

public:
    // scrolling: the view sits in a scroll area when it is taller or wider
    // than the pane.
    explicit CPane(bool scrolling, QWidget* parent = nullptr);
    ~CPane() override;

    QWidget* View() const { return m_view; }
    // Deletes the view shown before and shows this one (taking it over);
    // null leaves the pane empty.
    void SetView(QWidget* view);
    // The parent a view of this pane is made with.
    QWidget* ViewParent() const;
    // Scrolls a scrolling pane so that a control of its view is in sight.
    void EnsureVisible(QWidget* control);

protected:
    // The wheel over a list or box of a scrolling pane scrolls the pane unless
    // that control has the keyboard; the wheel never gives it the keyboard.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollArea* m_scroll = nullptr;
    QPointer<QWidget> m_view;
};

// What the label programs' main windows share: actions made from the rows of
// the command table, toolbars and menus of commands kept current by a timer,
// the recent-file entries of the File menu, help and home page through one
// replaceable opener, label files dropped from the file manager, coming
// forward when the program is started a second time, and a splitter of two
// rows and two columns whose top-left pane holds the label's view. In
// data-entry mode the menus are greyed and the data-entry pane sits at the
// right (docking mode 2) or along the bottom (docking mode 3).
class CFrameShell : public QMainWindow
{
    Q_OBJECT

public:
    // Form ids of the data-entry pane and of the forms that measure the
    // bottom row when it is docked along the bottom.
    enum DataEntryFormId
    {
        FormPrintPanel = 220,
        FormRecordNavigator = 227,
        FormDataEntry = 364,
    };

    explicit CFrameShell(QWidget* parent = nullptr);
    ~CFrameShell() override;

    // False when the window's panes could not be made.
    bool IsCreated() const { return m_bPanesCreated != 0; }
    // Runs a command; false when nobody answered it.
    Q_INVOKABLE virtual bool OnCommand(int id) = 0;
    // Whether a command is answered, and its state.
    virtual CommandUiState GetCommandState(int id) const = 0;
    // Greys, enables and ticks every menu item and toolbar button by the
    // commands' states; the recent files are greyed in data entry.
    virtual void UpdateCommandUI();
    // Moves the data-entry pane between the right and the bottom; false,
    // with nothing changed, when the pane cannot be made.
    virtual bool OnSwitchDocking() = 0;
    // Switches data-entry mode on or off: the menus greyed, the frame's
    // toolbars swapped for its data-entry bar and the data-entry pane placed
    // by the docking mode, or all put back. False, with nothing changed,
    // without panes, in the mode already or when the pane cannot be made.
    bool SetDataEntryMode(bool on);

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
    // Opens a file another start of the program was given, as a dropped file
    // is, once the request that brought it has been answered.
    void OpenFromOtherInstance(const QString& path);
    QAction* Action(int id) const { return m_actions.value(id); }

    // --- What tests and other parts read --------------------------------------
    // The view of a pane; null outside the two rows and two columns.
    QWidget* PaneWidget(int row, int column) const;
    // A toolbar's buttons as command ids, 0 for a separator.
    QList<int> ToolbarCommands(const QToolBar* bar) const;
    QSplitter* RowSplitter() const { return m_rows; }
    QSplitter* TopRow() const { return m_topRow; }
    QSplitter* BottomRow() const { return m_bottomRow; }

    int m_bDataEntryMode = 0;
    // Set once the frame has made its panes.
    int m_bPanesCreated = 0;

    // What the frames open: help and home page go through here (tests record
    // them instead). Null puts the desktop's opener back.
    static void SetUrlOpener(std::function<bool(const QUrl&)> opener);

protected:
    // The row of a command, null when there is none.
    virtual const CommandRow* commandRow(int id) const = 0;
    // The picture of a command's action: the row's icon from the resources.
    virtual QIcon commandIcon(const CommandRow& row) const;
    // The views of the program's forms.
    virtual const FormViews& formViews() const = 0;
    // The sizes of the columns and rows.
    struct PaneSizes
    {
        int left = 0;
        int right = 0;
        int top = 0;
        int bottom = 0;
    };
    // The frame's sizes of the columns in a client area of the given size
    // when no pane is docked along the bottom; the top row takes the height.
    virtual PaneSizes sidePaneSizes(QSize area) const = 0;
    // The data-entry pane lays itself out once the panes were sized.
    virtual void dataPaneSized(QWidget* data) = 0;
    // The data-entry pane, just placed, fills itself.
    virtual void initDataView(QWidget* data) = 0;
    // What the frame itself does once data-entry mode is on, before the
    // panes are sized, and once it is off again.
    virtual void dataEntryEntered() {}
    virtual void dataEntryLeft() = 0;
    // Sizes the splitter's rows and columns to the forms they show; the
    // panes follow a toolbar shown, hidden or turned and the window's size.
    void recalcPanes();

    // Makes the central splitter with its four panes; scrolling says which
    // panes show their view in a scroll area. The columns line up across
    // both rows, as in one static splitter.
    void createPanes(const std::array<std::array<bool, 2>, 2>& scrolling);
    CPane* pane(int row, int column) const { return m_panes[row][column]; }
    // The view of a pane that shows nothing.
    virtual QWidget* createEmptyView(CPane* pane) = 0;
    // The data-entry pane made for a pane; null, said with a message, when
    // it cannot be made.
    QWidget* createDataView(CPane* target);
    // Puts the data-entry pane at the right or, in docking mode 3, into the
    // bottom row, emptying the pane at the right.
    void placeDataView(QWidget* data);
    // Makes the data-entry pane again at the bottom (toBottom) or at the
    // right, empties the pane it leaves and sets the docking mode; null, with
    // nothing changed, when it cannot be made.
    QWidget* dockDataView(bool toBottom);
    // The rows of the commands every frame answers alike: Exit, the status
    // bar's entry of the View menu and Switch Docking.
    void addWindowCommands(CommandTable& table);
    // Greys (false) or ungreys the menus of the menu bar.
    void enableMenus(bool on);
    // Starts the timer that keeps the command states current, sets them now
    // and shows the splash screen over the window: the frame is made.
    void finishCreation();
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
    // Opens the address; when nothing can show it, says so, naming what the
    // user can open himself (the help file's path, the home page's address).
    // The desktop's launcher is not waited for: when it ends without having
    // opened the address, the message comes then. False when it could not
    // be started at all.
    bool openOrSay(const QUrl& url, const QString& shown);

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    static void acceptDropAsCopy(QDropEvent* event);
    void resizeEvent(QResizeEvent* event) override;

    QHash<int, QAction*> m_actions;
    QMenu* m_fileMenu = nullptr;
    // Made by the program's File menu where the recent files go.
    QAction* m_mruSeparator = nullptr;
    QList<QAction*> m_mruActions;
    QString m_helpPath;
    QString m_homePageUrl;
    // The menus of the menu bar, greyed in data entry.
    QList<QMenu*> m_menus;
    // The toolbars hidden in data entry (shown again as they were) and the
    // one shown instead.
    QList<QToolBar*> m_normalBars;
    QToolBar* m_dataEntryBar = nullptr;
    QSplitter* m_rows = nullptr;
    QSplitter* m_topRow = nullptr;
    QSplitter* m_bottomRow = nullptr;
    std::array<std::array<CPane*, 2>, 2> m_panes{};
    QTimer m_updateTimer;

private:
    bool m_sizing = false;
    QList<bool> m_normalBarsShown;
};
