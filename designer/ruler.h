#pragma once

#include "designer/guide_ctrl.h"

#include <QCursor>
#include <QFont>
#include <QWidget>

#include <vector>

class CDesignView;

// One tick of a ruler: its position in 0.1 mm along the ruler, its kind and,
// for a figure tick, the figure written beside it.
struct RulerTick
{
    enum Kind
    {
        Short = 0,
        Medium = 1,
        Figure = 2
    };
    int position = 0;
    int kind = Short;
    int figure = 0;
};

// Tick intervals from one figure to the next and from one medium tick to the
// next, for figures every q + 1 units.
void RulerTicksForQ(int q, int& ticksPerLabel, int& ticksPerMedium);
// Tick c at spacing, rounded half away from zero.
int RulerTickPosition(int c, double spacing);
// The ticks from trunc(from / spacing) while the position is below to; unit
// is 100 (centimetres) or 254 (inches).
std::vector<RulerTick> ComputeRulerTicks(double from, double to, double spacing, int ticksPerLabel,
                                         int ticksPerMedium, int unit);

// A ruler of the design view: the top ruler (type 0), the left ruler (type 1)
// or the corner box where they meet (type 2). The rulers count centimetres
// or inches at the view's scale and scroll position, show a hairline at the
// pointer, let guides be dragged out of them and dropped back, and the
// corner box names the unit and switches it when clicked. The rulers lie
// over the view's client area, in its coordinates.
class CRuler : public QWidget, public RulerControl
{
    Q_OBJECT

public:
    explicit CRuler(QWidget* parent = nullptr);
    ~CRuler() override;

    // Lays the ruler out as a child of the view's client area with its
    // font, thickness, scale and origin.
    bool CreateRuler(CDesignView* view, int type, int units);
    void DestroyRuler() override;
    // Places the ruler again against the view's client area.
    void Reposition();
    void SetUnits(int units) override;
    void Rescale() override;
    // Takes the view's origin again after a scroll.
    void SyncScroll();
    void SetHidden(bool hidden) override;
    int GetThickness() const override;
    // The pointer moved to (x, y) in the view, 0.1 mm.
    void TrackMouse(int x, int y);
    void SetGuideCursor() override;
    void SetArrowCursor() override;
    // The left button was released over this ruler (also when the press
    // was elsewhere): a guide of this ruler's kind is dropped.
    void OnLButtonUp();

    // Along the ruler's axis: 0.1 mm to the ruler's pixels and back.
    int LogicalToRuler(double position) const;
    double RulerToLogical(int pixel) const;
    // 254 (one inch) or 100 (one centimetre), in 0.1 mm.
    int Unit() const { return Units ? 254 : 100; }
    // The ticks the ruler draws across its width (or height) now.
    std::vector<RulerTick> VisibleTicks() const;
    // The guide cursors: 302 horizontal guide, 303 vertical guide.
    static QCursor GuideCursor(int id);

    int Units = 0;
    int Type = -1;
    int Height = 0;
    int Width = 0;
    int TicksPerLabel = 0;
    int TicksPerMedium = 0;
    double TickSpacing = 0;
    int LongTick = 0;
    int MediumTick = 0;
    int ShortTick = 0;
    QFont Font;
    int Hidden = 0;
    int TrackPos = 0;
    QCursor Cursor;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void computeScale();
    void computeOrigin();
    void drawFrame(QPainter& p) const;
    // The strip the hairline at a position covers, in ruler pixels.
    QRect hairlineStrip(int position) const;
    QPoint toView(const QPoint& p) const;

    CDesignView* m_view = nullptr;
    double m_scale = 1.0;  // pixels per 0.1 mm along the axis
    double m_origin = 0.0; // ruler pixel of position 0
};
