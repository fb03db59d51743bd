// The matrix symbols' property forms on the real widgets, offscreen: each
// edit goes into a real element, and the symbol it draws afterwards is read
// back with zxing-cpp.
#include "../model/source_panel_fixture.h"
#include "support/barcode_check.h"
#include "test_symbology.h"

#include "barcode/matrix/data_matrix.h"
#include "barcode/matrix/data_matrix_view.h"
#include "barcode/matrix/matrix_classes.h"
#include "barcode/matrix/matrix_form.h"
#include "barcode/matrix/pdf417.h"
#include "barcode/matrix/pdf417_view.h"
#include "barcode/matrix/qr_code.h"
#include "barcode/matrix/qr_code_view.h"
#include "model/data_source_panel.h"
#include "model/edit_dialog.h"
#include "model/preference_service.h"
#include "model/unit_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using ZXing::BarcodeFormat;

namespace {

// Fixture of the matrix form tests. A test puts a named element into the document's list, builds
// its form with a null parent, calls OnInitialUpdate to fill the controls, and then drives the
// widgets while watching the element's fields.
class MatrixView : public SourcePanelTest
{
protected:
    void SetUp() override
    {
        SourcePanelTest::SetUp();
        // The class names must be registered before add() asks the factory for one of them.
        RegisterMatrixElementClasses();
        services::setPreferences(&prefs);
    }
    void TearDown() override
    {
        // A test may have installed a source that captures one of its own locals by reference.
        // That local is gone by now, so the source is dropped before the base class tears down.
        display_units::SetSource(nullptr);
        // The service is a member of this fixture, so the global pointer to it must not outlive
        // the test.
        services::setPreferences(nullptr);
        SourcePanelTest::TearDown();
    }

    // Creates an element by its class name and hands it to the document's list. The returned
    // pointer is only borrowed, since the list owns the element. An unknown name or a type other
    // than T fails the test and gives nullptr, with nothing appended, so callers that use the
    // pointer themselves assert on it first.
    template <class T> T* add(const char* cls, const QString& name)
    {
        std::unique_ptr<CElement> owned = ElementFactory::create(cls);
        auto* e = dynamic_cast<T*>(owned.get());
        EXPECT_TRUE(e) << cls;
        if (!e)
            return nullptr;
        e->Name = name;
        // Ownership moves here, so the name is set beforehand and e is used from now on instead of
        // owned.
        theElementList.Append(std::move(owned));
        return e;
    }

    // Replaces the edit's text as typing does.
    static void type(QLineEdit* edit, const QString& s)
    {
        // The forms tell a user's edit from a programmatic one by the focus, so it has to be on
        // the box before the keys arrive. The keys come one at a time and the form sees each
        // intermediate text: "17" is offered as "1" first.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, s);
    }

    // Chooses a list entry as a click does.
    static void choose(QComboBox* box, int index)
    {
        box->setCurrentIndex(index);
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is raised by
        // hand. It is also raised when the index was already the current one.
        emit box->activated(index);
    }

    // The scope holds this printer's address, so the printer is declared first and destroyed last.
    // Tests change its resolution before they open a form.
    FakeBarcodePrinter printer;
    PrinterScope scope{&printer};
    PreferenceService prefs;
};

} // namespace

TEST_F(MatrixView, QRPresetsFollowThePrinterAndAreTakenWithoutSnappingAgain)
{
    // Each preset is a whole number of printer dots in mils, shown to two decimals. At 300 dpi a
    // dot is 3.33 mils, so 6.67 is 2 dots and 16.67 is 5. At 203 dpi a dot is 4.926 mils and the
    // list runs from 1 to 7 dots.
    const struct
    {
        int dpi;
        QStringList presets;
    } cases[] = {
        {300, {"6.67", "10.00", "16.67", "20.00", "26.67", "30.00", "36.67"}},
        {203, {"4.93", "9.85", "14.78", "19.70", "24.63", "29.56", "34.48"}},
        {600, {"5.00", "10.00", "15.00", "20.00", "25.00", "30.00", "35.00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        printer.dpiX = printer.dpiY = c.dpi;
        // The elements of earlier rounds stay in the document's list, so each resolution gets a
        // name of its own.
        CQRCode* e = add<CQRCode>("CQRCode", QStringLiteral("QR%1").arg(c.dpi));
        ASSERT_TRUE(e);
        CQRCodeView v(nullptr, e);
        v.OnInitialUpdate();
        ASSERT_EQ(v.FormId(), 412);
        QStringList shown;
        for (int i = 0; i < v.XDimensionCombo()->count(); ++i)
            shown << v.XDimensionCombo()->itemText(i);
        EXPECT_EQ(shown, c.presets);
        EXPECT_EQ(v.XDimensionCombo()->currentText(), QString::asprintf("%.2f", e->ModuleWidth));
        // The preset is stored as the list shows it. At 203 dpi the fourth entry gives 19.70,
        // while 4 exact dots would be 19.7044, a difference this comparison would catch.
        choose(v.XDimensionCombo(), 3);
        EXPECT_FLOAT_EQ(e->ModuleWidth, c.presets[3].toFloat());
    }
}

TEST_F(MatrixView, QRTypedWidthLevelAndMaskGoIntoTheElementAndTheSymbolReads)
{
    CQRCode* e = add<CQRCode>("CQRCode", QStringLiteral("QR1"));
    ASSERT_TRUE(e);
    e->Sample = e->Data = QStringLiteral("HELLO 123");
    e->Refresh();
    CQRCodeView v(nullptr, e);
    v.OnInitialUpdate();

    QLineEdit* x = v.XDimensionCombo()->lineEdit();
    // A typed width, unlike a preset, goes to the nearest whole dot. At 300 dpi 17 mils are 5.1
    // dots, so 5 dots or 16.6667 mils are stored. The box keeps the text as typed, so the rest of
    // an entry isn't disturbed.
    type(x, QStringLiteral("17"));
    EXPECT_NEAR(e->ModuleWidth, 16.6667f, 1e-3);
    EXPECT_EQ(x->text(), QStringLiteral("17"));

    choose(v.LevelCombo(), v.LevelCombo()->findText(QStringLiteral("Quartil")));
    EXPECT_EQ(e->Level, 2);
    // The first entry, "Default", stands for -1, so a mask is its list index less one: entry 4
    // stores mask 3.
    choose(v.MaskCombo(), 4);
    EXPECT_EQ(e->Mask, 3);
    // Widths that are not positive numbers leave the width; level and mask
    // still apply.
    for (const char* bad : {"0", "-3", "abc"}) {
        SCOPED_TRACE(bad);
        // These two calls move the lists without raising activated. From the second round on the
        // indexes don't even change, so only the typing into the width box can carry level and
        // mask into the element.
        v.LevelCombo()->setCurrentIndex(3);
        v.MaskCombo()->setCurrentIndex(0);
        // None of the partial texts may be a positive number either. "-3" arrives as "-" and then
        // "-3", whereas something like "1x" would have stored 1 on the way.
        type(x, QString::fromLatin1(bad));
        EXPECT_NEAR(e->ModuleWidth, 16.6667f, 1e-3);
        EXPECT_EQ(e->Level, 3);
        EXPECT_EQ(e->Mask, -1);
        // Values other than the expected 3 and -1, so that the next round has to write both again
        // to pass.
        e->Level = 0;
        e->Mask = 5;
    }
    choose(v.MaskCombo(), v.MaskCombo()->findText(QStringLiteral("Default")));
    EXPECT_EQ(e->Mask, -1);

    // New data through the panel's Data box is what the symbol reads.
    v.SourcePanel()->DataEdit()->setFocus();
    v.SourcePanel()->DataEdit()->selectAll();
    QTest::keyClicks(v.SourcePanel()->DataEdit(), QStringLiteral("TAVELLE 42"));
    EXPECT_EQ(e->Sample, QStringLiteral("TAVELLE 42"));
    // The decoder reads the drawn symbol, which shows that the edit redrew it and did not merely
    // change the field.
    const auto read = barcode_check::DecodeElement(*e, BarcodeFormat::QRCode);
    EXPECT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.bytes, QByteArray("TAVELLE 42"));
}

TEST_F(MatrixView, QRNameAndPositionOfTheCommonRows)
{
    CQRCode* e = add<CQRCode>("CQRCode", QStringLiteral("QR1"));
    ASSERT_TRUE(e);
    e->Origin = QPoint(100, 200);
    e->Orientation = 180;
    CQRCodeView v(nullptr, e);
    v.OnInitialUpdate();
    EXPECT_EQ(v.NameEdit()->text(), QStringLiteral("QR1"));
    // The list runs in quarter turns, so 180 degrees is entry 2.
    EXPECT_EQ(v.OrientationCombo()->currentIndex(), 2);
    // Positions are kept in tenths of a millimetre and a typed millimetre value is cut, not
    // rounded: 12.36 mm is 123.6 tenths and becomes 123.
    type(v.XEdit(), QStringLiteral("12.36"));
    EXPECT_EQ(e->Origin, QPoint(123, 200));
    // An emptied box changes nothing.
    type(v.YEdit(), QString());
    EXPECT_EQ(e->Origin, QPoint(123, 200));
    // A name starting with a digit is refused. Each partial text starts with the 2 as well, so no
    // shortened name slips in during the typing.
    type(v.NameEdit(), QStringLiteral("2Code"));
    EXPECT_EQ(e->Name, QStringLiteral("QR1"));
    type(v.NameEdit(), QStringLiteral("Square"));
    EXPECT_EQ(e->Name, QStringLiteral("Square"));
}

TEST_F(MatrixView, PositionRowsOfEveryFormFollowTheDisplayUnits)
{
    int units = 0;
    // The lambda reads the local on each call, so assigning units below switches the display units
    // without installing a new source.
    display_units::SetSource([&units] { return units; });
    using Open = std::function<std::unique_ptr<CMatrixForm>(const QString&)>;
    // One factory for each form. Each call appends a fresh element to the list and opens its form
    // on it, which lets the loop below run the same checks through the common base class.
    const Open forms[] = {
        [this](const QString& name) -> std::unique_ptr<CMatrixForm> {
            return std::make_unique<CQRCodeView>(nullptr, add<CQRCode>("CQRCode", name));
        },
        [this](const QString& name) -> std::unique_ptr<CMatrixForm> {
            return std::make_unique<CDataMatrixView>(nullptr,
                                                     add<CDataMatrix>("CDataMatrix", name));
        },
        [this](const QString& name) -> std::unique_ptr<CMatrixForm> {
            return std::make_unique<CPDF417View>(nullptr, add<CPDF417>("CPDF417", name));
        },
    };
    // The origin of 254 tenths of a millimetre reads 25.4 mm or 1.00 inch. Inches are rounded
    // where millimetres are cut: 0.01 inch is 2.54 tenths and stores 3, and 1.5 inches store
    // exactly 381.
    const struct
    {
        int units;
        const char* unitText;
        const char* shownX;
        const char* typed;
        int storedX; // -1: refused with the range message
    } cases[] = {
        {0, "mm", "25.4", "12.36", 123},  {1, "inches", "1.00", "1.5", 381},
        {1, "inches", "1.00", "0.01", 3}, {1, "inches", "1.00", "60.01", -1},
        {0, "mm", "25.4", "-1500.1", -1},
    };
    int n = 0;
    for (int form = 0; form < 3; ++form)
        for (const auto& c : cases) {
            SCOPED_TRACE(QStringLiteral("form %1 typed %2").arg(form).arg(c.typed).toStdString());
            // Set before the form opens, because its labels and numbers are filled from the
            // current units.
            units = c.units;
            std::unique_ptr<CMatrixForm> v = forms[form](QStringLiteral("M%1").arg(++n));
            // The factory returns only the form. Its element was appended last, so it is found at
            // the end of the list.
            auto* e =
                dynamic_cast<CMatrixSymbol*>(theElementList.GetAt(theElementList.GetCount() - 1));
            ASSERT_TRUE(e);
            e->Origin = QPoint(254, 508);
            v->OnInitialUpdate();
            EXPECT_EQ(v->XUnit()->text(), QLatin1String(c.unitText));
            EXPECT_EQ(v->YUnit()->text(), QLatin1String(c.unitText));
            EXPECT_EQ(v->XEdit()->text(), QLatin1String(c.shownX));
            // Starts the count afresh, so that the check below sees only this entry's message.
            messages.messages.clear();
            // Pasted whole, so that no shorter number is applied first.
            v->XEdit()->setFocus();
            v->XEdit()->selectAll();
            v->XEdit()->insert(QString::fromLatin1(c.typed));
            // A refused entry leaves X at 254 and gives exactly one message. Y stays at 508 in
            // both outcomes, because its box still shows the old value.
            EXPECT_EQ(e->Origin, QPoint(c.storedX < 0 ? 254 : c.storedX, 508));
            EXPECT_EQ(messages.messages.size(), c.storedX < 0 ? 1 : 0);
        }
}

TEST_F(MatrixView, PositionTakesOnlyTheUsersOwnEditOfItsRows)
{
    CQRCode* e = add<CQRCode>("CQRCode", QStringLiteral("QR1"));
    ASSERT_TRUE(e);
    e->Origin = QPoint(100, 200);
    CQRCodeView v(nullptr, e);
    v.OnInitialUpdate();

    // A change that reaches a row while the focus is elsewhere changes nothing.
    v.NameEdit()->setFocus();
    v.XEdit()->selectAll();
    v.XEdit()->insert(QStringLiteral("50"));
    // The signal does arrive here, but with the focus on the name box neither the new orientation
    // nor the 50 standing in the X box is taken.
    choose(v.OrientationCombo(), 1);
    EXPECT_EQ(e->Origin, QPoint(100, 200));
    EXPECT_EQ(e->Orientation, 0);

    // With the focus on the list the whole row is read, X as it now stands.
    v.OrientationCombo()->setFocus();
    choose(v.OrientationCombo(), 1);
    // The 50 mm inserted earlier are stored only now, as 500 tenths, together with the quarter
    // turn of entry 1.
    EXPECT_EQ(e->Origin, QPoint(500, 200));
    EXPECT_EQ(e->Orientation, 90);

    // The element moved elsewhere: the rows show it and write nothing back.
    e->Origin = QPoint(333, 444);
    // The focus was last given to the orientation list, one of the position rows, so the refresh
    // itself has to refrain from treating its own changes as a user's edit.
    v.UpdateGeometry();
    EXPECT_EQ(v.XEdit()->text(), QStringLiteral("33.3"));
    EXPECT_EQ(v.YEdit()->text(), QStringLiteral("44.4"));
    EXPECT_EQ(e->Origin, QPoint(333, 444));
}

TEST_F(MatrixView, DataMatrixTypeSwitchesTheFormatAndSizeLists)
{
    CDataMatrix* e = add<CDataMatrix>("CDataMatrix", QStringLiteral("DM1"));
    ASSERT_TRUE(e);
    e->Params = {8, 3, 13, 13}; // ECC-100, 13 x 13
    CDataMatrixView v(nullptr, e);
    v.OnInitialUpdate();
    ASSERT_EQ(v.FormId(), 384);
    EXPECT_EQ(v.TypeCombo()->currentText(), QStringLiteral("ECC-100"));
    // The stored format counts from 1 and the list from 0, so format 3 is entry 2.
    EXPECT_EQ(v.FormatCombo()->currentIndex(), 2);
    EXPECT_EQ(v.SizeCombo()->currentText(), QStringLiteral("13 x 13"));
    EXPECT_EQ(v.SizeCombo()->count(), 22);

    // Another type has other formats and sizes, so the old choices can't be carried over. Format
    // falls back to 1 and the size to 0 by 0, which means automatic.
    choose(v.TypeCombo(), 5);
    EXPECT_EQ(v.FormatCombo()->itemText(0), QStringLiteral("Auto"));
    EXPECT_EQ(v.FormatCombo()->currentIndex(), 0);
    EXPECT_FALSE(v.FormatCombo()->isEnabled());
    EXPECT_EQ(v.SizeCombo()->currentText(), QStringLiteral("Auto (smallest)"));
    EXPECT_EQ(e->Params, (tagDATAMATRIXPARAMS{26, 1, 0, 0}));

    const int rect = v.SizeCombo()->findText(QStringLiteral("12 x 26"));
    // Fixes the order of the two rectangular sizes. It also fails when both are absent, since
    // findText then gives -1 for each and -1 is not -1 + 1.
    EXPECT_EQ(rect, v.SizeCombo()->findText(QStringLiteral("8 x 32")) + 1);
    // Written straight into the element, so the size choice that follows is what redraws the
    // symbol with it.
    e->Sample = QStringLiteral("RECT");
    choose(v.SizeCombo(), rect);
    EXPECT_EQ(std::pair(e->Params.rows, e->Params.columns), std::pair(12, 26));
    const auto read = barcode_check::DecodeElement(*e, BarcodeFormat::DataMatrix);
    EXPECT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.bytes, QByteArray("RECT"));

    choose(v.TypeCombo(), 3);
    EXPECT_TRUE(v.FormatCombo()->isEnabled());
    EXPECT_EQ(v.FormatCombo()->currentText(), QStringLiteral("Full ASCII"));
    EXPECT_EQ(v.SizeCombo()->count(), 22);
    // Returning to type 8 doesn't bring back the format 3 and 13 x 13 the element began with. The
    // type's defaults apply: format 5 and automatic size.
    EXPECT_EQ(e->Params, (tagDATAMATRIXPARAMS{8, 5, 0, 0}));
}

TEST_F(MatrixView, DataMatrixSizeOffTheListStaysUntilChosen)
{
    CDataMatrix* e = add<CDataMatrix>("CDataMatrix", QStringLiteral("DM1"));
    ASSERT_TRUE(e);
    e->Params = {26, 5, 13, 27};
    CDataMatrixView v(nullptr, e);
    v.OnInitialUpdate();
    // No list entry matches 13 x 27, so nothing is selected. Picking a substitute here would let
    // the next edit overwrite the stored size.
    EXPECT_EQ(v.SizeCombo()->currentIndex(), -1);
    type(v.XDimensionCombo()->lineEdit(), QStringLiteral("25"));
    // The width is held in hundredths of a mil. Storing it must skip the size list, which has no
    // selection to read.
    EXPECT_EQ(e->XDimension, 2500);
    EXPECT_EQ(std::pair(e->Params.rows, e->Params.columns), std::pair(13, 27));
}

TEST_F(MatrixView, DataMatrixXDimensionPresetsAndTypedWidths)
{
    // Whole printer dots again, but different steps from the QR list: 2, 4, 6 and 9 dots at 300
    // dpi, and 5, 8, 12 and 18 dots at 600 dpi.
    const struct
    {
        int dpi;
        QStringList presets;
    } cases[] = {
        {300, {"6.67", "13.33", "20.00", "30.00"}},
        {203, {"9.85", "14.78", "19.70", "29.56"}},
        {600, {"8.33", "13.33", "20.00", "30.00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        printer.dpiX = printer.dpiY = c.dpi;
        CDataMatrix* e = add<CDataMatrix>("CDataMatrix", QStringLiteral("DM%1").arg(c.dpi));
        ASSERT_TRUE(e);
        CDataMatrixView v(nullptr, e);
        v.OnInitialUpdate();
        QStringList shown;
        for (int i = 0; i < v.XDimensionCombo()->count(); ++i)
            shown << v.XDimensionCombo()->itemText(i);
        EXPECT_EQ(shown, c.presets);
        // The box shows the element's own width even where the list lacks it: at 203 dpi the
        // nearest preset is 19.70.
        EXPECT_EQ(v.XDimensionCombo()->currentText(), QStringLiteral("20.00"));
        choose(v.XDimensionCombo(), 1);
        // The half guards against a product just below the whole number, which the conversion to
        // int would cut to one less.
        EXPECT_EQ(e->XDimension, int(c.presets[1].toDouble() * 100 + 0.5));
        // Out of range or not a number: the width stays.
        for (const char* bad : {"", "0", "1000.5", "x"}) {
            QLineEdit* x = v.XDimensionCombo()->lineEdit();
            // setText doesn't emit textEdited, so the signal is raised by hand. Typing "1000.5"
            // key by key would store 1, 10 and 100 before the bad value was reached.
            x->setText(QString::fromLatin1(bad));
            emit x->textEdited(x->text());
            EXPECT_EQ(e->XDimension, int(c.presets[1].toDouble() * 100 + 0.5)) << bad;
        }
        type(v.XDimensionCombo()->lineEdit(), QStringLiteral("12.999"));
        // Rounded to the hundredth, 1299.9 to 1300, but not moved to a printer dot as a QR width
        // is: at 300 dpi that would be 13.33.
        EXPECT_EQ(e->XDimension, 1300);
    }
}

TEST_F(MatrixView, Pdf417ShapeAndErrorCorrectionChoices)
{
    CPDF417* e = add<CPDF417>("CPDF417", QStringLiteral("PDF1"));
    ASSERT_TRUE(e);
    CPDF417View v(nullptr, e);
    v.OnInitialUpdate();
    ASSERT_EQ(v.FormId(), 385);
    EXPECT_TRUE(v.AspectRatioRadio()->isChecked());
    EXPECT_FALSE(v.UseAsLimitsCheck()->isEnabled());

    QTest::mouseClick(v.RowsColumnsRadio(), Qt::LeftButton);
    EXPECT_TRUE(v.UseAsLimitsCheck()->isChecked());
    // Rows and columns have two stored kinds: 2 when they are used as limits and 1 when they are
    // exact. Aspect ratio is 0.
    EXPECT_EQ(e->Params.symbolType, 2);
    EXPECT_TRUE(v.RowsSpin()->isEnabled());
    EXPECT_FALSE(v.AspectHeightSpin()->isEnabled());
    QTest::mouseClick(v.UseAsLimitsCheck(), Qt::LeftButton);
    EXPECT_EQ(e->Params.symbolType, 1);
    // Checked again before leaving, so that the last check of this group can show that the
    // disabled box keeps its state.
    QTest::mouseClick(v.UseAsLimitsCheck(), Qt::LeftButton);
    QTest::mouseClick(v.AspectRatioRadio(), Qt::LeftButton);
    EXPECT_EQ(e->Params.symbolType, 0);
    EXPECT_FALSE(v.UseAsLimitsCheck()->isEnabled());
    EXPECT_TRUE(v.UseAsLimitsCheck()->isChecked());

    // Both error-correction values are stored whichever is chosen.
    QTest::mouseClick(v.LevelRadio(), Qt::LeftButton);
    EXPECT_FALSE(v.PercentageSpin()->isEnabled());
    v.LevelSpin()->setValue(6);
    EXPECT_EQ(e->Params.eccType, 1);
    EXPECT_EQ(e->Params.eccLevel, 6);
    // The percentage still has its default of 10, although its box is disabled and the level was
    // the value edited.
    EXPECT_EQ(e->Params.eccPercent, 10);
    QTest::mouseClick(v.PercentageRadio(), Qt::LeftButton);
    v.PercentageSpin()->setValue(40);
    EXPECT_EQ(e->Params.eccType, 0);
    EXPECT_EQ(e->Params.eccPercent, 40);
    EXPECT_EQ(e->Params.eccLevel, 6);
}

TEST_F(MatrixView, Pdf417WidthsEntriesAndDefaults)
{
    CPDF417* e = add<CPDF417>("CPDF417", QStringLiteral("PDF1"));
    ASSERT_TRUE(e);
    e->Sample = QStringLiteral("PDF417 DATA");
    for (int dpi : {203, 300, 600}) {
        SCOPED_TRACE(dpi);
        printer.dpiX = printer.dpiY = dpi;
        CPDF417View v(nullptr, e);
        v.OnInitialUpdate();
        // These presets don't depend on the printer: the same three widths are stored at each
        // resolution. The middle one is 1299, not a rounded 1300.
        const int stored[] = {750, 1299, 2000};
        for (int i = 0; i < 3; ++i) {
            choose(v.XDimensionCombo(), i);
            EXPECT_EQ(e->Params.xDimension, stored[i]);
        }
    }
    CPDF417View v(nullptr, e);
    v.OnInitialUpdate();
    type(v.XDimensionCombo()->lineEdit(), QStringLiteral("12.999"));
    EXPECT_EQ(e->Params.xDimension, 1300);

    QTest::mouseClick(v.RowsColumnsRadio(), Qt::LeftButton);
    QTest::mouseClick(v.TruncatedCheck(), Qt::LeftButton);
    QTest::mouseClick(v.LevelRadio(), Qt::LeftButton);
    v.ModuleAspectSpin()->setValue(5);
    v.ColumnsSpin()->setValue(4);
    // Makes sure that the edits above took effect. Otherwise the button could pass without
    // resetting anything.
    ASSERT_NE(e->Params, tagPDF417PARAMS{});
    QTest::mouseClick(v.DefaultsButton(), Qt::LeftButton);
    // The whole structure is compared, so a field the button forgets shows up. Among the values
    // are the 10 percent and the middle preset width of 1299.
    EXPECT_EQ(e->Params, (tagPDF417PARAMS{0, 102, 90, 30, 0, 3, 10, 1299, 3, 0, 0}));
    EXPECT_EQ(e->Sample, QStringLiteral("PDF417 DATA"));
    const auto read = barcode_check::DecodeElement(*e, BarcodeFormat::PDF417);
    EXPECT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.bytes, QByteArray("PDF417 DATA"));
}

TEST_F(MatrixView, DataMatrixCarriesTheSourcePanel)
{
    addElement(QStringLiteral("Box1"));
    CDataMatrix* e = add<CDataMatrix>("CDataMatrix", QStringLiteral("DM1"));
    ASSERT_TRUE(e);
    // The source and length rules are set before the data node map is updated and before the form
    // opens, since both start from the element's state.
    e->DataSource = SourceKeyboard;
    e->LengthRule = LengthFixed;
    e->LengthLimit = 8;
    e->Truncation = TruncateLeft;
    theDataNodeMap.UpdateElement(e, e->Name);
    CDataMatrixView v(nullptr, e);
    v.OnInitialUpdate();
    // The list choices below are written ::choose because the fixture's own choose, which takes an
    // index, would hide the one taking a text or an id.
    CDataSourcePanel* p = v.SourcePanel();
    ASSERT_TRUE(p->DataGroup());
    ASSERT_TRUE(p->ConstraintsGroup());

    ::choose(p->LengthCombo(), QStringLiteral("Maximum"));
    // The ampersand marks the label's shortcut key and is part of its text. With only an upper
    // bound short data is accepted as it is, so there is nothing to pad.
    EXPECT_EQ(p->AtLabel()->text(), QStringLiteral("&Is"));
    EXPECT_FALSE(p->PadCombo()->isEnabled());
    ::choose(p->LengthCombo(), QStringLiteral("Minimum"));
    // A minimum never requires cutting, so the TruncateLeft set above is cleared in the element
    // and in the list.
    EXPECT_EQ(e->Truncation, TruncateNone);
    EXPECT_EQ(p->TruncateCombo()->currentIndex(), TruncateNone);

    // Every other element is Fixed: no element to take data from.
    ::choose(p->TypeCombo(), 63126);
    // Exactly one message is expected, and the refused choice leaves the keyboard source in place.
    EXPECT_EQ(messages.ids(), QList<int>{63082});
    EXPECT_EQ(e->DataSource, SourceKeyboard);
}

TEST_F(MatrixView, DataMatrixPanelEntryRulesAndTheEditTextDialog)
{
    // Gives the document a counter, so that the incrementing source chosen at the end has
    // something to refer to.
    addVariable(CVariable::kindIncNumber, QStringLiteral("Counter"), QStringLiteral("Count"));
    CDataMatrix* e = add<CDataMatrix>("CDataMatrix", QStringLiteral("DM1"));
    ASSERT_TRUE(e);
    e->DataSource = SourceKeyboard;
    e->UseSampleData = 1;
    e->Prefix = QStringLiteral("<");
    e->Suffix = QStringLiteral(">");
    e->Sample = e->Data = QStringLiteral("<ABC>");
    theDataNodeMap.UpdateElement(e, e->Name);
    CDataMatrixView v(nullptr, e);
    v.OnInitialUpdate();
    CDataSourcePanel* p = v.SourcePanel();

    // Unrestricted: the At box shows the length without prefix and suffix.
    EXPECT_EQ(p->AtEdit()->text(), QStringLiteral("3"));

    // Data that must be entered excludes the use of sample data, so one click clears and disables
    // the other box and changes both fields of the element.
    p->MustEnterCheck()->click();
    EXPECT_FALSE(p->UseSampleCheck()->isChecked());
    EXPECT_FALSE(p->UseSampleCheck()->isEnabled());
    EXPECT_EQ(e->MustEnterData, 1);
    EXPECT_EQ(e->UseSampleData, 0);

    // ">": the text the Edit Text dialog ends with on OK becomes the sample,
    // and the symbol carries it between the prefix and the suffix.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CEditDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->TextEdit()->setPlainText(QStringLiteral("DM-42"));
        dialog->accept();
    });
    // The click doesn't return until the modal dialog closes. The timer queued above fires inside
    // the dialog's event loop and accepts it, so it has to be set up before this line.
    p->DataButton()->click();
    EXPECT_EQ(p->DataEdit()->toPlainText(), QStringLiteral("DM-42"));
    EXPECT_EQ(e->Sample, QStringLiteral("DM-42"));
    const auto read = barcode_check::DecodeElement(*e, BarcodeFormat::DataMatrix);
    EXPECT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.bytes, QByteArray("<DM-42>"));

    // A counter is asked for once, at the start of the batch.
    ::choose(p->TypeCombo(), 63122);
    EXPECT_EQ(e->DataSource, SourceIncrementingNumber);
    EXPECT_TRUE(p->StartOfBatchCheck()->isChecked());
    // This box was checked earlier in the test, so the change of source itself must have cleared
    // it.
    EXPECT_FALSE(p->MustEnterCheck()->isChecked());
    EXPECT_FALSE(p->UseSampleCheck()->isChecked());
    EXPECT_EQ(e->StartDataOnly, 1);
    EXPECT_EQ(e->MustEnterData, 0);
    EXPECT_EQ(e->UseSampleData, 0);
}
