// The archive against byte fixtures made by tests/fixtures/gen_archive_fixtures.py,
// which is written from the byte rules, not from our writer.
#include "platform/archive.h"

#include "platform/codepage.h"
#include "support/archive_classes.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

using platform::Archive;
using platform::ArchiveError;
using platform::Rect;
using platform::Serializable;
using namespace archive_classes;

namespace {

// Its Serialize is empty, so when it is written nothing but the lookup of its class name can raise
// the error the test waits for.
struct TUnregistered : Serializable
{
    void Serialize(Archive&) override {}
    QByteArray className() const override { return "CNotRegistered"; }
};

class ArchiveTest : public ::testing::Test
{
protected:
    // The handles are stored for the life of the suite, because TearDownTestSuite needs the same
    // set to take the classes out of the registry again.
    static void SetUpTestSuite() { registrations() = archive_classes::registerStandIns(); }
    static void TearDownTestSuite() { archive_classes::unregister(registrations()); }
    // The static sits inside the function, so it is built on first use and not during static
    // initialisation. Returning a reference lets set-up assign the very object that tear-down
    // reads.
    static archive_classes::Registrations& registrations()
    {
        static archive_classes::Registrations r;
        return r;
    }
};

QByteArray fixtureBytes(const char* name)
{
    return testing_support::readFixture(QStringLiteral("archive/") + QLatin1String(name));
}

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Runs write over a storing archive and returns the bytes.
template <class F> QByteArray store(F write)
{
    // The archive lives in the inner block and is flushed and destroyed before the bytes are
    // returned. If write throws, Flush is skipped and the exception leaves store, so the caller
    // gets no partial result.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        Archive ar(&buffer, Archive::Store);
        write(ar);
        ar.Flush();
    }
    return bytes;
}

// Runs read over a loading archive of bytes and expects every byte consumed.
template <class F> void load(const QByteArray& bytes, F read)
{
    // QBuffer needs a non-const array, hence the copy; it shares the data until one side is
    // changed.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    Archive ar(&buffer, Archive::Load);
    read(ar);
    // A reader that stops early fails here even when its values were right. An ASSERT inside read
    // returns from the lambda alone, so this check still runs after one.
    EXPECT_TRUE(ar.atEnd());
}

// The result borrows from list: it owns nothing and must not outlive the unique_ptrs it was taken
// from. Order is kept, which matters because objects are numbered in the order they are written.
std::vector<const Serializable*> pointers(const std::vector<std::unique_ptr<Serializable>>& list)
{
    std::vector<const Serializable*> out;
    for (const auto& o : list)
        out.push_back(o.get());
    return out;
}

// The result is borrowed from o. On a type mismatch the failure is recorded, but EXPECT does not
// stop the test, so null is returned.
template <class T> T* as(const std::unique_ptr<Serializable>& o)
{
    T* t = dynamic_cast<T*>(o.get());
    EXPECT_NE(t, nullptr);
    return t;
}

// --- Strings and counts ------------------------------------------------------

TEST_F(ArchiveTest, StringsMatchTheFixtures)
{
    struct Case
    {
        const char* file;
        QString text;
        bool writtenSo; // our writer produces exactly these bytes
    };
    // The lengths sit on the edges of the length forms. Up to 254 one byte is enough; 255 is the
    // escape byte FF, so a word follows it. 65534 cannot use that word: FF followed by FE FF would
    // be the same three bytes that open a UTF-16 string, so it moves on to a 32-bit length.
    const Case cases[] = {
        {"str_empty.bin", QString(), true},
        {"str_254.bin", QString(254, u'a'), true},
        {"str_255.bin", QString(255, u'b'), true},
        {"str_65534.bin", QString(65534, u'c'), true},
        {"str_cp1252.bin", QStringLiteral(u"Gr\u00f6\u00dfe \u20ac5 \u2013 \u0152"), true},
        {"str_unicode_cjk.bin", QStringLiteral(u"Preis \u4e2d\u6587"), true},
        {"str_unicode_300.bin", QString(300, QChar(0x4e2d)), true},
        {"str_unicode_surrogates.bin", QStringLiteral(u"\U0001F600x"), true},
        // Read only: a writer picks the 8-bit or the shortest length form.
        {"str_unicode_Ab.bin", QStringLiteral("Ab"), false},
        {"str_dword_short.bin", QStringLiteral("abc"), false},
        {"str_qword.bin", QStringLiteral("xyz"), false},
        {"str_unicode_word.bin", QStringLiteral(u"\u4e2dA"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = fixtureBytes(c.file);
        load(bytes, [&](Archive& ar) { EXPECT_EQ(ar.ReadString(), c.text); });
        // The read-only rows hold valid but longer spellings, so writing their text gives other
        // bytes than the fixture.
        if (c.writtenSo) {
            EXPECT_EQ(store([&](Archive& ar) { ar.WriteString(c.text); }), bytes);
        }
    }
    // The byte vectors the string format is known by.
    EXPECT_EQ(fixtureBytes("str_unicode_Ab.bin"), hex("FFFEFF0241006200"));
    // FF and FFFF are the two escapes, then FEFF0000 is 65534 as a little-endian 32-bit length.
    EXPECT_EQ(fixtureBytes("str_65534.bin").left(7), hex("FFFFFFFEFF0000"));
    // The short form of the same text: length byte 02, then 41 and 62 for "Ab".
    EXPECT_EQ(store([](Archive& ar) { ar << QStringLiteral("Ab"); }), hex("024162"));
}

TEST_F(ArchiveTest, StringsFollowTheCodePageSetting)
{
    // The code page is a setting shared beyond this test, so it has to be put back before the test
    // ends. When the converter is absent, setName returns false and the test is skipped.
    if (!platform::CodePage::setName(QStringLiteral("ISO-8859-5")))
        GTEST_SKIP() << "no ISO-8859-5 converter";
    const QString cyrillic = QStringLiteral(u"\u0416");
    QByteArray bytes;
    QString back;
    // Anything thrown is swallowed so that the line restoring windows-1252 is reached. The failure
    // is not lost: bytes or back then stays empty and the comparisons below report it.
    try {
        bytes = store([&](Archive& ar) { ar << cyrillic; });
        load(bytes, [&](Archive& ar) { back = ar.ReadString(); });
    } catch (...) {
    }
    platform::CodePage::setName(QStringLiteral("windows-1252"));
    // One length byte, then B6, the place of U+0416 in ISO-8859-5.
    EXPECT_EQ(bytes, hex("01B6"));
    EXPECT_EQ(back, cyrillic);
}

TEST_F(ArchiveTest, CountsUseTheWordOrTheLongForm)
{
    struct Case
    {
        quint64 count;
        const char* bytes;
    };
    // 0xFFFE is the last count that fits the word. 0xFFFF is itself the escape, so it is written
    // as FFFF plus a 32-bit value; 0x12345 becomes FFFF 45230100. In the same way 0xFFFFFFFF is
    // the escape of the 32-bit field and needs a 64-bit value after it.
    const Case cases[] = {
        {0, "0000"},
        {1, "0100"},
        {0xFFFE, "FEFF"},
        {0xFFFF, "FFFFFFFF0000"},
        {0x12345, "FFFF45230100"},
        {0xFFFFFFFF, "FFFF"
                     "FFFFFFFF"
                     "FFFFFFFF00000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(store([&](Archive& ar) { ar.WriteCount(c.count); }), hex(c.bytes));
        // The largest case is only written, since reading it back would need about 4 GB of
        // padding.
        if (c.count <= 0x12345) {
            // A count is accepted only when its items fit in the bytes left.
            const QByteArray padded = hex(c.bytes) + QByteArray(qsizetype(c.count), '\0');
            load(padded, [&](Archive& ar) {
                EXPECT_EQ(ar.ReadCount(), c.count);
                // Consumes the padding, so that load finds the archive at its end.
                ar.readBytes(qint64(c.count));
            });
        }
    }
    // The QWORD form is read.
    load(hex("FFFFFFFFFFFF0300000000000000") + "abc", [](Archive& ar) {
        // Both escapes are followed by a 64-bit 3. A count that small is written as 0300, so this
        // spelling is tested for reading alone.
        EXPECT_EQ(ar.ReadCount(), 3u);
        ar.readBytes(3);
    });
}

// A count is weighed by the size of its items: three items of four bytes need
// twelve bytes, not three; an item size below one counts as one.
TEST_F(ArchiveTest, ReadCountWeighsItemsByTheirSize)
{
    struct Case
    {
        qint64 itemBytes;
        int bytesAfter;
        bool accepted;
    };
    // Every row stores the count 3, so the need is three times the item size: with size 4, 12
    // bytes pass and 11 fail. Size 0 is weighed as 1 and passes with 3 bytes; size -5 is also
    // weighed as 1, so 2 bytes are too few.
    const Case cases[] = {
        {4, 12, true}, {4, 11, false}, {2, 6, true}, {2, 5, false},
        {8, 24, true}, {8, 23, false}, {0, 3, true}, {-5, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.itemBytes << " x 3 in " << c.bytesAfter);
        QByteArray bytes = hex("0300") + QByteArray(c.bytesAfter, '\0');
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        Archive ar(&buffer, Archive::Load);
        // load is not used here, because the filler after the count stays unread and its end check
        // would fail.
        if (c.accepted) {
            EXPECT_EQ(ar.ReadCount(c.itemBytes), 3u);
        } else {
            try {
                ar.ReadCount(c.itemBytes);
                ADD_FAILURE() << "the count was accepted";
            } catch (const ArchiveError& e) {
                EXPECT_EQ(e.cause(), ArchiveError::BadCount);
            }
        }
    }
}

TEST_F(ArchiveTest, PrimitivesAreLittleEndianWithoutPadding)
{
    const QByteArray bytes = fixtureBytes("primitives.bin");
    // The casts pick the stream operator and with it the width of each field, so changing a cast
    // changes the bytes. The reader below must declare the same types in the same order.
    const auto write = [](Archive& ar) {
        ar << quint8(0x7F) << qint8(-2) << quint16(0xBEEF) << qint16(-2) << qint32(-123456)
           << quint32(0xDEADBEEF) << qint64(-5) << quint64(0x0123456789ABCDEFull) << 1.5f << -0.1
           << QPoint(10, -20) << Rect(1, 2, 300, -4);
    };
    EXPECT_EQ(store(write), bytes);
    load(bytes, [](Archive& ar) {
        quint8 a;
        qint8 b;
        quint16 c;
        qint16 d;
        qint32 e;
        quint32 f;
        qint64 g;
        quint64 h;
        float i;
        double j;
        QPoint k;
        Rect l;
        ar >> a >> b >> c >> d >> e >> f >> g >> h >> i >> j >> k >> l;
        EXPECT_EQ(a, 0x7F);
        EXPECT_EQ(b, -2);
        EXPECT_EQ(c, 0xBEEF);
        EXPECT_EQ(d, -2);
        EXPECT_EQ(e, -123456);
        EXPECT_EQ(f, 0xDEADBEEFu);
        EXPECT_EQ(g, -5);
        EXPECT_EQ(h, 0x0123456789ABCDEFull);
        EXPECT_EQ(i, 1.5f);
        // Exact comparison is right here: the double travels as its own eight bytes, so no
        // rounding takes place even though -0.1 has no exact binary form.
        EXPECT_EQ(j, -0.1);
        EXPECT_EQ(k, QPoint(10, -20));
        EXPECT_EQ(l, Rect(1, 2, 300, -4));
    });
}

// --- Objects ---------------------------------------------------------------

TEST_F(ArchiveTest, TwoLinesShareOneClassRecord)
{
    const QByteArray bytes = fixtureBytes("clines.bin");
    // Count 2, the new-class tag FFFF, schema 1, name length 5, then the name: 8 bytes before the
    // name and 5 in it.
    EXPECT_TRUE(bytes.startsWith(hex("0200FFFF01000500") + "CLine"));
    // After the 8 header bytes, the 5 of the name and the 20 of the first line, offset 33 holds
    // the tag of the second object. It reads 0x8001: the top bit marks a class reference and 1 is
    // the number the class got when it was first written.
    EXPECT_EQ(bytes.mid(8 + 5 + 20, 2), hex("0180"));

    const TLine a({10, 20}, {300, 20}, 5), b({0, 0}, {0, 150}, 3);
    EXPECT_EQ(store([&](Archive& ar) { platform::WriteObjectList(ar, {&a, &b}); }), bytes);

    load(bytes, [](Archive& ar) {
        const auto list = platform::ReadObjectList<TLine>(ar, "CElement");
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0]->to, QPoint(300, 20));
        EXPECT_EQ(list[0]->thickness, 5);
        EXPECT_EQ(list[1]->to, QPoint(0, 150));
    });
}

TEST_F(ArchiveTest, VariableListIsAnObjectList)
{
    const QByteArray bytes = fixtureBytes("variables.bin");
    EXPECT_TRUE(bytes.startsWith(hex("0200FFFF01000A00") + "CIncNumber"));
    TIncNumber a, b;
    a.name = "Batch";
    a.prompt = "Batch number";
    a.start = "0042";
    b.name = "Serial";
    b.index = 1;
    b.start = "A";
    b.amount = -2;
    const QByteArray written = store([&](Archive& ar) { platform::WriteObjectList(ar, {&a, &b}); });
    EXPECT_EQ(written, bytes);
    // The same sum as for the lines: 8 header bytes, a 10-byte name and 32 bytes of data put the
    // second tag at offset 50. That is less than a repeated class record would take.
    EXPECT_EQ(written.mid(8 + 10 + 32, 2), hex("0180"));

    load(bytes, [](Archive& ar) {
        const auto list = platform::ReadObjectList<TIncNumber>(ar, "CVariable");
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0]->prompt, QStringLiteral("Batch number"));
        EXPECT_EQ(list[1]->name, QStringLiteral("Serial"));
        EXPECT_EQ(list[1]->amount, -2);
    });
}

TEST_F(ArchiveTest, SerialNumberStoreIsAStringMap)
{
    const QByteArray bytes = fixtureBytes("serial.sns");
    // Count 1 as a word, then key and value as strings with a length byte: 05 "Batch" and 04
    // "0042".
    EXPECT_EQ(bytes, hex("01000542617463680430303432"));
    QMap<QString, QString> store1{{"Batch", "0042"}};
    // One function serves both directions and the mode of the archive decides, which is why the
    // map cannot be const even when it is stored.
    EXPECT_EQ(store([&](Archive& ar) { platform::SerializeStringMap(ar, store1); }), bytes);

    // Loading adds to the map and replaces a value of the same key.
    QMap<QString, QString> map{{"Batch", "0001"}, {"batch", "7"}};
    load(bytes, [&](Archive& ar) { platform::SerializeStringMap(ar, map); });
    // Keys differ by case, so "batch" is another entry and keeps its value, while "Batch" goes
    // from 0001 to 0042.
    EXPECT_EQ(map, (QMap<QString, QString>{{"Batch", "0042"}, {"batch", "7"}}));
}

TEST_F(ArchiveTest, ClassTagsOfAMixedList)
{
    const QByteArray bytes = fixtureBytes("tags.bin");
    const TLine l1({1, 2}, {3, 4}, 1), l2({5, 6}, {7, 8}, 2), l3({9, 10}, {11, 12}, 3);
    const TBox b1({0, 0, 100, 50}, 0x0000FF), b2({10, 10, 20, 20}, 0xFFFFFF);
    EXPECT_EQ(store([&](Archive& ar) {
                  platform::WriteObjectList(ar, {&l1, &l2, &b1, &l3, &b2});
              }),
              bytes);

    // The tags, in order, between the 20-byte records.
    const QByteArray line = hex("FFFF01000500") + "CLine";
    const QByteArray box = hex("FFFF01000400") + "CBox";
    // The question marks stand for object data that this comparison skips. No tag or class name
    // here contains that character, so no tag byte is left unchecked.
    QByteArray expected = hex("0500");
    expected += line + QByteArray(20, '?');
    expected += hex("0180") + QByteArray(20, '?');
    expected += box + QByteArray(20, '?');
    expected += hex("0180") + QByteArray(20, '?');
    // Classes and objects share one run of numbers: CLine 1, l1 2, l2 3, CBox 4, b1 5, l3 6, b2 7.
    // The second box therefore names its class with 0x8000 + 4, stored as 0480.
    expected += hex("0480") + QByteArray(20, '?');
    // ASSERT and not EXPECT, because the loop indexes expected by positions taken from bytes.
    ASSERT_EQ(bytes.size(), expected.size());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (expected[i] != '?') {
            EXPECT_EQ(bytes[i], expected[i]) << "at " << i;
        }

    load(bytes, [](Archive& ar) {
        const auto list = platform::ReadObjectList<Serializable>(ar, "CElement");
        ASSERT_EQ(list.size(), 5u);
        EXPECT_EQ(list[2]->className(), "CBox");
        EXPECT_EQ(as<TBox>(list[4])->bounds, Rect(10, 10, 20, 20));
        EXPECT_EQ(as<TLine>(list[3])->thickness, 3);
    });
}

TEST_F(ArchiveTest, IndicesFrom0x7FFFUseTheLongForms)
{
    const QByteArray bytes = fixtureBytes("big_index.bin");
    // Declared outside the lambda, since the objects are needed after loading, both to compare
    // addresses and to be written again.
    std::vector<std::unique_ptr<Serializable>> read;
    load(bytes,
         [&](Archive& ar) { read = platform::ReadObjectList<Serializable>(ar, "CElement"); });
    // 0x7FFD dots come first. With their class as 1 they take numbers 2 to 0x7FFE, so the class of
    // the first box gets 0x7FFF and the box itself 0x8000. The last four objects are two boxes and
    // two links, just past the limit of the short form.
    ASSERT_EQ(read.size(), size_t(0x7FFD + 4));
    const size_t n = read.size();
    EXPECT_EQ(as<TBox>(read[n - 3])->bounds, Rect(6, 7, 8, 9));
    // A long reference to the first box, a short one to the last dot.
    EXPECT_EQ(as<TLink>(read[n - 2])->target, read[n - 4].get());
    EXPECT_EQ(as<TLink>(read[n - 2])->owned, nullptr);
    EXPECT_EQ(as<TLink>(read[n - 1])->target, read[n - 5].get());

    // Our writer numbers the same way.
    EXPECT_EQ(store([&](Archive& ar) { platform::WriteObjectList(ar, pointers(read)); }), bytes);
}

TEST_F(ArchiveTest, NestedObjectsNumberAfterTheirContainer)
{
    // A table (index 2) holding a box (class 3, object 4); a link refers to the box by 4.
    auto table = std::make_unique<TTable>();
    table->cells.push_back(std::make_unique<TBox>(Rect(1, 1, 2, 2), 7));
    TLink link;
    // The link points at an object owned by the table, so the table has to stay alive until the
    // list is written.
    link.target = table->cells[0].get();
    const QByteArray bytes = store([&](Archive& ar) {
        platform::WriteObjectList(ar, {table.get(), &link});
    });
    // The class record of the link ends in 0400, a plain 4 with the top bit clear, which refers to
    // an object; 0480 would refer to a class.
    const QByteArray tail = hex("FFFF01000500") + "CLink" + hex("0400");
    EXPECT_TRUE(bytes.endsWith(tail));
    load(bytes, [](Archive& ar) {
        const auto list = platform::ReadObjectList<Serializable>(ar, "CElement");
        ASSERT_EQ(list.size(), 2u);
        // Addresses are compared, not contents: the link must lead to the very box the table owns
        // and not to a copy of it.
        EXPECT_EQ(as<TLink>(list[1])->target, as<TTable>(list[0])->cells.at(0).get());
    });
}

TEST_F(ArchiveTest, ObjectsOfAnExpectedBaseOnly)
{
    // A class counts as its own kind and an empty base accepts a registered class. The relation
    // runs one way, from derived to base, and an unregistered name is no kind of anything.
    EXPECT_TRUE(platform::ClassRegistry::isKindOf("CLine", "CElement"));
    EXPECT_TRUE(platform::ClassRegistry::isKindOf("CLine", "CLine"));
    EXPECT_TRUE(platform::ClassRegistry::isKindOf("CLine", ""));
    EXPECT_FALSE(platform::ClassRegistry::isKindOf("CLine", "CVariable"));
    EXPECT_FALSE(platform::ClassRegistry::isKindOf("CElement", "CLine"));
    EXPECT_FALSE(platform::ClassRegistry::isKindOf("CNoSuch", "CElement"));
    // CElement is known as a base but gives no object, so a file cannot ask for one by that name.
    EXPECT_EQ(platform::ClassRegistry::create("CElement"), nullptr);

    // A line read as a line or as any class; a variable list refuses it.
    const QByteArray bytes = fixtureBytes("clines.bin");
    load(bytes,
         [](Archive& ar) { EXPECT_EQ(platform::ReadObjectList<TLine>(ar, "CLine").size(), 2u); });
    load(bytes, [](Archive& ar) { EXPECT_EQ(platform::ReadObjectList<TLine>(ar, "").size(), 2u); });
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    // Built by hand because the error leaves bytes unread, which load would report as a second
    // failure.
    Archive ar(&buffer, Archive::Load);
    try {
        platform::ReadObjectList<TIncNumber>(ar, "CVariable");
        FAIL() << "a line read as a variable";
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.cause(), ArchiveError::WrongBase);
    }
}

TEST_F(ArchiveTest, RegistrationReplacesAndScopedRegistrationRestores)
{
    // A type of its own, so that dynamic_cast can tell an object made by the replacement from one
    // made by the first registration. It keeps the name CLine, under which it is registered.
    struct Other : TLine
    {
        QByteArray className() const override { return "CLine"; }
    };
    {
        // The result has to be held in a named variable: the old entry comes back when it is
        // destroyed, and a temporary would be gone before the checks.
        const auto stand = platform::scopedClass<Other>("CLine", "CShape", 3);
        EXPECT_EQ(platform::ClassRegistry::schema("CLine"), 3);
        EXPECT_EQ(platform::ClassRegistry::base("CLine"), "CShape");
        EXPECT_NE(dynamic_cast<Other*>(platform::ClassRegistry::create("CLine").get()), nullptr);
        // A plain second registration replaces the first.
        platform::registerClass<TLine>("CLine", "CElement", 4);
        EXPECT_EQ(platform::ClassRegistry::schema("CLine"), 4);
    }
    // What returns is the entry from before the scope, with schema 1, not the plain registration
    // with schema 4 made inside it.
    EXPECT_EQ(platform::ClassRegistry::schema("CLine"), 1);
    EXPECT_EQ(platform::ClassRegistry::base("CLine"), "CElement");
    {
        const auto fresh = platform::scopedClass<TDot>("CFreshClass", "CElement");
        EXPECT_TRUE(platform::ClassRegistry::known("CFreshClass"));
    }
    // The name had no earlier entry to restore, so leaving the scope removes it altogether.
    EXPECT_FALSE(platform::ClassRegistry::known("CFreshClass"));
}

TEST_F(ArchiveTest, WritingAnUnregisteredClassFails)
{
    TUnregistered o;
    try {
        store([&](Archive& ar) { ar.WriteObject(&o); });
        FAIL();
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.cause(), ArchiveError::UnknownClass);
    }
}

// --- Collections -----------------------------------------------------------

TEST_F(ArchiveTest, CollectionsMatchTheFixtureAndRoundTrip)
{
    QStringList strings{"Alpha", "", QStringLiteral(u"Gr\u00f6\u00dfe"), QStringLiteral(u"\u4e2d")};
    QVector<quint32> dwords{0, 1, 0xFFFFFFFF};
    // The smallest 32-bit value is written as a subtraction because the literal 0x80000000 would
    // be unsigned.
    QVector<qint32> ints{-1, 0, 0x7FFFFFFF, qint32(-0x7FFFFFFF - 1)};
    QVector<quint16> words{1, 0xFFFF};
    QMap<QString, QString> map{
        {"A", "1"}, {"B", ""}, {QStringLiteral(u"\u00c4"), QStringLiteral(u"\u20ac")}};
    // Captures by reference, so the same lambda first writes these variables and later fills them
    // from the fixture. Both directions thus follow one order of fields.
    const auto all = [&](Archive& ar) {
        platform::SerializeStringArray(ar, strings);
        platform::SerializeDWordArray(ar, dwords);
        platform::SerializeIntArray(ar, ints);
        platform::SerializeWordArray(ar, words);
        platform::SerializeStringMap(ar, map);
    };
    const QByteArray bytes = fixtureBytes("collections.bin");
    EXPECT_EQ(store(all), bytes);

    // make_tuple copies the values, which keeps the expected ones when the variables are
    // overwritten below.
    const auto expected = std::make_tuple(strings, dwords, ints, words, map);
    // The arrays hold stale items to show that loading replaces their content. The map is cleared
    // instead, because loading a map merges into what is there.
    strings = QStringList{"old"};
    dwords = {9};
    ints = {9};
    words = {9};
    map.clear();
    load(bytes, all);
    EXPECT_EQ(std::make_tuple(strings, dwords, ints, words, map), expected);

    // Past 0xFFFE items the counts take their long form.
    QVector<quint16> many(70000);
    for (int i = 0; i < many.size(); ++i)
        many[i] = quint16(i * 7);
    QStringList manyStrings;
    for (int i = 0; i < 0x10000; ++i)
        manyStrings.append(QString::number(i));
    const QByteArray big = store([&](Archive& ar) {
        platform::SerializeWordArray(ar, many);
        platform::SerializeStringArray(ar, manyStrings);
    });
    // 70000 is 0x11170, so the count is FFFF followed by 70110100.
    EXPECT_TRUE(big.startsWith(hex("FFFF70110100")));
    QVector<quint16> manyBack;
    QStringList stringsBack;
    load(big, [&](Archive& ar) {
        platform::SerializeWordArray(ar, manyBack);
        platform::SerializeStringArray(ar, stringsBack);
    });
    EXPECT_EQ(manyBack, many);
    EXPECT_EQ(stringsBack, manyStrings);
}

// --- Damaged and crafted files ----------------------------------------------

// Reads what composite.bin holds: elements, a string map, a string array.
void readComposite(Archive& ar)
{
    const auto list = platform::ReadObjectList<Serializable>(ar, "CElement");
    QMap<QString, QString> map;
    platform::SerializeStringMap(ar, map);
    QStringList strings;
    platform::SerializeStringArray(ar, strings);
}

TEST_F(ArchiveTest, CompositeFileReadsWhole)
{
    const QByteArray bytes = fixtureBytes("composite.bin");
    load(bytes, [](Archive& ar) {
        const auto list = platform::ReadObjectList<Serializable>(ar, "CElement");
        ASSERT_EQ(list.size(), 4u);
        const TTable* table = as<TTable>(list[1]);
        ASSERT_EQ(table->cells.size(), 3u);
        EXPECT_EQ(as<TLabel>(table->cells[1])->text, QStringLiteral(u"Caf\u00e9 \u4e2d"));
        EXPECT_EQ(as<TTable>(table->cells[2])->cells.size(), 1u);
        // The target is the first cell of the table read earlier, so a reference reaches into a
        // nested object and not just to an entry of the list.
        EXPECT_EQ(as<TLink>(list[2])->target, table->cells[0].get());
        EXPECT_EQ(as<TLabel>(list[3])->text, QString(300, u'x'));
        QMap<QString, QString> map;
        platform::SerializeStringMap(ar, map);
        EXPECT_EQ(map.value("key"), QStringLiteral("value"));
        QStringList strings;
        platform::SerializeStringArray(ar, strings);
        EXPECT_EQ(strings, QStringList({"", QStringLiteral(u"\u20ac")}));
        // Written back, the same bytes.
        EXPECT_EQ(store([&](Archive& out) {
                      platform::WriteObjectList(out, pointers(list));
                      platform::SerializeStringMap(out, map);
                      platform::SerializeStringArray(out, strings);
                  }),
                  fixtureBytes("composite.bin"));
    });
}

TEST_F(ArchiveTest, EveryTruncationIsAnError)
{
    const QByteArray bytes = fixtureBytes("composite.bin");
    // n stops one short of the full size, since the whole file reads without an error.
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        QByteArray part = bytes.left(n);
        QBuffer buffer(&part);
        buffer.open(QIODevice::ReadOnly);
        try {
            Archive ar(&buffer, Archive::Load);
            readComposite(ar);
            ADD_FAILURE() << "no error when cut at " << n;
        } catch (const ArchiveError& e) {
            // Two causes are possible. A cut inside a value runs out of bytes, while a cut after a
            // count may leave too few bytes for its items, which is found before any of them is
            // read.
            EXPECT_TRUE(e.cause() == ArchiveError::EndOfFile || e.cause() == ArchiveError::BadCount)
                << "cut at " << n << ": " << e.what();
        }
    }
}

TEST_F(ArchiveTest, MalformedFilesRaiseTheArchiveError)
{
    struct Case
    {
        const char* file;
        ArchiveError::Cause cause;
    };
    // The cause is checked and not just the throw, so a file that fails for another reason than
    // the intended one does not pass.
    const Case cases[] = {
        {"bad_count_large.bin", ArchiveError::BadCount},
        {"bad_count_dword.bin", ArchiveError::BadCount},
        {"bad_count_qword.bin", ArchiveError::BadCount},
        {"bad_string_length.bin", ArchiveError::BadCount},
        {"bad_string_qword.bin", ArchiveError::BadCount},
        {"bad_unicode_length.bin", ArchiveError::BadCount},
        {"bad_unknown_class.bin", ArchiveError::UnknownClass},
        {"bad_abstract_class.bin", ArchiveError::UnknownClass},
        {"bad_schema2.bin", ArchiveError::BadSchema},
        {"bad_name_long.bin", ArchiveError::UnknownClass},
        {"bad_name_empty.bin", ArchiveError::UnknownClass},
        {"bad_wrong_base.bin", ArchiveError::WrongBase},
        {"bad_null.bin", ArchiveError::BadReference},
        {"bad_backref.bin", ArchiveError::BadReference},
        {"bad_ref_class.bin", ArchiveError::BadReference},
        {"bad_ref_unknown.bin", ArchiveError::BadReference},
        {"bad_ref_big_unknown.bin", ArchiveError::BadReference},
        {"bad_ref_self_pending.bin", ArchiveError::BadReference},
        {"bad_classtag_object.bin", ArchiveError::BadReference},
        {"bad_classtag_unknown.bin", ArchiveError::BadReference},
        {"bad_classtag_zero.bin", ArchiveError::BadReference},
        {"bad_big_classtag.bin", ArchiveError::BadReference},
        {"bad_depth_33.bin", ArchiveError::TooDeep},
        {"bad_depth_bomb.bin", ArchiveError::TooDeep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QByteArray bytes = fixtureBytes(c.file);
        // An empty fixture would fail as a short file and show up as a wrong cause; this names the
        // real problem and ends the test.
        ASSERT_FALSE(bytes.isEmpty());
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        Archive ar(&buffer, Archive::Load);
        try {
            platform::ReadObjectList<Serializable>(ar, "CElement");
            ADD_FAILURE() << "read without an error";
        } catch (const ArchiveError& e) {
            EXPECT_EQ(e.cause(), c.cause) << e.what();
        }
    }
    // The deepest nesting allowed still reads.
    load(fixtureBytes("depth_32.bin"), [](Archive& ar) {
        EXPECT_EQ(platform::ReadObjectList<Serializable>(ar, "CElement").size(), 1u);
    });
}

TEST_F(ArchiveTest, WritingRefusesWhatCouldNotBeRead)
{
    // 33 nested tables: the writer stops where the reader would.
    auto outer = std::make_unique<TTable>();
    TTable* t = outer.get();
    // The loop adds kMaxDepth tables below the outer one, which makes one level more than is
    // allowed.
    for (int i = 0; i < Archive::kMaxDepth; ++i) {
        t->cells.push_back(std::make_unique<TTable>());
        // The pointer stays valid while the tree grows, because each table is a heap object owned
        // by a unique_ptr and does not move.
        t = static_cast<TTable*>(t->cells.back().get());
    }
    try {
        store([&](Archive& ar) { ar.WriteObject(outer.get()); });
        FAIL();
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.cause(), ArchiveError::TooDeep);
    }
}

TEST_F(ArchiveTest, NoObjectsAreReadAfterAnError)
{
    // A link whose shared object fails leaves the archive unusable for objects.
    QByteArray bytes = fixtureBytes("bad_schema2.bin");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Archive ar(&buffer, Archive::Load);
    // The first failure is the bad schema. The second call must then give BadReference, a
    // different cause, so it is a refusal of its own and not the same error met again.
    EXPECT_THROW(platform::ReadObjectList<Serializable>(ar, "CElement"), ArchiveError);
    try {
        ar.ReadObject("CElement");
        FAIL();
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.cause(), ArchiveError::BadReference);
    }
}

// --- Devices -----------------------------------------------------------------

// A pipe-like device: sequential, size unknown.
class Pipe : public QIODevice
{
public:
    // The device opens itself, so it is ready to read as soon as it exists.
    explicit Pipe(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        // The base class may have buffered bytes that were taken from m_data but not yet read by
        // the caller, so its share has to be added.
        return m_data.size() - m_pos + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        // Hands out small pieces, as a pipe does.
        const qint64 n = std::min<qint64>({max, m_data.size() - m_pos, 1000});
        // With at most 1000 bytes a call, the 65534-character string takes 66 calls or more, so a
        // reader that trusts a single short read would lose data. At the end n is 0 and nothing is
        // copied.
        std::memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    // Counts what was handed to QIODevice, which may run ahead of what the caller has read.
    qint64 m_pos = 0;
};

TEST_F(ArchiveTest, SequentialDevicesAreReadInBoundedSteps)
{
    Pipe pipe(fixtureBytes("composite.bin") + fixtureBytes("str_65534.bin"));
    Archive ar(&pipe, Archive::Load);
    // -1 means the size is unknown, so a count or length cannot be weighed against the bytes left
    // as it is for a buffer.
    EXPECT_EQ(ar.bytesLeft(), -1);
    readComposite(ar);
    EXPECT_EQ(ar.ReadString(), QString(65534, u'c'));

    // A length of 2 GB in a few bytes: an end-of-file error, not a 2 GB allocation.
    Pipe crafted(hex("FFFFFFFFFFFF7F") + "abc");
    Archive ar2(&crafted, Archive::Load);
    try {
        ar2.ReadString();
        FAIL();
    } catch (const ArchiveError& e) {
        // FF and FFFF lead to the 32-bit length 0x7FFFFFFF. On a buffer such a length is a
        // BadCount; here the lack shows when the three bytes run out, hence EndOfFile.
        EXPECT_EQ(e.cause(), ArchiveError::EndOfFile);
    }
}

TEST_F(ArchiveTest, LoadingLeavesTheDeviceAfterTheLastByteRead)
{
    QByteArray bytes = fixtureBytes("clines.bin") + "rest";
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    {
        Archive ar(&buffer, Archive::Load);
        EXPECT_EQ(ar.bytesLeft(), bytes.size());
        platform::ReadObjectList<TLine>(ar, "CElement");
        // The four bytes of "rest" are all that remains, so the list took no more than its own
        // bytes.
        EXPECT_EQ(ar.bytesLeft(), 4);
    }
    // Read after the archive is gone: its destructor too must leave the device at this position,
    // so that another reader can go on from there.
    EXPECT_EQ(buffer.readAll(), QByteArray("rest"));
}

class Refusing : public QIODevice
{
public:
    Refusing() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Returning -1 reports an error, unlike a short count, which would mean that part was written.
    qint64 writeData(const char*, qint64) override { return -1; }
};

TEST_F(ArchiveTest, AWriteFailureIsReported)
{
    Refusing device;
    Archive ar(&device, Archive::Store);
    // Stands outside the try block, as a text this small is held by the archive and reaches the
    // device at Flush. The device is declared before the archive and so outlives it.
    ar << QStringLiteral("text");
    try {
        ar.Flush();
        FAIL();
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.cause(), ArchiveError::WriteFailed);
    }
}

} // namespace
