// The element list and the element factory: creation, membership with table
// cells, the label-file record, hit testing, queries, the name check and the
// changes to all elements.
#include "test_elements.h"

#include "../support/message_capture.h"
#include "model/preference_service.h"

#include <QBrush>
#include <QImage>
#include <QPen>
#include <QSet>

#include <malloc.h>

using platform::ArchiveError;
using platform::Rect;

namespace {

using ElementList = ElementTest;

// Creates the shape through the list's own factory call, so the list holds it and gives it a name;
// an empty name argument keeps that generated one, such as "Box1". The bounds are refreshed after
// the area is set, because hit testing goes by the bounds.
CTestShape* addShape(CElementList& list, Rect area, const QString& name = {})
{
    auto* e = static_cast<CTestShape*>(list.CreateElement("CTestShape"));
    e->Area = area;
    if (!name.isEmpty())
        e->Name = name;
    e->UpdateBounds(nullptr);
    return e;
}

// A table of two cells, named by the list it joins.
CTestTable* addTable(CElementList& list)
{
    // The cells go in before the table joins the list, so that joining brings in all three
    // elements. After the move the local pointer is empty, which is why the pointer returned by
    // Append is used from then on.
    auto table = std::make_unique<CTestTable>();
    table->Area = {0, 0, 400, 200};
    table->addCell(std::make_unique<CTestShape>())->Area = {0, 0, 200, 100};
    table->addCell(std::make_unique<CTestShape>())->Area = {200, 0, 400, 100};
    auto* t = static_cast<CTestTable*>(list.Append(std::move(table)));
    t->MakeUniqueName(list);
    return t;
}

// Returns the cause of a failed load so that callers can compare it. A load that succeeds is
// itself a test failure; the value returned after that only completes the function. Exceptions of
// other types are not caught here.
ArchiveError::Cause loadFailure(const QByteArray& bytes)
{
    CElementList list;
    try {
        loadWith(bytes, [&](platform::Archive& ar) { list.Serialize(ar); });
    } catch (const ArchiveError& e) {
        return e.cause();
    }
    ADD_FAILURE() << "the list loaded";
    return ArchiveError::BadData;
}

} // namespace

TEST_F(ElementList, CreateElementAppendsAndNamesOrGivesNothing)
{
    CElement* a = theElementList.CreateElement("CTestShape");
    CElement* b = theElementList.CreateElement("CTestShape");
    // Both pointers must exist before b is read below.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(theElementList.GetCount(), 2);
    EXPECT_EQ(theElementList.GetAt(1), b);
    EXPECT_EQ(b->Name, "Box2");
    EXPECT_EQ(theElementList.CreateElement("CNoSuchElement"), nullptr);
    EXPECT_EQ(theElementList.CreateElement("ctestshape"), nullptr); // names are exact
    // A class that is not an element is refused just like an unknown one, and the count below
    // shows that a refusal adds nothing to the list.
    EXPECT_EQ(theElementList.CreateElement("CTestNotElement"), nullptr);
    EXPECT_EQ(theElementList.GetCount(), 2);
}

// New names must be exactly those of asking every name in turn, whatever
// happened to the list: additions of mixed kinds, gaps, names changed by hand
// (in any letter case, to numbers with leading zeros or to other kinds'
// names), removals and replacements.
TEST_F(ElementList, NewNamesAreTheFirstFreeNumberAfterEveryKindOfChange)
{
    // The slow but plain reference: it tries 1, 2, 3 and so on, and compares each candidate with
    // every name in the list except that of self. With "Box1" and "BOX3" present it gives 2.
    // "box01" does not block 1, since the whole text is compared. The loop ends because a list of
    // n elements can take at most n candidates.
    const auto askEachName = [](const CElementList& list, const QString& type,
                                const CElement* self) {
        for (quint64 n = 1;; ++n) {
            const QString candidate = type + QString::number(n);
            bool taken = false;
            for (const CElement* e : list)
                taken =
                    taken || (e != self && e->Name.compare(candidate, Qt::CaseInsensitive) == 0);
            if (!taken)
                return n;
        }
    };
    // "Code2" ends in a digit on purpose of the test: "Code21" is number 1 of that type, although
    // its trailing digits read as 21.
    const QString types[] = {QStringLiteral("Box"), QStringLiteral("Line"), QStringLiteral("Text"),
                             QStringLiteral("Code2")};
    // Among these are names without a number, with text after it, with a leading zero, and with a
    // number too large for 32 bits.
    const QString handNames[] = {
        QStringLiteral("BOX3"),  QStringLiteral("box01"),          QStringLiteral("Line"),
        QStringLiteral("Text7"), QStringLiteral("Box2x"),          QStringLiteral("Code21"),
        QStringLiteral("line2"), QStringLiteral("Box99999999999"), QStringLiteral(""),
        QStringLiteral("Box4"),  QStringLiteral("Box150"),         QStringLiteral("BOX120")};
    CElementList list;
    // The seed is fixed, so every run makes the same changes and a reported step can be reached
    // again.
    quint32 seed = 7;
    // The high bits are used because the low bits of such a generator repeat after a short cycle.
    // The first draw from seed 7 is 52332, so next(10) gives 2. The argument must not be 0, as it
    // is the divisor.
    const auto next = [&seed](quint32 below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    for (int step = 0; step < 3000; ++step) {
        const quint32 op = next(10);
        // Of ten draws, five add, two rename, two delete and one replaces. An empty list forces an
        // addition, which keeps the later branches from drawing an index below 0 elements.
        if (op < 5 || list.IsEmpty()) {
            auto shape = std::make_unique<CTestShape>();
            shape->typeName = types[next(4)];
            CElement* e = list.Append(std::move(shape));
            ASSERT_NE(e, nullptr);
            e->MakeUniqueName(list);
            // Its own name never counts against it.
            ASSERT_EQ(list.FirstFreeNumber(e->GetTypeName(), e),
                      askEachName(list, e->GetTypeName(), e));
        } else if (op < 7) {
            // The name is assigned straight to the element without any call on the list, so the
            // list's answers must stay right after a change it was not told about.
            list.GetAt(int(next(quint32(list.GetCount()))))->Name =
                handNames[next(quint32(std::size(handNames)))];
        } else if (op < 9) {
            list.DeleteElement(list.GetAt(int(next(quint32(list.GetCount())))));
        } else {
            // The replacement brings a name from the table that may already be in use. The list
            // takes over the released pointer, and the old element is destroyed at the end of this
            // block.
            auto shape = std::make_unique<CTestShape>();
            shape->Name = handNames[next(quint32(std::size(handNames)))];
            std::unique_ptr<CElement> old =
                list.SetElementAt(int(next(quint32(list.GetCount()))), shape.release());
        }
        // Every type is asked after every step, not just the one touched, because a rename can
        // move a name from one type to another.
        for (const QString& type : types)
            ASSERT_EQ(list.FirstFreeNumber(type, nullptr), askEachName(list, type, nullptr))
                << "step " << step << " type " << type.toStdString();
    }
}

// A label file may number its elements anything: a few names numbered near a
// million, each after a prefix of its own, must not cost the name index a
// table of a million counts apiece.
TEST_F(ElementList, NamesWithLargeNumbersCostLittle)
{
    CElementList list;
    // Gives 64 different prefixes, from "P0x_1000000" to "P63x_1000000", so that nothing can be
    // shared between their counts.
    for (int i = 0; i < 64; ++i) {
        auto shape = std::make_unique<CTestShape>();
        shape->Name = QStringLiteral("P%1x_1000000").arg(i);
        ASSERT_NE(list.Append(std::move(shape)), nullptr);
    }
    // Adds the bytes in use on the ordinary heap to those in separately mapped blocks; glibc
    // places large allocations in the latter, so leaving them out could miss just the big tables
    // this test looks for.
    const auto heapInUse = [] {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    const size_t before = heapInUse();
    EXPECT_EQ(list.FindElement(QStringLiteral("p0X_1000000")), list.GetAt(0));
    // Only the number 1000000 is taken for this prefix, so the first free one is 1.
    EXPECT_EQ(list.FirstFreeNumber(QStringLiteral("P0x_"), nullptr), 1u);
    const size_t after = heapInUse();
    // The limit is 16 MiB. A million four-byte counts for each of 64 prefixes would take 256
    // million bytes. The comparison comes before the subtraction because the sizes are unsigned,
    // and a shrinking heap would wrap round to a huge value.
    EXPECT_LT(after > before ? after - before : 0, size_t(16) << 20);
}

TEST_F(ElementList, FactoryKnowsTheFortyOneClassNames)
{
    const QList<QByteArray>& names = ElementClassNames();
    EXPECT_EQ(names.size(), 41);
    // Putting the names into a set drops repeats, so an equal size proves that no class is listed
    // twice.
    EXPECT_EQ(QSet<QByteArray>(names.begin(), names.end()).size(), 41);
    EXPECT_TRUE(names.contains("CGS1DataBar"));
    EXPECT_FALSE(names.contains("CBackground"));
}

TEST_F(ElementList, FindElementIgnoresCase)
{
    CTestShape* text = addShape(theElementList, {0, 0, 10, 10}, "Text1");
    // "Text10" begins with "Text1" and must not be taken for it.
    addShape(theElementList, {0, 0, 10, 10}, "Text10");
    EXPECT_EQ(theElementList.FindElement("TEXT1"), text);
    EXPECT_EQ(theElementList.FindElement("Text2"), nullptr);
    EXPECT_EQ(theElementList.FindById(text->Id()), text);
}

TEST_F(ElementList, NameCheck)
{
    CTestShape* box = addShape(theElementList, {0, 0, 10, 10}, "Box1");
    addShape(theElementList, {0, 0, 10, 10}, "Text1");
    struct Case
    {
        QString name;
        bool valid;
        QString trimmed;
    };
    // A name must begin with a letter, which rules out "1abc" and "_x", though digits and
    // underscores are fine later on. Accented letters count as letters. Another element's name is
    // refused whatever its letter case.
    const Case cases[] = {
        {"1abc", false, "1abc"},
        {"a-b", false, "a-b"},
        {"", false, ""},
        {"   ", false, ""},
        {"  Box_9  ", true, "Box_9"},
        {"BOX1", true, "BOX1"}, // its own name in other case
        {"text1", false, "text1"},
        {"_x", false, "_x"},
        {QStringLiteral("Gr\u00f6\u00dfe2"), true, QStringLiteral("Gr\u00f6\u00dfe2")},
    };
    for (const Case& c : cases) {
        MessageCapture messages;
        QString name = c.name;
        // The name is trimmed in place even when it is refused: three spaces come back as an empty
        // string.
        EXPECT_EQ(theElementList.IsValidElementName(box, name), c.valid) << c.name.toStdString();
        EXPECT_EQ(name, c.trimmed);
        EXPECT_EQ(messages.ids(), c.valid ? QList<int>{} : QList<int>{63061});
    }
}

TEST_F(ElementList, StoresNonChildElementsAsObjectsMatchingTheFixture)
{
    // These areas, names and sources are what the stored fixture holds, and the loading test below
    // expects the same values. Changing one side means changing the others.
    CTestShape* a = addShape(theElementList, {10, 20, 110, 70});
    CTestShape* b = addShape(theElementList, {200, 30, 260, 90});
    b->DataSource = SourceKeyboard;
    ASSERT_EQ(a->Name, "Box1");
    const QByteArray bytes = storeWith([](platform::Archive& ar) { theElementList.Serialize(ar); });
    // Comparing as hex makes a difference readable when the test fails.
    EXPECT_EQ(bytes.toHex(), readFixture("list_two_shapes.bin").toHex());
}

TEST_F(ElementList, LoadsElementsAgainstTheElementBase)
{
    CElementList list;
    EXPECT_EQ(loadWith(readFixture("list_two_shapes.bin"),
                       [&](platform::Archive& ar) { list.Serialize(ar); }),
              0);
    ASSERT_EQ(list.GetCount(), 2);
    // The dynamic cast proves that the archive created the class named in the record, not just
    // some element.
    auto* first = dynamic_cast<CTestShape*>(list.GetAt(0));
    auto* second = dynamic_cast<CTestShape*>(list.GetAt(1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Name, "Box1");
    EXPECT_EQ(first->Area, Rect(10, 20, 110, 70));
    EXPECT_EQ(second->Name, "Box2");
    EXPECT_EQ(second->DataSource, SourceKeyboard);
    EXPECT_EQ(second->Area, Rect(200, 30, 260, 90));
}

TEST_F(ElementList, RefusesForeignClassesAndRepeatedObjects)
{
    // The first fixture holds a class outside the element base, the second the same object twice;
    // a list that owns its elements cannot hold one object in two places.
    EXPECT_EQ(loadFailure(readFixture("list_foreign_class.bin")), ArchiveError::WrongBase);
    EXPECT_EQ(loadFailure(readFixture("list_repeated_object.bin")), ArchiveError::BadReference);
    // A count larger than the bytes can hold, a truncated record.
    EXPECT_EQ(loadFailure(QByteArray::fromHex("ff7f")), ArchiveError::BadCount);
    // Cutting the good fixture after 120 bytes ends it in the middle of the data, so the load must
    // stop with an error instead of keeping a partial element silently.
    EXPECT_EQ(loadFailure(readFixture("list_two_shapes.bin").left(120)), ArchiveError::EndOfFile);
    // A list that only refers to elements cannot take loaded ones over.
    CElementList refs(CElementList::RefersToElements);
    EXPECT_THROW(loadWith(readFixture("list_two_shapes.bin"),
                          [&](platform::Archive& ar) { refs.Serialize(ar); }),
                 ArchiveError);
}

TEST_F(ElementList, TableCellsAreListedButOwnedAndStoredByTheTable)
{
    // One table and its two cells make three entries.
    CTestTable* table = addTable(theElementList);
    ASSERT_EQ(theElementList.GetCount(), 3);
    EXPECT_EQ(theElementList.GetAt(1)->Name, "Box1");
    EXPECT_EQ(theElementList.GetAt(2)->Name, "Box2");
    EXPECT_EQ(table->Name, "Table1");

    // Stored once: the count is 1 and the cells travel inside the table.
    const QByteArray bytes = storeWith([](platform::Archive& ar) { theElementList.Serialize(ar); });
    // The stored count is two bytes, low byte first, and reads 1 although the list has three
    // entries.
    EXPECT_EQ(bytes.left(2), QByteArray::fromHex("0100"));

    // Drawing skips the cells, though they meet the clip.
    theElementList.RecalcAllBounds(nullptr);
    // The first cell covers this 10 by 10 area, so it is left out for being a cell and not for
    // lying outside the clip.
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter dc(&image);
    theElementList.DrawAll(dc, {0, 0, 10, 10});
    dc.end();
    EXPECT_EQ(table->draws, 1);
    EXPECT_EQ(table->cells[0]->draws, 0);

    // Loading brings the cells back into the list beside their table.
    CElementList loaded;
    loadWith(bytes, [&](platform::Archive& ar) { loaded.Serialize(ar); });
    ASSERT_EQ(loaded.GetCount(), 3);
    auto* t = dynamic_cast<CTestTable*>(loaded.GetAt(0));
    ASSERT_NE(t, nullptr);
    // The list entry must be the table's own cell object and not a second copy of it.
    EXPECT_EQ(loaded.GetAt(1), t->cells[0].get());
    EXPECT_TRUE(loaded.GetAt(2)->IsChild);

    // Removing the table takes its cells with it; deleting it deletes them.
    EXPECT_TRUE(theElementList.RemoveElement(table));
    EXPECT_TRUE(theElementList.IsEmpty());
    EXPECT_TRUE(theElementList.AddHead(table));
    EXPECT_EQ(theElementList.GetCount(), 3);
    EXPECT_FALSE(theElementList.AddTail(table)); // held once, deleted once
    EXPECT_EQ(theElementList.GetCount(), 3);
    // From here on the table pointer is dangling and must not be used.
    EXPECT_TRUE(theElementList.DeleteElement(table));
    EXPECT_TRUE(theElementList.IsEmpty());
    // This element lives on the stack, so a list that deleted something it does not hold would
    // corrupt memory here.
    CTestShape stranger;
    EXPECT_FALSE(theElementList.DeleteElement(&stranger));
    EXPECT_FALSE(theElementList.RemoveElement(&stranger));
}

TEST_F(ElementList, SetElementAtSwapsAndHandsTheOldOneBack)
{
    CTestShape* a = addShape(theElementList, {0, 0, 10, 10});
    CTestShape* b = addShape(theElementList, {0, 0, 20, 20});
    auto copy = std::make_unique<CTestShape>(*a);
    // SetElementAt takes a raw pointer and becomes its owner, hence the release; the element it
    // replaces comes back in a unique_ptr that the caller now owns.
    CElement* c = copy.release();
    std::unique_ptr<CElement> old = theElementList.SetElementAt(0, c);
    EXPECT_EQ(old.get(), a);
    EXPECT_EQ(theElementList.GetAt(0), c);
    EXPECT_EQ(theElementList.GetAt(1), b);

    // A table put in brings its cells; the table taken out takes them along.
    auto table = std::make_unique<CTestTable>();
    table->addCell(std::make_unique<CTestShape>());
    CTestTable* t = table.get();
    std::unique_ptr<CElement> replaced = theElementList.SetElementAt(1, table.release());
    EXPECT_EQ(replaced.get(), b);
    // The count is one shape, the table and its one cell.
    EXPECT_EQ(theElementList.GetCount(), 3);
    auto plain = std::make_unique<CTestShape>();
    // Position 1 holds the table, with its cell behind it. Taking the table out removes both
    // entries and the new shape adds one, so three become two.
    std::unique_ptr<CElement> back = theElementList.SetElementAt(1, plain.release());
    EXPECT_EQ(back.get(), t);
    EXPECT_EQ(theElementList.GetCount(), 2);

    // Detach passes ownership to the caller. A second call finds nothing to give, which is safe to
    // ask since c is still alive in detached.
    std::unique_ptr<CElement> detached = theElementList.Detach(c);
    EXPECT_EQ(detached.get(), c);
    EXPECT_EQ(theElementList.GetCount(), 1);
    EXPECT_EQ(theElementList.Detach(c), nullptr);
}

TEST_F(ElementList, ReferringListsNeverDeleteOrListCells)
{
    CTestTable* table = addTable(theElementList);
    {
        // A referring list holds just the pointer, so it counts the table as one entry and lists
        // none of its cells.
        CElementList selection(CElementList::RefersToElements);
        EXPECT_TRUE(selection.AddTail(table));
        EXPECT_EQ(selection.GetCount(), 1);
        // There is no ownership to hand over, so the result is null even though the table was in
        // the list.
        EXPECT_EQ(selection.Detach(table), nullptr);
        EXPECT_TRUE(selection.AddTail(table));
    } // the selection forgets the table; the label still owns it
    EXPECT_EQ(theElementList.GetCount(), 3);
    // Reading the cells also shows that the table itself outlived the selection.
    EXPECT_EQ(table->cells.size(), 2u);
}

TEST_F(ElementList, SmallestBoundsWinTheHitTest)
{
    // The point (120, 120) lies in all three shapes, and (10, 10) only in the two large ones,
    // whose bounds are equal.
    CTestShape* big = addShape(theElementList, {0, 0, 500, 500});
    CTestShape* small = addShape(theElementList, {100, 100, 150, 150});
    CTestShape* bigAgain = addShape(theElementList, {0, 0, 500, 500});
    EXPECT_EQ(theElementList.ElementAtPoint(120, 120), small);
    EXPECT_EQ(theElementList.ElementAtPoint(10, 10), big);      // the earlier on a tie
    EXPECT_EQ(theElementList.ElementAtPoint(500, 10), nullptr); // right edge excluded
    EXPECT_EQ(theElementList.FindSmallest(), small);
    // After this call the test owns the shape until AddHead gives it back.
    theElementList.RemoveElement(small);
    EXPECT_EQ(theElementList.ElementAtPoint(120, 120), big);
    EXPECT_TRUE(theElementList.AddHead(small));
    // The small shape is now first in the list instead of second and still wins, so its size
    // decides and not its place.
    EXPECT_EQ(theElementList.ElementAtPoint(120, 120), small);
    EXPECT_NE(bigAgain, nullptr);
    EXPECT_EQ(CElementList().FindSmallest(), nullptr);
}

TEST_F(ElementList, DataQueries)
{
    // This one keeps the default fixed source, which is why it is missing from the data element
    // names below.
    CTestShape* a = addShape(theElementList, {0, 0, 1, 1}, "Fixed1");
    CTestShape* b = addShape(theElementList, {0, 0, 1, 1}, "Entry");
    CTestShape* c = addShape(theElementList, {0, 0, 1, 1}, "Field");
    b->DataSource = SourceKeyboard;
    c->DataSource = SourceDatabase;
    c->SourceName = "Price";
    EXPECT_TRUE(theElementList.HasVariableData());
    EXPECT_TRUE(theElementList.HasKeyboardData());
    EXPECT_TRUE(theElementList.HasDataSource(SourceDatabase));
    EXPECT_FALSE(theElementList.HasDataSource(SourceIncrementingNumber));
    EXPECT_TRUE(theElementList.HasDatabaseField());
    EXPECT_TRUE(theElementList.HasDatabaseField("PRICE"));
    EXPECT_FALSE(theElementList.HasDatabaseField("Cost"));
    const QStringList names = theElementList.GetDataElementNames();
    EXPECT_EQ(names, QStringList({"Entry", "Field"}));
    // The search ignores case and accepts the beginning of a name. When nothing matches it falls
    // back to entry 0, so 0 does not prove a match; only an empty list gives -1.
    EXPECT_EQ(CElementList::FindNameEntry(names, "fi"), 1);
    EXPECT_EQ(CElementList::FindNameEntry(names, "zz"), 0);
    EXPECT_EQ(CElementList::FindNameEntry({}, "zz"), -1);
    // An exact match comes before an earlier entry that only begins with it.
    EXPECT_EQ(CElementList::FindNameEntry({"Qty2", "Qty"}, "qty"), 1);
    EXPECT_EQ(CElementList::FindNameEntry({"Qty2", "Qty"}, "Qt"), 0);
    EXPECT_EQ(a->DataSource, SourceFixed);
    EXPECT_FALSE(theElementList.UsesNumericFormat());
}

TEST_F(ElementList, DatabaseUnlinkingAndFieldCheck)
{
    FakeDatabase db;
    ServiceScope<DatabaseService, services::setDatabase> scope(&db);
    // The database knows "Price" but not "Cost", so exactly one of the two elements has lost its
    // field.
    db.fields = {{"Price", "1"}};
    CTestShape* kept = addShape(theElementList, {0, 0, 1, 1});
    CTestShape* lost = addShape(theElementList, {0, 0, 1, 1});
    kept->DataSource = lost->DataSource = SourceDatabase;
    kept->SourceName = "Price";
    lost->SourceName = "Cost";
    // The check also repairs: it returns false and turns the element without a field into a
    // keyboard one. That is why the same call succeeds a few lines later.
    EXPECT_FALSE(theElementList.CheckDatabaseFields());
    EXPECT_EQ(kept->DataSource, SourceDatabase);
    EXPECT_EQ(lost->DataSource, SourceKeyboard);
    EXPECT_TRUE(theElementList.CheckDatabaseFields());
    // Unlinking does not ask whether the field exists, so the element with a good field becomes a
    // keyboard one too.
    theElementList.UnlinkDatabaseElements();
    EXPECT_EQ(kept->DataSource, SourceKeyboard);
}

TEST_F(ElementList, ValidationStopsAtTheFirstFailure)
{
    CTestShape* a = addShape(theElementList, {0, 0, 1, 1});
    CTestShape* b = addShape(theElementList, {0, 0, 1, 1});
    a->DataSource = b->DataSource = SourceKeyboard;
    // Both elements are required and empty, so going on after the first failure would give two
    // messages.
    a->MustEnterData = b->MustEnterData = 1;
    MessageCapture messages;
    EXPECT_FALSE(theElementList.ValidateAllData());
    EXPECT_EQ(messages.messages.size(), 1);
    a->data = b->data = "x";
    EXPECT_TRUE(theElementList.ValidateAllData());
}

TEST_F(ElementList, PaperSkipsDoNotPrintElements)
{
    CTestShape* shown = addShape(theElementList, {0, 0, 10, 10});
    CTestShape* hidden = addShape(theElementList, {0, 0, 10, 10});
    hidden->NotPrinted = 1;
    QImage image(10, 10, QImage::Format_RGB32);
    {
        // The inner block ends this painter before the second one starts, since Qt allows one
        // active painter on an image at a time.
        QPainter dc(&image);
        theElementList.DrawAll(dc, {0, 0, 10, 10});
    }
    EXPECT_EQ(hidden->draws, 1);
    // While this scope lasts the image counts as a printer, and the same drawing call then leaves
    // out the hidden element. Its count stays at the 1 from the screen pass, while the other
    // reaches 2.
    PrinterDeviceScope paper(&image);
    QPainter dc(&image);
    theElementList.DrawAll(dc, {0, 0, 10, 10});
    EXPECT_EQ(shown->draws, 2);
    EXPECT_EQ(hidden->draws, 1);
}

TEST_F(ElementList, CloneChoosesTheClassByTypeAndSymbology)
{
    struct Case
    {
        int type;
        int symbology;
        QByteArray name;
    };
    // The symbology matters for barcodes alone; the other types carry 0, which for a barcode would
    // mean "CCode39". Types and symbologies without a class give an empty name.
    const Case cases[] = {
        {TypeLine, 0, "CLine"},
        {TypeBox, 0, "CBox"},
        {TypeEllipse, 0, "CEllipse"},
        {TypeText, 0, "CText"},
        {TypePrice, 0, "CPriceField"},
        {TypePicture, 0, "CImage"},
        {TypeOleObject, 0, "COleObject"},
        {TypeSymbol, 0, "CSymbol"},
        {TypeTable, 0, "CTable"},
        {TypeArcText, 0, "CArcText"},
        {TypeNone, 0, ""},
        {11, 0, ""},
        {TypeBarcode, 0, "CCode39"},
        {TypeBarcode, 1, ""},
        {TypeBarcode, 13, ""},
        {TypeBarcode, 12, "CPostnet"},
        {TypeBarcode, 24, "CPDF417"},
        {TypeBarcode, 28, "CUccEan128"},
        {TypeBarcode, 32, "CQRCode"},
        {TypeBarcode, 33, ""},
        {TypeBarcode, -1, ""},
    };
    for (const Case& c : cases) {
        CTestBarcode e;
        e.type = c.type;
        e.symbology = c.symbology;
        EXPECT_EQ(CloneClassName(e), c.name) << c.type << "/" << c.symbology;
    }
    // A barcode without the barcode hooks has no symbology to go by.
    CTestShape plain;
    // Claiming the barcode type is not enough: the result is empty and does not fall back to the
    // class of symbology 0.
    plain.type = TypeBarcode;
    EXPECT_EQ(CloneClassName(plain), "");
    CTestBarcode fim;
    fim.symbology = 13;
    MessageCapture messages;
    // With no class to clone into, the result is null and the user sees no message, so callers
    // have to check for it.
    EXPECT_EQ(CloneElement(fim), nullptr);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ElementList, CloneCopiesThroughTheRegisteredClass)
{
    // The test shape stands in for the box class for this test only.
    const auto stand = scopedElementClass<CTestShape>("CBox");
    CTestShape box;
    box.Name = "Box7";
    box.Area = {1, 2, 3, 4};
    // The clone goes from the element's type to the class name "CBox" and from there to the class
    // registered under it, here the test shape.
    std::unique_ptr<CElement> copy = CloneElement(box);
    ASSERT_NE(copy, nullptr);
    auto* shape = dynamic_cast<CTestShape*>(copy.get());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->Name, "Box7");
    EXPECT_EQ(shape->Area, Rect(1, 2, 3, 4));
    // A clone carries over the name and area but gets an identity of its own, and it stays outside
    // the label until someone adds it.
    EXPECT_NE(shape->Id(), box.Id());
    EXPECT_FALSE(theElementList.Contains(shape));
    // An element that is not of the registered class is not copied.
    CElement base;
    EXPECT_EQ(ElementFactory::copy("CBox", base), nullptr);
    EXPECT_EQ(ElementFactory::copy("CNoSuchElement", box), nullptr);
}

TEST_F(ElementList, RotateLabelIsOneUndoGroupAndLeavesNothingSelected)
{
    FakePaper paper;
    FakePrinter printer;
    FakeUndo undo;
    PreferenceService prefs;
    ServiceScope<PaperService, services::setPaper> s1(&paper);
    ServiceScope<PrinterService, services::setPrinter> s2(&printer);
    ServiceScope<UndoService, services::setUndo> s3(&undo);
    ServiceScope<PreferenceService, services::setPreferences> s4(&prefs);
    // An angle unlike a quarter turn is set beforehand, so the check after the rotation shows that
    // the user's own setting is still in place.
    prefs.SetRotationAngle(0.5);

    theElementList.RotateLabel(nullptr); // empty: nothing at all
    EXPECT_TRUE(undo.records.empty());

    CTestTable* table = addTable(theElementList);
    // The area is wider than high, so a quarter turn must show as 100 by 50 becoming 50 by 100.
    table->Area = {0, 0, 100, 50};
    table->UpdateBounds(nullptr);
    theElementList.RotateLabel(nullptr);
    // The three records are the group start, the table and the group end. A cell that was recorded
    // as well would make more.
    ASSERT_EQ(undo.records.size(), 3u); // the cells are rotated by their table
    EXPECT_EQ(undo.records[0].first, UndoGroupStart);
    EXPECT_EQ(undo.records[1], std::make_pair(UndoModified, static_cast<CElement*>(table)));
    EXPECT_EQ(undo.records[2].first, UndoGroupEnd);
    EXPECT_DOUBLE_EQ(prefs.RotationAngle(), 0.5);
    EXPECT_EQ(table->State, 0);
    // Turned about its corner and moved to the right-hand edge of the label.
    EXPECT_EQ(table->Area.width(), 50);
    EXPECT_EQ(table->Area.height(), 100);
    EXPECT_EQ(table->Area.top, 0);
    // The right edge may be off by up to 2 units.
    EXPECT_NEAR(table->Area.right, paper.width, 2);
}

TEST_F(ElementList, ScaleToStockReachesTableCells)
{
    FakePaper paper;
    ServiceScope<PaperService, services::setPaper> scope(&paper);
    CTestTable* table = addTable(theElementList);
    theElementList.ScaleToStock(nullptr, 500, 300);
    // The size halves from 400 by 200 to 200 by 100. The second cell goes from (200, 0, 400, 100)
    // to (100, 0, 200, 50); scaling it once by itself and again through its table would give (50,
    // 0, 100, 25).
    EXPECT_EQ(table->Area, Rect(0, 0, 200, 100));
    EXPECT_EQ(table->cells[1]->Area, Rect(100, 0, 200, 50));
}

TEST_F(ElementList, CheckedPenBrushAndAllocations)
{
    MessageCapture messages;
    QPen pen;
    QBrush brush;
    EXPECT_TRUE(CreateCheckedPen(pen, 10, RGB(255, 0, 0)));
    EXPECT_EQ(pen.color(), QColor(255, 0, 0));
    EXPECT_EQ(pen.widthF(), 10);
    EXPECT_TRUE(CreateCheckedBrush(brush, RGB(0, 0, 255)));
    EXPECT_EQ(brush.color(), QColor(0, 0, 255));
    EXPECT_TRUE(messages.empty());
    // A negative width and a value that is no RGB colour are each refused with a message of their
    // own, so the same id appears twice.
    EXPECT_FALSE(CreateCheckedPen(pen, -1, 0));
    EXPECT_FALSE(CreateCheckedBrush(brush, 0xFFFFFFFFu));
    EXPECT_EQ(messages.ids(), QList<int>({63001, 63001}));

    // A second capture starts empty, which keeps the pen and brush messages out of the allocation
    // checks.
    MessageCapture memory;
    // Asking for nothing gives null without a message, so null by itself does not mean that memory
    // ran out.
    EXPECT_EQ(AllocInts(0), nullptr);
    EXPECT_EQ(AllocBytes(0), nullptr);
    EXPECT_TRUE(memory.empty());
    EXPECT_NE(AllocBytes(16), nullptr);
    // 2^30 ints of four bytes come to 4 GiB, a request that must be refused with a message.
    EXPECT_EQ(AllocInts(size_t(1) << 30), nullptr);
    EXPECT_EQ(memory.ids(), QList<int>({63000}));
}

TEST_F(ElementList, ProgressStepsAddUp)
{
    addTable(theElementList);
    // The cells count as well: one table with two cells makes three steps.
    EXPECT_EQ(theElementList.CountProgressSteps(), 3);
}
