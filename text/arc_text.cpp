/*
 * Lays out one line of text around a circle, draws it into a cached image and paints that image
 * into the element's square. LayoutGlyphs works in tenths of a millimetre about the circle's
 * centre, and Render turns its result into pixels at the printer's resolution. The image holds
 * text, font and colour, so a change to one of these shows only after Render has run again. Square
 * and the centre with radius describe the same circle: CircleFromSquare derives the second from
 * the first, and Refresh goes the other way. SampleText is the design text, CurrentText what is
 * laid out.
 */
#include "text/arc_text.h"

#include "model/element_list.h"
#include "model/globals.h"
#include "model/guide_service.h"
#include "model/helpers.h"
#include "model/label_window.h"
#include "model/printer_service.h"
#include "model/record_geometry.h"
#include "model/text_preferences.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "text/text_base.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Rendering without a printer.
constexpr int kDefaultDpi = 300;

QString DefaultSampleText()
{
    const QString s = platform::StringTable::text(msg::kSampleText);
    return s.isEmpty() ? QCoreApplication::translate("CArcText", "This is some sample text") : s;
}

// Cuts the fraction off toward zero: 40.5 gives 40 and -40.5 gives -40. Callers that want rounding
// add 0.5 themselves.
int Trunc(double v)
{
    return int(std::trunc(v));
}

// Degrees of radians, to the nearest whole degree as the layout takes them.
int Degrees(double radians)
{
    return Trunc(radians * 180.0 / kPi + 0.5);
}

// Width of one character in tenths of a millimetre.
int CharWidth(CTextBase& run, QChar c)
{
    run.SetText(QString(c));
    return (run.GetTextWidth() + 5) / 10;
}

// The wait cursor for its lifetime, when there is a screen to show it on.
class WaitCursor
{
public:
    // The result of the cast is kept as a flag, so the destructor restores a cursor only if one
    // was set here. Being tied to scope, the restore also happens on each early return of Render.
    WaitCursor() : m_shown(qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    {
        if (m_shown)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor()
    {
        if (m_shown)
            QGuiApplication::restoreOverrideCursor();
    }
    // Qt keeps override cursors on a stack, so a copied object would pop one entry too many when
    // it is destroyed.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_shown;
};

} // namespace

// Nothing is rendered here, because the square is still empty and Render would leave no image.
// DrawBody shows the dotted circle until EndCreate has fixed the size.
CArcText::CArcText()
{
    const TextElementPreferences::Text& p = theTextPreferences.TextPreferences;
    Font.SetLogFont(p.Font);
    Colour = p.TextColour;
    SampleText = DefaultSampleText();
    CurrentText = SampleText;
}

CArcText::CArcText(const CArcText& other) : CElement(other)
{
    CopyMembers(other);
}

CArcText& CArcText::operator=(const CArcText& other)
{
    if (this == &other)
        return *this;
    CElement::operator=(other);
    CopyMembers(other);
    return *this;
}

CArcText::~CArcText() = default;

// Shared by the copy constructor and the assignment, which copy the CElement part themselves. A
// new member has to be added here, or copies lose it.
void CArcText::CopyMembers(const CArcText& other)
{
    m_image = other.m_image;
    Square = other.Square;
    CentreX = other.CentreX;
    CentreY = other.CentreY;
    Radius = other.Radius;
    StartAngle = other.StartAngle;
    Font = other.Font;
    Alignment = other.Alignment;
    Direction = other.Direction;
    // A copy shows the design text, whatever the source shows now.
    SampleText = other.SampleText;
    CurrentText = other.SampleText;
    Colour = other.Colour;
    ForceSpellCheck = other.ForceSpellCheck;
}

// --- Record ---

void CArcText::Serialize(platform::Archive& ar)
{
    // The common record comes first in both directions. The writes below and the reads further
    // down must keep the same order and widths, since the record has no field names to find a
    // value by.
    CElement::Serialize(ar);
    if (ar.IsStoring()) {
        ar << qint32(CentreX) << qint32(CentreY) << qint32(Radius) << qint32(StartAngle);
        ar << Square.left << Square.top << Square.right << Square.bottom;
        ar.WriteString(CurrentText);
        Font.Serialize(ar);
        ar << qint32(Alignment) << qint32(Direction);
        ar.WriteString(SampleText);
        ar << qint32(Colour) << qint32(ForceSpellCheck);
        return;
    }
    // Reads go into locals and are assigned together after the last one, so a read that throws
    // halfway leaves this class's members as they were.
    qint32 cx = 0, cy = 0, radius = 0, start = 0;
    ReadRecordGeometry(ar, cx);
    ReadRecordGeometry(ar, cy);
    ReadRecordGeometry(ar, radius);
    // The angle is read plainly and may have any value; LayoutGlyphs brings it into 0..359.
    ar >> start;
    platform::Rect square;
    ReadRecordGeometry(ar, square);
    const QString current = ar.ReadString();
    CLogFont font;
    font.Serialize(ar);
    qint32 alignment = 0, direction = 0;
    ar >> alignment >> direction;
    const QString sample = ar.ReadString();
    qint32 colour = 0, spell = 0;
    ar >> colour >> spell;
    CentreX = cx;
    CentreY = cy;
    Radius = radius;
    StartAngle = start;
    Square = square;
    CurrentText = current;
    Font = font;
    Alignment = alignment;
    Direction = direction;
    SampleText = sample;
    Colour = COLORREF(colour);
    ForceSpellCheck = spell;
    // The image is not part of the record, so it has to be made again from the loaded fields.
    Render();
}

// --- Rendering ---

std::vector<ArcGlyph> CArcText::LayoutGlyphs() const
{
    std::vector<ArcGlyph> glyphs;
    const QString& text = CurrentText;
    if (text.isEmpty())
        return glyphs;
    CLogFont font(Font);
    CTextBase run;
    run.SetFont(&font);
    // Characters are measured on the circle one font height inside the
    // radius; anticlockwise glyphs also stand on it.
    const int h = Font.lfHeight;
    const double measure = double(Radius) - h;
    // With y pointing down, growing angles run clockwise and 270 is the top of the circle. Any
    // direction value other than ArcAnticlockwise counts as clockwise.
    const bool clockwise = Direction != ArcAnticlockwise;
    QVector<int> widths(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        widths[i] = CharWidth(run, text[i]);

    // A start angle read from a file may lie outside 0..359: whole turns
    // change nothing, and the sums below stay within range.
    const int start = (StartAngle % 360 + 360) % 360;
    int a = start;
    if (Alignment != ArcAlignStart) {
        // The sum stays in radians and is rounded once, so rounding errors do not grow with the
        // length of the text. Using atan2 keeps the angle defined even when the measuring radius
        // is zero.
        double t = 0;
        for (const int w : widths)
            t += std::atan2(double(w), measure);
        const int span = Degrees(t);
        // The shift goes against the writing direction: back for clockwise text, forward for
        // anticlockwise. Centred text moves by half the span, and any other value than start or
        // centre by the whole span.
        const int shift = Alignment == ArcAlignCentre ? span / 2 : span;
        a = clockwise ? start - shift : start + shift;
    }
    // The first glyph stands two degrees before the first angle.
    double theta = (a - 2) * kPi / 180.0;
    const double r = clockwise ? double(Radius) : measure;
    // Clockwise glyphs have their top edge outward, anticlockwise ones inward. At the top of the
    // circle, 270 + 90 is a full turn and so upright; at the bottom, 90 + 270 is too.
    const int turn = clockwise ? 90 : 270;
    glyphs.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        ArcGlyph g;
        g.character = text[i];
        g.position = Degrees(theta);
        g.origin = QPoint(Trunc(std::cos(theta) * r + 0.5), Trunc(std::sin(theta) * r + 0.5));
        g.angle = g.position + turn;
        // A glyph on an exact quarter turn is tilted one degree more, so one at position 270
        // written clockwise gets 361 rather than 360. Its position and origin do not change.
        if (g.angle % 90 == 0)
            g.angle += 1;
        glyphs.push_back(g);
        if (i + 1 < text.size()) {
            // Neighbours are spaced from middle to middle, half of each width, since origin is the
            // middle of the top edge. theta itself is never rounded, only the values stored in the
            // glyph.
            const double step = 0.5 * widths[i] + 0.5 * widths[i + 1];
            const double advance = std::atan2(step, measure);
            theta += clockwise ? advance : -advance;
        }
    }
    return glyphs;
}

void CArcText::Render()
{
    const WaitCursor wait;
    // Dropped before anything can fail, so each early return below leaves a null image and
    // DrawBody falls back to the dotted circle.
    m_image = QImage();
    PrinterService& printer = services::printer();
    printer.EnsureDC();
    const int dpiX = printer.PixelsPerInchX() > 0 ? printer.PixelsPerInchX() : kDefaultDpi;
    const int dpiY = printer.PixelsPerInchY() > 0 ? printer.PixelsPerInchY() : kDefaultDpi;
    const platform::Rect sq = Square.normalized();
    if (sq.width() <= 0 || sq.height() <= 0)
        return;
    // The square is in tenths of a millimetre, 254 to the inch: a side of 508 at 300 dpi gives 600
    // pixels.
    double pw = std::trunc(sq.width() / 254.0 * dpiX + 0.5);
    double ph = std::trunc(sq.height() / 254.0 * dpiY + 0.5);
    // A very large square is rendered at a lower resolution.
    const double largest = std::max(pw, ph);
    if (largest > kMaxImageSide) {
        pw = std::max(1.0, std::trunc(pw * kMaxImageSide / largest));
        ph = std::max(1.0, std::trunc(ph * kMaxImageSide / largest));
    }
    // So is one whose image would hold too many pixels.
    if (pw * ph > double(kMaxImagePixels)) {
        // Scaling both sides by f scales the area by f squared, hence the root. An 8192 by 8192
        // image has four times the allowed pixels, so f is 0.5 and the sides become 4096.
        const double f = std::sqrt(double(kMaxImagePixels) / (pw * ph));
        pw = std::max(1.0, std::trunc(pw * f));
        ph = std::max(1.0, std::trunc(ph * f));
        // Rounding can leave one row or column too many.
        while (pw * ph > double(kMaxImagePixels)) {
            if (pw >= ph)
                pw -= 1;
            else
                ph -= 1;
        }
    }
    if (pw < 1 || ph < 1)
        return;
    QImage image;
    try {
        // Failure to get memory can show as an exception or as a null image, so both are checked.
        image = QImage(int(pw), int(ph), QImage::Format_ARGB32_Premultiplied);
    } catch (const std::bad_alloc&) {
        return;
    }
    if (image.isNull())
        return;
    // Transparent where no glyph is, so a text of any colour shows.
    image.fill(Qt::transparent);
    const std::vector<ArcGlyph> glyphs = LayoutGlyphs();
    if (!glyphs.empty()) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // One unit a tenth of a millimetre, the same scale on both axes,
        // (0, 0) the centre of the circle.
        const double scale = std::min(pw / sq.width(), ph / sq.height());
        // The shift comes before the scale because it is given in pixels. A 600-pixel image of a
        // 508 square gets its origin at pixel 300 and a scale of about 1.18.
        p.translate(pw / 2, ph / 2);
        p.scale(scale, scale);
        CLogFont font(Font);
        CTextBase run;
        run.SetFont(&font);
        run.Colour = Colour;
        for (const ArcGlyph& g : glyphs) {
            run.SetText(QString(g.character));
            run.SetAngle(g.angle);
            double width = 0;
            for (const int w : run.GetAdvances())
                width += w;
            // The glyph hangs from the middle of its top edge.
            const double rad = g.angle * kPi / 180.0;
            p.save();
            // Steps back half the glyph's width along its own turned baseline, so that the middle
            // of the top edge, not its left end, lands on origin.
            p.translate(g.origin.x() - width / 2 * std::cos(rad),
                        g.origin.y() - width / 2 * std::sin(rad));
            run.Draw(p, platform::Rect());
            p.restore();
        }
    }
    // The painter has gone out of scope by now, so the image is complete when it is taken over.
    m_image = image;
}

// --- Geometry ---

void CArcText::CircleFromSquare()
{
    const int w = Square.right - Square.left, h = Square.bottom - Square.top;
    CentreX = Square.left + w / 2;
    CentreY = Square.top + h / 2;
    Radius = std::min(w / 2, h / 2);
}

void CArcText::SizeFontToRadius()
{
    Font.SetHeight(Trunc(Radius * 0.2 + 0.5));
}

// Starts with an empty square at the snapped point; TrackCreate then pulls its sides outward.
void CArcText::PlaceAt(LabelWindow* window, int x, int y)
{
    const QPoint p = services::guides().SnapPoint(window, QPoint(x, y));
    Square = platform::Rect(p.x(), p.y(), p.x(), p.y());
}

void CArcText::TrackCreate(LabelWindow* window, int x, int y, bool)
{
    const QPoint q = services::guides().SnapPoint(window, QPoint(x, y));
    Invalidate(window, true);
    if (q.x() < Square.left)
        Square.left = q.x();
    else
        Square.right = q.x();
    if (q.y() < Square.top)
        Square.top = q.y();
    else
        Square.bottom = q.y();
    // The shorter side is stretched by moving right or bottom. Dragging from (100, 100) to (180,
    // 140) gives a width of 80 and a height of 40, so bottom moves to 180.
    if (Square.width() > Square.height())
        Square.bottom = Square.top + Square.width();
    else
        Square.right = Square.left + Square.height();
    UpdateBounds(window);
    Invalidate(window, false);
}

// The order matters: the font height is derived from the radius, and Render needs both.
void CArcText::EndCreate(LabelWindow* window, int)
{
    CircleFromSquare();
    SizeFontToRadius();
    Render();
    Invalidate(window, false);
}

void CArcText::CalcBounds(LabelWindow*)
{
    Bounds = Square;
}

void CArcText::OnPrinterChanged(LabelWindow* window)
{
    Render();
    Invalidate(window, false);
}

void CArcText::ApplyTracking(LabelWindow*)
{
    const platform::Rect t = TrackRect, s = StartRect;
    if (t == s)
        return;
    Square = t;
    // Kept before CircleFromSquare overwrites it, as the font grows by the ratio of new to old
    // radius: from 100 to 150, a height of 20 becomes 30. After a mere move the image still fits,
    // since glyphs are placed relative to the centre.
    const int oldRadius = Radius;
    CircleFromSquare();
    // A move keeps the image.
    if (t.width() == s.width() && t.height() == s.height())
        return;
    if (oldRadius > 0)
        Font.SetHeight(Trunc(double(Radius) / oldRadius * Font.lfHeight));
    else
        SizeFontToRadius(); // nothing to scale from
    Render();
}

bool CArcText::CanUseHandle(int handle) const
{
    return handle == HandleTopLeft || handle == HandleTopRight || handle == HandleBottomRight ||
           handle == HandleBottomLeft;
}

// Sets the font height from the new radius, so a height chosen earlier is replaced, unlike in
// ApplyTracking, which scales it.
void CArcText::SetBounds(LabelWindow* window, const platform::Rect& rect)
{
    Invalidate(window, true);
    Square = rect;
    CircleFromSquare();
    SizeFontToRadius();
    Render();
    UpdateBounds(window);
    if (window) {
        Invalidate(window, false);
        // ApplyTracking compares these two rectangles and does nothing while they are equal.
        StartRect = TrackRect;
    }
}

// The way back from edited fields to the picture: callers change centre, radius, font or sample
// text and then call this. A centre of 200 with radius 100 gives a square from 100 to 300. The
// font height is left alone.
void CArcText::Refresh()
{
    LabelWindow* window = theLabelWnd;
    Invalidate(window, true);
    CurrentText = SampleText;
    Square = platform::Rect(CentreX - Radius, CentreY - Radius, CentreX + Radius, CentreY + Radius);
    Render();
    UpdateBounds(window);
    Invalidate(window, false);
    RefitInCell(window);
}

// --- Drawing ---

void CArcText::DrawBody(QPainter& dc, const platform::Rect&)
{
    const platform::Rect& r = Square;
    if (m_image.isNull()) {
        dc.save();
        // Width 0 is Qt's cosmetic pen, one device pixel wide at any zoom.
        QPen pen(Qt::black, 0, Qt::DotLine);
        dc.setPen(pen);
        dc.setBrush(Qt::NoBrush);
        dc.drawEllipse(QRect(r.left, r.top, r.width(), r.height()));
        dc.restore();
    } else {
        dc.save();
        dc.setRenderHint(QPainter::SmoothPixmapTransform);
        dc.drawImage(QRectF(r.left, r.top, r.width(), r.height()), m_image);
        dc.restore();
    }
    DrawTracker(dc);
}

// --- Data ---

void CArcText::SetData(const QString& data, int, const QString&, int flag)
{
    if (IgnoresBatchData())
        return;
    LabelWindow* window = theLabelWnd;
    Invalidate(window, true);
    CurrentText = data;
    if (flag)
        Render();
    Invalidate(window, false);
    TellOwner(window);
}

void CArcText::BeginDataEntry()
{
    EnterInitialData();
    CElement::BeginDataEntry();
}

void CArcText::EndDataEntry()
{
    // An element with a fixed source keeps its current text; the others return to the sample.
    if (DataSource != SourceFixed) {
        LabelWindow* window = theLabelWnd;
        CurrentText = SampleText;
        Invalidate(window, true);
        Render();
        Invalidate(window, false);
    }
    CElement::EndDataEntry();
}

// Renders the current text again, whereas Refresh would put the sample back first.
void CArcText::RefreshLayout()
{
    LabelWindow* window = theLabelWnd;
    Invalidate(window, true);
    Render();
    Invalidate(window, false);
}

// --- Font and colour ---

bool CArcText::GetFont(CLogFont& font) const
{
    font = Font;
    return true;
}

// Radius and square stay, but the glyph positions change too, because LayoutGlyphs measures with
// the font's height and widths.
void CArcText::SetFont(LabelWindow* window, const CLogFont& font)
{
    Invalidate(window, true);
    Font = font;
    Render();
    Invalidate(window, false);
}

bool CArcText::GetColour(COLORREF& colour) const
{
    colour = Colour;
    return true;
}

void CArcText::MatchColours(LabelWindow* window, const CElement& source)
{
    Invalidate(window, true);
    COLORREF c = 0;
    // A source without a colour leaves this one unchanged. The colour is painted into the image,
    // so a new one needs a render.
    if (source.GetColour(c)) {
        Colour = c;
        Render();
    }
    Invalidate(window, false);
}
