#pragma once

#include "platform/geometry.h"
#include "text/text_base.h"
#include "text/text_format.h"

#include <QPoint>
#include <QString>

#include <memory>
#include <vector>

class QPainter;

// One laid-out line of a text element: its plain text, its origin, the
// format runs in force from the line's start (the first at 0, the later ones
// relative to the line's start, as CTextFormat::GetRunsFrom delivers them)
// and one text run per format run that begins inside the line, sharing that
// format run's font record.
class CTextLine
{
public:
    explicit CTextLine(TextRuns formats, const QString& text = QString());
    ~CTextLine();
    CTextLine(const CTextLine&) = delete;
    CTextLine& operator=(const CTextLine&) = delete;

    // Runs made again from the text: a new run wherever a format run begins.
    void BuildRuns();
    void SetText(const QString& text);
    // At a position, -1 appended.
    void InsertChar(QChar c, int position = -1);
    // Keeps the first n + 1 characters and the runs in force up to n.
    void TruncateAfter(int n);
    // The format run that begins exactly at position, if any.
    bool FindFormatAt(int position, const tagTEXTFORMAT** format = nullptr) const;
    // The largest cell height plus external leading of the runs' fonts.
    int GetHeight() const;
    // Width of the first n characters (-1 all), tenths of a millimetre.
    int GetWidth(int n = -1) const;
    // Places the runs from the line's top-left P: superscripts top-aligned
    // and subscripts bottom-aligned with the run before, ordinary runs on the
    // baseline of the first tallest run, all turned about P by the angle of
    // the first format run's font.
    void SetOrigin(QPoint p);
    // Each run in its format run's colour.
    void Draw(QPainter& dc, const platform::Rect& clip) const;

    const QString& GetText() const { return m_text; }
    const TextRuns& GetFormats() const { return m_formats; }
    const std::vector<std::unique_ptr<CTextBase>>& GetRuns() const { return m_runs; }
    QPoint GetOrigin() const { return {m_x, m_y}; }

private:
    CTextBase& AddRun(size_t format, const QString& text);

    int m_x = 0;
    int m_y = 0;
    QString m_text;
    TextRuns m_formats;
    std::vector<std::unique_ptr<CTextBase>> m_runs; // run i belongs to format run i
};
