// Embedded objects in the design view: Insert Object, Copy, Cut, Duplicate
// and Paste refuse them with one message and change nothing; Delete and Undo
// keep the object's stored bytes.
#include "tools_fixture.h"

#include "app/command_ids.h"
#include "designer/clipboard.h"
#include "model/globals.h"
#include "model/ole_object.h"
#include "platform/archive.h"
#include "platform/message_ids.h"
#include "support/message_capture.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QClipboard>
#include <QMimeData>

namespace {

// Qt's mime calls take a QString, so the clipboard's format name is converted once here for both
// writing and reading.
const QString kMime = QString::fromLatin1(ElementClipboard::kMimeType);

QByteArray objectRecord()
{
    return testing_support::readFixture(QStringLiteral("elements/ole_record.bin"));
}

// The object of the generator's record, on the label.
COleObject* addObject()
{
    // Held by unique_ptr until Append takes ownership; the pointer returned to the tests is
    // borrowed from theElementList and must not be deleted.
    auto o = std::make_unique<COleObject>();
    QByteArray bytes = objectRecord();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The record is of a version-609 file.
    const int version = theFileVersion;
    theFileVersion = 609;
    {
        platform::Archive ar(&buffer, platform::Archive::Load);
        o->Serialize(ar);
    }
    // Serialize takes no version argument, so the record's version is set through the global.
    // Putting the old value back keeps the 609 from reaching whatever runs next.
    theFileVersion = version;
    o->UpdateBounds(nullptr);
    return static_cast<COleObject*>(theElementList.Append(std::move(o)));
}

QByteArray clipboardStream()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // With no mime data, or none under kMime, the result is an empty array.
    return data ? data->data(kMime) : QByteArray();
}

} // namespace

TEST_F(ToolsTest, InsertObjectExplainsAndCreatesNothing)
{
    addBox({10, 10, 60, 40}, "Box1");
    MessageCapture messages;
    v().OnCommand(IdInsertObject);
    EXPECT_EQ(messages.ids(), QList<int>({msg::kEmbeddedObjectsNotHere}));
    EXPECT_NE(v().ToolMode(), int(CDesignView::ModeObjectPlace));
    EXPECT_EQ(names(), QStringList({"Box1"}));
    // Box1 is added without an undo step of its own, so a count of 0 shows that the refused
    // command recorded nothing.
    EXPECT_EQ(theUndoCtrl.GetCount(), 0);
    EXPECT_EQ(modified->count(), 0);
}

TEST_F(ToolsTest, ObjectsAreNotCopiedDuplicatedOrPasted)
{
    COleObject* o = addObject();
    addBox({10, 10, 60, 40}, "Box1");
    // A marker under the program's own format: if a refused Copy or Cut still wrote to the
    // clipboard, clipboardStream() would no longer return these bytes.
    const QByteArray before = QByteArrayLiteral("untouched");
    {
        auto* data = new QMimeData;
        data->setData(kMime, before);
        // The clipboard takes ownership of data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(data);
    }
    // Emptied after the setup, so that the counts of 0 below speak for the commands alone.
    theUndoCtrl.Clear();
    MessageCapture messages;
    v().Selection().Select(&v(), o);
    for (int id : {IdDuplicate, IdEditCopy, IdEditCut}) {
        SCOPED_TRACE(id);
        // Cleared on each pass, so the check demands exactly one message per command rather than a
        // running total.
        messages.messages.clear();
        v().OnCommand(id);
        EXPECT_EQ(messages.ids(), QList<int>({msg::kEmbeddedObjectsNotHere}));
        EXPECT_EQ(names(), QStringList({"OleObject1", "Box1"}));
        EXPECT_EQ(clipboardStream(), before);
    }
    EXPECT_EQ(theUndoCtrl.GetCount(), 0);

    // A clipboard holding an object, as another copy of the program could fill it.
    const QByteArray stream =
        QByteArray::fromHex("0100ffff01000a00") + "COleObject" + objectRecord();
    {
        auto* data = new QMimeData;
        data->setData(kMime, stream);
        QGuiApplication::clipboard()->setMimeData(data);
    }
    messages.messages.clear();
    v().Selection().Clear(&v());
    EXPECT_FALSE(v().Selection().Paste(&v()));
    EXPECT_EQ(messages.ids(), QList<int>({msg::kEmbeddedObjectsNotHere}));
    EXPECT_EQ(names(), QStringList({"OleObject1", "Box1"}));
    EXPECT_EQ(theUndoCtrl.GetCount(), 0);
    EXPECT_EQ(modified->count(), 0);
}

TEST_F(ToolsTest, DeleteThenUndoBringsTheObjectBackWithItsBytes)
{
    // The expected item bytes are everything in the record after its first 99 (83 + 16) bytes. A
    // fixture with leading fields of another length needs another offset.
    const QByteArray item = objectRecord().mid(83 + 16);
    COleObject* o = addObject();
    theUndoCtrl.Clear();
    MessageCapture messages;
    v().Selection().Select(&v(), o);
    ASSERT_TRUE(v().OnCommand(IdDelete));
    EXPECT_EQ(theElementList.GetCount(), 0);
    ASSERT_TRUE(v().OnCommand(IdEditUndo));
    ASSERT_EQ(theElementList.GetCount(), 1);
    // Looked up afresh in the list, since the pointer o need not be valid once Delete has run.
    const auto* back = dynamic_cast<const COleObject*>(theElementList.GetAt(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ItemBytes, item);
    EXPECT_EQ(back->ObjectRect, platform::Rect(100, 200, 600, 450));
    EXPECT_EQ(back->UserType, QStringLiteral("Test & Chart"));
    EXPECT_TRUE(messages.empty());
}
