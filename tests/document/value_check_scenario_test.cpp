// Values as real files hold them, printed /pt by both built label programs on a private
// scheduler (started here): every record is checked before the first label, so a record that
// cannot be printed as it stands leaves nothing on the scheduler, status 1 and one message
// naming the record, the element or variable, the field and the value; a record's own copy
// quantity gives its labels (the job's copies as the scheduler has them). Each case is a row.
#include "document_fixture.h"
#include "program_run.h"

#include "barcode/barcode.h"
#include "barcode/barcode_classes.h"
#include "barcode/matrix/matrix_classes.h"
#include "database/database_link.h"
#include "document/open_label.h"
#include "document/value_check.h"
#include "model/database_service.h"
#include "platform/data_locations.h"
#include "support/barcode_check.h"
#include "support/cups_scheduler.h"
#include "support/pdf_info.h"
#include "text/text.h"
#include "variables/date_time.h"
#include "variables/inc_number.h"
#include "variables/macro_script.h"
#include "variables/script_store.h"
#include "variables/serial_num_store.h"
#include "variables/ucc_ean_data.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <functional>
#include <utility>
#include <vector>

#include <ZXing/ReadBarcode.h>

#include <cups/cups.h>

namespace {

class ValueCheckScenarioTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"cupsd", "pdftotext", "lpstat"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty() &&
                !QFile::exists(QStringLiteral("/usr/sbin/") + QLatin1String(tool)))
                GTEST_SKIP() << tool << " is not installed";
        cups = std::make_unique<testing_support::PrivateCupsScheduler>();
        ASSERT_TRUE(cups->running()) << cups->skipReason();
        cups->exportToProcess();
        queue = cups->value("TAVELLE_CUPS_PRINTER");
        // The programs' stores start empty: a combination an earlier test of this process saved
        // under the name a label here uses would make the programs refuse that label.
        QDir(platform::DataLocations::userFolder({})).removeRecursively();
        DocumentTest::SetUp();
        RegisterBarcodeElementClasses();
        RegisterMatrixElementClasses();
        InstallDatabaseServices();
        theDatabaseLink.JetPresent = true;
        storeFile = platform::DataLocations::userFile(QStringLiteral("Tavelle.sns"));
    }
    void TearDown() override
    {
        if (cups && cups->running()) {
            clearLabel();
            services::setDatabase(nullptr);
            database_services::setLink(nullptr);
            DocumentTest::TearDown();
        }
        cups.reset();
    }

    void clearLabel()
    {
        doc.OnNewDocument();
        CDatabaseLink& link = theDatabaseLink;
        link.Close();
        link.LinkType = LINK_NONE;
        link.KeyField.clear();
        link.FirstFieldIsCopyQty = 0;
        link.StoreCopyQty = 0;
        QFile::remove(storeFile);
        theSerialNumStore.RemoveAll();
    }

    // data/<name>.csv holding csv (UTF-8, its header names the columns), every column
    // declared text, the link connected to it; key: the key field.
    void linkCsv(const QByteArray& csv, const QString& key = {})
    {
        const QString data = path(QStringLiteral("data"));
        QDir().mkpath(data);
        ++files;
        const QString name = QStringLiteral("values%1.csv").arg(files);
        testing_support::writeFile(data + QLatin1Char('/') + name, csv);
        QByteArray schema =
            "[" + name.toLatin1() +
            "]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\nCharacterSet=65001\r\n";
        const QList<QByteArray> columns = csv.left(csv.indexOf('\r')).split(',');
        for (int i = 0; i < columns.size(); ++i)
            schema += "Col" + QByteArray::number(i + 1) + "=\"" + columns[i] + "\" Text\r\n";
        testing_support::writeFile(data + QStringLiteral("/SCHEMA.INI"), schema);
        CDatabaseLink& link = theDatabaseLink;
        ASSERT_TRUE(link.SetFileType(DBFILE_TEXT));
        link.Path = data + QLatin1Char('/') + name;
        ASSERT_TRUE(link.ReadSchemaIni());
        ASSERT_TRUE(link.Connect(link.Path, true));
        ASSERT_TRUE(link.OpenTable(QString(name).replace(QLatin1Char('.'), QLatin1Char('#'))));
        link.LinkType = LINK_DATA_SOURCE;
        link.KeyField = key;
    }

    // A text fed from source at (50, y) in 0.1 mm.
    void addText(const QString& name, int source, const QString& sourceName, int y)
    {
        theElementList.Append(sourcedText(name, y, source, sourceName));
    }

    // A barcode of the class named, fed from the field Name (or from another source).
    void addSymbol(const char* className, const QString& name, int source = SourceDatabase,
                   const QString& sourceName = QStringLiteral("Name"))
    {
        std::unique_ptr<CBarcode> symbol =
            barcode_check::MakeBarcode(className, name, QStringLiteral("1234"), 100, 250);
        ASSERT_NE(symbol, nullptr);
        symbol->DataSource = source;
        symbol->SourceName = sourceName;
        theElementList.Append(std::move(symbol));
    }

    // A GS1-128 barcode fed by its GS1 data variable: a GTIN, then a batch (AI 10) read from the
    // element "Name".
    void addGS1Symbol(const QString& name)
    {
        std::unique_ptr<CBarcode> symbol = barcode_check::MakeBarcode(
            "CUccEan128", name, QStringLiteral("0112345678901231"), 100, 250);
        ASSERT_NE(symbol, nullptr);
        struct Parts : UccEanDialogs
        {
            bool RunDataDialog(QWidget*, CUccSubStringArray& parts, int,
                               const CElementList&) override
            {
                auto gtin = std::make_unique<tagUCCSUBSTRING>();
                gtin->AI = 1;
                gtin->FixedData = gtin->CurrentValue = QStringLiteral("1234567890123");
                gtin->AddCheckDigit = 1;
                parts.Add(std::move(gtin));
                auto batch = std::make_unique<tagUCCSUBSTRING>();
                batch->AI = 10;
                batch->SourceKind = tagUCCSUBSTRING::kElement;
                batch->ElementName = QStringLiteral("Name");
                batch->FixedData = batch->CurrentValue = QStringLiteral("LOT1");
                parts.Add(std::move(batch));
                return true;
            }
        } parts;
        gs1_data_services::setDialogs(&parts);
        const bool made =
            NewGS1Source(nullptr, *symbol, -1, {theDataNodeMap, theElementList, theVariableList});
        gs1_data_services::setDialogs(nullptr);
        ASSERT_TRUE(made);
        ASSERT_EQ(symbol->DataSource, int(SourceGS1Data));
        theElementList.Append(std::move(symbol));
    }

    // A barcode of the class named fed by the macro script "SCRIPT" (RETURN VAL$), or by
    // another script text under a name of its own (the programs' store keeps a name's text),
    // whose input VAL is the text "VAL" fed from the field Name.
    void addScriptSymbol(const char* className, const QString& name,
                         const QString& script = QStringLiteral("RETURN VAL$"),
                         const QString& scriptName = QStringLiteral("SCRIPT"))
    {
        addText(QStringLiteral("VAL"), SourceDatabase, QStringLiteral("Name"), 50);
        theScriptStore.RemoveAll();
        theScriptStore.SetAt(scriptName, script);
        theVariableList.Add(std::make_unique<CMacroScript>(scriptName));
        addSymbol(className, name, SourceMacroScript, scriptName);
    }

    // A barcode of the class named fed by the combination "Both": the text "Name" (fed from
    // the field Name), " / " and the character 65.
    void addCombinationSymbol(const char* className, const QString& name)
    {
        addText(QStringLiteral("Name"), SourceDatabase, QStringLiteral("Name"), 50);
        theScriptStore.RemoveAll();
        auto comb = std::make_unique<CCombination>();
        comb->Name = QStringLiteral("Both");
        comb->AddPart(CCombination::partElement, QStringLiteral("Name"));
        comb->AddPart(CCombination::partText, QStringLiteral(" / "));
        comb->AddPart(CCombination::partCode, QStringLiteral("65"));
        ASSERT_TRUE(comb->BuildScript()) << comb->GetErrors().toStdString();
        theVariableList.Add(std::move(comb));
        addSymbol(className, name, SourceCombination, QStringLiteral("Both"));
    }

    // The QR Code of the first page of the last job the scheduler captured, as zxing-cpp
    // reads it.
    QString lastPrintedQrText()
    {
        const QStringList pdfs = cups->capturedJobs(int(cups->jobs().size()));
        if (pdfs.isEmpty())
            return QStringLiteral("(no job)");
        const QImage page = testing_support::pdfPageImage(pdfs.last(), 1, 300, path("qr"))
                                .convertToFormat(QImage::Format_Grayscale8);
        const ZXing::ImageView view(page.constBits(), page.width(), page.height(),
                                    ZXing::ImageFormat::Lum, int(page.bytesPerLine()));
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        const ZXing::Result r = ZXing::ReadBarcode(view, hints);
        return r.isValid() ? QString::fromStdWString(r.text()) : QStringLiteral("(no symbol)");
    }

    // The date stamp "Stamp" (year-month-day, 2 days on) taking its extra days from the field
    // Days, printed by the text "Date".
    void addStamp()
    {
        auto stamp = std::make_unique<CDateTime>();
        stamp->Name = QStringLiteral("Stamp");
        stamp->format = QStringLiteral("%Y-%m-%d");
        stamp->offsetDays = 2;
        stamp->allowAdditional = 1;
        stamp->source = CDateTime::sourceDatabase;
        stamp->fieldName = QStringLiteral("Days");
        theVariableList.Add(std::move(stamp));
        addText(QStringLiteral("Date"), SourceDateTime, QStringLiteral("Stamp"), 200);
    }

    // The incrementing number "Serial" starting from the store's counter "Batch".
    void addSerial()
    {
        auto inc = std::make_unique<CIncNumber>();
        inc->Name = QStringLiteral("Serial");
        inc->StartSource = CIncNumber::sourceSerialNumber;
        inc->StartName = QStringLiteral("Batch");
        theVariableList.Add(std::move(inc));
        addText(QStringLiteral("Number"), SourceIncrementingNumber, QStringLiteral("Serial"), 50);
    }

    // The counter "Counter" (fixed start, up by one each label) feeding a barcode of the class
    // named, over five records whose names a text shows.
    void addCounterSymbol(const char* className, const QString& start)
    {
        linkCsv("Name\r\nBolt\r\nNut\r\nWasher\r\nPin\r\nScrew\r\n");
        addText(QStringLiteral("Name"), SourceDatabase, QStringLiteral("Name"), 50);
        auto inc = std::make_unique<CIncNumber>();
        inc->Name = QStringLiteral("Counter");
        inc->StartValue = start;
        theVariableList.Add(std::move(inc));
        std::unique_ptr<CBarcode> symbol =
            barcode_check::MakeBarcode(className, QStringLiteral("Bars"), start, 100, 250);
        ASSERT_NE(symbol, nullptr);
        symbol->DataSource = SourceIncrementingNumber;
        symbol->SourceName = QStringLiteral("Counter");
        theElementList.Append(std::move(symbol));
    }

    // The copies the scheduler gave the job of a captured file (1 when it says none).
    static int jobCopies(const QString& pdf)
    {
        const int id = QFileInfo(pdf).completeBaseName().mid(4).toInt();
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                         ippPort(), "/jobs/%d", id);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
        ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
        if (!response)
            return -1;
        ipp_attribute_t* copies = ippFindAttribute(response, "copies", IPP_TAG_INTEGER);
        const int n = copies ? ippGetInteger(copies, 0) : 1;
        ippDelete(response);
        return n;
    }

    // A label file of its own for each run (a data store lives beside its label).
    QString nextLabel() { return path(QStringLiteral("value%1.lab").arg(++labels)); }

    std::unique_ptr<testing_support::PrivateCupsScheduler> cups;
    QString queue;
    int labels = 0;
    QString label;
    QString storeFile;
    int files = 0;
};

using Labels = std::vector<std::pair<QString, int>>;

// A script that builds its text from its input, and a name of twenty characters none of which
// the code page has.
const QString kScenarioBuildingScript =
    QStringLiteral("RETURN MID$(VAL$, 2) + \"-\" + LEFT$(VAL$, 1)");
const QString kScenarioChineseName = QStringLiteral("欧阳娜娜张伟王芳李娜刘洋陈静杨秀英黄勇强");

// One case: how the label is made, and either the parts of the one message that refuses it
// (record, element or variable, field, value) or the labels it prints, each as (its first
// line, how many in a row), with a look at the pages where the text alone does not tell.
struct ValueRow
{
    const char* name;
    std::function<void()> make;
    QStringList refusal;
    Labels labels;
    std::function<void(const QStringList& pages)> pages;
};

// The labels of the captured jobs: the first line of each page, as many times as its job's
// copies, gathered into runs.
Labels labelsOf(const QStringList& pdfs, int (*copiesOf)(const QString&), QStringList* pages)
{
    Labels out;
    for (const QString& pdf : pdfs) {
        const int copies = copiesOf(pdf);
        for (const QString& page : testing_support::pdfTextPages(pdf)) {
            *pages << page;
            const QString first = page.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
            if (!out.empty() && out.back().first == first)
                out.back().second += copies;
            else
                out.emplace_back(first, copies);
        }
    }
    return out;
}

} // namespace

TEST_F(ValueCheckScenarioTest, EveryRecordIsCheckedBeforeTheFirstLabel)
{
    const QString name = QStringLiteral("Name");
    const auto nameText = [&] { addText(name, SourceDatabase, name, 50); };
    const QByteArray tooLong(3000, 'x');
    const QString inTwoDays = QDate::currentDate().addDays(2).toString(Qt::ISODate);
    const auto stampRow = [&](const QByteArray& cell) {
        return [=, this] {
            linkCsv("Name,Days\r\nBolt,1\r\nNut," + cell + "\r\n");
            nameText();
            addStamp();
        };
    };
    const auto copiesRow = [&](const QByteArray& csv) {
        return [=, this] {
            linkCsv(csv);
            theDatabaseLink.FirstFieldIsCopyQty = 1;
            nameText();
        };
    };
    const std::vector<ValueRow> rows = {
        {"a Code 128 fed a name outside its set",
         [&] {
             linkCsv(QStringLiteral("Name,Code\r\nBolt,1001\r\nŁukasz,1002\r\n").toUtf8(),
                     QStringLiteral("Code"));
             nameText();
             addSymbol("CCode128Auto", QStringLiteral("Bars"));
         },
         {QStringLiteral("Record 2 (Code \"1002\")"), QStringLiteral("barcode \"Bars\""),
          QStringLiteral("\"Łukasz\" of the field \"Name\"")},
         {},
         {}},
        {"a Code 128 of fixed data outside its set",
         [&] {
             std::unique_ptr<CBarcode> fixed = barcode_check::MakeBarcode(
                 "CCode128Auto", QStringLiteral("Fixed"), QStringLiteral("Łukasz"), 100, 250);
             ASSERT_NE(fixed, nullptr);
             theElementList.Append(std::move(fixed));
         },
         {QStringLiteral("barcode \"Fixed\" cannot encode the value \"Łukasz\"")},
         {},
         {}},
        {"a QR Code over its capacity",
         [&] {
             linkCsv("Name,Code\r\nBolt,1001\r\n" + tooLong + ",1002\r\n");
             nameText();
             addSymbol("CQRCode", QStringLiteral("Square"));
         },
         {QStringLiteral("Record 2"), QStringLiteral("barcode \"Square\""),
          QStringLiteral("\"%1\u2026\" (3000 characters) of the field \"Name\"")
              .arg(QString(59, QLatin1Char('x')))},
         {},
         {}},
        {"a GS1-128 batch from a field outside its code page",
         [&] {
             linkCsv(QStringLiteral("Name\r\nLOT7\r\nŁukasz\r\n王小明\r\n").toUtf8());
             nameText();
             addGS1Symbol(QStringLiteral("Shipment"));
         },
         {QStringLiteral("Record 2 cannot be printed: the barcode \"Shipment\" cannot encode"),
          QStringLiteral("the value \"Łukasz\" of the field \"Name\"")},
         {},
         {}},
        {"a Code 128 fed by a script keeps the name the script was given",
         [&] {
             linkCsv(QStringLiteral("Name\r\nBolt\r\nŁukasz\r\n").toUtf8());
             addScriptSymbol("CCode128Auto", QStringLiteral("Bars"));
         },
         {QStringLiteral("Record 2"), QStringLiteral("barcode \"Bars\""),
          QStringLiteral("the value \"Łukasz\""),
          QStringLiteral("the character \"Ł\" at position 1 is not in the Code128 - Auto set")},
         {},
         {}},
        {"a QR Code fed by a script carries the name as it was given",
         [&] {
             linkCsv(QStringLiteral("Name\r\nŁukasz 王\r\n").toUtf8());
             addScriptSymbol("CQRCode", QStringLiteral("Square"));
         },
         {},
         // The page's text puts the character a fallback font draws on a line of its own.
         {{QStringLiteral("Łukasz"), 1}},
         [&](const QStringList&) { EXPECT_EQ(lastPrintedQrText(), QStringLiteral("Łukasz 王")); }},
        // Text a script builds from its input reaches the symbol as built: a Code 128 refuses
        // the character where the script put it, a QR Code encodes it, however many
        // characters the code page lacks; a character CHR$ makes stays that character.
        {"a Code 128 fed text a script builds from a name outside its set",
         [&] {
             linkCsv(QStringLiteral("Name\r\nBolt\r\nŁukasz\r\n").toUtf8());
             addScriptSymbol("CCode128Auto", QStringLiteral("Bars"), kScenarioBuildingScript,
                             QStringLiteral("BUILT"));
         },
         {QStringLiteral("Record 2"), QStringLiteral("barcode \"Bars\""),
          QStringLiteral("the value \"ukasz-Ł\" that the variable \"BUILT\" made of the value "
                         "\"Łukasz\" of the field \"Name\""),
          QStringLiteral("the character \"Ł\" at position 7 is not in the Code128 - Auto set")},
         {},
         {}},
        {"a QR Code fed text a script builds",
         [&] {
             linkCsv(QStringLiteral("Name\r\nŁukasz 王\r\n").toUtf8());
             addScriptSymbol("CQRCode", QStringLiteral("Square"), kScenarioBuildingScript,
                             QStringLiteral("BUILT"));
         },
         {},
         {{QStringLiteral("Łukasz"), 1}},
         [&](const QStringList&) { EXPECT_EQ(lastPrintedQrText(), QStringLiteral("ukasz 王-Ł")); }},
        {"a QR Code fed a twenty-character Chinese name through a script",
         [&] {
             linkCsv(QStringLiteral("Name\r\n%1\r\n").arg(kScenarioChineseName).toUtf8());
             addScriptSymbol("CQRCode", QStringLiteral("Square"));
         },
         {},
         // The page's text does not give the name back: the symbol is the check.
         {{QString(), 1}},
         [&](const QStringList&) { EXPECT_EQ(lastPrintedQrText(), kScenarioChineseName); }},
        {"a QR Code fed a Chinese name through a combination",
         [&] {
             linkCsv(QStringLiteral("Name\r\n%1\r\n").arg(kScenarioChineseName).toUtf8());
             addCombinationSymbol("CQRCode", QStringLiteral("Square"));
         },
         {},
         // The page's text does not give the name back: the symbol is the check.
         {{QString(), 1}},
         [&](const QStringList&) {
             EXPECT_EQ(lastPrintedQrText(), kScenarioChineseName + QStringLiteral(" / A"));
         }},
        {"a QR Code fed a name and a character CHR$ makes",
         [&] {
             linkCsv(QStringLiteral("Name\r\nŁukasz\r\n").toUtf8());
             addScriptSymbol("CQRCode", QStringLiteral("Square"),
                             QStringLiteral("RETURN VAL$ + CHR$(129) + CHR$(ASC(CHR$(128)))"),
                             QStringLiteral("CODES"));
         },
         {},
         {{QStringLiteral("Łukasz"), 1}},
         [&](const QStringList&) {
             EXPECT_EQ(lastPrintedQrText(), QStringLiteral("Łukasz\u0081€"));
         }},
        {"a GS1-128 batch over its 20 characters",
         [&] {
             linkCsv("Name\r\nLOT7\r\n" + QByteArray(25, 'B') + "\r\n");
             nameText();
             addGS1Symbol(QStringLiteral("Shipment"));
         },
         {QStringLiteral("Record 2"), QStringLiteral("barcode \"Shipment\""),
          QStringLiteral("AI (10) takes at most 20 characters, its value has 25")},
         {},
         {}},
        {"a GS1 Data Matrix batch over its 20 characters",
         [&] {
             linkCsv("Name\r\n10LOT7\r\n10" + QByteArray(25, 'B') + "\r\n");
             nameText();
             addSymbol("CGS1DMatrix", QStringLiteral("Matrix"));
         },
         {QStringLiteral("Record 2"), QStringLiteral("barcode \"Matrix\""),
          QStringLiteral("AI (10) takes at most 20 characters, its value has 25")},
         {},
         {}},
        {"a GS1-128 batch with a space",
         [&] {
             linkCsv("Name\r\nLOT7\r\nLOT 8\r\n");
             nameText();
             addGS1Symbol(QStringLiteral("Shipment"));
         },
         {QStringLiteral("Record 2"), QStringLiteral("barcode \"Shipment\""),
          QStringLiteral("\"(01)12345678901231(10)LOT 8\""),
          QStringLiteral("the character \" \" at position 4 of AI (10) is not in the GS1 set")},
         {},
         {}},
        {"a Code 128 fed a typographic character through a script",
         [&] {
             linkCsv(QStringLiteral("Name\r\nAB\r\nC\u2020D\r\n").toUtf8());
             addScriptSymbol("CCode128B", QStringLiteral("Bars"));
         },
         {QStringLiteral("Record 2"), QStringLiteral("barcode \"Bars\""),
          QStringLiteral("the character \"\u2020\" at position 2")},
         {},
         {}},
        {"extra days of letters",
         stampRow("abc"),
         {QStringLiteral("Record 2"), QStringLiteral("\"Stamp\""),
          QStringLiteral("\"abc\" of the field \"Days\""), QStringLiteral("not a whole number")},
         {},
         {}},
        {"extra days with an exponent",
         stampRow("1e3"),
         {QStringLiteral("Record 2"), QStringLiteral("\"Stamp\""),
          QStringLiteral("\"1e3\" of the field \"Days\""), QStringLiteral("not a whole number")},
         {},
         {}},
        {"extra days beyond the calendar",
         stampRow("99999999"),
         {QStringLiteral("Record 2"), QStringLiteral("\"Stamp\""),
          QStringLiteral("\"99999999\" of the field \"Days\""),
          QStringLiteral("outside the years 1 to 9999")},
         {},
         {}},
        {"no extra days: today plus the fixed offset",
         [&] {
             linkCsv("Name,Days\r\nBolt,\r\n");
             nameText();
             addStamp();
         },
         {},
         {{QStringLiteral("Bolt"), 1}},
         [&](const QStringList& pages) {
             ASSERT_EQ(pages.size(), 1);
             EXPECT_TRUE(pages[0].contains(inTwoDays)) << pages[0].toStdString();
         }},
        {"a copy quantity of -1 in record 2",
         copiesRow("Qty,Name\r\n2,Bolt\r\n-1,Nut\r\n1,Washer\r\n"),
         {QStringLiteral("Record 2"), QStringLiteral("copy quantity \"-1\" of the field \"Qty\"")},
         {},
         {}},
        {"each record's own copies",
         copiesRow("Qty,Name\r\n3,Apple\r\n1,Banana\r\n5,Cherry\r\n2,Date\r\n"),
         {},
         {{QStringLiteral("Apple"), 3},
          {QStringLiteral("Banana"), 1},
          {QStringLiteral("Cherry"), 5},
          {QStringLiteral("Date"), 2}},
         {}},
        {"no copies prints nothing for its record and goes on",
         copiesRow("Qty,Name\r\n2,Bolt\r\n0,Nut\r\n1,Washer\r\n"),
         {},
         {{QStringLiteral("Bolt"), 2}, {QStringLiteral("Washer"), 1}},
         {}},
        {"a data store's stored copy quantity",
         [&] {
             addText(name, SourceKeyboard, QString(), 50);
             CDatabaseLink& link = theDatabaseLink;
             ASSERT_TRUE(link.CreateStore(label, QString()));
             link.StoreCopyQty = 1;
             ASSERT_TRUE(link.AddStoreColumn(QStringLiteral("CopyQty")));
             link.Requery();
             ASSERT_TRUE(link.AddNewRecord());
             ASSERT_TRUE(link.SetStoreField(name, QStringLiteral("Bolt")));
             ASSERT_TRUE(link.SetStoreField(QStringLiteral("CopyQty"), QStringLiteral("3")));
         },
         {},
         {{QStringLiteral("Bolt"), 3}},
         {}},
        {"a counter that outgrows an EAN-13 at record 3",
         [&] { addCounterSymbol("CEan13", QStringLiteral("999999999998")); },
         {QStringLiteral("Record 3 cannot be printed: the barcode \"Bars\" cannot encode the "
                         "value \"1000000000000\" of the variable \"Counter\""),
          QStringLiteral("nothing was printed")},
         {},
         {}},
        {"a counter that outgrows a Code 128 of set C at record 3",
         [&] { addCounterSymbol("CCode128C", QStringLiteral("9998")); },
         {QStringLiteral("Record 3 cannot be printed: the barcode \"Bars\" cannot encode the "
                         "value \"10000\" of the variable \"Counter\""),
          QStringLiteral("nothing was printed")},
         {},
         {}},
        {"a counter the store lacks",
         [&] {
             theSerialNumStore.SetFilePath(storeFile);
             theSerialNumStore.SetAt(QStringLiteral("Other"), QStringLiteral("1"));
             ASSERT_TRUE(theSerialNumStore.Save());
             addSerial();
         },
         {QStringLiteral("\"Batch\""),
          QStringLiteral("designer that has not printed yet: print from it or close it, then "
                         "print again")},
         {},
         {}},
        {"a damaged serial-number store",
         [&] {
             testing_support::writeFile(storeFile, QByteArray("\x05\x00\xff\xff", 4));
             addSerial();
         },
         {QStringLiteral("serial-number store"), QStringLiteral("cannot be read")},
         {},
         {}},
    };

    for (const ValueRow& row : rows) {
        for (const char* program : {TAVELLE_PROGRAM, TAVELLE_PRINT_PROGRAM}) {
            SCOPED_TRACE(std::string(row.name) + " / " +
                         QFileInfo(program).fileName().toStdString());
            clearLabel();
            label = nextLabel();
            row.make();
            theDataNodeMap.Rebuild();
            const QString file = label;
            ASSERT_TRUE(doc.DoSave(file));
            const int before = cups->jobs().size();
            const RunResult r =
                runProgram(QLatin1String(program), {QStringLiteral("/pt"), file, queue});
            const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (!row.refusal.isEmpty()) {
                EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
                if (lines.isEmpty()) {
                    ADD_FAILURE() << "no message";
                    continue;
                }
                // The one message, and the last word of the run.
                EXPECT_EQ(lines.filter(QStringLiteral("cannot print")).size(), 1)
                    << r.err.toStdString();
                for (const QString& part : row.refusal)
                    EXPECT_TRUE(lines.back().contains(part))
                        << part.toStdString() << " / " << r.err.toStdString();
                EXPECT_EQ(cups->jobs().size(), before) << "a refused run sent a job";
                continue;
            }
            if (r.exitCode != 0) {
                ADD_FAILURE() << r.err.toStdString();
                continue;
            }
            const int count = cups->jobs().size();
            const QStringList pdfs = cups->capturedJobs(count).mid(before);
            QStringList pages;
            EXPECT_EQ(labelsOf(pdfs, &ValueCheckScenarioTest::jobCopies, &pages), row.labels);
            if (row.pages)
                row.pages(pages);
        }
    }
}
