// The variable and price-format lists' combo and list-box fillers.
#include "test_variable.h"

#include "variables/price_format.h"

#include "support/test_support.h"

#include <QComboBox>
#include <QListWidget>

#include <gtest/gtest.h>

// The combo is refilled from scratch on each call. Names of the asked kind go in by list order,
// and the given text picks the row.
TEST(VariableLists, FillComboSelectsThePrefixMatchElseTheFirst)
{
    const auto testClass =
        scopedVariableClass<CTestVariable>("CTestVariable", CVariable::kindIncNumber);
    CVariableList list;
    const auto add = [&list](int kind, const char* name) {
        auto v = std::make_unique<CTestVariable>();
        v->kind = kind;
        v->Name = QString::fromLatin1(name);
        EXPECT_TRUE(list.Add(std::move(v)));
    };

    QComboBox combo;
    combo.addItem(QStringLiteral("stale"));
    list.FillCombo(&combo, CVariable::kindIncNumber, QStringLiteral("x"));
    // The list is still empty, so the old item is gone and no row is selected.
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.currentIndex(), -1);

    add(CVariable::kindIncNumber, "Serial");
    add(CVariable::kindOptionList, "Batch list");
    add(CVariable::kindIncNumber, "Batch");
    // "Batch list" is of another kind and stays out, so "BAT" finds "Batch" at row 1, whatever the
    // letter case.
    list.FillCombo(&combo, CVariable::kindIncNumber, QStringLiteral("BAT"));
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Serial"));
    EXPECT_EQ(combo.itemText(1), QStringLiteral("Batch"));
    EXPECT_EQ(combo.currentIndex(), 1);
    // No name starts with "Lot", so the first row is selected.
    list.FillCombo(&combo, CVariable::kindIncNumber, QStringLiteral("Lot"));
    EXPECT_EQ(combo.currentIndex(), 0);
    list.DeleteAll();
}

// The standard format is never added to the list. The flag alone puts it in: true gives two rows,
// false only the added one.
TEST(VariableLists, PriceFormatsWithAndWithoutTheStandardFormat)
{
    CPriceFormatList list;
    tagPRICEFORMAT euro;
    euro.name = QStringLiteral("Euro");
    ASSERT_NE(list.Add(euro), nullptr);
    QComboBox combo;
    list.FillCombo(&combo, true);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_GE(combo.findText(CPriceFormatList::StandardName), 0);
    EXPECT_GE(combo.findText(QStringLiteral("Euro")), 0);
    QListWidget box;
    list.FillList(&box, false);
    ASSERT_EQ(box.count(), 1);
    EXPECT_EQ(box.item(0)->text(), QStringLiteral("Euro"));
}
