/*
 * Finds the elements that meet a clip rectangle without asking all of them. Each indexed element
 * has a slot, filed under the grid cells its bounds touch or, when it covers too many, in a list
 * of wide ones. Moving an element merely marks its slot; the next question refiles the marked
 * slots, builds or renumbers the index if needed, and returns the hits in list order. When query
 * returns false it has no answer and the caller must ask every element itself.
 */
#include "model/repaint_index.h"

#include "model/element.h"

#include <algorithm>

namespace {

// Cells of 128 x 128 logical units (12.8 mm).
constexpr int kCellShift = 7;
// An element over more cells than this is asked on every question.
constexpr qint64 kMaxCellsPerElement = 64;
// A clip over more cells than this is answered by asking every element.
constexpr qint64 kMaxQueryCells = 1024;

// The detour through quint32 keeps a negative y from spreading its sign over the x half: cell (1,
// -1) gives 0x00000001FFFFFFFF.
quint64 cellKey(qint32 x, qint32 y)
{
    return (quint64(quint32(x)) << 32) | quint32(y);
}

// Both ends count: 0 to 2 across and 0 to 1 down make 6 cells. The 64-bit sums hold for ranges
// that would overflow 32 bits.
qint64 cellCount(qint32 x0, qint32 y0, qint32 x1, qint32 y1)
{
    return (qint64(x1) - x0 + 1) * (qint64(y1) - y0 + 1);
}

} // namespace

// One element's entry, owned by m_slots and pointed to by the element's Bounds. It remembers the
// cells it was filed under, because by the time it is taken out the bounds may have changed.
struct RepaintSlot
{
    RepaintIndex* index = nullptr;
    CElement* element = nullptr;
    size_t position = 0; // in RepaintIndex::m_slots
    qint64 order = 0;    // increasing in list order
    quint64 stamp = 0;   // the last question that met it
    qint32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool filed = false;
    bool wide = false;
    // Set while the slot stands in m_moved, so that it stands there once at most.
    bool moved = false;
};

// m_slot must be set, here and in released.
void ElementBounds::moved()
{
    m_slot->index->markMoved(m_slot);
}

void ElementBounds::released()
{
    m_slot->index->release(m_slot);
}

RepaintIndex::RepaintIndex() = default;

// Clearing resets the pointers the elements hold into this index, so the elements still indexed
// must be alive at this point.
RepaintIndex::~RepaintIndex()
{
    clear();
}

RepaintIndex::Cells RepaintIndex::cellsOf(const platform::Rect& r)
{
    // Normalised and with both far edges taken in: every point where a clip
    // can meet the rectangle (Rect::intersects does not ask for a normal or
    // non-empty rectangle) lies in one of these cells.
    return {std::min(r.left, r.right) >> kCellShift, std::min(r.top, r.bottom) >> kCellShift,
            std::max(r.left, r.right) >> kCellShift, std::max(r.top, r.bottom) >> kCellShift};
}

bool RepaintIndex::isWide(const Cells& c)
{
    return cellCount(c.x0, c.y0, c.x1, c.y1) > kMaxCellsPerElement;
}

// The elements' pointers go first, while the slots still lead to them. Leaving m_built false makes
// the next question that needs the cells build them anew.
void RepaintIndex::clear()
{
    for (const auto& slot : m_slots)
        slot->element->Bounds.m_slot = nullptr;
    m_slots.clear();
    m_cells.clear();
    m_wide.clear();
    m_moved.clear();
    m_built = false;
    m_orderStale = false;
}

void RepaintIndex::build(const std::vector<CElement*>& items)
{
    clear();
    m_slots.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        RepaintSlot* slot = take(items[i]);
        if (!slot)
            continue;
        slot->order = qint64(i);
        file(slot);
    }
    m_built = true;
}

// Gives the element a new slot that is not filed yet, or returns nullptr when this index already
// holds it.
RepaintSlot* RepaintIndex::take(CElement* e)
{
    RepaintSlot* held = e->Bounds.m_slot;
    if (held && held->index == this)
        return nullptr;
    // An element stands in one index at a time; the other one starts over.
    if (held)
        held->index->clear();
    auto slot = std::make_unique<RepaintSlot>();
    slot->index = this;
    slot->element = e;
    slot->position = m_slots.size();
    m_slots.push_back(std::move(slot));
    // The slot is allocated on its own, so this pointer stays good when m_slots grows or reorders.
    e->Bounds.m_slot = m_slots.back().get();
    return m_slots.back().get();
}

void RepaintIndex::file(RepaintSlot* slot)
{
    // Bounds from 100 to 300 across touch cells 0 to 2. The range is stored in the slot for unfile
    // and refileMoved to use.
    const Cells c = cellsOf(slot->element->Bounds);
    slot->x0 = c.x0, slot->y0 = c.y0, slot->x1 = c.x1, slot->y1 = c.y1;
    slot->wide = isWide(c);
    slot->filed = true;
    if (slot->wide) {
        m_wide.push_back(slot);
        return;
    }
    for (qint32 x = c.x0;; ++x) {
        for (qint32 y = c.y0;; ++y) {
            m_cells[cellKey(x, y)].push_back(slot);
            if (y == c.y1)
                break;
        }
        if (x == c.x1)
            break;
    }
}

void RepaintIndex::unfile(RepaintSlot* slot)
{
    if (!slot->filed)
        return;
    slot->filed = false;
    // Fills the gap with the last entry instead of shifting the rest. That loses the order within
    // a cell, which does no harm since meeting sorts its hits.
    const auto drop = [slot](std::vector<RepaintSlot*>& v) {
        const auto it = std::find(v.begin(), v.end(), slot);
        if (it != v.end()) {
            *it = v.back();
            v.pop_back();
        }
    };
    if (slot->wide) {
        drop(m_wide);
        return;
    }
    for (qint32 x = slot->x0;; ++x) {
        for (qint32 y = slot->y0;; ++y) {
            const auto it = m_cells.find(cellKey(x, y));
            if (it != m_cells.end()) {
                drop(it->second);
                // Cells left empty are removed, or elements moving about would leave a growing
                // trail of them.
                if (it->second.empty())
                    m_cells.erase(it);
            }
            if (y == slot->y1)
                break;
        }
        if (x == slot->x1)
            break;
    }
}

void RepaintIndex::release(RepaintSlot* slot)
{
    unfile(slot);
    // A slot about to be destroyed must leave m_moved too, or refileMoved would follow a dead
    // pointer.
    if (slot->moved)
        m_moved.erase(std::find(m_moved.begin(), m_moved.end(), slot));
    slot->element->Bounds.m_slot = nullptr;
    const size_t at = slot->position;
    // The last slot takes the freed place and learns its new position. The orders of the others
    // keep growing along the list, so no renumbering is needed.
    if (at + 1 != m_slots.size()) {
        std::swap(m_slots[at], m_slots.back());
        m_slots[at]->position = at;
    }
    m_slots.pop_back();
}

// Does no filing itself, so many moves between two questions cost one refiling.
void RepaintIndex::markMoved(RepaintSlot* slot)
{
    if (slot->moved)
        return;
    slot->moved = true;
    m_moved.push_back(slot);
}

void RepaintIndex::refileMoved()
{
    for (RepaintSlot* slot : m_moved) {
        slot->moved = false;
        const Cells c = cellsOf(slot->element->Bounds);
        // A small move often stays within the same cells, and then the filing still holds.
        if (slot->filed && c.x0 == slot->x0 && c.y0 == slot->y0 && c.x1 == slot->x1 &&
            c.y1 == slot->y1)
            continue;
        unfile(slot);
        file(slot);
    }
    m_moved.clear();
}

// The element must already stand in items at index.
void RepaintIndex::added(const std::vector<CElement*>& items, size_t index)
{
    try {
        addSlot(items, index);
    } catch (const std::bad_alloc&) {
        // Short of memory the index starts over at the next question.
        clear();
    }
}

void RepaintIndex::addSlot(const std::vector<CElement*>& items, size_t index)
{
    if (!m_built)
        return;
    RepaintSlot* slot = take(items[index]);
    if (!slot)
        return;
    // Orders need only grow along the list: an element at either end takes
    // the next number outwards, one between others renumbers the list.
    const auto neighbour = [&](size_t i) { return items[i]->Bounds.m_slot; };
    // With orders 0, 1, 2 an element added at the end gets 3 and one added at the front gets -1.
    if (items.size() == 1)
        slot->order = 0;
    else if (index + 1 == items.size() && neighbour(index - 1))
        slot->order = neighbour(index - 1)->order + 1;
    else if (index == 0 && neighbour(1))
        slot->order = neighbour(1)->order - 1;
    else
        m_orderStale = true;
    file(slot);
}

void RepaintIndex::removed(CElement* element)
{
    if (!m_built)
        return;
    // An element without a slot here means the index no longer matches the list, so it is dropped
    // as a whole.
    RepaintSlot* slot = element->Bounds.m_slot;
    if (slot && slot->index == this)
        release(slot);
    else
        clear();
}

void RepaintIndex::renumber(const std::vector<CElement*>& items)
{
    for (size_t i = 0; i < items.size(); ++i) {
        RepaintSlot* slot = items[i]->Bounds.m_slot;
        // An item this index does not hold calls for a full build, which hands out the orders as
        // well.
        if (!slot || slot->index != this) {
            build(items);
            return;
        }
        slot->order = qint64(i);
    }
    m_orderStale = false;
}

bool RepaintIndex::query(const std::vector<CElement*>& items, const platform::Rect& clip,
                         std::vector<CElement*>& out)
{
    try {
        return meeting(items, clip, out);
    } catch (const std::bad_alloc&) {
        // Short of memory the index starts over; this time every element is asked.
        clear();
        out.clear();
        return false;
    }
}

bool RepaintIndex::meeting(const std::vector<CElement*>& items, const platform::Rect& clip,
                           std::vector<CElement*>& out)
{
    out.clear();
    if (clip.isEmpty())
        return false;
    const qint32 x0 = clip.left >> kCellShift, y0 = clip.top >> kCellShift;
    // The clip's right and bottom edges lie outside it: a clip from 0 to 128 needs cell 0 alone.
    // The check for an empty clip above keeps the last cell from falling before the first.
    const qint32 x1 = (clip.right - 1) >> kCellShift, y1 = (clip.bottom - 1) >> kCellShift;
    if (cellCount(x0, y0, x1, y1) > kMaxQueryCells)
        return false;
    // Comparing the counts also catches a list that grew or shrank without the index being told.
    if (!m_built || m_slots.size() != items.size())
        build(items);
    refileMoved();
    if (m_orderStale)
        renumber(items);

    // A new number for each question makes every slot count as unmet without resetting any; an
    // element filed under several cells is then tested once.
    const quint64 stamp = ++m_stamp;
    // Past half the list, asking every element in turn is as cheap.
    const size_t limit = items.size() / 2 + 8;
    // Counts the elements tested, not the hits. With 100 elements the limit is 58, and the 59th
    // ends the search with false and out still empty.
    size_t seen = 0;
    std::vector<RepaintSlot*> hits;
    const auto take = [&](const std::vector<RepaintSlot*>& listed) {
        for (RepaintSlot* slot : listed) {
            if (slot->stamp == stamp)
                continue;
            slot->stamp = stamp;
            ++seen;
            if (clip.intersects(slot->element->Bounds))
                hits.push_back(slot);
        }
        return seen <= limit;
    };
    if (!take(m_wide))
        return false;
    for (qint32 x = x0;; ++x) {
        for (qint32 y = y0;; ++y) {
            const auto it = m_cells.find(cellKey(x, y));
            if (it != m_cells.end() && !take(it->second))
                return false;
            if (y == y1)
                break;
        }
        if (x == x1)
            break;
    }
    // Cells and wide list yield the hits in no useful order; sorting puts them back in that of
    // items.
    std::sort(hits.begin(), hits.end(),
              [](const RepaintSlot* a, const RepaintSlot* b) { return a->order < b->order; });
    out.reserve(hits.size());
    for (const RepaintSlot* slot : hits)
        out.push_back(slot->element);
    return true;
}
