// The print job against a private CUPS scheduler of each test's own (scripts/cups-test-server):
// sheets of labels become jobs whose PDF the capturing queue keeps.
#include "printer_fixture.h"

#include "platform/cups_print_backend.h"
#include "support/cups_scheduler.h"
#include "support/pdf_info.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <functional>
#include <set>

using platform::JobState;

namespace {

using testing_support::MmToPt;
using testing_support::pdfInfo;
using testing_support::PdfInfo;

class PrinterCupsTest : public PrinterFixture
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("CUPS_SERVER") ||
            qEnvironmentVariableIsEmpty("TAVELLE_CUPS_CAPTURE"))
            GTEST_SKIP() << "no test scheduler (scripts/cups-test-server start)";
        // A scheduler of the test's own: the tests add a queue and count on it numbering their
        // jobs in turn, while other tests print on the shared one.
        scheduler = std::make_unique<testing_support::PrivateCupsScheduler>();
        ASSERT_TRUE(scheduler->running()) << scheduler->skipReason();
        scheduler->exportToProcess();
        queue = scheduler->value("TAVELLE_CUPS_PRINTER");
        capture = scheduler->capture().path();
        wire(&cups);
        ASSERT_TRUE(printer.SelectPrinterByName(queue));
        printer.ResetPrinter();
        ASSERT_TRUE(printer.EnsureDC());
        useStock(sheet3x8());
        // The state of each job as its first label is drawn.
        CProbe::onDraw = [this](int) {
            const int job = printer.JobId();
            if (!firstStates.count(job))
                firstStates[job] = cups.jobStatus(queue, job).state;
        };
    }

    // Polls the job until it reaches a final state, for at most 30 s.
    JobState waitForJob(int jobId)
    {
        QDeadlineTimer deadline(30000);
        JobState state = JobState::Unknown;
        while (!deadline.hasExpired()) {
            state = cups.jobStatus(queue, jobId).state;
            if (state == JobState::Completed || state == JobState::Aborted ||
                state == JobState::Cancelled)
                break;
            QThread::msleep(100);
        }
        return state;
    }

    std::vector<int> jobIds() const
    {
        std::vector<int> ids;
        for (const ProbeHit& h : CProbe::hits)
            if (ids.empty() || ids.back() != h.job)
                ids.push_back(h.job);
        return ids;
    }

    // Every job printed, each with a PDF of `pages` A4 pages.
    void expectJobs(const std::vector<int>& ids, int pages)
    {
        for (int id : ids) {
            SCOPED_TRACE(testing::Message() << "job " << id);
            EXPECT_EQ(firstStates[id], JobState::Spooling);
            EXPECT_EQ(waitForJob(id), JobState::Completed);
            const QString pdf = capture + QStringLiteral("/job-%1.pdf").arg(id);
            ASSERT_TRUE(QFileInfo::exists(pdf)) << pdf.toStdString();
            const PdfInfo info = pdfInfo(pdf);
            ASSERT_EQ(info.pages, pages);
            for (const QSizeF& size : info.sizes) {
                EXPECT_NEAR(size.width(), 210 * MmToPt, 1.0);
                EXPECT_NEAR(size.height(), 297 * MmToPt, 1.0);
            }
        }
    }

    std::unique_ptr<testing_support::PrivateCupsScheduler> scheduler;
    platform::CupsPrintBackend cups;
    QString queue;
    QString capture;
    std::map<int, JobState> firstStates;
};

} // namespace

TEST_F(PrinterCupsTest, ThreeSheetsInOneJobWithEndJobWithPageOff)
{
    prefs.EndJobWithPage = false;
    ASSERT_TRUE(printer.PrintLabels(doc, 72)) << messages.messages.value(0).text.toStdString();
    EXPECT_FALSE(printer.IsPagePartial());
    ASSERT_TRUE(printer.EndJob()) << messages.messages.value(0).text.toStdString();
    const std::vector<int> ids = jobIds();
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_GT(ids[0], 0);
    expectJobs(ids, 3);
    EXPECT_TRUE(messages.empty());
}

TEST_F(PrinterCupsTest, ThreeSheetsAreThreeJobsWithEndJobWithPageOn)
{
    ASSERT_TRUE(prefs.EndJobWithPage); // the default
    ASSERT_TRUE(printer.PrintLabels(doc, 72)) << messages.messages.value(0).text.toStdString();
    // Each completed page went to the scheduler as it ended.
    EXPECT_FALSE(printer.JobOpen());
    ASSERT_TRUE(printer.EndJob());
    const std::vector<int> ids = jobIds();
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), 3u);
    expectJobs(ids, 1);
    EXPECT_TRUE(messages.empty());
}

// A driver that takes any paper from 1 to 8 inches wide and up to 50 inches
// long, besides a 4 x 6 inch one: a thermal label printer's.
constexpr char kLabelPrinterPpd[] = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "TAVLABEL.PPD"
*Manufacturer: "Tavelle"
*Product: "(Tavelle Labels)"
*ModelName: "Tavelle Labels"
*ShortNickName: "Tavelle Labels"
*NickName: "Tavelle Labels"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter2: "application/pdf application/pdf 0 -"
*VariablePaperSize: True
*MaxMediaWidth: "576"
*MaxMediaHeight: "3600"
*HWMargins: 0 0 0 0
*CustomPageSize True: "pop pop pop <</PageSize[5 -2 roll]/ImagingBBox null>>setpagedevice"
*ParamCustomPageSize Width: 1 points 72 576
*ParamCustomPageSize Height: 2 points 36 3600
*ParamCustomPageSize WidthOffset: 3 points 0 0
*ParamCustomPageSize HeightOffset: 4 points 0 0
*ParamCustomPageSize Orientation: 5 int 0 0
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: w288h432
*PageSize w288h432/4 x 6 in: "<</PageSize[288 432]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: w288h432
*PageRegion w288h432/4 x 6 in: "<</PageSize[288 432]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: w288h432
*ImageableArea w288h432/4 x 6 in: "0 0 288 432"
*DefaultPaperDimension: w288h432
*PaperDimension w288h432/4 x 6 in: "288 432"
*DefaultResolution: 203dpi
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
)ppd";

// With "End Print Job Each Page" off, the labels of one request on a one-up
// stock are one job (a waiting CUPS job always reads as spooling, which
// made each label a job of its own); on a queue that takes custom sizes
// each page is the stock's, 100 x 50 mm.
TEST_F(PrinterCupsTest, AOneUpRequestIsOneJobOfTheStocksOwnPages)
{
    const QString labelQueue = QStringLiteral("tavelle-labels");
    const QString ppd =
        testing_support::makeFolder(QStringLiteral("label_ppd")) + QStringLiteral("/labels.ppd");
    {
        QFile f(ppd);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kLabelPrinterPpd);
    }
    const auto lpadmin = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("lpadmin"), args);
        return p.waitForFinished(30000) && p.exitCode() == 0;
    };
    ASSERT_TRUE(
        lpadmin({QStringLiteral("-p"), labelQueue, QStringLiteral("-E"), QStringLiteral("-v"),
                 queue + QLatin1Char(':') + capture, QStringLiteral("-P"), ppd}));
    struct RemoveQueue
    {
        std::function<void()> run;
        ~RemoveQueue() { run(); }
    } removeQueue{[&] { lpadmin({QStringLiteral("-x"), labelQueue}); }};

    platform::CupsPrintBackend fresh; // one that has not met the new queue
    wire(&fresh);
    ASSERT_TRUE(printer.SelectPrinterByName(labelQueue));
    printer.ResetPrinter();
    ASSERT_TRUE(printer.EnsureDC());
    useStock(oneUp());
    EXPECT_EQ(printer.DevMode()->dmPaperSize, platform::PaperUser);
    prefs.EndJobWithPage = false;
    CProbe::hits.clear();
    printer.BeginRequest(3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(printer.PrintLabels(doc, 1)) << messages.messages.value(0).text.toStdString();
        ASSERT_TRUE(printer.CheckEndJob());
        EXPECT_TRUE(printer.JobOpen());
    }
    ASSERT_TRUE(printer.EndRequest());
    EXPECT_FALSE(printer.JobOpen());
    const std::vector<int> ids = jobIds();
    ASSERT_EQ(ids.size(), 1u);
    QDeadlineTimer deadline(30000);
    const QString pdf = capture + QStringLiteral("/job-%1.pdf").arg(ids[0]);
    while (!QFileInfo::exists(pdf) && !deadline.hasExpired())
        QThread::msleep(100);
    QThread::msleep(200);
    const PdfInfo info = pdfInfo(pdf);
    ASSERT_EQ(info.pages, 3) << pdf.toStdString();
    for (const QSizeF& size : info.sizes) {
        EXPECT_NEAR(size.width(), 100 * MmToPt, 1.0);
        EXPECT_NEAR(size.height(), 50 * MmToPt, 1.0);
    }
    EXPECT_TRUE(messages.empty());
}

// With "End Print Job Each Page" on, the labels of a request on a one-up stock stay in one job
// of ours that the backend sends as a job a sheet: each is one page that looks like the same
// page of the request printed to a file. An abort sends none of the sheets held back, and a
// request of one label is a job at once.
TEST_F(PrinterCupsTest, AOneUpRequestWithEndJobWithPageOnIsAJobASheet)
{
    ASSERT_TRUE(prefs.EndJobWithPage);
    useStock(oneUp());
    CPageLabels::Part& header = pageLabels.GetPart(CPageLabels::Header);
    header.Print = 1;
    header.Format = QStringLiteral("Page $P");
    ASSERT_TRUE(pageLabels.CreateLines(CPageLabels::Header, 0));
    const auto request = [&](int labels, const QString& file) {
        pageLabels.PageNumber = 1;
        printer.BeginRequest(labels);
        for (int i = 0; i < labels; ++i) {
            if (!printer.PrintLabels(doc, 1, file) || !printer.CheckEndJob())
                return false;
            EXPECT_TRUE(printer.JobOpen()) << "label " << i;
        }
        return printer.EndRequest() && printer.EndJob();
    };
    const QString folder = testing_support::makeFolder(QStringLiteral("page_jobs"));
    const QString whole = folder + QStringLiteral("/request.pdf");
    ASSERT_TRUE(request(5, whole)) << messages.messages.value(0).text.toStdString();
    ASSERT_EQ(pdfInfo(whole).pages, 5);

    ASSERT_TRUE(request(5, {})) << messages.messages.value(0).text.toStdString();
    EXPECT_FALSE(printer.JobOpen());
    const int last = printer.JobId();
    ASSERT_GT(last, 4);
    // The scheduler numbers jobs in turn: the request's are the five before the last.
    for (int page = 1; page <= 5; ++page) {
        const int id = last - 5 + page;
        SCOPED_TRACE(testing::Message() << "job " << id);
        ASSERT_EQ(waitForJob(id), JobState::Completed);
        const QString pdf = capture + QStringLiteral("/job-%1.pdf").arg(id);
        ASSERT_EQ(pdfInfo(pdf).pages, 1);
        QFile args(capture + QStringLiteral("/job-%1.txt").arg(id));
        ASSERT_TRUE(args.open(QIODevice::ReadOnly));
        EXPECT_TRUE(args.readAll().contains("title=Shelf label"));
        const QImage want = testing_support::pdfPageImage(
            whole, page, 100, folder + QStringLiteral("/want-%1").arg(page));
        ASSERT_FALSE(want.isNull());
        EXPECT_EQ(testing_support::pdfPageImage(pdf, 1, 100,
                                                folder + QStringLiteral("/got-%1").arg(page)),
                  want);
    }

    // Cancelled after its first sheet: the sheet held back never reaches the scheduler.
    printer.BeginRequest(5);
    CProbe::onDraw = [](int) { thePrintAbortFlag = 1; };
    EXPECT_FALSE(printer.PrintLabels(doc, 1));
    CProbe::onDraw = nullptr;
    EXPECT_FALSE(printer.EndJob());
    EXPECT_TRUE(printer.EndRequest());

    pageLabels.PageNumber = 1;
    printer.BeginRequest(1);
    ASSERT_TRUE(printer.PrintLabels(doc, 1)) << messages.messages.value(0).text.toStdString();
    ASSERT_TRUE(printer.CheckEndJob());
    EXPECT_FALSE(printer.JobOpen());
    EXPECT_TRUE(printer.EndRequest());
    EXPECT_EQ(printer.JobId(), last + 1);
    EXPECT_EQ(waitForJob(last + 1), JobState::Completed);
    EXPECT_EQ(pdfInfo(capture + QStringLiteral("/job-%1.pdf").arg(last + 1)).pages, 1);

    // A sheet held back goes out when no sheet follows within the wait: the program may be
    // waiting on the user between data sets, with the request still open.
    printer.BeginRequest(3);
    ASSERT_TRUE(printer.PrintLabels(doc, 1)) << messages.messages.value(0).text.toStdString();
    ASSERT_TRUE(printer.CheckEndJob());
    JobState held = JobState::Unknown;
    for (QDeadlineTimer wait(30000); held == JobState::Unknown && !wait.hasExpired();) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
        held = cups.jobStatus(queue, last + 2).state;
    }
    EXPECT_NE(held, JobState::Unknown);
    EXPECT_TRUE(printer.JobOpen());
    EXPECT_TRUE(printer.EndRequest());
    EXPECT_EQ(printer.JobId(), last + 2);
    EXPECT_EQ(waitForJob(last + 2), JobState::Completed);
    EXPECT_TRUE(messages.empty());
}

// A queue without custom sizes gets the nearest paper it offers (A6 of A4,
// Letter and A6) for the 100 x 50 mm stock.
TEST_F(PrinterCupsTest, AQueueWithoutTheStocksSizeGetsTheNearestPaper)
{
    useStock(oneUp());
    EXPECT_EQ(printer.DevMode()->dmPaperSize, 70);
    ASSERT_NE(printer.PrinterDC(), nullptr);
    EXPECT_EQ(printer.PrinterDC()->pageWidth, 1050);
    EXPECT_EQ(printer.PrinterDC()->pageHeight, 1480);
}

TEST_F(PrinterCupsTest, PrintSetupRunsThePrintDialogOnTheQueue)
{
    ASSERT_TRUE(printer.SetOrientation(2));
    QString shownPrinter;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shownPrinter = dialog->printer()->printerName();
        QMetaObject::invokeMethod(dialog, "accept");
    });
    ASSERT_EQ(printer.PrintSetup(), platform::IDOK);
    EXPECT_EQ(shownPrinter, queue);
    EXPECT_EQ(printer.DeviceName(), queue);
    EXPECT_EQ(printer.Orientation(), 2);
    EXPECT_EQ(printer.DevMode()->dmPaperSize, 9);
    ASSERT_NE(printer.PrinterDC(), nullptr);
    EXPECT_EQ(printer.PrinterDC()->pageWidth, 2970);
}

// A print system with no queue at all: a fresh printer object (a child
// program, as each run of the programs is) takes the built-in PDF printer,
// A4 at 600 dpi, and shows no message.
TEST(PrinterCupsNoQueue, TheBuiltInPdfPrinterIsTheDefaultDevice)
{
    const testing_support::EmptyCupsScheduler cups;
    if (!cups.running())
        GTEST_SKIP() << cups.skipReason();
    QProcessEnvironment env = cups.environment(QProcessEnvironment::systemEnvironment());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(PRINTING_TEST_HELPER), {QStringLiteral("default-device")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    EXPECT_EQ(child.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(QString::fromLocal8Bit(child.readAllStandardOutput()),
              QStringLiteral("device=Print to File (PDF) dpi=600x600 page=2100x2970\n"))
        << err.toStdString();
}
