#pragma once

#include "platform/geometry.h"

#include <QString>

struct tagPAPERINFO;

// What the paper stock needs of the printer: its orientation and printable
// area for the as-printed sizes, and the paper form, bin and orientation that
// go with a stock when it is selected. The printer object implements it.
class PaperPrinter
{
public:
    enum
    {
        Portrait = 1,
        Landscape = 2
    };

    virtual ~PaperPrinter() = default;

    // Makes sure the printer is known and measured; false when its data
    // cannot be obtained.
    virtual bool EnsureDC() = 0;
    // The printer's orientation: 1 portrait, anything else landscape.
    virtual int Orientation() const = 0;
    // The printable area in 0.1 mm: left and top are its offsets from the
    // paper's corner, right and bottom those plus its width and height.
    virtual platform::Rect PrintableArea() const = 0;
    // Selects the paper form whose size is the stock's selection size; true
    // when one matched.
    virtual bool SelectPaperForm(const tagPAPERINFO& stock) = 0;
    // Selects the paper bin of that name; true when found and applied.
    virtual bool SelectBin(const QString& name) = 0;
    // Portrait 1 or landscape 2.
    virtual bool SetOrientation(int orientation) = 0;
};
