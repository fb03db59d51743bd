/*
 * Turns a price, built from defaults or copied from an existing one, into a preview drawn over a
 * widget. The constructors settle its state, HighlightPart recolours the parts, and Paint then
 * lays out and draws whatever state they left.
 */
#include "variables/price_sample.h"

#include <QPainter>
#include <QWidget>

CPriceSample::CPriceSample(const tagPRICEFORMAT* format)
{
    copyFit = 1;
    vertJustify = 1;
    horzJustify = 1;
    DataSource = SourceKeyboard;
    State = StateDataEntry;
    if (format)
        priceFormat = format;
}

CPriceSample::CPriceSample(const CPriceField& price) : CPriceField(price)
{
    origin = QPoint(0, 0);
    crossOut = 0;
    colouredBackground = 0;
    for (CTextBase& part : parts)
        part.Colour = 0;
    copyFit = 1;
    vertJustify = 1;
    horzJustify = 1;
    DataSource = SourceKeyboard;
    State = StateDataEntry;
    angle = 0;
    SetPartAngles(0);
}

void CPriceSample::HighlightPart(int part)
{
    colouredBackground = 0;
    for (CTextBase& p : parts)
        p.Colour = 0;
    // An index outside the array, such as 5 for the thousands separator, leaves every part black.
    if (part >= 0 && part < partCount)
        parts[size_t(part)].Colour = RGB(255, 0, 0);
}

void CPriceSample::Paint()
{
    if (!sampleWnd)
        return;
    // One logical unit per pixel: the client rectangle is the frame.
    const QRect client = sampleWnd->rect();
    UpdateBounds(nullptr);
    QPainter dc(sampleWnd);
    Draw(dc, platform::Rect::fromQRect(client));
}
