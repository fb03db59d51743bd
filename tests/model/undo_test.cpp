// The undo history: recording, the step limit, group-aware undo and redo,
// swapping with saved copies, stable element ids and the data graph kept in
// step.
#include "graph_fakes.h"

#include "model/image.h"
#include "model/model_classes.h"

#include <QTemporaryDir>

using platform::Rect;

namespace {

// Fixture whose helpers act on the global element list, history and data graph. After an undo the
// element of a given name can be another object, so a pointer from shape() may be out of date and
// later steps look the name up again.
class Undo : public GraphTest
{
protected:
    // Appends a shape, which the list then owns. It neither records the addition nor makes a node
    // in the data graph; tests that need these do so themselves. Area is set before UpdateBounds
    // because a test shape takes its bounds from it.
    CTestShape* shape(const QString& name, Rect area = {0, 0, 100, 50}, int source = SourceFixed,
                      const QString& sourceName = QString())
    {
        auto* e = static_cast<CTestShape*>(theElementList.Append(std::make_unique<CTestShape>()));
        e->Name = name;
        e->Area = area;
        e->DataSource = source;
        e->SourceName = sourceName;
        e->UpdateBounds(nullptr);
        return e;
    }
    // The live element of that name (undo swaps elements for copies).
    static CTestShape* live(const QString& name)
    {
        return static_cast<CTestShape*>(theElementList.FindElement(name));
    }
    static int leftOf(const QString& name)
    {
        const CTestShape* e = live(name);
        // No test here places a shape at -1, so this value means that the element is gone.
        return e ? e->Area.left : -1;
    }
    // A change recorded the way the property views record one.
    static void moveTo(const QString& name, int left)
    {
        // The name must be live, as the result is used unchecked. Only the left edge moves, so a
        // shape from 0 to 100 moved to 5 becomes 95 wide.
        CTestShape* e = live(name);
        // Recorded before the change, since the history has to save the state to go back to.
        theUndoCtrl.Record(UndoModified, e);
        e->Area.left = left;
        e->UpdateBounds(nullptr);
    }
    static void deleteRecorded(CElement* e)
    {
        // The order matters: the record needs the live element and the graph's node refers to it,
        // so both steps come before the list frees it.
        theUndoCtrl.Record(UndoDeleted, e);
        theDataNodeMap.RemoveElement(e);
        theElementList.DeleteElement(e);
    }
    // Names in list order, so comparing them checks the order of the elements too.
    static QStringList names()
    {
        QStringList out;
        for (const CElement* e : theElementList)
            out << e->Name;
        return out;
    }
};

} // namespace

// Fifty-one steps against a limit of 50: one move, one group of two moves, and 49 moves from the
// loop over 3 to 51. The oldest step goes, which leaves 50.
TEST_F(Undo, TheFiftyFirstEventDropsTheFirstAndKeepsAGroupWhole)
{
    shape("A");
    shape("B");
    shape("C");
    moveTo("A", 1);                              // event 1
    theUndoCtrl.Record(UndoGroupStart, nullptr); // event 2
    moveTo("B", 2);
    moveTo("C", 2);
    theUndoCtrl.Record(UndoGroupEnd, nullptr);
    for (int i = 3; i <= 51; ++i)
        moveTo("A", i);

    EXPECT_EQ(theUndoCtrl.GetStepCount(), 50);
    // The group takes 4 records, two moves and two markers, and the loop 49, together 53.
    EXPECT_EQ(theUndoCtrl.GetCount(), 53);
    EXPECT_EQ(theUndoCtrl.GetRecord(0).kind, UndoGroupStart);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(theUndoCtrl.Undo(nullptr)) << i;
    EXPECT_FALSE(theUndoCtrl.Undo(nullptr));
    // Back to the state after the first event.
    EXPECT_EQ(leftOf("A"), 1);
    EXPECT_EQ(leftOf("B"), 0);
    EXPECT_EQ(leftOf("C"), 0);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(theUndoCtrl.Redo(nullptr)) << i;
    EXPECT_FALSE(theUndoCtrl.Redo(nullptr));
    EXPECT_EQ(leftOf("A"), 51);
    EXPECT_EQ(leftOf("B"), 2);
    EXPECT_EQ(names(), QStringList({"A", "B", "C"}));
}

TEST_F(Undo, TheLimitDropsWholeGroupsOnly)
{
    // With two steps allowed, the group and the move to 10 fit. The move to 11 makes a third step,
    // so the group is dropped.
    preferences.levels = 2;
    shape("A");
    shape("B");
    theUndoCtrl.Record(UndoGroupStart, nullptr);
    // A gets 1, 3 and 5, B gets 2 and 4: five records, seven with the markers.
    for (int i = 1; i <= 5; ++i)
        moveTo(i % 2 ? "A" : "B", i);
    theUndoCtrl.Record(UndoGroupEnd, nullptr);
    // A group longer than the limit is still one step.
    EXPECT_EQ(theUndoCtrl.GetCount(), 7);
    moveTo("A", 10);
    EXPECT_EQ(theUndoCtrl.GetCount(), 8);
    moveTo("A", 11); // the group goes, all of it
    EXPECT_EQ(theUndoCtrl.GetCount(), 2);
    EXPECT_EQ(theUndoCtrl.GetRecord(0).kind, UndoModified);
    EXPECT_TRUE(theUndoCtrl.Undo(nullptr));
    EXPECT_TRUE(theUndoCtrl.Undo(nullptr));
    EXPECT_FALSE(theUndoCtrl.Undo(nullptr));
    // The undos lead from 11 to 10 and then to 5, the group's last value for A, which can no
    // longer be undone.
    EXPECT_EQ(leftOf("A"), 5);
}

TEST_F(Undo, UndoLevelsZeroRecordsNothing)
{
    CTestShape* a = shape("A");
    theUndoCtrl.Record(UndoModified, a);
    // The step recorded above is gone as well by the end: with no levels the history is emptied,
    // not merely closed to new records.
    preferences.levels = 0;
    theUndoCtrl.Record(UndoAdded, a);
    theUndoCtrl.Record(UndoGroupStart, nullptr);
    theUndoCtrl.Record(UndoModified, a);
    theUndoCtrl.Record(UndoGroupEnd, nullptr);
    EXPECT_EQ(theUndoCtrl.GetCount(), 0);
    EXPECT_FALSE(theUndoCtrl.CanUndo());
    EXPECT_FALSE(theUndoCtrl.Undo(nullptr));
    EXPECT_FALSE(theUndoCtrl.Redo(nullptr));
}

TEST_F(Undo, ADeletedPictureComesBackFromItsFileAndLeavesWithoutItsBitmap)
{
    RegisterModelElementClasses();
    QTemporaryDir dir;
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = dir.filePath(QStringLiteral("p.png"));
    ASSERT_TRUE(image.save(path));
    auto* picture = static_cast<CImage*>(theElementList.Append(std::make_unique<CImage>()));
    picture->Name = QStringLiteral("Picture1");
    ASSERT_TRUE(picture->LoadFile(nullptr, path));
    picture->PlaceAt(nullptr, 0, 0);

    // The temporary folder and its file must outlive the undo below, since the record keeps no
    // pixels to restore from.
    deleteRecorded(picture);
    const int record = theUndoCtrl.GetCount() - 1;
    // Fetches the saved copy afresh at each call, because undo and redo may exchange what the
    // record holds. It gives null if nothing is saved or the copy is no CImage.
    const auto kept = [record] {
        return dynamic_cast<const CImage*>(theUndoCtrl.GetRecord(record).saved.get());
    };
    ASSERT_NE(kept(), nullptr);
    EXPECT_FALSE(kept()->HasBitmap());

    ASSERT_TRUE(theUndoCtrl.Undo(nullptr));
    const auto* back = dynamic_cast<const CImage*>(theElementList.FindElement("Picture1"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Bitmap.size(), QSize(40, 20));

    ASSERT_TRUE(theUndoCtrl.Redo(nullptr));
    EXPECT_TRUE(theElementList.IsEmpty());
    ASSERT_NE(kept(), nullptr);
    EXPECT_FALSE(kept()->HasBitmap());
}

TEST_F(Undo, DeleteTwoUndoTwiceRedoTwiceUndoTwice)
{
    CTestShape* a = shape("A", {0, 0, 10, 10}, SourceKeyboard);
    CTestShape* b = shape("B", {20, 0, 30, 10}, SourceKeyboard);
    ASSERT_TRUE(theDataNodeMap.Rebuild());
    deleteRecorded(a);
    deleteRecorded(b);
    EXPECT_TRUE(theElementList.IsEmpty());

    EXPECT_TRUE(theUndoCtrl.Undo(nullptr));
    EXPECT_TRUE(theUndoCtrl.Undo(nullptr));
    // The undos put copies in the list, so redo must find and delete these rather than the first
    // objects, which are freed.
    EXPECT_TRUE(theUndoCtrl.Redo(nullptr));
    EXPECT_TRUE(theUndoCtrl.Redo(nullptr));
    EXPECT_TRUE(theElementList.IsEmpty());
    EXPECT_EQ(theDataNodeMap.GetCount(), 0);
    EXPECT_TRUE(theUndoCtrl.Undo(nullptr));
    EXPECT_TRUE(theUndoCtrl.Undo(nullptr));

    QStringList back = names();
    back.sort();
    EXPECT_EQ(back, QStringList({"A", "B"}));
    EXPECT_EQ(leftOf("B"), 20);
    // Each is in the graph once, as the live element.
    EXPECT_EQ(theDataNodeMap.GetCount(), 2);
    for (const auto& node : theDataNodeMap.Nodes())
        EXPECT_TRUE(theElementList.Contains(node->Element()));
    EXPECT_FALSE(theUndoCtrl.CanUndo());
}

TEST_F(Undo, AnAlignmentOfFiveIsOneStep)
{
    const QStringList five{"A", "B", "C", "D", "E"};
    // Left edges at 0, 10, 20, 30 and 40. A is at 0 already, but its move is recorded like the
    // others.
    for (int i = 0; i < 5; ++i)
        shape(five[i], {10 * i, 0, 10 * i + 5, 5});
    theUndoCtrl.Record(UndoGroupStart, nullptr);
    for (const QString& n : five)
        moveTo(n, 0);
    theUndoCtrl.Record(UndoGroupEnd, nullptr);

    EXPECT_TRUE(theUndoCtrl.Undo(nullptr));
    EXPECT_FALSE(theUndoCtrl.CanUndo());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(leftOf(five[i]), 10 * i);
    EXPECT_TRUE(theUndoCtrl.Redo(nullptr));
    EXPECT_FALSE(theUndoCtrl.CanRedo());
    for (const QString& n : five)
        EXPECT_EQ(leftOf(n), 0);
    EXPECT_EQ(names(), five); // swapped in place
}

TEST_F(Undo, RotatingTheLabelIsOneStep)
{
    shape("A", {0, 0, 100, 20});
    shape("B", {50, 50, 60, 100});
    FakePaper paper;
    ServiceScope<PaperService, services::setPaper> paperScope(&paper);
    // No record is made here: RotateLabel itself has to group the changes of both shapes, hence
    // the single step.
    theElementList.RotateLabel(nullptr);
    EXPECT_EQ(theUndoCtrl.GetStepCount(), 1);
    EXPECT_NE(live("A")->Area, Rect(0, 0, 100, 20));

    EXPECT_TRUE(theUndoCtrl.Undo(nullptr));
    EXPECT_EQ(live("A")->Area, Rect(0, 0, 100, 20));
    EXPECT_EQ(live("B")->Area, Rect(50, 50, 60, 100));
    EXPECT_EQ(live("A")->State, 0); // restored elements come back unselected
}

// A setting outside the elements, recorded in a group with the elements it
// changed, goes back and comes again with them as one step, and a new step
// after an undo drops it with the rest of the redo part.
TEST_F(Undo, ASettingInAGroupIsUndoneAndRedoneWithItsElements)
{
    shape("A", {0, 0, 100, 20});
    moveTo("A", 5); // a step before
    int setting = 1;
    QList<bool> calls;
    theUndoCtrl.Record(UndoGroupStart, nullptr);
    moveTo("A", 10);
    setting = 2;
    // The callback is stored, not run at once: the setting is already 2 here, and calls stays
    // empty until the undo passes true and the redo false. It captures by reference, so both
    // variables must live as long as it can be called.
    theUndoCtrl.RecordSetting([&](bool undo) {
        calls << undo;
        setting = undo ? 1 : 2;
    });
    theUndoCtrl.Record(UndoGroupEnd, nullptr);
    EXPECT_EQ(theUndoCtrl.GetStepCount(), 2);

    ASSERT_TRUE(theUndoCtrl.Undo(nullptr));
    EXPECT_EQ(setting, 1);
    EXPECT_EQ(leftOf("A"), 5);
    EXPECT_EQ(theUndoCtrl.GetCurrent(), 0); // the step before stays
    ASSERT_TRUE(theUndoCtrl.Redo(nullptr));
    EXPECT_EQ(setting, 2);
    EXPECT_EQ(leftOf("A"), 10);
    EXPECT_EQ(calls, QList<bool>({true, false}));

    ASSERT_TRUE(theUndoCtrl.Undo(nullptr));
    // A is back at 5, so the history now holds the moves to 5 and to 7; the group with the setting
    // is dropped.
    moveTo("A", 7);
    EXPECT_FALSE(theUndoCtrl.CanRedo());
    EXPECT_EQ(theUndoCtrl.GetStepCount(), 2);
}

TEST_F(Undo, AddedElementsLeaveAndReturnWithTheirLinks)
{
    CTestShape* a = shape("A", {}, SourceKeyboard);
    theDataNodeMap.AddElement(a, true);
    theUndoCtrl.Record(UndoAdded, a);
    CTestShape* b = shape("B", {}, SourceElement, "A");
    theDataNodeMap.AddElement(b, true);
    theUndoCtrl.Record(UndoAdded, b);

    EXPECT_TRUE(theUndoCtrl.Undo(nullptr));
    EXPECT_EQ(names(), QStringList({"A"}));
    EXPECT_TRUE(theDataNodeMap.FindNode(a)->Dependants().empty());
    EXPECT_TRUE(theUndoCtrl.Undo(nullptr));
    EXPECT_TRUE(theElementList.IsEmpty());
    EXPECT_EQ(theDataNodeMap.GetCount(), 0);

    // A returns before B, so the source exists by the time B's link to it is made again.
    EXPECT_TRUE(theUndoCtrl.Redo(nullptr));
    EXPECT_TRUE(theUndoCtrl.Redo(nullptr));
    EXPECT_EQ(names(), QStringList({"A", "B"}));
    EXPECT_EQ(live("A"), a); // the same elements come back
    // Searching by the old pointer works because the history kept the removed element itself, not
    // a copy.
    const CDataNode* node = theDataNodeMap.FindNode(b);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->Sources().size(), 1u);
    EXPECT_EQ(node->Sources()[0]->Element(), a);
}

TEST_F(Undo, ASwapKeepsTheGraphInStep)
{
    CTestShape* a = shape("A", {}, SourceKeyboard);
    CTestShape* b = shape("B", {}, SourceElement, "A");
    ASSERT_TRUE(theDataNodeMap.Rebuild());
    theUndoCtrl.Record(UndoModified, a);
    a->Name = "Alpha";
    // The old name is passed because the element already has the new one. B refers to A by name
    // and must follow the rename.
    theDataNodeMap.UpdateElement(a, "A");
    ASSERT_EQ(b->SourceName, "Alpha");

    EXPECT_TRUE(theUndoCtrl.Undo(nullptr));
    // The undo puts the saved copy in place of the element, and the graph has to follow: the node
    // names the copy, the key for Alpha is gone, and B, which has no record of its own, refers to
    // A again.
    CElement* copy = live("A");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, a);
    EXPECT_EQ(live("Alpha"), nullptr);
    ASSERT_NE(theDataNodeMap.Lookup("A"), nullptr);
    EXPECT_EQ(theDataNodeMap.Lookup("A")->Element(), copy);
    EXPECT_EQ(theDataNodeMap.Lookup("ALPHA"), nullptr);
    EXPECT_EQ(b->SourceName, "A");
    EXPECT_EQ(theDataNodeMap.FindNode(b)->Sources()[0]->Element(), copy);

    EXPECT_TRUE(theUndoCtrl.Redo(nullptr));
    EXPECT_EQ(live("Alpha"), a); // the first element is back in place
    EXPECT_EQ(theDataNodeMap.Lookup("ALPHA")->Element(), a);
    EXPECT_EQ(b->SourceName, "Alpha");
    theDataNodeMap.PropagateElement(a);
}

TEST_F(Undo, RecordsFollowACopyPutBack)
{
    CTestShape* a = shape("A");
    moveTo("A", 5);
    deleteRecorded(a);
    EXPECT_TRUE(theUndoCtrl.Undo(nullptr)); // the delete: a copy comes back
    EXPECT_EQ(leftOf("A"), 5);
    EXPECT_TRUE(theUndoCtrl.Undo(nullptr)); // the move acts on the copy
    // The first object is freed, so the record of the move has to reach the copy through its id,
    // not through an address.
    EXPECT_EQ(leftOf("A"), 0);
    EXPECT_EQ(theElementList.GetCount(), 1);
    EXPECT_TRUE(theUndoCtrl.Redo(nullptr));
    EXPECT_TRUE(theUndoCtrl.Redo(nullptr));
    EXPECT_TRUE(theElementList.IsEmpty());
}

TEST_F(Undo, AnElementGoneWithoutARecordIsNeverMistakenForAnother)
{
    CTestShape* a = shape("A");
    theUndoCtrl.Record(UndoAdded, a);
    theElementList.DeleteElement(a); // gone behind the history's back
    // A new element, quite possibly at the address just freed.
    CTestShape* b = shape("B");
    // Undo returns true and uses up the record although its element is gone. Records refer to
    // elements by id, so B is left alone even at the same address.
    EXPECT_TRUE(theUndoCtrl.Undo(nullptr));
    EXPECT_EQ(names(), QStringList({"B"}));
    EXPECT_TRUE(theElementList.Contains(b));
    EXPECT_TRUE(theUndoCtrl.Redo(nullptr));
    EXPECT_EQ(names(), QStringList({"B"}));
}

TEST_F(Undo, ANewEventDropsTheRedoPart)
{
    shape("A");
    moveTo("A", 1);
    moveTo("A", 2);
    moveTo("A", 3);
    EXPECT_TRUE(theUndoCtrl.Undo(nullptr));
    EXPECT_TRUE(theUndoCtrl.Undo(nullptr));
    EXPECT_TRUE(theUndoCtrl.CanRedo());
    moveTo("A", 9);
    EXPECT_FALSE(theUndoCtrl.CanRedo());
    EXPECT_EQ(theUndoCtrl.GetCount(), 2);
    EXPECT_EQ(theUndoCtrl.GetCurrent(), 1);
    theUndoCtrl.Clear();
    EXPECT_EQ(theUndoCtrl.GetCount(), 0);
    EXPECT_EQ(theUndoCtrl.GetCurrent(), -1);
}

TEST_F(Undo, AChangeToACellIsAChangeToItsTable)
{
    auto owned = std::make_unique<CTestTable>();
    owned->Name = "Grid";
    CTestShape* cell = owned->addCell(std::make_unique<CTestShape>());
    cell->Area = {0, 0, 10, 10};
    CElement* table = theElementList.Append(std::move(owned));
    ASSERT_EQ(theElementList.GetCount(), 2);

    // The record is filed under the table, because a cell is owned by its table and saved within
    // it.
    theUndoCtrl.Record(UndoModified, cell);
    ASSERT_EQ(theUndoCtrl.GetCount(), 1);
    EXPECT_EQ(theUndoCtrl.GetRecord(0).element, table->Id());
    cell->Area = {5, 5, 20, 20};
    theUndoCtrl.Record(UndoDeleted, cell); // cells leave only with their table
    EXPECT_EQ(theUndoCtrl.GetCount(), 1);

    // The whole table is swapped for its copy, so the cell pointer above is no longer the listed
    // one. The list has to hold the copy's cell right after the copy.
    EXPECT_TRUE(theUndoCtrl.Undo(nullptr));
    ASSERT_EQ(theElementList.GetCount(), 2);
    auto* back = dynamic_cast<CTestTable*>(theElementList.GetAt(0));
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back, table);
    EXPECT_EQ(back->cells[0]->Area, Rect(0, 0, 10, 10));
    EXPECT_EQ(theElementList.GetAt(1), back->cells[0].get());
}

TEST_F(Undo, GroupMarkersComeInPairsOrNotAtAll)
{
    // A start marker does not count until something is recorded inside the group, and a change
    // without an element is ignored, so nothing of these four calls remains.
    theUndoCtrl.Record(UndoGroupStart, nullptr);
    theUndoCtrl.Record(UndoGroupEnd, nullptr); // an empty group is no step
    theUndoCtrl.Record(UndoGroupEnd, nullptr); // nothing to close
    theUndoCtrl.Record(UndoModified, nullptr);
    EXPECT_EQ(theUndoCtrl.GetCount(), 0);
    EXPECT_FALSE(theUndoCtrl.CanUndo());
}

TEST_F(Undo, AnEmptyGroupOrAStrayEndKeepsTheRedoPart)
{
    shape("A");
    moveTo("A", 1);
    moveTo("A", 2);
    ASSERT_TRUE(theUndoCtrl.Undo(nullptr));
    ASSERT_TRUE(theUndoCtrl.CanRedo());
    // Two records: the move to 1 in force, the move to 2 waiting for redo.
    const int count = theUndoCtrl.GetCount();
    // Neither records anything, so neither may cost the redo step.
    theUndoCtrl.Record(UndoGroupStart, nullptr);
    theUndoCtrl.Record(UndoGroupEnd, nullptr);
    EXPECT_TRUE(theUndoCtrl.CanRedo());
    theUndoCtrl.Record(UndoGroupEnd, nullptr);
    EXPECT_TRUE(theUndoCtrl.CanRedo());
    EXPECT_EQ(theUndoCtrl.GetCount(), count);
    ASSERT_TRUE(theUndoCtrl.Redo(nullptr));
    EXPECT_EQ(leftOf("A"), 2);

    // A group with a record in it is one step and drops the redo part.
    ASSERT_TRUE(theUndoCtrl.Undo(nullptr));
    theUndoCtrl.Record(UndoGroupStart, nullptr);
    moveTo("A", 7);
    theUndoCtrl.Record(UndoGroupEnd, nullptr);
    EXPECT_FALSE(theUndoCtrl.CanRedo());
    // The current record of a closed group is its end marker. Undo goes from there back to the
    // start marker, which returns A from 7 to 1.
    EXPECT_EQ(theUndoCtrl.GetRecord(theUndoCtrl.GetCurrent()).kind, UndoGroupEnd);
    ASSERT_TRUE(theUndoCtrl.Undo(nullptr));
    EXPECT_EQ(leftOf("A"), 1);
}

// New elements' names and the elements found by name are exactly those of
// asking every element in turn, through additions of mixed kinds, gaps in the
// numbering, renames, deletions and the undo and redo of each.
TEST_F(Undo, NamesAndLookUpsFollowEveryChangeAndItsUndo)
{
    const QString types[] = {QStringLiteral("Box"), QStringLiteral("Line"), QStringLiteral("Text")};
    // Chosen to collide: BOX2, line1 and box1 match generated names but for case, Text03 is not
    // Text3 and leaves that number free, Gap9 belongs to none of the types, and the last name is
    // empty.
    const QString renames[] = {QStringLiteral("BOX2"),   QStringLiteral("line1"),
                               QStringLiteral("Text03"), QStringLiteral("Gap9"),
                               QStringLiteral("box1"),   QStringLiteral("")};
    // The reference for FindElement: of several elements with the same name, the first in the list
    // wins.
    const auto scanFind = [](const QString& name) -> CElement* {
        for (CElement* e : theElementList)
            if (e->Name.compare(name, Qt::CaseInsensitive) == 0)
                return e;
        return nullptr;
    };
    // The reference for numbering: the lowest n from 1 that no other element has, so with Box1 and
    // Box3 taken it is 2. The loop ends because the list is finite.
    const auto firstFree = [](const QString& type, const CElement* self) {
        for (int n = 1;; ++n) {
            bool taken = false;
            for (const CElement* o : theElementList)
                taken = taken || (o != self && o->Name.compare(type + QString::number(n),
                                                               Qt::CaseInsensitive) == 0);
            if (!taken)
                return n;
        }
    };
    QStringList probes(std::begin(renames), std::end(renames));
    for (const QString& type : types)
        for (int n = 1; n <= 6; ++n)
            probes << type + QString::number(n);
    // A fixed seed repeats the same sequence in each run, so the step number in a failure message
    // leads back to the same state.
    quint32 seed = 11;
    const auto next = [&seed](quint32 below) {
        // The high half is used because the low bits of such a generator repeat after short
        // periods.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    // The list must not be empty here, since next(0) would divide by zero.
    const auto any = [&] {
        return theElementList.GetAt(int(next(quint32(theElementList.GetCount()))));
    };
    for (int step = 0; step < 600; ++step) {
        const quint32 op = next(10);
        // Of ten values four add, two rename, one deletes, two undo and one redoes. An empty list
        // forces an addition, so any() has something to choose from.
        if (op < 4 || theElementList.IsEmpty()) {
            CTestShape* e = shape(QString());
            e->typeName = types[next(3)];
            const int expected = firstFree(e->typeName, e);
            e->MakeUniqueName();
            ASSERT_EQ(e->Name, e->typeName + QString::number(expected)) << "step " << step;
            theUndoCtrl.Record(UndoAdded, e);
        } else if (op < 6) {
            CElement* e = any();
            theUndoCtrl.Record(UndoModified, e);
            // Set directly, with no call to tell the list, so FindElement has to notice a name
            // that changed behind it.
            e->Name = renames[next(6)];
        } else if (op < 7) {
            deleteRecorded(any());
        } else if (op < 9) {
            theUndoCtrl.Undo(nullptr);
        } else {
            theUndoCtrl.Redo(nullptr);
        }
        for (const QString& p : probes)
            ASSERT_EQ(theElementList.FindElement(p), scanFind(p))
                << "step " << step << " name " << p.toStdString();
        for (const QString& type : types)
            ASSERT_EQ(theElementList.FirstFreeNumber(type, nullptr),
                      quint64(firstFree(type, nullptr)))
                << "step " << step << " type " << type.toStdString();
    }
}
