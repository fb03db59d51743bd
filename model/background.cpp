/*
 * Loads a background picture, turns it for the paper stock or the printer, and scales it to the
 * label. LoadFile does not call FitToLabel itself, while RotateWithPrinter refits after its turn.
 */
#include "model/background.h"
#include "model/paper_service.h"
#include "model/printer_service.h"

#include <cmath>

CBackground::~CBackground() = default;

bool CBackground::LoadFile(LabelWindow* window, const QString& path, bool noTurn)
{
    if (!CImage::LoadFile(window, path))
        return false;
    const PaperService& paper = services::paper();
    const int orientation = paper.BackgroundOrientation();
    if (!noTurn && !paper.BackgroundImage().isEmpty() && (orientation == 180 || orientation == 270))
        RotateBitmap(window, 18000);
    return true;
}

void CBackground::FitToLabel(LabelWindow* window)
{
    const double H = services::paper().LabelHeight(), W = services::paper().LabelWidth();
    platform::Rect R = GetNaturalRect();
    const double w = R.width(), h = R.height();
    // Nothing to fit without a picture or a label.
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0)
        return;
    // The side with the smaller scale governs. A 200 x 200 picture on a label 1000 wide and 500
    // high has scales 5 and 2.5, so it becomes 500 x 500.
    if (H / h <= W / w) {
        R.right = R.left + int(std::trunc(H / h * w + 0.5));
        R.bottom = R.top + int(H);
    } else {
        R.right = R.left + int(W);
        R.bottom = R.top + int(std::trunc(h * (W / w) + 0.5));
    }
    // Half the space left over shifts the picture: in that example (1000 - 500) / 2 moves it 250
    // to the right and 0 down.
    R = R.translated(int(std::trunc((R.left + W - R.right) * 0.5 + 0.5)), 0);
    R = R.translated(0, int(std::trunc((R.top + H - R.bottom) * 0.5 + 0.5)));
    PictureRect = R;
    UpdateBounds(window);
}

void CBackground::RotateWithPrinter(LabelWindow* window)
{
    if (!HasBitmap())
        return;
    PrinterService& printer = services::printer();
    printer.EnsureDC();
    RotateBitmap(window, printer.Orientation() == 2 ? -9000 : 9000);
    FitToLabel(window);
}
