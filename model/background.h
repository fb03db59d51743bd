#pragma once

#include "model/image.h"

class LabelWindow;

// The background picture of a paper stock, shown behind the label while
// designing and in the paper dialogs' previews: a picture used on its own,
// never in the element list, never stored in a label file, never printed. It
// fills the label as far as its shape allows, centred, and turns with the
// stock's background orientation and the printer's orientation.
class CBackground : public CImage
{
public:
    CBackground() = default;
    ~CBackground() override;

    QByteArray className() const override { return QByteArrayLiteral("CBackground"); }

    // Loads the picture; unless noTurn is set, a stock whose background
    // orientation is 180 or 270 has it turned by 180 degrees. Angle stays.
    bool LoadFile(LabelWindow* window, const QString& path, bool noTurn);
    // PictureRect := the largest rectangle of the picture's shape inside the
    // label as printed, centred.
    void FitToLabel(LabelWindow* window);
    // Turns the picture a quarter for the printer's orientation (-90 degrees
    // in landscape, else +90), then fits it as FitToLabel.
    void RotateWithPrinter(LabelWindow* window);
};
