/*
 * Drives the dialog that picks a barcode type, with a fake printer and a test symbology in place
 * of real ones. Most tests call OnInitDialog directly and then move the list's current row, which
 * sets the type id, the native tick and the preview together. The modal route is tested through
 * SelectBarcodeType, with the user's action queued beforehand.
 */
#include "barcode/barcode_select.h"

#include "barcode/barcode.h"
#include "barcode/barcode_catalogue.h"
#include "barcode/barcode_classes.h"
#include "support/print_to.h"
#include "test_symbology.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Members are built in the order declared and destroyed in reverse, so the scope, which holds a
// pointer to the printer, must stay below it.
class BarcodeSelectTest : public testing::Test
{
protected:
    std::unique_ptr<ScopedElementClass> registration = registerTestSymbology();
    FakeBarcodePrinter printer;
    PrinterScope scope{&printer};

    // Gives the row of the entry with exactly this text, or -1 when there is none, which is also
    // how the tests prove a name absent.
    static int rowOf(QListWidget* list, const char* name)
    {
        const auto items = list->findItems(QString::fromLatin1(name), Qt::MatchExactly);
        return items.isEmpty() ? -1 : list->row(items.first());
    }
};

} // namespace

TEST_F(BarcodeSelectTest, ListsTheOfferedNamesSortedWithCode39Selected)
{
    CBarcodeSelect dialog;
    dialog.OnInitDialog();
    QListWidget* list = dialog.List();
    ASSERT_EQ(list->count(), 27);
    // Strictly ascending, so a name listed twice fails too.
    for (int i = 1; i < list->count(); ++i)
        EXPECT_LT(
            QString::compare(list->item(i - 1)->text(), list->item(i)->text(), Qt::CaseInsensitive),
            0)
            << i;
    // Only a sort that ignores case gives this order: by character code the T of ITF comes before
    // the n of Interleaved.
    EXPECT_LT(rowOf(list, "Interleaved 2-of-5"), rowOf(list, "ITF-14"));
    for (const char* absent : {"Code39 ASCII", "FIM", "EAN-128", "EAN-128-C"})
        EXPECT_EQ(rowOf(list, absent), -1) << absent;
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Code39"));
    EXPECT_EQ(dialog.m_nSymbology, 0);
    ASSERT_TRUE(dialog.Preview());
    EXPECT_EQ(dialog.Preview()->SymbologyId(), 0);
    // No native driver on this printer: unticked and disabled.
    EXPECT_FALSE(dialog.NativeBox()->isChecked());
    EXPECT_FALSE(dialog.NativeBox()->isEnabled());
    EXPECT_EQ(dialog.m_bNative, 0);
}

TEST_F(BarcodeSelectTest, SelectionSetsIdNativeBoxAndPreview)
{
    // The only type this printer draws itself is 9, EAN-13. It is set before the dialog is
    // initialised.
    printer.native = {9};
    CBarcodeSelect dialog;
    dialog.OnInitDialog();
    EXPECT_FALSE(dialog.NativeBox()->isEnabled());
    dialog.List()->setCurrentRow(rowOf(dialog.List(), "EAN-13"));
    EXPECT_EQ(dialog.m_nSymbology, 9);
    EXPECT_TRUE(dialog.NativeBox()->isChecked());
    EXPECT_TRUE(dialog.NativeBox()->isEnabled());
    EXPECT_EQ(dialog.m_bNative, 1);
    // No class for EAN-13 in this program yet: no preview.
    EXPECT_EQ(dialog.Preview(), nullptr);
    // 32 is not among the printer's native types, so the tick left by EAN-13 must go.
    dialog.List()->setCurrentRow(rowOf(dialog.List(), "QR-Code"));
    EXPECT_EQ(dialog.m_nSymbology, 32);
    EXPECT_EQ(dialog.m_bNative, 0);
    // A preview must come back after a type that had none.
    dialog.List()->setCurrentRow(rowOf(dialog.List(), "Code39"));
    ASSERT_TRUE(dialog.Preview());
    dialog.resize(500, 300);
    dialog.show();
    EXPECT_FALSE(dialog.grab().isNull());
}

TEST_F(BarcodeSelectTest, Code128PreviewsAreOfTheChosenSet)
{
    // Registers the element classes that the four Code128 previews are made from.
    RegisterBarcodeElementClasses();
    CBarcodeSelect dialog;
    dialog.OnInitDialog();
    const struct
    {
        const char* name;
        int id;
        const char* cls;
    } rows[] = {{"Code128 - Set A", 4, "CCode128A"},
                {"Code128 - Set B", 5, "CCode128B"},
                {"Code128 - Set C", 6, "CCode128C"},
                {"Code128 - Auto", 7, "CCode128Auto"}};
    for (const auto& r : rows) {
        dialog.List()->setCurrentRow(rowOf(dialog.List(), r.name));
        EXPECT_EQ(dialog.m_nSymbology, r.id);
        ASSERT_TRUE(dialog.Preview()) << r.name;
        EXPECT_EQ(dialog.Preview()->SymbologyId(), r.id);
        // The id alone would not show whether the preview object was really replaced, so its class
        // is compared as well.
        EXPECT_EQ(dialog.Preview()->className(), QByteArray(r.cls));
    }
}

TEST_F(BarcodeSelectTest, CancelChangesNothingAndOkReturnsTheChoice)
{
    // Start values that differ from what the dialog would return, so an unwanted write after the
    // cancel shows.
    int id = 7;
    bool native = true;
    // SelectBarcodeType blocks while its dialog is open, so the action is queued first and runs in
    // the dialog's own event loop, where the dialog is found among the top-level widgets.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<CBarcodeSelect*>(w))
                d->reject();
    });
    EXPECT_FALSE(SelectBarcodeType(nullptr, id, native));
    EXPECT_EQ(id, 7);
    EXPECT_TRUE(native);

    QTimer::singleShot(0, [this] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<CBarcodeSelect*>(w)) {
                d->List()->setCurrentRow(rowOf(d->List(), "Code128 - Set A"));
                d->accept();
            }
    });
    EXPECT_TRUE(SelectBarcodeType(nullptr, id, native));
    EXPECT_EQ(id, 4);
    // The printer has no native types here, so OK must overwrite the true passed in.
    EXPECT_FALSE(native);
}

TEST(BarcodeCatalogueUi, InstallingOffersTheTableAndTheStyles)
{
    InstallBarcodeUi();
    EXPECT_EQ(services::barcodeCatalogue().OfferedTypes().size(), 27);
    QComboBox combo;
    services::barcodeCatalogue().FillStyleCombo(&combo, 2);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Standard"));
    // The catalogue is shared by the whole program; without this the installed one would remain
    // for later tests.
    services::setBarcodeCatalogue(nullptr);
}
