// Layout and drawing of a text element: lines from the data text, line
// spacing, justification, bullets, border and rotation.
#include "text/text.h"

#include "model/box.h"
#include "model/element_list.h"
#include "model/guide_service.h"
#include "model/helpers.h"
#include "model/preference_service.h"
#include "model/record_geometry.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/wait_cursor.h"
#include "text/bullet_array.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

bool IsBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == 10 || u == 11 || u == 12 || u == 13;
}

// The range the Formatting page allows for a spacing amount.
constexpr int kMinSpacingAmount = 1;
constexpr int kMaxSpacingAmount = 999;

// Far more rounds than the halvings of any height range take (about 2 log2
// of the range).
constexpr int kMaxCopyFitRounds = 64;

} // namespace

void CText::SplitLines(const QString& s)
{
    DeleteLines();
    const bool joined = CopyFitOn && !PreserveLineBreaks;
    const qsizetype n = s.size();
    qsizetype i = 0;
    qsizetype pieceStart = 0;
    int position = 0;
    int pieceStartPosition = 0;
    int count = 0;
    QString paragraph;
    for (;;) {
        while (i < n && !IsBreak(s.at(i))) {
            ++i;
            ++position;
        }
        const QString piece = s.mid(pieceStart, i - pieceStart);
        if (!joined) {
            if (!InsertLine(count, pieceStartPosition, piece))
                return;
            ++count;
        } else {
            if (!paragraph.isEmpty())
                paragraph += QLatin1Char(' ');
            paragraph += piece;
            if (count == 0) {
                if (!InsertLine(0, pieceStartPosition, paragraph))
                    return;
                count = 1;
            } else {
                Lines[0]->SetText(paragraph);
            }
        }
        if (i >= n)
            return;
        if (!CopyFitOn && MaxLines != -1 && count >= MaxLines)
            return;
        ++position;
        const QChar c = s.at(i);
        const bool pair =
            i + 1 < n && ((c == QLatin1Char('\r') && s.at(i + 1) == QLatin1Char('\n')) ||
                          (c == QLatin1Char('\n') && s.at(i + 1) == QLatin1Char('\r')));
        i += pair ? 2 : 1;
        pieceStart = i;
        pieceStartPosition = position;
    }
}

int CText::GetLineSpacing(int line) const
{
    // Amounts come from files too: held to the range the pages allow, so
    // that Fixed 0 cannot divide by zero nor a huge Relative one overflow.
    const int amount = std::clamp(LineSpaceAmount, kMinSpacingAmount, kMaxSpacingAmount);
    switch (LineSpacing) {
    case SpacingRelative: {
        const TEXTMETRIC& tm = BaseFont.GetTextMetrics();
        return int(std::trunc((tm.tmHeight + tm.tmExternalLeading) / 100.0 * amount + 0.5));
    }
    case SpacingFixed:
        return int(std::trunc(1.0 / amount * 254.0 + 0.5));
    default:
        if (line < 0 || line >= int(Lines.size()))
            return 0;
        return Lines[size_t(line)]->GetHeight();
    }
}

bool CText::MarkBulletLines(int line)
{
    if (!Bullets)
        return true;
    try {
        if (line == -1) {
            BulletLines.clear();
            for (int i = 0; i < int(Lines.size()); ++i)
                if (!Lines[size_t(i)]->GetText().isEmpty())
                    BulletLines.append(i);
            return true;
        }
        if (line < 0 || line >= int(Lines.size()))
            return false;
        if (BulletLines.contains(line))
            return true;
        if (!Lines[size_t(line)]->GetText().isEmpty())
            BulletLines.append(line);
    } catch (const std::bad_alloc&) {
        platform::ShowMessage(msg::kInsufficientMemory, platform::MB_OK);
        return false;
    }
    return true;
}

void CText::Layout(LabelWindow* window, bool skipCopyFit)
{
    ++LayoutRuns;
    const platform::WaitCursor wait;
    Invalidate(window, true);
    if (CopyFitOn && !skipCopyFit)
        CopyFit();
    else if (!CopyFitOn && Bullets)
        MarkBulletLines(-1);

    // Bullet lines read from a file may name lines that no longer exist.
    QVector<int> bulletLines;
    for (int k : BulletLines)
        if (k >= 0 && k < int(Lines.size()))
            bulletLines.append(k);

    int indent = 0;
    if (Bullets && !bulletLines.isEmpty()) {
        Bullets->Layout(int(bulletLines.size()), nullptr, BaseFont.lfHeight);
        indent = Bullets->Indent;
    }

    // The block: every line's spacing but the last's, then the last line's
    // own height; no lines make a block of height 0.
    TextRect.left = Origin.x();
    TextRect.top = Origin.y();
    qint64 height = 0;
    int width = 0;
    for (size_t i = 0; i < Lines.size(); ++i) {
        height += i + 1 < Lines.size() ? GetLineSpacing(int(i)) : Lines[i]->GetHeight();
        width = std::max(width, Lines[i]->GetWidth(-1));
    }
    // The block of a text far beyond any label stops at the bound the record
    // reader takes, so that it is saved as a record that reads back.
    const auto bounded = [](qint64 v) {
        return int(std::clamp<qint64>(v, -kMaxRecordCoordinate, kMaxRecordCoordinate));
    };
    TextRect.bottom = bounded(TextRect.top + height);
    TextRect.right = bounded(qint64(TextRect.left) + indent + width);

    if (CopyFitOn) {
        TextRect.bottom = std::min(TextRect.bottom, FormatRect.bottom);
        if (HorzJustify != JustifyLeft || VertJustify != JustifyTop) {
            int dx = 0, dy = 0;
            const int freeWidth = FormatRect.width() - TextRect.width();
            const int freeHeight = FormatRect.height() - TextRect.height();
            if (HorzJustify == JustifyCentre || HorzJustify == JustifyMiddle)
                dx = int(std::trunc(freeWidth * 0.5 + 0.5));
            else if (HorzJustify == JustifyRight)
                dx = freeWidth;
            if (VertJustify == JustifyVCentre)
                dy = int(std::trunc(freeHeight * 0.5 + 0.5));
            else if (VertJustify == JustifyBottom)
                dy = freeHeight;
            TextRect = TextRect.translated(dx, dy);
        }
    }

    const int blockWidth = TextRect.width() - indent;
    int y = TextRect.top;
    for (size_t i = 0; i < Lines.size(); ++i) {
        CTextLine& line = *Lines[i];
        int x = TextRect.left + indent;
        if (HorzJustify == JustifyCentre)
            x += int(std::trunc((blockWidth - line.GetWidth(-1)) * 0.5 + 0.5));
        else if (HorzJustify == JustifyRight)
            x += blockWidth - line.GetWidth(-1);
        line.SetOrigin(QPoint(x, y));
        y += GetLineSpacing(int(i));
    }

    if (Bullets) {
        if (!bulletLines.isEmpty()) {
            QVector<QPoint> points;
            points.reserve(bulletLines.size());
            for (int k : bulletLines) {
                const QPoint o = Lines[size_t(k)]->GetOrigin();
                points.append(QPoint(o.x() - indent, o.y()));
            }
            Bullets->Layout(int(points.size()), points.constData(), BaseFont.lfHeight);
        } else {
            Bullets->Clear();
        }
    }

    if (Border) {
        const int t = Border->Thickness;
        BorderRect =
            (CopyFitOn ? FormatRect : TextRect).inflated(HorzMargin, VertMargin).inflated(t, t);
        Border->SetRect(window, BorderRect);
    }

    const int angle = GetAngle();
    if (angle > 0) {
        for (const auto& line : Lines) {
            QPoint p = line->GetOrigin();
            RotatePoint(p, Origin.x(), Origin.y(), angle);
            line->SetOrigin(p);
        }
    }
    if (Bullets)
        Bullets->Rotate(Origin.x(), Origin.y(), angle);

    if (window) {
        UpdateBounds(window);
        Invalidate(window, false);
    } else {
        CalcBounds(nullptr);
    }
}

int CText::CountParagraphs() const
{
    const qsizetype n = DataText.size();
    if (n == 0)
        return 0;
    int count = 0;
    for (qsizetype i = 1; i < n; ++i)
        if (DataText.at(i) == QLatin1Char('\n') && DataText.at(i - 1) != QLatin1Char('\n'))
            ++count;
    if (DataText.at(n - 1) != QLatin1Char('\n'))
        ++count;
    return count;
}

namespace {

// What appending its last character added to a line's width, in hundredths
// of a millimetre: widths add up character by character within a run, with
// the kerning of the pair the character closes.
int AppendedWidth(const CTextLine& line)
{
    const auto& runs = line.GetRuns();
    if (runs.empty())
        return 0;
    const CTextBase& run = *runs.back();
    const CLogFont* font = run.GetFont();
    const QString& text = run.GetText();
    if (!font || text.isEmpty())
        return 0;
    if (text.size() == 1)
        return font->GetTextWidth(text);
    const QString pair = text.right(2);
    return font->GetTextWidth(pair) - font->GetTextWidth(pair.left(1));
}

} // namespace

bool CText::WrapFits(const platform::Rect& r, bool complete)
{
    DeleteLines();
    BulletLines.clear();
    InsertLine(0, 0);
    // Frames come from files too: sides held in 64 bits.
    const qint64 width = qint64(r.right) - r.left;
    const qint64 height = qint64(r.bottom) - r.top;
    const QString& text = DataText;
    const qsizetype n = text.size();
    int line = 0;
    qsizetype i = 0;
    // Where the current line's first character stands in the data text.
    qsizetype lineBegin = 0;
    qint64 h = 0;
    int paragraphStart = 0;
    bool lastWasBreak = false;
    bool fits = true;
    // The block is not closed by a failure of its own in complete mode:
    // what does not fit is only remembered.
    const auto fail = [&fits]() { fits = false; };
    // The current line's width in hundredths, kept as characters are added
    // (the same sum CTextLine::GetWidth makes, without measuring the whole
    // line again for every character).
    qint64 lineWidth = 0;
    while (i < n) {
        const QChar c = text.at(i);
        ++i;
        lastWasBreak = c == QLatin1Char('\n');
        CTextLine& current = *Lines[size_t(line)];
        if (!lastWasBreak) {
            current.InsertChar(c);
            lineWidth += AppendedWidth(current);
            if ((lineWidth + 5) / 10 <= width)
                continue;
        }
        if (MaxLines != -1 && line + 1 >= MaxLines) {
            // The rest is dropped; a break ends the text, an overflow fails.
            // The last paragraph kept gets its bullet like every other.
            if (lastWasBreak && Bullets)
                MarkBulletLines(paragraphStart);
            if (!lastWasBreak)
                fits = false;
            break;
        }
        if (lastWasBreak) {
            if (Bullets) {
                MarkBulletLines(paragraphStart);
                paragraphStart = line + 1;
            }
        } else {
            const int o = FindLastBreakableSpace(line);
            if (o <= 0) {
                if (!complete)
                    return false;
                // The word stays whole: the line runs on to the next
                // breakable space or break, then wraps after it.
                fail();
                while (i < n && text.at(i) != QLatin1Char('\n') &&
                       !(text.at(i) == QLatin1Char(' ') && !DataMarkup.IsNonBreakingAt(int(i)))) {
                    current.InsertChar(text.at(i));
                    ++i;
                }
                if (i >= n)
                    break;
                if (text.at(i) == QLatin1Char(' '))
                    ++i;
                else
                    continue; // the break is read as any other
            } else {
                i = lineBegin + o + 1;
                current.TruncateAfter(o - 1);
            }
        }
        h += GetLineSpacing(line);
        if (h > height) {
            if (!complete)
                return false;
            fail();
        }
        ++line;
        while (i < n && text.at(i) == QLatin1Char(' '))
            ++i;
        lineBegin = i;
        lineWidth = 0;
        if (!InsertLine(line, int(i)))
            return false;
    }
    if (Bullets && !lastWasBreak)
        MarkBulletLines(paragraphStart);
    if (!fits)
        return false;
    qint64 block = 0;
    for (size_t k = 0; k < Lines.size(); ++k)
        block += k + 1 < Lines.size() ? GetLineSpacing(int(k)) : Lines[k]->GetHeight();
    return block <= height;
}

void CText::CopyFit()
{
    const platform::WaitCursor wait;
    platform::Rect r = FormatRect;
    DeleteLines();
    BulletLines.clear();
    if (DataText.isEmpty())
        return;
    const auto bulletIndent = [this](int height) {
        Bullets->Layout(CountParagraphs(), nullptr, height);
        return Bullets->Indent;
    };
    // The limits as the font can take them (a file may hold any value).
    const int minHeight = BaseFont.SnapHeight(MinHeight);
    const int maxHeight = BaseFont.SnapHeight(MaxHeight);
    int best = minHeight;
    const auto candidate = [&](int v) { return BaseFont.SnapHeight(std::min(v, maxHeight)); };

    const qint64 frameHeight = qint64(FormatRect.bottom) - FormatRect.top;
    int start = int(std::clamp<qint64>(frameHeight, 0, maxHeight));
    if (start < minHeight)
        start = minHeight;
    int prev = 2 * start;
    bool prevFits = false;
    int h = start;
    // The halvings end on their own for heights that fit below those that
    // fail; the bound only guards against a text whose fitting heights
    // alternate, which could otherwise revisit the same candidates.
    for (int round = 0; round < kMaxCopyFitRounds; ++round) {
        h = BaseFont.SnapHeight(h);
        BaseFont.SetHeight(h);
        DataMarkup.RebuildRuns(BaseFont, TextColour);
        if (Bullets)
            r.left = FormatRect.left + bulletIndent(h);
        const bool fits = WrapFits(r);
        int c = h;
        bool stop = false;
        if (prevFits && fits) {
            c = candidate(h + (h - prev) / 2);
            best = std::max(best, h);
            stop = c == h;
        } else if (prevFits) {
            c = candidate(prev + (h - prev) / 2);
            if (c == prev || c == h) {
                best = prev;
                stop = true;
            }
        } else if (fits) {
            c = candidate(h + (prev - h) / 2);
            best = std::max(best, h);
            stop = c == h;
        } else {
            c = candidate(std::max(best + (h - best) / 2, minHeight));
            if (c == minHeight || c == h) {
                best = std::max(best, minHeight);
                stop = true;
            }
        }
        if (stop)
            break;
        prev = h;
        prevFits = fits;
        h = c;
    }

    BaseFont.SetHeight(best);
    DataMarkup.RebuildRuns(BaseFont, TextColour);
    r.left = FormatRect.left;
    if (Bullets)
        r.left += bulletIndent(BaseFont.lfHeight);
    // Not fitting even at the minimum height: the whole text, overflowing.
    if (!WrapFits(r))
        WrapFits(r, true);
}

void CText::QuickWrap()
{
    DeleteLines();
    InsertLine(0, 0);
    const int width = FormatRect.right - FormatRect.left;
    int line = 0;
    const qsizetype n = DataText.size();
    for (qsizetype j = 0; j < n; ++j) {
        const QChar c = DataText.at(j);
        if (c == QLatin1Char('\n')) {
            if (!InsertLine(line + 1, int(j + 1)))
                return;
            ++line;
            continue;
        }
        CTextLine& current = *Lines[size_t(line)];
        current.InsertChar(c);
        if (width >= current.GetWidth(-1))
            continue;
        const QString t = current.GetText();
        qsizetype k = t.lastIndexOf(QLatin1Char(' '));
        if (k <= 0)
            k = t.size() - 2;
        const QString rest = t.mid(k + 1);
        current.SetText(t.left(k + 1));
        if (!InsertLine(line + 1, int(j + 1 - rest.size()), rest))
            return;
        ++line;
    }
}

void CText::EnsureMinimumFrame()
{
    int minHeight = 0;
    int minWidth = 0;
    if (!Lines.empty() && !DataText.isEmpty()) {
        minHeight = Lines[0]->GetHeight();
        minWidth = Lines[0]->GetWidth(1);
        if (minWidth == 0)
            minWidth = BaseFont.GetTextMetrics().tmAveCharWidth;
    } else {
        CLogFont font(BaseFont);
        if (CopyFitOn)
            font.SetHeight(MinHeight);
        const TEXTMETRIC& tm = font.GetTextMetrics();
        minHeight = tm.tmHeight + tm.tmExternalLeading;
        minWidth = tm.tmAveCharWidth;
    }
    if (FormatRect.height() < minHeight)
        FormatRect.bottom = FormatRect.top + minHeight;
    if (Bullets) {
        Bullets->Layout(CountParagraphs(), nullptr, BaseFont.lfHeight);
        minWidth += Bullets->Indent;
    }
    if (FormatRect.width() < minWidth)
        FormatRect.right = FormatRect.left + minWidth;
}

void CText::PlaceAt(LabelWindow* window, int x, int y)
{
    Origin = services::guides().SnapPoint(window, QPoint(x, y));
    FormatRect = platform::Rect(Origin.x(), Origin.y(), Origin.x(), Origin.y());
    if (!Lines.empty())
        Lines[0]->SetOrigin(Origin);
    MaxLines = 1;
    ApplyData(SampleText);
    Layout(nullptr, true);
}

void CText::StartTextBox(LabelWindow* window, int x, int y)
{
    Origin = services::guides().SnapPoint(window, QPoint(x, y));
    CopyFitOn = 1;
    FormatRect = platform::Rect(Origin.x(), Origin.y(), Origin.x(), Origin.y());
}

void CText::TrackCreate(LabelWindow* window, int x, int y, bool)
{
    const QPoint q = services::guides().SnapPoint(window, QPoint(x, y));
    Invalidate(window, true);
    if (q.x() < Origin.x())
        FormatRect.left = q.x();
    else
        FormatRect.right = q.x();
    if (q.y() < Origin.y())
        FormatRect.top = q.y();
    else
        FormatRect.bottom = q.y();
    UpdateBounds(window);
    Invalidate(window, false);
}

void CText::EndCreate(LabelWindow* window, int)
{
    Invalidate(window, true);
    Origin = QPoint(FormatRect.left, FormatRect.top);
    EnsureMinimumFrame();
    // Four lines fill the frame; a narrow frame holds four average
    // characters across.
    BaseFont.FitLineHeight(FormatRect.height() / 4);
    int height = BaseFont.lfHeight;
    const int w = FormatRect.width();
    const int average = BaseFont.GetTextMetrics().tmAveCharWidth;
    if (average > 0 && w < 4 * average)
        height = int(std::trunc(w * 0.25 / average * height + 0.5));
    height = std::min(std::max(height, MinHeight), MaxHeight);
    BaseFont.SetHeight(height);
    DataMarkup.RebuildRuns(BaseFont, TextColour);
    SampleMarkup.RebuildRuns(BaseFont, TextColour);
    DeleteLines();
    if (InsertLine(0, 0))
        Lines[0]->SetOrigin(Origin);
    ApplyData(SampleText);
    Layout(window);
}

void CText::ConstrainAspectRatio()
{
    if (CopyFitOn || !Border || TextRect.height() <= 0 || TextRect.width() <= 0) {
        CElement::ConstrainAspectRatio();
        return;
    }
    const int dx = HorzMargin + Border->Thickness, dy = VertMargin + Border->Thickness;
    platform::Rect r = TrackRect.inflated(-dx, -dy);
    const double b = double(TextRect.width()) / TextRect.height();
    const int w = r.width(), h = r.height();
    const bool wide = h == 0 || double(w) / h > b;
    const auto round = [](double v) { return int(std::trunc(v + 0.5)); };
    switch (ActiveHandle) {
    case HandleTopLeft:
        if (wide)
            r.top = r.bottom - round(w / b);
        else
            r.left = r.right - round(h * b);
        break;
    case HandleTopRight:
        if (wide)
            r.top = r.bottom - round(w / b);
        else
            r.right = r.left + round(h * b);
        break;
    case HandleBottomRight:
        if (wide)
            r.bottom = r.top + round(w / b);
        else
            r.right = r.left + round(h * b);
        break;
    case HandleBottomLeft:
        if (wide)
            r.bottom = r.top + round(w / b);
        else
            r.left = r.right - round(h * b);
        break;
    default:
        break;
    }
    TrackRect = r.inflated(dx, dy);
}

namespace {

// The rotation step of the preferences in whole degrees.
int RotationStep()
{
    return int(std::lround(services::preferences().RotationAngle() * 180.0 / kPi));
}

} // namespace

void CText::Rotate(LabelWindow* window)
{
    Turn(window, nullptr);
}

void CText::RotateAbout(LabelWindow* window, int x, int y)
{
    const QPoint about(x, y);
    Turn(window, &about);
}

void CText::Turn(LabelWindow* window, const QPoint* about)
{
    Invalidate(window, true);
    const int step = RotationStep();
    BaseFont.SetAngle(GetAngle() + step);
    if (about) {
        RotatePointRadians(Origin, about->x(), about->y(), step * kPi / 180.0);
        if (CopyFitOn)
            FormatRect =
                FormatRect.translated(Origin.x() - FormatRect.left, Origin.y() - FormatRect.top);
    }
    // A border stays with unturned texts only, and does not come back.
    if (GetAngle() != 0)
        Border.reset();
    DataMarkup.RebuildRuns(BaseFont, TextColour);
    SampleMarkup.RebuildRuns(BaseFont, TextColour);
    if (!CopyFitOn)
        SplitLines(DataText);
    Layout(window);
    Invalidate(window, false);
}

void CText::SetBounds(LabelWindow* window, const platform::Rect& rect)
{
    Invalidate(window, true);
    CopyFitOn = 1;
    const platform::Rect r = rect.normalized();
    const int angle = GetAngle() / 90 * 90;
    if (angle != GetAngle()) {
        BaseFont.SetAngle(angle);
        DataMarkup.RebuildRuns(BaseFont, TextColour);
        SampleMarkup.RebuildRuns(BaseFont, TextColour);
    }
    // The origin at the corner that becomes the text's top-left once turned;
    // the frame's sides run along the turned text.
    int w = r.width(), h = r.height();
    Origin = QuarterTurnOrigin(r, angle);
    if (angle == 90 || angle == 270)
        std::swap(w, h);
    FormatRect = platform::Rect(Origin.x(), Origin.y(), Origin.x() + w, Origin.y() + h);
    Layout(window);
    if (window) {
        Invalidate(window, false);
        StartRect = TrackRect;
    }
}

void CText::ApplyTracking(LabelWindow* window)
{
    platform::Rect t = TrackRect, s = StartRect;
    if (t == s)
        return;
    if (Border) {
        const int dx = Border->Thickness + HorzMargin, dy = Border->Thickness + VertMargin;
        t = t.inflated(-dx, -dy);
        s = s.inflated(-dx, -dy);
    }
    const platform::Rect f = CopyFitOn ? FormatRect : TextRect;
    const double sx = s.width() ? double(t.width()) / s.width() : 1.0;
    const double sy = s.height() ? double(t.height()) / s.height() : 1.0;
    const auto scaled = [](int v, double k) { return int(std::trunc(v * k + 0.5)); };
    int w = scaled(f.width(), sx), h = scaled(f.height(), sy);
    switch (GetAngle() / 90) {
    case 1:
        Origin = QPoint(t.right, t.top + scaled(Origin.y() - s.top, sy));
        w = scaled(f.width(), sy);
        h = scaled(f.height(), sx);
        break;
    case 2:
        Origin = QPoint(t.left + scaled(Origin.x() - s.left, sx), t.bottom);
        break;
    case 3:
        Origin = QPoint(t.left, t.top + scaled(Origin.y() - s.top, sy));
        w = scaled(f.width(), sy);
        h = scaled(f.height(), sx);
        break;
    default:
        Origin = QPoint(t.left + scaled(Origin.x() - s.left, sx), t.top);
        break;
    }
    if (CopyFitOn) {
        FormatRect = platform::Rect(Origin.x(), Origin.y(), Origin.x() + w, Origin.y() + h);
        const bool resized = w != f.width() || h != f.height();
        Layout(window, !resized);
        if (resized) {
            EnsureMinimumFrame();
            // The sample keeps its commands, in the height the frame gave.
            SampleMarkup.RebuildRuns(BaseFont, TextColour);
        }
        return;
    }
    if (f.height() > 0 && h != f.height()) {
        const int old = BaseFont.lfHeight;
        BaseFont.SetHeight(int(std::trunc(double(h) / f.height() * old + 0.5)));
        if (BaseFont.lfHeight != old) {
            DataMarkup.RebuildRuns(BaseFont, TextColour);
            SampleMarkup.RebuildRuns(BaseFont, TextColour);
            SplitLines(DataText);
        }
    }
    Layout(window);
}

void CText::CalcBounds(LabelWindow* window)
{
    platform::Rect r;
    if (Border) {
        Border->CalcBounds(window);
        r = BorderRect;
    } else {
        r = CopyFitOn ? FormatRect : TextRect;
    }
    const int angle = GetAngle();
    if (angle > 0)
        r = GetRotatedBounds(r, angle);
    Bounds = r.normalized();
}

void CText::DrawBackground(QPainter& dc) const
{
    const bool printing = IsPrinterDC(dc) || (State & StateDataEntry);
    if (printing && DataText.isEmpty())
        return;
    const auto colour = [](COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); };
    QPen pen(Qt::NoPen);
    if (CopyFitOn && !printing && !IsChild) {
        // The frame of a copy-fit text at design time.
        pen = QPen(colour(TextColour), 0, Qt::DotLine);
    } else if (ColouredBackground) {
        pen = QPen(colour(BackgroundColour), 0);
    } else {
        return;
    }
    QBrush brush(Qt::NoBrush);
    if (ColouredBackground && !DataText.isEmpty() && !CreateCheckedBrush(brush, BackgroundColour))
        return;
    const platform::Rect r = CopyFitOn ? FormatRect : TextRect;
    const auto c = GetRotatedCorners(r.left, r.top, r.right, r.bottom, GetAngle());
    dc.save();
    dc.setPen(pen);
    dc.setBrush(brush);
    dc.drawPolygon(QPolygon({c[0], c[1], c[2], c[3]}));
    dc.restore();
}

void CText::DrawBody(QPainter& dc, const platform::Rect& clip)
{
    if (Border) {
        // An empty bordered text shows its box at design time only.
        const bool printing = IsPrinterDC(dc) || (State & StateDataEntry);
        if (!(DataText.isEmpty() && printing))
            Border->DrawBody(dc, clip);
    } else {
        DrawBackground(dc);
    }
    // Lines overflowing a frame are drawn in full: no clipping.
    for (const auto& line : Lines)
        line->Draw(dc, clip);
    if (Bullets)
        Bullets->Draw(dc, clip);
    DrawTracker(dc);
}
