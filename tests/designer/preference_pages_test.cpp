/*
 * Works the preferences sheet through its child widgets and checks what accepting or cancelling it
 * leaves in the global preferences. Values set in thePreferences before a sheet is built show up
 * in its pages; accept() checks the pages, stores them, and makes the new values the defaults of
 * elements built later. The globals outlive a test, so the fixture resets them on both sides of
 * each one and supplies a small barcode catalogue of its own. Lengths are typed in millimetres or
 * inches and stored in tenths of a millimetre: 2.5 mm becomes 25.
 */
#include "designer/preference_pages.h"

#include "app/command_ids.h"
#include "app/preferences.h"
#include "barcode/barcode_catalogue.h"
#include "model/helpers.h"
#include "model/line.h"
#include "model/preference_service.h"
#include "model/shape_preferences.h"
#include "model/unit_edit.h"
#include "support/message_capture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Two offered rows: a linear stand-in for EAN-13 and a two-dimensional one.
class StandInSymbologies : public BarcodeCatalogue
{
public:
    QList<Type> OfferedTypes() const override
    {
        // The tests read these rows back: 9 is the stored type, 3 the family given to
        // FillStyleCombo, and 228 the default height, shown as 22.8. Code39 stands last so that
        // the sorted type list has something to reorder.
        return {{9, "EAN-13", 3, "EAN 100%", 228, true, false, true, false, true},
                {27, "DataMatrix", -1, {}, -1, false, false, true, true, false},
                {0, "Code39", 1, "Standard", 127, true, true, false, false, true}};
    }
    void FillStyleCombo(QComboBox* combo, int family) const override
    {
        // The combo may still hold the styles of the type chosen before; without clearing, they
        // would pile up.
        combo->clear();
        combo->addItems(family == 3 ? QStringList{"EAN 80%", "EAN 100%"} : QStringList{"Standard"});
    }
};

class PreferenceSheet : public testing::Test
{
protected:
    void SetUp() override
    {
        // Reset first, then apply: the model takes its defaults from thePreferences, so the other
        // order would hand it an earlier test's values.
        thePreferences = CPreferences();
        ApplyPreferencesToModel();
        // The service gets a pointer to a member of this fixture, so TearDown must withdraw it
        // before the fixture is destroyed.
        services::setBarcodeCatalogue(&m_symbologies);
    }
    void TearDown() override
    {
        services::setBarcodeCatalogue(nullptr);
        // Drops the unit source a test may have set; otherwise later tests would show their
        // lengths in inches.
        display_units::SetSource(nullptr);
        thePreferences = CPreferences();
        ApplyPreferencesToModel();
        theShapePreferences = ShapePreferences();
    }
    // Finds a widget by type and object name. A function that returns a value cannot use
    // ASSERT_NE, so a missing widget is reported by name and null goes back to the caller.
    template <class T> static T* child(QWidget* page, const char* name)
    {
        T* w = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Chooses a type as a user would. Qt emits activated only for a choice by the user, not for
    // setCurrentIndex, so it is emitted by hand. A failed assertion here leaves only this helper,
    // and the test goes on.
    static void chooseType(CPreferencePage6* page, const QString& name)
    {
        auto* type = child<QComboBox>(page, "type");
        const int index = type->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        type->setCurrentIndex(index);
        emit type->activated(index);
    }

    StandInSymbologies m_symbologies;
};

} // namespace

TEST_F(PreferenceSheet, OpensAtThePageOfTheCommandInTheSheetOrder)
{
    const int commands[] = {IdPrefGeneral, IdPrefLines,    IdPrefBoxes,    IdPrefEllipses,
                            IdPrefText,    IdPrefBarcodes, IdPrefPictures, IdPrefSymbols};
    const QStringList captions = {"General", "Lines",    "Boxes",    "Ellipses",
                                  "Text",    "Barcodes", "Pictures", "Symbols"};
    for (int i = 0; i < 8; ++i) {
        CPreferenceSheet sheet(nullptr, commands[i]);
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Preferences"));
        ASSERT_EQ(sheet.Tabs()->count(), 8);
        EXPECT_EQ(sheet.Tabs()->currentIndex(), i);
        EXPECT_EQ(sheet.Tabs()->tabText(i), captions[i]);
        EXPECT_TRUE(sheet.ActivePage()->IsInitialised());
    }
}

TEST_F(PreferenceSheet, InchDuplicateOffsetRoundsThroughTheDisplay)
{
    // Set before the sheet is built, so that its fields are filled in inches.
    display_units::SetSource([] { return 1; });
    CPreferenceSheet sheet(nullptr, IdPrefGeneral);
    EXPECT_EQ(child<QLineEdit>(sheet.General, "duplicateX")->text(), QStringLiteral("0.20"));
    EXPECT_EQ(child<QLabel>(sheet.General, "duplicateXUnit")->text(), QStringLiteral("inches"));
    // Nothing has been typed: accepting reads back the rounded text on display, so 0.20 decides
    // what is stored.
    sheet.accept();
    // 0.2 in is 5.08 mm, kept to 5.1 mm.
    EXPECT_EQ(thePreferences.GeneralPreferences.DuplicateX, 51);
    EXPECT_EQ(thePreferences.GeneralPreferences.DuplicateY, 51);
}

TEST_F(PreferenceSheet, AngleRangeIsZeroTo359)
{
    // Both sides of the upper limit, one value below zero, and a fraction, which is refused
    // although it lies within the range.
    const std::pair<const char*, bool> cases[] = {
        {"359", true}, {"360", false}, {"-1", false}, {"12.5", false}};
    for (const auto& [typed, accepted] : cases) {
        // Each pass starts from the defaults, since a refused angle is expected to leave the
        // default quarter turn and not the 359 stored by the first pass.
        thePreferences = CPreferences();
        MessageCapture messages;
        CPreferenceSheet sheet(nullptr, IdPrefGeneral);
        child<QLineEdit>(sheet.General, "angle")->setText(typed);
        sheet.accept();
        EXPECT_EQ(sheet.result() == QDialog::Accepted, accepted) << typed;
        EXPECT_EQ(messages.empty(), accepted) << typed;
        // The angle is stored in radians: 359 degrees is about 6.266, the default about 1.571.
        // Only 359 is accepted, so it can stand in the formula as a constant.
        const double expected = accepted ? 359 / 180.0 * 3.14159265359 : kPi / 2;
        EXPECT_NEAR(thePreferences.GeneralPreferences.RotationAngle, expected, 1e-9) << typed;
    }
}

TEST_F(PreferenceSheet, RefusedValueKeepsThePageOnAChangeOfPage)
{
    MessageCapture messages;
    CPreferenceSheet sheet(nullptr, IdPrefLines);
    // Half of the smallest step that can be stored, a tenth of a millimetre; the page refuses it.
    child<QLineEdit>(sheet.Lines, "thickness")->setText("0.05");
    // Tab 4 is Text and tab 1 is Lines. The sheet must return to Lines with one message, before
    // the Text page is initialised.
    sheet.Tabs()->setCurrentIndex(4);
    EXPECT_EQ(sheet.Tabs()->currentIndex(), 1);
    EXPECT_FALSE(sheet.Text->IsInitialised());
    EXPECT_EQ(messages.messages.size(), 1);
}

TEST_F(PreferenceSheet, CancelChangesNothing)
{
    CPreferenceSheet sheet(nullptr, IdPrefLines);
    child<QLineEdit>(sheet.Lines, "thickness")->setText("2.5");
    sheet.reject();
    EXPECT_EQ(thePreferences.LinePreferences.Thickness, 10);
    EXPECT_EQ(CLine().Thickness, 10);
}

TEST_F(PreferenceSheet, NewLineThicknessIsTakenByTheNextLine)
{
    CPreferenceSheet sheet(nullptr, IdPrefLines);
    child<QLineEdit>(sheet.Lines, "thickness")->setText("2.5");
    child<QComboBox>(sheet.Lines, "endStyle")->setCurrentIndex(2);
    sheet.accept();
    EXPECT_EQ(thePreferences.LinePreferences.Thickness, 25);
    // Built after accept(), because a line takes its defaults when it is constructed.
    const CLine line;
    EXPECT_EQ(line.Thickness, 25);
    EXPECT_EQ(line.EndStyle, 2);
}

TEST_F(PreferenceSheet, EllipsePageHidesTheCornersAndLeavesTheBoxCorners)
{
    thePreferences.BoxPreferences.CornerType = 2;
    thePreferences.BoxPreferences.CornerRadius = 17;
    CPreferenceSheet sheet(nullptr, IdPrefEllipses);
    // isHidden() looks at the widget's own state. The sheet is never shown here, so isVisible()
    // would be false for every child and prove nothing.
    EXPECT_TRUE(child<QComboBox>(sheet.Ellipses, "cornerType")->isHidden());
    EXPECT_TRUE(child<QSpinBox>(sheet.Ellipses, "cornerRadius")->isHidden());
    // The fill colour shows with a filled interior only.
    EXPECT_TRUE(child<QWidget>(sheet.Ellipses, "fillColour")->isHidden());
    child<QCheckBox>(sheet.Ellipses, "fillInterior")->setChecked(true);
    EXPECT_FALSE(child<QWidget>(sheet.Ellipses, "fillColour")->isHidden());
    // The hidden spin box still takes a value; 90 differs from the 17 set above, so a leak into
    // the box preferences would show.
    child<QSpinBox>(sheet.Ellipses, "cornerRadius")->setValue(90);
    child<QLineEdit>(sheet.Ellipses, "thickness")->setText("0.3");
    sheet.accept();
    EXPECT_EQ(thePreferences.EllipsePreferences.FillInterior, 1);
    EXPECT_EQ(thePreferences.EllipsePreferences.OutlineThickness, 3);
    EXPECT_EQ(thePreferences.BoxPreferences.CornerType, 2);
    EXPECT_EQ(thePreferences.BoxPreferences.CornerRadius, 17);

    CPreferenceSheet boxes(nullptr, IdPrefBoxes);
    EXPECT_FALSE(child<QComboBox>(boxes.Boxes, "cornerType")->isHidden());
    EXPECT_EQ(child<QSpinBox>(boxes.Boxes, "cornerRadius")->value(), 17);
}

TEST_F(PreferenceSheet, TextMinimumAboveMaximumStoresTheMaximumInBoth)
{
    CPreferenceSheet sheet(nullptr, IdPrefText);
    auto* min = child<QComboBox>(sheet.Text, "minSize");
    auto* max = child<QComboBox>(sheet.Text, "maxSize");
    EXPECT_GT(min->count(), 0); // the sizes of the size list
    EXPECT_EQ(min->count(), child<QComboBox>(sheet.Text, "size")->count());
    min->setEditText("72");
    max->setEditText("12");
    sheet.accept();
    // Sizes are stored as font heights, not points, so the expected value goes through the page's
    // own font conversion.
    const int twelve = sheet.Text->Font.PointsToHeight(12);
    EXPECT_EQ(thePreferences.TextPreferences.MaxPointSize, twelve);
    EXPECT_EQ(thePreferences.TextPreferences.MinPointSize, twelve);
}

TEST_F(PreferenceSheet, BarcodeTypesOfferNoPreferenceFirstAndNoTwoDimensionalSymbology)
{
    CPreferenceSheet sheet(nullptr, IdPrefBarcodes);
    auto* type = child<QComboBox>(sheet.Barcodes, "type");
    // Two of the three catalogue rows plus the No Preference entry; the two-dimensional row is
    // left out.
    ASSERT_EQ(type->count(), 3);
    EXPECT_EQ(type->itemText(0), QStringLiteral("No Preference"));
    EXPECT_EQ(type->itemData(0).toInt(), -1);
    EXPECT_EQ(type->itemText(1), QStringLiteral("Code39")); // sorted by name
    EXPECT_EQ(type->itemText(2), QStringLiteral("EAN-13"));
    EXPECT_EQ(type->findText("DataMatrix"), -1);
    EXPECT_EQ(type->currentIndex(), 0);
    EXPECT_FALSE(child<QComboBox>(sheet.Barcodes, "barcodeStyle")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(sheet.Barcodes, "calcChecksum")->isEnabled());
    EXPECT_TRUE(child<QComboBox>(sheet.Barcodes, "horzJustify")->isEnabled());
}

TEST_F(PreferenceSheet, ChoosingEan13TakesItsRowDefaults)
{
    CPreferenceSheet sheet(nullptr, IdPrefBarcodes);
    chooseType(sheet.Barcodes, "EAN-13");
    EXPECT_EQ(child<QLineEdit>(sheet.Barcodes, "height")->text(), QStringLiteral("22.8"));
    EXPECT_EQ(child<QComboBox>(sheet.Barcodes, "barcodeStyle")->currentText(),
              QStringLiteral("EAN 100%"));
    auto* calc = child<QCheckBox>(sheet.Barcodes, "calcChecksum");
    auto* human = child<QCheckBox>(sheet.Barcodes, "showHuman");
    auto* showCheck = child<QCheckBox>(sheet.Barcodes, "showChecksum");
    EXPECT_TRUE(calc->isChecked());
    EXPECT_TRUE(human->isChecked());
    EXPECT_TRUE(showCheck->isChecked());
    // The check digit is always there: its box is greyed, and so is the
    // check-digit text box.
    EXPECT_FALSE(calc->isEnabled());
    EXPECT_TRUE(human->isEnabled());
    EXPECT_FALSE(showCheck->isEnabled());

    // No human-readable text: the check digits leave the text, the font greys.
    human->click();
    // click() is used because it emits clicked as a user's click does, which setChecked() does
    // not.
    EXPECT_FALSE(showCheck->isChecked());
    EXPECT_FALSE(child<QComboBox>(sheet.Barcodes, "horzJustify")->isEnabled());
    human->click();
    EXPECT_TRUE(showCheck->isChecked());

    // Replaces the row's default of 22.8, so the stored 200 shows that a typed height wins over
    // it.
    child<QLineEdit>(sheet.Barcodes, "height")->setText("20");
    sheet.accept();
    const CPreferences::Barcode& b = thePreferences.BarcodePreferences;
    EXPECT_EQ(b.Type, 9);
    EXPECT_EQ(b.Style, QStringLiteral("EAN 100%"));
    EXPECT_EQ(b.Height, 200);
    // Stored as set although its box is greyed and the user could not change it.
    EXPECT_EQ(b.CalcChecksum, 1);
    EXPECT_EQ(b.ShowHuman, 1);
    EXPECT_EQ(b.ShowChecksum, 1);
}

TEST_F(PreferenceSheet, OptionalCheckDigitBoxGovernsTheCheckDigitText)
{
    CPreferenceSheet sheet(nullptr, IdPrefBarcodes);
    chooseType(sheet.Barcodes, "Code39");
    auto* calc = child<QCheckBox>(sheet.Barcodes, "calcChecksum");
    auto* showCheck = child<QCheckBox>(sheet.Barcodes, "showChecksum");
    EXPECT_TRUE(calc->isChecked());
    EXPECT_TRUE(calc->isEnabled());
    EXPECT_FALSE(showCheck->isChecked()); // not always present
    EXPECT_TRUE(showCheck->isEnabled());
    // Ticked first so that clearing the other box has something to undo; it starts unticked, and
    // the check below would otherwise pass by itself.
    showCheck->click();
    calc->click();
    EXPECT_FALSE(showCheck->isChecked());
    EXPECT_FALSE(showCheck->isEnabled());
}

TEST_F(PreferenceSheet, NoPreferenceClearsTheBarcodeDefaults)
{
    // A reference into the global, so the same name sets the starting values and, after accept(),
    // reads the stored ones.
    CPreferences::Barcode& b = thePreferences.BarcodePreferences;
    b.Type = 9;
    b.Style = "EAN 80%";
    b.Height = 150;
    b.CalcChecksum = b.ShowHuman = b.ShowChecksum = 1;
    CPreferenceSheet sheet(nullptr, IdPrefBarcodes);
    auto* type = child<QComboBox>(sheet.Barcodes, "type");
    EXPECT_EQ(type->currentText(), QStringLiteral("EAN-13"));
    EXPECT_EQ(child<QComboBox>(sheet.Barcodes, "barcodeStyle")->currentText(),
              QStringLiteral("EAN 80%"));
    EXPECT_EQ(child<QLineEdit>(sheet.Barcodes, "height")->text(), QStringLiteral("15.0"));
    chooseType(sheet.Barcodes, "No Preference");
    EXPECT_TRUE(child<QLineEdit>(sheet.Barcodes, "height")->text().isEmpty());
    sheet.accept();
    // -1 marks a number or switch without a preference, as an empty string does for the style; 0
    // would mean switched off.
    EXPECT_EQ(b.Type, -1);
    EXPECT_TRUE(b.Style.isEmpty());
    EXPECT_EQ(b.Height, -1);
    EXPECT_EQ(b.CalcChecksum, -1);
    EXPECT_EQ(b.ShowHuman, -1);
    EXPECT_EQ(b.ShowChecksum, -1);
}

TEST_F(PreferenceSheet, GeneralSwitchesAndPicturesAreStored)
{
    CPreferenceSheet sheet(nullptr, IdPrefGeneral);
    child<QCheckBox>(sheet.General, "storeRelativePaths")->setChecked(true);
    child<QCheckBox>(sheet.General, "welcomeDialog")->setChecked(false);
    child<QSpinBox>(sheet.General, "undoLevels")->setValue(7);
    // Pages are initialised when they are first opened, so Pictures, tab 6, is opened before its
    // box is changed. The General values must survive leaving their page.
    sheet.Tabs()->setCurrentIndex(6);
    child<QCheckBox>(sheet.Pictures, "constrainStretching")->setChecked(false);
    sheet.accept();
    EXPECT_EQ(thePreferences.GeneralPreferences.StoreRelativePaths, 1);
    EXPECT_EQ(thePreferences.GeneralPreferences.UndoLevels, 7);
    EXPECT_EQ(thePreferences.Settings.WelcomeDialog, 0);
    EXPECT_EQ(thePreferences.ImagePreferences.ConstrainStretching, 0);
    EXPECT_TRUE(services::preferences().StoreRelativePaths());
}

TEST_F(PreferenceSheet, TheHiddenGeneralButtonOpensTheAllergenDialog)
{
    CPreferenceSheet sheet(nullptr, IdPrefGeneral);
    // A child is visible only if its window is, so the sheet must be shown for the check below to
    // say something about the button itself.
    sheet.show();
    auto* button = child<QPushButton>(sheet.General, "manageAllergens");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isVisible());
    QString shown;
    // Queued before the click, because the click does not return while the modal dialog runs. The
    // timer fires inside the dialog's event loop, notes its name and closes it. With no dialog
    // open, the name stays empty and the last check fails.
    QTimer::singleShot(0, [&shown] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            shown = dialog->objectName();
            static_cast<QDialog*>(dialog)->reject();
        }
    });
    button->click();
    EXPECT_EQ(shown, QStringLiteral("ManageAllergenDlg"));
}
