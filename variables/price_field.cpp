/*
 * Shows a price on a label as separate text parts (symbols, amounts and decimal separator) laid
 * out by a shared price format. Text comes in through SetData or the samples and reaches the parts
 * through TakeAmounts, with the minus sign held apart in negative. RecalcLayout then sets texts
 * and heights with ApplyFormat, measures with CalcTextRect, fits and justifies in the frame,
 * positions with PlaceParts and turns the result about origin. GetData goes the other way and
 * reads the price back out of the parts. The parts therefore hold the current data as well as its
 * appearance, and the layout has to stand being run again over its own output.
 */
#include "variables/price_field.h"

#include "model/element_list.h"
#include "model/globals.h"
#include "model/guide_service.h"
#include "model/helpers.h"
#include "model/preference_service.h"
#include "model/template_writer.h"
#include "platform/wait_cursor.h"
#include "variables/price_format.h"
#include "variables/price_preferences.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Whether the digits of a text make a number other than zero, however many
// digits there are.
bool HasValue(const QString& text)
{
    for (const QChar c : text)
        if (IsAsciiDigit(c) && c != QLatin1Char('0'))
            return true;
    return false;
}

// A "-" before the first digit.
bool LeadsWithMinus(const QString& text)
{
    for (const QChar c : text) {
        if (IsAsciiDigit(c))
            return false;
        // Other characters before it are skipped, so "$-5" is negative and "5-" is not. A lone "-"
        // also counts, so ParsePrice asks for a value as well.
        if (c == QLatin1Char('-'))
            return true;
    }
    return false;
}

QString WithoutMinus(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char('-'));
    return t;
}

// Rounded half up and held to what an int can take: a part size from a
// damaged format may be huge or not a number.
int Round(double v)
{
    const double r = std::trunc(v + 0.5);
    // std::clamp would pass on a value that is not a number, and converting that to int is
    // undefined.
    if (std::isnan(r))
        return 0;
    return int(std::clamp(r, double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

// The rotation step of the preferences in whole degrees.
int RotationStep()
{
    return Round(services::preferences().RotationAngle() / kPi * 180.0);
}

} // namespace

// --- Construction ---

CPriceField::CPriceField()
{
    const PriceElementPreferences& prefs = thePricePreferences;
    const PriceElementPreferences::Price& p = prefs.PricePreferences;
    for (int i = 0; i < partCount; ++i) {
        parts[size_t(i)].SetLogFont(prefs.PriceFont[size_t(i)]);
        parts[size_t(i)].Colour = p.TextColour;
    }
    colouredBackground = p.ColouredBackground;
    backgroundColour = p.BackgroundColour;
    crossOutPattern = p.CrossOutPattern;
    for (CLine& line : crossOutLines) {
        line.Thickness = p.CrossOutThickness;
        line.EndStyle = p.CrossOutEndStyle;
        line.Colour = p.CrossOutColour;
    }
    // The format has to be set before NormaliseSecondaryAmount, which reads its flags through the
    // pointer. No layout is done yet; the samples just stand in the parts.
    priceFormat = FormatNamed(p.Format);
    samplePrimary = QStringLiteral("12");
    sampleSecondary = QStringLiteral("34");
    parts[partPrimaryAmount].SetText(samplePrimary);
    parts[partSecondaryAmount].SetText(sampleSecondary);
    NormaliseSecondaryAmount();
}

CPriceField::CPriceField(const CPriceField& other) = default;
CPriceField& CPriceField::operator=(const CPriceField& other) = default;
CPriceField::~CPriceField() = default;

// The rest of the class uses priceFormat without a null test, so a name missing from the list is
// answered with the standard format.
const tagPRICEFORMAT* CPriceField::FormatNamed(const QString& name)
{
    const tagPRICEFORMAT* f = thePriceFormatList.Find(name);
    return f ? f : thePriceFormatList.standardFormat();
}

QString CPriceField::PriceFormatName() const
{
    return priceFormat->name;
}

// The font height of the primary amount is the base from which ApplyFormat scales the other parts.
// It is still there when that part's text is empty, because it comes from the font.
int CPriceField::ReferenceHeight() const
{
    const CLogFont* f = parts[partPrimaryAmount].GetFont();
    return f ? f->lfHeight : 0;
}

// Turns the text of the parts; their positions are turned in RecalcLayout, so that has to follow.
void CPriceField::SetPartAngles(int degrees)
{
    for (CTextBase& part : parts)
        part.SetAngle(degrees);
}

// --- Record ---

void CPriceField::Serialize(platform::Archive& ar)
{
    CElement::Serialize(ar);
    if (ar.IsStoring()) {
        ar << qint32(origin.x()) << qint32(origin.y());
        for (CTextBase& part : parts)
            part.Serialize(ar);
        ar << qint32(colouredBackground) << qint32(backgroundColour) << qint32(angle)
           << qint32(crossOut) << qint32(crossOutPattern);
        for (CLine& line : crossOutLines)
            line.Serialize(ar);
        ar.WriteString(samplePrimary);
        ar.WriteString(sampleSecondary);
        ar << qint32(horzJustify) << qint32(vertJustify) << qint32(copyFit);
        ar << formatRect.left << formatRect.top << formatRect.right << formatRect.bottom;
        ar.WriteString(priceFormat->name);
        return;
    }
    // Read into copies: a record cut anywhere leaves the element as it was.
    qint32 x = 0, y = 0;
    ar >> x >> y;
    std::array<CTextBase, partCount> runs = parts;
    for (CTextBase& run : runs)
        run.Serialize(ar);
    qint32 coloured = 0, background = 0, turn = 0, cross = 0, pattern = 0;
    ar >> coloured >> background;
    // Records older than 260 have no angle and stay at 0; reading one would shift the fields after
    // it.
    if (theFileVersion >= 260)
        ar >> turn;
    ar >> cross >> pattern;
    std::array<CLine, 2> lines = crossOutLines;
    for (CLine& line : lines)
        line.Serialize(ar);
    const QString primary = ar.ReadString();
    const QString secondary = ar.ReadString();
    qint32 horz = 0, vert = 0, fit = 0;
    ar >> horz >> vert >> fit;
    platform::Rect frame;
    ar >> frame.left >> frame.top >> frame.right >> frame.bottom;
    const QString formatName = ar.ReadString();

    origin = QPoint(x, y);
    parts = runs;
    colouredBackground = coloured;
    backgroundColour = COLORREF(background);
    angle = turn;
    crossOut = cross;
    crossOutPattern = pattern;
    crossOutLines = lines;
    samplePrimary = primary;
    sampleSecondary = secondary;
    horzJustify = horz;
    vertJustify = vert;
    copyFit = fit;
    formatRect = frame;
    priceFormat = FormatNamed(formatName);
    // The flag is not in the record. ApplyFormat may have put the sign before the primary amount,
    // the separator or the secondary amount, whichever came first, so all three are looked at.
    negative = LeadsWithMinus(parts[partPrimaryAmount].GetText()) ||
               LeadsWithMinus(parts[partDecimalSeparator].GetText()) ||
               LeadsWithMinus(parts[partSecondaryAmount].GetText());
    RecalcLayout(nullptr);
}

// --- Layout ---

void CPriceField::NormaliseSecondaryAmount()
{
    // An empty text first becomes "00", so that a missing and a zero amount are treated alike;
    // secondaryShowZero then decides whether the zeros stay. "50" passes unchanged unless
    // secondaryNeverShow is set.
    const tagPRICEFORMAT& f = *priceFormat;
    CTextBase& s = parts[partSecondaryAmount];
    s.SetText(WithoutMinus(s.GetText()));
    if (f.secondaryNeverShow)
        s.SetText(QString());
    else if (!HasValue(s.GetText()) && s.GetText().isEmpty())
        s.SetText(QStringLiteral("00"));
    if (f.secondaryAlwaysShow && s.GetText().isEmpty())
        s.SetText(QStringLiteral("00"));
    if (!HasValue(s.GetText()) && !f.secondaryShowZero) {
        s.SetText(QString());
        return;
    }
    if (f.secondaryShowZero && !HasValue(s.GetText()) && s.GetText().isEmpty() &&
        !f.secondaryNeverShow)
        s.SetText(QStringLiteral("00"));
}

// Three cases: a primary amount with a value, none but a format with a suffix (as in "34p"), and
// none without a suffix. RecalcLayout may call this twice in a row, so what an earlier pass added
// (sign, digit separators) has to be taken off before it is added again.
void CPriceField::ApplyFormat()
{
    const tagPRICEFORMAT& f = *priceFormat;
    const int h = ReferenceHeight();
    auto scaled = [h](double s) { return Round(s * h); };
    CTextBase& symbol = parts[partPrimarySymbol];
    CTextBase& primary = parts[partPrimaryAmount];
    CTextBase& separator = parts[partDecimalSeparator];
    CTextBase& secondary = parts[partSecondaryAmount];
    CTextBase& suffix = parts[partSecondarySymbol];
    // The sign of a negative price is put back in front of the first amount
    // shown at the end; the rules below see the digits alone.
    secondary.SetText(WithoutMinus(secondary.GetText()));

    if (HasValue(primary.GetText())) {
        symbol.SetText(f.partText[0]);
        if (!symbol.GetText().isEmpty())
            symbol.SetHeight(scaled(f.partSize[0]));
        primary.KeepDigitsOnly();
        if (!f.digitSeparator.isEmpty()) {
            const QString digits = primary.GetText();
            // The last n groups of three get a separator in front: "1234567" has n = 2 and head =
            // 1 and becomes 1,234,567. The - 1 keeps "123456" at n = 1, so no separator leads the
            // text.
            const int n = (int(digits.size()) - 1) / 3;
            const int head = int(digits.size()) - 3 * n;
            QString grouped = digits.left(head);
            for (int i = 0; i < n; ++i)
                grouped += f.digitSeparator + digits.mid(head + 3 * i, 3);
            primary.SetText(grouped);
        }
        if (secondary.GetText().isEmpty()) {
            separator.SetText(QString());
        } else {
            separator.SetText(f.partText[2]);
            if (!separator.GetText().isEmpty())
                separator.SetHeight(scaled(f.partSize[2]));
            secondary.SetHeight(scaled(f.partSize[3]));
        }
        suffix.SetText(QString());
    } else if (!f.partText[4].isEmpty()) {
        // Below one whole unit the secondary amount stands alone at the full height with its
        // suffix, "05" as "5p".
        suffix.SetText(f.partText[4]);
        if (secondary.GetText().isEmpty())
            secondary.SetText(QStringLiteral("0"));
        suffix.SetHeight(scaled(f.partSize[4]));
        symbol.SetText(QString());
        primary.SetText(QString());
        separator.SetText(QString());
        // Zeros are trimmed only if another digit is there to end the trimming, so "00" keeps its
        // digits.
        if (HasValue(secondary.GetText()))
            secondary.TrimLeadingZeros();
        if (!secondary.GetText().isEmpty())
            secondary.SetHeight(h);
    } else {
        suffix.SetText(f.partText[4]);
        if (f.primaryAlwaysShow) {
            symbol.SetText(f.partText[0]);
            if (!symbol.GetText().isEmpty())
                symbol.SetHeight(scaled(f.partSize[0]));
            // Gives "0.50"; without the flag the price starts at the separator, as ".50".
            primary.SetText(QStringLiteral("0"));
        } else {
            symbol.SetText(QString());
            primary.SetText(QString());
        }
        if (secondary.GetText().isEmpty()) {
            separator.SetText(QString());
        } else {
            separator.SetText(f.partText[2]);
            if (!separator.GetText().isEmpty())
                separator.SetHeight(scaled(f.partSize[2]));
            if (f.primaryAlwaysShow) {
                secondary.SetHeight(scaled(f.partSize[3]));
            } else {
                // With no primary amount to stand beside, these two take the full height instead
                // of their scaled sizes.
                separator.SetHeight(h);
                secondary.SetHeight(h);
            }
        }
    }

    // A negative price: the sign before the first amount shown (after a
    // leading symbol); a zero price shows none.
    if (negative && (HasValue(primary.GetText()) || HasValue(secondary.GetText()))) {
        for (CTextBase* part : {&primary, &separator, &secondary})
            if (!part->GetText().isEmpty()) {
                // For ".50" the sign lands in the separator's text, as "-."; the next pass sets
                // that text afresh.
                part->SetText(QLatin1Char('-') + part->GetText());
                break;
            }
    }
}

// Widths come in tenths of the coordinate unit: 1235 gives (1235 + 5) / 10 = 124. The rectangle
// starts at origin and is neither justified nor turned yet.
void CPriceField::CalcTextRect()
{
    // Widths from extreme fonts are summed wide and the edges saturate.
    qint64 total = 0;
    for (const CTextBase& part : parts)
        total += part.GetTextWidth();
    textRect = platform::Rect(origin.x(), origin.y(),
                              SaturateToInt(double(origin.x()) + double((total + 5) / 10)),
                              SaturatingAdd(origin.y(), ReferenceHeight()));
}

// Positions are worked out on the unturned text rectangle. The offset of a part is the sum of the
// unrounded widths before it, rounded once, so the rounding errors of single parts do not add up.
void CPriceField::PlaceParts()
{
    const tagPRICEFORMAT& f = *priceFormat;
    platform::Rect a, b;
    int widths[partCount];
    for (int i = 0; i < partCount; ++i)
        widths[i] = parts[size_t(i)].GetTextWidth();
    const CLogFont* primaryFont = parts[partPrimaryAmount].GetFont();
    for (int i = 0; i < partCount; ++i) {
        CTextBase& part = parts[size_t(i)];
        if (part.GetText().isEmpty())
            continue;
        qint64 preceding = 0;
        if (f.symbolSuffix) {
            // The amounts first, then whichever symbol is shown.
            static constexpr int kOrder[partCount][4] = {
                {1, 2, 3, -1}, {-1, -1, -1, -1}, {1, -1, -1, -1}, {1, 2, -1, -1}, {1, 2, 3, -1}};
            // Row i names the parts to the left of part i, with -1 for none: row 0 puts part 0
            // after parts 1, 2 and 3.
            for (int p : kOrder[i])
                if (p >= 0)
                    preceding += widths[p];
        } else {
            for (int p = 0; p < i; ++p)
                preceding += widths[p];
        }
        part.X = SaturateToInt(double(textRect.left) + double((preceding + 5) / 10));
        part.Y = textRect.top;
        if (i == partPrimaryAmount)
            continue;
        const int alignment = f.partAlignment[i];
        if (alignment != AlignBaseline) {
            const QString zero = QStringLiteral("0");
            // Symbols are measured by their own ink. Amounts and separator are measured by a "0",
            // so the alignment does not shift with the digits shown.
            if (i == partPrimarySymbol || i == partSecondarySymbol)
                part.GetInkRect(a);
            else
                part.GetInkRect(a, &zero);
            if (b.isNull())
                parts[partPrimaryAmount].GetInkRect(b, &zero);
        }
        switch (alignment) {
        case AlignTop:
            part.Y = SaturateToInt(double(part.Y) + b.top - a.top);
            break;
        case AlignCentre:
            // With the primary's ink from 20 to 120 and this part's from 5 to 45 the shift is 30 -
            // 5 + 20 = 45; the ink then runs from 50 to 90, centred on 70 like the primary's.
            part.Y = SaturateToInt(
                double(qint64(part.Y) + (qint64(b.height()) - a.height()) / 2 - a.top + b.top));
            break;
        case AlignBottom:
            part.Y = SaturateToInt(double(part.Y) + b.bottom - a.bottom);
            break;
        case AlignBaseline: {
            const CLogFont* own = part.GetFont();
            // Equal baselines mean equal top plus ascent: with ascents of 180 for the primary and
            // 90 here, this part goes down by 90.
            if (primaryFont && own)
                part.Y = SaturateToInt(double(part.Y) + primaryFont->GetTextMetrics().tmAscent -
                                       own->GetTextMetrics().tmAscent);
            break;
        }
        default:
            break;
        }
    }
}

void CPriceField::RecalcLayout(LabelWindow* window)
{
    platform::WaitCursor wait;
    const platform::Rect frame = formatRect;
    Invalidate(window, true);
    ApplyFormat();
    CalcTextRect();

    // The tighter ratio counts: a text of 500 x 50 in a frame of 400 x 100 has the ratios 0.8 and
    // 2, so a height of 50 becomes 40.
    if (copyFit) {
        const int h = ReferenceHeight();
        double r = textRect.height() ? double(frame.height()) / textRect.height() : 1.0;
        if (textRect.width() > 0)
            r = std::min(r, double(frame.width()) / textRect.width());
        // Bounded so that no frame, however large, overflows the height.
        parts[partPrimaryAmount].SetHeight(int(std::clamp(std::trunc(r * h), -1e6, 1e6)));
        // The other parts take their heights from the new reference height, so format and
        // measurement are run again.
        ApplyFormat();
        CalcTextRect();
    }

    const int spareWidth = SaturateToInt(double(frame.width()) - textRect.width());
    // Without copy fit just the horizontal place follows the frame; top and height stay as
    // measured. Justification 0 leaves the text at the origin.
    if (!copyFit) {
        int left = textRect.left;
        if (horzJustify == 1)
            left = SaturateToInt(frame.left + std::ceil(spareWidth / 2.0));
        else if (horzJustify == 2)
            left = SaturateToInt(double(frame.right) - textRect.width());
        textRect = textRect.translated(SaturateToInt(double(left) - textRect.left), 0);
    } else {
        if (horzJustify == 1)
            textRect = textRect.translated(Round(spareWidth * 0.5), 0);
        else if (horzJustify == 2)
            textRect = textRect.translated(spareWidth, 0);
        const int spareHeight = SaturateToInt(double(frame.height()) - textRect.height());
        if (vertJustify == 1)
            textRect = textRect.translated(0, Round(spareHeight * 0.5));
        else if (vertJustify == 2)
            textRect = textRect.translated(0, spareHeight);
    }

    // Needs the justified rectangle, and has to come before the turning, which starts from the
    // positions set here.
    PlaceParts();

    if (crossOut) {
        const int inset = crossOutLines[0].Thickness / 2;
        const platform::Rect r = textRect.inflated(-inset, -inset);
        QPoint ends[4] = {
            {r.left, r.bottom}, {r.right, r.top}, {r.left, r.top}, {r.right, r.bottom}};
        for (QPoint& p : ends)
            RotatePoint(p, origin.x(), origin.y(), angle);
        crossOutLines[0].SetEndPoints(nullptr, ends[0].x(), ends[0].y(), ends[1].x(), ends[1].y());
        crossOutLines[1].SetEndPoints(nullptr, ends[2].x(), ends[2].y(), ends[3].x(), ends[3].y());
    }

    // Only the parts placed above are turned: an empty part keeps the
    // position it has, which turning again at every layout (and so at every
    // load) would move.
    if (angle > 0)
        for (CTextBase& part : parts) {
            if (part.GetText().isEmpty())
                continue;
            // PlaceParts has just set X and Y afresh for these parts, so the turn does not add up
            // over repeated layouts.
            QPoint p(part.X, part.Y);
            RotatePoint(p, origin.x(), origin.y(), angle);
            part.X = p.x();
            part.Y = p.y();
        }

    if (window) {
        UpdateBounds(window);
        Invalidate(window, false);
    }
}

// Heights are left out of the comparison, since the format gives the parts different ones. A part
// without a font makes the answer false.
bool CPriceField::IsSingleTypeface() const
{
    const CLogFont* first = parts[0].GetFont();
    if (!first)
        return false;
    for (int i = 1; i < partCount; ++i) {
        const CLogFont* f = parts[size_t(i)].GetFont();
        if (!f || f->lfFaceName != first->lfFaceName ||
            f->GetStyleIndex() != first->GetStyleIndex())
            return false;
    }
    return true;
}

// --- Fonts and colours ---

bool CPriceField::GetFont(CLogFont& font) const
{
    if (const CLogFont* f = parts[partPrimaryAmount].GetFont())
        font = *f;
    return true;
}

void CPriceField::SetFont(LabelWindow* window, const CLogFont& font)
{
    for (CTextBase& part : parts) {
        CLogFont copy(font);
        part.SetFont(&copy);
    }
    RecalcLayout(window);
}

bool CPriceField::GetColour(COLORREF& colour) const
{
    colour = parts[partPrimaryAmount].Colour;
    return true;
}

bool CPriceField::GetBackgroundColour(COLORREF& colour) const
{
    colour = backgroundColour;
    return colouredBackground != 0;
}

bool CPriceField::GetCrossOutColour(COLORREF& colour) const
{
    colour = crossOutLines[0].Colour;
    return crossOut != 0;
}

void CPriceField::MatchColours(LabelWindow* window, const CElement& source)
{
    COLORREF c = 0;
    if (source.GetColour(c))
        for (CTextBase& part : parts)
            part.Colour = c;
    if (colouredBackground && source.GetBackgroundColour(c))
        backgroundColour = c;
    if (source.GetCrossOutColour(c))
        for (CLine& line : crossOutLines)
            line.SetColour(window, c);
    RecalcLayout(window);
}

// --- Geometry ---

void CPriceField::PlaceAt(LabelWindow* window, int x, int y)
{
    const QPoint old = origin;
    // Snapping may move the point, so the frame is shifted by what origin really moved, not by the
    // distance asked for.
    origin = services::guides().SnapPoint(window, QPoint(x, y));
    // The frame travels with the origin.
    formatRect = formatRect.translated(origin.x() - old.x(), origin.y() - old.y());
    parts[partPrimarySymbol].SetText(priceFormat->partText[0]);
    RecalcLayout(window);
}

void CPriceField::CalcBounds(LabelWindow* window)
{
    // With copy fit or justification the frame belongs to the element too. The union keeps text
    // that is wider than the frame inside the bounds.
    platform::Rect r = textRect;
    if (copyFit || horzJustify)
        r = formatRect.united(textRect);
    Bounds = angle > 0 ? GetRotatedBounds(r, angle) : r;
    if (crossOut)
        for (CLine& line : crossOutLines)
            line.CalcBounds(window);
}

bool CPriceField::KeepsAspectRatio() const
{
    return !(DataSource != SourceFixed && copyFit);
}

bool CPriceField::CanUseHandle(int handle) const
{
    switch (handle) {
    case HandleTopLeft:
    case HandleTopRight:
    case HandleBottomRight:
    case HandleBottomLeft:
        return true;
    default:
        break;
    }
    if (handle < HandleTopLeft || handle > HandleLeft)
        return false;
    if (copyFit)
        return true;
    // Without justification there is no frame width to drag. With it, the usable sides are those
    // at the ends of the text line: left and right at 0 and 180 degrees, top and bottom at 90 and
    // 270.
    if (!horzJustify)
        return false;
    if (angle == 0 || angle == 180)
        return handle == HandleRight || handle == HandleLeft;
    if (angle == 90 || angle == 270)
        return handle == HandleTop || handle == HandleBottom;
    return false;
}

void CPriceField::ApplyTracking(LabelWindow*)
{
    const platform::Rect t = TrackRect, s = StartRect;
    if (t == s)
        return;
    // An axis of no extent (a price whose parts are all empty) is not scaled.
    const double sx = s.width() ? double(t.width()) / s.width() : 1.0;
    const double sy = s.height() ? double(t.height()) / s.height() : 1.0;
    const platform::Rect r = copyFit || horzJustify ? formatRect : textRect;
    const CLogFont* f = parts[partPrimaryAmount].GetFont();
    // The quarter turn decides which screen axis belongs to which text axis: at 1 and 3 the width
    // runs vertically and is scaled by sy, the height by sx. The origin is taken from a different
    // edge of the tracked rectangle in each turn.
    const int q = (f ? f->GetAngle() : 0) / 90;
    int x = origin.x(), y = origin.y(), w = r.width(), h = r.height();
    switch (q) {
    case 0:
    case 2:
        x = t.left + Round((x - s.left) * sx);
        y = q == 0 ? t.top : t.bottom;
        w = Round(r.width() * sx);
        h = Round(r.height() * sy);
        break;
    default:
        x = q == 1 ? t.right : t.left;
        y = t.top + Round((y - s.top) * sy);
        w = Round(r.width() * sy);
        h = Round(r.height() * sx);
        break;
    }
    origin = QPoint(x, y);
    // Without copy fit the text has a height of its own, so dragging from 50 to 75 turns a font
    // height of 40 into 60.
    if (!copyFit && h != r.height() && r.height() != 0)
        parts[partPrimaryAmount].SetHeight(Round(double(h) / r.height() * ReferenceHeight()));
    if (copyFit || horzJustify)
        formatRect = platform::Rect(x, y, x + w, y + h);
    RecalcLayout(nullptr);
}

void CPriceField::Rotate(LabelWindow* window)
{
    Turn(window, nullptr);
}

void CPriceField::RotateAbout(LabelWindow* window, int x, int y)
{
    const QPoint about(x, y);
    Turn(window, &about);
}

void CPriceField::Turn(LabelWindow* window, const QPoint* about)
{
    const int step = RotationStep();
    if (about) {
        const QPoint old = origin;
        // The point is turned by the exact preference, the text angle by whole degrees.
        RotatePointRadians(origin, about->x(), about->y(), services::preferences().RotationAngle());
        // The frame travels with the origin.
        formatRect = formatRect.translated(origin.x() - old.x(), origin.y() - old.y());
    }
    // The result lies in 0 to 359 for a negative step too: 30 - 90 = -60 becomes 300. RecalcLayout
    // and CalcBounds turn only for angles above 0 and rely on this.
    angle = (((step + angle) % 360) + 360) % 360;
    SetPartAngles(angle);
    RecalcLayout(window);
}

void CPriceField::SetBounds(LabelWindow* window, const platform::Rect& rect)
{
    Invalidate(window, true);
    const platform::Rect r = rect.normalized();
    // Being fitted to a rectangle switches copy fit on, and the angle is cut to a quarter turn:
    // 135 becomes 90.
    copyFit = 1;
    formatRect = r;
    angle = angle / 90 * 90;
    SetPartAngles(angle);
    origin = QuarterTurnOrigin(r, angle);
    // The frame is kept as it lies before turning, so at 90 and 270 degrees its width is the
    // cell's height.
    if (angle == 90 || angle == 270)
        formatRect = platform::Rect(r.left, r.top, r.left + r.height(), r.top + r.width());
    // Laid out also without a window, so that a cell fitted headless (the
    // print station, a loaded table) draws where its cell is.
    RecalcLayout(window);
    if (window) {
        Invalidate(window, false);
        StartRect = TrackRect;
    }
}

void CPriceField::Refresh()
{
    Invalidate(theLabelWnd, true);
    ShowSampleData(theLabelWnd);
    RefitInCell(theLabelWnd);
}

// --- Drawing ---

void CPriceField::DrawBody(QPainter& dc, const platform::Rect& clip)
{
    // A price with variable data shows nothing while both amounts are zero or empty; a fixed price
    // is drawn even at zero. The tracker below is drawn in both cases.
    if (DataSource == SourceFixed || !IsDataEmpty()) {
        if (colouredBackground) {
            // A turned price: the text rectangle turned about the origin,
            // under the parts.
            const platform::Rect& r = textRect;
            std::array<QPoint, 4> corners = {QPoint(r.left, r.top), QPoint(r.right, r.top),
                                             QPoint(r.right, r.bottom), QPoint(r.left, r.bottom)};
            for (QPoint& p : corners)
                RotatePoint(p, origin.x(), origin.y(), angle);
            FillCorners(dc, corners, backgroundColour);
        }
        for (const CTextBase& part : parts)
            part.Draw(dc, clip);
        if (crossOut) {
            if (crossOutPattern == crossOutUpward || crossOutPattern == crossOutBoth)
                crossOutLines[0].Draw(dc, clip);
            if (crossOutPattern == crossOutDownward || crossOutPattern == crossOutBoth)
                crossOutLines[1].Draw(dc, clip);
        }
    }
    DrawTracker(dc);
}

// --- Data ---

QString CPriceField::DataSeparator() const
{
    // Prefers the format's separator as ParsePrice does, so a text from GetData can be read back
    // by it.
    const QString& s = priceFormat->partText[2];
    return s.isEmpty() ? GetLocaleString(LocaleValue::MonetaryDecimal) : s;
}

// For "$1,234.5" with "." as separator primary becomes "1234" and secondary "50"; for "1.999"
// secondary is "99", cut and not rounded. Without a separator all digits go to the primary amount.
void CPriceField::ParsePrice(const QString& text, QString& primary, QString& secondary) const
{
    primary.clear();
    secondary.clear();
    qsizetype p = -1;
    const QString& own = priceFormat->partText[2];
    if (!own.isEmpty())
        p = text.indexOf(own);
    if (p < 0) {
        const QString locale = GetLocaleString(LocaleValue::MonetaryDecimal);
        if (!locale.isEmpty())
            p = text.indexOf(locale);
    }
    if (p < 0)
        p = text.size();
    for (qsizetype i = 0; i < p; ++i)
        if (IsAsciiDigit(text[i]))
            primary += text[i];
    for (qsizetype i = p; i < text.size() && secondary.size() < 2; ++i)
        if (IsAsciiDigit(text[i]))
            secondary += text[i];
    // One digit after the separator means tenths, so "5" becomes "50".
    if (secondary.size() == 1)
        secondary += QLatin1Char('0');
    // The sign travels in front of primary, even when that has no digits, and TakeAmounts takes it
    // off again. "-0.00" loses its sign.
    if (LeadsWithMinus(text) && (HasValue(primary) || HasValue(secondary)))
        primary.prepend(QLatin1Char('-'));
}

void CPriceField::TakeAmounts(const QString& primary, const QString& secondary)
{
    negative = LeadsWithMinus(primary);
    parts[partPrimaryAmount].SetText(WithoutMinus(primary));
    parts[partSecondaryAmount].SetText(secondary);
    NormaliseSecondaryAmount();
}

void CPriceField::ShowSampleData(LabelWindow* window)
{
    TakeAmounts(samplePrimary, sampleSecondary);
    RecalcLayout(window);
}

void CPriceField::SetData(const QString& data, int, const QString&, int)
{
    if (IgnoresBatchData())
        return;
    QString primary, secondary;
    ParsePrice(data, primary, secondary);
    TakeAmounts(primary, secondary);
    RecalcLayout(theLabelWnd);
    TellOwner(theLabelWnd);
}

QString CPriceField::GetData() const
{
    // The shown text may hold digit separators and a sign; both are dropped here, and the sign
    // comes from negative.
    QString digits;
    for (const QChar c : parts[partPrimaryAmount].GetText())
        if (IsAsciiDigit(c))
            digits += c;
    const QString secondaryText = WithoutMinus(parts[partSecondaryAmount].GetText());
    QString out =
        negative && (HasValue(digits) || HasValue(secondaryText)) ? QStringLiteral("-") : QString();
    out += digits.isEmpty() ? QStringLiteral("0") : digits;
    out += DataSeparator();
    // A single digit can come from ApplyFormat trimming "05" to "5", so the zero goes in front and
    // 0.05 results. In ParsePrice a single digit means tenths and gets its zero behind.
    if (secondaryText.isEmpty())
        out += QStringLiteral("00");
    else if (secondaryText.size() == 1)
        out += QLatin1Char('0') + secondaryText;
    else
        out += secondaryText;
    return out;
}

QString CPriceField::GetSampleData() const
{
    QString digits;
    for (const QChar c : samplePrimary)
        if (IsAsciiDigit(c))
            digits += c;
    QString out = LeadsWithMinus(samplePrimary) ? QStringLiteral("-") : QString();
    out += digits.isEmpty() ? QStringLiteral("0") : digits;
    if (!sampleSecondary.isEmpty()) {
        out += DataSeparator();
        if (sampleSecondary.size() == 1)
            out += QLatin1Char('0');
        out += sampleSecondary;
    }
    return out;
}

void CPriceField::SetSampleData(LabelWindow* window, const QString& data)
{
    ParsePrice(data, samplePrimary, sampleSecondary);
    ShowSampleData(window);
}

bool CPriceField::IsDataEmpty() const
{
    return !HasValue(parts[partPrimaryAmount].GetText()) &&
           !HasValue(parts[partSecondaryAmount].GetText());
}

void CPriceField::BeginDataEntry()
{
    EnterInitialData();
    CElement::BeginDataEntry();
}

void CPriceField::EndDataEntry()
{
    // A price with variable data goes back to its sample here, so the last entered value does not
    // stay on the label.
    if (DataSource != SourceFixed)
        ShowSampleData(theLabelWnd);
    CElement::EndDataEntry();
}

// --- Template ---

void CPriceField::WriteTemplate(TemplateWriter& out) const
{
    const char* in = "    ";
    out << "  <price>\n\n";
    CElement::WriteTemplate(out);
    out << QStringLiteral("    <position units=\"TMM\" x=\"%1\" y=\"%2\"/>\n")
               .arg(origin.x())
               .arg(origin.y());
    out.number(in, "angle", angle);
    out << QStringLiteral("    <text-colour=\"%1\"/>\n")
               .arg(FormatColour(parts[partPrimarySymbol].Colour));
    out.number(in, "coloured-background", colouredBackground);
    out << QStringLiteral("    <background-colour=\"%1\"/>\n").arg(FormatColour(backgroundColour));
    out.number(in, "copy-fit", copyFit);
    out << QStringLiteral("    <format-rectangle units=\"TMM\" width=\"%1\" height=\"%2\"/>\n")
               .arg(formatRect.width())
               .arg(formatRect.height());
    out << QStringLiteral("    <justification horizontal=\"%1\" vertical=\"%2\"/>\n")
               .arg(horzJustify)
               .arg(vertJustify);
    out << "\n";
    for (const CTextBase& part : parts)
        if (const CLogFont* f = part.GetFont())
            f->WriteTemplate(out);
    if (crossOut) {
        const CLine& line = crossOutLines[0];
        out << "    <cross-out>\n\n";
        out.number("        ", "pattern", crossOutPattern);
        out << QStringLiteral("        <thickness units=\"TMM\" value=\"%1\"/>\n")
                   .arg(line.Thickness);
        out.number("        ", "end-style", line.EndStyle);
        out << QStringLiteral("        <colour=\"%1\"/>\n").arg(FormatColour(line.Colour));
        out << "\n    </cross-out>\n\n";
    }
    thePriceFormatList.WriteTemplate(out, *priceFormat);
    // The samples as typed: escaped, as every free text of the file.
    out << QStringLiteral("    <sample-data>%1.%2</sample-data>\n")
               .arg(EscapeXmlText(samplePrimary), EscapeXmlText(sampleSecondary));
    out << "\n  </price>\n\n";
}
