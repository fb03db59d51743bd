/*
 * Records changes to the label as a line of events and walks that line back and forth. Record,
 * RecordModified and RecordSetting go through push to keep, which drops the undone tail, appends
 * the event and trims old steps; Undo and Redo move Current and let process apply the records.
 * Records up to Current are in effect, those after it wait for a redo. An element belongs either
 * to the list or to a record's saved pointer, and ownership changes hands as steps are undone and
 * redone.
 */
#include "model/undo.h"

#include "model/data_node.h"
#include "model/element.h"
#include "model/element_list.h"
#include "model/label_window.h"
#include "model/preference_service.h"
#include "platform/messages.h"
#include "platform/no_memory.h"

#include <algorithm>
#include <new>

CUndoCtrl theUndoCtrl;

CUndoCtrl::CUndoCtrl() = default;
CUndoCtrl::~CUndoCtrl() = default;

// The change count is not reset, so a count taken before the clearing cannot come up again for a
// different state.
void CUndoCtrl::Clear()
{
    Records.clear();
    Current = -1;
    m_pendingGroups = 0;
}

void CUndoCtrl::dropRedo()
{
    while (int(Records.size()) > Current + 1)
        Records.pop_back();
}

// For start, modify, end, add: stepEnd(0) is 3 and stepEnd(3) is 4. The index must be that of an
// existing record.
int CUndoCtrl::stepEnd(int index) const
{
    const int count = int(Records.size());
    if (Records[size_t(index)]->kind != UndoGroupStart)
        return index + 1;
    int depth = 0;
    for (int i = index; i < count; ++i) {
        const UndoEvent k = Records[size_t(i)]->kind;
        if (k == UndoGroupStart)
            ++depth;
        else if (k == UndoGroupEnd && --depth == 0)
            return i + 1;
    }
    return count; // a group still open
}

int CUndoCtrl::GetStepCount() const
{
    int steps = 0;
    for (int i = 0; i < int(Records.size()); i = stepEnd(i))
        ++steps;
    return steps;
}

int CUndoCtrl::openGroups() const
{
    int depth = 0;
    for (const auto& r : Records) {
        if (r->kind == UndoGroupStart)
            ++depth;
        else if (r->kind == UndoGroupEnd && depth > 0)
            --depth;
    }
    return depth;
}

// Stops at Current, so a group whose start has been undone does not count as open.
int CUndoCtrl::openGroupsInEffect() const
{
    int depth = 0;
    for (int i = 0; i <= Current && i < int(Records.size()); ++i) {
        const UndoEvent k = Records[size_t(i)]->kind;
        if (k == UndoGroupStart)
            ++depth;
        else if (k == UndoGroupEnd && depth > 0)
            --depth;
    }
    return depth;
}

// Whole steps go, oldest first, so a group never loses its start marker.
void CUndoCtrl::trimToLevels(int levels)
{
    // Erasing from the front shifts the indexes, so the caller has to set Current again
    // afterwards.
    int steps = GetStepCount();
    while (steps > levels && !Records.empty()) {
        const int end = stepEnd(0);
        Records.erase(Records.begin(), Records.begin() + end);
        --steps;
    }
}

void CUndoCtrl::changed()
{
    ++m_changes;
    if (Changed)
        Changed();
}

void CUndoCtrl::LabelChanged()
{
    // Leaves the change count alone, unlike changed().
    if (Changed)
        Changed();
}

// Deletions and modifications are copied here, so the call must come before the change itself.
void CUndoCtrl::Record(UndoEvent kind, CElement* element)
{
    const bool marker = kind == UndoGroupStart || kind == UndoGroupEnd;
    if (!marker && !element)
        return;
    if (!marker && element->IsChild) {
        // A cell joins and leaves with its table; a change to it is a change
        // to the table, which copies its cells.
        if (kind != UndoModified || !element->Owner || !theElementList.Contains(element->Owner))
            return;
        element = element->Owner;
    }
    std::unique_ptr<CElement> copy;
    // With no levels the history would drop the copy, so none is made; push still reports the
    // change.
    if ((kind == UndoDeleted || kind == UndoModified) && services::preferences().UndoLevels() > 0) {
        copy = CloneElement(*element);
        if (!copy) {
            changed(); // not kept, but the label changes
            return;
        }
        copy->ReleaseResources();
    }
    push(kind, element, std::move(copy));
}

// A null copy adds no record, yet the change is still reported.
void CUndoCtrl::RecordModified(CElement* element, std::unique_ptr<CElement> before)
{
    if (!element || element->IsChild)
        return;
    if (before)
        before->ReleaseResources();
    push(UndoModified, element, std::move(before));
}

void CUndoCtrl::RecordSetting(std::function<void(bool undo)> apply)
{
    if (apply)
        push(UndoSetting, nullptr, nullptr, std::move(apply));
}

void CUndoCtrl::push(UndoEvent kind, CElement* element, std::unique_ptr<CElement> copy,
                     std::function<void(bool)> setting)
{
    // The history is brought up to date first, so a Changed handler that asks CanUndo or CanRedo
    // gets the new answer.
    keep(kind, element, std::move(copy), std::move(setting));
    // Every change marks the label, whether the history keeps it or not.
    if (kind != UndoGroupStart && kind != UndoGroupEnd)
        changed();
}

void CUndoCtrl::keep(UndoEvent kind, CElement* element, std::unique_ptr<CElement> copy,
                     std::function<void(bool)> setting)
{
    const bool marker = kind == UndoGroupStart || kind == UndoGroupEnd;
    const int levels = services::preferences().UndoLevels();
    if (levels <= 0) {
        // Lowering the level to zero thus empties the history at the next recording, even if that
        // is only a group marker.
        Clear(); // no history is kept
        return;
    }
    if ((kind == UndoDeleted || kind == UndoModified) && !copy)
        return;
    // A group start waits for the group's first record, so that an empty
    // group, or an end with no group open, leaves the history (and its redo
    // part) alone.
    if (kind == UndoGroupStart) {
        ++m_pendingGroups;
        return;
    }
    if (kind == UndoGroupEnd) {
        // The end cancels the innermost start still waiting. For start, start, end, modify, end,
        // one start is left when the modify arrives, and the history holds start, modify, end.
        if (m_pendingGroups > 0) {
            --m_pendingGroups; // an empty group is no step
            return;
        }
        if (openGroupsInEffect() == 0)
            return; // no group to close
    }
    // A new record makes the undone ones unreachable: with five records and Current at 2, records
    // 3 and 4 go.
    dropRedo();
    Current = int(Records.size()) - 1;
    for (; m_pendingGroups > 0; --m_pendingGroups) {
        const bool opened = platform::tryRun([&] {
            auto start = std::make_unique<tagEVENTRECORD>();
            start->kind = UndoGroupStart;
            Records.push_back(std::move(start));
        });
        if (!opened)
            return;
    }
    const bool recorded = platform::tryRun([&] {
        auto record = std::make_unique<tagEVENTRECORD>();
        record->kind = kind;
        // Markers and settings carry id 0, which RepointRecords refuses as an old id, so they are
        // not renamed.
        record->element = marker || !element ? 0 : element->Id();
        record->saved = std::move(copy);
        record->setting = std::move(setting);
        Records.push_back(std::move(record));
    });
    if (!recorded)
        return;
    // Inside an open group the limit waits for the group's end, so that the
    // group is weighed as the one step it is.
    if (openGroups() == 0)
        trimToLevels(levels);
    // Set after trimming: with three levels and a fourth single step, the oldest record goes and
    // Current is 2.
    Current = int(Records.size()) - 1;
}

bool CUndoCtrl::Undo(LabelWindow* view)
{
    const int count = int(Records.size());
    if (count == 0 || Current < 0 || Current >= count)
        return false;
    int i = Current;
    // A group is undone backwards to its matching start, nested groups included. For add, start,
    // modify, modify, end with Current at 4, records 3 and 2 are processed, the loop stops at 1
    // and Current becomes 0.
    if (Records[size_t(i)]->kind == UndoGroupEnd) {
        int depth = 1;
        for (--i; i >= 0; --i) {
            tagEVENTRECORD& r = *Records[size_t(i)];
            if (r.kind == UndoGroupEnd) {
                ++depth;
            } else if (r.kind == UndoGroupStart) {
                if (--depth == 0)
                    break;
            } else {
                process(r, true, view);
            }
        }
    } else {
        process(*Records[size_t(i)], true, view);
    }
    // If no matching start is found, i is already -1, and the max keeps Current from falling below
    // it.
    Current = std::max(i - 1, -1);
    changed();
    return true;
}

bool CUndoCtrl::Redo(LabelWindow* view)
{
    const int count = int(Records.size());
    if (Current >= count - 1)
        return false;
    int i = Current + 1;
    // Runs forwards, so changes are made again in their first order; Current ends on the group's
    // end marker.
    if (Records[size_t(i)]->kind == UndoGroupStart) {
        int depth = 1;
        for (++i; i < count; ++i) {
            tagEVENTRECORD& r = *Records[size_t(i)];
            if (r.kind == UndoGroupStart) {
                ++depth;
            } else if (r.kind == UndoGroupEnd) {
                if (--depth == 0)
                    break;
            } else {
                process(r, false, view);
            }
        }
        // In a group without an end the loop runs to count, which is one past the last record.
        i = std::min(i, count - 1);
    } else {
        process(*Records[size_t(i)], false, view);
    }
    Current = i;
    changed();
    return true;
}

void CUndoCtrl::RepointRecords(quint64 oldId, quint64 newId)
{
    if (oldId == 0)
        return;
    for (const auto& r : Records)
        if (r->element == oldId)
            r->element = newId;
}

void CUndoCtrl::RepointRecords(const CElement* oldElement, const CElement* newElement)
{
    if (oldElement && newElement)
        RepointRecords(oldElement->Id(), newElement->Id());
}

void CUndoCtrl::process(tagEVENTRECORD& record, bool undo, LabelWindow* view)
{
    switch (record.kind) {
    case UndoAdded:
        undo ? takeOut(record) : putBack(record, view);
        break;
    case UndoDeleted:
        undo ? putBack(record, view) : takeOut(record);
        break;
    case UndoModified:
        // An exchange is its own reverse, so undo and redo share it.
        swap(record, view);
        break;
    case UndoSetting:
        if (record.setting)
            record.setting(undo);
        break;
    case UndoGroupStart:
    case UndoGroupEnd:
        break;
    }
}

// The element leaves the label (a table with its cells) and the record keeps it.
void CUndoCtrl::takeOut(tagEVENTRECORD& record)
{
    CElement* element = theElementList.FindById(record.element);
    if (!element || element->IsChild || record.saved)
        return;
    // Done while the list still owns the element; the record takes it over only once Detach has
    // given it up.
    theDataNodeMap.RemoveElement(element);
    std::unique_ptr<CElement> owned = theElementList.Detach(element);
    if (!owned)
        return;
    owned->ReleaseResources();
    record.saved = std::move(owned);
}

// The kept element goes back to the tail of the label, unless the element the
// record names is still there.
void CUndoCtrl::putBack(tagEVENTRECORD& record, LabelWindow* view)
{
    if (!record.saved || theElementList.FindById(record.element))
        return;
    CElement* element = record.saved.get();
    if (!theElementList.AddTail(element))
        return;
    // Released only after AddTail succeeded; on failure the record goes on owning the element.
    record.saved.release();
    element->RestoreResources(view);
    theDataNodeMap.AddElement(element, true);
    if (record.element != element->Id()) {
        const quint64 old = record.element;
        // Other records about this element must follow its new id, or their lookups would no
        // longer find it.
        RepointRecords(old, element->Id());
        record.element = element->Id();
    }
}

// The saved copy and the live element change places in the list.
void CUndoCtrl::swap(tagEVENTRECORD& record, LabelWindow* view)
{
    CElement* live = theElementList.FindById(record.element);
    if (!live || live->IsChild || !record.saved)
        return;
    const int index = theElementList.IndexOf(live);
    CElement* copy = record.saved.get();
    std::unique_ptr<CElement> old = theElementList.SetElementAt(index, copy);
    // Asks the list itself whether it took the copy, so the copy has one owner even when the
    // replacement failed.
    if (theElementList.Contains(copy))
        record.saved.release(); // the list owns it now
    if (!old)
        return;
    copy->RestoreResources(view);
    theDataNodeMap.ReplaceElement(old.get(), copy);
    old->ReleaseResources();
    // Read before the move, which leaves old null.
    const quint64 oldId = old->Id();
    record.saved = std::move(old);
    // The copy is now the live element, and the next undo or redo looks it up by this id.
    RepointRecords(oldId, copy->Id());
}
