/*
 * Implements a text element whose characters, place, font and angle live in Run. ComputeGlyph
 * derives the unrotated GlyphRect from the run, and CalcBounds derives Bounds and Orientation from
 * that, so a change to the run has to be followed by both. Changes made with a window at hand do
 * this through UpdateGlyph, which also repaints. Data holds the sample text, while SetData puts
 * batch text into the run alone, which lets EndDataEntry bring the sample back.
 */
#include "text/symbol.h"

#include "model/element_list.h"
#include "model/globals.h"
#include "model/guide_service.h"
#include "model/helpers.h"
#include "model/label_window.h"
#include "model/preference_service.h"
#include "model/record_geometry.h"
#include "model/template_writer.h"
#include "model/text_preferences.h"

#include <QPainter>

#include <cmath>

namespace {

int Scaled(int v, double k)
{
    // Rounds a positive product to the nearest whole number, halves upwards: 5 scaled by 1.5 is
    // 7.5 and gives 8.
    return int(std::trunc(v * k + 0.5));
}

} // namespace

CSymbol::CSymbol()
{
    const TextElementPreferences::Symbol& p = theTextPreferences.SymbolPreferences;
    Run.SetLogFont(p.Font);
    Run.Colour = p.SymbolColour;
    ColouredBackground = p.ColouredBackground;
    BackgroundColour = p.BackgroundColour;
}

CSymbol::CSymbol(const CSymbol& other) = default;
CSymbol& CSymbol::operator=(const CSymbol& other) = default;
CSymbol::~CSymbol() = default;

// --- Record ---

void CSymbol::Serialize(platform::Archive& ar)
{
    CElement::Serialize(ar);
    if (ar.IsStoring()) {
        // The order of writing is the record's format and must match the reads below: run,
        // background flag, background colour, rectangle, text.
        Run.Serialize(ar);
        ar << qint32(ColouredBackground) << qint32(BackgroundColour);
        ar << GlyphRect.left << GlyphRect.top << GlyphRect.right << GlyphRect.bottom;
        ar.WriteString(Data);
        return;
    }
    // A run record without a font keeps the symbol's own.
    CTextBase run(Run);
    run.Serialize(ar);
    qint32 coloured = 0, background = 0;
    ar >> coloured >> background;
    platform::Rect glyph;
    ReadRecordGeometry(ar, glyph);
    const QString data = ar.ReadString();
    // The fields are assigned only after the last read, so a read that throws leaves these members
    // as they were.
    Run = run;
    ColouredBackground = coloured;
    BackgroundColour = COLORREF(background);
    GlyphRect = glyph;
    Data = data;
}

// --- Glyph ---

int CSymbol::GetAngle() const
{
    const CLogFont* f = Run.GetFont();
    return f ? f->GetAngle() : 0;
}

void CSymbol::ComputeGlyph()
{
    const CLogFont* f = Run.GetFont();
    const int height = f ? f->lfHeight : 0;
    // The text width is divided by ten with rounding, so 123 gives 12 and 125 gives 13. The
    // rectangle ignores the angle; without a font its height is 0.
    GlyphRect = platform::Rect(Run.X, Run.Y, Run.X + (Run.GetTextWidth() + 5) / 10, Run.Y + height);
}

void CSymbol::UpdateGlyph(LabelWindow* window)
{
    ComputeGlyph();
    // Invalidated before and after UpdateBounds, so that both the area the symbol leaves and the
    // one it takes are repainted.
    Invalidate(window, true);
    UpdateBounds(window);
    Invalidate(window, false);
}

void CSymbol::SetCharacter(QChar ch)
{
    // Takes no window and repaints nothing; bounds are left to a later update, such as PlaceAt.
    Data = QString(ch);
    Run.SetText(Data);
    ComputeGlyph();
}

// --- Geometry ---

void CSymbol::PlaceAt(LabelWindow* window, int x, int y)
{
    const QPoint p = services::guides().SnapPoint(window, QPoint(x, y));
    Run.X = p.x();
    Run.Y = p.y();
    UpdateGlyph(window);
}

void CSymbol::CalcBounds(LabelWindow*)
{
    // Counts whole quarter turns: 90 gives 1, 270 gives 3, and 135 also gives 1.
    Orientation = GetAngle() / 90;
    const int angle = GetAngle();
    Bounds = angle > 0 ? GetRotatedBounds(GlyphRect, angle) : GlyphRect;
}

// Carries the change from StartRect to TrackRect over to the run's origin and font height. At
// angle 0, a start of 100 by 20 dragged to 200 by 40 scales both ways by 2, so a glyph height of
// 20 becomes 40 and the font height doubles with it.
void CSymbol::ApplyTracking(LabelWindow*)
{
    const platform::Rect t = TrackRect, s = StartRect;
    if (t == s)
        return;
    // A start side of 0 (an empty glyph) scales by 1.
    const double sx = s.width() ? double(t.width()) / s.width() : 1.0;
    const double sy = s.height() ? double(t.height()) / s.height() : 1.0;
    const int g = GlyphRect.height();
    int h = g;
    const int dx = Run.X - s.left, dy = Run.Y - s.top;
    // The origin lies on the top side at 0, the right at 90, the bottom at 180 and the left at
    // 270, and is pinned to that side. The text's height runs across the rectangle at 90 and 270,
    // so there it follows the horizontal scale.
    switch (GetAngle()) {
    case 0:
        Run.X = Scaled(dx, sx) + t.left;
        Run.Y = t.top;
        h = Scaled(g, sy);
        break;
    case 90:
        Run.X = t.right;
        Run.Y = Scaled(dy, sy) + t.top;
        h = Scaled(g, sx);
        break;
    case 180:
        Run.X = Scaled(dx, sx) + t.left;
        Run.Y = t.bottom;
        h = Scaled(g, sy);
        break;
    case 270:
        Run.X = t.left;
        Run.Y = Scaled(dy, sy) + t.top;
        h = Scaled(g, sx);
        break;
    default:
        // Any other angle: the origin keeps its place in the rectangle and
        // the glyph its size.
        Run.X = Scaled(dx, sx) + t.left;
        Run.Y = Scaled(dy, sy) + t.top;
        break;
    }
    const CLogFont* f = Run.GetFont();
    // Skipped when the height did not change, so that a mere move leaves the font alone; g above 0
    // guards the division.
    if (h != g && g > 0 && f)
        Run.SetHeight(int(std::trunc(double(h) / g * f->lfHeight + 0.5)));
    ComputeGlyph();
}

namespace {

// The rotation step of the preferences in whole degrees.
int RotationStep()
{
    // The preference is in radians: about 0.7854 gives 45.
    return int(std::lround(services::preferences().RotationAngle() * 180.0 / kPi));
}

} // namespace

void CSymbol::Rotate(LabelWindow* window)
{
    Turn(window, nullptr);
}

void CSymbol::RotateAbout(LabelWindow* window, int x, int y)
{
    const QPoint about(x, y);
    Turn(window, &about);
}

void CSymbol::Turn(LabelWindow* window, const QPoint* about)
{
    const int step = RotationStep();
    // With a point, the origin travels round it by the same whole-degree step that is added to the
    // angle, so place and slant stay in step. Without one, the origin stays put and only the angle
    // changes.
    if (about) {
        QPoint origin(Run.X, Run.Y);
        RotatePointRadians(origin, about->x(), about->y(), step * kPi / 180.0);
        Run.X = origin.x();
        Run.Y = origin.y();
    }
    Run.SetAngle(GetAngle() + step);
    UpdateGlyph(window);
}

bool CSymbol::CanUseHandle(int handle) const
{
    // Side handles are refused: the glyph is sized by its font height, and its width follows from
    // the text.
    return handle != HandleTop && handle != HandleRight && handle != HandleBottom &&
           handle != HandleLeft;
}

void CSymbol::SetBounds(LabelWindow* window, const platform::Rect& rect)
{
    // Comes before the run changes, while the symbol still has its old place.
    Invalidate(window, true);
    const platform::Rect r = rect.normalized();
    Run.SetHeight(r.height());
    // Drops to the quarter turn below, so 135 becomes 90, because the origin is worked out for
    // quarter turns.
    const int angle = GetAngle() / 90 * 90;
    if (angle != GetAngle())
        Run.SetAngle(angle);
    const QPoint origin = QuarterTurnOrigin(r, angle);
    Run.X = origin.x();
    Run.Y = origin.y();
    UpdateGlyph(window);
    // With the two equal, ApplyTracking does nothing until TrackRect changes again.
    if (window)
        StartRect = TrackRect;
}

// --- Drawing ---

void CSymbol::DrawBackground(QPainter& dc) const
{
    if (!ColouredBackground)
        return;
    const platform::Rect& r = GlyphRect;
    // Turns the corners of the glyph itself instead of filling Bounds, which at a slanted angle
    // would cover more than the glyph.
    FillCorners(dc, GetRotatedCorners(r.left, r.top, r.right, r.bottom, GetAngle()),
                BackgroundColour);
}

void CSymbol::DrawBody(QPainter& dc, const platform::Rect& clip)
{
    // Painting order matters: the background would hide the run if it came later, and the tracker
    // goes on top.
    DrawBackground(dc);
    Run.Draw(dc, clip);
    DrawTracker(dc);
}

// --- Data ---

void CSymbol::SetData(const QString& data, int, const QString&, int)
{
    if (IgnoresBatchData())
        return;
    // Data is left alone, so the sample text survives the batch.
    Run.SetText(data);
    UpdateGlyph(theLabelWnd);
    // Told after the update, when the new size is known.
    TellOwner(theLabelWnd);
}

void CSymbol::BeginDataEntry()
{
    EnterInitialData();
    CElement::BeginDataEntry();
}

void CSymbol::EndDataEntry()
{
    // Replaces whatever SetData left in the run with the sample text; a fixed source is not reset.
    if (DataSource != SourceFixed)
        Run.SetText(Data);
    UpdateGlyph(theLabelWnd);
    CElement::EndDataEntry();
}

void CSymbol::SetSampleData(LabelWindow* window, const QString& data)
{
    Data = data;
    Run.SetText(Data);
    UpdateGlyph(window);
}

void CSymbol::SetFont(LabelWindow* window, const CLogFont& font)
{
    Invalidate(window, true);
    // The run takes a pointer, so it is given a local copy and the caller's font stays as it is.
    CLogFont copy(font);
    Run.SetFont(&copy);
    UpdateGlyph(window);
}

void CSymbol::Refresh()
{
    UpdateGlyph(theLabelWnd);
    // The glyph is measured again first, so that the cell is fitted to the current size.
    RefitInCell(theLabelWnd);
}

// --- Template ---

void CSymbol::WriteTemplate(TemplateWriter& out) const
{
    const char* in = "    ";
    out << "  <text>\n\n";
    CElement::WriteTemplate(out);
    out << QStringLiteral("    <position units=\"TMM\" x=\"%1\" y=\"%2\"/>\n")
               .arg(Run.X)
               .arg(Run.Y);
    const CLogFont* f = Run.GetFont();
    out.number(in, "angle", !f || f->lfOrientation < 1 ? 0 : GetAngle());
    out << QStringLiteral("    <text-colour=\"%1\"/>\n").arg(FormatColour(Run.Colour));
    out.number(in, "coloured-background", ColouredBackground);
    out << QStringLiteral("    <background-colour=\"%1\"/>\n").arg(FormatColour(BackgroundColour));
    // Writes Data, not the run's text, so batch text does not reach the template.
    out << QStringLiteral("    <sample-data>%1</sample-data>\n").arg(EscapeXmlText(Data));
    out << "\n  </text>\n\n";
}
