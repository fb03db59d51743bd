#pragma once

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
};

// The one in force; a setter given nullptr restores the default.
namespace services {
PaperService& paper();
void setPaper(PaperService* s);
} // namespace services
