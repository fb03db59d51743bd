#pragma once

#include "barcode/barcode.h"

// MS 7: six article digits drawn as an EAN-8 symbol of "0", the digits and
// the EAN-8 check digit, with its own quiet zones, a centre guard as short
// as the digit bars, the text between an "M" and an "S" and a frame around
// bars and text. The element's bar height includes the text.
class CMS7 : public CBarcode
{
public:
    CMS7();
    CMS7(const CMS7&) = default;
    QByteArray className() const override { return QByteArrayLiteral("CMS7"); }

    int Encode() override;
    void BuildPattern() override;
    void RenderBars() override;
    void LayoutText() override;
    void PostBuild() override;

    // The quiet zone on each side in tenths of a millimetre and the frame's
    // thickness, both from the style's x-dimension.
    int QuietZone() const;
    int FrameThickness() const;

protected:
    // The check encodes without drawing, asking of the bitmap RenderBars would make.
    void BuildForCheck() override { EncodeWithoutDrawing(); }
    bool BarsWouldDraw() override;

private:
    // The bitmap RenderBars draws: its width and height in dots (the height of the guards),
    // the quiet zone and the height of the digit bars.
    struct BarsExtent
    {
        qint64 width;
        int height;
        int quiet;
        int digitHeight;
    };
    BarsExtent barsExtent();
};
