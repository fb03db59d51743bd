#pragma once

#include "platform/geometry.h"

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QTransform>

// What the element model asks of the rest of the label programs: the window
// that shows the label, the printer, the paper stock, guides, preferences,
// undo, the database link and the progress dialog, plus the hooks of the
// element classes that live in their own subsystems (text, tables, barcodes,
// prices). Each service has a default that answers "not available" until its
// subsystem installs the real one, so the model runs headless on its own.

class CElement;
class CElementList;
struct tagBARCODESTYLE;

// A Windows RGB value: red in the low byte, then green, then blue.
using COLORREF = quint32;
constexpr COLORREF RGB(int r, int g, int b)
{
    return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}
constexpr int GetRValue(COLORREF c)
{
    return int(c & 0xFF);
}
constexpr int GetGValue(COLORREF c)
{
    return int((c >> 8) & 0xFF);
}
constexpr int GetBValue(COLORREF c)
{
    return int((c >> 16) & 0xFF);
}

// A window that shows the label: the design view, a print-view label window.
// Elements map their 0.1 mm rectangles through it and ask it to repaint.
class LabelWindow
{
public:
    virtual ~LabelWindow() = default;
    // Logical (0.1 mm) to device pixels of this window.
    virtual QTransform mapping() const = 0;
    // Queues a repaint of a device rectangle; erase: clear the background first.
    virtual void invalidateRect(const QRect& deviceRect, bool erase) = 0;
};

// The window in which elements invalidate and redraw themselves; none while
// no view shows the label.
extern LabelWindow* theLabelWnd;

// The load and save progress of the document: stepped once per record.
class ProgressSink
{
public:
    virtual ~ProgressSink() = default;
    virtual void StepIt() = 0;
};
// Set by the document while it serialises; none otherwise.
extern ProgressSink* theProgressDialog;

// Undo events, as the undo stack records them.
enum UndoEvent
{
    UndoAdded = 0,
    UndoDeleted = 1,
    UndoModified = 2,
    UndoGroupStart = 3,
    UndoGroupEnd = 4
};

// Variable kinds; a variable of kind k is data source k - 8 of an element.
enum VariableKind
{
    KindOptionList = 11,
    KindIncrementingNumber = 12,
    KindDateTime = 13,
    KindPriceCalculation = 14,
    KindMacroScript = 15,
    KindGS1Data = 16,
    KindCombination = 17,
};
constexpr int DataSourceOfVariableKind(int kind)
{
    return kind - 8;
}
constexpr int VariableKindOfDataSource(int source)
{
    return source + 8;
}

// The printer object.
class PrinterService
{
public:
    virtual ~PrinterService() = default;
    // Orientation of the printer settings: 1 portrait, 2 landscape.
    virtual int Orientation() const { return 1; }
    // Position of the label being printed in the running job (0 for the first).
    virtual int LabelPosition() const { return 0; }
};

// The paper stock: the label extent as printed (width and height swapped in
// landscape), in 0.1 mm; 0 while no stock is known.
class PaperService
{
public:
    virtual ~PaperService() = default;
    virtual int LabelWidth() const { return 0; }
    virtual int LabelHeight() const { return 0; }
};

// Guides and grid: snapping of dragged points and rectangles.
class GuideService
{
public:
    virtual ~GuideService() = default;
    virtual QPoint SnapPoint(LabelWindow*, QPoint p) const { return p; }
    virtual void SnapRect(LabelWindow*, platform::Rect&) const {}
};

// The user preferences the element base reads.
class PreferenceService
{
public:
    virtual ~PreferenceService() = default;
    // GeneralPreferences "RotationAngle": the rotation step in radians.
    virtual double RotationAngle() const { return m_rotation; }
    virtual void SetRotationAngle(double radians) { m_rotation = radians; }
    // GeneralPreferences "VariableOutline".
    virtual COLORREF VariableOutlineColour() const { return RGB(255, 0, 0); }
    // GeneralPreferences "UndoLevels": the undo steps kept.
    virtual int UndoLevels() const { return 50; }

private:
    double m_rotation = 1.570796326795;
};

// The undo stack. Kinds 1 and 2 are recorded before the change, kind 0
// after the element joined the label; markers take no element.
class UndoService
{
public:
    virtual ~UndoService() = default;
    virtual void Record(UndoEvent, CElement*) {}
};

// The label's database link.
class DatabaseService
{
public:
    virtual ~DatabaseService() = default;
    // -1 none, 0 data source, 1 data store.
    virtual int LinkType() const { return -1; }
    virtual int GetRecordCount() const { return 0; }
    // The named field of the current record; empty when it cannot be read.
    virtual QString GetFieldValue(const QString&) const { return {}; }
    virtual bool HasColumn(const QString&) const { return false; }
    // Data store only: renames a column, keeping its values; false when it
    // could not.
    virtual bool RenameStoreColumn(const QString& /*oldName*/, const QString& /*newName*/)
    {
        return false;
    }
};

class DataNodeVariable;

// The label's variables as the data graph sees them, in list order.
class VariableService
{
public:
    virtual ~VariableService() = default;
    virtual int VariableCount() const { return 0; }
    virtual DataNodeVariable* VariableAt(int) const { return nullptr; }
    // The variable of a kind whose name matches without regard to case.
    virtual DataNodeVariable* FindVariable(int /*kind*/, const QString& /*name*/) const
    {
        return nullptr;
    }
};

// The services in force. A setter given nullptr restores the default.
namespace services {
PrinterService& printer();
PaperService& paper();
GuideService& guides();
PreferenceService& preferences();
UndoService& undo();
DatabaseService& database();
VariableService& variables();
void setPrinter(PrinterService* s);
void setPaper(PaperService* s);
void setGuides(GuideService* s);
void setPreferences(PreferenceService* s);
void setUndo(UndoService* s);
void setDatabase(DatabaseService* s);
void setVariables(VariableService* s);
} // namespace services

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
};

// Price fields.
class PriceElementServices
{
public:
    virtual ~PriceElementServices() = default;
    virtual QString PriceFormatName() const = 0;
    virtual void RecalcLayout(LabelWindow* window) = 0;
};
