// The print job against the private CUPS scheduler of scripts/cups-test-server:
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
        queue = qEnvironmentVariable("TAVELLE_CUPS_PRINTER", QStringLiteral("tavelle-capture"));
        capture = qEnvironmentVariable("TAVELLE_CUPS_CAPTURE");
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
