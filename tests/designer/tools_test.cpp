// The design view's tools on the real view, driven by mouse and key events.
#include "tools_fixture.h"

#include "barcode/barcode.h"
#include "barcode/barcode_classes.h"
#include "barcode/matrix/databar_select_dlg.h"
#include "barcode/matrix/gs1_databar.h"
#include "barcode/matrix/matrix_classes.h"
#include "designer/cursors.h"
#include "designer/rotate_dlg.h"
#include "document/open_label.h"
#include "model/data_node.h"
#include "model/element_list.h"
#include "model/gs1_source.h"
#include "model/text_preferences.h"
#include "support/barcode_check.h"
#include "support/message_capture.h"
#include "text/arc_text.h"
#include "text/symbol.h"
#include "variables/ucc_ean_data.h"
#include "variables/variable_classes.h"
#include "variables/variable_graph.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

// A text element of this test: placing it gives it a 100 x 40 extent.
class FakeText : public CElement
{
public:
    // The name matches the one the test registers with scopedElementClass, so the view's insert
    // command finds this class under "CText".
    QByteArray className() const override { return QByteArrayLiteral("CText"); }
    int GetType() const override { return TypeText; }
    QString GetTypeName() const override { return QStringLiteral("Text"); }
    int GetContextMenuId() const override { return 128; }
    // Takes the click point as the top-left corner: a click at (40, 30) gives {40, 30, 140, 70}.
    // m_rect must be set before UpdateBounds, because CalcBounds only copies it into Bounds.
    void PlaceAt(LabelWindow* window, int x, int y) override
    {
        m_rect = {x, y, x + 100, y + 40};
        UpdateBounds(window);
    }
    void CalcBounds(LabelWindow*) override { Bounds = m_rect; }
    // Takes over the rectangle tracked during a drag as the element's own geometry; Bounds follows
    // at the next CalcBounds.
    void ApplyTracking(LabelWindow*) override { m_rect = TrackRect; }

private:
    // The element's real geometry. Bounds is derived from it, so a change made to Bounds alone is
    // lost when CalcBounds runs.
    platform::Rect m_rect;
};

// A barcode class standing in for one symbology.
class FakeBarcode : public CElement
{
public:
    // There is no PlaceAt or CalcBounds here, unlike in FakeText, so a test can use this class
    // only up to the point where placing begins.
    QByteArray className() const override { return QByteArrayLiteral("CCode39"); }
    int GetType() const override { return TypeBarcode; }
    QString GetTypeName() const override { return QStringLiteral("Barcode"); }
    int GetContextMenuId() const override { return 189; }
};

// A GS1 symbol standing in for the GS1 Data Matrix: its data is the barcode
// data string of the GS1 data variable it is fed from.
class FakeGS1Symbol : public FakeBarcode
{
public:
    QByteArray className() const override { return QByteArrayLiteral("CGS1DMatrix"); }
    // The base call comes first so that the kind and source name are recorded even if no source of
    // that name is found. In that case data keeps its old value, so the variable must already be
    // findable by name when this is called.
    void SetDataSource(int kind, const QString& sourceName) override
    {
        CElement::SetDataSource(kind, sourceName);
        if (GS1DataSource* source = FindGS1DataSource(sourceName))
            data = source->GetBarcodeData();
    }
    // A copy taken in SetDataSource; a later change to the variable does not reach it until
    // SetDataSource is called again.
    QString data;
};

// The GS1 data dialog answering with one AI 10 part, or cancelling.
class OnePartDialog : public UccEanDialogs
{
public:
    // Set to false by a test to play the user cancelling.
    bool accept = true;
    // Cancelling returns before parts is touched, so the caller sees no half-entered data.
    // Accepting hands over one part, which the array then owns; AI 10 with the value LOT7 makes
    // the barcode data string "10LOT7".
    bool RunDataDialog(QWidget*, CUccSubStringArray& parts, int, const CElementList&) override
    {
        if (!accept)
            return false;
        auto part = std::make_unique<tagUCCSUBSTRING>();
        part->AI = 10;
        part->FixedData = part->CurrentValue = QStringLiteral("LOT7");
        parts.Add(std::move(part));
        return true;
    }
};

// Gives null when no popup is open or when the popup is not a menu, so callers check the result
// before using it.
QMenu* openMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Texts keep their "&" mnemonic marks, so the expected lists have to contain them too.
QStringList actionTexts(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << a->text();
    return out;
}

} // namespace

// The press already puts a line into the element list, so the release has to take it out again
// when the pointer has not moved. The test checks the state between press and release as well as
// the end state: no element, no undo record and no modified signal may remain.
TEST_F(ToolsTest, ClickWithoutDragInTheLineToolLeavesNothing)
{
    ASSERT_TRUE(v().OnCommand(IdInsertLine));
    EXPECT_EQ(v().ToolMode(), CDesignView::ModeLineArmed);
    EXPECT_TRUE(v().GetCommandState(IdInsertLine).checked);
    press(100, 100);
    EXPECT_EQ(v().ToolMode(), CDesignView::ModeLineDraw);
    EXPECT_TRUE(v().HasCapture());
    EXPECT_EQ(theElementList.GetCount(), 1);
    release(100, 100);
    EXPECT_EQ(v().ToolMode(), CDesignView::ModeSelect);
    EXPECT_FALSE(v().HasCapture());
    EXPECT_EQ(theElementList.GetCount(), 0);
    EXPECT_EQ(theUndoCtrl.GetCount(), 0);
    EXPECT_EQ(modified->count(), 0);
}

// Goes through press, move and release for two lines and a box. Each finished drawing must return
// with its element selected and exactly one undo record of its own.
TEST_F(ToolsTest, DrawnElementsAreSelectedAndRecorded)
{
    v().OnCommand(IdInsertLine);
    drag({100, 100}, {300, 100});
    // An ASSERT and not an EXPECT, because the next line reads element 0 and must not run on an
    // empty list.
    ASSERT_EQ(theElementList.GetCount(), 1);
    auto* line = dynamic_cast<CLine*>(theElementList.GetAt(0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Start, QPoint(100, 100));
    EXPECT_EQ(line->End, QPoint(300, 100));
    EXPECT_EQ(line->Name, QStringLiteral("Line1"));
    EXPECT_EQ(v().Selection().GetPrimary(), line);
    ASSERT_EQ(theUndoCtrl.GetCount(), 1);
    EXPECT_EQ(theUndoCtrl.GetRecord(0).kind, UndoAdded);
    EXPECT_EQ(modified->count(), 1);

    // Shift keeps a line horizontal or vertical.
    v().OnCommand(IdInsertLine);
    // Choosing a drawing tool drops the selection that the previous drawing left behind.
    EXPECT_TRUE(v().Selection().IsEmpty());
    // The pointer travels 10 across and 150 down. The longer direction wins, so the end keeps the
    // start's x of 50 and takes the pointer's y of 200.
    drag({50, 50}, {60, 200}, Qt::ShiftModifier);
    auto* vertical = dynamic_cast<CLine*>(theElementList.GetAt(1));
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(vertical->End, QPoint(50, 200));

    v().OnCommand(IdInsertBox);
    drag({200, 120}, {320, 200});
    auto* box = dynamic_cast<CBox*>(theElementList.GetAt(2));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(rectOf(box), platform::Rect(200, 120, 320, 200));
    EXPECT_EQ(box->GetType(), TypeBox);
    // Two lines and one box make three records; choosing the tools adds none.
    EXPECT_EQ(theUndoCtrl.GetCount(), 3);
}

TEST_F(ToolsTest, DragMovesTheSelectionAndAClickChangesNothing)
{
    CBox* box = addBox({100, 100, 200, 150});
    CLine* line = addLine(300, 60, 400, 60);

    // A click selects; without movement nothing is recorded or modified.
    press(150, 120);
    // The press alone enters move mode, before it is known whether a drag follows; the release
    // without movement must leave no trace of it.
    EXPECT_EQ(v().ToolMode(), CDesignView::ModeMove);
    EXPECT_EQ(v().Selection().GetPrimary(), box);
    release(150, 120);
    EXPECT_EQ(v().ToolMode(), CDesignView::ModeSelect);
    EXPECT_EQ(theUndoCtrl.GetCount(), 0);
    EXPECT_EQ(modified->count(), 0);

    // Ctrl adds the line, and a drag on either moves both as one step.
    press(350, 60, Qt::ControlModifier);
    release(350, 60, Qt::ControlModifier);
    EXPECT_EQ(v().Selection().GetCount(), 2);
    // A press without Ctrl on an element that is already selected keeps the other one selected,
    // which is what lets both move together.
    press(150, 120);
    moveTo(170, 130);
    // The timer runs while the pointer is moving with the button down, and the release has to stop
    // it.
    EXPECT_TRUE(v().IsTrackTimerActive());
    moveTo(180, 140);
    release(180, 140);
    // The offset is the whole way from press to release, (180 - 150, 140 - 120) = (30, 20),
    // however many moves lie between. The box goes from 100, 100 to 130, 120 and the line's start
    // from 300, 60 to 330, 80.
    EXPECT_EQ(rectOf(box), platform::Rect(130, 120, 230, 170));
    EXPECT_EQ(line->Start, QPoint(330, 80));
    EXPECT_EQ(line->End, QPoint(430, 80));
    EXPECT_FALSE(v().IsTrackTimerActive());
    EXPECT_EQ(modified->count(), 1);
    // Both elements moved, yet one Undo must bring both back, so steps are counted here and not
    // records.
    EXPECT_EQ(theUndoCtrl.GetStepCount(), 1);
    ASSERT_TRUE(theUndoCtrl.Undo(&v()));
    EXPECT_EQ(names(), QStringList({"Box1", "Line1"}));
    // Looked up again by name, so the test does not depend on undo keeping the same object behind
    // the old pointer.
    auto* restored = dynamic_cast<CBox*>(theElementList.FindElement("Box1"));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(rectOf(restored), platform::Rect(100, 100, 200, 150));
}

TEST_F(ToolsTest, ResizingByAHandleAndTheLiveUpdate)
{
    CBox* box = addBox({100, 100, 200, 150});
    // The click selects the box first; the handle is then gripped on a selected element.
    press(150, 120);
    release(150, 120);
    // The bottom-right handle lies just outside the corner.
    const platform::Rect handle = box->Handles[HandleBottomRight];
    // The grip point is fixed before the drag, since the handles lie relative to the box and the
    // box is about to change.
    const QPoint grip = handle.center();
    moveTo(grip.x(), grip.y());
    EXPECT_EQ(port()->cursor().shape(), Qt::SizeFDiagCursor);
    press(grip.x(), grip.y());
    EXPECT_EQ(v().ToolMode(), CDesignView::ModeResize);
    // The move only tracks: the new geometry is not yet in the box, which is why StateApplied is
    // still clear below.
    moveTo(grip.x() + 40, grip.y() + 30);
    // The pointer rests: the box takes the tracked geometry while the
    // button is still down.
    EXPECT_FALSE(box->State & StateApplied);
    // The timer handler is called directly, so the test does not wait for real time to pass. The
    // live update applies the geometry but must not end the drag: tracking and resize mode both
    // stay on until the release.
    v().OnTimer(CDesignView::kTrackTimerId);
    EXPECT_TRUE(box->State & StateApplied);
    EXPECT_TRUE(box->State & StateTracking);
    EXPECT_EQ(v().ToolMode(), CDesignView::ModeResize);
    release(grip.x() + 40, grip.y() + 30);
    // The corner moves by the distance the pointer moved, not to the pointer itself: 200 + 40 =
    // 240 and 150 + 30 = 180. That the grip lies slightly outside the corner does not add to the
    // size.
    EXPECT_EQ(rectOf(box), platform::Rect(100, 100, 240, 180));
    EXPECT_FALSE(box->State & StateTracking);
    // The live update and the release together count as one modification.
    EXPECT_EQ(modified->count(), 1);
}

// Over the select tool the cursor shows what a press would do: a handle
// resizes, a selected element or an empty spot inside the selection moves
// it, a guide is dragged; over anything else the arrow.
TEST_F(ToolsTest, HoverCursorShowsWhatAPressWouldDo)
{
    CBox* left = addBox({100, 100, 150, 150});
    CBox* right = addBox({300, 100, 350, 150});
    addBox({200, 120, 220, 140}); // between the two, not selected
    // The first value gives the direction and the second the position: 0 is the horizontal guide
    // at y 200, 1 the vertical guide at x 450.
    theGuideCtrl.Guides.push_back(std::make_unique<tagGUIDELINE>(tagGUIDELINE{0, 200}));
    theGuideCtrl.Guides.push_back(std::make_unique<tagGUIDELINE>(tagGUIDELINE{1, 450}));
    v().Selection().Select(&v(), left);
    v().Selection().Select(&v(), right);
    // The selection's frame spans x 100 to 350 and y 100 to 150. Both (250, 110) and (210, 130)
    // lie in it, but the second is on an unselected element, and that element wins over the frame.
    // A guide is caught at 5 units and no longer at 6, which the last two horizontal positions
    // near y 200 show.
    const struct
    {
        QPoint at;
        Qt::CursorShape shape;
    } cases[] = {
        {right->Handles[HandleTopRight].center(), Qt::SizeBDiagCursor},
        {{320, 120}, Qt::SizeAllCursor}, // a selected element
        {{250, 110}, Qt::SizeAllCursor}, // inside the selection, on no element
        {{210, 130}, Qt::ArrowCursor},   // an element that is not selected
        {{400, 205}, Qt::SizeVerCursor}, // 5 units from the horizontal guide
        {{445, 40}, Qt::SizeHorCursor},  // 5 units from the vertical guide
        {{400, 206}, Qt::ArrowCursor},
    };
    for (const auto& c : cases) {
        moveTo(c.at.x(), c.at.y());
        EXPECT_EQ(port()->cursor().shape(), c.shape) << c.at.x() << "," << c.at.y();
    }
    // Hovering is only a preview, so it may change neither the mode nor the selection.
    EXPECT_EQ(v().ToolMode(), CDesignView::ModeSelect);
    EXPECT_EQ(v().Selection().GetCount(), 2);
    // The guide controller outlives this test, so the guides are taken out again to keep them from
    // later ones.
    theGuideCtrl.Guides.clear();
}

TEST_F(ToolsTest, PressesOnAMultipleSelection)
{
    CBox* left = addBox({100, 100, 150, 150});
    CBox* right = addBox({300, 100, 350, 150});
    v().Selection().Select(&v(), left);
    // Select adds to the selection, and the element selected last becomes the primary one, here
    // the right box.
    v().Selection().Select(&v(), right);

    // With or without Ctrl, a press on a selected element only makes it the
    // primary one and moves the whole selection.
    for (Qt::KeyboardModifiers m :
         {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers()}) {
        // Takes the box that is not primary, so that each press really has to change the primary:
        // the left box in the first round, the right one in the second.
        CBox* target = v().Selection().GetPrimary() == right ? left : right;
        // Ten units inside the left edge, 110 or 310, and between top and bottom. The release uses
        // the same point, so nothing moves and the positions below still start from the original
        // ones.
        press(target->Corners[0].x() + 10, 120, m);
        EXPECT_EQ(v().ToolMode(), CDesignView::ModeMove);
        EXPECT_EQ(v().Selection().GetCount(), 2);
        EXPECT_EQ(v().Selection().GetPrimary(), target);
        release(target->Corners[0].x() + 10, 120, m);
    }

    // Inside the selection's frame but on no element: the whole selection moves.
    press(250, 110);
    // The offset is (10, 20), and both boxes must take it although neither was under the pointer.
    moveTo(260, 130);
    release(260, 130);
    EXPECT_EQ(rectOf(left), platform::Rect(110, 120, 160, 170));
    EXPECT_EQ(rectOf(right), platform::Rect(310, 120, 360, 170));

    // A handle of one of them: that element alone, resized.
    const QPoint grip = left->Handles[HandleBottomRight].center();
    // The right box is the primary one at this point, so this also shows that a handle of a
    // non-primary element can be gripped.
    press(grip.x(), grip.y());
    EXPECT_EQ(v().ToolMode(), CDesignView::ModeResize);
    EXPECT_EQ(v().Selection().GetCount(), 1);
    EXPECT_EQ(v().Selection().GetPrimary(), left);
    // Only x changes, so the right edge goes from 160 to 180 while the bottom stays at 170.
    moveTo(grip.x() + 20, grip.y());
    release(grip.x() + 20, grip.y());
    EXPECT_EQ(rectOf(left), platform::Rect(110, 120, 180, 170));
    EXPECT_EQ(rectOf(right), platform::Rect(310, 120, 360, 170));
}

TEST_F(ToolsTest, ArrowKeysNudgeTheSelection)
{
    // Nothing selected: nothing changes, nothing is recorded or modified.
    addBox({100, 100, 200, 150});
    key(Qt::Key_Right);
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(modified->count(), 0);
    EXPECT_EQ(theUndoCtrl.GetCount(), 0);

    CBox* box = static_cast<CBox*>(theElementList.GetAt(0));
    v().Selection().Select(&v(), box);
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QPoint offset;
    };
    // Shift moves by 10 units and a plain arrow key by 1. The entries run in order on the same
    // box, so each result builds on the one before.
    const Case cases[] = {
        {Qt::Key_Right, Qt::ShiftModifier, {10, 0}},
        {Qt::Key_Left, Qt::ShiftModifier, {-10, 0}},
        {Qt::Key_Down, Qt::ShiftModifier, {0, 10}},
        {Qt::Key_Up, Qt::ShiftModifier, {0, -10}},
        {Qt::Key_Right, {}, {1, 0}},
        {Qt::Key_Up, {}, {0, -1}},
    };
    // The expected top-left corner, carried along with the box. The four Shift moves cancel out;
    // the last two leave it at (101, 99).
    QPoint at(100, 100);
    int steps = 0;
    for (const Case& c : cases) {
        key(c.key, c.modifiers);
        at += c.offset;
        EXPECT_EQ(rectOf(box), platform::Rect(at.x(), at.y(), at.x() + 100, at.y() + 50))
            << c.key << " " << c.modifiers;
        // Each key press is a step of its own; consecutive nudges are not merged.
        EXPECT_EQ(theUndoCtrl.GetStepCount(), ++steps);
    }
    EXPECT_EQ(modified->count(), steps);
    // Undo puts the box back.
    v().Selection().Clear(&v());
    // Takes back only the last nudge, the one by (0, -1), so the box is expected at (101, 100) and
    // not at its starting point.
    theUndoCtrl.Undo(&v());
    // Fetched from the list again, so the check does not rely on the old pointer surviving the
    // undo.
    auto* back = static_cast<CBox*>(theElementList.GetAt(0));
    EXPECT_EQ(rectOf(back).topLeft(), at - cases[5].offset);
}

// An element is taken only if every one of its edges lies inside the band; a shared edge is not
// enough. The first part goes through the mouse, the second calls the selection directly with
// exact rectangles.
TEST_F(ToolsTest, RubberBandSelectsWhatLiesStrictlyInside)
{
    CBox* inside = addBox({100, 100, 200, 150});
    CBox* touching = addBox({250, 100, 300, 150});
    // The band reaches two units past the pointer: released at x 298 its
    // right edge is 300, on the second box's edge.
    drag({90, 90}, {298, 160});
    EXPECT_TRUE(v().Selection().Contains(inside));
    EXPECT_FALSE(v().Selection().Contains(touching));
    EXPECT_EQ(v().ToolMode(), CDesignView::ModeSelect);
    // The band is emptied on release, so no frame is left to be drawn.
    EXPECT_TRUE(v().BandRect().isEmpty());
    // One unit further it lies inside; the band adds to the selection.
    drag({90, 90}, {299, 160});
    EXPECT_TRUE(v().Selection().Contains(inside));
    // The right edge of the band is now 299 + 2 = 301, one past the box's edge at 300.
    EXPECT_TRUE(v().Selection().Contains(touching));
    EXPECT_EQ(v().Selection().GetPrimary(), touching);

    // The strict rule, case by case.
    struct Case
    {
        platform::Rect band;
        bool selected;
    };
    v().Selection().Clear(&v());
    const platform::Rect b = touching->Bounds;
    ASSERT_EQ(b, platform::Rect(250, 100, 300, 150));
    // A band equal to the bounds fails and one unit more on all sides passes. The last two share a
    // single edge, first the right and then the left, and each alone is enough to refuse the
    // element.
    const Case cases[] = {
        {b, false},
        {b.inflated(1, 1), true},
        {{b.left - 1, b.top - 1, b.right, b.bottom + 1}, false},
        {{b.left, b.top - 1, b.right + 1, b.bottom + 1}, false},
    };
    for (const Case& c : cases) {
        // A band only adds, so without this a hit in one case would still be there in the next and
        // hide a failure.
        v().Selection().Clear(&v());
        // The rectangle is used as given; the two units added to a band drawn with the mouse do
        // not come into it.
        v().Selection().SelectInRect(&v(), c.band);
        EXPECT_EQ(v().Selection().Contains(touching), c.selected)
            << c.band.left << "," << c.band.top << "," << c.band.right << "," << c.band.bottom;
    }
    // A band never deselects.
    v().Selection().Select(&v(), inside);
    v().Selection().SelectInRect(&v(), {0, 0, 1, 1});
    EXPECT_TRUE(v().Selection().Contains(inside));
}

TEST_F(ToolsTest, TabStepsThroughTheElements)
{
    CBox* a = addBox({10, 10, 50, 50});
    // One element: Tab does nothing.
    v().Selection().Select(&v(), a);
    key(Qt::Key_Tab);
    EXPECT_EQ(v().Selection().GetPrimary(), a);

    CBox* b = addBox({60, 10, 100, 50});
    CBox* c = addBox({110, 10, 150, 50});
    // The steps follow the order in the element list: from a to b here, then over c and round to a
    // with the next two.
    key(Qt::Key_Tab);
    EXPECT_EQ(v().Selection().GetPrimary(), b);
    // Without Ctrl the step replaces the selection.
    EXPECT_EQ(v().Selection().GetCount(), 1);
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    EXPECT_EQ(v().Selection().GetPrimary(), a);
    // Backwards from the first wraps to the last; Ctrl adds.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(v().Selection().GetPrimary(), c);
    // From c the step wraps to a, and Ctrl keeps c selected beside it, which makes two.
    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(v().Selection().GetPrimary(), a);
    EXPECT_EQ(v().Selection().GetCount(), 2);
}

TEST_F(ToolsTest, DeleteKeyDeletesButNotADataSource)
{
    CBox* source = addBox({10, 10, 50, 50}, "Source");
    CBox* fed = addBox({60, 10, 100, 50}, "Fed");
    // Only elements that take data of their own can feed others.
    source->SetDataSource(SourceKeyboard, QString());
    fed->SetDataSource(SourceElement, "Source");
    // The sources were set straight on the elements, so the graph is rebuilt to hold the link from
    // Source to Fed before anything is deleted.
    theDataNodeMap.Rebuild();
    // Collects the messages, so the refusal can be compared word for word.
    MessageCapture messages;
    v().Selection().Select(&v(), source);
    key(Qt::Key_Delete);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text,
              "Element 'Source' is acting as a data source and may not be deleted.");
    // A refusal leaves everything as it was: both elements are still there and the label is not
    // marked as modified.
    EXPECT_EQ(theElementList.GetCount(), 2);
    EXPECT_EQ(modified->count(), 0);

    // Nothing takes its data from Fed, so it may go, and Source is left as the primary selection.
    v().Selection().Select(&v(), fed);
    key(Qt::Key_Delete);
    EXPECT_EQ(names(), QStringList({"Source"}));
    EXPECT_EQ(v().Selection().GetPrimary(), source);
    EXPECT_EQ(modified->count(), 1);
    ASSERT_TRUE(theUndoCtrl.Undo(&v()));
    // The order matters here: undo puts Fed back behind Source, not just somewhere in the list.
    EXPECT_EQ(names(), QStringList({"Source", "Fed"}));
}

TEST_F(ToolsTest, RightClickShowsTheElementsMenu)
{
    CBox* box = addBox({100, 100, 200, 150});
    addBox({300, 100, 350, 150});
    // The spy has to exist before the click, since it records only signals sent after it was made.
    // The signal's first argument is the menu's id.
    QSignalSpy shown(view.get(), &CDesignView::contextMenuShown);
    QTest::mouseClick(port(), Qt::RightButton, {}, dev(150, 120));
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(0).toInt(), 121);
    // The right click selects the element under it, so that the menu's commands have something to
    // act on.
    EXPECT_EQ(v().Selection().GetPrimary(), box);
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(actionTexts(menu), QStringList({"De&lete", "&Rotate", "Du&plicate", "&Bring to Front",
                                              "Send to Bac&k", "Properties..."}));
    // Choosing Delete runs the view's command.
    menu->actions().at(0)->trigger();
    // Triggering an action from code does not close the popup, so it is closed here; otherwise
    // openMenu could find this one again after the next click.
    menu->close();
    QApplication::processEvents();
    EXPECT_EQ(theElementList.GetCount(), 1);
    EXPECT_EQ(modified->count(), 1);

    // Empty label: the label's menu, its commands going to the frame. The
    // frame's table answers Save and Properties, the view itself Print; a
    // row the frame declares for Print does not hide the view's.
    CommandTable frameCommands;
    // The handler that makes a row count as answered. The Print row below is added without one.
    const auto acts = [] { return true; };
    frameCommands.Add({IdFileSave, "&Save", nullptr, false, acts});
    frameCommands.Add({IdFileSaveAs, "Save &As...", nullptr, false, acts});
    frameCommands.Add({IdFilePrint, "&Print..."});
    frameCommands.Add({IdLabelProperties, "Proper&ties...", nullptr, false, acts});
    // Hooks the frame's table in behind the view's. The view holds only a pointer to this local
    // object, so the link is cut at the end of the test before the table goes out of scope.
    v().Commands().SetNext(&frameCommands);
    QSignalSpy sent(view.get(), &CDesignView::commandSent);
    QTest::mouseClick(port(), Qt::RightButton, {}, dev(20, 220));
    ASSERT_EQ(shown.count(), 2);
    EXPECT_EQ(shown.at(1).at(0).toInt(), 202);
    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(actionTexts(menu),
              QStringList({"&Save", "Save &As...", "&Print...", "Proper&ties..."}));
    QList<bool> enabled;
    for (const QAction* a : menu->actions())
        enabled << a->isEnabled();
    // Print is enabled although the frame's row has no handler, because the view's own one answers
    // it.
    EXPECT_EQ(enabled, QList<bool>({true, true, true, true}));
    menu->actions().at(0)->trigger();
    menu->close();
    QApplication::processEvents();
    // The chosen command is sent on exactly once, with its id as the signal's first argument.
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(sent.at(0).at(0).toInt(), IdFileSave);
    v().Commands().SetNext(nullptr);
}

TEST_F(ToolsTest, ElementsWithoutAMenuShowTheLabelsMenu)
{
    // Id 189 is what FakeBarcode returns and 128 what FakeText returns; 121 is the menu shown for
    // a box. Text and box share one list of commands.
    EXPECT_EQ(CDesignView::ContextMenuCommands(189).first(), IdChangeSymbology);
    EXPECT_EQ(CDesignView::ContextMenuCommands(189).size(), 7);
    EXPECT_EQ(CDesignView::ContextMenuCommands(128), CDesignView::ContextMenuCommands(121));
    for (int id : {293, 315, 357})
        EXPECT_TRUE(CDesignView::ContextMenuCommands(id).isEmpty()) << id;

    // A table names menu 357, which the program does not have.
    class FakeTable : public CElement
    {
    public:
        int GetType() const override { return TypeTable; }
        int GetContextMenuId() const override { return 357; }
    };
    auto table = std::make_unique<FakeTable>();
    // Set directly, because the element is never placed with the mouse and the click below needs
    // bounds to hit.
    table->Bounds = {100, 100, 200, 200};
    // The list takes ownership; t is kept only for comparing with the selection.
    CElement* t = theElementList.Append(std::move(table));
    QSignalSpy shown(view.get(), &CDesignView::contextMenuShown);
    QTest::mouseClick(port(), Qt::RightButton, {}, dev(150, 150));
    ASSERT_EQ(shown.count(), 1);
    // Menu 357 has no commands, so the label's menu 202 is shown instead. The element is selected
    // all the same.
    EXPECT_EQ(shown.at(0).at(0).toInt(), 202);
    EXPECT_EQ(v().Selection().GetPrimary(), t);
    // Closes the popup so that it does not stay open into the next test.
    if (QMenu* menu = openMenu())
        menu->close();
}

TEST_F(ToolsTest, UnplacedTextGoesWhenAnotherToolIsChosen)
{
    // Without a text class the command is refused and changes nothing.
    EXPECT_FALSE(v().GetCommandState(IdInsertText).enabled);
    EXPECT_FALSE(v().OnInsert(IdInsertText));
    EXPECT_EQ(v().ToolMode(), CDesignView::ModeSelect);
    EXPECT_TRUE(theElementList.IsEmpty());

    // The class is registered only while this object lives. Registering it is all it takes to turn
    // the command from refused to enabled.
    auto text = scopedElementClass<FakeText>("CText");
    EXPECT_TRUE(v().GetCommandState(IdInsertText).enabled);
    ASSERT_TRUE(v().OnInsert(IdInsertText));
    EXPECT_EQ(v().ToolMode(), CDesignView::ModeTextPlace);
    // The new text is in the list before it has a place, which is why leaving the tool has to
    // remove it.
    EXPECT_EQ(theElementList.GetCount(), 1);
    v().OnCommand(IdInsertLine);
    EXPECT_TRUE(theElementList.IsEmpty());
    // The view's pointer to the new element must be cleared together with the element, or it would
    // point at a deleted object.
    EXPECT_EQ(v().NewElement(), nullptr);

    // Placed with a click: selected, recorded, modified.
    v().OnInsert(IdInsertText);
    // The click reaches FakeText::PlaceAt, which gives the element its extent.
    QTest::mouseClick(port(), Qt::LeftButton, {}, dev(40, 30));
    ASSERT_EQ(theElementList.GetCount(), 1);
    CElement* placed = theElementList.GetAt(0);
    // The abandoned text does not use up a number: the second one is still Text1.
    EXPECT_EQ(placed->Name, QStringLiteral("Text1"));
    EXPECT_EQ(v().Selection().GetPrimary(), placed);
    EXPECT_EQ(v().ToolMode(), CDesignView::ModeSelect);
    // Only the placed text is recorded; the one dropped before it left no record.
    EXPECT_EQ(theUndoCtrl.GetCount(), 1);
    EXPECT_EQ(modified->count(), 1);
}

TEST_F(ToolsTest, BarcodeSymbologiesWithoutAClassCreateNothing)
{
    // Codes 1 and 13 have no class; a missing class is refused.
    for (int code : {1, 13, 0, 32}) {
        // Code 0 is refused here only for want of a registered class; the same code succeeds
        // further down, once CCode39 is registered.
        thePreferences.BarcodePreferences.Type = code;
        EXPECT_FALSE(v().GetCommandState(IdInsertBarcode).enabled) << code;
        EXPECT_FALSE(v().OnInsert(IdInsertBarcode)) << code;
        EXPECT_EQ(v().ToolMode(), CDesignView::ModeSelect);
        EXPECT_TRUE(theElementList.IsEmpty());
    }
    // Asking each time, through the type dialog.
    auto code39 = scopedElementClass<FakeBarcode>("CCode39");
    // With -1 there is no fixed symbology, and the type dialog is asked at each insert.
    thePreferences.BarcodePreferences.Type = -1;
    int asked = 0;
    CDesignView::Services().SelectBarcodeType = [&asked](QWidget*, int& code, bool& native) {
        ++asked;
        // The first answer is a code without a class, the second the registered CCode39, so one
        // service covers both the refusal and the success.
        code = asked == 1 ? 13 : 0;
        native = false;
        return true;
    };
    // The dialog was accepted, but the code leads to no class, so the insert still fails and
    // leaves no element.
    EXPECT_FALSE(v().OnInsert(IdInsertBarcode));
    EXPECT_TRUE(theElementList.IsEmpty());
    EXPECT_TRUE(v().OnInsert(IdInsertBarcode));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(v().ToolMode(), CDesignView::ModeBarcodePlace);
    ASSERT_EQ(theElementList.GetCount(), 1);
    // The dialog's answer for native printing is carried over into the new element.
    EXPECT_EQ(theElementList.GetAt(0)->NativePrint, 0);
    // Unplaced (its bounds are empty): another tool deletes it.
    v().OnSelectTool();
    EXPECT_TRUE(theElementList.IsEmpty());
}

// Follows the data from the dialog to the symbol: the insert creates the symbol, NewGS1Source asks
// for the parts and makes the variable, and the symbol is then given that variable as its source.
// The second half cancels the dialog and checks that neither of the two is left.
TEST_F(ToolsTest, InsertedGS1SymbolIsFedFromItsNewVariable)
{
    RegisterVariableClasses();
    InstallVariableGraph({theDataNodeMap, theElementList, theVariableList});
    OnePartDialog dialog;
    // Only a pointer to the local dialog is kept, so it has to be reset before this test returns.
    gs1_data_services::setDialogs(&dialog);
    auto symbols = scopedElementClass<FakeGS1Symbol>("CGS1DMatrix");
    thePreferences.BarcodePreferences.Type = 30;
    CDesignView::Services().NewGS1Source = [](QWidget* parent, CElement& barcode, int ai) {
        return NewGS1Source(parent, barcode, ai, {theDataNodeMap, theElementList, theVariableList});
    };

    ASSERT_TRUE(v().OnInsert(IdInsertBarcode));
    ASSERT_EQ(theElementList.GetCount(), 1);
    auto* symbol = dynamic_cast<FakeGS1Symbol*>(theElementList.GetAt(0));
    ASSERT_TRUE(symbol);
    EXPECT_EQ(symbol->DataSource, int(SourceGS1Data));
    EXPECT_EQ(symbol->SourceName, QStringLiteral("GS1_1"));
    auto* variable = dynamic_cast<CUccEanData*>(
        theVariableList.Find(CVariable::kindUccEanData, QStringLiteral("GS1_1")));
    ASSERT_TRUE(variable);
    EXPECT_EQ(variable->Name, symbol->Name);
    // The AI 10 and the value LOT7 joined. The string is filled only if the variable could be
    // found by name when the symbol's source was set, so this also checks that order.
    EXPECT_EQ(symbol->data, QStringLiteral("10LOT7"));
    EXPECT_EQ(symbol->data, variable->GetBarcodeData());
    // The variable feeds the symbol in the data graph.
    EXPECT_EQ(theDataNodeMap.IsVariableUsed(variable), 1);
    // The symbol was never placed, so leaving the tool gives it up before the second half begins.
    v().OnSelectTool();

    // Cancelled: neither a variable nor the new symbol is left.
    theDataNodeMap.RemoveAll();
    // The graph was emptied first, so it holds no links to the variables and elements deleted
    // here.
    theVariableList.DeleteAll();
    theElementList.DeleteAll();
    dialog.accept = false;
    EXPECT_FALSE(v().OnInsert(IdInsertBarcode));
    EXPECT_TRUE(theElementList.IsEmpty());
    EXPECT_TRUE(theVariableList.IsEmpty());
    EXPECT_EQ(v().ToolMode(), CDesignView::ModeSelect);

    // Puts the shared state back: the dialogs, the graph and the preferred symbology would
    // otherwise carry over into other tests.
    gs1_data_services::setDialogs(nullptr);
    RemoveVariableGraph();
    thePreferences.BarcodePreferences.Type = -1;
}

TEST_F(ToolsTest, InsertedDataBarTakesTheChosenTypeAndItsDataRule)
{
    auto bars = scopedElementClass<CGS1DataBar>("CGS1DataBar", "CBarcode");
    thePreferences.BarcodePreferences.Type = 31;
    CDesignView::Services().SelectDataBarType = SelectDataBarType;
    QList<int> ais;
    // Only notes the application identifier it is asked for and reports success, so no variable is
    // made and the check stays on the type and the identifier.
    CDesignView::Services().NewGS1Source = [&ais](QWidget*, CElement&, int ai) {
        ais << ai;
        return true;
    };
    // Answers the type dialog with a type, or cancels it.
    auto answer = [](int index, bool ok) {
        // The dialog blocks inside OnInsert, so the answer is queued beforehand and runs in the
        // dialog's own event loop. The values are captured by copy, because answer has returned
        // long before the timer fires.
        QTimer::singleShot(0, [=] {
            auto* dialog = qobject_cast<CGS1DataBarSelect*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->TypeRadio(index)->click();
            ok ? dialog->accept() : dialog->reject();
        });
    };
    // Every type but Expanded holds application identifier 01 alone.
    const struct
    {
        // The stored type is the radio button's index plus one: index 0 gives type 1 and index 5
        // gives type 6. An ai of -1 means that no particular identifier is required, as for
        // Expanded.
        int index, type, ai;
    } cases[] = {{0, 1, 1}, {3, 4, 1}, {4, 5, 1}, {5, 6, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        answer(c.index, true);
        ASSERT_TRUE(v().OnInsert(IdInsertBarcode));
        ASSERT_EQ(theElementList.GetCount(), 1);
        auto* bar = dynamic_cast<CGS1DataBar*>(theElementList.GetAt(0));
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->Params.type, c.type);
        ASSERT_FALSE(ais.isEmpty());
        // Takes the entry out of the list, so that the list is empty again and the cancelled run
        // at the end can prove that nothing was added.
        EXPECT_EQ(ais.takeLast(), c.ai);
        // Drops the unplaced symbol; without this the next round would not find exactly one
        // element.
        v().OnSelectTool();
    }

    // Cancelled: the new element is removed and no data dialog follows.
    answer(5, false);
    EXPECT_FALSE(v().OnInsert(IdInsertBarcode));
    EXPECT_TRUE(theElementList.IsEmpty());
    EXPECT_TRUE(ais.isEmpty());
    EXPECT_EQ(v().ToolMode(), CDesignView::ModeSelect);
    thePreferences.BarcodePreferences.Type = -1;
}

TEST_F(ToolsTest, InsertBarcodeCreatesTheChosenCode128)
{
    RegisterBarcodeElementClasses();
    thePreferences.BarcodePreferences.Type = -1;
    // Answers code 7, which leads to CCode128Auto, and turns native printing off.
    CDesignView::Services().SelectBarcodeType = [](QWidget*, int& code, bool& native) {
        code = 7;
        native = false;
        return true;
    };
    ASSERT_TRUE(v().OnInsert(IdInsertBarcode));
    QTest::mouseClick(port(), Qt::LeftButton, {}, dev(40, 30));
    ASSERT_EQ(theElementList.GetCount(), 1);
    auto* placed = dynamic_cast<CBarcode*>(theElementList.GetAt(0));
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->className(), QByteArrayLiteral("CCode128Auto"));
    EXPECT_EQ(placed->SymbologyId(), 7);
    // A new barcode starts with sample data of its own, so it is drawn as a real symbol and not as
    // a placeholder.
    EXPECT_EQ(placed->Data, QStringLiteral("Code128 Auto"));
    EXPECT_FALSE(placed->IsPlaceholder());
    // A fixed preference inserts without asking (not natively: this test
    // has no printer to ask).
    CDesignView::Services().SelectBarcodeType = nullptr;
    // Kept so the user preference can be put back at the end of the test.
    const int nativePrint = thePreferences.GeneralPreferences.NativePrint;
    thePreferences.GeneralPreferences.NativePrint = 0;
    // Code 4 leads to CCode128A. With the service set to null above, the insert can succeed only
    // if it does not ask.
    thePreferences.BarcodePreferences.Type = 4;
    EXPECT_TRUE(v().GetCommandState(IdInsertBarcode).enabled);
    ASSERT_TRUE(v().OnInsert(IdInsertBarcode));
    QTest::mouseClick(port(), Qt::LeftButton, {}, dev(40, 100));
    ASSERT_EQ(theElementList.GetCount(), 2);
    EXPECT_EQ(theElementList.GetAt(1)->className(), QByteArrayLiteral("CCode128A"));
    thePreferences.BarcodePreferences.Type = -1;
    thePreferences.GeneralPreferences.NativePrint = nativePrint;
}

TEST_F(ToolsTest, InsertSymbolPlacesTheChosenCharacterInTheChosenFace)
{
    auto symbol = scopedElementClass<CSymbol>("CSymbol");
    // Returns a character and a font together; both must arrive in the placed element.
    CDesignView::Services().SelectSymbol = [](QWidget*, QString& character, LOGFONT& font) {
        character = QStringLiteral("&");
        font = TextElementPreferences::MakeFont("BKS bullets", 120, 2);
        return true;
    };
    ASSERT_TRUE(v().OnInsert(IdInsertSymbol));
    EXPECT_EQ(v().ToolMode(), CDesignView::ModeSymbolPlace);
    QTest::mouseClick(port(), Qt::LeftButton, {}, dev(40, 30));
    ASSERT_EQ(theElementList.GetCount(), 1);
    auto* placed = dynamic_cast<CSymbol*>(theElementList.GetAt(0));
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->Name, QStringLiteral("Symbol1"));
    EXPECT_EQ(placed->GetSampleData(), QStringLiteral("&"));
    EXPECT_EQ(placed->GetData(), QStringLiteral("&"));
    EXPECT_EQ(placed->Run.GetFont()->lfFaceName, QStringLiteral("BKS bullets"));
    // The run starts at the click point itself, and the glyph's height is the 120 asked for in
    // MakeFont.
    EXPECT_EQ(QPoint(placed->Run.X, placed->Run.Y), QPoint(40, 30));
    EXPECT_EQ(placed->GlyphRect.height(), 120);
    EXPECT_EQ(v().Selection().GetPrimary(), placed);
    EXPECT_EQ(theUndoCtrl.GetCount(), 1);
}

TEST_F(ToolsTest, ArcTextToolDragsOutASquare)
{
    auto arc = scopedElementClass<CArcText>("CArcText");
    ASSERT_TRUE(v().OnInsert(IdInsertArcText));
    // The drag is 200 wide but only 100 high. The longer side sets the square, so its bottom is at
    // 20 + 200 = 220, below the pointer, and the radius is half the side, 100.
    drag(QPoint(100, 20), QPoint(300, 120));
    ASSERT_EQ(theElementList.GetCount(), 1);
    auto* placed = dynamic_cast<CArcText*>(theElementList.GetAt(0));
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->Square, platform::Rect(100, 20, 300, 220));
    EXPECT_EQ(placed->Radius, 100);
    EXPECT_EQ(placed->Font.lfHeight, 20);
    EXPECT_FALSE(placed->Image().isNull());
    EXPECT_EQ(v().Selection().GetPrimary(), placed);
}

TEST_F(ToolsTest, MagnifierZoomsWithBothButtonsAndStays)
{
    v().OnCommand(IdMagnifier);
    EXPECT_EQ(v().ToolMode(), CDesignView::ModeMagnifier);
    EXPECT_TRUE(v().GetCommandState(IdMagnifier).checked);
    EXPECT_EQ(port()->cursor().shape(), Qt::BitmapCursor);
    // The left button doubles the zoom to 200 and the right one halves it back to 100. Unlike the
    // drawing tools, this one stays active after use.
    QTest::mouseClick(port(), Qt::LeftButton, {}, dev(100, 100));
    EXPECT_EQ(v().Zoom(), 200);
    QTest::mouseClick(port(), Qt::RightButton, {}, port()->rect().center());
    EXPECT_EQ(v().Zoom(), 100);
    EXPECT_EQ(v().ToolMode(), CDesignView::ModeMagnifier);
    // The same command a second time switches the tool off and brings the arrow back.
    v().OnCommand(IdMagnifier);
    EXPECT_EQ(v().ToolMode(), CDesignView::ModeSelect);
    EXPECT_EQ(port()->cursor().shape(), Qt::ArrowCursor);

    const QCursor magnifier = MagnifierCursor();
    EXPECT_EQ(magnifier.hotSpot(), QPoint(12, 12));
    EXPECT_FALSE(magnifier.pixmap().isNull());
}

TEST_F(ToolsTest, RotationOriginDialog)
{
    {
        CRotateDlg dlg;
        EXPECT_EQ(dlg.Origin, 0);
        EXPECT_EQ(dlg.OriginButton(0)->text(), QStringLiteral("X"));
        // Queued before exec, which blocks until the dialog closes; the click then runs inside its
        // event loop. Accepting without a choice keeps origin 0.
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.OkButton()->click(); });
        EXPECT_EQ(dlg.exec(), QDialog::Accepted);
        EXPECT_EQ(dlg.Origin, 0);
    }
    CRotateDlg dlg;
    dlg.OriginButton(4)->click();
    EXPECT_EQ(dlg.Origin, 4);
    // Exactly one button carries the X. A click has to clear the old mark as well as set the new
    // one, hence the check on both texts.
    EXPECT_EQ(dlg.MarkedButton, dlg.OriginButton(4));
    EXPECT_TRUE(dlg.OriginButton(0)->text().isEmpty());
    EXPECT_EQ(dlg.OriginButton(4)->text(), QStringLiteral("X"));
    dlg.OriginButton(8)->click();
    EXPECT_EQ(dlg.Origin, 8);
    EXPECT_TRUE(dlg.OriginButton(4)->text().isEmpty());
}

// A selected barcode shows its outline, and the handles across its bars
// where its symbology lets the bar height change: a press on one resizes the
// bars, a press on the symbol moves it. A 2D symbol shows its outline alone.
TEST_F(ToolsTest, ASelectedBarcodeShowsItsTrackerAndItsHandlesResize)
{
    RegisterBarcodeElementClasses();
    RegisterMatrixElementClasses();
    const QRgb grey = qRgb(128, 128, 128);
    struct Case
    {
        const char* className;
        const char* data;
        bool handles;
    };
    const Case cases[] = {{"CCode128Auto", "Tracker", true},
                          {"CEan13", "400638133393", true},
                          {"CQRCode", "Tracker", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        // Each symbology starts with an empty label and no undo records, so element and selection
        // checks do not see the previous round.
        theElementList.DeleteAll();
        theUndoCtrl.Clear();
        std::unique_ptr<CBarcode> made =
            barcode_check::MakeBarcode(c.className, "Code", c.data, 120, 70);
        ASSERT_TRUE(made);
        auto* code = static_cast<CBarcode*>(theElementList.Append(std::move(made)));
        // The barcode was appended directly and not placed with the tool, so its bounds are worked
        // out here; the click at their centre needs them.
        code->UpdateBounds(&v());
        const platform::Rect bars = code->Bounds;
        const QPoint middle = bars.center();
        press(middle.x(), middle.y());
        release(middle.x(), middle.y());
        ASSERT_EQ(v().Selection().GetPrimary(), code);

        // Taken after the click, so the tracker is in the picture, and before the drags, so it
        // matches the positions compared below.
        const QImage shot = v().RenderImage();
        // Positions are in the label's units while the image is in device pixels, so dev converts
        // them first.
        const auto pixel = [&](QPoint logical) {
            return shot.pixel(dev(logical.x(), logical.y()));
        };
        const platform::Rect& outline = code->OutlineRect;
        // The outline's four sides, at their middles.
        EXPECT_EQ(pixel({outline.left, middle.y()}), grey);
        EXPECT_EQ(pixel({outline.right, middle.y()}), grey);
        EXPECT_EQ(pixel({middle.x(), outline.top}), grey);
        EXPECT_EQ(pixel({middle.x(), outline.bottom}), grey);
        // The primary selection's handles are filled grey; the corners never
        // show (the width follows the data).
        const int across = code->Orientation % 180 == 0 ? HandleTop : HandleRight;
        // The handles across the bars are the top one for a symbol at 0 or 180 degrees and the
        // right one at 90 or 270, because the direction of the bar height turns with the symbol.
        EXPECT_EQ(code->CanUseHandle(across), c.handles);
        EXPECT_EQ(pixel(code->Handles[across].center()) == grey, c.handles);
        EXPECT_NE(pixel(code->Handles[HandleTopLeft].center()), grey);

        // A drag on the top handle makes the bars taller by the distance;
        // where a 2D symbol has none, the symbol keeps its size.
        const int height = code->BarHeight;
        // Noted before the drag, as are the height and the grip, because the drag changes all
        // three.
        const QPoint origin = code->Origin;
        const QPoint grip = code->Handles[HandleTop].center();
        drag(grip, grip - QPoint(0, 30));
        if (c.handles) {
            // Pulling the top up by 30 makes the bars 30 taller and moves the origin up by 30, so
            // the lower end of the bars stays where it was.
            EXPECT_EQ(code->BarHeight, height + 30);
            EXPECT_EQ(code->Origin, origin - QPoint(0, 30));
        } else {
            EXPECT_EQ(code->BarHeight, height);
        }
        // A drag on the symbol moves it and keeps its bars.
        const int resized = code->BarHeight;
        const QPoint at = code->Origin;
        // Read again after the first drag, since the outline may have grown or moved with it.
        const QPoint inside = code->OutlineRect.center();
        drag(inside, inside + QPoint(20, 10));
        EXPECT_EQ(code->Origin, at + QPoint(20, 10));
        EXPECT_EQ(code->BarHeight, resized);
    }
}
