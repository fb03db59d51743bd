#pragma once

#include "text/text.h"

#include <QRect>

class QPainter;
class QWidget;

// The font sample of the text property page: a text element of its own that
// shows "AaBbYyZz" in black on no background, scaled to the host's area
// (less 10 pixels left and right and 4 top and bottom), 10 pixels from its
// left edge and centred from top to bottom. It draws through the element's
// own drawing and, flagged as in data entry, without design-time marks.
class CTextSample : public CText
{
public:
    CTextSample(QWidget* host, const CLogFont& font);
    ~CTextSample() override;

    QByteArray className() const override { return QByteArrayLiteral("CTextSample"); }

    // A new font at the sample area's height; the text laid out again.
    void SetSampleFont(const CLogFont& font);
    // Draws the sample on the host through dc.
    void Paint(QPainter& dc);
    // The area the sample is fitted into, in the host's pixels.
    const QRect& SampleRect() const { return m_sampleRect; }

private:
    QWidget* m_host = nullptr;
    QRect m_sampleRect;
};
