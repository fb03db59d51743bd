// The table of element kinds and the lists derived from it: class names,
// the symbology map, the clone class and the insert tools.
#include "test_elements.h"

#include "model/element_kinds.h"
#include "model/model_classes.h"

#include <QSet>

namespace {

using ElementKinds = ElementTest;

TEST_F(ElementKinds, ClassNamesAreTheRowsInOrder)
{
    const auto rows = element_kinds::All();
    const QList<QByteArray>& names = ElementClassNames();
    ASSERT_EQ(names.size(), qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(names.at(qsizetype(i)), QByteArray(rows[i].className));
        EXPECT_EQ(element_kinds::OfClass(rows[i].className), &rows[i]);
    }
    EXPECT_EQ(element_kinds::OfClass("CNoSuchElement"), nullptr);
}

TEST_F(ElementKinds, EveryRegisteredClassCreatesAnElementOfItsRowsType)
{
    RegisterModelElementClasses();
    int created = 0;
    for (const element_kinds::Kind& k : element_kinds::All()) {
        // Classes of subsystems not linked into this suite are not registered.
        if (!ElementFactory::creatable(k.className))
            continue;
        EXPECT_TRUE(k.designerCreates) << k.className;
        const std::unique_ptr<CElement> e = ElementFactory::create(k.className);
        ASSERT_NE(e, nullptr) << k.className;
        EXPECT_EQ(e->GetType(), k.type) << k.className;
        EXPECT_EQ(e->className(), QByteArray(k.className));
        EXPECT_EQ(platform::ClassRegistry::base(k.className), QByteArray(k.archiveBase))
            << k.className;
        // The clone class of an element of the row's type is the first row of that type.
        EXPECT_EQ(CloneClassName(*e), QByteArray(element_kinds::OfType(k.type)->className));
        ++created;
    }
    EXPECT_GE(created, 3); // lines, boxes and ellipses at least
}

TEST_F(ElementKinds, EverySymbologyMapsBackToItsRow)
{
    QSet<int> symbologies;
    for (const element_kinds::Kind& k : element_kinds::All()) {
        if (k.type != TypeBarcode) {
            EXPECT_EQ(k.symbology, -1) << k.className;
            continue;
        }
        EXPECT_FALSE(symbologies.contains(k.symbology)) << k.className;
        symbologies.insert(k.symbology);
        EXPECT_EQ(SymbologyClassName(k.symbology), QByteArray(k.className));
        EXPECT_EQ(element_kinds::OfSymbology(k.symbology), &k);
        CTestBarcode barcode;
        barcode.symbology = k.symbology;
        EXPECT_EQ(CloneClassName(barcode), QByteArray(k.className));
    }
    // Codes 0 to 32 but the two without a class of their own.
    EXPECT_EQ(symbologies.size(), 31);
    for (int code : {1, 13, 33, -1})
        EXPECT_EQ(SymbologyClassName(code), QByteArray()) << code;
}

TEST_F(ElementKinds, EveryInsertCommandIsOneToolOfItsRows)
{
    QSet<int> commands;
    for (const element_kinds::Kind& k : element_kinds::All()) {
        for (const element_kinds::Tool& t : k.tools) {
            if (t.command == element_kinds::NoCommand)
                continue;
            EXPECT_TRUE(element_kinds::OfCommand(t.command).contains(&k)) << k.className;
            EXPECT_NE(t.placement, element_kinds::NoPlacement) << k.className;
            EXPECT_TRUE(t.text && *t.text) << k.className;
            // Rows sharing a command share its tool.
            const element_kinds::Tool* found = element_kinds::ToolOf(t.command);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->placement, t.placement);
            EXPECT_STREQ(found->text, t.text);
            commands.insert(t.command);
        }
    }
    QList<int> listed;
    for (const element_kinds::Tool* t : element_kinds::Tools())
        listed.append(t->command);
    EXPECT_EQ(QSet<int>(listed.begin(), listed.end()), commands);
    EXPECT_EQ(listed.size(), commands.size());
    // The text has two insert commands; every barcode class shares one.
    EXPECT_EQ(element_kinds::OfCommand(element_kinds::InsertText),
              element_kinds::OfCommand(element_kinds::InsertTextBox));
    EXPECT_EQ(element_kinds::OfCommand(element_kinds::InsertBarcode).size(), 31);
    EXPECT_EQ(element_kinds::OfCommand(element_kinds::NoCommand).size(), 0);
}

} // namespace
