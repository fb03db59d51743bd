#pragma once

#include <QPoint>
#include <QString>

class CElement;
class CElementList;
class LabelWindow;
struct tagBARCODESTYLE;

// Hooks of the element classes of other subsystems, found on an element with
// dynamic_cast. An element class derives from CElement and from its hook.

// Text elements (and classes derived from them).
class TextElementServices
{
public:
    virtual ~TextElementServices() = default;
    // 0 None, 1 Currency, 2 Weight (kg), 3 Weight (lb), 4 Number.
    virtual int NumericFormat() const = 0;
};

// Tables: their cell elements stand in the label's element list beside them
// but belong to the table.
class TableElementServices
{
public:
    virtual ~TableElementServices() = default;
    // Appends every cell element the list lacks (with a unique name).
    virtual void AddChildrenToList(CElementList& list) = 0;
    // Takes every cell element out of the list without deleting it.
    virtual void RemoveChildrenFromList(CElementList& list) = 0;
    // Fits a cell element again after its content changed.
    virtual void FitCellElement(LabelWindow* /*window*/, CElement& /*element*/) {}
};

// Barcodes.
class BarcodeElementServices
{
public:
    virtual ~BarcodeElementServices() = default;
    // Symbology code 0 to 32.
    virtual int SymbologyId() const = 0;
    // The style record in use; none for no style.
    virtual const tagBARCODESTYLE* Style() const = 0;
    // Rebuilds the bars from the data and repaints the old and new area.
    virtual void RebuildAndRedraw(LabelWindow* window) = 0;
    // The point PlaceAt puts the barcode at; false for a class that places
    // by the top-left corner of its bounds.
    virtual bool GetOrigin(QPoint& /*origin*/) const { return false; }
};

// Price fields.
class PriceElementServices
{
public:
    virtual ~PriceElementServices() = default;
    virtual QString PriceFormatName() const = 0;
    virtual void RecalcLayout(LabelWindow* window) = 0;
};
