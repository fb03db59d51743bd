#pragma once

#include "model/undo_service.h"

#include <functional>
#include <memory>
#include <vector>

class CElement;
class LabelWindow;

// One event of the undo history. The element is named by its run-time id,
// never by its address, so an element made later at a freed address is never
// taken for it.
struct tagEVENTRECORD
{
    UndoEvent kind = UndoGroupStart;
    // Id of the element the record is about (the live one while the record
    // is in effect); 0 for group markers.
    quint64 element = 0;
    // The copy the record owns: for kinds 1 and 2 the state to go back to,
    // for kind 0 the element while its addition is undone.
    std::unique_ptr<CElement> saved;
    // For a setting: puts the setting back (true) or again (false).
    std::function<void(bool undo)> setting;
};

// The undo history of the label being designed. Undo and redo move whole
// elements in and out of theElementList, swap live elements with saved
// copies and keep theDataNodeMap in step. A group (start ... end) is one
// step. The GeneralPreferences "UndoLevels" value, read at every recording,
// limits the number of steps kept; the oldest steps go whole.
class CUndoCtrl : public UndoService
{
public:
    CUndoCtrl();
    ~CUndoCtrl() override;
    CUndoCtrl(const CUndoCtrl&) = delete;
    CUndoCtrl& operator=(const CUndoCtrl&) = delete;

    // Kinds 1 and 2 before the element is deleted or changed, kind 0 after
    // it joined the label; markers take no element. A change to a table's
    // cell is recorded as a change to its table.
    void Record(UndoEvent kind, CElement* element) override;
    // A modify record whose copy the caller took before the change (the
    // property pane copies its element before the user's first edit).
    void RecordModified(CElement* element, std::unique_ptr<CElement> before);
    // A change of a setting outside the elements, recorded after it was made;
    // apply(true) puts the setting back as it was, apply(false) as it is now.
    // Inside a group with the elements it changed, it is undone with them.
    void RecordSetting(std::function<void(bool undo)> apply);
    // Tells of the change through Changed; the history and its count stay.
    void LabelChanged() override;
    // Undoes the current step; false when there is nothing to undo.
    bool Undo(LabelWindow* view);
    // Redoes the next step; false when there is nothing to redo.
    bool Redo(LabelWindow* view);
    // Deletes every record with its saved copy.
    void Clear();
    // Every record that names the old element names the new one.
    void RepointRecords(quint64 oldId, quint64 newId);
    void RepointRecords(const CElement* oldElement, const CElement* newElement);

    // Called after every change of the label the history sees: a record of
    // kinds 0 to 2 (kept or not: with no levels nothing is kept, and the
    // label is changed all the same), an undo and a redo; and after a change
    // it holds no step for (LabelChanged). The designer marks the label
    // modified here.
    std::function<void()> Changed;
    // The number of changes the history has seen; a copy of an element taken
    // at one count is its state for as long as the count stays.
    quint64 ChangeCount() const { return m_changes; }

    bool CanUndo() const { return Current >= 0; }
    bool CanRedo() const { return Current < int(Records.size()) - 1; }
    int GetCount() const { return int(Records.size()); }
    int GetCurrent() const { return Current; }
    const tagEVENTRECORD& GetRecord(int index) const { return *Records.at(size_t(index)); }
    // The number of steps held (a group counts once).
    int GetStepCount() const;

private:
    // Adds a record (with its copy for kinds 1 and 2) to the history, and
    // tells of the change.
    void push(UndoEvent kind, CElement* element, std::unique_ptr<CElement> copy,
              std::function<void(bool)> setting = {});
    void keep(UndoEvent kind, CElement* element, std::unique_ptr<CElement> copy,
              std::function<void(bool)> setting);
    void changed();
    void dropRedo();
    // One past the last record of the step that starts at index.
    int stepEnd(int index) const;
    // Depth of groups left open at the end of the history, and at the last
    // record in effect.
    int openGroups() const;
    int openGroupsInEffect() const;
    void trimToLevels(int levels);
    void process(tagEVENTRECORD& record, bool undo, LabelWindow* view);
    void takeOut(tagEVENTRECORD& record);
    void putBack(tagEVENTRECORD& record, LabelWindow* view);
    void swap(tagEVENTRECORD& record, LabelWindow* view);

    // The history, oldest first.
    std::vector<std::unique_ptr<tagEVENTRECORD>> Records;
    // Index of the last record in effect (the next to undo); -1 for none.
    int Current = -1;
    // Group starts not recorded yet: they join the history with the group's
    // first record.
    int m_pendingGroups = 0;
    quint64 m_changes = 0;
};

// The designer's undo history; installed as the undo service.
extern CUndoCtrl theUndoCtrl;
