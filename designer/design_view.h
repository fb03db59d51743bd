#pragma once

#include "designer/guide_ctrl.h"
#include "platform/geometry.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QImage>
#include <QPoint>
#include <QSize>

#include <algorithm>
#include <memory>

class CElement;
class QPainter;
class CRuler;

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
    // Tool modes the display part knows; the tools add the others.
    enum ToolMode
    {
        ModeSelect = 0,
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
    // Commands the view answers.
    enum Command
    {
        IdViewFullSize = 32782,
        IdViewWholeLabel = 32783,
        IdViewMargins = 32811,
        IdViewRuler = 32815,
        IdViewGrid = 32816,
        IdViewShadow = 32899,
        IdViewSingleLabel = 32924,
        IdViewWholeSheet = 32925,
    };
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
    // Draws what lies in the device clip. On a printing device only the
    // elements are drawn.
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

    // --- Zoom and scrolling ---
    void OnViewWholeLabel();
    void OnViewFullSize();
    // The magnifier about a logical point.
    void ZoomIn(QPoint point);
    void ZoomOut(QPoint point);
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

    // --- Command routing for the frame ---
    // Runs a command of the display part (zoom, toggles, the layout
    // sheet); false when the view does not answer it.
    bool OnCommand(int id);
    struct CommandState
    {
        bool handled = false;
        bool enabled = true;
        bool checked = false;
    };
    // Availability and check mark of a command for menus and toolbars.
    CommandState GetCommandState(int id) const;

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

    // --- Mouse, in device pixels of the client area ---
    // The view's modes for the guides; the tools extend them.
    virtual void OnLButtonDown(Qt::KeyboardModifiers modifiers, QPoint point);
    virtual void OnMouseMove(Qt::KeyboardModifiers modifiers, QPoint point);
    virtual void OnLButtonUp(Qt::KeyboardModifiers modifiers, QPoint point);
    // Gives a button release or a move to what lies under the point: a
    // ruler or the drawing area (the rulers send theirs here too).
    void RouteButtonUp(Qt::KeyboardModifiers modifiers, QPoint point);
    void RouteMouseMove(Qt::KeyboardModifiers modifiers, QPoint point);
    void SetToolMode(int mode, const QCursor& cursor);
    int ToolMode() const { return m_nToolMode; }
    CRuler* RulerWidget(int type) const;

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

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    // The window resized: refit in Whole Label mode, rulers, scroll bars.
    void OnSize();
    // Step 8 of every zoom: scroll bars, zoom pane, bounds, grid steps, repaint.
    void afterZoom();
    void setExtentForZoom(int zoom);
    // The magnifier's zoom about a logical point.
    void magnify(int zoom, QPoint point);
    // Drawn after the elements, in logical units: the tools' selection
    // frame and rubber band.
    virtual void DrawOverlay(QPainter& dc);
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
    // The view holds the mouse: every move and release is its own.
    bool m_bCapture = false;
    std::unique_ptr<CElement> m_background;

private:
    QPoint m_viewportOrigin;
    QSize m_viewportExtent{378, 378};
    bool m_fixedResolution = false;
    int m_settingScrollBars = 0;
    // A resize that only showed or hid a scroll bar refits once, so a fit
    // that needs a bar by a pixel cannot make the bars flicker.
    QSize m_lastAreaSize;
    bool m_refitForBars = false;
    CRuler* m_rulers[3] = {nullptr, nullptr, nullptr};
};
