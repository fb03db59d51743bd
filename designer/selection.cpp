/*
 * Keeps the set of elements selected in the design view and carries out the commands that act on
 * it: dragging, clipboard, order, matching and layout. The set is a list of pointers into
 * theElementList with each element's id beside it, plus one primary element that the matching and
 * aligning commands take as their model. Commands first drop entries whose element has gone, then
 * work on the rest. A drag runs through begin, track and end calls, and its undo record is made at
 * the first real movement. Changes are recorded with theUndoCtrl before an element is altered, and
 * GetBounds is called before and after so that the old and new places are both repainted.
 */
#include "designer/selection.h"

#include "app/preferences.h"
#include "designer/clipboard.h"
#include "designer/design_view.h"
#include "designer/rotate_dlg.h"
#include "document/open_label.h"
#include "model/data_node.h"
#include "model/element.h"
#include "model/helpers.h"
#include "model/log_font.h"
#include "model/ole_object.h"
#include "model/undo.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/wait_cursor.h"
#include "printing/paper.h"
#include "text/table.h"
#include "variables/variable.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

// False means the dialog was not accepted; origin is then left as it was, and Rotate stops before
// it has recorded or turned anything.
std::function<bool(QWidget*, int&)> CSelection::AskRotationOrigin = [](QWidget* parent,
                                                                       int& origin) {
    CRotateDlg dlg(parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    origin = dlg.Origin;
    return true;
};

// Empty until someone sets it, so Paste and Duplicate test it before the call. They call it for
// new elements whose data source is the keyboard.
std::function<void(CElement&)> CSelection::UpdateStoreColumn;

// Called by SpaceEvenly when there is no room to spread the elements. It can be replaced or
// emptied, since the caller tests it first.
std::function<void()> CSelection::Beep = [] { QApplication::beep(); };

namespace {

// Group markers round a change to more than one element, so that it is
// undone as one step. An empty group leaves no record.
class UndoGroup
{
public:
    // The start marker is recorded here and the end marker by the destructor, so an early return
    // inside the scope still closes the group.
    explicit UndoGroup(bool grouped) : m_grouped(grouped)
    {
        if (m_grouped)
            theUndoCtrl.Record(UndoGroupStart, nullptr);
    }
    ~UndoGroup()
    {
        if (m_grouped)
            theUndoCtrl.Record(UndoGroupEnd, nullptr);
    }
    // A copy would record a second end marker for the same start.
    UndoGroup(const UndoGroup&) = delete;
    UndoGroup& operator=(const UndoGroup&) = delete;

private:
    bool m_grouped;
};

// An element name as the element pages accept it: a letter, then letters,
// digits and underscores.
bool isElementName(const QString& name)
{
    // The empty test comes first because at(0) needs at least one character. "A1" and "x_2" pass;
    // "1A" and "A-1" do not.
    if (name.isEmpty() || !name.at(0).isLetter())
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return c.isLetter() || c.isDigit() || c == QLatin1Char('_');
    });
}

void invalidateLogical(CDesignView* view, const platform::Rect& r)
{
    // With no view or an empty rectangle nothing happens, which lets GetBounds serve as a plain
    // query when it is given a null view.
    if (view && !r.isEmpty())
        view->invalidateRect(LogicalRectToDevice(view->mapping(), r.left, r.top, r.right, r.bottom),
                             true);
}

// The element's own rectangle: its extent without the outline and the
// handles its bounds take in while it is selected or dragged.
platform::Rect ownRect(CDesignView* view, CElement* e)
{
    // During a drag the rectangle being tracked is the current one.
    if (e->State & StateTracking)
        return e->TrackRect;
    // CalcBounds leaves its result in Bounds, so the present value is put aside and restored;
    // otherwise measuring an element would alter the area later used for hits and repainting.
    const platform::Rect bounds = e->Bounds;
    e->CalcBounds(view);
    const platform::Rect own = e->Bounds;
    e->Bounds = bounds;
    return own;
}

// The offset that puts the middle of [lo, hi] on the middle of [refLo, refHi],
// rounded half away from zero.
int centreOffset(int refLo, int refHi, int lo, int hi)
{
    // The first operand is made a double, so the whole sum is done in doubles and cannot overflow
    // an int. For a reference of 0 to 100 and an element from 10 to 31 it is (100 - 41) / 2 =
    // 29.5, rounded to 30.
    return RoundCoord((double(refLo) + refHi - lo - hi) / 2.0);
}

// The smallest of the elements whose bounds contain the point, the earlier
// on a tie.
template <class Range, class Keep> CElement* smallestAt(const Range& elements, QPoint p, Keep keep)
{
    // The hit list refers to elements that belong to the label. A null result means nothing was
    // hit, and the callers test for it.
    CElementList hits(CElementList::RefersToElements);
    for (CElement* e : elements)
        if (keep(e) && e->Bounds.contains(p))
            hits.AddTail(e);
    return hits.FindSmallest();
}

} // namespace

CSelection::CSelection() = default;
CSelection::~CSelection() = default;

// ---- membership -------------------------------------------------------------

bool CSelection::append(CElement* element)
{
    if (!m_list.AddTail(element))
        return false;
    // The id is stored next to the pointer because an address can be used again: a new element at
    // the address of a deleted one has another id, and prune then drops the entry.
    m_ids[element] = element->Id();
    return true;
}

// Leaves m_pPrimary alone. A caller that removes the primary element has to clear it or choose
// another before the element is deleted.
void CSelection::remove(CElement* element)
{
    m_list.RemoveElement(element);
    m_ids.erase(element);
}

// Brings the selection back in line with the label after elements have been deleted or replaced
// elsewhere. It is called before stored pointers are used.
void CSelection::prune()
{
    // Stale entries are collected first, because removing them inside the loop would change the
    // list being walked.
    std::vector<CElement*> gone;
    for (CElement* e : m_list) {
        const auto it = m_ids.find(e);
        // An element is touched only once it is known to be in the label.
        if (it == m_ids.end() || !theElementList.Contains(e) || e->Id() != it->second)
            gone.push_back(e);
    }
    for (CElement* e : gone)
        remove(e);
    // The primary is looked up by its id and only the pointers are compared, so an element that no
    // longer exists is not dereferenced.
    if (m_pPrimary && theElementList.FindById(m_primaryId) != m_pPrimary) {
        m_pPrimary = nullptr;
        m_primaryId = 0;
    }
}

// Afterwards either the selection is empty and there is no primary, or the primary is a member of
// the selection. The result is true in both cases.
bool CSelection::ValidatePrimary(CDesignView* view)
{
    prune();
    if (m_list.IsEmpty()) {
        if (m_pPrimary)
            m_pPrimary->SetSelection(view, 0);
        m_pPrimary = nullptr;
        m_primaryId = 0;
        return true;
    }
    // The primary is still in the label but has left the selection, so its mark is taken off
    // before it is forgotten.
    if (m_pPrimary && !m_list.Contains(m_pPrimary)) {
        m_pPrimary->SetSelection(view, 0);
        m_pPrimary = nullptr;
        m_primaryId = 0;
    }
    // With no primary left, the first element in selection order takes over. The property pane is
    // not switched here.
    if (!m_pPrimary) {
        m_pPrimary = m_list.GetAt(0);
        m_primaryId = m_pPrimary->Id();
        m_pPrimary->SetSelection(view, 2);
    }
    return true;
}

// SetSelection takes 0 for unselected, 1 for selected and 2 for primary. The element must already
// be in m_list, or the next ValidatePrimary takes the role away again.
void CSelection::makePrimary(CDesignView* view, CElement* element, bool showPane)
{
    element->SetSelection(view, 2);
    // Membership is checked before the former primary is used; one that has left the selection is
    // not marked as selected again.
    if (m_pPrimary && m_pPrimary != element && m_list.Contains(m_pPrimary))
        m_pPrimary->SetSelection(view, 1);
    m_pPrimary = element;
    m_primaryId = element->Id();
    // Callers that add several elements in a row pass false, so the pane does not switch for each
    // one.
    if (showPane && view)
        view->ShowPropertyView(element);
}

void CSelection::Clear(CDesignView* view)
{
    prune();
    // A drag cut short keeps what was tracked so far.
    if (m_drag == DragMove || m_drag == DragResize) {
        // Elements that are not being tracked are skipped; a resize, for example, tracks the
        // primary alone.
        for (CElement* e : m_list) {
            if (!(e->State & StateTracking))
                continue;
            if (m_drag == DragResize)
                e->EndResize(view);
            else
                e->EndMove(view);
        }
    }
    m_drag = DragNone;
    if (!m_list.IsEmpty()) {
        // Called while the elements still carry their marks, so the area of the group frame is
        // repainted too.
        GetBounds(view);
        for (CElement* e : m_list)
            e->SetSelection(view, 0);
        m_pPrimary = nullptr;
        if (view)
            view->ShowPropertyView(nullptr);
    }
    m_list.DeleteAll();
    m_ids.clear();
    m_pPrimary = nullptr;
    m_primaryId = 0;
}

// Forgets the selection without a call to SetSelection, a repaint or a change of the property
// pane. Clear is the method that unmarks the elements.
void CSelection::RemoveAll()
{
    m_list.DeleteAll();
    m_ids.clear();
    m_pPrimary = nullptr;
    m_primaryId = 0;
    m_drag = DragNone;
    m_startBounds.clear();
}

// ---- selecting --------------------------------------------------------------

bool CSelection::Select(CDesignView* view, CElement* element)
{
    ValidatePrimary(view);
    if (!element || !theElementList.Contains(element))
        return false;
    // Adds to what is already selected; the other elements stay. For an element that is selected
    // already, only the primary changes.
    if (!m_list.Contains(element) && !append(element))
        return false;
    makePrimary(view, element);
    return true;
}

CElement* CSelection::SelectAt(CDesignView* view, QPoint point, bool add)
{
    ValidatePrimary(view);
    // The smallest hit wins, so a small element lying on a large one can still be picked. Child
    // elements are passed over.
    CElement* e = smallestAt(theElementList, point, [](CElement* c) { return !c->IsChild; });
    if (!e)
        return nullptr;
    // Picking an element that is already selected keeps the whole selection, so a group can be
    // dragged by any of its members. Otherwise the old selection goes unless add is set. A miss
    // returned earlier and left it standing.
    if (!m_list.Contains(e)) {
        if (!add && !m_list.IsEmpty())
            Clear(view);
        if (!append(e))
            return nullptr;
    }
    makePrimary(view, e);
    return e;
}

void CSelection::SelectInRect(CDesignView* view, const platform::Rect& band)
{
    ValidatePrimary(view);
    CElement* last = nullptr;
    // The loop runs over a copy of the label's list, so it does not depend on that list staying
    // unchanged during the calls it makes.
    const std::vector<CElement*> all(theElementList.begin(), theElementList.end());
    for (CElement* e : all) {
        if (e->IsChild || m_list.Contains(e))
            continue;
        const platform::Rect& b = e->Bounds;
        // Strictly inside: an element touching the band's edge stays out.
        if (b.left > band.left && b.top > band.top && b.right < band.right &&
            b.bottom < band.bottom && append(e)) {
            // Each element found becomes primary in turn, so the last one in label order ends up
            // primary, and the pane is shown once for it after the loop.
            makePrimary(view, e, false);
            last = e;
        }
    }
    if (last && view)
        view->ShowPropertyView(last);
}

void CSelection::SelectNext(CDesignView* view, bool backwards, bool add)
{
    ValidatePrimary(view);
    const int n = theElementList.GetCount();
    if (!m_pPrimary || n < 2 || m_list.IsEmpty())
        return;
    const int start = theElementList.IndexOf(m_pPrimary);
    if (start < 0)
        return;
    CElement* next = nullptr;
    for (int i = start;;) {
        // Adding n before the remainder keeps the index from going negative: with n = 5, going
        // back from 0 gives 4, and going forward from 4 gives 0.
        i = backwards ? (i - 1 + n) % n : (i + 1) % n;
        // Back at the start, no other element than the primary can be selected, and the selection
        // stays as it is.
        if (i == start)
            return;
        CElement* e = theElementList.GetAt(i);
        if (!e->IsChild) {
            next = e;
            break;
        }
    }
    // Cleared only now that a next element is known, so a search without result does not lose the
    // selection.
    if (!add)
        Clear(view);
    if (!m_list.Contains(next) && !append(next))
        return;
    makePrimary(view, next);
}

int CSelection::HitTestHandle(CDesignView* view, QPoint point, bool activate)
{
    prune();
    // The first element in selection order with a handle at the point wins; negative results from
    // the elements mean no handle.
    for (CElement* e : m_list) {
        const int handle = e->HitTestHandle(point.x(), point.y());
        if (handle < 0)
            continue;
        // Without activate this is a mere question and the selection is not changed.
        if (!activate)
            return handle;
        // Taking hold of a handle reduces the selection to that element. The group frame is
        // repainted first, and the element is taken out before Clear so that it is not unmarked
        // along with the others.
        if (m_list.GetCount() > 1) {
            GetBounds(view);
            remove(e);
            Clear(view);
            if (!append(e)) {
                // The element is in no list any more, so its mark has to be removed by hand.
                e->SetSelection(view, 0);
                return -1;
            }
        }
        makePrimary(view, e);
        return handle;
    }
    return -1;
}

bool CSelection::ContainsPoint(QPoint point) const
{
    for (CElement* e : m_list) {
        // A const method cannot prune, so it applies the same test as prune and skips stale
        // entries.
        const auto it = m_ids.find(e);
        if (it != m_ids.end() && theElementList.Contains(e) && e->Id() == it->second &&
            e->Bounds.contains(point))
            return true;
    }
    return false;
}

bool CSelection::BoundsContainPoint(QPoint point) const
{
    return GetBounds(nullptr).contains(point);
}

// Besides returning the union, this repaints it when a view is given. Pass a null view to ask for
// the rectangle alone.
platform::Rect CSelection::GetBounds(CDesignView* view) const
{
    platform::Rect r;
    int count = 0;
    for (CElement* e : m_list) {
        const auto it = m_ids.find(e);
        if (it == m_ids.end() || !theElementList.Contains(e) || e->Id() != it->second)
            continue;
        // The first rectangle starts the union instead of being joined to the empty default.
        r = count++ ? r.united(e->Bounds) : e->Bounds;
    }
    if (count == 0)
        return {};
    // A group gets a margin of one unit for the frame drawn round it; a single element is returned
    // with its own bounds.
    if (count > 1)
        r = r.inflated(1, 1);
    invalidateLogical(view, r);
    return r;
}

void CSelection::DrawFrame(QPainter& dc) const
{
    if (m_list.GetCount() < 2)
        return;
    const platform::Rect r = GetBounds(nullptr);
    if (r.isEmpty())
        return;
    dc.save();
    QPen pen(Qt::black, 1, Qt::DashDotLine);
    // A cosmetic pen has its width in device pixels, so the frame stays one pixel wide at any
    // zoom.
    pen.setCosmetic(true);
    dc.setPen(pen);
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(QRectF(r.left, r.top, r.width(), r.height()));
    dc.restore();
}

// ---- dragging ---------------------------------------------------------------

void CSelection::BeginMove(CDesignView* view, QPoint point)
{
    ValidatePrimary(view);
    m_drag = DragNone;
    if (m_list.IsEmpty())
        return;
    m_ptAnchor = point;
    m_sizeOffset = QSize(0, 0);
    m_drag = DragMovePending;
}

void CSelection::startMove(CDesignView* view)
{
    GetBounds(view);
    m_startBounds.clear();
    // The group closes once all elements are recorded, not when the drag ends: the records hold
    // the state before the drag, and nothing more is recorded while it runs.
    const UndoGroup group(m_list.GetCount() > 1);
    for (CElement* e : m_list) {
        // Kept in selection order, for EndMove to find out whether anything really moved.
        m_startBounds.push_back(e->Bounds);
        // Recorded as it was before the drag.
        theUndoCtrl.Record(UndoModified, e);
        e->BeginMove(view);
    }
    m_drag = DragMove;
}

QPoint CSelection::TrackMove(CDesignView* view, QPoint point)
{
    // The first call with a new point starts the real move; until then the bounds' corner is
    // reported and nothing changes.
    if (m_drag == DragMovePending) {
        if (point == m_ptAnchor)
            return GetBounds(nullptr).topLeft();
        prune();
        if (m_list.IsEmpty()) {
            m_drag = DragNone;
            return point;
        }
        startMove(view);
    }
    if (m_drag != DragMove || m_list.IsEmpty())
        return point;
    GetBounds(view);
    // Steps add up to the distance from the start of the drag, and the elements are given that
    // total. An anchor at x = 100 and pointer positions 103 and 108 give offsets of 3 and then 8.
    m_sizeOffset += QSize(point.x() - m_ptAnchor.x(), point.y() - m_ptAnchor.y());
    for (CElement* e : m_list)
        e->TrackMove(view, m_sizeOffset.width(), m_sizeOffset.height());
    m_ptAnchor = point;
    return GetBounds(view).topLeft();
}

bool CSelection::EndMove(CDesignView* view)
{
    // The state is reset before anything else, so a drag that never got past pending ends here
    // with false.
    const Drag drag = m_drag;
    m_drag = DragNone;
    if (drag != DragMove)
        return false;
    prune();
    bool changed = false;
    for (int i = 0; i < m_list.GetCount(); ++i) {
        CElement* e = m_list.GetAt(i);
        e->EndMove(view);
        // An element without a stored start rectangle counts as changed.
        if (size_t(i) >= m_startBounds.size() || m_startBounds[size_t(i)] != e->Bounds)
            changed = true;
    }
    m_startBounds.clear();
    GetBounds(view);
    if (view)
        view->UpdateGeometry();
    return changed;
}

// A resize concerns the primary element alone, even when several are selected. Like a move, it
// stays pending until the pointer leaves its starting point.
void CSelection::BeginResize(CDesignView* view, QPoint point, int handle)
{
    ValidatePrimary(view);
    m_drag = DragNone;
    if (!m_pPrimary)
        return;
    m_handle = handle;
    m_ptAnchor = point;
    m_sizeOffset = QSize(0, 0);
    m_drag = DragResizePending;
}

void CSelection::startResize(CDesignView* view)
{
    // One element is changed, so the record needs no group markers.
    m_startBounds = {m_pPrimary->Bounds};
    theUndoCtrl.Record(UndoModified, m_pPrimary);
    m_pPrimary->BeginResize(view, m_handle);
    m_drag = DragResize;
}

QPoint CSelection::TrackResize(CDesignView* view, QPoint point, bool constrain)
{
    if (m_drag == DragResizePending) {
        if (point == m_ptAnchor)
            return point;
        prune();
        if (!m_pPrimary) {
            m_drag = DragNone;
            return point;
        }
        startResize(view);
    }
    if (m_drag != DragResize || !m_pPrimary)
        return point;
    m_sizeOffset += QSize(point.x() - m_ptAnchor.x(), point.y() - m_ptAnchor.y());
    m_pPrimary->TrackResize(view, m_sizeOffset.width(), m_sizeOffset.height(), constrain);
    m_ptAnchor = point;
    const platform::Rect& b = m_pPrimary->Bounds;
    // The point returned lies on the edge or corner being dragged, which need not be where the
    // pointer is. With the right handle, an edge at 250 and the pointer at (263, 80), it is (250,
    // 80); a side handle leaves the other coordinate to the pointer.
    switch (m_handle) {
    case HandleTopLeft:
        return {b.left, b.top};
    case HandleTop:
        return {point.x(), b.top};
    case HandleTopRight:
        return {b.right, b.top};
    case HandleRight:
        return {b.right, point.y()};
    case HandleBottomRight:
        return {b.right, b.bottom};
    case HandleBottom:
        return {point.x(), b.bottom};
    case HandleBottomLeft:
        return {b.left, b.bottom};
    case HandleLeft:
        return {b.left, point.y()};
    default:
        return point;
    }
}

bool CSelection::EndResize(CDesignView* view)
{
    const Drag drag = m_drag;
    m_drag = DragNone;
    if (drag != DragResize)
        return false;
    prune();
    if (!m_pPrimary)
        return false;
    m_pPrimary->EndResize(view);
    // The start rectangle was taken just before BeginResize, so a resize that came back to its
    // original bounds reports no change.
    const bool changed = m_startBounds.empty() || m_startBounds.front() != m_pPrimary->Bounds;
    m_startBounds.clear();
    if (view)
        view->UpdateGeometry();
    return changed;
}

void CSelection::UpdateTracking(CDesignView* view)
{
    prune();
    if (m_list.IsEmpty())
        return;
    GetBounds(view);
    // Selected elements that are not in a drag are left alone.
    for (CElement* e : m_list)
        if (e->State & StateTracking)
            e->UpdateTracking(view);
    if (view)
        view->UpdateGeometry();
}

// ---- Edit commands ----------------------------------------------------------

bool CSelection::Nudge(CDesignView* view, int dx, int dy)
{
    ValidatePrimary(view);
    if (m_list.IsEmpty())
        return false;
    GetBounds(view);
    bool changed = false;
    {
        // The inner scope closes the group before the new place is repainted.
        const UndoGroup group(m_list.GetCount() > 1);
        for (CElement* e : m_list) {
            // A nudge is a whole move done at once for each element. The result tells whether the
            // bounds of at least one of them changed.
            const platform::Rect before = e->Bounds;
            theUndoCtrl.Record(UndoModified, e);
            e->BeginMove(view);
            e->TrackMove(view, dx, dy);
            e->EndMove(view);
            changed = changed || e->Bounds != before;
        }
    }
    GetBounds(view);
    return changed;
}

bool CSelection::deleteSelected(CDesignView* view)
{
    ValidatePrimary(view);
    if (m_list.IsEmpty())
        return false;
    bool deleted = false;
    // A copy is walked because remove changes m_list inside the loop.
    const std::vector<CElement*> items(m_list.begin(), m_list.end());
    {
        const UndoGroup group(items.size() >= 2);
        for (CElement* e : items) {
            // An element other objects take data from stays (after a message).
            if (!theDataNodeMap.CanDeleteElement(e))
                continue;
            // The order matters: the element is recorded and its area repainted while it exists,
            // then dropped from the selection, the data map and the primary role, and deleted
            // last. Nothing may use it after DeleteElement.
            theUndoCtrl.Record(UndoDeleted, e);
            e->Invalidate(view, true);
            remove(e);
            theDataNodeMap.RemoveElement(e);
            if (e == m_pPrimary) {
                m_pPrimary = nullptr;
                m_primaryId = 0;
                if (view)
                    view->ShowPropertyView(nullptr);
            }
            theElementList.DeleteElement(e);
            deleted = true;
        }
    }
    // Elements that could not be deleted are still selected, and the first of them becomes primary
    // if the old one is gone.
    if (deleted && !m_pPrimary && !m_list.IsEmpty())
        makePrimary(view, m_list.GetAt(0));
    return deleted;
}

bool CSelection::Delete(CDesignView* view)
{
    return deleteSelected(view);
}

bool CSelection::copyToClipboard(bool replace)
{
    const QByteArray stream = ElementClipboard::WriteStream(m_list);
    // When the elements give no stream, the clipboard keeps what it held.
    if (stream.isEmpty())
        return false;
    return replace ? ElementClipboard::Replace(stream) : ElementClipboard::Put(stream);
}

// True means the user has been told and the command must stop. Copy and Duplicate ask it directly,
// Cut through Copy.
bool CSelection::refuseEmbeddedObjects() const
{
    if (!ContainsEmbeddedObject(m_list))
        return false;
    platform::ShowMessage(msg::kEmbeddedObjectsNotHere,
                          platform::MB_OK | platform::MB_ICONINFORMATION);
    return true;
}

bool CSelection::Copy(CDesignView* view)
{
    ValidatePrimary(view);
    if (m_list.IsEmpty() || refuseEmbeddedObjects())
        return false;
    return copyToClipboard(false);
}

bool CSelection::Cut(CDesignView* view)
{
    // Nothing is deleted unless the copy succeeded. If every element refuses to be deleted, the
    // result is false although the clipboard has been filled.
    if (!Copy(view))
        return false;
    return deleteSelected(view);
}

// Makes no undo record of its own; Paste and Duplicate record the element as added.
void CSelection::moveByDuplicateOffset(CDesignView* view, CElement* element)
{
    element->BeginMove(view);
    element->TrackMove(view, thePreferences.GeneralPreferences.DuplicateX,
                       thePreferences.GeneralPreferences.DuplicateY);
    element->EndMove(view);
}

// Turns plain clipboard text into one new text element. It is recorded once the text and bounds
// are set, and it is not selected.
bool CSelection::pasteText(CDesignView* view)
{
    if (!ElementFactory::creatable("CText"))
        return false;
    const QString text = ElementClipboard::Text();
    CElement* e = theElementList.CreateElement("CText");
    if (!e)
        return false;
    e->SetSampleData(view, text);
    e->UpdateBounds(view);
    e->Invalidate(view, false);
    theUndoCtrl.Record(UndoAdded, e);
    return true;
}

bool CSelection::Paste(CDesignView* view)
{
    QByteArray stream;
    // Plain text is considered only when the clipboard yields no element stream.
    if (!ElementClipboard::Get(stream))
        return ElementClipboard::HasText() && pasteText(view);

    // Read whole, or not at all, before anything of the label changes.
    CElementList loaded;
    bool heldObject = false;
    if (!ElementClipboard::ReadStream(stream, loaded, &heldObject) || loaded.IsEmpty()) {
        if (heldObject)
            platform::ShowMessage(msg::kEmbeddedObjectsNotHere,
                                  platform::MB_OK | platform::MB_ICONINFORMATION);
        return false;
    }
    // Children are not counted, so a single table with its cells does not need a group.
    int records = 0;
    for (const CElement* e : loaded)
        records += e->IsChild ? 0 : 1;

    Clear(view);
    std::vector<CElement*> pasted;
    {
        const UndoGroup group(records > 1);
        // TakeAll hands over the ownership; each element then passes to theElementList, or is
        // destroyed if it is not accepted.
        for (std::unique_ptr<CElement>& e : loaded.TakeAll()) {
            e->State = 0;
            // A pasted name is kept when it is well formed and still free on this label; otherwise
            // a new one is made.
            if (!isElementName(e->Name) || theElementList.FindElement(e->Name))
                e->MakeUniqueName(theElementList);
            // Where the data came from means nothing on this label: a pasted
            // element asks for its data at print time.
            if (auto* table = dynamic_cast<CTable*>(e.get())) {
                table->AddPastedChildren(theElementList);
            } else {
                // This relies on the order of the source values: those above the keyboard become
                // keyboard, those below fixed become fixed, and the ones in between stay.
                if (e->DataSource > SourceKeyboard)
                    e->SetDataSource(SourceKeyboard, QString());
                else if (e->DataSource < SourceFixed)
                    e->SetDataSource(SourceFixed, QString());
            }
            CElement* added = theElementList.Append(std::move(e));
            if (!added)
                continue;
            theUndoCtrl.Record(UndoAdded, added);
            // The elements are selected so that copyToClipboard, which writes m_list, has them to
            // work on after the loop.
            if (append(added))
                makePrimary(view, added, false);
            added->UpdateBounds(view);
            moveByDuplicateOffset(view, added);
            if (added->DataSource == SourceKeyboard && UpdateStoreColumn)
                UpdateStoreColumn(*added);
            pasted.push_back(added);
        }
    }
    for (CElement* e : pasted)
        theDataNodeMap.AddElement(e, true);
    // The clipboard now holds the elements as pasted: the next paste lands
    // one offset further, with names of its own.
    copyToClipboard(true);
    // The selection has served the copy, so nothing is selected after a paste.
    Clear(view);
    return !pasted.empty();
}

bool CSelection::Duplicate(CDesignView* view)
{
    ValidatePrimary(view);
    if (m_list.IsEmpty() || refuseEmbeddedObjects())
        return false;
    bool made = false;
    // The loop walks a copy, since each original is exchanged for its duplicate in m_list on the
    // way.
    const std::vector<CElement*> items(m_list.begin(), m_list.end());
    {
        const UndoGroup group(items.size() > 1);
        GetBounds(view);
        for (CElement* original : items) {
            std::unique_ptr<CElement> clone = CloneElement(*original);
            // An original that cannot be cloned is skipped and stays selected.
            if (!clone)
                continue;
            CElement* copy = theElementList.Append(std::move(clone));
            if (!copy)
                continue;
            original->SetSelection(view, 0);
            // The original leaves the selection, so it must give up the primary role as well.
            if (original == m_pPrimary) {
                m_pPrimary = nullptr;
                m_primaryId = 0;
            }
            moveByDuplicateOffset(view, copy);
            copy->MakeUniqueName(theElementList);
            // The duplicate takes the original's index, so the selection order is kept, and the id
            // map is changed along with the list. A second Duplicate then works on the copies and
            // lands one offset further.
            m_list.SetElementAt(m_list.IndexOf(original), copy);
            m_ids.erase(original);
            m_ids[copy] = copy->Id();
            makePrimary(view, copy);
            theUndoCtrl.Record(UndoAdded, copy);
            theDataNodeMap.AddElement(copy, true);
            if (copy->DataSource == SourceKeyboard && UpdateStoreColumn)
                UpdateStoreColumn(*copy);
            made = true;
        }
        GetBounds(view);
    }
    return made;
}

bool CSelection::Rotate(CDesignView* view)
{
    ValidatePrimary(view);
    if (m_list.IsEmpty())
        return false;
    // A single element turns by its own Rotate, without a question; for several, the user is asked
    // for a common point.
    if (m_list.GetCount() == 1) {
        CElement* e = m_list.GetAt(0);
        theUndoCtrl.Record(UndoModified, e);
        e->Rotate(view);
    } else {
        int origin = 0;
        if (!AskRotationOrigin || !AskRotationOrigin(view, origin))
            return false;
        const platform::Rect b = GetBounds(nullptr);
        const int midX = b.left + b.width() / 2, midY = b.top + b.height() / 2;
        // The nine origins are numbered row by row from the top left: the tables give column and
        // row. Origin 5 has column 2 and row 1, that is the right edge at middle height.
        static const int xs[] = {0, 1, 2, 0, 1, 2, 0, 1, 2};
        static const int ys[] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
        // Keeps the index inside both tables, whatever the hook returned.
        origin = std::clamp(origin, 0, 8);
        int x = xs[origin] == 0 ? b.left : xs[origin] == 1 ? midX : b.right;
        int y = ys[origin] == 0 ? b.top : ys[origin] == 1 ? midY : b.bottom;
        // The centre is half the sum of the edges instead of the left edge plus half the width.
        // The two can differ by one for negative coordinates: edges -3 and 0 give -1 here, but -3
        // + 1 = -2 the other way.
        if (origin == 4) {
            x = (b.left + b.right) / 2;
            y = (b.top + b.bottom) / 2;
        }
        {
            const UndoGroup group(true);
            for (CElement* e : m_list) {
                theUndoCtrl.Record(UndoModified, e);
                e->RotateAbout(view, x, y);
            }
        }
        GetBounds(view);
    }
    if (view)
        view->UpdateGeometry();
    return true;
}

// The undo stack takes elements out and puts them back at the tail only.
// A change of order is therefore recorded as if every element from the
// first one that moves to the tail had been taken out, tail first, and put
// back in the new order: undone, that takes the new order out again and
// puts the old one back, and redone, the reverse.
bool CSelection::reorder(CDesignView* view, bool toFront)
{
    ValidatePrimary(view);
    if (m_list.IsEmpty() || !m_pPrimary)
        return false;
    // Only the primary element moves; the other selected ones keep their places.
    CElement* primary = m_pPrimary;
    const int at = theElementList.IndexOf(primary);
    if (at < 0)
        return false;
    // Moving to the front disturbs only the elements from the primary to the tail, moving to the
    // back the whole list. With A B C D and B brought to the front, the old order is B C D and the
    // new one C D B.
    std::vector<CElement*> oldOrder;
    for (int i = toFront ? at : 0; i < theElementList.GetCount(); ++i)
        if (!theElementList.GetAt(i)->IsChild)
            oldOrder.push_back(theElementList.GetAt(i));
    std::vector<CElement*> newOrder;
    if (!toFront)
        newOrder.push_back(primary);
    for (CElement* e : oldOrder)
        if (e != primary)
            newOrder.push_back(e);
    if (toFront)
        newOrder.push_back(primary);
    if (newOrder == oldOrder)
        return false; // already there

    const UndoGroup group(true);
    // Backwards, so that each element recorded is the tail at its turn: D, C, B in the example,
    // followed below by C, D, B as added.
    for (auto it = oldOrder.rbegin(); it != oldOrder.rend(); ++it)
        theUndoCtrl.Record(UndoDeleted, *it);
    primary->Invalidate(view, true);
    // The element is only taken out of the list here, not deleted; it is put back at the other end
    // at once.
    theElementList.RemoveElement(primary);
    const bool placed = toFront ? theElementList.AddTail(primary) : theElementList.AddHead(primary);
    if (!placed && !theElementList.AddTail(primary)) {
        // Only when memory ran out; the element cannot stay anywhere.
        remove(primary);
        m_pPrimary = nullptr;
        m_primaryId = 0;
        theDataNodeMap.RemoveElement(primary);
        delete primary;
        return true;
    }
    for (CElement* e : newOrder)
        theUndoCtrl.Record(UndoAdded, e);
    primary->Invalidate(view, true);
    return true;
}

bool CSelection::BringToFront(CDesignView* view)
{
    return reorder(view, true);
}

bool CSelection::SendToBack(CDesignView* view)
{
    return reorder(view, false);
}

bool CSelection::MatchTypeface(CDesignView* view)
{
    const platform::WaitCursor wait;
    ValidatePrimary(view);
    if (!m_pPrimary || m_list.GetCount() < 2)
        return false;
    CLogFont face;
    // A primary without a font has nothing to pass on.
    if (!m_pPrimary->GetFont(face))
        return false;
    bool changed = false;
    {
        const UndoGroup group(true);
        GetBounds(view);
        for (CElement* e : m_list) {
            CLogFont own;
            if (e == m_pPrimary || !e->GetFont(own))
                continue;
            theUndoCtrl.Record(UndoModified, e);
            // The face and style travel; each element keeps its size and angle.
            // The size is taken in points and made a height of the new face,
            // one the face offers.
            CLogFont font(face);
            font.SetHeight(font.PointsToHeight(own.GetPointSize()));
            // lfOrientation is in tenths of a degree and runs the other way from the angle set
            // here: 900 becomes 360 - 90 = 270, while 0 stays 0.
            font.SetAngle(own.lfOrientation > 0 ? 360 - own.lfOrientation / 10 : 0);
            e->SetFont(view, font);
            changed = true;
        }
        GetBounds(view);
    }
    return changed;
}

bool CSelection::MatchThickness(CDesignView* view)
{
    const platform::WaitCursor wait;
    ValidatePrimary(view);
    if (!m_pPrimary || m_list.GetCount() < 2)
        return false;
    const int thickness = m_pPrimary->GetThickness();
    // A thickness of zero means the primary has none to give. Elements that report none are
    // skipped in the loop for the same reason.
    if (thickness == 0)
        return false;
    bool changed = false;
    const UndoGroup group(true);
    for (CElement* e : m_list) {
        if (e == m_pPrimary || e->GetThickness() <= 0)
            continue;
        theUndoCtrl.Record(UndoModified, e);
        e->SetThickness(view, thickness);
        changed = true;
    }
    return changed;
}

bool CSelection::MatchColours(CDesignView* view)
{
    const platform::WaitCursor wait;
    ValidatePrimary(view);
    if (!m_pPrimary || m_list.GetCount() < 2)
        return false;
    const UndoGroup group(true);
    for (CElement* e : m_list) {
        if (e == m_pPrimary)
            continue;
        theUndoCtrl.Record(UndoModified, e);
        e->MatchColours(view, *m_pPrimary);
    }
    // With two or more elements selected there is at least one to recolour, so the result does not
    // depend on whether a colour really changed.
    return true;
}

bool CSelection::ContextMenu(CDesignView* view, QPoint point)
{
    const QPoint device = view ? LogicalToDevice(view->mapping(), point.x(), point.y()) : point;
    ValidatePrimary(view);
    // Selected elements are searched first, so a selected one is preferred even if a smaller
    // unselected one lies under the pointer.
    CElement* e = smallestAt(m_list, point, [](CElement*) { return true; });
    if (e) {
        if (m_list.GetCount() > 1) {
            GetBounds(view);
            // The selection shrinks to the element the menu is for. It is taken out before Clear,
            // as in HitTestHandle, so that its mark survives.
            remove(e);
            Clear(view);
            if (!append(e))
                return false;
        }
        makePrimary(view, e);
    } else {
        // Nothing selected was hit, so the label's other elements are tried and the one found
        // replaces the selection.
        e = smallestAt(theElementList, point, [](CElement* c) { return !c->IsChild; });
        if (!e)
            return false;
        if (!m_list.Contains(e)) {
            if (!m_list.IsEmpty())
                Clear(view);
            if (!append(e))
                return false;
        }
        makePrimary(view, e);
    }
    // Without a view no menu can appear and the result is false, though the selection has been
    // changed.
    return view && view->ShowContextMenu(e->GetContextMenuId(), device);
}

// ---- layout -----------------------------------------------------------------

bool CSelection::moveEach(CDesignView* view, const std::vector<std::pair<CElement*, QPoint>>& moves)
{
    GetBounds(view);
    bool changed = false;
    {
        // Only real offsets count, so a layout command that moves one element makes a single
        // record without group markers.
        const auto moving = std::count_if(moves.begin(), moves.end(),
                                          [](const auto& m) { return !m.second.isNull(); });
        const UndoGroup group(moving > 1);
        for (const auto& [e, offset] : moves) {
            if (offset.isNull())
                continue; // already in place: nothing to record
            const platform::Rect before = e->Bounds;
            theUndoCtrl.Record(UndoModified, e);
            e->BeginMove(view);
            e->TrackMove(view, offset.x(), offset.y());
            e->EndMove(view);
            changed = changed || e->Bounds != before;
        }
    }
    GetBounds(view);
    if (view)
        view->UpdateGeometry();
    return changed;
}

bool CSelection::Align(CDesignView* view, int kind)
{
    ValidatePrimary(view);
    // The range test relies on AlignTop being the lowest kind and AlignHorzCentre the highest.
    if (!m_pPrimary || m_list.GetCount() < 2 || kind < AlignTop || kind > AlignHorzCentre)
        return false;
    // Own rectangles are compared because Bounds also takes in outline and handles, which would
    // shift the result for selected elements.
    const platform::Rect P = ownRect(view, m_pPrimary);
    // All offsets are worked out before the first element moves; moveEach then carries them out as
    // one step.
    std::vector<std::pair<CElement*, QPoint>> moves;
    for (CElement* e : m_list) {
        if (e == m_pPrimary)
            continue;
        const platform::Rect E = ownRect(view, e);
        QPoint d;
        switch (kind) {
        case AlignTop:
            d.setY(P.top - E.top);
            break;
        case AlignBottom:
            d.setY(P.bottom - E.bottom);
            break;
        case AlignLeft:
            d.setX(P.left - E.left);
            break;
        case AlignRight:
            d.setX(P.right - E.right);
            break;
        case AlignVertCentre:
            // Puts the middles on one vertical line, so this kind moves along x and
            // AlignHorzCentre along y. A primary from 100 to 200 and an element from 10 to 50 give
            // (300 - 60) / 2 = 120.
            d.setX(centreOffset(P.left, P.right, E.left, E.right));
            break;
        case AlignHorzCentre:
            d.setY(centreOffset(P.top, P.bottom, E.top, E.bottom));
            break;
        }
        moves.emplace_back(e, d);
    }
    return moveEach(view, moves);
}

bool CSelection::CentreInLabel(CDesignView* view, int axis)
{
    ValidatePrimary(view);
    if (m_list.IsEmpty() || (axis != 0 && axis != 1))
        return false;
    const int W = thePaper.GetLabelWidth(), H = thePaper.GetLabelHeight();
    std::vector<std::pair<CElement*, QPoint>> moves;
    // Each element is centred by itself, not the selection as a whole, so distances along the axis
    // are not kept. On a width of 1000, an element from 100 to 301 moves by (1000 - 401) / 2 =
    // 299.5, rounded to 300.
    for (CElement* e : m_list) {
        const platform::Rect E = ownRect(view, e);
        if (axis == 0)
            moves.emplace_back(e, QPoint(centreOffset(0, W, E.left, E.right), 0));
        else
            moves.emplace_back(e, QPoint(0, centreOffset(0, H, E.top, E.bottom)));
    }
    return moveEach(view, moves);
}

bool CSelection::MakeSameSize(CDesignView* view, int kind)
{
    ValidatePrimary(view);
    if (!m_pPrimary || m_list.GetCount() < 2 || kind < SizeWidth || kind > SizeBoth)
        return false;
    const platform::Rect P = ownRect(view, m_pPrimary);
    GetBounds(view);
    bool changed = false;
    {
        const UndoGroup group(true);
        std::vector<CElement*> others;
        for (CElement* e : m_list) {
            if (e == m_pPrimary)
                continue;
            theUndoCtrl.Record(UndoModified, e);
            // With the bottom right handle the top left corner stays put, and the offsets given to
            // TrackResize are the changes in width and height.
            e->BeginResize(view, HandleBottomRight);
            others.push_back(e);
        }
        for (CElement* e : others) {
            // The resize began on the element's own rectangle.
            const platform::Rect E = e->TrackRect;
            const bool keep = e->KeepsAspectRatio();
            // An element of zero height gets a ratio of 0, which also keeps the division by ratio
            // below from being reached.
            const double ratio = E.height() != 0 ? double(E.width()) / E.height() : 0.0;
            int dx = 0, dy = 0;
            if (kind == SizeWidth) {
                // The width decides and the height follows if the proportions are fixed: from 200
                // by 100 to a width of 300, dx is 100 and dy is 100 / 2 = 50.
                dx = P.width() - E.width();
                // Half away from zero, so shrinking rounds as growing does.
                dy = keep && ratio != 0 ? RoundCoord(dx / ratio) : 0;
            } else {
                // For height and for both, the height decides. An element with fixed proportions
                // then takes its width from the ratio, even for both: 100 by 50 beside a primary
                // of 300 by 200 becomes 400 by 200.
                dy = P.height() - E.height();
                if (keep)
                    dx = RoundCoord(dy * ratio);
                else if (kind == SizeBoth)
                    dx = P.width() - E.width();
            }
            e->TrackResize(view, dx, dy, false);
        }
        for (CElement* e : others) {
            // The starting rectangle is copied before EndResize and compared with the own
            // rectangle afterwards, so outline and handles do not count as a change.
            const platform::Rect before = e->StartRect;
            e->EndResize(view);
            changed = changed || ownRect(view, e) != before;
        }
    }
    GetBounds(view);
    if (view)
        view->UpdateGeometry();
    return changed;
}

bool CSelection::SpaceEvenly(CDesignView* view, int axis)
{
    ValidatePrimary(view);
    const int n = m_list.GetCount();
    if (n < 3 || (axis != 0 && axis != 1))
        return false;
    // The edges are measured once, as the sort and the offsets read them repeatedly.
    std::unordered_map<const CElement*, int> edges;
    for (CElement* e : m_list) {
        const platform::Rect r = ownRect(view, e);
        edges[e] = axis == 0 ? r.left : r.top;
    }
    const auto edge = [&edges](const CElement* e) { return edges.at(e); };
    // A stable bubble sort: equal edges keep the selection order.
    std::vector<CElement*> items(m_list.begin(), m_list.end());
    for (size_t pass = 0; pass + 1 < items.size(); ++pass)
        for (size_t i = 0; i + 1 < items.size() - pass; ++i)
            if (edge(items[i]) > edge(items[i + 1]))
                std::swap(items[i], items[i + 1]);
    const int first = edge(items.front());
    // The spacing is between left or top edges, not between the gaps. Edges at 0, 10, 100 and 301
    // give 301 / 3 = 100.33, so a step of 100.
    const int step = int(std::trunc(double(edge(items.back()) - first) / (n - 1) + 0.5));
    // The step is 0 when the edges coincide or lie so close that the average distance is below one
    // half.
    if (step <= 0) {
        if (Beep)
            Beep();
        return false;
    }
    std::vector<std::pair<CElement*, QPoint>> moves;
    // The first and last elements stay. In the example the middle ones go to 100 and 200, offsets
    // of 90 and 100, and the last gap takes the remaining unit.
    for (int i = 1; i < n - 1; ++i) {
        const int d = first + i * step - edge(items[size_t(i)]);
        moves.emplace_back(items[size_t(i)], axis == 0 ? QPoint(d, 0) : QPoint(0, d));
    }
    return moveEach(view, moves);
}

bool CSelection::ChangeSymbology(CDesignView* view)
{
    ValidatePrimary(view);
    CElement* old = m_pPrimary;
    // The cast gives null both for no primary and for one that is not a barcode.
    auto* oldCode = dynamic_cast<BarcodeElementServices*>(old);
    if (!old || !oldCode)
        return false;
    if (old->DataSource != SourceFixed) {
        platform::ShowMessage(msg::kSymbologyChangeRefused, platform::MB_OK);
        return false;
    }
    const CDesignView::ToolServices& services = CDesignView::Services();
    int symbology = oldCode->SymbologyId();
    bool native = old->NativePrint == PrintNative;
    // Cancelling the choice, or choosing the present symbology again, changes nothing.
    if (!services.SelectBarcodeType || !services.SelectBarcodeType(view, symbology, native) ||
        symbology == oldCode->SymbologyId())
        return false;
    const QByteArray cls = SymbologyClassName(symbology);
    if (cls.isEmpty() || !ElementFactory::creatable(cls))
        return false;

    // The new barcode is made, and fed, before the old one goes: any failure
    // leaves the label as it was.
    CElement* made = theElementList.CreateElement(cls);
    if (!made)
        return false;
    const QString name = old->Name;
    made->Name = name;
    const bool gs1 = symbology == 28 || symbology == 30 || symbology == 31;
    QString source;
    if (gs1) {
        // The count tells whether the service added a variable; if it did, the new one is taken
        // from the end of the list.
        const int before = theVariableList.GetCount();
        if (!services.NewGS1Source || !services.NewGS1Source(view, *made, -1)) {
            theElementList.DeleteElement(made);
            return false;
        }
        CVariable* variable = theVariableList.GetCount() > before
                                  ? theVariableList.GetAt(theVariableList.GetCount() - 1)
                                  : nullptr;
        if (variable)
            source = variable->GetScriptName().isEmpty() ? variable->GetName()
                                                         : variable->GetScriptName();
        // Without a name the barcode could not refer to its source, so the new variable and the
        // new element are both removed again and the old barcode stays.
        if (source.isEmpty()) {
            if (variable) {
                theDataNodeMap.RemoveVariable(variable);
                theVariableList.Delete(variable);
            }
            theElementList.DeleteElement(made);
            return false;
        }
    }

    // The corner of the bounds is the starting value, which GetOrigin may replace with the
    // barcode's own origin. Position and orientation are read now because the old element is
    // deleted below.
    QPoint origin = old->Bounds.topLeft();
    if (const auto* b = dynamic_cast<const BarcodeElementServices*>(old))
        b->GetOrigin(origin);
    const int orientation = old->Orientation;
    {
        // Removal and addition form one step, so a single undo brings the old barcode back.
        const UndoGroup group(true);
        theUndoCtrl.Record(UndoDeleted, old);
        old->Invalidate(view, true);
        remove(old);
        m_pPrimary = nullptr;
        m_primaryId = 0;
        if (view)
            view->ShowPropertyView(nullptr);
        theDataNodeMap.RemoveElement(old);
        theElementList.DeleteElement(old);

        made->Name = name;
        made->PlaceAt(view, origin.x(), origin.y());
        if (gs1) {
            made->SetDataSource(SourceGS1Data, source);
            theDataNodeMap.UpdateElement(made, name);
        }
        // The orientation is carried over after placing, and the barcode has to be rebuilt for it
        // before the bounds are taken.
        if (made->Orientation != orientation) {
            made->Orientation = orientation;
            if (auto* b = dynamic_cast<BarcodeElementServices*>(made))
                b->RebuildAndRedraw(view);
        }
        made->UpdateBounds(view);
        made->Invalidate(view, false);
        if (append(made))
            makePrimary(view, made);
        // Recorded last, when name, place, data source and orientation are final.
        theUndoCtrl.Record(UndoAdded, made);
    }
    return true;
}
