#pragma once

#include "variables/price_field.h"

class QWidget;

// The preview of a price the format dialogs and the per-part font dialog
// draw into a control: a copy-fitted, centred price in the control's client
// rectangle, never stored, outside every element list.
class CPriceSample : public CPriceField
{
public:
    // The default price, copy-fitted and centred, fed as a keyboard price;
    // format when given, else the preferences' format.
    explicit CPriceSample(const tagPRICEFORMAT* format = nullptr);
    // A copy of price, upright at the origin, black on no background,
    // without cross-out, copy-fitted and centred.
    explicit CPriceSample(const CPriceField& price);

    // Every part black and no background; part (0 to 4) red, -1 none.
    void HighlightPart(int part);
    // Draws the sample over sampleWnd's client rectangle; called from the
    // control's paint handler.
    void Paint();

    // The control drawn into; its client rectangle is the sample's frame.
    QWidget* sampleWnd = nullptr;
};
