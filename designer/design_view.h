#pragma once

#include "app/command_table.h"
#include "designer/guide_ctrl.h"
#include "designer/selection.h"
#include "platform/geometry.h"
#include "platform/logfont.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

class CElement;
class CPrintView;
class CSignData;
class QPainter;
class CRuler;
class QShortcut;
struct tagPAPERINFO;

// The designer's view of the open label: the label on its paper stock at a
// chosen zoom (drop shadow, white face, background picture, outline, printer
// margins), the grid dots and guides, then every element. One logical unit
// is 0.1 mm with the label's top-left corner at (0, 0); device units are
// pixels of the client area (the viewport), over which the three rulers
// lie. The view is the window elements repaint themselves in (theLabelWnd)
// and the window the guide control works in.
//
// Painting goes through Qt's backing store (double-buffered) and repaints
// only the rectangles that changed; zoom, scroll and toggles repaint all.
class CDesignView : public QAbstractScrollArea, public GuideView
{
    Q_OBJECT

public:
    // Tool modes (m_nToolMode). Each insert tool of the element-kind table
    // has an armed mode and, when it draws its element out, the draw mode
    // after it; the names below are the tools' modes as they have always
    // been numbered, and a tool without one takes the next free pair after
    // ModeGuideDrag. "Armed" tools wait for the button to go down; "draw"
    // modes last until it comes up; "place" modes hold an element that the
    // next click puts down.
    enum ToolMode
    {
        ModeSelect = 0,
        ModeMagnifier = 1,
        ModeLineArmed = 2,
        ModeLineDraw = 3,
        ModeBoxArmed = 4,
        ModeBoxDraw = 5,
        ModeEllipseArmed = 6,
        ModeEllipseDraw = 7,
        ModeMove = 8,
        ModeResize = 9,
        ModeBand = 10,
        ModeTextPlace = 11,
        ModeTextBoxArmed = 12,
        ModeTextBoxDraw = 13,
        ModePricePlace = 14,
        ModePicturePlace = 15,
        ModeBarcodePlace = 16,
        ModeObjectPlace = 17,
        ModeSymbolPlace = 18,
        ModeArcTextArmed = 19,
        ModeArcTextDraw = 20,
        ModeTableArmed = 21,
        ModeTableDraw = 22,
        ModeDataEntry = 23,
        ModeGuideDrag = 24,
    };
    // m_nZoomMode.
    enum ZoomMode
    {
        ZoomWholeLabel = 0,
        ZoomFullSize = 1,
        ZoomMagnified = 2,
    };
    // Timer of the live update of a drag.
    static constexpr int kTrackTimerId = 102;
    static constexpr int kTrackTimerMs = 500;

    // What the tools ask of element kinds built elsewhere. Each is empty
    // until its part of the program installs it; a command whose dialog or
    // service is missing does nothing.
    struct ToolServices
    {
        // Starts a text box of a new text element at a logical point.
        std::function<void(CElement& text, CDesignView* view, QPoint point)> StartTextBox;
        // A double click on a table that is the primary element.
        std::function<void(CElement& table, CDesignView* view, Qt::KeyboardModifiers modifiers,
                           QPoint point)>
            TableCellDoubleClick;
        // The picture file dialog: the chosen file, empty on Cancel.
        std::function<QString(QWidget* parent)> ChoosePictureFile;
        // Loads the file into a new picture; false when it cannot.
        std::function<bool(CElement& picture, const QString& path)> LoadPicture;
        // "Select Symbol": the character and its font; false on Cancel.
        std::function<bool(QWidget* parent, QString& character, LOGFONT& font)> SelectSymbol;
        // The insert-object dialog; false on Cancel. Then the item it chose is
        // made in the new object; false when it cannot be. Left unset: no
        // embedded object can be made here, and the command says so.
        std::function<bool(QWidget* parent)> RunInsertObjectDialog;
        std::function<bool(CElement& object)> CreateObjectFromDialog;
        // "Select Barcode Type": the symbology and the native-print choice;
        // false on Cancel.
        std::function<bool(QWidget* parent, int& symbology, bool& native)> SelectBarcodeType;
        // "Select GS1 DataBar Type" for a new DataBar, which takes the type;
        // false on Cancel.
        std::function<bool(QWidget* parent, CElement& barcode, int& dataBarType)> SelectDataBarType;
        // A GS1 data variable under the barcode's name with its data dialog
        // (application identifier ai, -1 for any list), its node in the data
        // graph, and the barcode fed from it (source 8, the variable's script
        // name); false, with no variable left, when it cannot be made or the
        // dialog was cancelled.
        std::function<bool(QWidget* parent, CElement& barcode, int ai)> NewGS1Source;
        // "Paper Design" over a copy of a stock, new (editExisting false) or
        // edited; true on OK with the finished stock in stock.
        std::function<bool(QWidget* parent, tagPAPERINFO& stock, bool editExisting)> DesignPaper;
        // "Paper Stock": true on OK with the chosen stock's name and bin.
        std::function<bool(QWidget* parent, QString& stock, QString& bin)> SelectPaper;
    };
    static ToolServices& Services();
    // The price-format dialogs. Each is empty until installed, and its
    // command unavailable until then.
    struct PriceFormatDialogs
    {
        // Creates a format; true on OK.
        std::function<bool(QWidget* parent)> NewFormat;
        // The name of the format chosen; empty on Cancel.
        std::function<QString(QWidget* parent)> SelectFormat;
        // Edits the named format; true when the edit was confirmed.
        std::function<bool(QWidget* parent, const QString& name)> EditFormat;
    };
    static PriceFormatDialogs& PriceFormats();
    // The save dialog of the text export: the path chosen (the overwrite
    // question already answered), empty on Cancel. proposedPath names the
    // starting folder and file.
    static std::function<QString(QWidget* parent, const QString& proposedPath)> ChooseExportFile;
    static constexpr int kMinZoom = 10;
    static constexpr int kMaxZoom = 1000;
    // The help context of the view itself.
    static constexpr int kViewHelpContext = 0x18079;

    explicit CDesignView(QWidget* parent = nullptr);
    ~CDesignView() override;

    // Fixes the screen's pixels per millimetre instead of measuring them at
    // the first update (tests, and screens that report no size).
    void SetScreenPixelsPerMm(double across, double down);

    // --- Label window and guide view ---
    QTransform mapping() const override;
    void invalidateRect(const QRect& deviceRect, bool erase) override;
    QRect DrawingArea() const override;
    RulerControl* CreateRuler(int type, int units) override;
    void InvalidateAll(bool erase) override;
    void SendCommand(int id) override;
    QWidget* DialogParent() override { return this; }

    // --- Display ---
    // A new or opened label: the mapping and rulers the first time, then the
    // selection and undo stack emptied and the label fitted.
    void OnInitialUpdate();
    // Draws what lies in the device clip of the screen (or of an image of it):
    // the label, grid, guides, elements and the editing overlay. Printing goes
    // through the element list's own drawing, not through the view.
    void OnDraw(QPainter& dc, const QRect& deviceClip);
    // Shadow, face, background picture, outline and margins, in device pixels.
    void DrawLabel(QPainter& dc);
    // What the view shows in its drawing area (without the rulers), drawn
    // off the screen.
    QImage RenderImage();
    // The stock's background picture, drawn over the label face; none by
    // default. The view owns it.
    void SetBackground(std::unique_ptr<CElement> background);
    CElement* Background() const { return m_background.get(); }
    // Loads the current stock's background picture (turned for its
    // orientation and for a landscape printer, fitted to the label) in
    // place of the one shown; none when the stock names none or it does not
    // load. At the initial update and after each paper command.
    void ReloadBackground();
    // Undo or redo put another paper back: once the step is done, the view
    // shows the label on it (background, whole label, the label pane).
    void PaperRestored() { m_paperRestored = true; }

    // --- Zoom and scrolling ---
    void OnViewWholeLabel();
    void OnViewFullSize();
    // The magnifier about a logical point.
    void ZoomIn(QPoint point);
    void ZoomOut(QPoint point);
    // The desktop's zoom keys (Ctrl++, Ctrl+=, Ctrl+-): the magnifier's
    // steps about the middle of the drawing area. Not in data entry.
    void OnZoomKey(bool in);
    void UpdateScrollBars();
    // The rules, on their own.
    static int ZoomedIn(int zoom) { return std::min(2 * zoom, kMaxZoom); }
    static int ZoomedOut(int zoom) { return zoom < 22 ? kMinZoom : zoom / 2; }
    // trunc(aw / cw x 100) and trunc(ah / ch x 100), the smaller, in 10..1000.
    static int FitZoom(double availableWidth, double availableHeight, double contentWidth,
                       double contentHeight);
    static int ScrollLineStep(int range) { return std::max(1, range / 20); }
    static int ScrollPageStep(int range) { return std::max(1, range / 5); }

    int Zoom() const { return m_nZoom; }
    int ZoomMode() const { return m_nZoomMode; }
    // Device pixel of the label's top-left corner.
    QPoint ViewportOrigin() const { return m_viewportOrigin; }
    // Pixels per 1000 logical units, across and down.
    QSize ViewportExtent() const { return m_viewportExtent; }
    int HScrollRange() const { return m_nHScrollRange; }
    int VScrollRange() const { return m_nVScrollRange; }

    // --- View toggles ---
    void OnViewGrid();
    void OnViewMargins();
    void OnViewShadow();
    void OnViewRuler();
    // In data-entry mode only: thePrintViewMode 0 or 1.
    void OnViewSingleLabel();
    void OnViewWholeSheet();
    // The toggles' check marks and Whole Sheet's availability.
    static bool IsGridChecked();
    static bool IsMarginsChecked();
    static bool IsShadowChecked();
    static bool IsRulerChecked();
    static bool CanViewWholeSheet();

    // --- Commands ---
    // The view's commands (zoom, toggles, the layout sheet, tools, insert and
    // Edit commands), chained to the frame's table when the view sits in one.
    CommandTable& Commands() { return m_commands; }
    const CommandTable& Commands() const { return m_commands; }
    // Runs a command of the view; false when the view does not answer it or
    // it did not act. Commands that change the label emit modified().
    bool OnCommand(int id) { return m_commands.Run(id); }
    // Availability and check mark of a command for menus and toolbars, the
    // view's own or the next table's.
    CommandUiState GetCommandState(int id) const { return m_commands.State(id); }

    // --- Label, paper and database commands (design_view_commands.cpp) ---
    // Paper/Rotate: the printer's orientation switched and the label turned
    // with it; false, with nothing changed, when the printer refuses.
    bool OnPaperRotate();
    // Paper/New... and Paper/Edit...: the current stock in "Paper Design";
    // on OK it is stored, the elements are scaled to it and it becomes
    // current with its background.
    bool OnPaperDesign(bool editExisting);
    // Paper/Select...: the stock chosen in "Paper Stock" becomes current
    // with its bin and background, the elements scaled to it.
    bool OnPaperSelect();
    // The template export of the label to a text file.
    bool OnTextExport();
    bool OnDatabaseConnect();
    bool OnDatabaseDisconnect();
    bool OnChangeDatabase();
    // Properties of the label's link: a data source's own dialog, a data
    // store's "Data Store" dialog; true on OK, the label then modified.
    bool OnDatabaseProperties();
    // Create Data Store...: the "Data Store" dialog; true on OK, the label
    // then modified.
    bool OnDatabaseCreate();
    // View/Data Tree...: the label's data graph.
    bool OnDataTree();
    bool OnNewPriceFormat();
    bool OnEditPriceFormat();
    bool OnDeletePriceFormat();
    // The corner ruler switched the display units.
    bool OnDisplayUnitsChanged();
    // The text export's proposed file name: the label's with ".txt".
    static QString ExportFileName(const QString& labelPath);

    // --- Print and data entry (design_view_print.cpp) ---
    // File/Print: a label with variable data enters data entry; any other
    // goes through the print dialog to the printer, a file or the print
    // queue. False when nothing was printed or entered.
    bool OnFilePrint();
    // Leaves data entry (the data-entry pane's request).
    bool OnCancelDataEntry();
    bool IsDataEntry() const { return m_nToolMode == ModeDataEntry; }
    // Print is available: data entry needs the data-entry pane.
    bool CanPrint() const;
    // The print view while data entry lasts; null otherwise.
    CPrintView* PrintView() const { return m_printView.get(); }
    // Which document a print names; the frame's when unset.
    void SetDocument(CSignData* document) { m_document = document; }

    // --- Context help ---
    // The help context of the element under a device point.
    int OnHelpHitTest(QPoint devicePoint) const;
    static int HelpContextOfType(int type);
    // Asks for a help topic: the context given, or the view's own for 0.
    void OnCommandHelp(int context = 0);

    // --- Guides from the rulers ---
    // A ruler's press: a new guide of kind 0 (top ruler) or 1 (left ruler)
    // follows the pointer; false unless the view is idle.
    bool BeginGuideFromRuler(int kind);
    // A release over a ruler: the guide being dragged is removed when it is
    // of that ruler's kind.
    bool EndGuideFromRuler(int kind);

    // --- Mouse and keys, points in device pixels of the client area ---
    virtual void OnLButtonDown(Qt::KeyboardModifiers modifiers, QPoint point);
    virtual void OnMouseMove(Qt::KeyboardModifiers modifiers, QPoint point);
    virtual void OnLButtonUp(Qt::KeyboardModifiers modifiers, QPoint point);
    void OnLButtonDblClk(Qt::KeyboardModifiers modifiers, QPoint point);
    // The context menu in the select tool, the zoom out in the magnifier.
    void OnRButtonDown(Qt::KeyboardModifiers modifiers, QPoint point);
    // Arrows, Tab and Delete in the select tool; false for keys it leaves
    // to the default handling.
    bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // The live update of a move or resize (timer 102).
    void OnTimer(int id);
    bool IsTrackTimerActive() const { return m_trackTimer.isActive(); }
    // Gives a button release or a move to what lies under the point: a
    // ruler or the drawing area (the rulers send theirs here too).
    void RouteButtonUp(Qt::KeyboardModifiers modifiers, QPoint point);
    void RouteMouseMove(Qt::KeyboardModifiers modifiers, QPoint point);
    // Leaves the current mode (releasing the mouse, deleting an element
    // that waits to be placed and still has no extent), applies the entry
    // rules of the new one and shows its cursor.
    void SetToolMode(int mode, const QCursor& cursor);
    int ToolMode() const { return m_nToolMode; }
    CRuler* RulerWidget(int type) const;
    // True while the view holds the mouse (drawing, moving, resizing, band).
    bool HasCapture() const { return m_bCapture; }

    // --- Tools ---
    void OnSelectTool();
    void OnMagnifier();
    // An insert command (the Id*Insert* ids); false when it cannot run.
    bool OnInsert(int id);
    // The element being drawn or waiting to be placed; none otherwise.
    CElement* NewElement() const;
    CSelection& Selection() { return m_selection; }
    const CSelection& Selection() const { return m_selection; }
    platform::Rect BandRect() const { return m_rcBand; }

    // --- What the selection asks of its view ---
    // The property pane shows the element (none: the paper settings).
    void ShowPropertyView(CElement* element);
    // The property pane refreshes its geometry fields.
    void UpdateGeometry();
    // Shows a context menu (121, 128, 189 or 202) at a device point; false
    // for menus the program does not have. A chosen command runs once, after
    // the menu closed: as a view command, or in the main window when the
    // view does not answer it.
    bool ShowContextMenu(int menuId, QPoint devicePoint);
    // The menu's commands, in order; empty for menus the program does not
    // have (those of UPC-A barcodes, OLE objects and tables).
    static QList<int> ContextMenuCommands(int menuId);

signals:
    // The zoom pane's text.
    void zoomChanged(int percent);
    // The pointer's position in 0.1 mm, for the position pane.
    void positionChanged(int x, int y);
    // A command for the main window (32928 when the display units changed).
    void commandSent(int id);
    // A help topic by its context.
    void helpRequested(int context);
    // The keyboard focus left the view (the frame releases its Select button).
    void focusLeft();
    // An insert tool placed its element with a click, now selected.
    void elementPlaced(CElement* element);
    // The label changed: the document is to be marked modified.
    void modified();
    // The property pane is to show this element (none: the paper settings).
    void primaryChanged(CElement* element);
    // The property pane is to refresh its geometry fields.
    void geometryChanged();
    // A context menu was opened (for tests and the status bar).
    void contextMenuShown(int menuId);
    // The property pane is to refresh its settings (paper, display units).
    void settingsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Ctrl+wheel zooms by the magnifier's steps about the pointer; the wheel
    // alone scrolls.
    void wheelEvent(QWheelEvent* event) override;
    // Tab selects elements in the select tool instead of moving the focus.
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    // The window resized: refit in Whole Label mode, rulers, scroll bars.
    void OnSize();
    // Whether the whole label, shadow included, lies in the drawing area.
    bool labelFits() const;
    // Fits the whole label again, keeping the label point under the pointer.
    void refitAroundPointer();
    // Step 8 of every zoom: scroll bars, zoom pane, bounds, grid steps, repaint.
    void afterZoom();
    void setExtentForZoom(int zoom);
    // The magnifier's zoom about a logical point.
    void magnify(int zoom, QPoint point);
    // A zoom that keeps the label point under a device point where it is.
    void zoomAbout(int zoom, QPoint device);
    // Drawn after the elements, in logical units: the selection frame and
    // the rubber band.
    virtual void DrawOverlay(QPainter& dc);
    // The rows of the view's commands; the tools' and Edit commands are in
    // design_view_tools.cpp.
    void registerCommands();
    void registerToolCommands();
    void registerPrintCommands();
    void registerLayoutCommands();
    void registerLabelCommands();
    CSignData* document() const;
    bool enterDataEntry();
    // The print dialog and the print of a label without variable data.
    bool printWithDialog();
    // An insert tool's availability and check mark.
    CommandUiState insertState(int id) const;
    // Leaves the current mode by its rule; the mode becomes 0.
    void LeaveMode();
    // Creates an element of the class for the tools; none when the class
    // does not exist in this program or creation failed.
    CElement* CreateToolElement(const QByteArray& className);
    // Forgets the element being created and deletes it.
    void DeleteNewElement();
    bool OnInsertBarcode();
    // The point in logical units.
    QPoint toLogical(QPoint devicePoint) const;
    // Marks the document modified when changed is true; returns it.
    bool reportChange(bool changed);
    // The label offset as a device distance plus the rulers' thickness.
    QPoint homeOrigin() const;
    int rulerThickness(int type) const;

    bool m_bFirstUpdate = true;
    int m_nZoom = 100;
    int m_nHScrollRange = 0;
    int m_nVScrollRange = 0;
    QCursor m_hCursor;
    int m_nToolMode = ModeSelect;
    int m_nZoomMode = ZoomWholeLabel;
    // Wheel turns not yet a whole step (eighths of a degree).
    int m_wheelZoom = 0;
    // How the label was shown when data entry began, shown so again on
    // returning to design.
    struct ShownLabel
    {
        int zoomMode = ZoomWholeLabel;
        int zoom = 100;
        QPoint origin;
    };
    ShownLabel m_beforeDataEntry;
    // Back from data entry in Whole Label: the next resize (the panes
    // changing back) fits the label again whole, wherever the pointer is.
    bool m_fitOnNextSize = false;
    // The view holds the mouse: every move and release is its own.
    bool m_bCapture = false;
    std::unique_ptr<CElement> m_background;
    // The element being created or waiting to be placed (the element list
    // owns it), with its id to tell when it has left the label.
    CElement* m_pNewElement = nullptr;
    quint64 m_newElementId = 0;
    CSelection m_selection;
    CommandTable m_commands;
    // The rubber band, logical units.
    QPoint m_ptBandAnchor;
    platform::Rect m_rcBand;
    // Timer 102: the live update of a drag.
    QTimer m_trackTimer;
    bool m_paperRestored = false;
    // Escape anywhere in the window abandons an armed insert tool; the key is
    // taken only while one is armed, so it keeps its meaning elsewhere.
    QShortcut* m_escapeKey = nullptr;

private:
    void runContextCommand(int id);
    // A stock made current: elements scaled to it, the stock stored when
    // store is given (false: the label stays as it was), the bin and
    // background taken, the whole label shown, the document modified; one
    // undo step.
    bool useStock(const tagPAPERINFO& stock, const QString& bin,
                  const std::function<bool()>& store = {});
    // The "Data Store" dialog over the label's link; true on OK.
    bool runDataStoreDialog();
    QPoint m_viewportOrigin;
    QSize m_viewportExtent{378, 378};
    bool m_fixedResolution = false;
    int m_settingScrollBars = 0;
    // A resize that only showed or hid a scroll bar refits once, so a fit
    // that needs a bar by a pixel cannot make the bars flicker.
    QSize m_lastAreaSize;
    bool m_refitForBars = false;
    // The window's size at the last fit: a view resized by its neighbour pane
    // alone keeps its zoom while the label still fits.
    QSize m_lastWindowSize;
    CRuler* m_rulers[3] = {nullptr, nullptr, nullptr};
    std::unique_ptr<CPrintView> m_printView;
    CSignData* m_document = nullptr;
};
