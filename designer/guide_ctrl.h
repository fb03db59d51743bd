#pragma once

#include "model/guide_service.h"
#include "model/label_window.h"
#include "platform/geometry.h"
#include "printing/screen_metrics.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QTransform>

#include <memory>
#include <vector>

class QPainter;
class QWidget;
namespace platform {
class Profile;
}

// A layout guide: a dotted line across the whole design view.
struct tagGUIDELINE
{
    int kind = 0;     // 0 horizontal (position is a y), 1 vertical (an x)
    int position = 0; // 0.1 mm, label coordinates
};

enum GuideKind
{
    GuideHorizontal = 0,
    GuideVertical = 1
};

enum RulerType
{
    RulerTop = 0,
    RulerLeft = 1,
    RulerCorner = 2
};

// What the guide control asks of a ruler window.
class RulerControl
{
public:
    virtual ~RulerControl() = default;
    // Stores the units (0 centimetres, else inches), rescales, repaints.
    virtual void SetUnits(int units) = 0;
    // Takes the view's scale and origin again after a zoom.
    virtual void Rescale() = 0;
    virtual void SetHidden(bool hidden) = 0;
    // Pixels the ruler takes from the view: 0 for the corner box or while hidden.
    virtual int GetThickness() const = 0;
    // The hand holding a guide, or the arrow, as the ruler's cursor.
    virtual void SetGuideCursor() = 0;
    virtual void SetArrowCursor() = 0;
    // Destroys the window.
    virtual void DestroyRuler() = 0;
};

// What the guide control asks of the design view: its mapping and repaints
// (as a label window), the area left of the rulers, the ruler windows.
class GuideView : public LabelWindow
{
public:
    // The client area less the rulers, device pixels.
    virtual QRect DrawingArea() const = 0;
    // A new ruler window of a type, as a child of the view; null on failure.
    virtual RulerControl* CreateRuler(int type, int units) = 0;
    // Repaints the whole client area.
    virtual void InvalidateAll(bool erase) = 0;
    // Sends a command to the main window (the display units changed: 32928).
    virtual void SendCommand(int id) = 0;
    // The parent of the dialogs the guide control opens.
    virtual QWidget* DialogParent() = 0;
};

// The values the "Layout Guides" sheet shows and returns: the grid
// intervals in millimetres, or in inches while DisplayUnits is 1.
struct LayoutGuideSettings
{
    int ShowGrid = 0;
    int SnapToGrid = 0;
    int SnapToGuides = 1;
    double IntervalX = 1.0;
    double IntervalY = 1.0;
    int ShowMargins = 1;
    int DisplayUnits = 0;
    int ShowRuler = 1;
};

// The layout aids of the design view and the program's display units: the
// grid and its snapping, the guides (kept until the program ends, never
// stored), the margin and ruler switches and the three rulers. Lengths are
// in 0.1 mm. Other parts read the members directly.
class CGuideCtrl : public GuideService
{
public:
    CGuideCtrl();
    ~CGuideCtrl() override;
    CGuideCtrl(const CGuideCtrl&) = delete;
    CGuideCtrl& operator=(const CGuideCtrl&) = delete;

    // The eight profile values, in this order: "grid" ShowGrid, SnapToGrid,
    // SnapToGuides, GridIntervalX, GridIntervalY; "margins" ShowMargins;
    // "ruler" ShowRuler, DisplayUnits. Intervals read are kept within
    // 10..10000. The first forms use the running program's store.
    int LoadSettings();
    int LoadSettings(const platform::Profile& profile);
    void SaveSettings();
    void SaveSettings(platform::Profile& profile) const;

    // The top, left and corner rulers as children of the view, in that
    // order, stopping at the first failure.
    bool CreateRulers(GuideView* view);
    void DestroyRulers();
    RulerControl* Ruler(int type) const;

    // Grid steps for the view's zoom, rulers rescaled, view repainted.
    void UpdateScale(GuideView* view);

    // Grid snapping (unchanged while SnapToGrid is off).
    QPoint SnapPoint(int x, int y) const;
    // Guide snapping of a dragged rectangle, the tolerance being 10 device
    // pixels in the window of that mapping.
    void SnapRect(const QTransform& mapping, platform::Rect& rect) const;

    // The element model's snapping.
    QPoint SnapPoint(LabelWindow* window, QPoint p) const override;
    void SnapRect(LabelWindow* window, platform::Rect& rect) const override;

    // One dot per grid step inside a label of width x height, where the
    // device clip shows it; nothing while ShowGrid is off.
    void DrawGrid(QPainter& dc, const QTransform& mapping, const QRect& deviceClip, int width,
                  int height) const;
    // Every guide across the view's drawing area.
    void DrawGuides(QPainter& dc, const GuideView* view) const;

    // The guide protocol of the view and the rulers.
    bool BeginGuide(GuideView* view, int kind);
    // The kind of the guide within 5 pixels of the point, or -1; PickGuide
    // also makes it the current guide.
    int PickGuide(GuideView* view, int x, int y);
    int GuideAt(const GuideView* view, int x, int y) const;
    void MoveGuide(GuideView* view, int x, int y);
    void EndGuideDrag(GuideView* view);
    bool RemoveCurrentGuide(GuideView* view, int kind);
    void InvalidateGuide(GuideView* view, bool erase) const;

    // Millimetres and inches, for the corner box's click.
    void ToggleDisplayUnits(GuideView* view);

    // Runs the "Layout Guides" sheet (layout_guides_dlg.cpp), opened at the
    // page of the command (32802 and 32817 Grid, 32812 Margins, 32803
    // Ruler); true on OK.
    bool EditSettings(GuideView* view, int commandId);
    // What the sheet shows, and what OK stores. Intervals are read in the
    // units from before the sheet, whatever its Ruler page says.
    LayoutGuideSettings SheetValues() const;
    void ApplySheetValues(GuideView* view, const LayoutGuideSettings& values);

    // The smallest grid steps for a mapping: two screen millimetres.
    QPoint GridSteps(const QTransform& mapping) const;

    int DisplayUnits = 0;
    int SnapToGrid = 0;
    int GridIntervalX = 10;
    int GridIntervalY = 10;
    int GridStepX = 10;
    int GridStepY = 10;
    RulerControl* TopRuler = nullptr;
    RulerControl* LeftRuler = nullptr;
    RulerControl* CornerBox = nullptr;
    // In creation order; the control owns them.
    std::vector<std::unique_ptr<tagGUIDELINE>> Guides;
    tagGUIDELINE* CurrentGuide = nullptr;
    int SnapToGuides = 1;
    int ShowGrid = 0;
    int ShowMargins = 1;
    int ShowRuler = 1;

    // Interval limits, 0.1 mm.
    static constexpr int kMinInterval = 10;
    static constexpr int kMaxInterval = 10000;

private:
    // The view's drawing area in logical units.
    static platform::Rect logicalArea(const GuideView* view);
    int hitGuide(const GuideView* view, int x, int y) const;
    void rescaleRulers() const;
};

// The program's guide control.
extern CGuideCtrl theGuideCtrl;

// Commands of the layout aids.
enum GuideCommand
{
    IdLayoutGrid = 32802,
    IdLayoutRuler = 32803,
    IdLayoutMargins = 32812,
    IdChangeGuideSettings = 32817,
    IdDisplayUnitsChanged = 32928,
};
