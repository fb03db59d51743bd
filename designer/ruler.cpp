/*
 * Draws the rulers along the top and left edges of a design view and the corner box between them,
 * and passes mouse work to the view. CreateRuler derives the thickness and tick lengths from the
 * font, then caches a scale, a tick spacing and an origin taken from the view. Ticks, hairline and
 * painting share these through LogicalToRuler and RulerToLogical, so a change of zoom must be
 * followed by Rescale and a scroll by SyncScroll. A press on a ruler begins a guide in the view,
 * and later moves and releases are forwarded in the view's coordinates.
 */
#include "designer/ruler.h"

#include "designer/design_view.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace {

const QColor kRulerGrey(192, 192, 192);
const QColor kFrameGrey(128, 128, 128);
const QColor kFigureRed(255, 0, 0);
// The hairline as inverting the ruler's grey would show it.
const QColor kHairline(63, 63, 63);

// GuideCursor compares its id with the first of these and draws the vertical guide's cursor for
// any other value.
constexpr int kHorizontalGuideCursor = 302;
constexpr int kVerticalGuideCursor = 303;

QPen solidPen(const QColor& colour)
{
    QPen pen(colour, 0);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

// ---- ticks --------------------------------------------------------------

void RulerTicksForQ(int q, int& ticksPerLabel, int& ticksPerMedium)
{
    // Figures stand q + 1 units apart, and that stretch is divided into ticksPerLabel steps. With
    // q = 1 it is 2 units in 8 steps, a quarter unit each, and a medium tick at every fourth step
    // marks the whole unit.
    switch (q) {
    case 0:
        ticksPerLabel = 10, ticksPerMedium = 5;
        break;
    case 1:
        ticksPerLabel = 8, ticksPerMedium = 4;
        break;
    case 2:
        ticksPerLabel = 6, ticksPerMedium = 2;
        break;
    case 3:
        ticksPerLabel = 8, ticksPerMedium = 2;
        break;
    case 5:
        ticksPerLabel = 6, ticksPerMedium = 3;
        break;
    case 7:
        ticksPerLabel = 8, ticksPerMedium = 2;
        break;
    // With as many steps as units, each step is one unit. Medium equals label here, so every
    // multiple is already a figure.
    default:
        // Whole units, no medium ticks.
        ticksPerLabel = q + 1, ticksPerMedium = q + 1;
        break;
    }
}

int RulerTickPosition(int c, double spacing)
{
    const double v = c * spacing;
    // The cast truncates towards zero, so half is added or subtracted by sign; 63.5 gives 64 and
    // -63.5 gives -64, which keeps both sides of zero symmetrical.
    return int(c >= 0 ? v + 0.5 : v - 0.5);
}

std::vector<RulerTick> ComputeRulerTicks(double from, double to, double spacing, int ticksPerLabel,
                                         int ticksPerMedium, int unit)
{
    std::vector<RulerTick> ticks;
    // Written as a negated comparison so that NaN is refused too. A spacing of zero would never
    // reach the end of the loop, and the other values are divisors.
    if (!(spacing > 0) || ticksPerLabel <= 0 || ticksPerMedium <= 0 || unit <= 0)
        return ticks;
    // Counting from zero, not from the visible edge, keeps the ticks in place while scrolling.
    // Truncation goes towards zero: with spacing 10, from = 25 starts at 20, just before the edge,
    // and from = -25 starts at -20.
    for (int c = int(std::trunc(from / spacing));; ++c) {
        const int position = RulerTickPosition(c, spacing);
        if (position >= to)
            break;
        RulerTick t;
        t.position = position;
        // The remainder of a negative multiple is also 0, so figures continue left of or above
        // zero. With unit 100, spacing 10 and 10 ticks per label, c = -20 gives position -200 and
        // figure -2.
        if (c % ticksPerLabel == 0) {
            t.kind = RulerTick::Figure;
            t.figure = position / unit;
        } else {
            t.kind = c % ticksPerMedium == 0 ? RulerTick::Medium : RulerTick::Short;
        }
        ticks.push_back(t);
    }
    return ticks;
}

// ---- the ruler window ---------------------------------------------------

CRuler::CRuler(QWidget* parent) : QWidget(parent)
{
    // Qt then does not erase the background, so paintEvent must fill all of the exposed area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Cursor = QCursor(Qt::ArrowCursor);
}

CRuler::~CRuler() = default;

bool CRuler::CreateRuler(CDesignView* view, int type, int units)
{
    // A refused call leaves the ruler unchanged.
    if (!view || type < RulerTop || type > RulerCorner)
        return false;
    m_view = view;
    Units = units;
    Type = type;
    setObjectName(type == RulerTop    ? QStringLiteral("TopRuler")
                  : type == RulerLeft ? QStringLiteral("LeftRuler")
                                      : QStringLiteral("CornerBox"));

    Font = QFont(QStringLiteral("MS Sans Serif"));
    Font.setStyleHint(QFont::SansSerif);
    Font.setPointSize(8);
    setFont(Font);
    const QFontMetrics fm(Font, this);
    const int ascent = fm.ascent();
    // The thickness must hold a figure and a long tick. With an ascent of 11 and "-000" 25 pixels
    // wide, Height is 22 and Width 36, so both become 36; the long, medium and short ticks are
    // then 11, 8 and 4.
    Height = 2 * ascent;
    Width = fm.horizontalAdvance(QStringLiteral("-000")) + ascent;
    // Square pixels: both as thick as the thicker.
    Width = Height = std::max(Width, Height);
    LongTick = ascent;
    ShortTick = int(ascent / 3.0 + 0.5);
    MediumTick = 2 * ShortTick;

    // These need Type, Units, the font and the thickness, so they come after all of those are set.
    computeScale();
    computeOrigin();
    QWidget* client = view->viewport();
    switch (type) {
    case RulerTop:
        setGeometry(Width, 0, std::max(0, client->width() - Width), Height);
        break;
    case RulerLeft:
        setGeometry(0, Height, Width, std::max(0, client->height() - Height));
        break;
    default:
        setGeometry(0, 0, Width, Height);
        break;
    }
    Cursor = QCursor(Qt::ArrowCursor);
    setCursor(Cursor);
    show();
    return true;
}

void CRuler::DestroyRuler()
{
    // The object frees itself, so it must have been created with new, and the caller must not
    // touch it afterwards.
    m_view = nullptr;
    delete this;
}

void CRuler::Reposition()
{
    if (!m_view)
        return;
    // Follows a resized viewport. The corner box keeps its place and size, and scale and origin
    // are not refreshed here.
    QWidget* client = m_view->viewport();
    if (Type == RulerTop)
        setGeometry(Width, 0, std::max(0, client->width() - Width), Height);
    else if (Type == RulerLeft)
        setGeometry(0, Height, Width, std::max(0, client->height() - Height));
}

void CRuler::computeScale()
{
    if (!m_view || Type == RulerCorner)
        return;
    const QSize extent = m_view->ViewportExtent();
    // The extent is the pixel length of 1000 logical units, so this is pixels per unit. A result
    // that is not positive is replaced by 1, because the scale is divided by below and in
    // RulerToLogical.
    m_scale = (Type == RulerTop ? extent.width() : extent.height()) / 1000.0;
    if (!(m_scale > 0))
        m_scale = 1.0;
    // How long a figure is along the ruler, in 0.1 mm.
    const QFontMetrics fm(Font, this);
    // Figures are written horizontally on both rulers, so along the left one they take up their
    // height, not their width.
    const int pixels =
        Type == RulerTop ? fm.horizontalAdvance(QStringLiteral("-000")) : fm.height();
    const int measure = int(std::lround(pixels / m_scale));
    // The whole units a figure covers; one more is the label distance, so neighbouring figures do
    // not overlap. With a unit of 100, a measure of 66 gives q = 0 and a spacing of 10, and 120
    // gives q = 1 and 200 / 8 = 25.
    const int q = measure / Unit();
    RulerTicksForQ(q, TicksPerLabel, TicksPerMedium);
    TickSpacing = double(q + 1) * Unit() / TicksPerLabel;
}

void CRuler::computeOrigin()
{
    if (!m_view || Type == RulerCorner)
        return;
    // The ruler lies this far into the view's client area.
    const QPoint origin = m_view->ViewportOrigin();
    // View pixels become ruler pixels by taking off the thickness: an origin at x = 50 with Width
    // 36 puts logical zero at ruler pixel 14.
    m_origin = Type == RulerTop ? origin.x() - Width : origin.y() - Height;
}

void CRuler::SetUnits(int units)
{
    Units = units;
    // The origin does not depend on the units. For the corner box this does nothing, and the
    // repaint alone changes its text.
    computeScale();
    update();
}

void CRuler::Rescale()
{
    if (Type == RulerCorner)
        return;
    computeScale();
    computeOrigin();
    update();
}

void CRuler::SyncScroll()
{
    if (Type == RulerCorner)
        return;
    // Scrolling moves the origin but leaves scale and tick spacing as they are.
    computeOrigin();
    update();
}

void CRuler::SetHidden(bool hidden)
{
    setVisible(!hidden);
    // GetThickness reads this flag rather than the widget's visibility, which would also be false
    // while a parent is hidden.
    Hidden = hidden ? 1 : 0;
}

int CRuler::GetThickness() const
{
    if (Type == RulerCorner || Type < 0 || Hidden)
        return 0;
    return Type == RulerTop ? Height : Width;
}

int CRuler::LogicalToRuler(double position) const
{
    // With origin 14 and scale 0.378, logical 100 falls on pixel 52; RulerToLogical(52) returns
    // about 100.5, so the round trip is exact only to a pixel.
    return int(std::lround(m_origin + position * m_scale));
}

double CRuler::RulerToLogical(int pixel) const
{
    return (pixel - m_origin) / m_scale;
}

QRect CRuler::hairlineStrip(int position) const
{
    const int d = LogicalToRuler(position);
    // One pixel to spare on either side of the hairline.
    return Type == RulerTop ? QRect(d - 1, 0, 3, height()) : QRect(0, d - 1, width(), 3);
}

void CRuler::TrackMouse(int x, int y)
{
    if (Type != RulerTop && Type != RulerLeft)
        return;
    const int position = Type == RulerTop ? x : y;
    if (position == TrackPos)
        return;
    // The old strip is invalidated before TrackPos changes; otherwise the previous hairline would
    // stay on screen.
    update(hairlineStrip(TrackPos));
    TrackPos = position;
    update(hairlineStrip(TrackPos));
}

QCursor CRuler::GuideCursor(int id)
{
    // A hand's grip on a dotted guide, with arrows along the drag.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const bool horizontal = id == kHorizontalGuideCursor;
    const QPoint hot = horizontal ? QPoint(16, 11) : QPoint(11, 15);
    auto line = [&](QPainter& painter, int width, const QColor& colour, Qt::PenStyle style) {
        QPen pen(colour, width, style);
        painter.setPen(pen);
        if (horizontal)
            painter.drawLine(1, hot.y(), 30, hot.y());
        else
            painter.drawLine(hot.x(), 1, hot.x(), 30);
    };
    // The wide white line under the dotted black one keeps the cursor visible on both dark and
    // light drawings. Both pass through the hot spot, so the guide is held exactly at the pointer.
    line(p, 3, Qt::white, Qt::SolidLine);
    line(p, 1, Qt::black, Qt::DotLine);
    QPolygon up, down;
    if (horizontal) {
        up << QPoint(hot.x(), hot.y() - 9) << QPoint(hot.x() - 4, hot.y() - 4)
           << QPoint(hot.x() + 4, hot.y() - 4);
        down << QPoint(hot.x(), hot.y() + 9) << QPoint(hot.x() - 4, hot.y() + 4)
             << QPoint(hot.x() + 4, hot.y() + 4);
    } else {
        up << QPoint(hot.x() - 9, hot.y()) << QPoint(hot.x() - 4, hot.y() - 4)
           << QPoint(hot.x() - 4, hot.y() + 4);
        down << QPoint(hot.x() + 9, hot.y()) << QPoint(hot.x() + 4, hot.y() - 4)
             << QPoint(hot.x() + 4, hot.y() + 4);
    }
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    p.drawPolygon(up);
    p.drawPolygon(down);
    // Painting must have ended before the pixmap is handed to the cursor.
    p.end();
    return QCursor(pixmap, hot.x(), hot.y());
}

void CRuler::SetGuideCursor()
{
    Cursor = GuideCursor(Type == RulerTop ? kHorizontalGuideCursor : kVerticalGuideCursor);
    setCursor(Cursor);
}

void CRuler::SetArrowCursor()
{
    Cursor = QCursor(Qt::ArrowCursor);
    setCursor(Cursor);
}

std::vector<RulerTick> CRuler::VisibleTicks() const
{
    // The range stays clear of the frame pixels at both ends. The corner box has no ticks and gets
    // an empty list.
    if (Type == RulerTop)
        return ComputeRulerTicks(RulerToLogical(1), RulerToLogical(width() - 2), TickSpacing,
                                 TicksPerLabel, TicksPerMedium, Unit());
    if (Type == RulerLeft)
        return ComputeRulerTicks(RulerToLogical(1), RulerToLogical(height() - 2), TickSpacing,
                                 TicksPerLabel, TicksPerMedium, Unit());
    return {};
}

// ---- painting -----------------------------------------------------------

void CRuler::drawFrame(QPainter& p) const
{
    const int right = width(), bottom = height();
    p.setPen(solidPen(Qt::white));
    p.drawLine(0, 0, right - 1, 0);
    p.drawLine(0, 0, 0, bottom - 1);
    // The order matters at the top right, where the grey and black lines run up to row 0 and cover
    // the end of the white one.
    p.setPen(solidPen(kFrameGrey));
    p.drawLine(1, bottom - 2, right - 2, bottom - 2);
    p.drawLine(right - 2, bottom - 2, right - 2, 0);
    p.setPen(solidPen(Qt::black));
    p.drawLine(1, bottom - 1, right - 1, bottom - 1);
    p.drawLine(right - 1, bottom - 1, right - 1, 0);
}

void CRuler::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), kRulerGrey);
    p.setFont(Font);
    drawFrame(p);
    const QFontMetrics fm(Font, this);

    if (Type == RulerCorner) {
        // Zero means centimetres, any other value inches.
        const QString text = Units ? QStringLiteral("in") : QStringLiteral("cm");
        p.setPen(solidPen(kFigureRed));
        p.drawText(QRect(0, (Height - fm.height()) / 2, Width, fm.height()),
                   Qt::AlignHCenter | Qt::AlignTop, text);
        return;
    }

    const bool top = Type == RulerTop;
    for (const RulerTick& t : VisibleTicks()) {
        const int d = LogicalToRuler(t.position);
        const int length = t.kind == RulerTick::Figure   ? LongTick
                           : t.kind == RulerTick::Medium ? MediumTick
                                                         : ShortTick;
        const bool red = t.kind == RulerTick::Figure && t.figure == 0;
        p.setPen(solidPen(red ? kFigureRed : QColor(Qt::black)));
        // Ticks stand on the edge facing the drawing, just inside the frame. With Height 36 and
        // LongTick 11 a long tick spans 22 to 33 and its figure's baseline is at 21.
        if (top)
            p.drawLine(d, Height - length - 3, d, Height - 3);
        else
            p.drawLine(Width - length - 3, d, Width - 3, d);
        if (t.kind != RulerTick::Figure)
            continue;
        const QString figure = QString::number(t.figure);
        const int w = fm.horizontalAdvance(figure);
        // Top ruler: centred on the tick; left ruler: right-aligned; both on
        // their baseline.
        if (top)
            p.drawText(QPoint(d - w / 2, Height - LongTick - 4), figure);
        else
            p.drawText(QPoint(Width - LongTick - 4 - w, d), figure);
    }

    // Drawn last so that ticks and figures do not cover it.
    p.setPen(solidPen(kHairline));
    const int h = LogicalToRuler(TrackPos);
    if (top)
        p.drawLine(h, 1, h, Height - 3);
    else
        p.drawLine(1, h, Width - 3, h);
}

// ---- mouse --------------------------------------------------------------

QPoint CRuler::toView(const QPoint& p) const
{
    // mapTo requires the viewport to be an ancestor of the ruler.
    return m_view ? mapTo(m_view->viewport(), p) : p;
}

void CRuler::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !m_view)
        return;
    if (Type == RulerCorner) {
        theGuideCtrl.ToggleDisplayUnits(m_view);
        return;
    }
    // The top ruler yields horizontal guides and the left one vertical guides. The cursor changes
    // only if the view accepted the start.
    if (m_view->BeginGuideFromRuler(Type == RulerTop ? GuideHorizontal : GuideVertical))
        SetGuideCursor();
}

void CRuler::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    // While the button is held the ruler keeps the pointer; what moves over
    // the drawing area is the view's.
    if (m_view && (event->buttons() & Qt::LeftButton))
        m_view->RouteMouseMove(event->modifiers(), toView(event->position().toPoint()));
}

void CRuler::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // The corner box forwards its release as well, though its press began no guide.
    if (m_view && event->button() == Qt::LeftButton)
        m_view->RouteButtonUp(event->modifiers(), toView(event->position().toPoint()));
}

void CRuler::OnLButtonUp()
{
    if (!m_view || (Type != RulerTop && Type != RulerLeft))
        return;
    // The arrow returns only when the view reports that it ended the guide.
    if (m_view->EndGuideFromRuler(Type == RulerTop ? GuideHorizontal : GuideVertical))
        SetArrowCursor();
}
