// The print run of the built programs on a scheduler set up as sites set up label printers
// (scripts/cups-test-server start --as-sites, started here for each test): the stock job limit
// (MaxJobs 500), a raw queue with no driver, queues of 300 and 600 dpi with a driver of one
// resolution, and a default queue other than the one printed to.
#include "document_fixture.h"
#include "program_run.h"

#include "barcode/barcode.h"
#include "barcode/barcode_classes.h"
#include "barcode/matrix/qr_code.h"
#include "database/database_link.h"
#include "model/database_service.h"
#include "model/element_list.h"
#include "printing/paper.h"
#include "support/barcode_check.h"
#include "support/cups_scheduler.h"
#include "support/paper_stocks.h"
#include "support/pdf_info.h"
#include "text/text.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <cups/cups.h>

#include <algorithm>

namespace {

class SiteSchedulerTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"cupsd", "pdftoppm", "pdfinfo", "pdftotext"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty() &&
                !QFile::exists(QStringLiteral("/usr/sbin/") + QLatin1String(tool)))
                GTEST_SKIP() << tool << " is not installed";
        cups =
            std::make_unique<testing_support::PrivateCupsScheduler>(QStringLiteral("--as-sites"));
        ASSERT_TRUE(cups->running()) << cups->skipReason();
        cups->exportToProcess();
        DocumentTest::SetUp();
        RegisterBarcodeElementClasses();
        InstallDatabaseServices();
        theDatabaseLink.JetPresent = true;
        thePaper.SetStockFiles({QString(), QString(), QString()});
        thePaper.AddStock(oneUp());
        thePaper.SelectStock(QStringLiteral("1up"));
    }
    void TearDown() override
    {
        if (cups && cups->running()) {
            doc.OnNewDocument();
            releaseDataLink();
            DocumentTest::TearDown();
        }
        cups.reset();
    }

    static RunResult run(const char* program, const QStringList& args)
    {
        return runProgram(QLatin1String(program), args, 600000);
    }

    static void admin(const QString& tool, const QStringList& args)
    {
        ASSERT_EQ(QProcess::execute(tool, args), 0) << tool.toStdString();
    }

    // The captured job files, in job order, once `count` are there and the last is whole.
    QStringList jobs(int count, int waitMs = 60000) const
    {
        return cups->capturedJobs(count, waitMs);
    }

    // Text of the CSV's records, linked: ID 1..count.
    void linkRecords(int count)
    {
        QByteArray csv = "ID\r\n";
        for (int i = 1; i <= count; ++i)
            csv += QByteArray::number(i) + "\r\n";
        const QString folder = path(QStringLiteral("data"));
        QDir().mkpath(folder);
        testing_support::writeFile(folder + QStringLiteral("/ids.csv"), csv);
        CDatabaseLink& link = theDatabaseLink;
        ASSERT_TRUE(link.SetFileType(DBFILE_TEXT));
        link.Path = folder + QStringLiteral("/ids.csv");
        link.TextHeader = 1;
        ASSERT_TRUE(link.Connect(link.Path, true));
        ASSERT_TRUE(link.OpenTable(QStringLiteral("ids#csv")));
        link.LinkType = LINK_DATA_SOURCE;
        auto t = std::make_unique<CText>();
        t->Name = QStringLiteral("ID");
        t->Origin = QPoint(50, 50);
        t->FormatRect = platform::Rect(50, 50, 850, 130);
        t->DataSource = SourceDatabase;
        t->SourceName = QStringLiteral("ID");
        t->UseSampleData = 0;
        t->Refresh();
        theElementList.Append(std::move(t));
    }

    QString save(const QString& name)
    {
        const QString file = path(name);
        EXPECT_TRUE(doc.DoSave(file));
        return file;
    }

    // The current stock: one of that name and size (0.1 mm), labels across and down filling it.
    static void useStock(const QString& name, int width, int height, int columns = 1, int rows = 1)
    {
        tagPAPERINFO s = oneUp();
        s.Name = name;
        s.PageWidth = s.SelectionWidth = width;
        s.PageHeight = s.SelectionHeight = height;
        s.Columns = columns;
        s.Rows = rows;
        s.LabelWidth = width / columns;
        s.LabelHeight = height / rows;
        s.HorzPitch = s.LabelWidth * 10;
        s.VertPitch = s.LabelHeight * 10;
        thePaper.AddStock(s);
        ASSERT_TRUE(thePaper.SelectStock(name));
    }

    // A fixed text at (x, y), 0.1 mm.
    static void addWord(const QString& word, int x, int y)
    {
        auto t = std::make_unique<CText>();
        t->Name = word;
        t->Origin = QPoint(x, y);
        t->FormatRect = platform::Rect(x, y, x + 300, y + 80);
        t->SampleText = word;
        t->Refresh();
        theElementList.Append(std::move(t));
    }

    // A text attribute of the captured job's record in the scheduler (asked on a connection of
    // its own: the library's default one stays with the first scheduler it met).
    QString jobAttribute(const QString& capturedPdf, const char* name) const
    {
        const int id = QFileInfo(capturedPdf).completeBaseName().mid(4).toInt();
        http_t* http = httpConnect2(cups->socket().toLocal8Bit().constData(), 0, nullptr, AF_LOCAL,
                                    HTTP_ENCRYPTION_NEVER, 1, 30000, nullptr);
        if (!http)
            return {};
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                         ippPort(), "/jobs/%d", id);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
        ipp_t* response = cupsDoRequest(http, request, "/");
        QString value;
        if (ipp_attribute_t* a = ippFindAttribute(response, name, IPP_TAG_ZERO))
            value = QString::fromUtf8(ippGetString(a, 0, nullptr));
        ippDelete(response);
        httpClose(http);
        return value;
    }

    // /pt of 1,200 records to the paused 300 dpi queue, `tool args` run after `seconds`: the
    // run's result.
    RunResult runPausedThen(const QString& name, int seconds, const QString& tool,
                            const QStringList& args)
    {
        linkRecords(1200);
        const QString file = save(name);
        RunResult r;
        if (QProcess::execute(QStringLiteral("cupsdisable"), {QStringLiteral("tavelle-300")}) != 0)
            return r;
        QProcess program;
        program.start(QLatin1String(TAVELLE_PROGRAM),
                      {QStringLiteral("/pt"), file, QStringLiteral("tavelle-300")});
        if (!program.waitForStarted())
            return r;
        QThread::sleep(seconds);
        if (QProcess::execute(tool, args) != 0 || !program.waitForFinished(600000))
            return r;
        r.err = QString::fromLocal8Bit(program.readAllStandardError());
        r.exitCode = program.exitCode();
        return r;
    }

    // The scheduler's access log from byte `from` on.
    QString accessLog(qint64 from = 0) const
    {
        QFile f(cups->folder() + QStringLiteral("/log/access_log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        f.seek(from);
        return QString::fromUtf8(f.readAll());
    }

    std::unique_ptr<testing_support::PrivateCupsScheduler> cups;
};

} // namespace

// An EAN-13 printed /pt to a queue of another resolution than the default queue is drawn for
// the queue it goes to: 95 modules of 0.33 mm, 31.35 mm from first to last bar, and decodes,
// from both programs and in both directions.
TEST_F(SiteSchedulerTest, AnEan13KeepsItsSizeOnTheNamedQueuesResolution)
{
    std::unique_ptr<CBarcode> owned = barcode_check::MakeBarcode(
        "CEan13", QStringLiteral("EAN"), QStringLiteral("400638133393"), 100, 100);
    ASSERT_NE(owned, nullptr);
    theElementList.Append(std::move(owned));
    const QString file = save(QStringLiteral("ean13.lab"));
    const QString out =
        testing_support::makeFolder(QStringLiteral("raster")) + QStringLiteral("/p");
    int seen = 0;
    for (const auto& [target, other] :
         {std::pair{"tavelle-300", "tavelle-600"}, std::pair{"tavelle-600", "tavelle-300"}}) {
        admin(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QLatin1String(other)});
        for (const char* program : {TAVELLE_PROGRAM, TAVELLE_PRINT_PROGRAM}) {
            SCOPED_TRACE(std::string(program) + " to " + target);
            const RunResult r = run(program, {QStringLiteral("/pt"), file, QLatin1String(target)});
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            const QStringList pdfs = jobs(++seen);
            ASSERT_EQ(pdfs.size(), seen);
            const barcode_check::PrintedSymbol printed =
                barcode_check::ReadPrintedSymbol(pdfs.back(), ZXing::BarcodeFormat::EAN13, out);
            ASSERT_TRUE(printed.rendered);
            // First to last bar of 95 modules: 94 modules and a bar's width, nominally 31.35 mm
            // plus the guard; the module of 0.33 mm at 4 dots of 300 or 8 of 600 dpi.
            EXPECT_NEAR(printed.widthMm, 95 * 0.3387, 95 * 0.3387 * 0.02) << printed.widthMm;
            ASSERT_TRUE(printed.decoded.ok) << printed.decoded.error;
            EXPECT_EQ(printed.decoded.bytes, QByteArray("4006381333931"));
        }
    }
}

// A queue with no driver lists no media: the job takes the stock's own page, 100 x 50 mm.
TEST_F(SiteSchedulerTest, ARawQueueGetsTheStocksPage)
{
    linkRecords(2);
    const QString file = save(QStringLiteral("raw.lab"));
    const RunResult r =
        run(TAVELLE_PROGRAM, {QStringLiteral("/pt"), file, QStringLiteral("tavelle-raw")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList pdfs = jobs(2);
    ASSERT_EQ(pdfs.size(), 2);
    for (const QString& pdf : pdfs) {
        const testing_support::PdfInfo info = testing_support::pdfInfo(pdf);
        ASSERT_EQ(info.pages, 1);
        // Points: 100 x 50 mm.
        EXPECT_NEAR(info.sizes[0].width(), 283.46, 1.0);
        EXPECT_NEAR(info.sizes[0].height(), 141.73, 1.0);
    }
}

// 1,200 labels, a job each, to a paused queue: the scheduler's limit of 500 jobs is waited out
// (and said), the queue resumed after 10 s takes the rest; every label arrives once, in order.
TEST_F(SiteSchedulerTest, TheSchedulersJobLimitIsWaitedOut)
{
    const RunResult r = runPausedThen(QStringLiteral("many.lab"), 10, QStringLiteral("cupsenable"),
                                      {QStringLiteral("tavelle-300")});
    const QString& err = r.err;
    ASSERT_EQ(r.exitCode, 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("waiting for tavelle-300"))) << err.toStdString();
    const QStringList pdfs = jobs(1200, 300000);
    ASSERT_EQ(pdfs.size(), 1200);
    for (int i = 0; i < 1200; ++i) {
        const QStringList pages = testing_support::pdfTextPages(pdfs[i]);
        ASSERT_EQ(pages.size(), 1) << pdfs[i].toStdString();
        EXPECT_EQ(pages[0].trimmed(), QString::number(i + 1)) << pdfs[i].toStdString();
    }
}

// A queue that stops accepting jobs in the middle of a run ends it with status 1 and the count
// of the labels the queue holds (read back from the scheduler), and which to print again; the
// run as a whole was not cancelled.
TEST_F(SiteSchedulerTest, ARunStoppedByARejectingQueueSaysWhatTheQueueHolds)
{
    const RunResult r = runPausedThen(QStringLiteral("reject.lab"), 5, QStringLiteral("cupsreject"),
                                      {QStringLiteral("tavelle-300")});
    const QString& err = r.err;
    EXPECT_EQ(r.exitCode, 1) << err.toStdString();
    static const QRegularExpression count(
        QStringLiteral("Labels 1-([0-9,.]+) of 1[,.]?200 are printed or held by the queue; print "
                       "([0-9,.]+)-1[,.]?200 again"));
    const QRegularExpressionMatch m = count.match(err);
    ASSERT_TRUE(m.hasMatch()) << err.toStdString();
    EXPECT_FALSE(err.contains(QLatin1String("cancelled"))) << err.toStdString();
    const int sent =
        QString(m.captured(1)).remove(QRegularExpression(QStringLiteral("[,.]"))).toInt();
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, 1200);
    // What the scheduler holds is what the message says was sent.
    admin(QStringLiteral("cupsenable"), {QStringLiteral("tavelle-300")});
    EXPECT_EQ(jobs(sent, 120000).size(), sent);
}

// A queue deleted in the middle of a run discards the jobs it held: the run says none of the
// labels are at the printer, and to print all of them again.
TEST_F(SiteSchedulerTest, ARunStoppedByADeletedQueueSaysToPrintEverythingAgain)
{
    const RunResult r = runPausedThen(QStringLiteral("deleted.lab"), 5, QStringLiteral("lpadmin"),
                                      {QStringLiteral("-x"), QStringLiteral("tavelle-300")});
    const QString& err = r.err;
    EXPECT_EQ(r.exitCode, 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QRegularExpression(QStringLiteral(
        "None of the 1[,.]?200 labels are printed or held by the queue; print all of them again"))))
        << err.toStdString();
    EXPECT_EQ(jobs(0, 0).size(), 0);
}

// A label that no paper of the queue holds, either way round, is refused before anything is
// sent: never printed cut on the nearest paper. A sheet goes only on its own paper.
TEST_F(SiteSchedulerTest, ALabelNoPaperOfTheQueueHoldsIsRefusedWithNothingSent)
{
    struct Case
    {
        const char* queue;
        int width, height, columns, rows;
        const char* refusal;
    };
    const Case cases[] = {
        {"tavelle-300", 3000, 4000, 1, 1,
         "tavelle-300 offers no paper that holds the 300 x 400 mm label"},
        {"tavelle-a6", 1500, 1000, 1, 1,
         "tavelle-a6 offers no paper that holds the 150 x 100 mm label"},
        {"tavelle-a6", 2500, 300, 1, 1,
         "tavelle-a6 offers no paper that holds the 250 x 30 mm label"},
        // An A4 sheet of 3 x 8 labels, each of which A6 would hold.
        {"tavelle-a6", 2100, 2970, 3, 8,
         "tavelle-a6 offers no paper that holds the 210 x 297 mm label"},
    };
    addWord(QStringLiteral("WORD"), 50, 50);
    int n = 0;
    for (const Case& c : cases) {
        useStock(QStringLiteral("stock%1").arg(++n), c.width, c.height, c.columns, c.rows);
        const QString file = save(QStringLiteral("refused%1.lab").arg(n));
        for (const char* program : {TAVELLE_PROGRAM, TAVELLE_PRINT_PROGRAM}) {
            SCOPED_TRACE(std::string(program) + " " + c.refusal);
            const RunResult r = run(program, {QStringLiteral("/pt"), file, QLatin1String(c.queue)});
            EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QLatin1String(c.refusal))) << r.err.toStdString();
        }
    }
    EXPECT_EQ(cups->jobs(), QStringList());
}

// A 250 x 30 mm label on a queue of A4, Letter and A6 goes on Letter turned, the smallest paper
// that holds it: the job's page is Letter landscape and the text at its far end is printed.
TEST_F(SiteSchedulerTest, AWideLabelGoesWholeOnTheSmallestPaperTurned)
{
    useStock(QStringLiteral("250x30"), 2500, 300);
    addWord(QStringLiteral("NEAREND"), 50, 50);
    addWord(QStringLiteral("FAREND"), 2100, 50);
    const QString file = save(QStringLiteral("wide.lab"));
    const RunResult r =
        run(TAVELLE_PROGRAM, {QStringLiteral("/pt"), file, QStringLiteral("tavelle-300")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral(
        "tavelle-300 offers no 250 x 30 mm paper for the stock \"250x30\"; printing on US "
        "Letter, turned")))
        << r.err.toStdString();
    const QStringList pdfs = jobs(1);
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_TRUE(
        jobAttribute(pdfs[0], "media").contains(QLatin1String("letter"), Qt::CaseInsensitive))
        << jobAttribute(pdfs[0], "media").toStdString();
    const testing_support::PdfInfo info = testing_support::pdfInfo(pdfs[0]);
    ASSERT_EQ(info.pages, 1);
    EXPECT_NEAR(info.sizes[0].width(), 792, 1.0);
    EXPECT_NEAR(info.sizes[0].height(), 612, 1.0);
    const QStringList pages = testing_support::pdfTextPages(pdfs[0]);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QLatin1String("NEAREND"))) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(QLatin1String("FAREND"))) << pages[0].toStdString();
}

// A 100 x 50 mm stock turned landscape (the designer shows it 50 x 100) goes to the raw queue on
// the page the designer shows, and the job's media names that same page. The raw queue takes the
// label's own page: no note of another queue's paper (the default's) is said.
TEST_F(SiteSchedulerTest, ALandscapeLabelOnTheRawQueueGoesOnThePageItIsShownOn)
{
    ASSERT_TRUE(thePrinter.SetOrientation(platform::OrientationLandscape));
    addWord(QStringLiteral("TOP"), 50, 50);
    addWord(QStringLiteral("BOTTOM"), 50, 880);
    const QString file = save(QStringLiteral("landscape.lab"));
    int seen = 0;
    for (const char* program : {TAVELLE_PROGRAM, TAVELLE_PRINT_PROGRAM}) {
        SCOPED_TRACE(program);
        const RunResult r =
            run(program, {QStringLiteral("/pt"), file, QStringLiteral("tavelle-raw")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QLatin1String("offers no"))) << r.err.toStdString();
        const QStringList pdfs = jobs(++seen);
        ASSERT_EQ(pdfs.size(), seen);
        EXPECT_EQ(jobAttribute(pdfs.back(), "media"), QStringLiteral("Custom.50x100mm"));
        const testing_support::PdfInfo info = testing_support::pdfInfo(pdfs.back());
        ASSERT_EQ(info.pages, 1);
        EXPECT_NEAR(info.sizes[0].width(), 50 * testing_support::MmToPt, 1.0);
        EXPECT_NEAR(info.sizes[0].height(), 100 * testing_support::MmToPt, 1.0);
        const QStringList pages = testing_support::pdfTextPages(pdfs.back());
        ASSERT_EQ(pages.size(), 1);
        EXPECT_TRUE(pages[0].contains(QLatin1String("TOP"))) << pages[0].toStdString();
        EXPECT_TRUE(pages[0].contains(QLatin1String("BOTTOM"))) << pages[0].toStdString();
    }
}

// A QR Code of 15 mil printed /pt to the 600 dpi queue is snapped once, for that queue: 9 dots,
// 0.381 mm a module, whichever queue is the default; both programs.
TEST_F(SiteSchedulerTest, AQrCodeIsSnappedOnceForTheQueueItIsPrintedTo)
{
    std::unique_ptr<CBarcode> owned = barcode_check::MakeBarcode(
        "CQRCode", QStringLiteral("QR"), QStringLiteral("TAVELLE"), 100, 100);
    ASSERT_NE(owned, nullptr);
    // As stored, not as snapped for the printer of this process.
    static_cast<CQRCode*>(owned.get())->ModuleWidth = 15.0f;
    theElementList.Append(std::move(owned));
    const QString file = save(QStringLiteral("qr.lab"));
    const QString out =
        testing_support::makeFolder(QStringLiteral("raster")) + QStringLiteral("/q");
    int seen = 0;
    for (const char* fallback : {"tavelle-300", "tavelle-600"}) {
        admin(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QLatin1String(fallback)});
        for (const char* program : {TAVELLE_PROGRAM, TAVELLE_PRINT_PROGRAM}) {
            SCOPED_TRACE(std::string(program) + ", default " + fallback);
            const RunResult r =
                run(program, {QStringLiteral("/pt"), file, QStringLiteral("tavelle-600")});
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            const QStringList pdfs = jobs(++seen);
            ASSERT_EQ(pdfs.size(), seen);
            const barcode_check::PrintedSymbol printed =
                barcode_check::ReadPrintedSymbol(pdfs.back(), ZXing::BarcodeFormat::QRCode, out);
            ASSERT_TRUE(printed.rendered);
            ASSERT_TRUE(printed.decoded.ok) << printed.decoded.error;
            // Version 1: 21 modules from edge to edge of the dark part (which has a margin of
            // 160 pixels around it) at 600 dpi.
            const QImage page = testing_support::pdfPageImage(pdfs.back(), 1, 600, out);
            const double symbolMm = (barcode_check::DarkPart(page).width() - 320) * 25.4 / 600;
            EXPECT_NEAR(symbolMm / 21, 0.381, 0.381 * 0.015) << symbolMm;
        }
    }
}

// /pt FILE QUEUE asks the scheduler about QUEUE only: its attributes and its driver file, never
// the default queue's.
TEST_F(SiteSchedulerTest, APrintToANamedQueueAsksNothingAboutTheDefault)
{
    addWord(QStringLiteral("WORD"), 50, 50);
    const QString file = save(QStringLiteral("named.lab"));
    int seen = 0;
    for (const char* program : {TAVELLE_PROGRAM, TAVELLE_PRINT_PROGRAM}) {
        SCOPED_TRACE(program);
        const qint64 from = accessLog().toUtf8().size();
        const RunResult r =
            run(program, {QStringLiteral("/pt"), file, QStringLiteral("tavelle-300")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        ASSERT_EQ(jobs(++seen).size(), seen);
        const QString log = accessLog(from);
        EXPECT_TRUE(log.contains(QLatin1String("/printers/tavelle-300.ppd"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QLatin1String("tavelle-600"))) << log.toStdString();
    }
}
