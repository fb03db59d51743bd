#include "text/text_sample.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

CTextSample::CTextSample(QWidget* host, const CLogFont& font) : m_host(host)
{
    if (m_host)
        m_sampleRect = m_host->rect().adjusted(10, 4, -10, -4);
    SampleText = QStringLiteral("AaBbYyZz");
    ColouredBackground = 0;
    TextColour = 0;
    State = StateDataEntry;
    SetSampleFont(font);
}

CTextSample::~CTextSample() = default;

void CTextSample::SetSampleFont(const CLogFont& font)
{
    CLogFont f(font);
    // The area's height in pixels as the font's height: the sample is
    // scaled to the area when it is drawn, so only its proportions count.
    f.SetHeight(std::max(1, m_sampleRect.height()));
    // The runs rebuilt and the lines split again from the sample.
    SetFont(nullptr, f);
    Layout(nullptr);
}

void CTextSample::Paint(QPainter& dc)
{
    const platform::Rect t = TextRect;
    if (t.width() <= 0 || t.height() <= 0 || m_sampleRect.isEmpty())
        return;
    const double scale = std::min(double(m_sampleRect.width()) / t.width(),
                                  double(m_sampleRect.height()) / t.height());
    const double shownHeight = t.height() * scale;
    dc.save();
    dc.setClipRect(m_sampleRect);
    QTransform m;
    m.translate(10, (m_sampleRect.height() - shownHeight) / 2 + 4);
    m.scale(scale, scale);
    m.translate(-t.left, -t.top);
    dc.setTransform(m);
    Draw(dc, t);
    dc.restore();
}
