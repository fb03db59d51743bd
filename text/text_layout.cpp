// Layout and drawing of a text element: lines from the data text, line
// spacing, justification, bullets, border and rotation.
#include "text/text.h"

#include "model/box.h"
#include "model/helpers.h"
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
        platform::ShowMessage(63000, platform::MB_OK);
        return false;
    }
    return true;
}

void CText::Layout(LabelWindow* window, bool /*skipCopyFit*/)
{
    const platform::WaitCursor wait;
    Invalidate(window, true);
    // The copy-fit search (a copy-fit text not skipping it) belongs here; a
    // copy-fit text is laid out with the lines it has.
    if (!CopyFitOn && Bullets)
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
    TextRect.bottom = int(std::min<qint64>(TextRect.top + height, INT_MAX / 2));
    TextRect.right = TextRect.left + indent + width;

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
        Layout(window, w == f.width() && h == f.height());
        // The sample keeps its commands, in the height the frame gave.
        if (w != f.width() || h != f.height())
            SampleMarkup.RebuildRuns(BaseFont, TextColour);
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
    if (angle > 0) {
        const auto corners = GetRotatedCorners(r.left, r.top, r.right, r.bottom, angle);
        int l = corners[0].x(), t = corners[0].y(), rr = l, b = t;
        for (const QPoint& c : corners) {
            l = std::min(l, c.x());
            t = std::min(t, c.y());
            rr = std::max(rr, c.x());
            b = std::max(b, c.y());
        }
        r = platform::Rect(l, t, rr, b);
    }
    Bounds = r.normalized();
}

void CText::DrawBody(QPainter& dc, const platform::Rect& clip)
{
    const bool paperOrRun = IsPrinterDC(dc) || (State & StateDataEntry);
    if (Border) {
        if (!(DataText.isEmpty() && paperOrRun))
            Border->DrawBody(dc, clip);
    } else if (!(DataText.isEmpty() && paperOrRun)) {
        // The background, or the frame of a copy-fit text at design time.
        QPen pen(Qt::NoPen);
        const bool frame = CopyFitOn && !IsPrinterDC(dc) && !(State & StateDataEntry) && !IsChild;
        const auto colour = [](COLORREF c) {
            return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
        };
        if (frame) {
            pen = QPen(colour(TextColour), 0, Qt::DotLine);
        } else if (ColouredBackground) {
            pen = QPen(colour(BackgroundColour), 0);
        }
        if (pen.style() != Qt::NoPen) {
            QBrush brush(Qt::NoBrush);
            if (ColouredBackground && !DataText.isEmpty())
                brush = QBrush(colour(BackgroundColour));
            const platform::Rect r = CopyFitOn ? FormatRect : TextRect;
            const auto c = GetRotatedCorners(r.left, r.top, r.right, r.bottom, GetAngle());
            dc.save();
            dc.setPen(pen);
            dc.setBrush(brush);
            dc.drawPolygon(QPolygon({c[0], c[1], c[2], c[3]}));
            dc.restore();
        }
    }
    for (const auto& line : Lines)
        line->Draw(dc, clip);
    if (Bullets)
        Bullets->Draw(dc, clip);
    DrawTracker(dc);
}
