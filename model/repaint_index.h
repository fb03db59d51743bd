#pragma once

#include "platform/geometry.h"

#include <QtGlobal>

#include <memory>
#include <unordered_map>
#include <vector>

class CElement;
class RepaintIndex;
struct RepaintSlot;

// An element's bounds: a plain rectangle that, while its element stands in a
// list whose repaint index is built, tells that index when it is assigned.
// Copies take the rectangle only, never the tie to an index.
class ElementBounds : public platform::Rect
{
public:
    ElementBounds() = default;
    ElementBounds(const platform::Rect& r) : platform::Rect(r) {}
    ElementBounds(const ElementBounds& other) : platform::Rect(other) {}
    ElementBounds& operator=(const ElementBounds& other)
    {
        return *this = static_cast<const platform::Rect&>(other);
    }
    ElementBounds& operator=(const platform::Rect& r)
    {
        platform::Rect::operator=(r);
        if (m_slot)
            moved();
        return *this;
    }
    ~ElementBounds()
    {
        if (m_slot)
            released();
    }

private:
    friend class RepaintIndex;
    void moved();
    void released();
    RepaintSlot* m_slot = nullptr;
};

// Which elements of a list meet a rectangle, in list order, without asking
// every element: a uniform grid of cells over logical units. Built on the
// first question, then kept up to date: the list reports every element that
// joins or leaves it, the bounds report every assignment, and moved elements
// are filed again at the next question.
class RepaintIndex
{
public:
    RepaintIndex();
    ~RepaintIndex();
    RepaintIndex(const RepaintIndex&) = delete;
    RepaintIndex& operator=(const RepaintIndex&) = delete;

    // The list took element in at position index of items (items already
    // holds it). Short of memory, the index starts over.
    void added(const std::vector<CElement*>& items, size_t index);
    void removed(CElement* element);
    // Forgets everything; the next question builds the index again.
    void clear();

    // The elements of items whose bounds meet clip, in list order. FALSE when
    // asking every element is as cheap (a clip over much of the label) or
    // memory ran short; out is left empty then.
    bool query(const std::vector<CElement*>& items, const platform::Rect& clip,
               std::vector<CElement*>& out);

private:
    friend class ElementBounds;
    using CellKey = quint64;
    struct Cells
    {
        qint32 x0, y0, x1, y1;
    };
    static Cells cellsOf(const platform::Rect& r);
    static bool isWide(const Cells& c);
    void build(const std::vector<CElement*>& items);
    void addSlot(const std::vector<CElement*>& items, size_t index);
    bool meeting(const std::vector<CElement*>& items, const platform::Rect& clip,
                 std::vector<CElement*>& out);
    // A new slot for e, tied to it; NULL when this index holds e already.
    RepaintSlot* take(CElement* e);
    void file(RepaintSlot* slot);
    void unfile(RepaintSlot* slot);
    void release(RepaintSlot* slot);
    void markMoved(RepaintSlot* slot);
    void refileMoved();
    void renumber(const std::vector<CElement*>& items);

    bool m_built = false;
    bool m_orderStale = false;
    quint32 m_stamp = 0;
    std::vector<std::unique_ptr<RepaintSlot>> m_slots;
    std::unordered_map<CellKey, std::vector<RepaintSlot*>> m_cells;
    // Elements whose bounds span too many cells: asked on every question.
    std::vector<RepaintSlot*> m_wide;
    std::vector<RepaintSlot*> m_moved;
};
