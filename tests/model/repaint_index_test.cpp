// Drawing a repaint rectangle on screen asks only the elements whose bounds
// meet it, in list order, whatever the list and the bounds went through.
#include "test_elements.h"

#include <QImage>
#include <QPainter>

#include <memory>
#include <optional>
#include <random>

using platform::Rect;

namespace {

// A shape that counts the times it is asked to draw and, like every element,
// draws only when its bounds meet the clip; it logs the draws.
class CLoggingShape : public CTestShape
{
public:
    std::vector<const CElement*>* drawn = nullptr;
    int* asked = nullptr;
    void Draw(QPainter& dc, const Rect& clip) override
    {
        ++*asked;
        if (IntersectsClip(dc, clip))
            drawn->push_back(this);
    }
};

// The plain scan: every listed element but table cells whose bounds meet the clip.
std::vector<const CElement*> scan(const CElementList& list, const Rect& clip)
{
    std::vector<const CElement*> met;
    for (const CElement* e : list)
        if (!e->IsChild && clip.intersects(e->Bounds))
            met.push_back(e);
    return met;
}

class RepaintIndexTest : public ElementTest
{
protected:
    std::mt19937 rng{20261215};
    std::vector<const CElement*> drawn;
    int asked = 0;
    // Cells and elements out of the list belong to the test.
    std::vector<std::unique_ptr<CElement>> cells;
    std::vector<std::unique_ptr<CElement>> outside;
    CElementList list;

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    // Mostly small rectangles over a field of 4000 units; now and then an
    // empty, inverted or very wide one.
    Rect randomRect()
    {
        const int x = pick(-200, 4000), y = pick(-200, 4000);
        switch (pick(0, 19)) {
        case 0:
            return {x, y, x, y + pick(0, 50)};
        case 1:
            return {x + pick(1, 100), y + pick(1, 100), x, y};
        case 2:
            return {x - 3000, y - 2000, x + 3000, y + 2000};
        default:
            return {x, y, x + pick(1, 300), y + pick(1, 300)};
        }
    }

    CLoggingShape* shape()
    {
        auto* e = new CLoggingShape;
        e->drawn = &drawn;
        e->asked = &asked;
        e->Area = randomRect();
        e->UpdateBounds(nullptr);
        return e;
    }

    CElement* randomMember() { return list.GetAt(pick(0, list.GetCount() - 1)); }

    void randomStep()
    {
        switch (list.IsEmpty() ? 0 : pick(0, 11)) {
        case 0:
        case 1: // a new element at the tail
            list.Append(std::unique_ptr<CElement>(shape()));
            break;
        case 2: { // a table cell: listed, owned by the test, never drawn by the list
            auto* cell = shape();
            cell->IsChild = 1;
            cells.emplace_back(cell);
            list.AddTail(cell);
            break;
        }
        case 3: { // moved through its own extent
            auto* e = static_cast<CTestShape*>(randomMember());
            e->Area = randomRect();
            e->UpdateBounds(nullptr);
            break;
        }
        case 4: // bounds assigned directly
            randomMember()->Bounds = randomRect();
            break;
        case 5: { // deleted, to be put back by an undo
            CElement* e = randomMember();
            if (e->IsChild)
                list.RemoveElement(e);
            else
                outside.push_back(list.Detach(e));
            break;
        }
        case 6: // the undo of a delete: back at the tail
            if (!outside.empty()) {
                list.AddTail(outside.back().get());
                outside.back().release();
                outside.pop_back();
            }
            break;
        case 7: { // to the front or the back
            CElement* e = randomMember();
            list.RemoveElement(e);
            pick(0, 1) ? list.AddTail(e) : list.AddHead(e);
            break;
        }
        case 8: { // the undo of a change: a changed copy takes the element's place
            const int at = pick(0, list.GetCount() - 1);
            if (list.GetAt(at)->IsChild)
                break;
            auto* copy = new CLoggingShape(*static_cast<CLoggingShape*>(list.GetAt(at)));
            copy->Area = randomRect();
            copy->UpdateBounds(nullptr);
            outside.push_back(list.SetElementAt(at, copy));
            break;
        }
        case 9: // the moved element's copy moves nothing in the list
            if (!outside.empty())
                outside.back()->Bounds = randomRect();
            break;
        case 10: // a new element at the head
            list.AddHead(shape());
            break;
        default:
            if (pick(0, 9) == 0) { // a label closed or replaced
                for (auto& e : list.TakeAll())
                    outside.push_back(std::move(e));
                list.DeleteAll();
            } else if (pick(0, 9) == 0) {
                // Handed over whole and back, as an opened label's elements
                // are, through a list whose own index was built meanwhile.
                CElementList read;
                if (pick(0, 1))
                    read.Append(std::unique_ptr<CElement>(shape()));
                read.AppendAll(list);
                QImage image(1, 1, QImage::Format_RGB32);
                QPainter dc(&image);
                read.DrawAll(dc, {0, 0, 100, 100});
                list.AppendAll(read);
            } else {
                list.Append(std::unique_ptr<CElement>(shape()));
            }
            break;
        }
    }

    // Draws the clip and compares the elements asked with the scan.
    void check(const Rect& clip, int step)
    {
        QImage image(1, 1, QImage::Format_RGB32);
        QPainter dc(&image);
        drawn.clear();
        list.DrawAll(dc, clip);
        const std::vector<const CElement*> expected = scan(list, clip);
        ASSERT_EQ(drawn, expected) << "step " << step << " clip " << clip.left << "," << clip.top
                                   << "," << clip.right << "," << clip.bottom;
    }
};

TEST_F(RepaintIndexTest, AsksTheElementsMeetingTheClipInListOrder)
{
    for (int step = 0; step < 3000; ++step) {
        randomStep();
        for (int k = 0; k < 4; ++k) {
            const int x = pick(-300, 4100), y = pick(-300, 4100);
            check({x, y, x + pick(1, 400), y + pick(1, 400)}, step);
        }
    }
    list.DeleteAll();
}

TEST_F(RepaintIndexTest, ASmallClipAsksOnlyTheElementsItMeets)
{
    // 1,000 boxes of 80 x 50 units on a pitch of 100 x 100.
    for (int i = 0; i < 1000; ++i) {
        auto* e = shape();
        const int x = (i % 40) * 100, y = (i / 40) * 100;
        e->Area = {x, y, x + 80, y + 50};
        e->UpdateBounds(nullptr);
        list.Append(std::unique_ptr<CElement>(e));
    }
    QImage image(1, 1, QImage::Format_RGB32);
    struct Case
    {
        Rect clip;
        bool paper;
        int asked;
        int drawn;
    };
    const Case cases[] = {
        {{1010, 1010, 1070, 1040}, false, 1, 1},      // one box's area
        {{1050, 1010, 1150, 1090}, false, 2, 2},      // across two boxes and a gap
        {{1085, 1055, 1095, 1095}, false, 0, 0},      // in a gap
        {{}, false, 1000, 0},                         // an empty clip: everyone is asked
        {{1010, 1010, 1070, 1040}, true, 1000, 1000}, // paper: everything
    };
    for (const Case& c : cases) {
        std::optional<PrinterDeviceScope> paper;
        if (c.paper)
            paper.emplace(&image);
        QPainter dc(&image);
        asked = 0;
        drawn.clear();
        list.DrawAll(dc, c.clip);
        EXPECT_EQ(asked, c.asked) << c.clip.left << "," << c.clip.top;
        EXPECT_EQ(int(drawn.size()), c.drawn) << c.clip.left << "," << c.clip.top;
    }
    list.DeleteAll();
}

} // namespace
