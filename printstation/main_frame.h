#pragma once

#include "app/form_views.h"
#include "app/frame_shell.h"

#include <functional>

class CBrowseView;
class CSignData;
class FrameHost;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;

// The empty view of the panes that show nothing.
class CNullView : public QWidget
{
    Q_OBJECT

public:
    explicit CNullView(QWidget* parent = nullptr) : QWidget(parent) {}
};

// Status-bar panes of the print station.
enum PrintStationIndicator : int
{
    IdIndicatorPrinter = 32883,
    IdIndicatorPaper = 32885,
};

// The print station's only top-level window: the main toolbar of the
// browser's commands, the sheet toolbar of data entry, a status bar with the
// printer and the paper stock, and a splitter of two rows and two columns
// whose top-left pane holds the browser. In data-entry mode the menus are
// greyed, the sheet toolbar replaces the main toolbar and the data-entry
// pane sits at the right (docking mode 2) or along the bottom (docking
// mode 3).
class CMainFrame : public CFrameShell
{
    Q_OBJECT

public:
    // The size of a form whose view is not built, for the pane sizes.
    static constexpr QSize kMissingFormSize = FormViews::kMissingSize;

    // The views of the data-entry pane and the forms it is measured by come
    // from the parts of the program that build them; the data-entry pane
    // (FormDataEntry) is what data entry needs.
    using ViewFactory = std::function<QWidget*(QWidget* parent)>;
    static void RegisterFormView(int formId, ViewFactory factory);
    static void UnregisterFormView(int formId);
    static bool HasFormView(int formId);
    // The size a form asks for, or kMissingFormSize when it is not built.
    static QSize FormSize(int formId);

    explicit CMainFrame(FrameHost* host = nullptr, QWidget* parent = nullptr);
    ~CMainFrame() override;

    void SetDocument(CSignData* document);
    CSignData* GetDocument() const { return m_document; }
    CBrowseView* GetBrowseView() const { return m_view; }
    // The browser builds itself once the program has its document.
    void OnInitialUpdate();
    void UpdateTitle();

    // --- Panes ---------------------------------------------------------------
    // Sizes the splitter: the browser fills the window outside data entry.
    void RecalcPanes();
    bool OnSwitchDocking() override;

    // --- Status bar ------------------------------------------------------------
    void SetPrinterText(const QString& text);
    void SetPaperText(const QString& text);
    QString PrinterText() const;
    QString PaperText() const;

    // --- Commands ----------------------------------------------------------------
    // The browser's rows first, then the frame's and the application's.
    Q_INVOKABLE bool OnCommand(int id) override;
    CommandUiState GetCommandState(int id) const override;
    // Opens the help page; context is the help topic asked for.
    void OnHelp(int context) { showHelp(context); }

    // --- What tests and other parts read ----------------------------------------
    QToolBar* MainBar() const { return m_mainBar; }
    QToolBar* SheetBar() const { return m_sheetBar; }
    QList<QMenu*> TopMenus() const { return m_menus; }
    QLabel* StatusPane(int id) const;

protected:
    const CommandRow* commandRow(int id) const override;
    QIcon commandIcon(const CommandRow& row) const override;
    const FormViews& formViews() const override;
    // Outside data entry the browser fills the window; the data-entry pane
    // at the right is as wide as its form, with room for a scroll bar.
    PaneSizes sidePaneSizes(QSize area) const override;
    void dataPaneSized(QWidget* data) override;
    void initDataView(QWidget* data) override;
    void dataEntryLeft() override;
    QWidget* createEmptyView(CPane* pane) override;
    // A dropped file is shown in the browser, as a recent file is.
    bool acceptsDroppedFiles() const override { return !m_bDataEntryMode && m_view; }
    void openDroppedFile(const QString& path) override;

private:
    void registerCommands();
    void createMenus();
    void createStatusBar();
    bool OnCreateClient();

    FrameHost* m_host;
    CSignData* m_document = nullptr;
    CBrowseView* m_view = nullptr;
    QToolBar* m_mainBar = nullptr;
    QToolBar* m_sheetBar = nullptr;
    QLabel* m_printerPane = nullptr;
    QLabel* m_paperPane = nullptr;
    QLabel* m_pane78 = nullptr;
    QLabel* m_pane82 = nullptr;
    CommandTable m_commands;
};
