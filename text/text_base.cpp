#include "text_base.h"

#include "model/progress_sink.h"
#include "model/record_geometry.h"
#include "model/text_preferences.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QGlyphRun>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {

// The largest ink image measured: 10 m by 1 m at one pixel per 0.1 mm.
constexpr qint64 kMaxInkPixels = qint64(100000) * 10000;

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

CTextBase::CTextBase() : Colour(theTextPreferences.TextPreferences.TextColour)
{
    CreateOwnFont(nullptr);
}

CTextBase::CTextBase(CLogFont* font, const QString& text)
    : Colour(theTextPreferences.TextPreferences.TextColour), m_font(font), m_text(text)
{
    UpdateAdvances();
}

CTextBase::CTextBase(const CTextBase& other) : platform::Serializable()
{
    CopyFrom(other);
}

CTextBase& CTextBase::operator=(const CTextBase& other)
{
    if (this != &other) {
        m_ownFont.reset();
        m_font = nullptr;
        m_ownsFont = false;
        CopyFrom(other);
    }
    return *this;
}

CTextBase::~CTextBase() = default;

void CTextBase::CopyFrom(const CTextBase& other)
{
    if (other.m_ownsFont)
        CreateOwnFont(other.m_font);
    else
        m_font = other.m_font;
    m_text = other.m_text;
    X = other.X;
    Y = other.Y;
    Colour = other.Colour;
    UpdateAdvances();
}

bool CTextBase::CreateOwnFont(const CLogFont* source)
{
    try {
        auto font = source ? std::make_unique<CLogFont>(*source)
                           : std::make_unique<CLogFont>(theTextPreferences.TextPreferences.Font);
        m_ownFont = std::move(font);
        m_font = m_ownFont.get();
        m_ownsFont = true;
    } catch (const std::bad_alloc&) {
        platform::ShowMessage(msg::kInsufficientMemory, platform::MB_OK);
        return false;
    }
    UpdateAdvances();
    return true;
}

void CTextBase::UpdateAdvances()
{
    if (m_font && !m_text.isEmpty())
        m_font->GetCharAdvances(m_text, m_advances);
    else
        m_advances.clear();
}

int CTextBase::SetText(const QString& text)
{
    if (text != m_text) {
        m_text = text;
        UpdateAdvances();
    }
    return int(m_text.size());
}

int CTextBase::SetHeight(int height)
{
    if (!m_ownsFont)
        return height;
    if (height != m_font->lfHeight) {
        m_font->SetHeight(height);
        UpdateAdvances();
    }
    return m_font->lfHeight;
}

int CTextBase::SetPointSize(double points)
{
    if (!m_ownsFont)
        return m_font ? m_font->lfHeight : 0;
    m_font->SetHeight(m_font->PointsToHeight(points));
    UpdateAdvances();
    return m_font->lfHeight;
}

void CTextBase::SetLogFont(const LOGFONT& font)
{
    if (!m_ownsFont)
        return;
    m_font->SetLogFont(font);
    UpdateAdvances();
}

void CTextBase::SetFont(CLogFont* font)
{
    if (!font)
        return;
    if (m_ownsFont) {
        *m_font = *font;
        m_font->SetFaceName(m_font->lfFaceName);
    } else {
        m_font = font;
    }
    UpdateAdvances();
}

void CTextBase::SetAngle(int degrees)
{
    if (!m_ownsFont)
        return;
    m_font->SetAngle(degrees);
    UpdateAdvances();
}

void CTextBase::InsertChar(QChar c, int position)
{
    if (position < 0 || position > m_text.size())
        position = int(m_text.size());
    if (m_font && position == m_text.size() && !m_text.isEmpty() &&
        m_advances.size() == m_text.size()) {
        // Appended: an advance depends only on its character and the next,
        // so only the last advance and the new one are measured.
        const QString tail = QString(m_text.back()) + c;
        m_text += c;
        QVector<int> pair;
        m_font->GetCharAdvances(tail, pair);
        m_advances.back() = pair[0];
        m_advances.append(pair[1]);
        return;
    }
    m_text.insert(position, c);
    UpdateAdvances();
}

void CTextBase::DeleteChar(int position)
{
    if (position == -1)
        position = int(m_text.size()) - 1;
    // No character stands at any other position outside the text.
    if (position < 0 || position >= m_text.size())
        return;
    m_text.remove(position, 1);
    UpdateAdvances();
}

bool CTextBase::KeepDigitsOnly()
{
    QString digits;
    for (const QChar c : m_text)
        if (isDigit(c))
            digits += c;
    if (digits == m_text)
        return false;
    SetText(digits);
    return true;
}

bool CTextBase::TrimLeadingZeros()
{
    qsizetype n = 0;
    while (n < m_text.size() && m_text[n] == QLatin1Char('0'))
        ++n;
    if (n == 0)
        return false;
    SetText(m_text.mid(n));
    return true;
}

int CTextBase::GetDigitsValue() const
{
    qint64 value = 0;
    for (const QChar c : m_text) {
        if (!isDigit(c))
            continue;
        value = value * 10 + (c.unicode() - '0');
        if (value > std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
    }
    return int(value);
}

int CTextBase::GetTextWidth(int n) const
{
    if (!m_font)
        return 0;
    if (n < 0 || n >= m_text.size())
        return m_font->GetTextWidth(m_text);
    return m_font->GetTextWidth(m_text.left(n));
}

QColor CTextBase::ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

void CTextBase::Draw(QPainter& dc, const platform::Rect& /*clip*/) const
{
    if (m_text.isEmpty() || !m_font)
        return;
    DrawString(dc, m_text, m_advances, QPointF(X, Y),
               m_ownsFont ? ToQColor(Colour) : dc.pen().color());
}

void CTextBase::DrawString(QPainter& dc, const QString& text, const QVector<int>& advances,
                           QPointF origin, const QColor& colour) const
{
    if (text.isEmpty() || !m_font)
        return;
    const QRawFont raw = m_font->GetRawFont();
    if (!raw.isValid())
        return;
    // Our own glyphs at our own advances, so that every device draws the run
    // as wide as it was measured; the baseline one ascent below the cell top.
    const bool underline = m_font->lfUnderline != 0;
    const bool strikeOut = m_font->lfStrikeOut != 0;
    // Qt's raster engine places the decorations of a glyph run drawn through a
    // translated painter at the translation twice over (the screen had them
    // centimetres below the text); there they are drawn here, where Qt's other
    // engines put them. The PDF and print engines draw their own, which are right.
    const bool ownDecorations = (underline || strikeOut) && dc.paintEngine() &&
                                dc.paintEngine()->type() == QPaintEngine::Raster;
    // On a PDF page (a file or a printer's job) a level run is placed by its glyph positions: the
    // painter keeps its transform, so nothing is saved and restored (the page would carry each
    // such change as graphics states of its own, for every string of every label).
    const bool placed = m_font->lfEscapement % 3600 == 0 && dc.paintEngine() &&
                        dc.paintEngine()->type() == QPaintEngine::Pdf;
    const qsizetype n = std::min(text.size(), advances.size());
    QVector<quint32> glyphs(n);
    QVector<QPointF> positions(n);
    const double baseline = m_font->GetTextMetrics().tmAscent;
    double x = 0;
    for (qsizetype i = 0; i < n; ++i) {
        glyphs[i] = m_font->GetGlyph(text[i]);
        positions[i] = QPointF(x, baseline);
        x += advances[i];
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    run.setUnderline(underline && !ownDecorations);
    run.setStrikeOut(strikeOut && !ownDecorations);

    if (placed) {
        const QPen pen = dc.pen();
        const Qt::BGMode mode = dc.backgroundMode();
        const QPen solid(colour);
        if (pen != solid)
            dc.setPen(solid);
        if (mode != Qt::TransparentMode)
            dc.setBackgroundMode(Qt::TransparentMode);
        dc.drawGlyphRun(origin, run);
        if (pen != solid)
            dc.setPen(pen);
        if (mode != Qt::TransparentMode)
            dc.setBackgroundMode(mode);
        return;
    }
    dc.save();
    dc.setPen(colour);
    dc.setBackgroundMode(Qt::TransparentMode);
    dc.translate(origin);
    // The escapement turns counter-clockwise on the page; y grows downward.
    if (m_font->lfEscapement % 3600 != 0)
        dc.rotate(-(m_font->lfEscapement / 10.0));
    dc.drawGlyphRun(QPointF(0, 0), run);
    if (ownDecorations) {
        // As Qt lays them out: the underline at the font's underline position
        // (rounded away from the text, within the descent), the strike-out a
        // third of the ascent above the baseline, both one line thick.
        QPen pen(colour);
        pen.setWidthF(raw.lineThickness());
        pen.setCapStyle(Qt::FlatCap);
        dc.setPen(pen);
        dc.setBrush(Qt::NoBrush);
        const double right = std::floor(x);
        if (underline) {
            const double offset = raw.underlinePosition();
            double y = std::ceil(offset) + 0.5;
            if (offset <= raw.descent())
                y = std::min(y, raw.descent() - 0.5);
            dc.drawLine(QLineF(0, baseline + y, right, baseline + y));
        }
        if (strikeOut) {
            const double y = baseline - raw.ascent() / 3;
            dc.drawLine(QLineF(0, y, right, y));
        }
    }
    dc.restore();
}

bool CTextBase::GetInkRect(platform::Rect& out, const QString* text)
{
    if (!m_font)
        return false;
    const QString saved = m_text;
    if (text)
        SetText(*text);
    const int total = GetTextWidth(-1);
    const int w = (total + 5) / 10;
    const int h = m_font->lfHeight;
    out = platform::Rect(0, 0, w - 1, h - 1);
    // Rows padded to 16 pixels, as a monochrome bitmap keeps them.
    const int width = w % 16 == 0 ? w : ((total + 5) / 160 + 1) * 16;
    // A text without width (an empty one) has no ink: the whole cell.
    const bool blank = w == 0 && h > 0;
    bool ok = width > 0 && h > 0 && qint64(width) * h <= kMaxInkPixels;
    QImage image;
    if (ok) {
        image = QImage(width, h, QImage::Format_RGB32);
        ok = !image.isNull();
    }
    if (ok) {
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setRenderHint(QPainter::TextAntialiasing, false);
            DrawString(p, m_text, m_advances, QPointF(0, 0), Qt::black);
        }
        const QRgb white = qRgb(255, 255, 255);
        int top = -1, bottom = -1;
        for (int row = 0; row < h; ++row) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
            for (int col = 0; col < width; ++col)
                if ((line[col] | 0xFF000000u) != white) {
                    if (top < 0)
                        top = row;
                    bottom = row;
                    break;
                }
        }
        if (top >= 0) {
            out.top = top;
            out.bottom = bottom;
        }
    }
    if (text)
        SetText(saved);
    return ok || blank;
}

void CTextBase::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring()) {
        ar << qint32(m_ownsFont ? 1 : 0);
        ar.WriteString(m_text);
        ar << qint32(X) << qint32(Y);
        if (m_ownsFont) {
            m_font->Serialize(ar);
            ar << qint32(Colour);
        }
    } else {
        qint32 owns = 0, x = 0, y = 0, colour = 0;
        ar >> owns;
        const QString text = ar.ReadString();
        ReadRecordGeometry(ar, x);
        ReadRecordGeometry(ar, y);
        std::unique_ptr<CLogFont> font;
        if (owns) {
            font = std::make_unique<CLogFont>();
            font->Serialize(ar);
            ar >> colour;
        }
        // The whole record was read.
        if (font) {
            if (m_ownsFont)
                *m_ownFont = *font;
            else {
                m_ownFont = std::move(font);
                m_font = m_ownFont.get();
                m_ownsFont = true;
            }
            Colour = COLORREF(colour);
        }
        // A sharing record carries no font: an owning run keeps its own, a
        // sharing run its shared one.
        m_text = text;
        X = x;
        Y = y;
        UpdateAdvances();
    }
    if (theProgressDialog)
        theProgressDialog->StepIt();
}
