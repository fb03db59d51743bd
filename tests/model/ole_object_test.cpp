// The embedded-object element: its record read from the generator's fixture
// and written back byte for byte, the refusals of items that cannot be
// delimited or read, the template block, the placeholder on screen and
// nothing on paper, geometry and copies.
#include "test_shapes.h"

#include "model/ole_object.h"

#include <QtEndian>

namespace {

using Ole = ShapeTest;

// The record: the common part (83 bytes with the name and prompt
// "OleObject1"), the rectangle (16), the 12-byte item header, the length N
// and the N bytes of the compound file.
constexpr int kRectAt = 83;
// The item starts at 83 + 16 = 99 and the compound file at 99 + 12 + 4 = 115. Both offsets hold
// for this fixture alone, because the common part varies with the length of its texts.
constexpr int kItemAt = kRectAt + 16;
constexpr int kFileAt = kItemAt + 12 + 4;
// Inside the compound file: the root entry's class id, the "\1Ole" flags.
constexpr int kRootClassId = 1024 + 80;
// These offsets also follow the fixture's layout. Sectors are 512 bytes and follow a 512-byte
// header, so the directory in sector 1 starts at 1024, and an entry's class id lies 80 bytes into
// it.
constexpr int kOleFlags = 2048 + 128 + 4;

// Reads the fixture anew on each call, so a caller may alter its copy freely.
QByteArray record()
{
    return readFixture(QStringLiteral("ole_record.bin"));
}

QByteArray compoundFile()
{
    return record().mid(kFileAt);
}

// Keeps the fixture's common part and rectangle and replaces the item. The length is passed apart
// from the file so that a test can announce one that does not match.
QByteArray withHeader(const QByteArray& header, const QByteArray& file, quint32 length)
{
    QByteArray n(4, '\0');
    qToLittleEndian(length, n.data());
    return record().left(kItemAt) + header + n + file;
}

// Stores in left the count of unread bytes. If reading throws, left keeps its former value.
void loadObject(COleObject& o, const QByteArray& bytes, qint64* left = nullptr)
{
    const qint64 rest = loadWith(bytes, [&](platform::Archive& ar) { o.Serialize(ar); });
    if (left)
        *left = rest;
}

} // namespace

TEST_F(Ole, RecordReadsTheFixtureAndWritesTheSameBytes)
{
    const QByteArray fixture = record();
    ASSERT_EQ(fixture.size(), kFileAt + 2560);
    COleObject o;
    EXPECT_EQ(o.Pending, 1);
    // Starts at -1 so that the 0 expected below can only come from a completed load.
    qint64 left = -1;
    loadObject(o, fixture, &left);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(o.Name, QStringLiteral("OleObject1"));
    EXPECT_EQ(o.Pending, 0);
    EXPECT_EQ(o.ObjectRect, platform::Rect(100, 200, 600, 450));
    EXPECT_EQ(o.UserType, QStringLiteral("Test & Chart"));
    EXPECT_EQ(o.ClassId, QUuid(QStringLiteral("{12345678-9ABC-DEF0-0123-456789ABCDEF}")));
    EXPECT_EQ(o.Method, COleObject::MethodEmbedded);
    // The object keeps the header, the length and the file as read, 12 + 4 + 2560 = 2576 bytes,
    // which is what lets it write them back unchanged.
    EXPECT_EQ(o.ItemBytes, fixture.mid(kItemAt));
    EXPECT_EQ(storeWith([&](platform::Archive& ar) { o.Serialize(ar); }).toHex(), fixture.toHex());

    // Moved, only the rectangle's bytes differ.
    o.TrackRect = platform::Rect(130, 260, 630, 510);
    // Takes the tracking rectangle over into the object. It is shifted by 30 and 60 with its size
    // kept, and the item bytes must not be touched by this.
    o.ApplyTracking(nullptr);
    const QByteArray moved = storeWith([&](platform::Archive& ar) { o.Serialize(ar); });
    ASSERT_EQ(moved.size(), fixture.size());
    EXPECT_EQ(moved.left(kRectAt), fixture.left(kRectAt));
    EXPECT_EQ(moved.mid(kItemAt), fixture.mid(kItemAt));
    EXPECT_NE(moved.mid(kRectAt, 16), fixture.mid(kRectAt, 16));
}

TEST_F(Ole, TheCompoundFileMayStartUpTo64BytesAfterTheRectangle)
{
    const QByteArray file = compoundFile();
    COleObject o;
    // With 60 header bytes and the 4 of the length, the signature starts exactly 64 bytes after
    // the rectangle, the last place accepted. The 61 bytes in the next test put it at 65.
    const QByteArray header(60, 'h');
    loadObject(o, withHeader(header, file, quint32(file.size())));
    EXPECT_EQ(o.UserType, QStringLiteral("Test & Chart"));
    EXPECT_EQ(o.ItemBytes.size(), 60 + 4 + file.size());
}

TEST_F(Ole, ItemsThatCannotBeReadAreRefused)
{
    const QByteArray file = compoundFile();
    QByteArray loop = file;
    // The allocation table is sector 0, at offset 512, with four bytes per entry, so this is the
    // entry of sector 1.
    qToLittleEndian<quint32>(1, loop.data() + 512 + 4); // the directory's sector leads to itself
    QByteArray outside = file;
    // Offset 48 of the header names the directory's first sector. Sector 40 would start at 41 *
    // 512 = 20992, far beyond the 2560 bytes.
    qToLittleEndian<quint32>(40, outside.data() + 48); // the directory past the end
    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"no signature within 64 bytes",
         withHeader(QByteArray(61, 'h'), file, quint32(file.size()))},
        {"N past the end", withHeader(QByteArray(12, 'h'), file, quint32(file.size() + 1))},
        {"N below the signature", withHeader(QByteArray(12, 'h'), file, 4)},
        {"a sector outside the N bytes", withHeader(QByteArray(12, 'h'), outside, 2560)},
        {"a loop in the allocation table", withHeader(QByteArray(12, 'h'), loop, 2560)},
        {"no item at all", record().left(kItemAt)},
        {"a header without a file", record().left(kItemAt) + QByteArray(40, 'h')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        COleObject o;
        EXPECT_THROW(loadObject(o, c.bytes), EmbeddedObjectError);
        // A refused item must leave no partial data behind in the object.
        EXPECT_TRUE(o.ItemBytes.isEmpty());
    }
}

TEST_F(Ole, TheMethodAndTheTemplateBlock)
{
    COleObject o;
    loadObject(o, record());
    EXPECT_EQ(blockOf(o).toLatin1(), readFixture(QStringLiteral("template_ole.txt")));

    const QUuid metafile(QStringLiteral("{00000315-0000-0000-C000-000000000046}"));
    const QUuid bitmap(QStringLiteral("{00000316-0000-0000-C000-000000000046}"));
    const struct
    {
        // The lowest flag bit means linked and goes before the class id, as the last case shows:
        // flags 3 with the metafile id is still linked. Without that bit, the metafile and bitmap
        // ids make the object static. A null id leaves the one in the fixture.
        quint32 flags;
        QUuid classId;
        const char* line;
    } cases[] = {
        {0, QUuid(), "<method=embedded>"}, {1, QUuid(), "<method=linked>"},
        {0, metafile, "<method=static>"},  {0, bitmap, "<method=static>"},
        {3, metafile, "<method=linked>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case patches a fresh copy, so an id written by one does not reach the next.
        QByteArray file = compoundFile();
        qToLittleEndian(c.flags, file.data() + kOleFlags);
        if (!c.classId.isNull()) {
            // This form holds all fields big-endian, so the first three are turned round below
            // while the last eight bytes are copied in order.
            const QByteArray id = c.classId.toRfc4122();
            // Stored as the structure: the first three fields little-endian.
            qToLittleEndian(qFromBigEndian<quint32>(id.constData()), file.data() + kRootClassId);
            qToLittleEndian(qFromBigEndian<quint16>(id.constData() + 4),
                            file.data() + kRootClassId + 4);
            qToLittleEndian(qFromBigEndian<quint16>(id.constData() + 6),
                            file.data() + kRootClassId + 6);
            memcpy(file.data() + kRootClassId + 8, id.constData() + 8, 8);
        }
        // The same object is described again and again, so each call has to replace the method and
        // class id found before.
        o.DescribeItem(file);
        if (!c.classId.isNull()) {
            EXPECT_EQ(o.ClassId, c.classId);
        }
        const QString block = blockOf(o);
        // The ampersand of the user type must be escaped in the block, and lines end in CR LF.
        EXPECT_TRUE(block.contains(QStringLiteral("    <type=Test &amp; Chart>\r\n")));
        EXPECT_TRUE(
            block.contains(QLatin1String("    ") + QLatin1String(c.line) + QLatin1String("\r\n")));
    }
}

TEST_F(Ole, AnUnreadableDescriptionNamesTheClassIdInstead)
{
    QByteArray file = compoundFile();
    // "\1CompObj" claims a user type longer than the stream.
    qToLittleEndian<quint32>(5000, file.data() + 2048 + 28);
    COleObject o;
    // A damaged description is not an error here: the text stays empty and the display name falls
    // back to the class id, then to nothing once that is null too.
    o.DescribeItem(file);
    EXPECT_TRUE(o.UserType.isEmpty());
    EXPECT_EQ(o.DisplayName(), QStringLiteral("{12345678-9ABC-DEF0-0123-456789ABCDEF}"));
    EXPECT_EQ(o.PlaceholderText(),
              QStringLiteral("Embedded object: {12345678-9ABC-DEF0-0123-456789ABCDEF}"));
    o.ClassId = QUuid();
    EXPECT_TRUE(o.DisplayName().isEmpty());
}

TEST_F(Ole, APlaceholderOnScreenAndNothingOnPaper)
{
    COleObject o;
    loadObject(o, record());
    o.UpdateBounds(nullptr);
    EXPECT_EQ(o.Bounds, o.ObjectRect);
    EXPECT_EQ(o.PlaceholderText(), QStringLiteral("Embedded object: Test & Chart"));

    Canvas screen(QSize(700, 500));
    screen.draw(o);
    // The point lies 10 inside the top left corner of the rectangle, and the next one lies outside
    // it.
    EXPECT_NE(screen.at(110, 210), kWhite); // the grey box
    EXPECT_EQ(screen.at(50, 50), kWhite);

    Canvas paper(QSize(700, 500));
    {
        // The scope makes the painting count as printing and must enclose the draw call.
        PrinterDeviceScope printer(&paper.image);
        paper.draw(o);
    }
    // Samples every seventh pixel each way over the whole sheet, not just the object's rectangle.
    // The mask drops the alpha byte before comparing.
    for (int y = 0; y < paper.image.height(); y += 7)
        for (int x = 0; x < paper.image.width(); x += 7)
            ASSERT_EQ(paper.image.pixel(x, y) & 0xFFFFFF, kWhite) << x << "," << y;

    EXPECT_FALSE(o.IsPrintable());
    EXPECT_TRUE(CBox().IsPrintable());

    // A pending object draws nothing at all.
    COleObject pending;
    // Given the same rectangle as the loaded object, so the blank result is due to the pending
    // state and not to an empty area.
    pending.ObjectRect = platform::Rect(100, 200, 600, 450);
    Canvas blank(QSize(700, 500));
    blank.draw(pending);
    EXPECT_EQ(blank.at(110, 210), kWhite);
}

TEST_F(Ole, GeometryHandlesAndCopies)
{
    COleObject o;
    loadObject(o, record());
    for (int h = HandleTopLeft; h <= HandleLeft; ++h)
        EXPECT_EQ(o.CanUseHandle(h), h % 2 == 0) << h;
    EXPECT_EQ(o.GetType(), TypeOleObject);
    EXPECT_EQ(o.GetTypeName(), QStringLiteral("OleObject"));
    EXPECT_EQ(o.GetContextMenuId(), 315);

    // Files, undo and copies read and make objects; nothing creates one by name.
    EXPECT_FALSE(ElementFactory::creatable("COleObject"));
    EXPECT_EQ(ElementFactory::create("COleObject"), nullptr);
    // The class registry must still know the class, unlike the element factory asked above.
    EXPECT_NE(platform::ClassRegistry::create("COleObject"), nullptr);
    const std::unique_ptr<CElement> copy = CloneElement(o);
    ASSERT_NE(copy, nullptr);
    const auto* c = dynamic_cast<const COleObject*>(copy.get());
    ASSERT_NE(c, nullptr);
    // The copy arrives with its data loaded and not pending, so it can be drawn and stored at
    // once.
    EXPECT_EQ(c->Pending, 0);
    EXPECT_EQ(c->ItemBytes, o.ItemBytes);
    EXPECT_EQ(storeWith([&](platform::Archive& ar) { copy->Serialize(ar); }), record());

    // An object without item data is never written as an unreadable record.
    COleObject empty;
    EXPECT_THROW(storeWith([&](platform::Archive& ar) { empty.Serialize(ar); }),
                 EmbeddedObjectError);
}
