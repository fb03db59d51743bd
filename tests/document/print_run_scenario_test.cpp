// The print run of the built programs on a scheduler set up as sites set up label printers
// (scripts/cups-test-server start --as-sites, started here for each test): the stock job limit
// (MaxJobs 500), a raw queue with no driver, queues of 300 and 600 dpi with a driver of one
// resolution, and a default queue other than the one printed to.
#include "document_fixture.h"
#include "program_run.h"

#include "barcode/barcode.h"
#include "barcode/barcode_classes.h"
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
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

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
    linkRecords(1200);
    const QString file = save(QStringLiteral("many.lab"));
    admin(QStringLiteral("cupsdisable"), {QStringLiteral("tavelle-300")});
    QProcess program;
    program.start(QLatin1String(TAVELLE_PROGRAM),
                  {QStringLiteral("/pt"), file, QStringLiteral("tavelle-300")});
    ASSERT_TRUE(program.waitForStarted());
    QThread::sleep(10);
    admin(QStringLiteral("cupsenable"), {QStringLiteral("tavelle-300")});
    ASSERT_TRUE(program.waitForFinished(600000));
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    ASSERT_EQ(program.exitCode(), 0) << err.toStdString();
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
// of the labels that went to the scheduler, which are the ones it holds.
TEST_F(SiteSchedulerTest, ARunStoppedByARejectingQueueSaysWhatWasSent)
{
    linkRecords(1200);
    const QString file = save(QStringLiteral("reject.lab"));
    admin(QStringLiteral("cupsdisable"), {QStringLiteral("tavelle-300")});
    QProcess program;
    program.start(QLatin1String(TAVELLE_PROGRAM),
                  {QStringLiteral("/pt"), file, QStringLiteral("tavelle-300")});
    ASSERT_TRUE(program.waitForStarted());
    QThread::sleep(5);
    admin(QStringLiteral("cupsreject"), {QStringLiteral("tavelle-300")});
    ASSERT_TRUE(program.waitForFinished(600000));
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 1) << err.toStdString();
    static const QRegularExpression count(QStringLiteral(
        "Labels 1-([0-9,.]+) of 1[,.]?200 were sent; ([0-9,.]+)-1[,.]?200 were not"));
    const QRegularExpressionMatch m = count.match(err);
    ASSERT_TRUE(m.hasMatch()) << err.toStdString();
    const int sent =
        QString(m.captured(1)).remove(QRegularExpression(QStringLiteral("[,.]"))).toInt();
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, 1200);
    // What the scheduler holds is what the message says was sent.
    admin(QStringLiteral("cupsenable"), {QStringLiteral("tavelle-300")});
    EXPECT_EQ(jobs(sent, 120000).size(), sent);
}
