/*
 * Keeps one slot for each service and hands out what the slot holds. An accessor goes through its
 * slot function to get(), which picks the installed object or, while there is none, the slot's own
 * fallback, so the caller gets a usable reference either way. The setters write the same slot, and
 * the change shows at the next accessor call.
 */
#include "model/services.h"

LabelWindow* theLabelWnd = nullptr;
ProgressSink* theProgressDialog = nullptr;

namespace {

// One slot per service: the installed one, else a default that answers
// "not available".
template <class S> struct Slot
{
    S fallback;
    S* current = nullptr;
    S& get() { return current ? *current : fallback; }
};

Slot<PrinterService>& printerSlot()
{
    // Built on the first call, so the slot is ready even when another global's constructor asks
    // for it.
    static Slot<PrinterService> s;
    return s;
}
Slot<PaperService>& paperSlot()
{
    static Slot<PaperService> s;
    return s;
}
Slot<GuideService>& guideSlot()
{
    static Slot<GuideService> s;
    return s;
}
Slot<PreferenceService>& preferenceSlot()
{
    static Slot<PreferenceService> s;
    return s;
}
Slot<UndoService>& undoSlot()
{
    static Slot<UndoService> s;
    return s;
}
Slot<DatabaseService>& databaseSlot()
{
    static Slot<DatabaseService> s;
    return s;
}

Slot<VariableService>& variableSlot()
{
    static Slot<VariableService> s;
    return s;
}

} // namespace

namespace services {

PrinterService& printer()
{
    return printerSlot().get();
}
PaperService& paper()
{
    return paperSlot().get();
}
GuideService& guides()
{
    return guideSlot().get();
}
PreferenceService& preferences()
{
    return preferenceSlot().get();
}
UndoService& undo()
{
    return undoSlot().get();
}
DatabaseService& database()
{
    return databaseSlot().get();
}
VariableService& variables()
{
    return variableSlot().get();
}

void setPrinter(PrinterService* s)
{
    // The slot keeps the bare pointer and does not delete it; null brings the fallback back.
    printerSlot().current = s;
}
void setPaper(PaperService* s)
{
    paperSlot().current = s;
}
void setGuides(GuideService* s)
{
    guideSlot().current = s;
}
void setPreferences(PreferenceService* s)
{
    preferenceSlot().current = s;
}
void setUndo(UndoService* s)
{
    undoSlot().current = s;
}
void setDatabase(DatabaseService* s)
{
    databaseSlot().current = s;
}
void setVariables(VariableService* s)
{
    variableSlot().current = s;
}

} // namespace services
