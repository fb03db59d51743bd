/*
 * Holds the state of the layout aids and turns it into snapped coordinates, dots and dotted lines.
 * Settings come from the profile or the sheet into public members. UpdateScale then derives the
 * drawn grid steps from the intervals and the zoom, and must run again when either changes. A
 * guide drag runs from BeginGuide or PickGuide through MoveGuide to EndGuideDrag or
 * RemoveCurrentGuide, with CurrentGuide marking the guide in hand. Positions are kept in label
 * units, while catch distances start as device pixels and are converted through the view's
 * mapping.
 */
#include "designer/guide_ctrl.h"

#include "model/helpers.h"
#include "platform/messages.h"
#include "platform/no_memory.h"
#include "platform/profile.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <new>

// Built before main with the member defaults. The profile is read only when LoadSettings is
// called.
CGuideCtrl theGuideCtrl;

namespace {

const QString kGrid = QStringLiteral("grid");
const QString kMargins = QStringLiteral("margins");
const QString kRuler = QStringLiteral("ruler");

QString programStore()
{
    // Asked for at each load and save, so both reach the same store only while the application
    // name stays the same.
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QStringLiteral("Tavelle");
    return platform::Profile::programFile(name);
}

// interval x trunc(v / interval + 0.5): trunc cuts toward zero, so the cells
// below 0 are not mirror images of those above.
int snapCoord(int v, int interval)
{
    if (interval <= 0)
        return v;
    // With an interval of 10, 14 gives 10 and 15 gives 20, but -14 gives 0 and -15 gives -10. The
    // cell around 0 therefore runs from -14 to 4.
    return interval * int(std::trunc(double(v) / interval + 0.5));
}

bool within(int v, int position, int tolerance)
{
    // Both ends count: position 100 with tolerance 5 accepts 95 to 105.
    return v >= position - tolerance && v <= position + tolerance;
}

QPen dottedBlackPen()
{
    QPen pen(Qt::black, 0, Qt::DotLine);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

CGuideCtrl::CGuideCtrl() = default;

CGuideCtrl::~CGuideCtrl()
{
    // CurrentGuide points at an object owned by Guides, so it is cleared before the objects go.
    CurrentGuide = nullptr;
    Guides.clear();
}

// ---- profile ------------------------------------------------------------

int CGuideCtrl::LoadSettings()
{
    const platform::Profile profile(programStore());
    return LoadSettings(profile);
}

int CGuideCtrl::LoadSettings(const platform::Profile& profile)
{
    ShowGrid = profile.readInt(kGrid, QStringLiteral("ShowGrid"), 0);
    SnapToGrid = profile.readInt(kGrid, QStringLiteral("SnapToGrid"), 0);
    SnapToGuides = profile.readInt(kGrid, QStringLiteral("SnapToGuides"), 1);
    // An interval of 0 or less would make the grid loops endless.
    GridIntervalX = std::clamp(profile.readInt(kGrid, QStringLiteral("GridIntervalX"), 10),
                               kMinInterval, kMaxInterval);
    GridIntervalY = std::clamp(profile.readInt(kGrid, QStringLiteral("GridIntervalY"), 10),
                               kMinInterval, kMaxInterval);
    ShowMargins = profile.readInt(kMargins, QStringLiteral("ShowMargins"), 1);
    ShowRuler = profile.readInt(kRuler, QStringLiteral("ShowRuler"), 1);
    DisplayUnits = profile.readInt(kRuler, QStringLiteral("DisplayUnits"), 0);
    // The steps start at the plain intervals, after clamping. UpdateScale widens them once a
    // view's zoom is known.
    GridStepX = GridIntervalX;
    GridStepY = GridIntervalY;
    return DisplayUnits;
}

void CGuideCtrl::SaveSettings()
{
    platform::Profile profile(programStore());
    SaveSettings(profile);
    // Only this form flushes the store. A caller that passes its own profile does that itself.
    profile.sync();
}

void CGuideCtrl::SaveSettings(platform::Profile& profile) const
{
    // The grid steps are not written, since they follow from the intervals and the zoom.
    profile.writeInt(kGrid, QStringLiteral("ShowGrid"), ShowGrid);
    profile.writeInt(kGrid, QStringLiteral("SnapToGrid"), SnapToGrid);
    profile.writeInt(kGrid, QStringLiteral("SnapToGuides"), SnapToGuides);
    profile.writeInt(kGrid, QStringLiteral("GridIntervalX"), GridIntervalX);
    profile.writeInt(kGrid, QStringLiteral("GridIntervalY"), GridIntervalY);
    profile.writeInt(kMargins, QStringLiteral("ShowMargins"), ShowMargins);
    profile.writeInt(kRuler, QStringLiteral("ShowRuler"), ShowRuler);
    profile.writeInt(kRuler, QStringLiteral("DisplayUnits"), DisplayUnits);
}

// ---- rulers -------------------------------------------------------------

bool CGuideCtrl::CreateRulers(GuideView* view)
{
    if (!view)
        return false;
    // If a later ruler fails, those already made stay in their members, where DestroyRulers finds
    // them.
    TopRuler = view->CreateRuler(RulerTop, DisplayUnits);
    if (!TopRuler)
        return false;
    LeftRuler = view->CreateRuler(RulerLeft, DisplayUnits);
    if (!LeftRuler)
        return false;
    CornerBox = view->CreateRuler(RulerCorner, DisplayUnits);
    return CornerBox != nullptr;
}

void CGuideCtrl::DestroyRulers()
{
    // Walks over the addresses of the members so that each can be set to null. A second call then
    // finds nothing to destroy.
    for (RulerControl** r : {&TopRuler, &LeftRuler, &CornerBox}) {
        if (*r)
            (*r)->DestroyRuler();
        *r = nullptr;
    }
}

RulerControl* CGuideCtrl::Ruler(int type) const
{
    switch (type) {
    case RulerTop:
        return TopRuler;
    case RulerLeft:
        return LeftRuler;
    case RulerCorner:
        return CornerBox;
    default:
        return nullptr;
    }
}

void CGuideCtrl::rescaleRulers() const
{
    if (TopRuler)
        TopRuler->Rescale();
    if (LeftRuler)
        LeftRuler->Rescale();
}

QPoint CGuideCtrl::GridSteps(const QTransform& mapping) const
{
    // Two physical millimetres on the screen, in logical units at this zoom.
    const int dx = int(2 * theScreenPixelsPerMm.x() + 0.5);
    const int dy = int(2 * theScreenPixelsPerMm.y() + 0.5);
    const QSize minimum = DeviceToLogicalSize(mapping, dx, dy);
    // At least 1, because doubling 0 would never reach the minimum.
    int sx = std::max(GridIntervalX, 1);
    int sy = std::max(GridIntervalY, 1);
    // Doubling keeps the dots on multiples of the interval: with interval 10 and a minimum of 35,
    // the step goes 10, 20, 40. The absolute value allows for a mapping that flips an axis, and
    // the bound stops the doubling well before an int overflows.
    while (sx < std::abs(minimum.width()) && sx < (1 << 29))
        sx *= 2;
    while (sy < std::abs(minimum.height()) && sy < (1 << 29))
        sy *= 2;
    return {sx, sy};
}

void CGuideCtrl::UpdateScale(GuideView* view)
{
    // Without a view there is no zoom to fit, so the plain intervals stand.
    GridStepX = GridIntervalX;
    GridStepY = GridIntervalY;
    if (view) {
        const QPoint steps = GridSteps(view->mapping());
        GridStepX = steps.x();
        GridStepY = steps.y();
    }
    // The new steps must be in place before the repaint below, because DrawGrid reads them.
    rescaleRulers();
    if (view)
        view->InvalidateAll(true);
}

// ---- snapping -----------------------------------------------------------

QPoint CGuideCtrl::SnapPoint(int x, int y) const
{
    if (!SnapToGrid)
        return {x, y};
    // Snaps to the interval, not to the drawn step. Zoomed out with interval 10 and step 40, x =
    // 23 still goes to 20, between two visible dots.
    return {snapCoord(x, GridIntervalX), snapCoord(y, GridIntervalY)};
}

QPoint CGuideCtrl::SnapPoint(LabelWindow*, QPoint p) const
{
    // The window is not needed, as the grid lies in label units whatever the zoom.
    return SnapPoint(p.x(), p.y());
}

void CGuideCtrl::SnapRect(const QTransform& mapping, platform::Rect& rect) const
{
    if (!SnapToGuides || Guides.empty())
        return;
    // A fixed pixel distance makes the catch equally wide on screen at each zoom. In label units
    // it grows as the view zooms out.
    const QSize t = DeviceToLogicalSize(mapping, 10, 10);
    const int tx = std::abs(t.width()), ty = std::abs(t.height());
    // Down: the first horizontal guide that catches the top, else the bottom.
    for (const auto& g : Guides) {
        if (g->kind != GuideHorizontal)
            continue;
        // The first guide in creation order that catches either edge wins, even if a later one is
        // nearer. The rectangle is moved, not resized: with a guide at 100 and tolerance 8, top 95
        // and bottom 150 become 100 and 155. Leaving the loop keeps a second guide from moving it
        // again.
        if (within(rect.top, g->position, ty)) {
            rect = rect.translated(0, g->position - rect.top);
            break;
        }
        if (within(rect.bottom, g->position, ty)) {
            rect = rect.translated(0, g->position - rect.bottom);
            break;
        }
    }
    // Across, on its own: left before right.
    for (const auto& g : Guides) {
        if (g->kind != GuideVertical)
            continue;
        if (within(rect.left, g->position, tx)) {
            rect = rect.translated(g->position - rect.left, 0);
            break;
        }
        if (within(rect.right, g->position, tx)) {
            rect = rect.translated(g->position - rect.right, 0);
            break;
        }
    }
}

void CGuideCtrl::SnapRect(LabelWindow* window, platform::Rect& rect) const
{
    if (window)
        SnapRect(window->mapping(), rect);
}

// ---- drawing ------------------------------------------------------------

void CGuideCtrl::DrawGrid(QPainter& dc, const QTransform& mapping, const QRect& deviceClip,
                          int width, int height) const
{
    if (!ShowGrid || width <= 0 || height <= 0)
        return;
    // A step below 1 would keep the loops from advancing.
    const int sx = std::max(GridStepX, 1), sy = std::max(GridStepY, 1);
    // Only the rows and columns the clip shows.
    const QTransform inverse = mapping.inverted();
    // One more device pixel on each side keeps dots on the clip's edge from being lost to
    // rounding.
    const QRectF clip = inverse.mapRect(QRectF(deviceClip.adjusted(-1, -1, 1, 1)));
    auto firstStep = [](double from, int step) {
        // The first multiple of the step at or after the clip's edge: 23 with step 10 gives 30.
        // The label starts at 0, so lower values give 0.
        return from <= 0 ? 0 : int(std::ceil(from / step)) * step;
    };
    const int x0 = firstStep(clip.left(), sx), y0 = firstStep(clip.top(), sy);
    // The end is exclusive: a label 100 wide with step 10 gets dots from 0 to 90 and none on its
    // far edge.
    const int x1 = int(std::min<double>(width, clip.right() + 1));
    const int y1 = int(std::min<double>(height, clip.bottom() + 1));
    if (x0 >= x1 || y0 >= y1)
        return;
    QPolygon dots;
    // Room for at least as many dots as the loops add: 0 to 100 by 10 counts 11 per row where 10
    // are drawn.
    dots.reserve(((x1 - x0) / sx + 1) * ((y1 - y0) / sy + 1));
    for (int y = y0; y < y1; y += sy)
        for (int x = x0; x < x1; x += sx)
            dots << LogicalToDevice(mapping, x, y);
    dc.save();
    // The dots are already in device pixels, so the painter's own transform would map them twice.
    // The restore gives the caller back its transform and pen.
    dc.resetTransform();
    QPen pen(Qt::black, 0);
    pen.setCosmetic(true);
    dc.setPen(pen);
    dc.drawPoints(dots);
    dc.restore();
}

void CGuideCtrl::DrawGuides(QPainter& dc, const GuideView* view) const
{
    if (Guides.empty() || !view)
        return;
    const QTransform m = view->mapping();
    const QRect area = view->DrawingArea();
    dc.save();
    dc.resetTransform();
    dc.setPen(dottedBlackPen());
    dc.setBrush(Qt::NoBrush);
    for (const auto& g : Guides) {
        // The one position is mapped as both x and y, and only the matching half is used. This
        // holds for mappings that scale and shift but do not rotate or shear.
        const QPoint p = LogicalToDevice(m, g->position, g->position);
        if (g->kind == GuideVertical)
            dc.drawLine(p.x(), area.top(), p.x(), area.bottom());
        else
            dc.drawLine(area.left(), p.y(), area.right(), p.y());
    }
    dc.restore();
}

// ---- guides -------------------------------------------------------------

platform::Rect CGuideCtrl::logicalArea(const GuideView* view)
{
    const QRect a = view->DrawingArea();
    const QTransform m = view->mapping();
    const QPoint tl = DeviceToLogical(m, a.left(), a.top());
    // Uses left plus width because QRect::right() is one less: left 20 and width 100 give 120
    // here, not 119. Normalizing puts the corners in order if the mapping flips an axis.
    const QPoint br = DeviceToLogical(m, a.left() + a.width(), a.top() + a.height());
    return platform::Rect(tl.x(), tl.y(), br.x(), br.y()).normalized();
}

bool CGuideCtrl::BeginGuide(GuideView*, int kind)
{
    // One guide is in hand at a time. The drag before must be ended or its guide removed first.
    if (CurrentGuide)
        return false;
    const bool begun = platform::tryRun([&] {
        auto guide = std::make_unique<tagGUIDELINE>();
        guide->kind = kind;
        guide->position = 0;
        Guides.push_back(std::move(guide));
    });
    // CurrentGuide is set only after the new guide is in the list, so a failed allocation leaves
    // no guide in hand.
    if (!begun)
        return false;
    // The pointer stays valid when the vector grows, since only the owning pointers move, not the
    // guides.
    CurrentGuide = Guides.back().get();
    return true;
}

int CGuideCtrl::hitGuide(const GuideView* view, int x, int y) const
{
    if (!view)
        return -1;
    const QSize t = DeviceToLogicalSize(view->mapping(), 5, 5);
    const int tx = std::abs(t.width()), ty = std::abs(t.height());
    for (size_t i = 0; i < Guides.size(); ++i) {
        const tagGUIDELINE& g = *Guides[i];
        // Only the distance across the line counts, as a guide spans the whole view. Where guides
        // lie close together, the one created first is taken.
        if (g.kind == GuideHorizontal ? within(y, g.position, ty) : within(x, g.position, tx))
            return int(i);
    }
    return -1;
}

int CGuideCtrl::PickGuide(GuideView* view, int x, int y)
{
    const int i = hitGuide(view, x, y);
    // A miss leaves CurrentGuide as it was.
    if (i < 0)
        return -1;
    CurrentGuide = Guides[size_t(i)].get();
    // Horizontal guides pair with the top ruler and vertical ones with the left, here and in
    // EndGuideDrag.
    if (RulerControl* r = Ruler(CurrentGuide->kind == GuideHorizontal ? RulerTop : RulerLeft))
        r->SetGuideCursor();
    return CurrentGuide->kind;
}

int CGuideCtrl::GuideAt(const GuideView* view, int x, int y) const
{
    const int i = hitGuide(view, x, y);
    return i < 0 ? -1 : Guides[size_t(i)]->kind;
}

void CGuideCtrl::MoveGuide(GuideView* view, int x, int y)
{
    if (!CurrentGuide)
        return;
    const QPoint p = SnapPoint(x, y);
    // InvalidateGuide reads the current position, so the old place must be marked before the
    // change and the new one after it.
    InvalidateGuide(view, true);
    CurrentGuide->position = CurrentGuide->kind == GuideVertical ? p.x() : p.y();
    InvalidateGuide(view, false);
}

void CGuideCtrl::EndGuideDrag(GuideView*)
{
    if (!CurrentGuide)
        return;
    // The kind picks the ruler, so the cursor is reset before the guide is let go. The guide
    // itself stays in the list.
    if (RulerControl* r = Ruler(CurrentGuide->kind == GuideHorizontal ? RulerTop : RulerLeft))
        r->SetArrowCursor();
    CurrentGuide = nullptr;
}

bool CGuideCtrl::RemoveCurrentGuide(GuideView* view, int kind)
{
    if (!CurrentGuide || CurrentGuide->kind != kind)
        return false;
    // The repaint request and the search below both need CurrentGuide, so they come before it is
    // cleared. It is cleared before the erase so that it never points at a freed guide.
    InvalidateGuide(view, true);
    const auto it = std::find_if(Guides.begin(), Guides.end(),
                                 [this](const auto& g) { return g.get() == CurrentGuide; });
    CurrentGuide = nullptr;
    if (it != Guides.end())
        Guides.erase(it);
    return true;
}

void CGuideCtrl::InvalidateGuide(GuideView* view, bool erase) const
{
    if (!view || !CurrentGuide)
        return;
    const platform::Rect a = logicalArea(view);
    const int p = CurrentGuide->position;
    const QRect r = CurrentGuide->kind == GuideVertical
                        ? LogicalRectToDevice(view->mapping(), p, a.top, p, a.bottom)
                        : LogicalRectToDevice(view->mapping(), a.left, p, a.right, p);
    view->invalidateRect(r, erase);
}

void CGuideCtrl::ToggleDisplayUnits(GuideView* view)
{
    // Any value other than 0 turns into 0.
    DisplayUnits = DisplayUnits == 0 ? 1 : 0;
    for (RulerControl* r : {TopRuler, LeftRuler, CornerBox})
        if (r)
            r->SetUnits(DisplayUnits);
    if (view)
        view->SendCommand(IdDisplayUnitsChanged);
}

// ---- the Layout Guides sheet's values -----------------------------------

LayoutGuideSettings CGuideCtrl::SheetValues() const
{
    LayoutGuideSettings v;
    v.ShowGrid = ShowGrid;
    v.SnapToGrid = SnapToGrid;
    v.SnapToGuides = SnapToGuides;
    // From tenths of a millimetre: 25 shows as 2.5 mm, or about 0.098 in.
    v.IntervalX = GridIntervalX / 10.0;
    v.IntervalY = GridIntervalY / 10.0;
    if (DisplayUnits == 1) {
        MillimetresToInches(v.IntervalX);
        MillimetresToInches(v.IntervalY);
    }
    v.ShowMargins = ShowMargins;
    v.DisplayUnits = DisplayUnits;
    v.ShowRuler = ShowRuler;
    return v;
}

void CGuideCtrl::ApplySheetValues(GuideView* view, const LayoutGuideSettings& v)
{
    ShowGrid = v.ShowGrid;
    SnapToGrid = v.SnapToGrid;
    SnapToGuides = v.SnapToGuides;
    // The Grid page showed the units from before the sheet.
    double mmX = v.IntervalX, mmY = v.IntervalY;
    // DisplayUnits must still hold the old units here, so the new ones are stored further down. An
    // entry of 0.1 in becomes 2.54 mm and is kept as 25 tenths.
    if (DisplayUnits == 1) {
        InchesToMillimetres(mmX);
        InchesToMillimetres(mmY);
    }
    // A small allowance keeps 2.3 mm from becoming 22 tenths.
    auto tenths = [](double mm) {
        // Entries outside the limits are moved to the nearest one: 0.5 mm gives 5 tenths and is
        // stored as 10.
        return std::clamp(int(std::trunc(mm * 10 + 1e-6)), kMinInterval, kMaxInterval);
    };
    GridIntervalX = tenths(mmX);
    GridIntervalY = tenths(mmY);
    // Has to follow the new intervals, from which it works out the grid steps.
    UpdateScale(view);
    ShowMargins = v.ShowMargins;
    const bool unitsChanged = v.DisplayUnits != DisplayUnits;
    if (unitsChanged) {
        DisplayUnits = v.DisplayUnits;
        for (RulerControl* r : {TopRuler, LeftRuler, CornerBox})
            if (r)
                r->SetUnits(DisplayUnits);
    }
    if (v.ShowRuler != ShowRuler) {
        ShowRuler = v.ShowRuler;
        for (RulerControl* r : {TopRuler, LeftRuler, CornerBox})
            if (r)
                r->SetHidden(ShowRuler == 0);
    }
    // As after a click on the corner box: a form left open would read its
    // numbers in the new units, so the view lets go of the selection.
    if (unitsChanged && view)
        view->SendCommand(IdDisplayUnitsChanged);
}
