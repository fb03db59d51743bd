#pragma once

#include <QString>

// The paper stock: the label extent as printed (width and height swapped in
// landscape), in 0.1 mm; 0 while no stock is known.
class PaperService
{
public:
    virtual ~PaperService() = default;
    virtual int LabelWidth() const { return 0; }
    virtual int LabelHeight() const { return 0; }
    // Labels across (columns) and down (rows) of the current stock.
    virtual int LabelsAcross() const { return 1; }
    virtual int LabelsDown() const { return 1; }
    // The current stock's background picture (a native path, empty for none)
    // and its orientation (0, 90, 180 or 270).
    virtual QString BackgroundImage() const { return QString(); }
    virtual int BackgroundOrientation() const { return 0; }
};

// The one in force; a setter given nullptr restores the default.
namespace services {
PaperService& paper();
void setPaper(PaperService* s);
} // namespace services
