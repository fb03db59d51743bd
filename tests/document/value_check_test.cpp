// The value check and the run's own refusals over the fake print system: what the check passes
// is what the run prints, counters stepped as the run steps them, and a refusal sends nothing.
#include "document_fixture.h"

#include "barcode/barcode.h"
#include "barcode/barcode_classes.h"
#include "barcode/code128.h"
#include "barcode/matrix/matrix_classes.h"
#include "document/open_label.h"
#include "document/print_run.h"
#include "document/value_check.h"
#include "model/element_list.h"
#include "text/text.h"
#include "variables/date_time.h"
#include "variables/inc_number.h"
#include "variables/serial_num_store.h"
#include "variables/ucc_ean_data.h"

#include <optional>
#include <vector>

namespace {

// Hears the run as the headless one does: each refusal and each data set output.
class ValueCheckRunHost final : public PrintRunHost
{
public:
    void DataRefused(const QString& why) override { refusals << why; }
    void DataSetOutput(int copies) override { output.push_back(copies); }
    QStringList refusals;
    std::vector<int> output;
};

// A barcode of the class named holding data, fed from source (0: fixed data).
std::unique_ptr<CBarcode> valueCheckSymbol(const char* className, const QString& data,
                                           int source = 0, const QString& sourceName = {})
{
    std::unique_ptr<CElement> made = ElementFactory::create(className);
    auto* symbol = dynamic_cast<CBarcode*>(made.get());
    if (!symbol)
        return nullptr;
    made.release();
    std::unique_ptr<CBarcode> owned(symbol);
    owned->Name = QStringLiteral("Bars");
    owned->Data = data;
    owned->DataSource = source;
    owned->SourceName = sourceName;
    owned->BeginMove(nullptr);
    owned->TrackMove(nullptr, 100, 100);
    owned->EndMove(nullptr);
    owned->Rebuild();
    return owned;
}

// Code 128 that counts its encodes and its drawings (bars or placeholder).
class CountingCode128 final : public CCode128Auto
{
public:
    int Encode() override
    {
        ++encodes;
        return CCode128Auto::Encode();
    }
    void RenderBars() override
    {
        ++draws;
        CCode128Auto::RenderBars();
    }
    void RenderInvalid() override
    {
        ++draws;
        CCode128Auto::RenderInvalid();
    }
    int encodes = 0;
    int draws = 0;
};

class ValueCheckTest : public LinkedDocumentTest
{
protected:
    void SetUp() override
    {
        LinkedDocumentTest::SetUp();
        RegisterBarcodeElementClasses();
        storeFile = path(QStringLiteral("Tavelle.sns"));
    }
    void TearDown() override
    {
        if (thePrinter.JobOpen())
            thePrinter.EndJob();
        theElementList.EndDataEntry();
        theVariableList.EndPrinting();
        theSerialNumStore.RemoveAll();
        LinkedDocumentTest::TearDown();
    }

    static PrintRunContext context()
    {
        return {thePrinter, theDatabaseLink, theElementList, theVariableList, theDataNodeMap};
    }

    // The counter "Counter" (decimal, up by one each label) from start, fixed or the store's
    // counter "Batch", feeding a barcode of the class named (or the one given); data entry begun.
    void counterFeeding(const char* className, const QString& start, bool serial,
                        std::unique_ptr<CBarcode> given = nullptr)
    {
        auto inc = std::make_unique<CIncNumber>();
        inc->Name = QStringLiteral("Counter");
        if (serial) {
            theSerialNumStore.SetFilePath(storeFile);
            theSerialNumStore.SetAt(QStringLiteral("Batch"), start);
            ASSERT_TRUE(theSerialNumStore.Save());
            inc->StartSource = CIncNumber::sourceSerialNumber;
            inc->StartName = QStringLiteral("Batch");
        } else {
            inc->StartValue = start;
        }
        counter = inc.get();
        theVariableList.Add(std::move(inc));
        std::unique_ptr<CBarcode> symbol =
            given ? std::move(given)
                  : valueCheckSymbol(className, start, SourceIncrementingNumber,
                                     QStringLiteral("Counter"));
        ASSERT_NE(symbol, nullptr);
        symbol->Name = QStringLiteral("Bars");
        symbol->Data = start;
        symbol->DataSource = SourceIncrementingNumber;
        symbol->SourceName = QStringLiteral("Counter");
        symbol->Rebuild();
        bars = symbol.get();
        theElementList.Append(std::move(symbol));
        theDataNodeMap.Rebuild();
        theElementList.BeginDataEntry();
        theVariableList.BeginPrinting({theDataNodeMap, theElementList, theVariableList});
        ASSERT_EQ(counter->CurrentValue, start);
        ASSERT_FALSE(bars->IsPlaceholder());
    }

    int pagesPrinted() const
    {
        int pages = 0;
        for (const platform::FakeJob& job : backend.jobs())
            pages += int(job.pages.size());
        return pages;
    }

    CIncNumber* counter = nullptr;
    CBarcode* bars = nullptr;
    QString storeFile;
};

} // namespace

// A counter that outgrows its symbol three records on: the check steps it as the run will and
// refuses record 3 before the first label, naming the counter and the value; the counter, its
// symbol and the serial-number store are as they were. The run itself, had it gone on without
// the check, stops at record 3 too and counts the labels handed over before it.
TEST_F(ValueCheckTest, ACounterIsCheckedAsTheRunStepsIt)
{
    const struct
    {
        const char* className;
        const char* start;
        bool serial;
        const char* refused;
    } rows[] = {
        {"CEan13", "999999999998", false, "1000000000000"},
        {"CEan13", "999999999998", true, "1000000000000"},
        {"CUpcA", "99999999998", false, "100000000000"},
        {"CCode128C", "9998", true, "10000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.className) + (row.serial ? " from the store" : ""));
        doc.OnNewDocument();
        const int pages = pagesPrinted();
        ASSERT_NO_FATAL_FAILURE(
            linkArticlesFile("Name,Code\r\nA,1\r\nB,2\r\nC,3\r\nD,4\r\nE,5\r\n"));
        ASSERT_EQ(theDatabaseLink.Requery(), 5);
        const QString start = QString::fromLatin1(row.start);
        ASSERT_NO_FATAL_FAILURE(counterFeeding(row.className, start, row.serial));
        const QByteArray store = readFile(storeFile);

        PrintRunRequest request;
        request.CopiesFromRecord = true;
        const QString refused = CheckRunRecords(context(), request);
        for (const QString& part :
             {QStringLiteral("Record 3 cannot be printed"), QStringLiteral("barcode \"Bars\""),
              QStringLiteral("\"%1\" of the variable \"Counter\"").arg(QLatin1String(row.refused)),
              QStringLiteral("nothing was printed")})
            EXPECT_TRUE(refused.contains(part))
                << part.toStdString() << " / " << refused.toStdString();
        EXPECT_EQ(counter->CurrentValue, start);
        EXPECT_FALSE(bars->IsPlaceholder());
        EXPECT_EQ(theDatabaseLink.GetPosition(), 1);
        EXPECT_EQ(pagesPrinted(), pages);
        if (row.serial) {
            EXPECT_EQ(readFile(storeFile), store) << "the check took serial numbers";
        }

        // The run's own check, record by record as a run without the look-ahead would go.
        ValueCheckRunHost host;
        int record = 0;
        do {
            ++record;
            if (!PrintRun(context(), request, &theDatabaseLink, host))
                break;
        } while (theDatabaseLink.MoveNext());
        EXPECT_EQ(record, 3);
        EXPECT_EQ(host.output, (std::vector<int>{1, 1}));
        ASSERT_EQ(host.refusals.size(), 1);
        EXPECT_TRUE(host.refusals[0].contains(QLatin1String("Record 3 cannot be printed")))
            << host.refusals[0].toStdString();
        EXPECT_TRUE(host.refusals[0].contains(
            QLatin1String("the run stopped after 2 labels had been handed over")))
            << host.refusals[0].toStdString();
        EXPECT_FALSE(host.refusals[0].contains(QLatin1String("nothing was printed")));
        if (thePrinter.JobOpen())
            thePrinter.EndJob();
        theElementList.EndDataEntry();
        theVariableList.EndPrinting();
    }
}

// A serialised batch whose later data sets outgrow the symbol is refused before its first
// label, naming the data set; one that fits prints every data set, the counter going on from the
// value the check started from.
TEST_F(ValueCheckTest, EveryDataSetOfABatchIsCheckedBeforeTheFirst)
{
    ASSERT_NO_FATAL_FAILURE(counterFeeding("CEan13", QStringLiteral("999999999998"), false));
    const struct
    {
        int dataSets;
        int copies;
        const char* refused; // null: printed
    } rows[] = {
        {5, 2,
         "In data set 3 of 5, the barcode \"Bars\" cannot encode the value \"1000000000000\""},
        {3, 1, "In data set 3 of 3"},
        {2, 2, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dataSets);
        ValueCheckRunHost host;
        PrintRunRequest request;
        request.DataSets = row.dataSets;
        request.Copies = row.copies;
        const int pages = pagesPrinted();
        const bool printed = PrintRun(context(), request, nullptr, host);
        if (thePrinter.JobOpen()) {
            EXPECT_TRUE(thePrinter.EndJob());
        }
        if (row.refused) {
            EXPECT_FALSE(printed);
            EXPECT_TRUE(host.output.empty());
            EXPECT_EQ(pagesPrinted(), pages);
            EXPECT_EQ(counter->CurrentValue, QStringLiteral("999999999998"));
            EXPECT_FALSE(bars->IsPlaceholder());
            ASSERT_EQ(host.refusals.size(), 1);
            EXPECT_TRUE(host.refusals[0].startsWith(QLatin1String(row.refused)))
                << host.refusals[0].toStdString();
            EXPECT_TRUE(host.refusals[0].endsWith(QLatin1String("; nothing was printed.")))
                << host.refusals[0].toStdString();
            continue;
        }
        EXPECT_TRUE(printed) << host.refusals.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(host.output, std::vector<int>(size_t(row.dataSets), row.copies));
        EXPECT_GT(pagesPrinted(), pages);
        EXPECT_EQ(counter->CurrentValue, QStringLiteral("1000000000000"));
    }
}

// A serial number another program moved on after the check, past what the symbol holds: the run
// refuses its data set rather than print the placeholder.
TEST_F(ValueCheckTest, TheRunNeverPrintsThePlaceholder)
{
    ASSERT_NO_FATAL_FAILURE(counterFeeding("CEan13", QStringLiteral("999999999998"), true));
    CSerialNumStore other;
    other.SetFilePath(storeFile);
    other.SetAt(QStringLiteral("Batch"), QStringLiteral("1000000000000"));
    ASSERT_TRUE(other.Save());
    ValueCheckRunHost host;
    EXPECT_FALSE(PrintRun(context(), PrintRunRequest(), nullptr, host));
    EXPECT_TRUE(host.output.empty());
    EXPECT_EQ(pagesPrinted(), 0);
    ASSERT_EQ(host.refusals.size(), 1);
    EXPECT_TRUE(host.refusals[0].contains(QLatin1String("\"1000000000000\"")))
        << host.refusals[0].toStdString();
    EXPECT_TRUE(host.refusals[0].endsWith(QLatin1String("nothing was printed.")))
        << host.refusals[0].toStdString();
}

// A record's own copy quantity, from the link's first field or a data store's stored "CopyQty":
// the check refuses one that is no count before the first label, the run prints each record's
// own count, and a record of none prints nothing and leaves the run going.
TEST_F(ValueCheckTest, EachRecordPrintsItsOwnCopyQuantity)
{
    const struct
    {
        const char* name;
        bool store;
        QStringList quantities;
        const char* refused; // null: every record printed
        std::vector<int> output;
    } rows[] = {
        {"the first field", false, {"3", "1", "0", "2"}, nullptr, {3, 1, 2}},
        {"the first field",
         false,
         {"3", "abc", "1"},
         "Record 2 cannot be printed: the copy "
         "quantity \"abc\" of the field \"Qty\"",
         {}},
        {"the first field",
         false,
         {"2", "-1"},
         "Record 2 cannot be printed: the copy quantity "
         "\"-1\"",
         {}},
        {"a data store", true, {"4"}, nullptr, {4}},
        {"a data store",
         true,
         {"2", "x"},
         "Record 2 cannot be printed: the copy quantity \"x\" "
         "of the field \"CopyQty\"",
         {}},
    };
    int made = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ": " + row.quantities.join(',').toStdString());
        doc.OnNewDocument();
        theDatabaseLink.Close();
        CDatabaseLink& link = theDatabaseLink;
        if (row.store) {
            // The store keeps the typed entry "Name" and the copy quantity.
            auto name = std::make_unique<CTestText>();
            name->Name = QStringLiteral("Name");
            name->DataSource = SourceKeyboard;
            name->SetRect(nullptr, {0, 0, 1000, 500});
            theElementList.Append(std::move(name));
            link.LinkType = LINK_NONE;
            ASSERT_TRUE(link.CreateStore(path(QStringLiteral("store%1.lab").arg(++made)), {}));
            link.StoreCopyQty = 1;
            ASSERT_TRUE(link.AddStoreColumn(QStringLiteral("CopyQty")));
            link.Requery();
            for (const QString& quantity : row.quantities) {
                ASSERT_TRUE(link.AddNewRecord());
                ASSERT_TRUE(link.SetStoreField(QStringLiteral("CopyQty"), quantity));
            }
        } else {
            QByteArray csv = "Qty,Name\r\n";
            for (const QString& quantity : row.quantities)
                csv += quantity.toLatin1() + ",Bolt\r\n";
            ASSERT_NO_FATAL_FAILURE(linkArticlesFile(csv, "Qty,Name"));
            link.FirstFieldIsCopyQty = 1;
        }
        ASSERT_GT(link.Requery(), 0);
        theDataNodeMap.Rebuild();
        theElementList.BeginDataEntry();
        theVariableList.BeginPrinting({theDataNodeMap, theElementList, theVariableList});
        PrintRunRequest request;
        request.CopiesFromRecord = true;
        const int pages = pagesPrinted();
        const QString refused = CheckRunRecords(context(), request);
        if (row.refused) {
            EXPECT_TRUE(refused.startsWith(QLatin1String(row.refused))) << refused.toStdString();
        } else {
            EXPECT_TRUE(refused.isEmpty()) << refused.toStdString();
            ValueCheckRunHost host;
            ASSERT_TRUE(link.MoveFirst());
            do {
                EXPECT_TRUE(PrintRun(context(), request, &link, host));
            } while (link.MoveNext());
            if (thePrinter.JobOpen()) {
                EXPECT_TRUE(thePrinter.EndJob());
            }
            EXPECT_EQ(host.output, row.output);
            EXPECT_GT(pagesPrinted(), pages);
        }
        if (row.refused) {
            EXPECT_EQ(pagesPrinted(), pages);
        }
        theElementList.EndDataEntry();
        theVariableList.EndPrinting();
        link.FirstFieldIsCopyQty = 0;
        link.StoreCopyQty = 0;
    }
}

// The check of a run over records asks of each record only what can refuse it: the symbol is
// encoded once a record and never drawn, the text never measured; after it the label is as the
// last record checked made it, measured and drawn once.
TEST_F(ValueCheckTest, TheCheckEncodesEachSymbolOnceAndMeasuresNoText)
{
    const struct
    {
        QByteArray codes; // the field Code of the records Tea, Coffee, Cocoa
        int checked;      // the records checked
        bool refused;
    } rows[] = {
        {"1,22,333", 3, false}, {"1,\xc5\x81,333", 2, true}, // a letter Code 128 cannot carry
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.codes.toStdString());
        doc.OnNewDocument();
        theDatabaseLink.Close();
        const QList<QByteArray> codes = row.codes.split(',');
        ASSERT_EQ(codes.size(), 3);
        ASSERT_NO_FATAL_FAILURE(linkArticlesFile("Name,Code\r\nTea," + codes[0] + "\r\nCoffee," +
                                                 codes[1] + "\r\nCocoa," + codes[2] + "\r\n"));
        ASSERT_EQ(theDatabaseLink.Requery(), 3);
        // The text Name from the field feeds the text Echo.
        std::vector<CText*> texts;
        for (const char* textName : {"Name", "Echo"}) {
            std::unique_ptr<CText> t =
                sourcedText(QString::fromLatin1(textName), 50 + 100 * int(texts.size()),
                            texts.empty() ? SourceDatabase : SourceElement, QStringLiteral("Name"));
            texts.push_back(t.get());
            theElementList.Append(std::move(t));
        }
        auto symbol = std::make_unique<CountingCode128>();
        symbol->Name = QStringLiteral("Bars");
        symbol->DataSource = SourceDatabase;
        symbol->SourceName = QStringLiteral("Code");
        symbol->Data = QStringLiteral("1");
        symbol->Rebuild();
        CountingCode128* code = symbol.get();
        theElementList.Append(std::move(symbol));
        theDataNodeMap.Rebuild();
        theElementList.BeginDataEntry();
        theVariableList.BeginPrinting({theDataNodeMap, theElementList, theVariableList});
        for (CText* t : texts)
            t->LayoutRuns = 0;
        code->encodes = code->draws = 0;

        const QString refused = CheckRunRecords(context(), PrintRunRequest());
        EXPECT_EQ(!refused.isEmpty(), row.refused) << refused.toStdString();
        // One encode a record checked, then the one build of the record the label ends on.
        EXPECT_EQ(code->encodes, row.checked + 1);
        EXPECT_EQ(code->draws, 1);
        for (const CText* t : texts) {
            SCOPED_TRACE(t->Name.toStdString());
            EXPECT_EQ(t->LayoutRuns, 1);
            EXPECT_EQ(t->DataText,
                      row.refused ? QStringLiteral("Coffee") : QStringLiteral("Cocoa"));
        }
        EXPECT_EQ(code->IsPlaceholder(), row.refused);
        theElementList.EndDataEntry();
        theVariableList.EndPrinting();
    }
}

// The values the check steps a counter to between records are encoded, not drawn nor laid
// out; putting the counter back gives its symbol and its text the run's first value, built once.
TEST_F(ValueCheckTest, ACounterSteppedByTheCheckIsEncodedNotDrawn)
{
    doc.OnNewDocument();
    ASSERT_NO_FATAL_FAILURE(linkArticlesFile("Name,Code\r\nA,1\r\nB,2\r\nC,3\r\nD,4\r\nE,5\r\n"));
    ASSERT_EQ(theDatabaseLink.Requery(), 5);
    std::unique_ptr<CText> text = sourcedText(QStringLiteral("Number"), 400,
                                              SourceIncrementingNumber, QStringLiteral("Counter"));
    CText* number = text.get();
    theElementList.Append(std::move(text));
    auto symbol = std::make_unique<CountingCode128>();
    CountingCode128* code = symbol.get();
    ASSERT_NO_FATAL_FAILURE(counterFeeding(nullptr, QStringLiteral("7"), false, std::move(symbol)));
    code->encodes = code->draws = 0;
    number->LayoutRuns = 0;

    EXPECT_EQ(CheckRunRecords(context(), PrintRunRequest()), QString());
    // Records 2 to 5 encode the values stepped to; the counter put back builds the symbol once.
    EXPECT_EQ(code->encodes, 5);
    EXPECT_EQ(code->draws, 1);
    EXPECT_EQ(number->LayoutRuns, 1);
    EXPECT_EQ(counter->CurrentValue, QStringLiteral("7"));
    EXPECT_EQ(code->Data, QStringLiteral("7"));
    EXPECT_EQ(number->DataText, QStringLiteral("7"));
    EXPECT_FALSE(code->IsPlaceholder());
}

// The digits of EAN and UPC: a letter among them is refused before the first label.
TEST_F(ValueCheckTest, EanAndUpcTakeDigitsOnly)
{
    const struct
    {
        const char* className;
        const char* data;
        bool refused;
    } rows[] = {
        {"CEan13", "123456789012", false}, {"CEan13", "12345678901A", true},
        {"CEan13", "1234A6789012", true},  {"CEan8", "1234567", false},
        {"CEan8", "12A4567", true},        {"CUpcA", "12345678901", false},
        {"CUpcA", "1234567890B", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.className) + " " + row.data);
        doc.OnNewDocument();
        std::unique_ptr<CBarcode> symbol =
            valueCheckSymbol(row.className, QString::fromLatin1(row.data));
        ASSERT_NE(symbol, nullptr);
        theElementList.Append(std::move(symbol));
        const QString why = ValueRefusal(context(), {});
        EXPECT_EQ(!why.isEmpty(), row.refused) << why.toStdString();
    }
}

// The one reading of a copy quantity and of a date stamp's extra days: whole numbers only, an
// empty cell none; what the old readings made of the rest (atoi: "abc" 0, "1e3" 1, "3.5" 3) is
// refused.
// Each record is checked before the first label for what would make the bars say something else
// than the label: a GS1 part not of its AI's length (named by its AI, never read on into the
// next AI), a character that is a control only through the code page, a symbol that would run
// off the label. The refusal names the record, the symbol and why; a record whose value the
// symbol holds passes.
TEST_F(ValueCheckTest, TheCheckRefusesBarsThatWouldSaySomethingElse)
{
    RegisterMatrixElementClasses();
    const QString wide(200, QLatin1Char('W'));
    const struct
    {
        const char* name;
        const char* cls;     // fed from the field Code, or through a GS1 data variable
        QString second;      // the field Code of the second record
        QStringList refusal; // empty: every record passes
        int x = 0;           // the symbol's left edge in 0.1 mm, where it is not the usual
    } rows[] = {
        {"GS1 expiry of four digits",
         "CUccEan128",
         QStringLiteral("2612"),
         {QStringLiteral("Record 2 cannot be printed"), QStringLiteral("barcode \"Bars\""),
          QStringLiteral("\"(01)12345678901231(17)2612(10)13241231\""),
          QStringLiteral("the value \"2612\" of the field \"Code\""),
          QStringLiteral("AI (17) takes 6 digits, its value has 4")}},
        {"GS1 expiry of six digits", "CUccEan128", QStringLiteral("261231"), {}},
        {"GS1 Data Matrix expiry of eight digits",
         "CGS1DMatrix",
         QStringLiteral("20122028"),
         {QStringLiteral("Record 2 cannot be printed"),
          QStringLiteral("AI (17) takes 6 digits, its value has 8")}},
        {"a typographic character",
         "CCode128B",
         QStringLiteral("C\u02C6D"),
         {QStringLiteral("Record 2 cannot be printed"), QStringLiteral("barcode \"Bars\""),
          QStringLiteral("the field \"Code\""),
          QStringLiteral("the character \"\u02C6\" at position 2")}},
        {"FNC1 by its code point", "CCode128B", QStringLiteral("C\u0085D"), {}},
        {"a symbol wider than the label",
         "CCode128Auto",
         wide,
         {QStringLiteral("Record 2 cannot be printed"), QStringLiteral("barcode \"Bars\""),
          QStringLiteral("runs off the")}},
        {"a symbol within the label", "CCode128Auto", QString(20, QLatin1Char('W')), {}},
        {"a QR Code that grows past the label's edge",
         "CQRCode",
         QString(2000, QLatin1Char('Q')),
         {QStringLiteral("Record 2 cannot be printed"), QStringLiteral("barcode \"Bars\""),
          QStringLiteral("runs off the")},
         1800},
        {"a QR Code within the label", "CQRCode", QString(20, QLatin1Char('Q')), {}, 1800},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        doc.OnNewDocument();
        theDatabaseLink.Close();
        ASSERT_NO_FATAL_FAILURE(
            linkArticlesFile("Name,Code\r\nTea,261231\r\nCoffee," + row.second.toUtf8() + "\r\n"));
        ASSERT_EQ(theDatabaseLink.Requery(), 2);
        const bool gs1 = QByteArray(row.cls).contains("GS1") || QByteArray(row.cls) == "CUccEan128";
        std::unique_ptr<CBarcode> symbol =
            valueCheckSymbol(row.cls, QStringLiteral("261231"), gs1 ? 0 : int(SourceDatabase),
                             QStringLiteral("Code"));
        ASSERT_TRUE(symbol);
        if (row.x) {
            symbol->Origin.setX(row.x);
            symbol->Rebuild();
        }
        if (gs1) {
            // A GTIN, then the expiry (AI 17) read from the text Expiry, then a batch.
            theElementList.Append(
                sourcedText(QStringLiteral("Expiry"), 400, SourceDatabase, QStringLiteral("Code")));
            struct Parts : UccEanDialogs
            {
                bool RunDataDialog(QWidget*, CUccSubStringArray& parts, int,
                                   const CElementList&) override
                {
                    const struct
                    {
                        int ai;
                        int kind;
                        const char* data;
                    } made[] = {{1, tagUCCSUBSTRING::kFixed, "12345678901231"},
                                {17, tagUCCSUBSTRING::kElement, "261231"},
                                {10, tagUCCSUBSTRING::kFixed, "13241231"}};
                    for (const auto& m : made) {
                        auto part = std::make_unique<tagUCCSUBSTRING>();
                        part->AI = m.ai;
                        part->SourceKind = m.kind;
                        part->ElementName = m.kind ? QStringLiteral("Expiry") : QString();
                        part->FixedData = part->CurrentValue = QString::fromLatin1(m.data);
                        parts.Add(std::move(part));
                    }
                    return true;
                }
            } parts;
            gs1_data_services::setDialogs(&parts);
            const bool made = NewGS1Source(nullptr, *symbol, -1,
                                           {theDataNodeMap, theElementList, theVariableList});
            gs1_data_services::setDialogs(nullptr);
            ASSERT_TRUE(made);
        }
        CBarcode* bars = symbol.get();
        theElementList.Append(std::move(symbol));
        theDataNodeMap.Rebuild();
        theElementList.BeginDataEntry();
        theVariableList.BeginPrinting({theDataNodeMap, theElementList, theVariableList});
        ASSERT_FALSE(bars->IsPlaceholder()) << bars->Refusal().toStdString();

        const QString refused = CheckRunRecords(context(), PrintRunRequest());
        if (row.refusal.isEmpty()) {
            EXPECT_EQ(refused, QString());
        }
        for (const QString& part : row.refusal)
            EXPECT_TRUE(refused.contains(part))
                << part.toStdString() << " / " << refused.toStdString();
        EXPECT_EQ(pagesPrinted(), 0);
        theElementList.EndDataEntry();
        theVariableList.EndPrinting();
    }
}

TEST(ValueRules, CopiesAndExtraDaysAreReadOneWay)
{
    const struct
    {
        const char* text;
        std::optional<int> copies;
        std::optional<qint32> days;
    } cases[] = {
        {"", 0, 0},
        {" 7 ", 7, 7},
        {"0", 0, 0},
        {"9999", 9999, 9999},
        {"00012", 12, 12},
        {"10000", std::nullopt, 10000},
        {"-1", std::nullopt, -1},
        {"+3", std::nullopt, 3},
        {"abc", std::nullopt, std::nullopt},
        {"1e3", std::nullopt, std::nullopt},
        {"3.5", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"99999999", std::nullopt, 99999999},
        {"9999999999", std::nullopt, std::nullopt},
        {"1e9", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseCopyQuantity(QString::fromLatin1(c.text)), c.copies);
        EXPECT_EQ(CDateTime::ParseExtraDays(QString::fromLatin1(c.text)), c.days);
    }
}
