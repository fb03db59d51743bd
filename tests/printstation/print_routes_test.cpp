// One label through every route that prints it, on a private scheduler set up as sites set up
// label printers (scripts/cups-test-server start --as-sites: queues of 300 and 600 dpi, the 600
// dpi queue the default): the data-entry pane's Print All and the print station's Print in
// this process, /pt of both built programs. A label whose data cannot be read is refused with
// one message by each and the scheduler gets no job; a data-store label's date stamp prints
// the same date from Print All and /pt; a queue chosen in Print Setup rebuilds the barcodes
// for its resolution before the print station prints.
#include "print_station_fixture.h"

#include "barcode/barcode.h"
#include "database/database_link.h"
#include "document/data_view.h"
#include "document/dbase_ctrl.h"
#include "document/open_label.h"
#include "document/program_run.h"
#include "document/sign_data.h"
#include "model/data_node.h"
#include "model/database_service.h"
#include "model/element_list.h"
#include "platform/cups_print_backend.h"
#include "printing/paper.h"
#include "printing/print_dialog.h"
#include "printing/printer.h"
#include "printstation/browse_view.h"
#include "printstation/main_frame.h"
#include "printstation/print_frames.h"
#include "support/barcode_check.h"
#include "support/cups_scheduler.h"
#include "support/paper_stocks.h"
#include "support/pdf_info.h"
#include "support/print_dialog_answer.h"
#include "text/text.h"
#include "variables/date_time.h"

#include <QDate>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>

using printstation_testing::PrintStationFixture;
using testing_support::writeFile;

namespace {

class PrintRoutesTest : public PrintStationFixture
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"cupsd", "lpstat", "pdftotext", "pdftoppm"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty() &&
                !QFile::exists(QStringLiteral("/usr/sbin/") + QLatin1String(tool)))
                GTEST_SKIP() << tool << " is not installed";
        cups =
            std::make_unique<testing_support::PrivateCupsScheduler>(QStringLiteral("--as-sites"));
        if (!cups->running())
            GTEST_SKIP() << cups->skipReason();
        // Before anything in this process asks the print system.
        cups->exportToProcess();
        PrintStationFixture::SetUp();
        fakeBackend = platform::setPrintBackend(std::make_unique<platform::CupsPrintBackend>());
        thePrinter.ResetPrinter();
        // The elements are built for the program's printer, as at start-up.
        ConnectPrinter();
        InitialiseLabelModel();
        InstallDatabaseServices();
        InstallRecordNavigator();
        RegisterPrintStationDataEntry();
        theDatabaseLink.JetPresent = true;
        thePaper.SetStockFiles({QString(), QString(), QString()});
        thePaper.AddStock(oneUp());
        thePaper.SelectStock(QStringLiteral("1up"));
        folder = testing_support::makeFolder(QStringLiteral("routes"));
    }
    void TearDown() override
    {
        if (!fakeBackend)
            return;
        SetModalRunner({});
        thePrinter.SetSetupDialog({});
        frame.reset();
        document.reset();
        doc.DeleteContents();
        theDatabaseLink.Close();
        theDatabaseLink.LinkType = LINK_NONE;
        theElementList.DeleteAll();
        CDataView::SetNavigatorMaker({});
        CMainFrame::UnregisterFormView(CMainFrame::FormDataEntry);
        CMainFrame::UnregisterFormView(CMainFrame::FormPrintPanel);
        services::setDatabase(nullptr);
        database_services::setLink(nullptr);
        thePrinter.ResetPrinter();
        PrintStationFixture::TearDown();
    }

    // A text of the label at (x, y) in 0.1 mm, fed from source.
    static CText* addText(const QString& name, int source, const QString& sourceName, int y)
    {
        auto t = std::make_unique<CText>();
        t->Name = name;
        t->Origin = QPoint(50, y);
        t->FormatRect = platform::Rect(50, y, 850, y + 80);
        t->SampleText = QStringLiteral("SAMPLE");
        t->DataSource = source;
        t->SourceName = sourceName;
        t->UseSampleData = 0;
        t->Refresh();
        return static_cast<CText*>(theElementList.Append(std::move(t)));
    }

    // Saves the label made here, for the printer the program has now, and lets it go.
    QString save(const QString& name)
    {
        const QString file = folder + QLatin1Char('/') + name;
        EXPECT_TRUE(doc.DoSave(file));
        doc.DeleteContents();
        theDatabaseLink.Close();
        theDatabaseLink.LinkType = LINK_NONE;
        return file;
    }

    // The print station's frame over its document, showing the label.
    CBrowseView* openInStation(const QString& label)
    {
        document = std::make_unique<CSignData>();
        frame = std::make_unique<CMainFrame>();
        frame->resize(1000, 800);
        frame->SetDocument(document.get());
        frame->show();
        frame->OnInitialUpdate();
        QApplication::processEvents();
        CBrowseView* view = frame->GetBrowseView();
        EXPECT_TRUE(view->Navigate(label));
        return view;
    }

    // The data-entry pane over the label the station shows, started.
    std::unique_ptr<CDataView> startPane()
    {
        auto pane = std::make_unique<CDataView>(document.get(), frame.get());
        pane->setGeometry(0, 0, 400, 600);
        pane->OnInitialUpdate();
        EXPECT_TRUE(pane->Started());
        return pane;
    }

    // /pt of a built program; the lines it said (stderr lines under its name).
    static QStringList printHeadless(const char* program, const QString& label,
                                     const QString& queue, int* status)
    {
        const RunResult r =
            runProgram(QLatin1String(program), {QStringLiteral("/pt"), label, queue});
        *status = r.exitCode;
        const QString name = QFileInfo(QLatin1String(program)).fileName() + QStringLiteral(": ");
        QStringList said;
        for (const QString& line : r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (line.startsWith(name))
                said << line;
        return said;
    }

    // The link connected to data/<name> of the test's folder, written with csv, its header
    // row giving the names.
    void linkTextFile(const QString& name, const QByteArray& csv)
    {
        const QString data = folder + QStringLiteral("/data");
        QDir().mkpath(data);
        writeFile(data + QLatin1Char('/') + name, csv);
        CDatabaseLink& link = theDatabaseLink;
        ASSERT_TRUE(link.SetFileType(DBFILE_TEXT));
        link.Path = data + QLatin1Char('/') + name;
        link.TextHeader = 1;
        ASSERT_TRUE(link.Connect(link.Path, true));
        ASSERT_TRUE(link.OpenTable(QString(name).replace(QLatin1Char('.'), QLatin1Char('#'))));
        link.LinkType = LINK_DATA_SOURCE;
    }

    // /pt of the label by both programs to the 300 dpi queue: status 1 and one line, holding
    // every one of words.
    void expectHeadlessRefusal(const QString& label, const QStringList& words)
    {
        for (const char* program : {TAVELLE_PROGRAM, TAVELLE_PRINT_PROGRAM}) {
            SCOPED_TRACE(program);
            int status = 0;
            const QStringList said =
                printHeadless(program, label, cups->value("TAVELLE_CUPS_300"), &status);
            EXPECT_EQ(status, 1);
            ASSERT_EQ(said.size(), 1) << said.join(QLatin1Char('\n')).toStdString();
            for (const QString& w : words)
                EXPECT_TRUE(said[0].contains(w)) << said[0].toStdString();
        }
    }

    std::unique_ptr<testing_support::PrivateCupsScheduler> cups;
    std::unique_ptr<platform::PrintBackend> fakeBackend;
    QString folder;
    CSignData doc; // where the labels are made
    std::unique_ptr<CSignData> document;
    std::unique_ptr<CMainFrame> frame;
};

} // namespace

// A label reading Name and Code from a text file that has lost its Code column: the pane's
// Print All, /pt of both programs and the print station's Print each refuse it with one
// message naming the field, and the scheduler gets no job from any of them.
TEST_F(PrintRoutesTest, AMissingColumnIsRefusedOnceByEveryRouteAndNothingPrints)
{
    linkTextFile(QStringLiteral("articles.csv"), "Name\r\nBolt\r\nNut\r\nWasher\r\n");
    addText(QStringLiteral("Name"), SourceDatabase, QStringLiteral("Name"), 50);
    std::unique_ptr<CBarcode> code =
        barcode_check::MakeCode128(QStringLiteral("Code"), QStringLiteral("12345"), 50, 200);
    ASSERT_NE(code, nullptr);
    code->DataSource = SourceDatabase;
    code->SourceName = QStringLiteral("Code");
    theElementList.Append(std::move(code));
    const QString label = save(QStringLiteral("articles.lab"));
    const QString field = QStringLiteral("\"Code\"");
    expectHeadlessRefusal(label, {field});

    CBrowseView* view = openInStation(label);
    ASSERT_TRUE(theDatabaseLink.IsConnected());
    capture->messages.clear();
    EXPECT_FALSE(frame->OnCommand(IdFilePrint));
    ASSERT_EQ(capture->messages.size(), 1);
    EXPECT_TRUE(capture->messages[0].text.contains(field))
        << capture->messages[0].text.toStdString();
    EXPECT_EQ(view->m_bPrintMode, 0);

    // The pane reached all the same (its data changed while it was open): Print All asks for
    // the count, then refuses once.
    std::unique_ptr<CDataView> pane = startPane();
    auto* navigator = dynamic_cast<CDbaseCtrl*>(pane->Navigator());
    ASSERT_NE(navigator, nullptr);
    capture->messages.clear();
    capture->answerNext(platform::IDYES);
    navigator->Button(CDbaseCtrl::IdPrintAll)->click();
    ASSERT_EQ(capture->messages.size(), 2);
    EXPECT_EQ(capture->messages[0].text, QStringLiteral("Print 3 labels ?"));
    EXPECT_TRUE(capture->messages[1].text.contains(field))
        << capture->messages[1].text.toStdString();
    pane.reset();

    // What the scheduler holds, of any state, and what its queues were sent.
    QThread::msleep(1500);
    EXPECT_EQ(cups->jobs(), QStringList());
    EXPECT_EQ(cups->capture().entryList({QStringLiteral("job-*")}, QDir::Files), QStringList());
}

// A name holding the delimiter without quotes moves the rest of its line into
// another column: the print station's Print refuses it once, naming the file
// and the line, as both programs' /pt do, and nothing reaches the scheduler.
TEST_F(PrintRoutesTest, AStrayDelimiterIsRefusedNamingItsLineAndNothingPrints)
{
    linkTextFile(QStringLiteral("names.csv"), "Code,Name\r\n000100,Brown\r\n");
    addText(QStringLiteral("Name"), SourceDatabase, QStringLiteral("Name"), 50);
    const QString label = save(QStringLiteral("names.lab"));
    writeFile(folder + QStringLiteral("/data/names.csv"),
              "Code,Name\r\n000100,Brown\r\n000101,Smith, John\r\n");
    const QStringList words{QStringLiteral("names.csv"), QStringLiteral("line 3")};
    expectHeadlessRefusal(label, words);

    openInStation(label);
    ASSERT_TRUE(theDatabaseLink.IsConnected());
    capture->messages.clear();
    EXPECT_FALSE(frame->OnCommand(IdFilePrint));
    ASSERT_EQ(capture->messages.size(), 1);
    for (const QString& w : words)
        EXPECT_TRUE(capture->messages[0].text.contains(w))
            << capture->messages[0].text.toStdString();

    QThread::msleep(1500);
    EXPECT_EQ(cups->jobs(), QStringList());
    EXPECT_EQ(cups->capture().entryList({QStringLiteral("job-*")}, QDir::Files), QStringList());
}

// A data-store label whose date stamp takes its extra days from the store (kept under the
// stamp's name, 3 in the one record): Print All of the pane and /pt both print today plus 3.
TEST_F(PrintRoutesTest, AStoresDaysGiveTheSameDateFromPrintAllAndTheCommandLine)
{
    addText(QStringLiteral("Note"), SourceKeyboard, QString(), 50);
    auto stamp = std::make_unique<CDateTime>();
    stamp->Name = QStringLiteral("Due");
    stamp->format = QStringLiteral("%Y-%m-%d");
    stamp->allowAdditional = 1;
    stamp->source = CDateTime::sourceKeyboard;
    theVariableList.Add(std::move(stamp));
    addText(QStringLiteral("Date"), SourceDateTime, QStringLiteral("Due"), 200);
    theDataNodeMap.Rebuild();
    const QString label = folder + QStringLiteral("/due.lab");
    CDatabaseLink& link = theDatabaseLink;
    ASSERT_TRUE(link.CreateStore(label, QString()))
        << capture->messages.value(0).text.toStdString();
    ASSERT_TRUE(link.AddStoreColumn(QStringLiteral("Due")));
    const QString store = link.Path;
    const QString table = link.TableName();
    ASSERT_EQ(save(QStringLiteral("due.lab")), label);
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("store-writer"));
        db.setDatabaseName(store);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO \"%1\" (\"Note\", \"Due\") VALUES "
                                          "('first', '3')")
                               .arg(table)));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("store-writer"));
    const QString due = QDate::currentDate().addDays(3).toString(QStringLiteral("yyyy-MM-dd"));

    int status = 0;
    const QStringList said =
        printHeadless(TAVELLE_PRINT_PROGRAM, label, cups->value("TAVELLE_CUPS_300"), &status);
    ASSERT_EQ(status, 0) << said.join(QLatin1Char('\n')).toStdString();
    QStringList pdfs = cups->capturedJobs(1);
    ASSERT_EQ(pdfs.size(), 1);

    openInStation(label);
    ASSERT_EQ(theDatabaseLink.LinkType, LINK_DATA_STORE);
    std::unique_ptr<CDataView> pane = startPane();
    auto* navigator = dynamic_cast<CDbaseCtrl*>(pane->Navigator());
    ASSERT_NE(navigator, nullptr);
    capture->messages.clear();
    navigator->Button(CDbaseCtrl::IdPrintAll)->click();
    EXPECT_TRUE(capture->empty()) << capture->messages.value(0).text.toStdString();
    pane.reset();
    pdfs = cups->capturedJobs(2);
    ASSERT_EQ(pdfs.size(), 2);

    for (const QString& pdf : pdfs) {
        const QStringList pages = testing_support::pdfTextPages(pdf);
        ASSERT_EQ(pages.size(), 1) << pdf.toStdString();
        EXPECT_TRUE(pages[0].contains(due)) << due.toStdString() << " / " << pages[0].toStdString();
        EXPECT_TRUE(pages[0].contains(QStringLiteral("first"))) << pages[0].toStdString();
    }
}

// An EAN-13 label loaded for the 600 dpi default queue, the 300 dpi queue chosen in Print
// Setup, printed from the station's Print: 95 modules of 0.33 mm (4 dots of 300 dpi), about
// 32.2 mm from the first bar to the last, and it decodes.
TEST_F(PrintRoutesTest, AQueueChosenInPrintSetupRebuildsTheBarcodesForItsResolution)
{
    ASSERT_TRUE(thePrinter.EnsureDC());
    ASSERT_EQ(thePrinter.DeviceName(), cups->value("TAVELLE_CUPS_600"));
    std::unique_ptr<CBarcode> ean = barcode_check::MakeBarcode(
        "CEan13", QStringLiteral("EAN"), QStringLiteral("400638133393"), 100, 100);
    ASSERT_NE(ean, nullptr);
    theElementList.Append(std::move(ean));
    const QString label = save(QStringLiteral("ean13.lab"));

    openInStation(label);
    ASSERT_EQ(thePrinter.DeviceName(), cups->value("TAVELLE_CUPS_600"));
    const QString queue = cups->value("TAVELLE_CUPS_300");
    thePrinter.SetSetupDialog([&queue](QWidget*, PrintSetupChoice& choice) {
        choice.PrinterName = queue;
        return int(platform::IDOK);
    });
    ASSERT_TRUE(frame->OnCommand(IdFilePrintSetup));
    ASSERT_EQ(thePrinter.DeviceName(), queue);
    SetModalRunner(testing_support::PrintOneCopy);
    capture->messages.clear();
    ASSERT_TRUE(frame->OnCommand(IdFilePrint)) << capture->messages.value(0).text.toStdString();

    const QStringList pdfs = cups->capturedJobs(1);
    ASSERT_EQ(pdfs.size(), 1);
    const barcode_check::PrintedSymbol printed = barcode_check::ReadPrintedSymbol(
        pdfs[0], ZXing::BarcodeFormat::EAN13,
        testing_support::makeFolder(QStringLiteral("raster")) + "/p");
    ASSERT_TRUE(printed.rendered);
    // 95 modules of 0.33 mm: 4 dots of 300 dpi.
    EXPECT_NEAR(printed.widthMm, 95 * 0.3387, 95 * 0.3387 * 0.02) << printed.widthMm;
    ASSERT_TRUE(printed.decoded.ok) << printed.decoded.error;
    EXPECT_EQ(printed.decoded.bytes, QByteArray("4006381333931"));
}
