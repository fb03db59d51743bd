// Labels holding an embedded object, from tests/fixtures/gen_element_fixtures.py:
// they open with the object shown as a placeholder, save its record byte for
// byte, and a label whose object cannot be delimited or read is refused with
// its own reason, the file untouched. Printing asks or refuses.
#include "document_fixture.h"

#include "document/command_print.h"
#include "document/print_check.h"
#include "model/image.h"
#include "model/ole_object.h"
#include "model/template_writer.h"
#include "platform/message_ids.h"

#include <QDir>
#include <QtEndian>

namespace {

// Gives an empty array when the file cannot be opened, so a caller has to check for that before
// comparing.
QByteArray objectRecord()
{
    return readFile(QStringLiteral(TAVELLE_FIXTURES "/elements/ole_record.bin"));
}

using OleLabel = DocumentTest;

// Null when no element has that name or it is of another class. The list owns the object and
// opening a label replaces the list's contents, so the tests call this again after each open
// instead of keeping the pointer.
COleObject* theObject()
{
    return dynamic_cast<COleObject*>(theElementList.FindElement(QStringLiteral("OleObject1")));
}

TEST_F(OleLabel, OpensShowsTheObjectAndSavesItsRecordUnchanged)
{
    ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QStringLiteral("ole_v609.lab"))));
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(theElementList.GetCount(), 2);
    COleObject* o = theObject();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Pending, 0);
    EXPECT_EQ(o->PlaceholderText(), QStringLiteral("Embedded object: Test & Chart"));
    EXPECT_FALSE(o->IsPrintable());

    const QByteArray record = objectRecord();
    // An empty array is contained in any other, so without this check a missing fixture would let
    // the search below succeed.
    ASSERT_FALSE(record.isEmpty());
    const QString saved = path(QStringLiteral("saved.lab"));
    ASSERT_TRUE(doc.OnSaveDocument(saved));
    EXPECT_TRUE(readFile(saved).contains(record));
    ASSERT_TRUE(doc.OnOpenDocument(saved));
    ASSERT_NE(theObject(), nullptr);
    // The object's data starts at byte 99, straight after the rectangle: four 32-bit values from
    // byte 83 take 16 bytes, and 83 + 16 = 99.
    EXPECT_EQ(theObject()->ItemBytes, record.mid(99));

    // Moved by 30, 60: the record differs in its 16 rectangle bytes alone.
    o = theObject();
    // The new position goes into TrackRect first; ApplyTracking then makes it the element's own,
    // which the saved bytes below confirm.
    o->TrackRect = platform::Rect(130, 260, 630, 510);
    o->ApplyTracking(nullptr);
    const QString moved = path(QStringLiteral("moved.lab"));
    ASSERT_TRUE(doc.OnSaveDocument(moved));
    QByteArray expected = record;
    // Writes left, top, right and bottom as little-endian 32-bit values at bytes 83, 87, 91 and 95
    // of the expected record.
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<qint32>(QList<qint32>{130, 260, 630, 510}[i], expected.data() + 83 + 4 * i);
    const QByteArray movedBytes = readFile(moved);
    EXPECT_FALSE(movedBytes.contains(record));
    EXPECT_TRUE(movedBytes.contains(expected));
    // Equal sizes show that the move overwrote bytes in place and added none to the file.
    EXPECT_EQ(movedBytes.size(), readFile(saved).size());
}

TEST_F(OleLabel, TheMethodComesFromTheObject)
{
    const struct
    {
        const char* file;
        int method;
        const char* line;
    } cases[] = {
        {"ole_v609.lab", COleObject::MethodEmbedded, "    <method=embedded>\r\n"},
        {"ole_linked_v609.lab", COleObject::MethodLinked, "    <method=linked>\r\n"},
        {"ole_static_v609.lab", COleObject::MethodStatic, "    <method=static>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QString::fromLatin1(c.file))));
        const COleObject* o = theObject();
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->Method, c.method);
        TemplateWriter w;
        o->WriteTemplate(w);
        EXPECT_TRUE(w.bytes().contains(c.line));
        // The ampersand in the type name is escaped in the template, whereas PlaceholderText shows
        // it plainly as "Test & Chart".
        EXPECT_TRUE(w.bytes().contains("    <type=Test &amp; Chart>\r\n"));
    }
}

TEST_F(OleLabel, UnreadableObjectsRefuseTheLabelAndLeaveTheFile)
{
    for (const char* name :
         {"ole_no_signature_v609.lab", "ole_past_end_v609.lab", "ole_sector_outside_v609.lab",
          "ole_fat_loop_v609.lab", "ole_trailing_v609.lab"}) {
        SCOPED_TRACE(name);
        // The label is copied to the test's folder and opened there, so the check for unchanged
        // bytes at the end concerns the copy and the fixture itself is not at stake.
        const QString file = path(QString::fromLatin1(name));
        const QByteArray bytes = readFile(labelFixture(QString::fromLatin1(name)));
        ASSERT_FALSE(bytes.isEmpty());
        testing_support::writeFile(file, bytes);
        // A good label is opened first so that the refusal has something to clear: the empty list
        // and path below then show that the earlier document is gone too.
        ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QStringLiteral("shapes_v609.lab"))));
        messages.messages.clear();
        EXPECT_FALSE(doc.OnOpenDocument(file));
        // One message, with id 0, so it is recognised by its text: the cannot-open sentence with
        // the file's native path and the reason filled in.
        ASSERT_EQ(messages.ids(), QList<int>({0}));
        EXPECT_EQ(
            messages.messages.front().text,
            tableText(msg::kCannotOpen, {QDir::toNativeSeparators(file),
                                         platform::StringTable::text(msg::kObjectUnreadable)}));
        EXPECT_EQ(theElementList.GetCount(), 0);
        EXPECT_TRUE(doc.GetPathName().isEmpty());
        EXPECT_EQ(readFile(file), bytes);
    }
}

TEST_F(OleLabel, PrintingAsksAndTheCommandLineRefuses)
{
    ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QStringLiteral("shapes_v609.lab"))));
    // With nothing unprintable in the list the answer is yes at once, and no question is shown.
    EXPECT_TRUE(ConfirmPrintingUnprintable(theElementList));
    EXPECT_TRUE(messages.empty());

    ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QStringLiteral("ole_v609.lab"))));
    EXPECT_FALSE(AllElementsPrintable(theElementList));
    // The answer has to be queued before the call, because the question is put and answered inside
    // it.
    messages.answerNext(platform::IDNO);
    EXPECT_FALSE(ConfirmPrintingUnprintable(theElementList));
    messages.answerNext(platform::IDYES);
    EXPECT_TRUE(ConfirmPrintingUnprintable(theElementList));
    // Two entries for the two questions; AllElementsPrintable and the shapes label added none.
    EXPECT_EQ(messages.ids(), QList<int>({msg::kPrintAnyway, msg::kPrintAnyway}));
    EXPECT_EQ(messages.messages.front().style,
              unsigned(platform::MB_YESNO | platform::MB_ICONQUESTION));
    // An object marked not to be printed leaves nothing blank.
    theObject()->NotPrinted = 1;
    EXPECT_TRUE(AllElementsPrintable(theElementList));

    // Back to printable, so that the object counts again for the text and the command-line print
    // below.
    theObject()->NotPrinted = 0;
    EXPECT_EQ(UnprintableElementsText(theElementList),
              QStringLiteral("the element %1 (an embedded object) cannot be printed here")
                  .arg(theObject()->Name));

    doc.OnNewDocument();
    // The result 1 together with an empty job list shows that the refusal came before anything
    // reached the printer.
    EXPECT_EQ(PrintLabelFile(labelFixture(QStringLiteral("ole_v609.lab")), std::nullopt, doc), 1);
    EXPECT_TRUE(backend.jobs().empty());
}

// A picture over the size limit is named as a picture when a print without
// a window refuses the label.
TEST_F(OleLabel, APictureOverTheLimitIsNamedAsAPicture)
{
    doc.OnNewDocument();
    EXPECT_TRUE(UnprintableElementsText(theElementList).isEmpty());
    auto picture = std::make_unique<CImage>();
    picture->CurrentFile = QStringLiteral("/labels/huge.png");
    // The state is set by hand, so no oversized picture file is needed; the reason given next ends
    // up inside the sentence compared below.
    picture->Undecodable = true;
    picture->PlaceholderReason = QStringLiteral("too large");
    // The list takes ownership and picture is null from here on.
    theElementList.Append(std::move(picture));
    EXPECT_EQ(UnprintableElementsText(theElementList),
              QStringLiteral("the picture /labels/huge.png is too large to print"));
    doc.OnNewDocument();
}

} // namespace
