#pragma once

// Undo events, as the undo stack records them.
enum UndoEvent
{
    UndoAdded = 0,
    UndoDeleted = 1,
    UndoModified = 2,
    UndoGroupStart = 3,
    UndoGroupEnd = 4,
    // A setting of the label outside its elements (its paper stock and the
    // printer's orientation): the record puts it back and again itself.
    UndoSetting = 5
};

class CElement;

// The undo stack. Kinds 1 and 2 are recorded before the change, kind 0
// after the element joined the label; markers take no element.
class UndoService
{
public:
    virtual ~UndoService() = default;
    virtual void Record(UndoEvent, CElement*) {}
    // A change of the label outside its elements (a variable's properties),
    // which records no step: the label is marked all the same.
    virtual void LabelChanged() {}
};

// The one in force; a setter given nullptr restores the default.
namespace services {
UndoService& undo();
void setUndo(UndoService* s);
} // namespace services
