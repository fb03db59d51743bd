#pragma once

#include "model/element_list.h"
#include "platform/geometry.h"

#include <QPoint>
#include <QSize>

#include <functional>
#include <unordered_map>
#include <vector>

class CDesignView;
class CElement;
class QPainter;
class QWidget;

// The design view's selection: the selected elements in the order they were
// selected, one of them the primary element the property pane shows. It
// selects by click, rubber band and Tab, drives the drag move and resize of
// the selected elements through their own tracking, moves them by keyboard
// and carries out the Edit commands on them. Every change to elements goes
// through the undo stack; operations that change the label return true.
//
// The elements belong to theElementList; the selection only refers to them.
// Table cells are never selected. Every element of the selection is an
// element of the label: operations first drop any that left it.
class CSelection
{
public:
    CSelection();
    ~CSelection();
    CSelection(const CSelection&) = delete;
    CSelection& operator=(const CSelection&) = delete;

    // --- State ---
    int GetCount() const { return m_list.GetCount(); }
    bool IsEmpty() const { return m_list.IsEmpty(); }
    CElement* GetAt(int index) const { return m_list.GetAt(index); }
    bool Contains(const CElement* element) const { return m_list.Contains(element); }
    CElement* GetPrimary() const { return m_pPrimary; }
    const CElementList& List() const { return m_list; }

    // Drops elements that left the label; with an empty list no primary, else
    // the primary is a listed element (the first when it was missing).
    bool ValidatePrimary(CDesignView* view);
    // Deselects every element and empties the list; the pane shows none.
    void Clear(CDesignView* view);
    // Empties the list without touching the elements (a new label).
    void RemoveAll();

    // --- Selecting ---
    // Adds the element (an element of the label) and makes it primary.
    bool Select(CDesignView* view, CElement* element);
    // The smallest element under the point becomes primary (the others stay
    // selected when it was selected already or add is set); NULL for none.
    CElement* SelectAt(CDesignView* view, QPoint point, bool add);
    // Adds every element lying strictly inside the band.
    void SelectInRect(CDesignView* view, const platform::Rect& band);
    // Tab: the next element in drawing order (the previous one backwards).
    void SelectNext(CDesignView* view, bool backwards, bool add);
    // The handle of a selected element under the point, or -1. With
    // activate, that element becomes the only selected one and primary.
    int HitTestHandle(CDesignView* view, QPoint point, bool activate);
    bool ContainsPoint(QPoint point) const;
    bool BoundsContainPoint(QPoint point) const;
    // The union of the bounds, one unit wider all round for several
    // elements; repainted in the view when one is given.
    platform::Rect GetBounds(CDesignView* view) const;
    // The dash-dot frame round a multiple selection, in logical units.
    void DrawFrame(QPainter& dc) const;

    // --- Dragging ---
    // A move or resize starts with the pointer's first step away from where
    // the button went down, so a click records nothing and changes nothing.
    void BeginMove(CDesignView* view, QPoint point);
    // The top-left corner of the moved selection (the point itself when
    // nothing is selected).
    QPoint TrackMove(CDesignView* view, QPoint point);
    // True when an element moved.
    bool EndMove(CDesignView* view);
    void BeginResize(CDesignView* view, QPoint point, int handle);
    // The dragged handle's place on the primary element's new bounds.
    QPoint TrackResize(CDesignView* view, QPoint point, bool constrain);
    // True when the primary element changed.
    bool EndResize(CDesignView* view);
    // The dragged elements take the geometry tracked so far; the drag goes on.
    void UpdateTracking(CDesignView* view);
    bool IsDragging() const { return m_drag != DragNone; }

    // --- Edit commands ---
    // Arrow keys; false when nothing was selected.
    bool Nudge(CDesignView* view, int dx, int dy);
    // True when anything was deleted; elements that feed others stay.
    bool Delete(CDesignView* view);
    // Copy puts the selection on the clipboard; false when nothing was
    // selected or the clipboard could not take it.
    bool Copy(CDesignView* view);
    // Copy, then Delete: true only when something was deleted.
    bool Cut(CDesignView* view);
    // The clipboard's elements, each renamed when its name is taken, moved by
    // the duplicate offset, fed by the keyboard when it was fed by anything
    // but a fixed value or the keyboard, recorded for undo; the clipboard
    // then holds them as pasted, so the next paste lands one offset further.
    // Plain text makes a text element. False when nothing was pasted.
    bool Paste(CDesignView* view);
    // A copy of every selected element, moved by the duplicate offset, with
    // the same data sources; the copies become the selection.
    bool Duplicate(CDesignView* view);
    // One element turns about its own reference; several about the point of
    // their bounding rectangle the origin dialog asks for. False when
    // nothing was selected or the dialog was cancelled.
    bool Rotate(CDesignView* view);
    // The primary element goes on top of (or behind) every other element.
    bool BringToFront(CDesignView* view);
    bool SendToBack(CDesignView* view);
    // The Same commands: the primary element's face and style, line
    // thickness or colours go to the other selected elements.
    bool MatchTypeface(CDesignView* view);
    bool MatchThickness(CDesignView* view);
    bool MatchColours(CDesignView* view);
    // Selects the element under the point (reducing a multiple selection to
    // it) and shows its menu; false when no menu was shown.
    bool ContextMenu(CDesignView* view, QPoint point);

    // --- Layout ---
    // Each moves or resizes the elements through their own tracking (so they
    // snap as a drag would), records them as one undo step and answers true
    // when something changed.
    enum AlignKind
    {
        AlignTop = 0,
        AlignBottom = 1,
        AlignLeft = 2,
        AlignRight = 3,
        AlignVertCentre = 4, // along the primary's vertical centre line
        AlignHorzCentre = 5, // along the primary's horizontal centre line
    };
    enum SizeKind
    {
        SizeWidth = 0,
        SizeHeight = 1,
        SizeBoth = 2,
    };
    // The other elements take the primary's edge or centre line; the
    // primary stays. Needs two elements.
    bool Align(CDesignView* view, int kind);
    // Every element on its own is centred on the label as printed, across
    // (axis 0) or down (axis 1).
    bool CentreInLabel(CDesignView* view, int axis);
    // The other elements take the primary's width, height or both by their
    // bottom-right corner; an element that keeps its aspect follows with
    // the other side. Needs two elements.
    bool MakeSameSize(CDesignView* view, int kind);
    // The left (axis 0) or top (axis 1) edges of three or more elements are
    // spaced evenly between the first and the last; beeps and changes
    // nothing when they all lie on one edge.
    bool SpaceEvenly(CDesignView* view, int axis);
    // The primary barcode becomes a barcode of another symbology, keeping its
    // name, position and rotation; refused (63174) for a barcode fed by
    // anything but a fixed value. Nothing changes unless the new barcode
    // could be made; the swap is one undo step.
    bool ChangeSymbology(CDesignView* view);

    // The simple beep of a refused layout step.
    static std::function<void()> Beep;

    // The rotation origin dialog: the chosen point 0 to 8, false on Cancel.
    // Until replaced, CRotateDlg.
    static std::function<bool(QWidget* parent, int& origin)> AskRotationOrigin;
    // Keeps the data-store column of an element entered at print time in
    // step with its name (pasted and duplicated elements); none until the
    // database link installs it.
    static std::function<void(CElement& element)> UpdateStoreColumn;

private:
    enum Drag
    {
        DragNone,
        DragMovePending,
        DragMove,
        DragResizePending,
        DragResize,
    };

    bool append(CElement* element);
    void remove(CElement* element);
    void makePrimary(CDesignView* view, CElement* element, bool showPane = true);
    void prune();
    // Starts the tracking of a move or resize at the first step.
    void startMove(CDesignView* view);
    void startResize(CDesignView* view);
    // Writes the selection to the clipboard; false when it could not.
    bool copyToClipboard(bool replace);
    bool pasteText(CDesignView* view);
    // Moves the element by the duplicate offset, as a drag would.
    static void moveByDuplicateOffset(CDesignView* view, CElement* element);
    // Copies of an embedded object are not made: with one in the selection,
    // says so and answers true.
    bool refuseEmbeddedObjects() const;
    // The primary element to the tail or the head of the label, recorded as
    // one undoable step.
    bool reorder(CDesignView* view, bool toFront);
    // The deletion of Delete and Cut.
    bool deleteSelected(CDesignView* view);
    // Moves each element by its own offset (begin, track, end of a move) as
    // one undo step; true when one moved.
    bool moveEach(CDesignView* view, const std::vector<std::pair<CElement*, QPoint>>& moves);

    CElementList m_list{CElementList::RefersToElements};
    // The id each listed element had when it was selected: an element that
    // left the label is dropped even when another took its address.
    std::unordered_map<const CElement*, quint64> m_ids;
    QPoint m_ptAnchor;
    QSize m_sizeOffset;
    CElement* m_pPrimary = nullptr;
    quint64 m_primaryId = 0;
    Drag m_drag = DragNone;
    int m_handle = -1;
    // The bounds before the drag, to tell whether it changed anything.
    std::vector<platform::Rect> m_startBounds;
};
