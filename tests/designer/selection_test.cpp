// The selection's Edit commands and the clipboard.
#include "tools_fixture.h"

#include "designer/clipboard.h"
#include "model/globals.h"
#include "model/preference_service.h"
#include "platform/archive.h"
#include "support/message_capture.h"
#include "text/text.h"

#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QRandomGenerator>

namespace {

const QString kMime = QString::fromLatin1(ElementClipboard::kMimeType);

// Yields an empty array both when the clipboard holds no data at all and when it holds data in
// other formats, so callers can compare it directly with an empty payload.
QByteArray clipboardStream()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data ? data->data(kMime) : QByteArray();
}

void setClipboardStream(const QByteArray& bytes)
{
    // The clipboard takes ownership of the QMimeData in setMimeData, so it is created with plain
    // new and must not be deleted here.
    auto* data = new QMimeData;
    data->setData(kMime, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
}

// An element's own record, as its class writes it at version 609.
QByteArray recordOf(CElement& e)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The version is a global shared with the rest of the program. It is put back after the
    // archive's scope has ended, so the rest of the test runs with the version it had before.
    const int version = theFileVersion;
    theFileVersion = 609;
    {
        platform::Archive ar(&buffer, platform::Archive::Store);
        e.Serialize(ar);
        // Flushed while the buffer is still open, so that the record is complete in bytes before
        // they are returned and compared.
        ar.Flush();
    }
    theFileVersion = version;
    return bytes;
}

// A text element of this test that keeps the text it is given.
class FakeText : public CElement
{
public:
    // Gives the same class name as the real text element, because the test registers this class in
    // its place under "CText".
    QByteArray className() const override { return QByteArrayLiteral("CText"); }
    int GetType() const override { return TypeText; }
    QString GetTypeName() const override { return QStringLiteral("Text"); }
    // Only records the string, without any layout, so the test can compare it with what was on the
    // clipboard.
    void SetSampleData(LabelWindow*, const QString& data) override { Sample = data; }
    QString Sample;
};

// A box that carries a font, as a text does.
class FontBox : public CBox
{
public:
    // Returning true tells the caller that font was filled in. Same Typeface reads the primary's
    // font and writes the other element's font through this pair of methods, so the test can
    // inspect Font directly.
    bool GetFont(CLogFont& font) const override
    {
        font = Font;
        return true;
    }
    void SetFont(LabelWindow*, const CLogFont& font) override { Font = font; }
    CLogFont Font;
};

// An element class the archive knows but the program never creates by name.
class Backdrop : public CBox
{
public:
    // The name has nine characters, which is the length written before it when the refusal test
    // builds a stream with this class.
    QByteArray className() const override { return QByteArrayLiteral("CBackdrop"); }
};

// Turns p a quarter about c by mapping the offset (dx, dy) to (-dy, dx), in whole numbers and so
// without rounding. With c at (150, 130), the point (100, 100) has the offset (-50, -30) and lands
// on (180, 80). As y grows downwards, this is clockwise on the screen.
QPoint rotatedQuarter(QPoint p, QPoint c)
{
    return {c.x() - (p.y() - c.y()), c.y() + (p.x() - c.x())};
}

} // namespace

TEST_F(ToolsTest, CopyingTwoLinesWritesTheElementListStream)
{
    CLine* first = addLine(100, 100, 200, 100);
    CLine* second = addLine(100, 150, 300, 180);
    addBox({10, 10, 50, 50}); // not selected
    v().Selection().Select(&v(), first);
    v().Selection().Select(&v(), second);
    EXPECT_TRUE(v().GetCommandState(IdEditCopy).enabled);
    ASSERT_TRUE(v().OnCommand(IdEditCopy));
    // Copying only reads the label, so the view must not report a change.
    EXPECT_EQ(modified->count(), 0);

    // The stream starts with the element count as two bytes, low byte first: 0200 for two. The
    // first line brings its class along, with the length 0500 before the five letters of "CLine",
    // followed by its record. The second line has the same class, so a two-byte reference back to
    // it, 0180, stands where the name would be.
    const QByteArray expected = QByteArray::fromHex("0200") + QByteArray::fromHex("ffff01000500") +
                                "CLine" + recordOf(*first) + QByteArray::fromHex("0180") +
                                recordOf(*second);
    EXPECT_EQ(clipboardStream().toHex(' '), expected.toHex(' '));
    // Only the private format is written.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->formats(), QStringList({kMime}));
}

TEST_F(ToolsTest, PastingTwiceLandsOneOffsetFurtherWithFreshNames)
{
    // The fixture sets DuplicateX and DuplicateY to 50, and the box moves by that much with each
    // paste of the same copy: its left edge goes from 100 to 150 and then to 200. The second paste
    // must not land on top of the first.
    CBox* original = addBox({100, 100, 200, 150});
    ASSERT_EQ(original->Name, QStringLiteral("Box1"));
    v().Selection().Select(&v(), original);
    ASSERT_TRUE(v().Selection().Copy(&v()));
    EXPECT_TRUE(v().GetCommandState(IdEditPaste).enabled);

    ASSERT_TRUE(v().OnCommand(IdEditPaste));
    ASSERT_TRUE(v().OnCommand(IdEditPaste));
    EXPECT_EQ(modified->count(), 2);
    ASSERT_EQ(theElementList.GetCount(), 3);
    auto* firstPaste = dynamic_cast<CBox*>(theElementList.GetAt(1));
    auto* secondPaste = dynamic_cast<CBox*>(theElementList.GetAt(2));
    ASSERT_TRUE(firstPaste && secondPaste);
    EXPECT_EQ(rectOf(firstPaste), platform::Rect(150, 150, 250, 200));
    EXPECT_EQ(rectOf(secondPaste), platform::Rect(200, 200, 300, 250));
    EXPECT_EQ(names(), QStringList({"Box1", "Box2", "Box3"}));
    // Pasted elements are left unselected.
    EXPECT_TRUE(v().Selection().IsEmpty());
    // Tests both flags in one mask. The state is stored in the element itself, so a selection that
    // reports itself empty does not prove that they are clear.
    EXPECT_EQ(firstPaste->State & (StateSelected | StatePrimary), 0);

    // Each paste is one undoable step.
    EXPECT_EQ(theUndoCtrl.GetStepCount(), 2);
    ASSERT_TRUE(theUndoCtrl.Undo(&v()));
    EXPECT_EQ(names(), QStringList({"Box1", "Box2"}));
    ASSERT_TRUE(theUndoCtrl.Redo(&v()));
    EXPECT_EQ(names(), QStringList({"Box1", "Box2", "Box3"}));
}

TEST_F(ToolsTest, ClipboardPayloadsThatAreNotElementsAreRefused)
{
    // The empty Create gives this class no function for creation by name, while the last argument
    // lets the archive build a Backdrop from a stream. The object is held until the end of the
    // test, so the class stays registered for all the cases.
    auto backdrop = std::make_unique<ScopedElementClass>(
        "CBackdrop", "CBox", ElementFactory::Create(), elementCopier<Backdrop>(),
        [] { return std::unique_ptr<platform::Serializable>(new Backdrop); });

    CBox* box = addBox({100, 100, 200, 150});
    v().Selection().Select(&v(), box);
    ASSERT_TRUE(v().Selection().Copy(&v()));
    // A good stream of one box, from which several of the bad payloads are made. Its first two
    // bytes are the count, so valid.mid(2) is the element data without it.
    const QByteArray valid = clipboardStream();
    // Makes sure there is a real record to work on before the cases cut bytes off it or replace
    // its head.
    ASSERT_GT(valid.size(), 20);

    QByteArray random(256, '\0');
    // A fixed seed gives the same bytes in each run, so a failure on them can be repeated.
    QRandomGenerator generator(20240611);
    for (char& c : random)
        c = char(generator.bounded(256));
    // A list of one backdrop: a class of the right kind that is not created
    // by name.
    QByteArray notCreatable = valid;
    // The length and the name have to change together: 0400 goes with the four letters of "CBox",
    // 0900 with the nine of "CBackdrop". The record behind them can stay, since Backdrop derives
    // from CBox and adds no data.
    notCreatable.replace(QByteArray::fromHex("0400") + "CBox",
                         QByteArray::fromHex("0900") + "CBackdrop");

    struct Case
    {
        const char* what;
        QByteArray payload;
    };
    // Each payload fails for a reason of its own. For the reference case, the class takes index 1
    // in the archive and the box index 2, so the trailing 0200 names the box that was already read
    // instead of bringing a second one. In the two cases with a written-out class, the length
    // before the name is right (12 for "CElementList", 8 for "CElement"), so it is the class that
    // is refused and not a garbled name.
    const Case cases[] = {
        {"random bytes", random},
        {"empty", QByteArray()},
        {"cut short", valid.left(valid.size() - 3)},
        {"one record where two are counted", QByteArray::fromHex("0200") + valid.mid(2)},
        {"huge count", QByteArray::fromHex("ffffffffff7f") + valid.mid(2)},
        {"a list object",
         QByteArray::fromHex("0100ffff01000c00") + "CElementList" + QByteArray::fromHex("0000")},
        {"the abstract base", QByteArray::fromHex("0100ffff01000800") + "CElement"},
        {"a reference to an earlier object",
         QByteArray::fromHex("0200") + valid.mid(2) + QByteArray::fromHex("0200")},
        {"a class that is not created by name", notCreatable},
    };
    // Emptied first, so that the zero checked in the loop speaks only of the refused pastes.
    theUndoCtrl.Clear();
    v().Selection().Clear(&v());
    for (const Case& c : cases) {
        setClipboardStream(c.payload);
        EXPECT_FALSE(v().Selection().Paste(&v())) << c.what;
        EXPECT_EQ(names(), QStringList({"Box1"})) << c.what;
        EXPECT_EQ(theUndoCtrl.GetCount(), 0) << c.what;
        // A refused paste must also leave the clipboard as it found it.
        EXPECT_EQ(clipboardStream(), c.payload) << c.what;
    }
    EXPECT_EQ(modified->count(), 0);

    // The same stream read on its own.
    CElementList list;
    // Shows that the unchanged stream is readable, so the refusals above come from what each case
    // altered and not from a bad starting point.
    EXPECT_TRUE(ElementClipboard::ReadStream(valid, list));
    EXPECT_EQ(list.GetCount(), 1);
    CElementList refused;
    EXPECT_FALSE(ElementClipboard::ReadStream(notCreatable, refused));
    // The caller's list must stay empty after a refusal, without a half-read element in it.
    EXPECT_TRUE(refused.IsEmpty());
}

TEST_F(ToolsTest, PastedDatabaseElementsAskAtPrintTimeDuplicatesKeepTheirSource)
{
    CBox* fed = addBox({100, 100, 200, 150}, "Price");
    fed->SetDataSource(SourceDatabase, "PriceField");
    CBox* fixed = addBox({300, 100, 350, 150}, "Frame");
    v().Selection().Select(&v(), fed);
    v().Selection().Select(&v(), fixed);

    ASSERT_TRUE(v().Selection().Duplicate(&v()));
    ASSERT_EQ(theElementList.GetCount(), 4);
    CElement* fedCopy = theElementList.GetAt(2);
    CElement* fixedCopy = theElementList.GetAt(3);
    EXPECT_EQ(fedCopy->DataSource, SourceDatabase);
    EXPECT_EQ(fedCopy->SourceName, QStringLiteral("PriceField"));
    // The originals are called "Price" and "Frame", so no name of the Box series is taken yet and
    // the copies start at Box1.
    EXPECT_EQ(fedCopy->Name, QStringLiteral("Box1"));
    EXPECT_EQ(fixedCopy->Name, QStringLiteral("Box2"));
    EXPECT_EQ(rectOf(static_cast<CBox*>(fedCopy)), platform::Rect(150, 150, 250, 200));
    // The copies are the selection now, the last one primary.
    EXPECT_EQ(v().Selection().GetCount(), 2);
    EXPECT_TRUE(v().Selection().Contains(fedCopy));
    // The copies are appended and selected in the order of the originals, so the copy of the
    // element selected last becomes the primary.
    EXPECT_EQ(v().Selection().GetPrimary(), fixedCopy);
    EXPECT_EQ(fed->State & StateSelected, 0);
    EXPECT_EQ(theUndoCtrl.GetStepCount(), 1);

    v().Selection().Clear(&v());
    v().Selection().Select(&v(), fed);
    // Only the path through the clipboard changes the source: the pasted element falls back to
    // SourceKeyboard and loses the field name, while the duplicate above kept both. Its index is
    // 4, after two originals and two duplicates, and its name is Box3 because the duplicates hold
    // Box1 and Box2.
    ASSERT_TRUE(v().Selection().Copy(&v()));
    ASSERT_TRUE(v().Selection().Paste(&v()));
    CElement* pasted = theElementList.GetAt(4);
    EXPECT_EQ(pasted->DataSource, SourceKeyboard);
    EXPECT_TRUE(pasted->SourceName.isEmpty());
    EXPECT_EQ(pasted->Name, QStringLiteral("Box3"));
}

TEST_F(ToolsTest, CutReportsWhetherAnythingWasDeleted)
{
    CBox* source = addBox({100, 100, 200, 150}, "Source");
    CBox* fed = addBox({300, 100, 350, 150}, "Fed");
    // Only elements that take data of their own can feed others.
    source->SetDataSource(SourceKeyboard, QString());
    fed->SetDataSource(SourceElement, "Source");
    // Rebuilt after both sources are set, so that the map holds the link from "Source" to "Fed"
    // that the cut has to respect.
    theDataNodeMap.Rebuild();
    // Has to exist before the cut, so that the message lands in its list and can be checked.
    MessageCapture messages;
    v().Selection().Select(&v(), source);
    // The true result says only that the command was taken, not that something was deleted: both
    // elements are still in the list below, and the label does not count as modified.
    EXPECT_TRUE(v().OnCommand(IdEditCut));
    EXPECT_EQ(modified->count(), 0);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text,
              "Element 'Source' is acting as a data source and may not be deleted.");
    EXPECT_EQ(names(), QStringList({"Source", "Fed"}));
    // The clipboard has it all the same.
    CElementList copied;
    // The copy is made even when the deletion is refused, so the stream still holds the one
    // element.
    ASSERT_TRUE(ElementClipboard::ReadStream(clipboardStream(), copied));
    ASSERT_EQ(copied.GetCount(), 1);
    EXPECT_EQ(copied.GetAt(0)->Name, QStringLiteral("Source"));

    v().Selection().Clear(&v());
    v().Selection().Select(&v(), fed);
    // Nothing takes its data from "Fed", so this cut goes through. It also empties the selection,
    // which is why the next cut has nothing to delete and returns false.
    EXPECT_TRUE(v().Selection().Cut(&v()));
    EXPECT_EQ(names(), QStringList({"Source"}));
    EXPECT_TRUE(v().Selection().IsEmpty());
    EXPECT_FALSE(v().Selection().Cut(&v()));
}

TEST_F(ToolsTest, RotatingSeveralElementsAboutTheChosenOrigin)
{
    services::preferences().SetRotationAngle(kPi / 2);
    // The hook is static and outlives the test, and the lambdas put in its place refer to the
    // local asked. It therefore has to be restored before the test returns. The checks in this
    // test are all EXPECTs, which do not return early, so the last line is reached even after a
    // failed one.
    const auto dialog = CSelection::AskRotationOrigin;
    CLine* a = addLine(100, 100, 200, 100);
    CLine* b = addLine(120, 160, 180, 160);
    v().Selection().Select(&v(), a);
    v().Selection().Select(&v(), b);

    int asked = 0;
    // Returning false stands for a cancelled dialog: the elements stay where they are, and neither
    // an undo entry nor a change is reported.
    CSelection::AskRotationOrigin = [&asked](QWidget*, int&) {
        ++asked;
        return false;
    };
    EXPECT_TRUE(v().GetCommandState(IdRotate).enabled);
    EXPECT_TRUE(v().OnCommand(IdRotate));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(a->Start, QPoint(100, 100));
    EXPECT_EQ(theUndoCtrl.GetCount(), 0);
    EXPECT_EQ(modified->count(), 0);

    // Taken before the turn, because the bounds of the rotated lines are different ones and their
    // centre could no longer be relied on for the expected points.
    const platform::Rect bounds = v().Selection().GetBounds(nullptr);
    const QPoint centre((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
    // Origin 4 makes the centre of the selection's bounds the fixed point, as the four end points
    // below confirm.
    CSelection::AskRotationOrigin = [](QWidget*, int& origin) {
        origin = 4;
        return true;
    };
    EXPECT_TRUE(v().OnCommand(IdRotate));
    EXPECT_EQ(a->Start, rotatedQuarter({100, 100}, centre));
    EXPECT_EQ(a->End, rotatedQuarter({200, 100}, centre));
    EXPECT_EQ(b->Start, rotatedQuarter({120, 160}, centre));
    EXPECT_EQ(b->End, rotatedQuarter({180, 160}, centre));
    EXPECT_EQ(theUndoCtrl.GetStepCount(), 1);
    EXPECT_EQ(modified->count(), 1);

    // One element turns about itself, without the dialog.
    v().Selection().Clear(&v());
    v().Selection().Select(&v(), a);
    // Counts from zero again, so that a single call of the hook would show. The new hook counts
    // and then declines, by way of the comma operator.
    asked = 0;
    CSelection::AskRotationOrigin = [&asked](QWidget*, int&) { return ++asked, false; };
    EXPECT_TRUE(v().Selection().Rotate(&v()));
    EXPECT_EQ(asked, 0);
    CSelection::AskRotationOrigin = dialog;
}

TEST_F(ToolsTest, FrontAndBackAreUndoable)
{
    CBox* first = addBox({10, 10, 50, 50});
    addBox({60, 10, 100, 50});
    CBox* third = addBox({110, 10, 150, 50});
    v().Selection().Select(&v(), third);
    v().Selection().Select(&v(), first); // primary: only it moves
    // The end of the list is the front. Box1 moves from the first place to the last and the other
    // two keep their order, although Box3 is selected as well.
    ASSERT_TRUE(v().OnCommand(IdBringToFront));
    EXPECT_EQ(names(), QStringList({"Box2", "Box3", "Box1"}));
    EXPECT_EQ(modified->count(), 1);
    EXPECT_EQ(theUndoCtrl.GetStepCount(), 1);
    // Already in front: nothing changes, nothing is recorded.
    EXPECT_FALSE(v().Selection().BringToFront(&v()));
    EXPECT_EQ(theUndoCtrl.GetStepCount(), 1);

    v().Selection().Clear(&v());
    ASSERT_TRUE(theUndoCtrl.Undo(&v()));
    EXPECT_EQ(names(), QStringList({"Box1", "Box2", "Box3"}));
    ASSERT_TRUE(theUndoCtrl.Redo(&v()));
    EXPECT_EQ(names(), QStringList({"Box2", "Box3", "Box1"}));

    // Looked up by name, so the test does not depend on a pointer from before the undo and redo.
    // The order is now Box2, Box3, Box1, and sending Box3 to the back moves it to the start of the
    // list.
    v().Selection().Select(&v(), theElementList.FindElement("Box3"));
    ASSERT_TRUE(v().Selection().SendToBack(&v()));
    EXPECT_EQ(names(), QStringList({"Box3", "Box2", "Box1"}));
    v().Selection().Clear(&v());
    // The two steps come back in reverse order, first the move to the back and then the move to
    // the front. The two redos then have to replay them in the original order.
    ASSERT_TRUE(theUndoCtrl.Undo(&v()));
    EXPECT_EQ(names(), QStringList({"Box2", "Box3", "Box1"}));
    ASSERT_TRUE(theUndoCtrl.Undo(&v()));
    EXPECT_EQ(names(), QStringList({"Box1", "Box2", "Box3"}));
    ASSERT_TRUE(theUndoCtrl.Redo(&v()));
    ASSERT_TRUE(theUndoCtrl.Redo(&v()));
    EXPECT_EQ(names(), QStringList({"Box3", "Box2", "Box1"}));
}

TEST_F(ToolsTest, SameLineThicknessAndPlainTextPaste)
{
    CLine* line = addLine(100, 100, 200, 100);
    line->SetThickness(nullptr, 25);
    CBox* box = addBox({10, 10, 50, 50});
    v().Selection().Select(&v(), box);
    // Selected last, the line is the primary, so its thickness of 25 goes to the box and not the
    // other way round.
    v().Selection().Select(&v(), line);
    EXPECT_TRUE(v().OnCommand(IdSameThickness));
    EXPECT_EQ(box->Thickness, 25);
    EXPECT_EQ(modified->count(), 1);

    // Plain text: a text element, when the program has one.
    QGuiApplication::clipboard()->setText(QStringLiteral("Fresh bread"));
    EXPECT_FALSE(v().GetCommandState(IdEditPaste).enabled);
    EXPECT_FALSE(v().Selection().Paste(&v()));
    // Held in a variable because the registration is scoped: paste is refused before this line and
    // possible from here on, with the same text on the clipboard.
    auto text = scopedElementClass<FakeText>("CText");
    EXPECT_TRUE(v().GetCommandState(IdEditPaste).enabled);
    ASSERT_TRUE(v().Selection().Paste(&v()));
    // Index 2, since the line and the box were added first.
    auto* made = dynamic_cast<FakeText*>(theElementList.GetAt(2));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Sample, QStringLiteral("Fresh bread"));
    EXPECT_EQ(made->Name, QStringLiteral("Text1"));
}

// Same Typeface: the face and style of the primary travel; each element
// keeps its own size in points and its own angle.
TEST_F(ToolsTest, SameTypefaceKeepsEachElementsSizeAndAngle)
{
    // Angles are in tenths of a degree: 4500 is 450 degrees, one full turn of 3600 plus 900, so
    // 900 is expected afterwards. In the last case the primary's face offers only the heights 60
    // and 120, so 12 points cannot be met exactly and the element takes 60.
    const struct
    {
        int orientation;
        QVector<int> primaryHeights; // a face with fixed sizes offers only these
        int height;                  // 0: 12 points in the primary's face
        int orientationAfter;
    } cases[] = {
        {0, {}, 0, 0},
        {900, {}, 0, 900},
        {4500, {}, 0, 900}, // stored past a full turn: the same quarter turn
        {0, {60, 120}, 60, 0},
    };
    // Each round appends a new pair and the earlier ones stay in the list. The selection is
    // therefore cleared first, so that only the new pair takes part, with primary selected last.
    for (const auto& c : cases) {
        auto* other = static_cast<FontBox*>(theElementList.Append(std::make_unique<FontBox>()));
        auto* primary = static_cast<FontBox*>(theElementList.Append(std::make_unique<FontBox>()));
        other->SetRect(nullptr, {10, 10, 50, 50});
        primary->SetRect(nullptr, {100, 10, 150, 50});
        other->Font.SetFaceName(QStringLiteral("Liberation Serif"));
        other->Font.SetHeight(other->Font.PointsToHeight(12));
        other->Font.lfEscapement = other->Font.lfOrientation = c.orientation;
        primary->Font.SetFaceName(QStringLiteral("Liberation Sans"));
        primary->Font.SetHeight(primary->Font.PointsToHeight(36));
        primary->Font.SetBold(1);
        primary->Font.SetAvailableHeights(c.primaryHeights);
        v().Selection().Clear(&v());
        v().Selection().Select(&v(), other);
        v().Selection().Select(&v(), primary);

        ASSERT_TRUE(v().OnCommand(IdSameTypeface));
        const CLogFont& f = other->Font;
        EXPECT_EQ(f.lfFaceName, QStringLiteral("Liberation Sans"));
        EXPECT_EQ(f.lfWeight, 700);
        // Heights are whole numbers, so the size converted back to points can miss 12 by a
        // fraction. A fixed height from the table is compared exactly instead.
        if (c.height)
            EXPECT_EQ(f.lfHeight, c.height);
        else
            EXPECT_NEAR(f.GetPointSize(), 12, 0.2);
        EXPECT_EQ(f.lfOrientation, c.orientationAfter);
        EXPECT_EQ(f.lfEscapement, c.orientationAfter);
        // The primary only gives its face and style. Its own size must not change.
        EXPECT_NEAR(primary->Font.GetPointSize(), 36, 0.2);
    }
}

TEST_F(ToolsTest, PlainTextPasteMakesATextElementOfItsLines)
{
    auto text = scopedElementClass<CText>("CText");
    // Leaves the paste as the only step in the history, so the count of 1 below is its own.
    theUndoCtrl.Clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("Hello\nWorld"));
    ASSERT_TRUE(v().Selection().Paste(&v()));
    ASSERT_EQ(theElementList.GetCount(), 1);
    auto* made = dynamic_cast<CText*>(theElementList.GetAt(0));
    ASSERT_NE(made, nullptr);
    // The line break splits the text into separate line objects and is not part of either one.
    ASSERT_EQ(made->Lines.size(), 2u);
    EXPECT_EQ(made->Lines[0]->GetText(), QStringLiteral("Hello"));
    EXPECT_EQ(made->Lines[1]->GetText(), QStringLiteral("World"));
    // Bounds that are not empty show that the new element was laid out as part of the paste.
    EXPECT_FALSE(made->Bounds.isEmpty());
    EXPECT_EQ(theUndoCtrl.GetStepCount(), 1);
    ASSERT_TRUE(theUndoCtrl.Undo(&v()));
    EXPECT_EQ(theElementList.GetCount(), 0);
}
