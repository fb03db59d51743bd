// The property forms of the GS1 symbols on the real widgets, offscreen: real
// elements fed by real GS1 data variables over the variable list and data
// graph, the data dialog answered by a script, and every symbol read back
// with zxing-cpp after an edit.
#include "../model/source_panel_fixture.h"
#include "../variables/script_test_support.h"
#include "support/barcode_check.h"
#include "test_symbology.h"

#include "barcode/barcode_classes.h"
#include "barcode/barcode_tab2.h"
#include "barcode/matrix/data_matrix.h"
#include "barcode/matrix/gs1_128.h"
#include "barcode/matrix/gs1_databar.h"
#include "barcode/matrix/gs1_databar_view.h"
#include "barcode/matrix/gs1_dmatrix_view.h"
#include "barcode/matrix/gs1_source_buttons.h"
#include "barcode/matrix/matrix_classes.h"
#include "barcode/matrix/ucc_ean_view.h"
#include "model/preference_service.h"
#include "model/unit_edit.h"
#include "variables/macro_script.h"
#include "variables/script_store.h"
#include "variables/ucc_ean_data.h"
#include "variables/variable_classes.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using ZXing::BarcodeFormat;

namespace {

struct Part
{
    int ai;
    const char* data;
    int check = 0;
};

CUccSubStringArray partsOf(std::initializer_list<Part> list)
{
    CUccSubStringArray parts;
    for (const Part& p : list) {
        auto s = std::make_unique<tagUCCSUBSTRING>();
        s->AI = p.ai;
        s->FixedData = s->CurrentValue = QString::fromLatin1(p.data);
        s->AddCheckDigit = p.check;
        parts.Add(std::move(s));
    }
    return parts;
}

// The GTIN with its check digit, a lot and an expiry date: FNC1 after the
// lot, which has no fixed length.
CUccSubStringArray workedExample()
{
    return partsOf({{1, "1234567890123", 1}, {10, "LABC123"}, {17, "051024"}});
}
const QByteArray kWorkedExampleRead("0112345678901231"
                                    "10LABC123\x1D"
                                    "17051024");

// The data dialog as a script: hands back the parts it was given to return,
// or cancels; records the identifier it was restricted to.
class ScriptedDialog : public UccEanDialogs
{
public:
    CUccSubStringArray give;
    bool accept = true;
    int runs = 0;
    int onlyAI = -2;
    bool RunDataDialog(QWidget*, CUccSubStringArray& parts, int ai, const CElementList&) override
    {
        ++runs;
        onlyAI = ai;
        if (!accept)
            return false;
        parts = give;
        return true;
    }
};

class GS1Views : public SourcePanelTest
{
protected:
    void SetUp() override
    {
        SourcePanelTest::SetUp();
        RegisterVariableClasses();
        RegisterBarcodeElementClasses();
        RegisterMatrixElementClasses();
        theScriptStore.RemoveAll();
        macro_script_services::setEnvironment(&env);
        gs1_data_services::setDialogs(&dialog);
        services::setPreferences(&prefs);
    }
    void TearDown() override
    {
        services::setPreferences(nullptr);
        gs1_data_services::setDialogs(nullptr);
        macro_script_services::setEnvironment(nullptr);
        SourcePanelTest::TearDown();
        theScriptStore.RemoveAll();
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

    // A click on "New Data Source..." answered with parts, or cancelled.
    void newSource(CGS1SourceButtons* buttons, const CUccSubStringArray& parts, bool accept = true)
    {
        dialog.give = parts;
        dialog.accept = accept;
        QTest::mouseClick(buttons->NewButton(), Qt::LeftButton);
    }

    CUccEanData* variableOf(const CElement& e) const
    {
        return dynamic_cast<CUccEanData*>(variables.Find(CVariable::kindUccEanData, e.SourceName));
    }

    ScriptEnvironment env = script_test::pinned();
    ScriptedDialog dialog;
    FakeBarcodePrinter printer;
    PrinterScope scope{&printer};
    PreferenceService prefs;
};

} // namespace

TEST_F(GS1Views, DataMatrixNewSourceLinksAVariableAndCancelDeletesIt)
{
    CGS1DMatrix* e = add<CGS1DMatrix>("CGS1DMatrix", QStringLiteral("Pallet"));
    ASSERT_TRUE(e);
    CGS1DMatrixView v(nullptr, e);
    v.OnInitialUpdate();
    ASSERT_EQ(v.FormId(), 390);
    EXPECT_FALSE(v.SourcePanel());
    EXPECT_TRUE(v.SourceButtons()->SourceText()->text().isEmpty());

    // Cancelled: nothing is left in the list and the element is untouched.
    newSource(v.SourceButtons(), workedExample(), false);
    EXPECT_EQ(dialog.runs, 1);
    EXPECT_EQ(dialog.onlyAI, -1);
    EXPECT_EQ(variables.GetCount(), 0);
    EXPECT_EQ(e->DataSource, int(SourceFixed));

    newSource(v.SourceButtons(), workedExample());
    ASSERT_EQ(variables.GetCount(), 1);
    CUccEanData* first = variableOf(*e);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Name, QStringLiteral("Pallet"));
    EXPECT_EQ(e->DataSource, int(SourceGS1Data));
    EXPECT_EQ(e->SourceName, first->GetName());
    EXPECT_EQ(v.SourceButtons()->SourceText()->text(), e->SourceName);
    EXPECT_EQ(e->Sample, first->GetBarcodeData());
    // The element hangs on the variable in the data graph.
    CDataNode* node = theDataNodeMap.FindNode(e);
    ASSERT_TRUE(node);
    ASSERT_EQ(node->Sources().size(), 1u);
    EXPECT_EQ(node->Sources().front(), theDataNodeMap.FindNode(first));
    const auto read = barcode_check::DecodeElement(*e, BarcodeFormat::DataMatrix);
    EXPECT_EQ(read.symbologyId, "]d2");
    EXPECT_EQ(read.bytes, kWorkedExampleRead);

    // A second new source takes the element's place; the first variable
    // stays in the list.
    newSource(v.SourceButtons(), partsOf({{0, "12345678901234567", 1}}));
    EXPECT_EQ(variables.GetCount(), 2);
    EXPECT_NE(e->SourceName, first->GetName());
    EXPECT_EQ(v.SourceButtons()->SourceText()->text(), e->SourceName);
    ASSERT_TRUE(variableOf(*e));
    node = theDataNodeMap.FindNode(e);
    ASSERT_TRUE(node);
    ASSERT_EQ(node->Sources().size(), 1u);
    EXPECT_EQ(node->Sources().front(), theDataNodeMap.FindNode(variableOf(*e)));
    EXPECT_EQ(barcode_check::DecodeElement(*e, BarcodeFormat::DataMatrix).bytes,
              QByteArray("00123456789012345675"));
}

TEST_F(GS1Views, EditSourceRefreshesTheElementAlsoAfterCancel)
{
    CGS1DMatrix* e = add<CGS1DMatrix>("CGS1DMatrix", QStringLiteral("Case"));
    ASSERT_TRUE(e);
    CGS1DMatrixView v(nullptr, e);
    v.OnInitialUpdate();
    newSource(v.SourceButtons(), partsOf({{0, "12345678901234567", 1}}));
    ASSERT_TRUE(variableOf(*e));

    dialog.give = workedExample();
    dialog.accept = true;
    QTest::mouseClick(v.SourceButtons()->EditButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.onlyAI, -1);
    EXPECT_EQ(barcode_check::DecodeElement(*e, BarcodeFormat::DataMatrix).bytes,
              kWorkedExampleRead);

    // A sample changed elsewhere goes back to the variable's data on Cancel.
    e->Sample = QStringLiteral("0100000000000000");
    e->Refresh();
    dialog.accept = false;
    QTest::mouseClick(v.SourceButtons()->EditButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.runs, 3);
    EXPECT_EQ(e->Sample, variableOf(*e)->GetBarcodeData());
    EXPECT_EQ(barcode_check::DecodeElement(*e, BarcodeFormat::DataMatrix).bytes,
              kWorkedExampleRead);
}

TEST_F(GS1Views, RenameWithoutThePanelChecksTheNameAndUpdatesGraphAndStore)
{
    CGS1DMatrix* e = add<CGS1DMatrix>("CGS1DMatrix", QStringLiteral("Pallet"));
    ASSERT_TRUE(e);
    CGS1DMatrixView v(nullptr, e);
    v.OnInitialUpdate();
    newSource(v.SourceButtons(), workedExample());
    add<CGS1DMatrix>("CGS1DMatrix", QStringLiteral("Other"));

    for (const char* bad : {"2Pallet", "Other", "Pal let"}) {
        SCOPED_TRACE(bad);
        messages.messages.clear();
        paste(v.NameEdit(), QString::fromLatin1(bad));
        EXPECT_EQ(e->Name, QStringLiteral("Pallet"));
        EXPECT_EQ(messages.ids(), QList<int>{63061});
    }
    // An emptied box changes nothing and says nothing.
    messages.messages.clear();
    paste(v.NameEdit(), QString());
    EXPECT_EQ(e->Name, QStringLiteral("Pallet"));
    EXPECT_TRUE(messages.ids().isEmpty());

    link.storeColumns.clear();
    paste(v.NameEdit(), QStringLiteral("Crate"));
    EXPECT_EQ(e->Name, QStringLiteral("Crate"));
    ASSERT_TRUE(theDataNodeMap.FindNode(e));
    EXPECT_EQ(theDataNodeMap.Lookup(CDataNodeMap::ElementKey(QStringLiteral("Crate"))),
              theDataNodeMap.FindNode(e));
    EXPECT_FALSE(theDataNodeMap.Lookup(CDataNodeMap::ElementKey(QStringLiteral("Pallet"))));
    ASSERT_EQ(link.storeColumns.size(), 1u);
    EXPECT_EQ(link.storeColumns[0],
              std::make_pair(QStringLiteral("Crate"), QStringLiteral("Pallet")));
}

TEST_F(GS1Views, DataBarSettingsReapplyTheTypeAndGoIntoTheRecord)
{
    CGS1DataBar* e = add<CGS1DataBar>("CGS1DataBar", QStringLiteral("DataBar1"));
    ASSERT_TRUE(e);
    CGS1DataBarView v(nullptr, e);
    v.OnInitialUpdate();
    ASSERT_EQ(v.FormId(), 396);
    EXPECT_FALSE(v.SourcePanel());
    EXPECT_EQ(v.TypeCombo()->currentText(), QStringLiteral("Omnidirectional"));
    EXPECT_EQ(v.XDimensionEdit()->text(), QStringLiteral("15.00"));
    EXPECT_EQ(v.SeparatorCombo()->currentText(), QStringLiteral("x1"));
    EXPECT_EQ(v.SegmentsCombo()->currentText(), QStringLiteral("22"));
    EXPECT_FALSE(v.SegmentsCombo()->isEnabled());
    QCheckBox* human = v.TextPage()->ShowHumanReadable();
    EXPECT_TRUE(human->isChecked());
    EXPECT_TRUE(v.TextPage()->SymbolGroup()->isHidden());
    EXPECT_TRUE(v.TextPage()->RulesGroup()->isHidden());

    // The stacked types turn the text off, the others on.
    const struct
    {
        const char* type;
        int stored;
        bool text;
    } types[] = {
        {"Stacked", 3, false}, {"Truncated", 2, true}, {"Stacked Omnidirectional", 4, false},
        {"Limited", 5, true},  {"Expanded", 6, true},  {"Omnidirectional", 1, true},
    };
    for (const auto& t : types) {
        SCOPED_TRACE(t.type);
        choose(v.TypeCombo(), QString::fromLatin1(t.type));
        EXPECT_EQ(e->Params.type, t.stored);
        EXPECT_EQ(e->HumanReadable, t.text ? 1 : 0);
        EXPECT_EQ(human->isChecked(), t.text);
        EXPECT_EQ(v.SegmentsCombo()->isEnabled(), t.stored == CGS1DataBar::kExpanded);
    }

    // Text switched off by hand comes back with any DataBar setting.
    QTest::mouseClick(human, Qt::LeftButton);
    ASSERT_EQ(e->HumanReadable, 0);
    choose(v.SeparatorCombo(), QStringLiteral("x3"));
    EXPECT_EQ(e->SeparatorFactor, 3);
    EXPECT_EQ(e->HumanReadable, 1);
    EXPECT_TRUE(human->isChecked());

    // Segments are stored for every type, though offered for Expanded only.
    choose(v.SegmentsCombo(), QStringLiteral("8"));
    EXPECT_EQ(e->Params.segmentsPerRow, 8);
    EXPECT_EQ(e->Params.type, 1);

    // X Dimension in mil: 20 mil is 6 dots at 300 dpi; text that is no
    // number keeps the width.
    paste(v.XDimensionEdit(), QStringLiteral("20"));
    EXPECT_FLOAT_EQ(e->XDimension, 0.02f);
    EXPECT_EQ(e->Params.moduleWidth, 6);
    EXPECT_EQ(e->Params.separatorHeight, 18);
    paste(v.XDimensionEdit(), QStringLiteral("abc"));
    EXPECT_FLOAT_EQ(e->XDimension, 0.02f);
    EXPECT_EQ(barcode_check::DecodeElement(*e, BarcodeFormat::DataBar).bytes,
              QByteArray("00000123456784"));
}

TEST_F(GS1Views, DataBarSourceIsTheGTINUnlessExpandedAndAPrinterChangeKeepsTheSymbol)
{
    CGS1DataBar* e = add<CGS1DataBar>("CGS1DataBar", QStringLiteral("DataBar1"));
    ASSERT_TRUE(e);
    CGS1DataBarView v(nullptr, e);
    v.OnInitialUpdate();

    newSource(v.SourceButtons(), partsOf({{1, "1234567890123", 1}}));
    EXPECT_EQ(dialog.onlyAI, 1);
    ASSERT_TRUE(variableOf(*e));
    EXPECT_EQ(v.SourceButtons()->SourceText()->text(), e->SourceName);
    EXPECT_EQ(barcode_check::DecodeElement(*e, BarcodeFormat::DataBar).bytes,
              QByteArray("12345678901231"));

    // A printer of another resolution rebuilds the symbol from the same
    // data; back on the first printer it is the same bitmap.
    const QImage at300 = e->Bitmap.Image();
    const QString data = e->Data;
    printer.dpiX = printer.dpiY = 203;
    theElementList.OnPrinterChanged(nullptr);
    EXPECT_EQ(e->Params.moduleWidth, 3);
    EXPECT_EQ(e->Data, data);
    EXPECT_EQ(barcode_check::DecodeElement(*e, BarcodeFormat::DataBar).bytes,
              QByteArray("12345678901231"));
    printer.dpiX = printer.dpiY = 300;
    theElementList.OnPrinterChanged(nullptr);
    EXPECT_EQ(e->Data, data);
    EXPECT_EQ(e->Bitmap.Image(), at300);

    // Expanded takes every identifier.
    choose(v.TypeCombo(), QStringLiteral("Expanded"));
    dialog.give = workedExample();
    dialog.accept = true;
    QTest::mouseClick(v.SourceButtons()->EditButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.onlyAI, -1);
    EXPECT_EQ(barcode_check::DecodeElement(*e, BarcodeFormat::DataBarExpanded).bytes,
              QByteArray("(01)12345678901231(10)LABC123(17)051024"));
}

TEST_F(GS1Views, GS1128FormUsesTheBarcodeFormattingControls)
{
    CUccEan128* e = add<CUccEan128>("CUccEan128", QStringLiteral("Shipment"));
    ASSERT_TRUE(e);
    e->Refresh();
    CUccEanView v(nullptr, e);
    v.OnInitialUpdate();
    ASSERT_EQ(v.FormId(), 386);
    EXPECT_FALSE(v.SourcePanel());
    CBarcodeTab2* page = v.FormattingPage();
    EXPECT_FALSE(page->SymbolGroup()->isHidden());
    EXPECT_TRUE(page->RulesGroup()->isHidden());
    // The check character is always there and never shown.
    EXPECT_FALSE(page->CalculateCheck()->isEnabled());
    EXPECT_TRUE(page->CalculateCheck()->isChecked());
    EXPECT_FALSE(page->IncludeCheck()->isEnabled());
    EXPECT_FALSE(page->IncludeCheck()->isChecked());

    newSource(v.SourceButtons(), workedExample());
    EXPECT_EQ(dialog.onlyAI, -1);
    EXPECT_EQ(v.SourceButtons()->SourceText()->text(), e->SourceName);
    const auto read = barcode_check::DecodeElement(*e, BarcodeFormat::Code128);
    EXPECT_EQ(read.symbologyId, "]C1");
    EXPECT_EQ(read.bytes, QByteArray("011234567890123110LABC123\x1D"
                                     "17051024"));

    page->SizeCombo()->setFocus();
    page->SizeCombo()->lineEdit()->selectAll();
    QTest::keyClicks(page->SizeCombo()->lineEdit(), QStringLiteral("14"));
    for (const CTextBase& run : e->Runs)
        EXPECT_NEAR(run.GetFont()->GetPointSize(), 14.0, 0.05);
    paste(page->HeightEdit(), QStringLiteral("12.7"));
    EXPECT_EQ(e->BarHeight, 127);

    paste(v.NameEdit(), QStringLiteral("1st"));
    EXPECT_EQ(e->Name, QStringLiteral("Shipment"));
    EXPECT_EQ(messages.ids(), QList<int>{63061});
}

// A batch part fed from an element: the variable's script carries a value the
// code page cannot hold as it was given (no '?' in place of the letter), and
// the GS1-128 it feeds, whose set lacks it, shows the placeholder instead of a
// scannable other batch; a value the code page holds prints.
TEST_F(GS1Views, GS1128RefusesABatchTheCodePageCannotHold)
{
    CUccEan128* e = add<CUccEan128>("CUccEan128", QStringLiteral("Shipment"));
    ASSERT_TRUE(e);
    ASSERT_TRUE(add<CBarcode>("CCode128Auto", QStringLiteral("Batch")));
    CUccEanView v(nullptr, e);
    v.OnInitialUpdate();
    CUccSubStringArray parts = partsOf({{1, "1234567890123", 1}, {10, "LOT1"}});
    parts.GetAt(1)->SourceKind = tagUCCSUBSTRING::kElement;
    parts.GetAt(1)->ElementName = QStringLiteral("Batch");
    newSource(v.SourceButtons(), parts);
    CUccEanData* variable = variableOf(*e);
    ASSERT_TRUE(variable);
    const struct
    {
        const char* batch; // UTF-8
        const char* scripted;
        bool printed;
    } cases[] = {
        {"\u0141ukasz", "\u0141ukasz", false},
        {"\u738B\u5C0F\u660E", "\u738B\u5C0F\u660E", false},
        {"LOT7", "LOT7", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.batch);
        variable->SetSourceValue(QString::fromUtf8(c.batch), SourceElement, QStringLiteral("Batch"),
                                 0);
        const QString value = variable->GetValue();
        EXPECT_TRUE(value.endsWith(QString::fromUtf8(c.scripted))) << value.toStdString();
        e->SetData(value, SourceGS1Data, e->SourceName, 0);
        EXPECT_EQ(e->IsPlaceholder(), !c.printed);
        if (c.printed) {
            EXPECT_EQ(barcode_check::DecodeElement(*e, BarcodeFormat::Code128).bytes,
                      QByteArray("0112345678901231") + "10" + c.batch);
        }
    }
}
