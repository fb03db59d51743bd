/*
 * Keeps a line as two end points in 0.1 mm and derives from them the outline that is drawn, hit
 * and repainted. Creation, tracking, scaling, rotation and the setters change the end points or
 * style; CalcBounds then rebuilds OutlinePoints, Angle, Bounds and Orientation, which DrawBody and
 * ApplyTracking read. An edit made with a window first invalidates the old extent, then changes
 * the line and invalidates the new one. Level and upright lines may instead go to the printer
 * driver through drawNative. Serialize and WriteTemplate put out the end points and style, not the
 * outline, so the bounds have to be computed before a loaded line is drawn.
 */
#include "model/line.h"

#include "model/element_list.h"
#include "model/guide_service.h"
#include "model/helpers.h"
#include "model/label_window.h"
#include "model/native_shape.h"
#include "model/preference_service.h"
#include "model/record_geometry.h"
#include "model/shape_preferences.h"
#include "model/template_writer.h"

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace {

// The direction of a line in degrees, 0 to below 360.
double degreesOf(QPoint start, QPoint end)
{
    // The coordinates are widened to double before subtracting, since the difference of two ints
    // may not fit an int. atan2 gives -180 to 180, so a line from (0,0) to (0,-100) yields -90 and
    // becomes 270. A line of no length yields 0.
    double d = std::atan2(double(end.y()) - start.y(), double(end.x()) - start.x()) * 180.0 / kPi;
    if (d < 0)
        d += 360.0;
    return d;
}

} // namespace

CLine::CLine()
{
    // The user's preferences replace the initial values in the class, so a new line starts with
    // the look last set there.
    const ShapePreferences::Line& p = theShapePreferences.LinePreferences;
    Thickness = p.Thickness;
    Colour = p.Colour;
    LineStyle = p.LineStyle;
    EndStyle = p.EndStyle;
    // The printer is made ready first (a failure leaves no native driver).
    NativePrint = CanPrintNativeLines() && theShapePreferences.NativePrint ? PrintNative : 0;
}

CLine::~CLine() = default;

void CLine::Serialize(platform::Archive& ar)
{
    // The base part comes first, then the fields in the order of the storing branch. Both branches
    // must keep the same order and widths, or every later value in the archive is misread.
    CElement::Serialize(ar);
    if (ar.IsStoring()) {
        ar << Start << End << qint32(Thickness) << quint32(Colour) << qint32(LineStyle)
           << qint32(EndStyle);
    } else {
        // The values are read into locals and assigned after the last read, so the line's own
        // fields do not change halfway through the record. The outline and Angle are left as they
        // were; CalcBounds has to run before they are used.
        qint32 thickness = 0, lineStyle = 0, endStyle = 0;
        quint32 colour = 0;
        QPoint start, end;
        ReadRecordGeometry(ar, start);
        ReadRecordGeometry(ar, end);
        ReadRecordGeometry(ar, thickness);
        ar >> colour >> lineStyle >> endStyle;
        Start = start;
        End = end;
        Thickness = thickness;
        Colour = colour;
        LineStyle = lineStyle;
        EndStyle = endStyle;
    }
}

void CLine::PlaceAt(LabelWindow* window, int x, int y)
{
    // Creation starts with a line of no length at the snapped point; TrackCreate then moves End
    // while Start stays put.
    Start = End = services::guides().SnapPoint(window, QPoint(x, y));
}

void CLine::TrackCreate(LabelWindow* window, int x, int y, bool constrain)
{
    QPoint p = services::guides().SnapPoint(window, QPoint(x, y));
    Invalidate(window, true);
    // Snapping comes before this step, so a guide cannot pull a constrained line off its axis. The
    // smaller offset is dropped: with Start (100,100) and p (180,130), 30 is less than 80 and End
    // becomes (180,100). Equal offsets give an upright line.
    if (constrain) {
        if (std::abs(p.y() - Start.y()) < std::abs(p.x() - Start.x()))
            p.setY(Start.y());
        else
            p.setX(Start.x());
    }
    End = p;
    UpdateBounds(window);
    Invalidate(window, false);
}

void CLine::CalcBounds(LabelWindow*)
{
    // Coordinates from a file may be extreme: the outline is computed in 64 bits and
    // clamped to what a point holds.
    const qint64 sx = Start.x(), sy = Start.y(), ex = End.x(), ey = End.y();
    Angle = std::atan2(double(ey - sy), double(ex - sx));
    const double half = Thickness / 2.0;
    // The pair (c, s) is half a thickness along the line and (s, -c) is half a thickness across
    // it. Both are rounded once and shared by the twelve points, which keeps opposite edges
    // parallel.
    const qint64 c = RoundCoord(std::cos(Angle) * half);
    const qint64 s = RoundCoord(std::sin(Angle) * half);
    const auto pt = [](qint64 x, qint64 y) {
        constexpr qint64 lo = std::numeric_limits<int>::min();
        constexpr qint64 hi = std::numeric_limits<int>::max();
        return QPoint(int(std::clamp(x, lo, hi)), int(std::clamp(y, lo, hi)));
    };
    // Points 0 to 5 run along one edge from Start to End and 6 to 11 return along the other, at
    // zero, half and one full thickness from each end. For (0,0) to (200,0) with thickness 20, c
    // is 10 and s is 0: o[0] is (0,-10), o[2] is (20,-10), o[3] is (180,-10) and o[6] is (200,10).
    // DrawBody picks its polygons by these indices.
    auto& o = OutlinePoints;
    o[0] = pt(sx + s, sy - c);
    o[1] = pt(sx + s + c, sy - c + s);
    o[2] = pt(sx + s + 2 * c, sy - c + 2 * s);
    o[3] = pt(ex + s - 2 * c, ey - c - 2 * s);
    o[4] = pt(ex + s - c, ey - c - s);
    o[5] = pt(ex + s, ey - c);
    o[6] = pt(ex - s, ey + c);
    o[7] = pt(ex - s - c, ey + c - s);
    o[8] = pt(ex - s - 2 * c, ey + c - 2 * s);
    o[9] = pt(sx - s + 2 * c, sy + c + 2 * s);
    o[10] = pt(sx - s + c, sy + c + s);
    o[11] = pt(sx - s, sy + c);
    // The rectangle takes in all twelve points because on a short line the inner ones reach past
    // the ends. A line of no length at (100,100) with thickness 10 gets 90 to 110 across and 95 to
    // 105 down, so its bounds are not empty.
    platform::Rect r(o[0].x(), o[0].y(), o[0].x(), o[0].y());
    for (const QPoint& p : o) {
        r.left = std::min(r.left, p.x());
        r.top = std::min(r.top, p.y());
        r.right = std::max(r.right, p.x());
        r.bottom = std::max(r.bottom, p.y());
    }
    Bounds = r;
    // The corner of the line's rectangle at which the start point lies.
    Orientation = CornerOrientation(Start, End);
}

bool CLine::drawNative(QPainter& dc) const
{
    // The native record is used for level and upright lines alone. False means that the driver
    // drew nothing, so the caller can tell that the line is still to be drawn.
    if (!CanPrintNativeLines() || !(IsHorizontal() || IsVertical()))
        return false;
    NativeDriver& driver = nativeDriver();
    const tagNATIVESHAPE record =
        MakeNativeLine(Start, End, Thickness, Colour, driver.GetLabelOrigin());
    return driver.ExtEscape(dc, NATIVE_ESC_LINE, record.toBytes()) != 0;
}

void CLine::DrawBody(QPainter& dc, const platform::Rect&)
{
    QPen pen;
    QBrush brush;
    if (!CreateCheckedPen(pen, 1, Colour) || !CreateCheckedBrush(brush, Colour))
        return;
    dc.save();
    dc.setPen(pen);
    dc.setBrush(brush);
    const auto& o = OutlinePoints;
    auto polygon = [&dc](std::initializer_list<QPoint> points) {
        dc.drawPolygon(QPolygon(QList<QPoint>(points)));
    };
    const int t = Thickness;
    // From 10 (1 mm) upwards the two ends are drawn by style and the middle separately below. A
    // thinner line is one rectangle over its full length, whatever its end style.
    if (t >= 10) {
        const double cosA = std::cos(Angle), sinA = std::sin(Angle);
        switch (EndStyle) {
        case LineEndSquare:
            polygon({o[0], o[2], o[9], o[11]});
            polygon({o[3], o[5], o[6], o[8]});
            break;
        case LineEndRounded: {
            // Circles of diameter t centred half a thickness inside the ends,
            // drawn as GDI draws an ellipse with an inside-frame pen.
            const int c = RoundCoord(cosA * t / 2.0);
            // The first circle's box starts at its centre less r. For (0,0) to (200,0) with
            // thickness 20 the boxes start at (0,-10) and (180,-10), and the middle runs from o[1]
            // at x 10 to o[4] at x 190, from one centre to the other.
            const int s = RoundCoord(sinA * t / 2.0);
            const int r = RoundCoord(t / 2.0);
            const QPoint first(Start.x() + c - r, Start.y() + s - r);
            const QPoint second(End.x() - c - r, End.y() - s - r);
            for (const QPoint& p : {first, second})
                dc.drawEllipse(QRectF(p.x() + 0.5, p.y() + 0.5, t, t));
            break;
        }
        case LineEndPointIn: {
            // The notch reaches one full thickness into the line, so its tip lies on the axis
            // level with o[2] and o[9]. With thickness 20 and Start (0,0) on a level line the tip
            // is (20,0), and the two corners at x 0 stay filled.
            const QPoint d(RoundCoord(cosA * t), RoundCoord(sinA * t));
            polygon({Start + d, o[0], o[2], o[9], o[11]});
            polygon({End - d, o[5], o[3], o[8], o[6]});
            break;
        }
        case LineEndPointOut:
            // The tip is the end point itself and the base of the triangle is where the middle
            // part begins, so a pointed line is no longer than its end points say.
            polygon({Start, o[2], o[9]});
            polygon({End, o[3], o[8]});
            break;
        default:
            // An unknown style draws no ends, which leaves the middle part between o[2] and o[3].
            break;
        }
    }
    if (t < 10)
        polygon({o[0], o[5], o[6], o[11]});
    else if (EndStyle == LineEndRounded)
        polygon({o[1], o[4], o[7], o[10]});
    else
        polygon({o[2], o[3], o[8], o[9]});
    // The painter gets its own pen and brush back before the tracker is drawn, so the tracker does
    // not inherit the line's colour.
    dc.restore();
    DrawTracker(dc);
}

// The end points follow the edges of the tracking rectangle by the corner
// the start point lies at.
void CLine::ApplyTracking(LabelWindow*)
{
    // These are the shifts of the four edges since tracking began. A plain move shifts them all
    // alike and both ends follow; dragging the right edge by 30 changes dR alone, so with
    // Orientation 90 just Start.x grows by 30. The bounds are not recomputed here.
    const int dL = TrackRect.left - StartRect.left;
    const int dT = TrackRect.top - StartRect.top;
    const int dR = TrackRect.right - StartRect.right;
    const int dB = TrackRect.bottom - StartRect.bottom;
    switch (Orientation) {
    case 90:
        Start += QPoint(dR, dT);
        End += QPoint(dL, dB);
        break;
    case 180:
        Start += QPoint(dR, dB);
        End += QPoint(dL, dT);
        break;
    case 270:
        Start += QPoint(dL, dB);
        End += QPoint(dR, dT);
        break;
    default:
        Start += QPoint(dL, dT);
        End += QPoint(dR, dB);
        break;
    }
}

void CLine::ScaleBy(LabelWindow* window, double f)
{
    // Coordinates from a file may be extreme: the product is kept to what a point holds.
    const auto scaled = [f](int v) {
        // The clamp is done in double, before the rounding, because the product may exceed an int.
        // Equal coordinates give equal results, which is what keeps a level or upright line exact.
        return RoundCoord(std::clamp(v * f, double(std::numeric_limits<int>::min()),
                                     double(std::numeric_limits<int>::max())));
    };
    Start = QPoint(scaled(Start.x()), scaled(Start.y()));
    End = QPoint(scaled(End.x()), scaled(End.y()));
    UpdateBounds(window);
}

void CLine::Rotate(LabelWindow* window)
{
    Invalidate(window, true);
    const double length = GetLength();
    // Angle as the bounds update derives it, also for a line not yet measured.
    const double angle = std::atan2(double(End.y()) - Start.y(), double(End.x()) - Start.x());
    // The line turns about Start, which does not move. With a step of a quarter turn, (100,100) to
    // (300,100) has angle 0 and length 200, and End becomes (100,300). End is rounded to whole
    // units at each turn, so repeated small steps can alter the length slightly.
    double theta = angle + services::preferences().RotationAngle();
    if (theta > kPi)
        theta -= 2 * kPi;
    End = QPoint(RoundCoord(std::cos(theta) * length) + Start.x(),
                 RoundCoord(std::sin(theta) * length) + Start.y());
    UpdateBounds(window);
    Invalidate(window, false);
}

void CLine::RotateAbout(LabelWindow* window, int x, int y)
{
    Invalidate(window, true);
    const double step = services::preferences().RotationAngle();
    // Both ends turn about the given point by the same step, unlike Rotate, which keeps Start in
    // place.
    RotatePointRadians(Start, x, y, step);
    RotatePointRadians(End, x, y, step);
    UpdateBounds(window);
    Invalidate(window, false);
}

bool CLine::CanUseHandle(int handle) const
{
    // A level line can be pulled by its left and right handles, an upright one by top and bottom,
    // so that dragging cannot tilt it. A line of no length is both, and this first test decides.
    if (IsHorizontal())
        return handle == HandleRight || handle == HandleLeft;
    if (IsVertical())
        return handle == HandleTop || handle == HandleBottom;
    return true;
}

void CLine::SetThickness(LabelWindow* window, int thickness)
{
    // The change is handed over as a function so that the old extent can be repainted before the
    // value is replaced.
    ChangeWithRedraw(window, [&] { Thickness = thickness; });
}

void CLine::SetEndPoints(LabelWindow* window, int x1, int y1, int x2, int y2)
{
    ChangeWithRedraw(window, [&] {
        Start = QPoint(x1, y1);
        End = QPoint(x2, y2);
    });
}

void CLine::SetEndStyle(LabelWindow* window, int style)
{
    ChangeWithRedraw(window, [&] { EndStyle = style; });
}

void CLine::SetColour(LabelWindow* window, COLORREF colour)
{
    ChangeWithRedraw(window, [&] { Colour = colour; });
}

double CLine::GetLength() const
{
    // In floating point: the difference of two coordinates may not fit an int.
    const double dx = double(End.x()) - Start.x();
    const double dy = double(End.y()) - Start.y();
    return std::sqrt(dx * dx + dy * dy);
}

int CLine::GetAngleDegrees() const
{
    // Rounding comes after the range has been brought to 0 to 360, so 359.6 gives 360 and not 0;
    // SetBounds allows for that.
    return RoundCoord(degreesOf(Start, End));
}

bool CLine::GetColour(COLORREF& colour) const
{
    colour = Colour;
    return true;
}

void CLine::MatchColours(LabelWindow* window, const CElement& source)
{
    COLORREF colour = 0;
    // A source that has no colour leaves this line as it is.
    if (!source.GetColour(colour))
        return;
    if (!window) {
        Colour = colour;
        return;
    }
    Invalidate(window, true);
    Colour = colour;
    UpdateBounds(window);
    Invalidate(window, false);
}

// Lays the line across the middle of the rectangle: left to right, top to
// bottom, right to left or bottom to top by the quarter its direction in
// whole degrees falls in.
void CLine::SetBounds(LabelWindow* window, const platform::Rect& rect)
{
    // The remainder turns a rounded 360 back into quarter 0. Directions inside a quarter are lost:
    // a line at 45 degrees falls in quarter 0 and comes out level.
    const int q = (GetAngleDegrees() / 90) % 4;
    const int mx = rect.left + (rect.right - rect.left) / 2;
    const int my = rect.top + (rect.bottom - rect.top) / 2;
    Invalidate(window, true);
    switch (q) {
    case 1:
        Start = {mx, rect.top};
        End = {mx, rect.bottom};
        break;
    case 2:
        Start = {rect.right, my};
        End = {rect.left, my};
        break;
    case 3:
        Start = {mx, rect.bottom};
        End = {mx, rect.top};
        break;
    default:
        Start = {rect.left, my};
        End = {rect.right, my};
        break;
    }
    // Without a window the end points are set but the outline and bounds are not updated; a caller
    // that needs them must have them computed.
    if (!window)
        return;
    UpdateBounds(window);
    Invalidate(window, false);
    // The tracking start is set to the current rectangle, so the next ApplyTracking measures its
    // shifts from the new place.
    StartRect = TrackRect;
}

void CLine::WriteTemplate(TemplateWriter& out) const
{
    out << "  <line>\n\n";
    CElement::WriteTemplate(out);
    out << QStringLiteral("    <position units=\"TMM\" x=\"%1\" y=\"%2\"/>\n")
               .arg(Start.x())
               .arg(Start.y());
    // The end point is not written; a reader has to derive it from start, length and angle. The
    // length is cut, not rounded: 141.42 is written as 141.
    out << QStringLiteral("    <length units=\"TMM\" value=\"%1\"/>\n").arg(int(GetLength()));
    out.number("    ", "angle", GetAngleDegrees());
    out << QStringLiteral("    <thickness units=\"TMM\" value=\"%1\"/>\n").arg(Thickness);
    out.text("    ", "colour", FormatColour(Colour));
    out.number("    ", "end-style", EndStyle);
    out << "\n  </line>\n\n";
}
