/*
 * Splits one line of text into runs, a new one wherever a format run begins, then measures, places
 * and draws them. Edits either build the runs again or change single runs in place, and run i has
 * to keep matching format run i, because placing and drawing look formats up by that index. The
 * runs get their coordinates in SetOrigin, so runs made again have to be placed again before they
 * are drawn.
 */
#include "text_line.h"

#include "model/helpers.h"

#include <QColor>
#include <QPainter>

#include <algorithm>

CTextLine::CTextLine(TextRuns formats, const QString& text)
    : m_text(text), m_formats(std::move(formats))
{
    BuildRuns();
}

CTextLine::~CTextLine() = default;

CTextBase& CTextLine::AddRun(size_t format, const QString& text)
{
    // The run gets a plain pointer to a font the format run holds. m_formats is declared before
    // m_runs and so outlives the runs.
    m_runs.push_back(std::make_unique<CTextBase>(m_formats[format].font.get(), text));
    return *m_runs.back();
}

void CTextLine::BuildRuns()
{
    m_runs.clear();
    if (m_formats.empty())
        return;
    // An empty line still gets one empty run, which gives GetHeight a font to measure.
    if (m_text.isEmpty()) {
        AddRun(0, QString());
        return;
    }
    qsizetype start = 0;
    size_t current = 0;
    // Position 0 is skipped because the first run starts there anyway. With formats at 0 and 6,
    // "Hello World" becomes "Hello " and "World"; a format at or past the end gets no run.
    for (qsizetype j = 1; j < m_text.size(); ++j) {
        for (size_t f = 0; f < m_formats.size(); ++f) {
            if (m_formats[f].position != j)
                continue;
            AddRun(current, m_text.mid(start, j - start));
            start = j;
            current = f;
            break;
        }
    }
    AddRun(current, m_text.mid(start));
}

void CTextLine::SetText(const QString& text)
{
    m_text = text;
    if (m_formats.size() == 1 && m_runs.size() == 1)
        m_runs[0]->SetText(text);
    else
        BuildRuns();
}

void CTextLine::InsertChar(QChar c, int position)
{
    if (position >= 0) {
        const int p = std::min<int>(position, int(m_text.size()));
        SetText(m_text.left(p) + c + m_text.mid(p));
        return;
    }
    m_text += c;
    const tagTEXTFORMAT* format = nullptr;
    // The new character is the last one: appending to "ab" looks for a format at 2 and starts a
    // run if one begins there.
    if (m_text.size() > 1 && FindFormatAt(int(m_text.size()) - 1, &format)) {
        m_runs.push_back(std::make_unique<CTextBase>(format->font.get(), QString(c)));
        return;
    }
    if (m_runs.empty())
        BuildRuns();
    else
        m_runs.back()->InsertChar(c);
}

void CTextLine::TruncateAfter(int n)
{
    if (m_formats.empty())
        return;
    m_text = m_text.left(std::max(0, n + 1));
    size_t i = 0;
    for (const tagTEXTFORMAT& f : m_formats)
        if (f.position <= n)
            ++i;
    // The first format run is in force from 0, whatever n is.
    i = std::clamp<size_t>(i, 1, std::max<size_t>(1, m_runs.size()));
    if (m_runs.empty()) {
        BuildRuns();
        return;
    }
    // Earlier runs end before this one begins and stay as they are. With formats at 0 and 6, n = 7
    // on "Hello World" gives the second run "Wo"; n = 4 drops that run.
    m_runs[i - 1]->SetText(m_text.mid(m_formats[i - 1].position));
    while (m_runs.size() > i)
        m_runs.pop_back();
}

bool CTextLine::FindFormatAt(int position, const tagTEXTFORMAT** format) const
{
    for (const tagTEXTFORMAT& f : m_formats)
        if (f.position == position) {
            if (format)
                *format = &f;
            return true;
        }
    return false;
}

int CTextLine::GetHeight() const
{
    int height = 0;
    for (const auto& run : m_runs) {
        const TEXTMETRIC& tm = run->GetFont()->GetTextMetrics();
        height = std::max(height, tm.tmHeight + tm.tmExternalLeading);
    }
    return height;
}

int CTextLine::GetWidth(int n) const
{
    int remaining = n < 0 ? int(m_text.size()) : n;
    int sum = 0;
    for (const auto& run : m_runs) {
        if (remaining <= 0)
            break;
        const int length = int(run->GetText().size());
        sum += run->GetTextWidth(std::min(length, remaining));
        remaining -= length;
    }
    // Rounded once over the sum: runs of 124 and 124 give 25, where rounding each would give 24.
    return (sum + 5) / 10;
}

void CTextLine::SetOrigin(QPoint p)
{
    m_x = p.x();
    m_y = p.y();
    if (m_runs.empty() || m_formats.empty())
        return;
    size_t reference = 0;
    for (size_t i = 1; i < m_runs.size(); ++i)
        if (m_runs[i]->GetFont()->lfHeight > m_runs[reference]->GetFont()->lfHeight)
            reference = i;
    const int referenceAscent = m_runs[reference]->GetFont()->GetTextMetrics().tmAscent;

    const int orientation = m_formats[0].font->lfOrientation;
    // The orientation counts tenths of a degree: 900 becomes 360 - 90 = 270.
    const int angle = orientation <= 0 ? 0 : 360 - orientation / 10;

    int x = p.x();
    int previousY = p.y();
    for (size_t i = 0; i < m_runs.size(); ++i) {
        CTextBase& run = *m_runs[i];
        const tagTEXTFORMAT& format = m_formats[std::min(i, m_formats.size() - 1)];
        const CLogFont& font = *run.GetFont();
        // A subscript of height 24 after a run at 100 of height 40 lands at 100 + 40 - 24 = 116,
        // so both end at 140.
        int y;
        if (format.superscript)
            y = i > 0 ? previousY : p.y();
        else if (format.subscript)
            y = i > 0 ? previousY + m_runs[i - 1]->GetFont()->lfHeight - font.lfHeight : p.y();
        else
            y = p.y() + referenceAscent - font.GetTextMetrics().tmAscent;
        // Kept before turning, since the next run is aligned on the level line.
        previousY = y;
        QPoint start(x, y);
        if (angle > 0)
            RotatePoint(start, p.x(), p.y(), angle);
        run.X = start.x();
        run.Y = start.y();
        x += (run.GetTextWidth() + 5) / 10;
    }
}

void CTextLine::Draw(QPainter& dc, const platform::Rect& clip) const
{
    // Each run draws in its colour and leaves the painter as it found it: only the pen is put
    // back (saving the whole state for every run cost more than drawing it).
    const QPen pen = dc.pen();
    for (size_t i = 0; i < m_runs.size() && i < m_formats.size(); ++i) {
        const COLORREF c = m_formats[i].colour;
        dc.setPen(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
        m_runs[i]->Draw(dc, clip);
    }
    dc.setPen(pen);
}
