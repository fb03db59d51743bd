// The layout commands of the selection, the symbology change and the view's
// label, database and export commands.
#include "tools_fixture.h"

#include "database/database_link.h"
#include "database/store_dialogs.h"
#include "document/open_label.h"
#include "document/sign_data.h"
#include "model/database_service.h"
#include "model/element_hooks.h"
#include "model/globals.h"
#include "support/message_capture.h"
#include "variables/price_format.h"
#include "variables/variable.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

// A rectangle element whose bounds are exactly its area, standing in for a
// picture (which may keep its aspect). It takes the picture's class name, so
// undo copies it as the picture kind.
class StandInPicture : public CElement
{
public:
    // Area is what the tests set and read back. Bounds is derived from it in CalcBounds, so code
    // that writes Area directly has to update the bounds afterwards.
    platform::Rect Area;
    bool keep = false;
    QByteArray className() const override { return QByteArrayLiteral("CImage"); }
    int GetType() const override { return TypePicture; }
    void CalcBounds(LabelWindow*) override { Bounds = Area; }
    // Takes the whole tracked rectangle as it stands, without rounding or limits, so a command's
    // arithmetic can be read exactly from Area. Bounds is not touched here and follows at the next
    // CalcBounds.
    void ApplyTracking(LabelWindow*) override { Area = TrackRect; }
    bool KeepsAspectRatio() const override { return keep; }
};

// A barcode of symbology Code: 200 x 100 from its origin, turned by its
// orientation.
template <int Code> class StandInBarcode : public CElement, public BarcodeElementServices
{
public:
    QPoint Origin;
    // The class name depends on Code, so every instantiation is a class of its own to the element
    // factory, and a test can tell by GetRuntimeClass which symbology it holds.
    QByteArray className() const override { return SymbologyClassName(Code); }
    int GetType() const override { return TypeBarcode; }
    int SymbologyId() const override { return Code; }
    const tagBARCODESTYLE* Style() const override { return nullptr; }
    void RebuildAndRedraw(LabelWindow* window) override { UpdateBounds(window); }
    bool GetOrigin(QPoint& origin) const override
    {
        origin = Origin;
        return true;
    }
    // Recomputes the bounds as well, and these depend on Orientation. Set the orientation first,
    // as addBarcode does, or the bounds are those of the unturned barcode.
    void PlaceAt(LabelWindow* window, int x, int y) override
    {
        Origin = {x, y};
        UpdateBounds(window);
    }
    void CalcBounds(LabelWindow*) override
    {
        // A quarter turn either way swaps the sides, while the origin stays the top left corner.
        // With the origin at (100, 50), orientation 90 gives {100, 50, 200, 250} and orientation 0
        // gives {100, 50, 300, 150}.
        const bool turned = Orientation == 90 || Orientation == 270;
        Bounds = {Origin.x(), Origin.y(), Origin.x() + (turned ? 100 : 200),
                  Origin.y() + (turned ? 200 : 100)};
    }
};

// A GS1 data variable with a script name of its own.
class StandInGS1Data : public CVariable
{
public:
    int GetKind() const override { return kindUccEanData; }
    // A fixed text that differs from the name the variable is created with, so a test can see
    // which of the two ends up in the barcode's SourceName.
    QString GetScriptName() const override { return QStringLiteral("GS1_1"); }
};

// The connection wizard: finishes or is cancelled as told.
class FakeWizard : public DatabaseLinkServices
{
public:
    // The answer of the next run. False plays a user who cancels, and the link then keeps whatever
    // type it came in with.
    bool finish = true;
    int runs = 0;
    bool CanConnect() const override { return true; }
    bool RunConnectionWizard(CDatabaseLink& link, QWidget*) override
    {
        ++runs;
        // Only a finished run marks the link as connected. No real source is opened; the type
        // alone is what these tests go by.
        if (finish)
            link.LinkType = LINK_DATA_SOURCE;
        return finish;
    }
};

// The new link's fields.
class FakeFields : public DatabaseService
{
public:
    // The columns the pretended source has. The lookup is exact, including case.
    QStringList fields;
    bool HasColumn(const QString& name) const override { return fields.contains(name); }
};

class LayoutTest : public ToolsTest
{
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        pictures = scopedElementClass<StandInPicture>("CImage");
        // Beep is shared by all selections and this function holds the fixture's address, so
        // TearDown has to put the ordinary beep back before the fixture goes.
        CSelection::Beep = [this] { ++beeps; };
    }
    void TearDown() override
    {
        CSelection::Beep = [] { QApplication::beep(); };
        ToolsTest::TearDown();
    }

    // Area is set before UpdateBounds because the bounds are taken from it. The list owns the
    // element once it is appended, so the returned pointer is no use after DeleteAll, and tests
    // that undo fetch the element from the list again.
    static StandInPicture* addPicture(const platform::Rect& r, bool keep = false)
    {
        auto p = std::make_unique<StandInPicture>();
        p->Area = r;
        p->keep = keep;
        p->UpdateBounds(nullptr);
        CElement* e = theElementList.Append(std::move(p));
        e->MakeUniqueName();
        return static_cast<StandInPicture*>(e);
    }
    // Selects the elements in order; the last is primary.
    void select(std::initializer_list<CElement*> elements)
    {
        // Adds to what is already selected. A test that runs several rounds has to empty the
        // selection itself first.
        for (CElement* e : elements)
            v().Selection().Select(&v(), e);
    }
    bool enabled(int id) const { return view->GetCommandState(id).enabled; }

    std::unique_ptr<ScopedElementClass> pictures;
    int beeps = 0;
};

} // namespace

// Runs the six align commands on the same pair. The other element keeps its size of 40 x 20 and
// moves along one axis only, and the primary must not move at all.
TEST_F(LayoutTest, AlignMovesTheOthersToThePrimarysEdge)
{
    struct Case
    {
        int id;
        platform::Rect second; // the other element afterwards
    };
    // The primary is {100, 100, 200, 160}; the other starts at {20, 30, 60, 50}.
    const Case cases[] = {
        {IdAlignLeft, {100, 30, 140, 50}},       {IdAlignRight, {160, 30, 200, 50}},
        {IdAlignTop, {20, 100, 60, 120}},        {IdAlignBottom, {20, 140, 60, 160}},
        {IdAlignVertCentre, {130, 30, 170, 50}}, {IdAlignHorzCentre, {20, 120, 60, 140}},
    };
    // The centre commands are named after the line they align to, so the vertical centre moves
    // sideways. The primary's middle is x = 150, and a width of 40 gives 130 to 170. Its middle
    // height is y = 130, and a height of 20 gives 120 to 140.
    for (const Case& c : cases) {
        theElementList.DeleteAll();
        // The selection is emptied along with the list, so nothing from the previous round counts
        // among this round's two elements.
        v().Selection().RemoveAll();
        StandInPicture* other = addPicture({20, 30, 60, 50});
        StandInPicture* primary = addPicture({100, 100, 200, 160});
        select({other, primary});
        EXPECT_TRUE(view->OnCommand(c.id));
        EXPECT_EQ(other->Area, c.second) << c.id;
        EXPECT_EQ(primary->Area, platform::Rect(100, 100, 200, 160)) << c.id;
    }
}

TEST_F(LayoutTest, AlignLeftOfThreeIsOneUndoStep)
{
    StandInPicture* a = addPicture({10, 10, 50, 30});
    StandInPicture* b = addPicture({70, 40, 90, 60});
    StandInPicture* primary = addPicture({40, 80, 60, 100});
    select({a, b, primary});
    ASSERT_TRUE(view->OnCommand(IdAlignLeft));
    EXPECT_EQ(a->Area.left, 40);
    EXPECT_EQ(b->Area.left, 40);
    EXPECT_EQ(primary->Area.left, 40);
    // Two elements moved, yet the label reports a single change, matching the single undo step
    // below.
    EXPECT_EQ(modified->count(), 1);
    ASSERT_TRUE(view->OnCommand(IdEditUndo));
    // Undo may have put copies in the list, so the edges are read from there and not through a, b
    // and primary. The expected order is the order of adding, which also shows that undo leaves
    // the stacking order alone.
    QStringList lefts;
    for (const CElement* e : theElementList)
        lefts << QString::number(static_cast<const StandInPicture*>(e)->Area.left);
    EXPECT_EQ(lefts, QStringList({"10", "70", "40"}));
}

// Tries every selection size from none to three against each command's minimum, so both sides of
// every limit are covered: aligning is off with one element and on with two, spacing is off with
// two and on with three.
TEST_F(LayoutTest, CommandsNeedEnoughElements)
{
    struct Case
    {
        int id;
        int least;
    };
    const Case cases[] = {{IdAlignLeft, 2},       {IdAlignVertCentre, 2}, {IdCentreHorizontal, 1},
                          {IdCentreVertical, 1},  {IdSameWidth, 2},       {IdSameSize, 2},
                          {IdSpaceHorizontal, 3}, {IdSpaceVertical, 3}};
    std::vector<CElement*> all;
    for (int i = 0; i < 3; ++i)
        all.push_back(addPicture({10 * i, 10 * i, 10 * i + 5, 10 * i + 5}));
    for (int count = 0; count <= 3; ++count) {
        // The elements stay in the list between rounds; only the selection is built up again, from
        // the first element on.
        v().Selection().Clear(&v());
        for (int i = 0; i < count; ++i)
            v().Selection().Select(&v(), all[size_t(i)]);
        for (const Case& c : cases)
            EXPECT_EQ(enabled(c.id), count >= c.least) << c.id << " with " << count;
    }
}

TEST_F(LayoutTest, CentreHorizontalCentresEachOnTheLabel)
{
    // The label is 500 wide.
    StandInPicture* a = addPicture({10, 10, 50, 30});
    StandInPicture* b = addPicture({60, 10, 120, 30});
    select({a, b});
    ASSERT_TRUE(view->OnCommand(IdCentreHorizontal));
    // Each element is centred by its own width, not the two as a group: (500 - 40) / 2 = 230 and
    // (500 - 60) / 2 = 220. They may overlap afterwards, and the tops stay where they were.
    EXPECT_EQ(a->Area, platform::Rect(230, 10, 270, 30));
    EXPECT_EQ(b->Area, platform::Rect(220, 10, 280, 30));
}

TEST_F(LayoutTest, SpaceHorizontalSpacesTheLeftEdges)
{
    // Selected out of order: the sort goes by the left edges.
    StandInPicture* last = addPicture({31, 0, 41, 10});
    StandInPicture* first = addPicture({0, 20, 5, 30});
    StandInPicture* middle = addPicture({10, 40, 30, 50});
    select({last, first, middle});
    ASSERT_TRUE(view->OnCommand(IdSpaceHorizontal));
    // The outermost left edges, 0 and 31, stay put and only the one between them moves. It is the
    // edges that are spread, not the gaps: equal gaps would be (41 - 35) / 2 = 3 wide and put the
    // middle element at 8 instead of 16.
    EXPECT_EQ(first->Area.left, 0);
    EXPECT_EQ(middle->Area.left, 16); // step trunc(31 / 2 + 0.5)
    EXPECT_EQ(last->Area.left, 31);
    EXPECT_EQ(middle->Area.top, 40);
    EXPECT_EQ(beeps, 0);
}

// With all left edges at 20 there is no distance to share out. The differing right edges do not
// help, since spacing goes by the left ones.
TEST_F(LayoutTest, SpaceOnOneEdgeBeepsAndChangesNothing)
{
    StandInPicture* a = addPicture({20, 0, 30, 10});
    StandInPicture* b = addPicture({20, 20, 40, 30});
    StandInPicture* c = addPicture({20, 40, 25, 50});
    select({a, b, c});
    // Counted before the command, so the comparison shows that the refusal leaves no empty undo
    // step behind. The command still returns true, because it was handled.
    const int records = theUndoCtrl.GetCount();
    ASSERT_TRUE(view->OnCommand(IdSpaceHorizontal));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(modified->count(), 0);
    EXPECT_EQ(theUndoCtrl.GetCount(), records);
    EXPECT_EQ(b->Area, platform::Rect(20, 20, 40, 30));
}

TEST_F(LayoutTest, SizeWidthFollowsTheAspectOfElementsThatKeepIt)
{
    struct Case
    {
        int primaryWidth;
        platform::Rect expected;
    };
    // Shrinking rounds as growing does: 100 x 50, not 102 x 51.
    const Case cases[] = {{300, {0, 0, 300, 150}}, {100, {0, 0, 100, 50}}, {150, {0, 0, 150, 75}}};
    for (const Case& c : cases) {
        theElementList.DeleteAll();
        v().Selection().RemoveAll();
        // This one keeps its aspect of 2 to 1, so its height has to follow the new width. The
        // primary does not keep its own and serves only as the measure; its height of 20 must have
        // no influence.
        StandInPicture* kept = addPicture({0, 0, 200, 100}, true);
        StandInPicture* primary = addPicture({300, 300, 300 + c.primaryWidth, 320});
        select({kept, primary});
        ASSERT_TRUE(view->OnCommand(IdSameWidth));
        EXPECT_EQ(kept->Area, c.expected) << c.primaryWidth;
    }
}

// Mixes an element defined by two end points with one defined by a rectangle, to show that both
// kinds take the primary's width of 300 in the same command and come back with the same undo.
TEST_F(LayoutTest, SizeWidthOnALineChangesOnlyTheWidthAndUndoesAsOne)
{
    CLine* line = addLine(100, 100, 200, 100);
    StandInPicture* other = addPicture({0, 200, 50, 240});
    StandInPicture* primary = addPicture({300, 300, 600, 320});
    select({line, other, primary});
    // Kept for comparing heights, because the bounds of a line need not be as flat as the line
    // itself. The test therefore asks for an unchanged height and not for a particular number.
    const platform::Rect lineBefore = line->Bounds;
    ASSERT_TRUE(view->OnCommand(IdSameWidth));
    // A horizontal line's own rectangle spans its end points.
    EXPECT_EQ(line->Start, QPoint(100, 100));
    // The start point stays and the end moves to 100 + 300 = 400. Both ends remain at y = 100, so
    // the line is still horizontal.
    EXPECT_EQ(line->End, QPoint(400, 100));
    EXPECT_EQ(line->Bounds.height(), lineBefore.height());
    EXPECT_EQ(other->Area, platform::Rect(0, 200, 300, 240));
    ASSERT_TRUE(view->OnCommand(IdEditUndo));
    // Read through the list again, at the positions in which the elements were added: 0 is the
    // line and 1 the other picture.
    EXPECT_EQ(static_cast<CLine*>(theElementList.GetAt(0))->End, QPoint(200, 100));
    EXPECT_EQ(static_cast<StandInPicture*>(theElementList.GetAt(1))->Area,
              platform::Rect(0, 200, 50, 240));
}

TEST_F(LayoutTest, SizeBothGivesThePrimarysSize)
{
    StandInPicture* other = addPicture({10, 10, 30, 20});
    StandInPicture* primary = addPicture({100, 100, 160, 140});
    select({other, primary});
    ASSERT_TRUE(view->OnCommand(IdSameSize));
    // The top left corner stays and the primary's 60 x 40 is laid off from it: 10 + 60 = 70 and 10
    // + 40 = 50.
    EXPECT_EQ(other->Area, platform::Rect(10, 10, 70, 50));
}

// ---- symbology --------------------------------------------------------------------

class SymbologyTest : public LayoutTest
{
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        // The three symbologies the tests use must be registered before an element is created by
        // class name. This holds for the barcode made in addBarcode and for the one the command
        // puts in its place.
        classes.push_back(scopedElementClass<StandInBarcode<0>>(names[0].constData()));
        classes.push_back(scopedElementClass<StandInBarcode<5>>(names[1].constData()));
        classes.push_back(scopedElementClass<StandInBarcode<28>>(names[2].constData()));
        gs1 = scopedVariableClass<StandInGS1Data>("CUccEanData", CVariable::kindUccEanData);
        // Stands in for the type dialog. A negative choice counts as Cancel, but it is still
        // written to symbology, so the command has to go by the returned value.
        CDesignView::Services().SelectBarcodeType = [this](QWidget*, int& symbology, bool&) {
            ++typeDialogs;
            symbology = chosen;
            return chosen >= 0;
        };
    }

    // A barcode of code 0 at (100, 50), turned a quarter.
    CElement* addBarcode()
    {
        // The list creates and owns the barcode. Orientation is set before PlaceAt so that the
        // bounds are worked out for the turned barcode, and selecting it last makes it the primary
        // the command works on.
        CElement* e = theElementList.CreateElement(names[0]);
        e->Name = QStringLiteral("Price_Code");
        e->Orientation = 90;
        e->PlaceAt(&v(), 100, 50);
        select({e});
        return e;
    }

    // Indexed in the same order as the registrations in SetUp: 0 is code 0, 1 is code 5 and 2 is
    // code 28.
    const QByteArray names[3] = {SymbologyClassName(0), SymbologyClassName(5),
                                 SymbologyClassName(28)};
    // Kept as members so that the registrations last for the whole test, including its TearDown,
    // and end when the fixture is destroyed.
    std::vector<std::unique_ptr<ScopedElementClass>> classes;
    std::unique_ptr<ScopedVariableClass> gs1;
    // What the dialog will answer. The default differs from the code 0 that addBarcode makes, so a
    // test that leaves it alone gets a real change.
    int chosen = 5;
    int typeDialogs = 0;
};

// A change of symbology replaces the element with one of another class, so whatever should survive
// has to be carried over. The test checks name, orientation, origin and selection, and that the
// swap counts as one change and one undo step.
TEST_F(SymbologyTest, TheNewBarcodeKeepsNamePositionAndRotationAndUndoesAsOne)
{
    addBarcode();
    ASSERT_TRUE(enabled(IdChangeSymbology));
    ASSERT_TRUE(view->OnCommand(IdChangeSymbology));
    ASSERT_EQ(theElementList.GetCount(), 1);
    CElement* made = theElementList.GetAt(0);
    ASSERT_EQ(made->GetRuntimeClass(), names[1]);
    EXPECT_EQ(made->Name, QStringLiteral("Price_Code"));
    EXPECT_EQ(made->Orientation, 90);
    QPoint origin;
    // The origin belongs to the barcode interface, which is a separate base of the element, so it
    // is reached by a cast across the two.
    ASSERT_TRUE(dynamic_cast<BarcodeElementServices*>(made)->GetOrigin(origin));
    EXPECT_EQ(origin, QPoint(100, 50));
    EXPECT_EQ(v().Selection().GetPrimary(), made);
    EXPECT_EQ(modified->count(), 1);

    ASSERT_TRUE(view->OnCommand(IdEditUndo));
    ASSERT_EQ(theElementList.GetCount(), 1);
    EXPECT_EQ(theElementList.GetAt(0)->GetRuntimeClass(), names[0]);
    EXPECT_EQ(theElementList.GetAt(0)->Name, QStringLiteral("Price_Code"));
}

TEST_F(SymbologyTest, AVariableBarcodeIsRefused)
{
    CElement* e = addBarcode();
    // A data source other than fixed text is what makes this barcode a variable one. The refusal
    // must come before the type dialog, hence the count of zero below.
    e->DataSource = SourceKeyboard;
    MessageCapture messages;
    EXPECT_TRUE(view->OnCommand(IdChangeSymbology));
    EXPECT_EQ(messages.ids(), QList<int>({63174}));
    EXPECT_EQ(typeDialogs, 0);
    EXPECT_EQ(theElementList.GetAt(0), e);
}

TEST_F(SymbologyTest, TheSameSymbologyOrCancelChangesNothing)
{
    CElement* e = addBarcode();
    // 0 is the symbology the barcode already has, and -1 is Cancel. Both must leave the very same
    // element in the list, not an equal replacement, and record nothing to undo.
    for (int choice : {0, -1}) {
        chosen = choice;
        view->OnCommand(IdChangeSymbology);
        EXPECT_EQ(theElementList.GetAt(0), e);
    }
    EXPECT_EQ(modified->count(), 0);
    EXPECT_FALSE(theUndoCtrl.CanUndo());
}

TEST_F(SymbologyTest, AFailedGS1SourceLeavesLabelAndVariablesAlone)
{
    CElement* e = addBarcode();
    chosen = 28;
    // Code 28 needs a GS1 data source, and here making one fails. The original element must still
    // be in place, with no variable and no undo step left over from the attempt.
    CDesignView::Services().NewGS1Source = [](QWidget*, CElement&, int) { return false; };
    view->OnCommand(IdChangeSymbology);
    ASSERT_EQ(theElementList.GetCount(), 1);
    EXPECT_EQ(theElementList.GetAt(0), e);
    EXPECT_EQ(theVariableList.GetCount(), 0);
    EXPECT_EQ(modified->count(), 0);
    EXPECT_FALSE(theUndoCtrl.CanUndo());
}

TEST_F(SymbologyTest, AGS1BarcodeIsFedByItsVariablesScriptName)
{
    addBarcode();
    chosen = 28;
    QString namedAfter;
    // Plays the source dialog by creating the variable itself, named after the barcode it is
    // given. The name seen here must already be the old barcode's, so the command has to carry it
    // over before it asks for the source.
    CDesignView::Services().NewGS1Source = [&](QWidget*, CElement& barcode, int ai) {
        namedAfter = barcode.Name;
        EXPECT_EQ(ai, -1);
        return theVariableList.CreateVariable(CVariable::kindUccEanData, barcode.Name) != nullptr;
    };
    ASSERT_TRUE(view->OnCommand(IdChangeSymbology));
    EXPECT_EQ(namedAfter, QStringLiteral("Price_Code"));
    CElement* made = theElementList.GetAt(0);
    EXPECT_EQ(made->GetRuntimeClass(), names[2]);
    EXPECT_EQ(made->DataSource, SourceGS1Data);
    // The variable was created as Price_Code, but the barcode must refer to it by its script name,
    // GS1_1.
    EXPECT_EQ(made->SourceName, QStringLiteral("GS1_1"));
}

// ---- label, database and export commands ------------------------------------------

class LabelCommandsTest : public ToolsTest
{
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        // Both services are plain pointers to members of this fixture, so TearDown has to withdraw
        // them. The engine is reported as present because the database commands are disabled
        // without it.
        database_services::setLink(&wizard);
        services::setDatabase(&fields);
        theDatabaseLink.JetPresent = true;
    }
    void TearDown() override
    {
        // The base is taken down first, while the fakes can still answer. Then the services are
        // withdrawn and the shared link is closed and reset, since these outlive the fixture and
        // would otherwise leak into the next test.
        ToolsTest::TearDown();
        database_services::setLink(nullptr);
        services::setDatabase(nullptr);
        theDatabaseLink.Close();
        theDatabaseLink.JetPresent = false;
    }
    bool enabled(int id) const { return view->GetCommandState(id).enabled; }
    // Makes a box fed by a database field. The link itself is left alone, so the test sets its
    // type separately.
    static CElement* addFieldBox(const QString& field)
    {
        CElement* e = addBox({10, 10, 50, 50});
        e->DataSource = SourceDatabase;
        e->SourceName = field;
        return e;
    }
    static QList<unsigned> icons(const MessageCapture& m)
    {
        QList<unsigned> out;
        // Keeps the icon bits of the style and drops those for the buttons and the default button.
        // As in Win32, a warning with Yes and No is 0x34, and 0x30 remains.
        for (const platform::Message& message : m.messages)
            out << (message.style & 0xF0);
        return out;
    }

    FakeWizard wizard;
    FakeFields fields;
};

TEST_F(LabelCommandsTest, ConnectOverALinkedSourceAsksFirst)
{
    CElement* e = addFieldBox(QStringLiteral("Price"));
    theDatabaseLink.LinkType = LINK_DATA_SOURCE;
    {
        // The block ends this capture before the next one begins. Answering No must stop the
        // command early: the wizard does not run and the box keeps its field.
        MessageCapture messages;
        messages.answerNext(platform::IDNO);
        view->OnCommand(IdDatabaseConnect);
        EXPECT_EQ(messages.ids(), QList<int>({63034}));
        EXPECT_EQ(
            messages.messages[0].style,
            unsigned(platform::MB_YESNO | platform::MB_ICONWARNING | platform::MB_DEFBUTTON2));
        EXPECT_EQ(wizard.runs, 0);
        EXPECT_EQ(e->DataSource, SourceDatabase);
        EXPECT_EQ(modified->count(), 0);
    }
    MessageCapture messages(platform::IDYES);
    view->OnCommand(IdDatabaseConnect);
    // After Yes the box falls back to keyboard input, and the wizard runs once for the new link.
    EXPECT_EQ(e->DataSource, SourceKeyboard);
    EXPECT_EQ(wizard.runs, 1);
    // Asks only that the label is reported as changed, not how many times, as unlinking and
    // connecting may each report it.
    EXPECT_GE(modified->count(), 1);
}

// The link is replaced and the elements are then checked against the new fields. If Price exists,
// the box stays linked; if only Cost does, it falls back to the keyboard. A cancelled wizard
// unlinks it too, although the field would be there, because the old link is gone by then.
TEST_F(LabelCommandsTest, ChangeDatabaseReportsHowTheLinksFared)
{
    struct Case
    {
        bool finish;
        QStringList newFields;
        int message;
        unsigned icon;
        int source; // of the element afterwards
    };
    const Case cases[] = {
        {true, {"Price"}, 63211, platform::MB_ICONINFORMATION, SourceDatabase},
        {true, {"Cost"}, 63213, platform::MB_ICONWARNING, SourceKeyboard},
        {false, {"Price"}, 63212, platform::MB_ICONWARNING, SourceKeyboard},
    };
    for (const Case& c : cases) {
        theElementList.DeleteAll();
        CElement* e = addFieldBox(QStringLiteral("Price"));
        theDatabaseLink.LinkType = LINK_DATA_SOURCE;
        ASSERT_TRUE(enabled(IdChangeDatabase));
        wizard.finish = c.finish;
        fields.fields = c.newFields;
        // Drops the signals of the previous round and of the set-up, so that the count below
        // belongs to this command alone.
        modified->clear();
        MessageCapture messages(platform::IDYES);
        view->OnCommand(IdChangeDatabase);
        // Two messages in this order: the question, answered with Yes, and then the outcome.
        EXPECT_EQ(messages.ids(), QList<int>({63210, c.message}));
        EXPECT_EQ(icons(messages), QList<unsigned>({platform::MB_ICONWARNING, c.icon}));
        EXPECT_EQ(e->DataSource, c.source) << c.message;
        EXPECT_EQ(modified->count(), 1) << c.message;
    }
    // Anything but Yes ends it before the link is touched.
    theDatabaseLink.LinkType = LINK_DATA_SOURCE;
    MessageCapture messages(platform::IDNO);
    const int runs = wizard.runs;
    view->OnCommand(IdChangeDatabase);
    EXPECT_EQ(wizard.runs, runs);
    EXPECT_EQ(theDatabaseLink.LinkType, LINK_DATA_SOURCE);
}

// A data store is let go without a question, unlike a linked source, which asks with message 63033
// first. Connect is off for as long as the store is in use.
TEST_F(LabelCommandsTest, DisconnectingADataStoreAsksNothing)
{
    addFieldBox(QStringLiteral("Price"));
    theDatabaseLink.LinkType = LINK_DATA_STORE;
    EXPECT_FALSE(enabled(IdDatabaseConnect));
    ASSERT_TRUE(enabled(IdDatabaseDisconnect));
    MessageCapture messages;
    view->OnCommand(IdDatabaseDisconnect);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(theDatabaseLink.LinkType, LINK_NONE);
    EXPECT_EQ(modified->count(), 1);
    EXPECT_FALSE(enabled(IdDatabaseDisconnect));
}

TEST_F(LabelCommandsTest, DisconnectingALinkedSourceAsksAndUnlinks)
{
    CElement* e = addFieldBox(QStringLiteral("Price"));
    theDatabaseLink.LinkType = LINK_DATA_SOURCE;
    MessageCapture messages(platform::IDYES);
    view->OnCommand(IdDatabaseDisconnect);
    EXPECT_EQ(messages.ids(), QList<int>({63033}));
    EXPECT_EQ(e->DataSource, SourceKeyboard);
    EXPECT_EQ(theDatabaseLink.LinkType, LINK_NONE);
}

TEST_F(LabelCommandsTest, DatabaseCommandsNeedTheEngine)
{
    // The link is set all the same, so the missing engine is the one thing that can disable the
    // three commands.
    theDatabaseLink.JetPresent = false;
    theDatabaseLink.LinkType = LINK_DATA_SOURCE;
    for (int id : {IdDatabaseConnect, IdDatabaseDisconnect, IdChangeDatabase})
        EXPECT_FALSE(enabled(id)) << id;
    // Without a wizard only Disconnect can act.
    theDatabaseLink.JetPresent = true;
    database_services::setLink(nullptr);
    EXPECT_FALSE(enabled(IdDatabaseConnect));
    EXPECT_FALSE(enabled(IdChangeDatabase));
    EXPECT_TRUE(enabled(IdDatabaseDisconnect));
}

// A variable of a kind, prompted at print time or not.
class StandInVariable : public CVariable
{
public:
    StandInVariable(int kind, bool prompted) : kind(kind), prompted(prompted) {}
    int GetKind() const override { return kind; }
    bool IsPromptedAtPrint() const override { return prompted; }
    int kind;
    bool prompted;
};

// A data-source link's properties dialog, answering as told.
class FakeProperties : public FakeWizard
{
public:
    bool ok = true;
    int shown = 0;
    bool ShowProperties(CDatabaseLink&, QWidget* parent) override
    {
        ++shown;
        // The command has to hand over a parent window, so that the dialog belongs to the view.
        EXPECT_NE(parent, nullptr);
        return ok;
    }
};

// Runs action on the modal dialog of type D once it is shown.
template <class D> void whenShown(std::function<void(D&)> action)
{
    // Call this before the command that opens the dialog. The timer fires once an event loop runs,
    // which is the dialog's own, while the command is still waiting. The action therefore has to
    // close the dialog, or the command does not return.
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        action(*dialog);
    });
}

TEST_F(LabelCommandsTest, DataStoreCommandsFollowTheLinkAndWhatIsAskedAtPrintTime)
{
    enum What
    {
        Nothing,
        FixedBox,
        KeyboardBox,
        OptionList,
        PromptedDateTime,
        UnpromptedDateTime,
    };
    struct Case
    {
        What label;
        int link;
        bool engine;
        bool create, properties;
    };
    // The rows follow two rules. Create needs the engine, no link yet and something asked at print
    // time: a keyboard box, an option list or a prompted date. Properties needs the engine and a
    // link of either kind, whatever the label holds.
    const Case cases[] = {
        {Nothing, LINK_NONE, true, false, false},
        {FixedBox, LINK_NONE, true, false, false},
        {KeyboardBox, LINK_NONE, true, true, false},
        {OptionList, LINK_NONE, true, true, false},
        {PromptedDateTime, LINK_NONE, true, true, false},
        {UnpromptedDateTime, LINK_NONE, true, false, false},
        {KeyboardBox, LINK_NONE, false, false, false},
        // A linked source has its data already; a store is edited through
        // Properties.
        {KeyboardBox, LINK_DATA_SOURCE, true, false, true},
        {KeyboardBox, LINK_DATA_STORE, true, false, true},
        {KeyboardBox, LINK_DATA_STORE, false, false, false},
    };
    for (const Case& c : cases) {
        theElementList.DeleteAll();
        theVariableList.DeleteAll();
        if (c.label == FixedBox || c.label == KeyboardBox)
            addBox({10, 10, 50, 50})->DataSource =
                c.label == KeyboardBox ? SourceKeyboard : SourceFixed;
        if (c.label == OptionList)
            theVariableList.Add(std::make_unique<StandInVariable>(CVariable::kindOptionList, true));
        if (c.label == PromptedDateTime || c.label == UnpromptedDateTime)
            theVariableList.Add(std::make_unique<StandInVariable>(CVariable::kindDateTime,
                                                                  c.label == PromptedDateTime));
        theDatabaseLink.LinkType = c.link;
        theDatabaseLink.JetPresent = c.engine;
        // The loop variable refers into the array, so its address gives the row number for the
        // failure message. This would not work on a copy.
        const int row = int(&c - cases);
        EXPECT_EQ(enabled(IdDatabaseCreate), c.create) << row;
        EXPECT_EQ(enabled(IdDatabaseProperties), c.properties) << row;
    }
    // A data source's properties need the dialog's services.
    theDatabaseLink.JetPresent = true;
    theDatabaseLink.LinkType = LINK_DATA_SOURCE;
    database_services::setLink(nullptr);
    EXPECT_FALSE(enabled(IdDatabaseProperties));
    EXPECT_TRUE(enabled(IdDatabaseDisconnect));
}

TEST_F(LabelCommandsTest, CreateAndPropertiesRunTheDataStoreDialog)
{
    database_services::setLink(nullptr);
    // Replaces the fixture's fake wizard with the program's own services, since this test runs the
    // real dialog against real files.
    InstallDatabaseServices();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CSignData doc;
    v().SetDocument(&doc);
    CElement* box = addBox({10, 10, 50, 50});
    box->DataSource = SourceKeyboard;
    box->MakeUniqueName();
    ASSERT_TRUE(enabled(IdDatabaseCreate));

    // A label never saved: Save Now goes to the frame's Save As, then the
    // store can be switched on.
    QList<int> sent;
    // Takes the part of the frame, which answers Save As by giving the document a path. This
    // happens during the click on Save Now, so the storage switch can be checked straight
    // afterwards. The store's file name comes from the label's: Stock.lab gives Stock.sqlite.
    QObject::connect(view.get(), &CDesignView::commandSent, view.get(), [&](int id) {
        sent << id;
        if (id == IdFileSaveAs)
            doc.SetPathName(dir.filePath(QStringLiteral("Stock.lab")), false);
    });
    whenShown<CDataStoreDlg>([](CDataStoreDlg& dlg) {
        EXPECT_FALSE(dlg.StorageSwitch()->isEnabled());
        dlg.SaveNow()->click();
        ASSERT_TRUE(dlg.StorageSwitch()->isEnabled());
        dlg.StorageSwitch()->click();
        EXPECT_EQ(dlg.StoreFile()->text(), QStringLiteral("Stock.sqlite"));
        dlg.OkButton()->click();
    });
    // Returns only after the dialog has been closed, so what follows sees the finished result.
    EXPECT_TRUE(view->OnCommand(IdDatabaseCreate));
    EXPECT_EQ(sent, QList<int>({IdFileSaveAs}));
    EXPECT_EQ(theDatabaseLink.LinkType, LINK_DATA_STORE);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("Stock.sqlite"))));
    EXPECT_EQ(modified->count(), 1);
    EXPECT_FALSE(enabled(IdDatabaseCreate));
    ASSERT_TRUE(enabled(IdDatabaseProperties));

    // Properties: Cancel changes nothing; switching off closes the store.
    whenShown<CDataStoreDlg>([](CDataStoreDlg& dlg) {
        EXPECT_TRUE(dlg.StorageSwitch()->isChecked());
        dlg.reject();
    });
    view->OnCommand(IdDatabaseProperties);
    EXPECT_EQ(theDatabaseLink.LinkType, LINK_DATA_STORE);
    EXPECT_EQ(modified->count(), 1);
    whenShown<CDataStoreDlg>([](CDataStoreDlg& dlg) {
        // The switch is on at this point, so one click turns it off. Nothing is closed until OK,
        // which counts as the second change to the label.
        dlg.StorageSwitch()->click();
        dlg.OkButton()->click();
    });
    view->OnCommand(IdDatabaseProperties);
    EXPECT_EQ(theDatabaseLink.LinkType, LINK_NONE);
    EXPECT_EQ(modified->count(), 2);
    // The document is local to this test, so the view must let go of it before it is destroyed.
    v().SetDocument(nullptr);
}

TEST_F(LabelCommandsTest, PropertiesOfADataSourceShowTheLinksOwnDialog)
{
    FakeProperties properties;
    database_services::setLink(&properties);
    theDatabaseLink.LinkType = LINK_DATA_SOURCE;
    ASSERT_TRUE(enabled(IdDatabaseProperties));
    // Cancel first, then OK. The dialog is shown both times, but only OK counts as a change to the
    // label.
    for (bool ok : {false, true}) {
        properties.ok = ok;
        view->OnCommand(IdDatabaseProperties);
    }
    EXPECT_EQ(properties.shown, 2);
    EXPECT_EQ(modified->count(), 1);
    // Without a link nothing answers.
    theDatabaseLink.LinkType = LINK_NONE;
    // Called directly, past the disabled command, to check that the handler itself also declines
    // when there is no link.
    EXPECT_FALSE(v().OnDatabaseProperties());
    EXPECT_EQ(properties.shown, 2);
}

TEST_F(LabelCommandsTest, DataTreeShowsTheGraphOnceItHoldsANode)
{
    CElement* box = addBox({10, 10, 50, 50});
    box->DataSource = SourceKeyboard;
    box->MakeUniqueName();
    // A keyboard box in the element list is not enough. The command goes by the node map, which is
    // still empty here.
    EXPECT_FALSE(enabled(IdDataTree));
    theDataNodeMap.AddElement(box, true);
    ASSERT_TRUE(enabled(IdDataTree));
    // Starts at a value the tree cannot report, so the test also fails if the dialog never
    // appears.
    int roots = -1;
    whenShown<CDataTreeDlg>([&roots](CDataTreeDlg& dlg) {
        roots = dlg.Tree()->topLevelItemCount();
        dlg.reject();
    });
    EXPECT_TRUE(view->OnCommand(IdDataTree));
    EXPECT_EQ(roots, 1);
    EXPECT_EQ(modified->count(), 0);
}

TEST_F(LabelCommandsTest, TextExportProposesTheLabelsNameAndRemembersTheFolder)
{
    // Folder and extension are dropped and .txt is added. A label without a path yet is called
    // Untitled.
    EXPECT_EQ(CDesignView::ExportFileName(QStringLiteral("/labels/Sample.lab")),
              QStringLiteral("Sample.txt"));
    EXPECT_EQ(CDesignView::ExportFileName(QString()), QStringLiteral("Untitled.txt"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CSignData doc;
    doc.SetPathName(dir.filePath(QStringLiteral("Sample.lab")), false);
    v().SetDocument(&doc);
    // The remembered folder is kept with its trailing slash. Here it is the label's own folder, so
    // the proposal can be told from the out folder chosen later.
    theLastTemplatePath = dir.path() + QLatin1Char('/');
    QDir(dir.path()).mkdir(QStringLiteral("out"));
    QString proposed;
    // The file chooser is shared, and the replacement refers to locals of this test, so the
    // previous one is put back as soon as the command is done.
    const auto previous = CDesignView::ChooseExportFile;
    CDesignView::ChooseExportFile = [&](QWidget*, const QString& path) {
        proposed = path;
        return dir.filePath(QStringLiteral("out/Mine.txt"));
    };
    view->OnCommand(IdTextExport);
    CDesignView::ChooseExportFile = previous;
    v().SetDocument(nullptr);
    // Copied before the shared path is cleared, so the later checks still have it and the next
    // test starts without a remembered folder.
    const QString remembered = theLastTemplatePath;
    theLastTemplatePath.clear();
    EXPECT_EQ(proposed, dir.filePath(QStringLiteral("Sample.txt")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("out/Mine.txt"))));
    // The folder of the file actually chosen is remembered, not the one that was proposed.
    EXPECT_EQ(remembered, dir.filePath(QStringLiteral("out")) + QLatin1Char('/'));
}

TEST_F(LabelCommandsTest, PriceFormatCommandsWaitForTheirDialogs)
{
    for (int id : {IdNewPriceFormat, IdEditPriceFormat, IdDeletePriceFormat})
        EXPECT_FALSE(enabled(id)) << id;
    // A reference to the shared set of dialogs, so what is assigned here takes effect at once.
    // Until then it is empty and the three commands are off.
    auto& d = CDesignView::PriceFormats();
    d.NewFormat = [](QWidget*) { return true; };
    d.SelectFormat = [](QWidget*) { return QStringLiteral("Mine"); };
    d.EditFormat = [](QWidget*, const QString&) { return true; };
    EXPECT_TRUE(enabled(IdNewPriceFormat));
    // Edit and Delete need a format besides the standard one.
    EXPECT_FALSE(enabled(IdEditPriceFormat));
    // A copy of the standard format under another name is enough, since the commands ask only
    // whether a further format exists.
    tagPRICEFORMAT mine = CPriceFormatList::MakeStandardFormat();
    mine.name = QStringLiteral("Mine");
    ASSERT_TRUE(thePriceFormatList.Add(mine));
    EXPECT_TRUE(enabled(IdEditPriceFormat));
    EXPECT_TRUE(enabled(IdDeletePriceFormat));
    {
        // The question names the format returned by SelectFormat, and answering No must leave it
        // in the list.
        MessageCapture messages(platform::IDNO);
        view->OnCommand(IdDeletePriceFormat);
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_EQ(messages.messages[0].text, QStringLiteral("OK to delete price format Mine ?"));
        EXPECT_NE(thePriceFormatList.Find(QStringLiteral("Mine")), nullptr);
    }
    MessageCapture messages(platform::IDYES);
    view->OnCommand(IdDeletePriceFormat);
    EXPECT_EQ(thePriceFormatList.Find(QStringLiteral("Mine")), nullptr);
    // Deleting a price format does not count as a change to the label.
    EXPECT_EQ(modified->count(), 0);
    // Empties the shared dialogs again, because the next test expects to begin without them.
    d = {};
}

TEST_F(LabelCommandsTest, DisplayUnitsClearTheSelectionAndRefreshTheSettings)
{
    CElement* box = addBox({10, 10, 50, 50});
    v().Selection().Select(&v(), box);
    QSignalSpy settings(view.get(), &CDesignView::settingsChanged);
    // Starts as the box, so it can only become null if primaryChanged is really sent with no
    // element.
    CElement* shown = box;
    QObject::connect(view.get(), &CDesignView::primaryChanged, view.get(),
                     [&](CElement* element) { shown = element; });
    EXPECT_TRUE(view->OnCommand(IdDisplayUnitsChanged));
    EXPECT_TRUE(v().Selection().IsEmpty());
    EXPECT_EQ(settings.count(), 1);
    EXPECT_EQ(shown, nullptr);
}
