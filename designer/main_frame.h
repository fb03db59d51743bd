#pragma once

#include "app/form_views.h"
#include "app/frame_shell.h"

#include <QByteArray>
#include <QPointer>

#include <functional>
#include <memory>

class CDesignView;
class CElement;
class CSignData;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;

// What the main frame asks of the views it puts into its panes: the
// property forms of the elements, the paper settings and the data-entry
// pane. Every part is optional.
class PaneView
{
public:
    virtual ~PaneView() = default;
    // The view was put into its pane and may fill itself.
    virtual void OnInitialUpdate() {}
    // The data-entry pane lays out its parts (the frame then gives the
    // keyboard focus to its first entry row).
    virtual void RecalcLayout() {}
    // The element's position or size changed: the form reloads them.
    virtual void UpdateGeometry() {}
    // The settings the form shows changed (display units, printer).
    virtual void OnSettingsChanged() {}
    // A command nobody else answered.
    virtual bool OnCommand(int) { return false; }
    virtual CommandUiState GetCommandState(int) const { return {}; }
};

// The empty form of the panes that show nothing.
class CNullView : public QWidget, public PaneView
{
    Q_OBJECT

public:
    static constexpr int kFormId = 365;
    explicit CNullView(QWidget* parent = nullptr);
    QSize sizeHint() const override;
};

// The designer's only top-level window: four toolbars, the status bar with
// the pointer position and the zoom, and a splitter of two rows and two
// columns. The top-left pane always holds the design view; the top-right
// pane is the property pane, which shows the form of the selected element or
// the paper settings. In data-entry mode the menus are greyed, the data-entry
// toolbar replaces the others and the data-entry pane sits at the right
// (docking mode 2) or along the bottom (docking mode 3).
class CMainFrame : public CFrameShell
{
    Q_OBJECT

public:
    // The form of the property pane when no element is selected: the paper
    // settings. The element forms take their numbers from their views
    // (kFormId) through the form table (element_forms.cpp).
    static constexpr int FormSettings = 361;
    // The size of a form whose view is not built, for the pane sizes.
    static constexpr QSize kMissingFormSize = FormViews::kMissingSize;

    explicit CMainFrame(FrameHost* host = nullptr, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // --- The views of the panes ---------------------------------------------
    // Makes the view of a form for an element (none for the paper settings
    // and the data-entry pane). A factory may return null when the view
    // cannot be made.
    using ViewFactory = FormViews::Factory;
    static void RegisterFormView(int formId, ViewFactory factory);
    static void UnregisterFormView(int formId);
    static bool HasFormView(int formId);
    // The form of the property pane for an element type and, for barcodes,
    // its symbology: the form of its row's class in the element-kind table
    // (ElementFormOf).
    static int FormIdForElement(int type, int symbology = -1);
    static int FormIdForElement(const CElement* element);
    // The size a form asks for: its view made invisibly and measured, or
    // kMissingFormSize when it is not built.
    static QSize FormSize(int formId);

    // --- The document ------------------------------------------------------
    void SetDocument(CSignData* document);
    CSignData* GetDocument() const { return m_document; }
    // A new or opened label: the design view starts again and the property
    // pane shows the paper settings.
    void OnInitialUpdate();
    // "Save changes to ...?" for a modified label; false when the user
    // cancelled or the save failed.
    bool SaveModified();
    void UpdateTitle();
    // The label changed (the undo history or the design view says so): it is
    // marked modified.
    void OnLabelChanged();

    // --- The property pane -------------------------------------------------
    // Puts the form of the element (or the paper settings for none) into the
    // property pane; false without panes or when the view cannot be made
    // (the pane then stays empty).
    bool ShowPropertyView(CElement* element = nullptr);
    // Rebuilds the form even for the element it shows.
    void RefreshPropertyView();
    // Sizes the splitter's rows and columns to the forms they show.
    void RecalcPaneSizes();
    // An edit the property pane made to its element since the last look
    // becomes an undo step and marks the label; run after each input to the
    // pane and before anything reads the label's state.
    void CommitPaneEdit();

    // --- Data entry --------------------------------------------------------
    // Moves the data-entry pane between the right and the bottom; the label
    // is marked modified (the mode is stored with it). False, with nothing
    // changed, when the pane cannot be made.
    bool OnSwitchDocking() override;

    // --- Status bar and toolbars -------------------------------------------
    // x and y in 0.1 mm, shown in millimetres ("%.1f,%.1f") or inches
    // ("%.2f,%.2f") by the display units.
    void SetPositionText(int x, int y);
    void SetZoomText(int percent);
    QString PositionText() const;
    QString ZoomText() const;
    void UncheckSelectButton();
    void OnViewDrawToolbar();
    void OnViewLayoutToolbar();

    // --- Commands ----------------------------------------------------------
    // Runs a command: the design view's row first, then the frame's and the
    // application's, then the views of the other panes. False when nobody
    // answered it.
    Q_INVOKABLE bool OnCommand(int id) override;
    CommandUiState GetCommandState(int id) const override;
    // The title follows the label's name and modified state as well.
    void UpdateCommandUI() override;
    void OnHelpTopics();

    // --- What tests and other parts read ------------------------------------
    CDesignView* GetDesignView() const { return m_view; }
    CommandTable& Commands() { return m_commands; }
    QToolBar* MainBar() const { return m_mainBar; }
    QToolBar* DrawBar() const { return m_drawBar; }
    QToolBar* LayoutBar() const { return m_layoutBar; }
    QToolBar* DataBar() const { return m_dataBar; }
    QMenuBar* Menus() const;

    CElement* m_pCurrentElement = nullptr;
    int m_nFormId = 0;

signals:
    // A command was run (after it ran); the program records the title etc.
    void commandDone(int id);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Watches the user's input to the property pane: before it, the pane's
    // element is copied (the state its first edit is undone to); after it,
    // the copy becomes an undo step when the element changed.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The row of a command: the view's, the frame's or the application's.
    const CommandRow* commandRow(int id) const override;
    const FormViews& formViews() const override;
    // The property pane (or the data-entry pane) at the right is as wide as
    // its form asks, with room for a scroll bar: always for the data-entry
    // pane, for a property form when it is taller than the window.
    PaneSizes sidePaneSizes(QSize area) const override;
    // The data-entry pane's width with its record navigator, so that the side
    // column keeps one width in both modes.
    int dataEntryWidth() const;
    mutable int m_dataEntryWidth = 0;
    void dataPaneSized(QWidget* data) override;
    void initDataView(QWidget* data) override;
    void dataEntryEntered() override;
    void dataEntryLeft() override;
    QWidget* createEmptyView(CPane* pane) override;
    // One label is open at a time: the first file dropped is opened.
    bool acceptsDroppedFiles() const override { return !m_bDataEntryMode && m_host; }
    void openDroppedFile(const QString& path) override;

private:
    // The frame's rows of the command table.
    void registerCommands();
    void createMenus();
    void createStatusBar();
    bool createClient();
    // A view of a form for the pane; null when the form's factory failed.
    // A form without a factory gives an empty view.
    QWidget* createFormView(int formId, CElement* element, QWidget* parent, bool* failed);
    // The element the pane's edits change as the undo history keeps it (a
    // cell's table); null when the pane shows none.
    CElement* paneTarget() const;
    // A text just placed: the pane's Text field takes the keyboard.
    void focusPlacedText();
    // Whether the pane's edits of target since its step are part of that step.
    bool paneStepOpen(const CElement* target) const;
    void preparePaneEdit();
    void forgetPaneEdit();

    FrameHost* m_host;
    CSignData* m_document = nullptr;
    CDesignView* m_view = nullptr;
    QToolBar* m_mainBar = nullptr;
    QToolBar* m_drawBar = nullptr;
    QToolBar* m_layoutBar = nullptr;
    QToolBar* m_dataBar = nullptr;
    QLabel* m_position = nullptr;
    QLabel* m_zoom = nullptr;
    // The frame's and the application's commands; the view's table goes on
    // into this one.
    CommandTable m_commands;
    // The property pane shows something other than the form of
    // m_pCurrentElement (the data-entry pane did replace it).
    bool m_propertyPaneStale = false;
    // The id of m_pCurrentElement when its form was made.
    quint64 m_currentElementId = 0;

    // --- The property pane's edits ---
    // The pane's element as it was before the user's input to the pane, its
    // stored bytes, its id and the history's change count then.
    std::unique_ptr<CElement> m_paneBefore;
    QByteArray m_paneBeforeBytes;
    quint64 m_paneBeforeId = 0;
    quint64 m_paneBeforeAt = 0;
    // The element whose pane edits make the step recorded last, and the
    // history's change count right after it: later edits join that step
    // while nothing else changed and the label was not saved.
    quint64 m_paneStepId = 0;
    quint64 m_paneStepAt = 0;
    bool m_paneCheckQueued = false;
    // The control that last had the keyboard outside the menus: a menu
    // closed with Escape gives it back.
    QPointer<QWidget> m_keyboardBefore;
    void keyboardBackAfterMenu(QObject* watched, QEvent* event);
};
