// The matrix symbols' property forms on the real widgets, offscreen: each
// edit goes into a real element, and the symbol it draws afterwards is read
// back with zxing-cpp.
#include "../model/source_panel_fixture.h"
#include "support/barcode_check.h"
#include "test_symbology.h"

#include "barcode/matrix/matrix_classes.h"
#include "barcode/matrix/qr_code.h"
#include "barcode/matrix/qr_code_view.h"
#include "model/data_source_panel.h"
#include "model/preference_service.h"
#include "model/unit_edit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using ZXing::BarcodeFormat;

namespace {

class MatrixView : public SourcePanelTest
{
protected:
    void SetUp() override
    {
        SourcePanelTest::SetUp();
        RegisterMatrixElementClasses();
        services::setPreferences(&prefs);
    }
    void TearDown() override
    {
        services::setPreferences(nullptr);
        SourcePanelTest::TearDown();
    }

    template <class T> T* add(const char* cls, const QString& name)
    {
        std::unique_ptr<CElement> owned = ElementFactory::create(cls);
        auto* e = dynamic_cast<T*>(owned.get());
        EXPECT_TRUE(e) << cls;
        if (!e)
            return nullptr;
        e->Name = name;
        theElementList.Append(std::move(owned));
        return e;
    }

    // Replaces the edit's text as typing does.
    static void type(QLineEdit* edit, const QString& s)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, s);
    }

    // Chooses a list entry as a click does.
    static void choose(QComboBox* box, int index)
    {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    FakeBarcodePrinter printer;
    PrinterScope scope{&printer};
    PreferenceService prefs;
};

} // namespace

TEST_F(MatrixView, QRPresetsFollowThePrinterAndAreTakenWithoutSnappingAgain)
{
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
    type(x, QStringLiteral("17"));
    EXPECT_NEAR(e->ModuleWidth, 16.6667f, 1e-3);
    EXPECT_EQ(x->text(), QStringLiteral("17"));

    choose(v.LevelCombo(), v.LevelCombo()->findText(QStringLiteral("Quartil")));
    EXPECT_EQ(e->Level, 2);
    choose(v.MaskCombo(), 4);
    EXPECT_EQ(e->Mask, 3);
    // Widths that are not positive numbers leave the width; level and mask
    // still apply.
    for (const char* bad : {"0", "-3", "abc"}) {
        SCOPED_TRACE(bad);
        v.LevelCombo()->setCurrentIndex(3);
        v.MaskCombo()->setCurrentIndex(0);
        type(x, QString::fromLatin1(bad));
        EXPECT_NEAR(e->ModuleWidth, 16.6667f, 1e-3);
        EXPECT_EQ(e->Level, 3);
        EXPECT_EQ(e->Mask, -1);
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
    EXPECT_EQ(v.OrientationCombo()->currentIndex(), 2);
    type(v.XEdit(), QStringLiteral("12.36"));
    EXPECT_EQ(e->Origin, QPoint(123, 200));
    // An emptied box changes nothing.
    type(v.YEdit(), QString());
    EXPECT_EQ(e->Origin, QPoint(123, 200));
    type(v.NameEdit(), QStringLiteral("2Code"));
    EXPECT_EQ(e->Name, QStringLiteral("QR1"));
    type(v.NameEdit(), QStringLiteral("Square"));
    EXPECT_EQ(e->Name, QStringLiteral("Square"));
}
