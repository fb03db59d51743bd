#include "model/box.h"

#include "model/element_list.h"
#include "model/globals.h"
#include "model/guide_service.h"
#include "model/helpers.h"
#include "model/label_window.h"
#include "model/native_shape.h"
#include "model/preference_service.h"
#include "model/record_geometry.h"
#include "model/shape_preferences.h"
#include "model/template_writer.h"
#include "platform/ascii.h"

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

// The corners of a box whose corner 0 is c0, of its own width w and height
// h, turned to orientation.
std::array<QPoint, 4> layoutCorners(QPoint c0, int orientation, int w, int h)
{
    const int x = c0.x(), y = c0.y();
    switch (orientation) {
    case 90:
        return {c0, QPoint(x, y + w), QPoint(x - h, y + w), QPoint(x - h, y)};
    case 180:
        return {c0, QPoint(x - w, y), QPoint(x - w, y - h), QPoint(x, y - h)};
    case 270:
        return {c0, QPoint(x, y - w), QPoint(x + h, y - w), QPoint(x + h, y)};
    default:
        return {c0, QPoint(x + w, y), QPoint(x + w, y + h), QPoint(x, y + h)};
    }
}

// The area a pen of width p covers inside r, as an inside-frame pen draws:
// the path runs half a pen width inside the edges.
QRectF insideFrame(const QRectF& r, int p)
{
    const double h = p / 2.0;
    return r.adjusted(h, h, -h, -h);
}

// One "%x" of the C library's scanner: blanks, an optional sign, an optional
// 0x, at least one hexadecimal digit. Only the low byte of the value is kept.
bool scanHex(const QString& s, qsizetype& i, int& value)
{
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-'))) {
        negative = s.at(i) == QLatin1Char('-');
        ++i;
    }
    auto digit = [&s](qsizetype at) {
        if (at >= s.size())
            return -1;
        return platform::HexDigitValue(s.at(at).unicode());
    };
    if (digit(i) == 0 && i + 1 < s.size() &&
        (s.at(i + 1) == QLatin1Char('x') || s.at(i + 1) == QLatin1Char('X')) && digit(i + 2) >= 0)
        i += 2;
    if (digit(i) < 0)
        return false;
    quint32 v = 0;
    for (int d = digit(i); d >= 0; d = digit(++i))
        v = (v << 4) | quint32(d);
    if (negative)
        v = 0u - v;
    value = int(v & 0xFF);
    return true;
}

// The outline and fill a new box or ellipse takes from its preferences.
template <class Preferences> void takeOutlineAndFill(CBox& shape, const Preferences& p)
{
    shape.Thickness = p.OutlineThickness;
    shape.OutlineColour = p.OutlineColour;
    shape.Fill = p.FillInterior;
    shape.FillColour = p.FillColour;
}

} // namespace

// --- CBox ---

CBox::CBox()
{
    const ShapePreferences::Box& p = theShapePreferences.BoxPreferences;
    takeOutlineAndFill(*this, p);
    CornerType = p.CornerType;
    CornerRadius = p.CornerRadius;
    // The printer is made ready first (a failure leaves no native driver).
    NativePrint = CanPrintNativeBoxes() && theShapePreferences.NativePrint ? PrintNative : 0;
}

// Every member as a whole (the id excepted, see ElementId).
CBox::CBox(const CBox& other) = default;
CBox& CBox::operator=(const CBox& other) = default;

CBox::~CBox() = default;

void CBox::Serialize(platform::Archive& ar)
{
    CElement::Serialize(ar);
    if (ar.IsStoring()) {
        for (const QPoint& c : Corners)
            ar << c;
        ar << qint32(Thickness) << quint32(OutlineColour) << qint32(Fill) << quint32(FillColour)
           << qint32(CornerType) << qint32(CornerRadius);
        return;
    }
    for (QPoint& c : Corners)
        ReadRecordGeometry(ar, c);
    qint32 thickness = 0, fill = 0, cornerType = 0;
    quint32 outline = 0, fillColour = 0;
    ReadRecordGeometry(ar, thickness);
    ar >> outline >> fill >> fillColour >> cornerType;
    Thickness = thickness;
    OutlineColour = outline;
    Fill = fill;
    FillColour = fillColour;
    CornerType = cornerType;
    // Older files keep the radius of construction.
    if (theFileVersion >= 105) {
        qint32 radius = 0;
        ReadRecordGeometry(ar, radius);
        CornerRadius = radius;
    }
}

void CBox::PlaceAt(LabelWindow* window, int x, int y)
{
    const QPoint p = services::guides().SnapPoint(window, QPoint(x, y));
    Corners.fill(p);
}

void CBox::TrackCreate(LabelWindow* window, int x, int y, bool constrain)
{
    const QPoint p = services::guides().SnapPoint(window, QPoint(x, y));
    Invalidate(window, true);
    x = p.x();
    y = p.y();
    const int x0 = Corners[0].x(), y0 = Corners[0].y();
    if (constrain) {
        const int d = std::max(x - x0, y - y0);
        x = x0 + d;
        y = y0 + d;
    }
    // At least 3 and at most 32766 units from corner 0 on either side.
    auto clampTo = [](int v, int origin) {
        return v < origin ? std::clamp(v, origin - 32766, origin - 3)
                          : std::clamp(v, origin + 3, origin + 32766);
    };
    x = clampTo(x, x0);
    y = clampTo(y, y0);
    Corners[2] = QPoint(x, y);
    // Corners 1 and 3 follow the orientation the new corner 2 gives, so the
    // corners stay clockwise when a drag crosses into another quarter.
    const int orientation = CornerOrientation(Corners[0], Corners[2]);
    if (orientation == 0 || orientation == 180) {
        Corners[1] = QPoint(x, y0);
        Corners[3] = QPoint(x0, y);
    } else {
        Corners[1] = QPoint(x0, y);
        Corners[3] = QPoint(x, y0);
    }
    UpdateBounds(window);
    Invalidate(window, false);
}

// Renumbers the corners so that a new box has orientation 0 whichever way
// it was drawn.
void CBox::EndCreate(LabelWindow* window, int)
{
    const int shift = (Orientation / 90) & 3;
    const std::array<QPoint, 4> old = Corners;
    for (int i = 0; i < 4; ++i)
        Corners[size_t(i)] = old[size_t((i + 4 - shift) % 4)];
    UpdateBounds(window);
}

void CBox::CalcBounds(LabelWindow*)
{
    const QPoint a = Corners[0], c = Corners[2];
    Orientation = CornerOrientation(a, c);
    Bounds = platform::Rect(a.x(), a.y(), c.x(), c.y()).normalized();
}

QRectF CBox::shapeRect() const
{
    // GDI orders the edges of (x0, y0)-(x2 + 1, y2 + 1) before drawing.
    const int x0 = Corners[0].x(), y0 = Corners[0].y();
    const int x2 = Corners[2].x() + 1, y2 = Corners[2].y() + 1;
    const int l = std::min(x0, x2), t = std::min(y0, y2);
    return QRectF(l, t, std::max(x0, x2) - l, std::max(y0, y2) - t);
}

std::array<QPoint, 4> CBox::pageCorners() const
{
    const int shift = (Orientation / 90) & 3;
    std::array<QPoint, 4> r;
    for (int i = 0; i < 4; ++i)
        r[size_t(i)] = Corners[size_t((i + 4 - shift) % 4)];
    return r;
}

bool CBox::drawNative(QPainter& dc) const
{
    if (!CanPrintNativeBoxes())
        return false;
    NativeDriver& driver = nativeDriver();
    const tagNATIVESHAPE record =
        MakeNativeBox(Corners, Orientation, Thickness, OutlineColour, driver.GetLabelOrigin());
    return driver.ExtEscape(dc, NATIVE_ESC_BOX, record.toBytes()) != 0;
}

void CBox::DrawBody(QPainter& dc, const platform::Rect&)
{
    const int w = std::abs(Corners[2].x() - Corners[0].x() + 1);
    const int h = std::abs(Corners[2].y() - Corners[0].y() + 1);
    // A pen no wider than half a side: a thick outline fills the box.
    const int p = std::min({Thickness, w / 2, h / 2});
    QPen pen;
    QBrush brush(Qt::NoBrush);
    if (!CreateCheckedPen(pen, p, OutlineColour) ||
        (Fill && !CreateCheckedBrush(brush, FillColour)))
        return;
    // Pen and brush put back by hand: a whole saved painter state costs more than the box.
    const QPen oldPen = dc.pen();
    const QBrush oldBrush = dc.brush();
    dc.setPen(pen);
    dc.setBrush(brush);
    const QRectF r = insideFrame(shapeRect(), p);
    switch (CornerType) {
    case BoxCornerRounded: {
        // Circular corners whose diameter is CornerRadius per cent of the
        // shorter side, measured on the outer edge of the outline.
        const int e =
            std::min(RoundCoord(w / 100.0 * CornerRadius), RoundCoord(h / 100.0 * CornerRadius));
        const double radius = std::max(0.0, (e - p) / 2.0);
        dc.drawRoundedRect(r, radius, radius);
        break;
    }
    case BoxCornerChamfered: {
        const int q = p / 2;
        // A chamfer shorter than half the pen would turn the outline back on
        // itself and its joins would reach outside the box: such corners
        // are square (radius 0 among them).
        const int c = std::max(q, std::min(RoundCoord(w / 200.0 * CornerRadius),
                                           RoundCoord(h / 200.0 * CornerRadius)));
        const auto [tl, tr, br, bl] = pageCorners();
        const QPolygon polygon({QPoint(tl.x() + c, tl.y() + q), QPoint(tr.x() - c, tr.y() + q),
                                QPoint(tr.x() - q, tr.y() + c), QPoint(br.x() - q, br.y() - c),
                                QPoint(br.x() - c, br.y() - q), QPoint(bl.x() + c, bl.y() - q),
                                QPoint(bl.x() + q, bl.y() - c), QPoint(tl.x() + q, tl.y() + c)});
        dc.drawPolygon(polygon);
        break;
    }
    default:
        dc.drawRect(r);
        break;
    }
    dc.setPen(oldPen);
    dc.setBrush(oldBrush);
    DrawTracker(dc);
}

void CBox::ApplyTracking(LabelWindow*)
{
    const platform::Rect& r = TrackRect;
    const QPoint tl(r.left, r.top), tr(r.right, r.top), br(r.right, r.bottom), bl(r.left, r.bottom);
    switch (Orientation) {
    case 90:
        Corners = {tr, br, bl, tl};
        break;
    case 180:
        Corners = {br, bl, tl, tr};
        break;
    case 270:
        Corners = {bl, tl, tr, br};
        break;
    default:
        Corners = {tl, tr, br, bl};
        break;
    }
}

int CBox::OwnWidth() const
{
    return (Orientation == 0 || Orientation == 180) ? std::abs(Corners[2].x() - Corners[0].x())
                                                    : std::abs(Corners[2].y() - Corners[0].y());
}

int CBox::OwnHeight() const
{
    return (Orientation == 0 || Orientation == 180) ? std::abs(Corners[2].y() - Corners[0].y())
                                                    : std::abs(Corners[2].x() - Corners[0].x());
}

// Turns the box about corner 0 by the rotation step and squares it up again
// in the orientation it ends in, keeping its own width and height.
void CBox::Rotate(LabelWindow* window)
{
    Invalidate(window, true);
    const int w = OwnWidth(), h = OwnHeight();
    const double step = services::preferences().RotationAngle();
    for (int i = 1; i < 4; ++i)
        RotatePointRadians(Corners[size_t(i)], Corners[0].x(), Corners[0].y(), step);
    UpdateBounds(window);
    Corners = layoutCorners(Corners[0], Orientation, w, h);
    UpdateBounds(window);
    Invalidate(window, false);
}

void CBox::RotateAbout(LabelWindow* window, int x, int y)
{
    Invalidate(window, true);
    const int degrees = RoundCoord(services::preferences().RotationAngle() * 180.0 / kPi);
    const int quarter = ((degrees + 45) / 90) * 90;
    for (QPoint& c : Corners)
        RotatePoint(c, x, y, quarter);
    UpdateBounds(window);
    Invalidate(window, false);
}

bool CBox::CanUseHandle(int) const
{
    return true;
}

QString CBox::FormatBoxData(COLORREF outline, COLORREF fill)
{
    QString s;
    for (COLORREF c : {outline, fill})
        for (int v : {GetRValue(c), GetGValue(c), GetBValue(c)})
            s += QStringLiteral("%1 ").arg(v, 2, 16, QLatin1Char('0')).toUpper();
    s.chop(1);
    return s;
}

bool CBox::ParseBoxData(const QString& data, COLORREF& outline, COLORREF& fill)
{
    int v[6] = {};
    qsizetype i = 0;
    for (int& value : v)
        if (!scanHex(data, i, value))
            return false;
    outline = RGB(v[0], v[1], v[2]);
    fill = RGB(v[3], v[4], v[5]);
    return true;
}

void CBox::SetData(const QString& data, int, const QString&, int)
{
    if (IgnoresBatchData())
        return;
    LabelWindow* window = theLabelWnd;
    Invalidate(window, true);
    // Only a complete colour text changes the colours.
    COLORREF outline = 0, fill = 0;
    if (data.size() == 17 && ParseBoxData(data, outline, fill)) {
        OutlineColour = outline;
        FillColour = fill;
    }
    UpdateBounds(window);
    Invalidate(window, false);
    TellOwner(window);
}

void CBox::BeginDataEntry()
{
    if (DataSource != SourceFixed) {
        SavedOutlineColour = OutlineColour;
        SavedFillColour = FillColour;
        EnterInitialData();
    }
    CElement::BeginDataEntry();
}

void CBox::EndDataEntry()
{
    if (DataSource != SourceFixed) {
        OutlineColour = SavedOutlineColour;
        FillColour = SavedFillColour;
        RedrawIn(theLabelWnd);
    }
    CElement::EndDataEntry();
}

void CBox::SetThickness(LabelWindow* window, int thickness)
{
    ChangeWithRedraw(window, [&] { Thickness = thickness; });
}

void CBox::SetRect(LabelWindow* window, const platform::Rect& rect)
{
    ChangeWithRedraw(window, [&] {
        Corners = layoutCorners(rect.topLeft(), Orientation, rect.width(), rect.height());
    });
}

void CBox::SetCornerType(LabelWindow* window, int type)
{
    ChangeWithRedraw(window, [&] { CornerType = type; });
}

void CBox::SetFill(LabelWindow* window, int fill, COLORREF colour)
{
    ChangeWithRedraw(window, [&] {
        Fill = fill;
        FillColour = colour;
    });
}

void CBox::SetOutlineColour(LabelWindow* window, COLORREF colour)
{
    ChangeWithRedraw(window, [&] { OutlineColour = colour; });
}

QString CBox::GetSampleData() const
{
    return FormatBoxData(OutlineColour, FillColour);
}

bool CBox::GetColour(COLORREF& colour) const
{
    colour = OutlineColour;
    return true;
}

bool CBox::GetBackgroundColour(COLORREF& colour) const
{
    colour = FillColour;
    return Fill != 0;
}

void CBox::MatchColours(LabelWindow* window, const CElement& source)
{
    Invalidate(window, true);
    COLORREF colour = 0;
    if (source.GetColour(colour))
        OutlineColour = colour;
    if (Fill && source.GetBackgroundColour(colour))
        FillColour = colour;
    if (window)
        UpdateBounds(window);
    Invalidate(window, false);
}

void CBox::SetBounds(LabelWindow* window, const platform::Rect& rect)
{
    Invalidate(window, true);
    Corners = {QPoint(rect.left, rect.top), QPoint(rect.right, rect.top),
               QPoint(rect.right, rect.bottom), QPoint(rect.left, rect.bottom)};
    if (!window)
        return;
    UpdateBounds(window);
    Invalidate(window, false);
    StartRect = TrackRect;
}

void CBox::writeTemplateLines(TemplateWriter& out, bool cornerLines) const
{
    const char* in = "    ";
    out << QStringLiteral("    <position units=\"TMM\" x=\"%1\" y=\"%2\"/>\n")
               .arg(Corners[0].x())
               .arg(Corners[0].y());
    out << QStringLiteral("    <size units=\"TMM\" width=\"%1\" height=\"%2\"/>\n")
               .arg(OwnWidth())
               .arg(OwnHeight());
    out.number(in, "orientation", Orientation);
    out << QStringLiteral("    <thickness units=\"TMM\" value=\"%1\"/>\n").arg(Thickness);
    out.text(in, "outline-colour", FormatColour(OutlineColour));
    out.number(in, "fill-interior", Fill);
    out.text(in, "fill-colour", FormatColour(FillColour));
    if (cornerLines) {
        out.number(in, "corner-type", CornerType);
        out.number(in, "corner-radius", CornerRadius);
    }
}

void CBox::WriteTemplate(TemplateWriter& out) const
{
    out << "  <box>\n\n";
    CElement::WriteTemplate(out);
    writeTemplateLines(out, true);
    out << "\n  </box>\n\n";
}

// --- CEllipse ---

CEllipse::CEllipse()
{
    takeOutlineAndFill(*this, theShapePreferences.EllipsePreferences);
}

CEllipse::~CEllipse() = default;

// As a box without the native path and the corners: the inscribed ellipse.
void CEllipse::DrawBody(QPainter& dc, const platform::Rect&)
{
    const int dx = std::abs(Corners[0].x() - Corners[2].x());
    const int dy = std::abs(Corners[0].y() - Corners[2].y());
    const int p = std::min({Thickness, dx / 2 + 1, dy / 2 + 1});
    QPen pen;
    QBrush brush(Qt::NoBrush);
    if (!CreateCheckedPen(pen, p, OutlineColour) ||
        (Fill && !CreateCheckedBrush(brush, FillColour)))
        return;
    dc.save();
    dc.setPen(pen);
    dc.setBrush(brush);
    dc.drawEllipse(insideFrame(shapeRect(), p));
    dc.restore();
    DrawTracker(dc);
}

void CEllipse::WriteTemplate(TemplateWriter& out) const
{
    out << "  <ellipse>\n\n";
    CElement::WriteTemplate(out);
    writeTemplateLines(out, false);
    out << "\n  </ellipse>\n\n";
}
