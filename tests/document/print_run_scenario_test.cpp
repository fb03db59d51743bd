// The print run of the built programs on a scheduler set up as sites set up label printers
// (scripts/cups-test-server start --as-sites, started here for each test): the stock job limit
// (MaxJobs 500, lowered where a test waits it out), a raw queue with no driver, queues of 300 and
// 600 dpi with a driver of one resolution, and a default queue other than the one printed to.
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
#include "support/deadline.h"
#include "support/paper_stocks.h"
#include "support/pdf_info.h"
#include "text/text.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <cups/cups.h>

#include <algorithm>
#include <csignal>
#include <map>

#include <signal.h>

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
        return runProgram(QLatin1String(program), args, 180000);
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

    // A record's copy quantity where the records give one: 3, every ninth 2 (a job of the
    // driver's copies then spans the job limit's 20 jobs).
    static int quantityOf(int record) { return record % 9 == 0 ? 2 : 3; }

    // Text of the CSV's records, linked: ID 1..count, after a first field of copy quantities
    // (quantityOf) where asked.
    void linkRecords(int count, bool quantities = false)
    {
        QByteArray csv = quantities ? "Qty,ID\r\n" : "ID\r\n";
        for (int i = 1; i <= count; ++i)
            csv += (quantities ? QByteArray::number(quantityOf(i)) + ',' : QByteArray()) +
                   QByteArray::number(i) + "\r\n";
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
        link.FirstFieldIsCopyQty = quantities ? 1 : 0;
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

    // A text or number attribute of the captured job's record in the scheduler (asked on a
    // connection of its own: the library's default one stays with the first scheduler it met).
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
            value = ippGetValueTag(a) == IPP_TAG_INTEGER
                        ? QString::number(ippGetInteger(a, 0))
                        : QString::fromUtf8(ippGetString(a, 0, nullptr));
        ippDelete(response);
        httpClose(http);
        return value;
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

    // The last line the run wrote: what it ended with.
    static QString lastLine(const QString& err)
    {
        const QStringList lines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return lines.isEmpty() ? QString() : lines.last();
    }

    // /pt FILE QUEUE started with a stopped queue's wait of waitSeconds; its error output is read
    // as it comes.
    class Run
    {
    public:
        Run(const QString& file, const QString& queue, int waitSeconds)
        {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                env.remove(QString::fromLatin1(name));
            env.insert(QStringLiteral("TAVELLE_QUEUE_WAIT_SECONDS"), QString::number(waitSeconds));
            m_program.setProcessEnvironment(env);
            m_program.setReadChannel(QProcess::StandardError);
            m_program.start(QLatin1String(TAVELLE_PROGRAM), {QStringLiteral("/pt"), file, queue});
        }
        ~Run()
        {
            if (m_program.state() != QProcess::NotRunning) {
                m_program.kill();
                m_program.waitForFinished(5000);
            }
        }
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

        // Whether the run says `text` within `seconds`.
        bool says(const QString& text, int seconds)
        {
            const QDeadlineTimer deadline(seconds * 1000);
            while (!m_err.contains(text)) {
                if (deadline.hasExpired() || m_program.state() == QProcess::NotRunning)
                    return false;
                m_program.waitForReadyRead(200);
                m_err += QString::fromLocal8Bit(m_program.readAllStandardError());
            }
            return true;
        }
        // The exit status once it ends within `seconds` (-1 when it does not).
        int end(int seconds)
        {
            if (!m_program.waitForFinished(seconds * 1000))
                return -1;
            m_err += QString::fromLocal8Bit(m_program.readAllStandardError());
            return m_program.exitStatus() == QProcess::NormalExit ? m_program.exitCode() : -2;
        }
        const QString& err() const { return m_err; }
        void terminate() { m_program.terminate(); }

    private:
        QProcess m_program;
        QString m_err;
    };

    // Each captured job holds one page whose text is its record's ID, 1..count in order.
    void expectEveryRecordOnceInOrder(int count)
    {
        const QStringList pdfs = jobs(count, 120000);
        ASSERT_EQ(pdfs.size(), count);
        for (int i = 0; i < count; ++i) {
            const QStringList pages = testing_support::pdfTextPages(pdfs[i]);
            ASSERT_EQ(pages.size(), 1) << pdfs[i].toStdString();
            EXPECT_EQ(pages[0].trimmed(), QString::number(i + 1)) << pdfs[i].toStdString();
        }
    }

    // A queue of this test's own, on the capturing backend `backend` with the driver file `ppd`.
    void addQueue(const QString& name, const QString& backend, const QString& ppd)
    {
        admin(QStringLiteral("lpadmin"),
              {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
               backend + QLatin1Char(':') + cups->capture().path(), QStringLiteral("-P"), ppd});
    }

    std::unique_ptr<testing_support::PrivateCupsScheduler> cups;
};

// The same scheduler with a job limit of 10 jobs, and the programs' limits set short for tests:
// 2 s of silence from the scheduler, and a queue that takes no job waited for as each test says.
class ShortLimitsTest : public SiteSchedulerTest
{
protected:
    static constexpr int kSilenceSeconds = 2;

    void SetUp() override
    {
        qputenv("TAVELLE_CUPS_MAX_JOBS", "10");
        qputenv("TAVELLE_PRINT_SILENCE_SECONDS", QByteArray::number(kSilenceSeconds));
        SiteSchedulerTest::SetUp();
    }
    void TearDown() override
    {
        SiteSchedulerTest::TearDown();
        for (const char* name : {"TAVELLE_CUPS_MAX_JOBS", "TAVELLE_PRINT_SILENCE_SECONDS",
                                 "TAVELLE_QUEUE_WAIT_SECONDS"})
            qunsetenv(name);
    }
};

// The same scheduler with a job limit of 10 jobs and a silence limit of 20 s, which a restart of
// the scheduler a few seconds long stays within.
class SchedulerRestartTest : public SiteSchedulerTest
{
protected:
    void SetUp() override
    {
        qputenv("TAVELLE_CUPS_MAX_JOBS", "10");
        qputenv("TAVELLE_PRINT_SILENCE_SECONDS", "20");
        SiteSchedulerTest::SetUp();
    }
    void TearDown() override
    {
        SiteSchedulerTest::TearDown();
        for (const char* name : {"TAVELLE_CUPS_MAX_JOBS", "TAVELLE_PRINT_SILENCE_SECONDS"})
            qunsetenv(name);
    }

    // Stops the scheduler as a package upgrade does (SIGTERM), and starts it again on the same
    // set-up `down` seconds after it ended.
    void restartScheduler(int down)
    {
        const QString root = cups->folder();
        QFile pidFile(root + QStringLiteral("/cupsd.pid"));
        ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
        const pid_t scheduler = pid_t(pidFile.readAll().trimmed().toInt());
        pidFile.close();
        ASSERT_GT(scheduler, 0);
        ASSERT_EQ(::kill(scheduler, SIGTERM), 0);
        for (QDeadlineTimer ended(30000); ::kill(scheduler, 0) == 0;) {
            ASSERT_FALSE(ended.hasExpired()) << "the scheduler did not end";
            QThread::msleep(50);
        }
        QThread::sleep(down);
        ASSERT_EQ(QProcess::execute(
                      QStringLiteral("bash"),
                      {QStringLiteral("-c"),
                       QStringLiteral("setsid cupsd -f -c \"$1/conf/cupsd.conf\" -s "
                                      "\"$1/conf/cups-files.conf\" </dev/null "
                                      ">>\"$1/log/cupsd.out\" 2>&1 & echo $! >\"$1/cupsd.pid\""),
                       QStringLiteral("bash"), root}),
                  0);
        // Back once it answers, as the start script waits for it.
        for (QDeadlineTimer back(30000);;) {
            QProcess lpstat;
            lpstat.setProcessEnvironment(
                cups->environment(QProcessEnvironment::systemEnvironment()));
            lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-r")});
            lpstat.waitForFinished(10000);
            if (lpstat.readAllStandardOutput().contains("is running"))
                break;
            ASSERT_FALSE(back.hasExpired()) << "the scheduler did not start again";
            QThread::msleep(100);
        }
    }
};

// The same scheduler with a job limit of 20 jobs: a run of four times as many labels, a job
// each, to a paused queue waits for room at the limit.
class JobLimitTest : public SiteSchedulerTest
{
protected:
    static constexpr int kJobLimit = 20;
    static constexpr int kLabels = 4 * kJobLimit;

    void SetUp() override
    {
        qputenv("TAVELLE_CUPS_MAX_JOBS", QByteArray::number(kJobLimit));
        SiteSchedulerTest::SetUp();
    }
    void TearDown() override
    {
        SiteSchedulerTest::TearDown();
        qunsetenv("TAVELLE_CUPS_MAX_JOBS");
    }

    // The stopped run's last line against what the paused queue took of the jobs titled `title`:
    // the labels it counts are the copies of those jobs, and the records they hold with a rerun
    // as the line advises give every record's quantity once. The queue is started for it.
    void expectTheRerunCompletesEveryRecord(const QString& last, const QString& title)
    {
        static const QRegularExpression count(QStringLiteral(
            "Handed to tavelle-300: ([0-9,.]+) labels, .*(?:The first record not sent is record "
            "([0-9,.]+)|print from record ([0-9,.]+) on \\(leaving out its first ([0-9,.]+) "
            "labels\\))"));
        const QRegularExpressionMatch m = count.match(last);
        ASSERT_TRUE(m.hasMatch()) << last.toStdString();
        const auto number = [&](int i) {
            return QString(m.captured(i))
                .remove(QRegularExpression(QStringLiteral("[,.]")))
                .toInt();
        };
        const int from = m.captured(2).isEmpty() ? number(3) : number(2);
        const int leftOut = number(4);
        // Each job's page names its record; its copies, asked of the scheduler while it still
        // holds every job, are the labels of it.
        std::map<int, int> copiesOfJob;
        for (int id : testing_support::JobIdsTitled(title, cups->socket())) {
            const QString asked = jobAttribute(QStringLiteral("job-%1.pdf").arg(id), "copies");
            copiesOfJob[id] = asked.isEmpty() ? 1 : asked.toInt();
        }
        admin(QStringLiteral("cupsenable"), {QStringLiteral("tavelle-300")});
        std::vector<int> received(kLabels + 1, 0);
        int labels = 0;
        for (const auto& [id, copies] : copiesOfJob) {
            const QString pdf = cups->capture().filePath(QStringLiteral("job-%1.pdf").arg(id));
            for (QDeadlineTimer printed(60000); !QFileInfo::exists(pdf) && !printed.hasExpired();)
                QThread::msleep(50);
            const int record = testing_support::pdfTextPages(pdf).value(0).trimmed().toInt();
            ASSERT_TRUE(record >= 1 && record <= kLabels) << pdf.toStdString();
            received[size_t(record)] += copies;
            labels += copies;
        }
        EXPECT_EQ(labels, number(1)) << last.toStdString();
        for (int record = 1; record <= kLabels; ++record) {
            const int rerun = record < from    ? 0
                              : record == from ? quantityOf(record) - leftOut
                                               : quantityOf(record);
            EXPECT_EQ(received[size_t(record)] + rerun, quantityOf(record))
                << "record " << record << ": " << last.toStdString();
        }
    }

    // /pt of kLabels records to the paused 300 dpi queue, with `tool args` run once the run says
    // that it waits for room at the limit: the run, still going; null (after a failure) when it
    // did not say so within a minute.
    std::unique_ptr<Run> runActedOnAtTheLimit(const QString& name, const QString& tool,
                                              const QStringList& args, bool quantities = false)
    {
        linkRecords(kLabels, quantities);
        const QString file = save(name);
        admin(QStringLiteral("cupsdisable"), {QStringLiteral("tavelle-300")});
        auto run = std::make_unique<Run>(file, QStringLiteral("tavelle-300"), 600);
        if (!run->says(QStringLiteral("waiting for tavelle-300"), 60)) {
            ADD_FAILURE() << "the run did not wait at the job limit: " << run->err().toStdString();
            return nullptr;
        }
        admin(tool, args);
        return run;
    }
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

// Four times the job limit of labels, a job each, to a paused queue: the limit is waited out (and
// said), the queue resumed takes the rest; every label arrives once, in order.
TEST_F(JobLimitTest, TheSchedulersJobLimitIsWaitedOut)
{
    const testing_support::Deadline deadline("the run of 80 labels past a job limit of 20",
                                             std::chrono::seconds(240));
    const std::unique_ptr<Run> run = runActedOnAtTheLimit(
        QStringLiteral("many.lab"), QStringLiteral("cupsenable"), {QStringLiteral("tavelle-300")});
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->end(120), 0) << run->err().toStdString();
    expectEveryRecordOnceInOrder(kLabels);
}

// A queue that stops accepting jobs while a run waits on it ends the run with status 1 and the
// count of the labels the queue holds (read back from the scheduler), and which to print again;
// the run as a whole was not cancelled.
TEST_F(JobLimitTest, ARunStoppedByARejectingQueueSaysWhatTheQueueHolds)
{
    const testing_support::Deadline deadline("the run stopped by a rejecting queue",
                                             std::chrono::seconds(240));
    const std::unique_ptr<Run> run =
        runActedOnAtTheLimit(QStringLiteral("reject.lab"), QStringLiteral("cupsreject"),
                             {QStringLiteral("tavelle-300")});
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->end(120), 1) << run->err().toStdString();
    const QString& err = run->err();
    static const QRegularExpression count(QStringLiteral(
        "Handed to tavelle-300: ([0-9,.]+) labels, of records 1-([0-9,.]+)\\. Of those, the queue "
        "still holds ([0-9,.]+) and has printed 0\\. The first record not sent is record "
        "([0-9,.]+):"));
    const QRegularExpressionMatch m = count.match(lastLine(err));
    ASSERT_TRUE(m.hasMatch()) << err.toStdString();
    EXPECT_FALSE(err.contains(QLatin1String("cancelled"))) << err.toStdString();
    const auto number = [&](int i) {
        return QString(m.captured(i)).remove(QRegularExpression(QStringLiteral("[,.]"))).toInt();
    };
    const int sent = number(1);
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, kLabels);
    EXPECT_EQ(number(2), sent);
    EXPECT_EQ(number(3), sent);
    EXPECT_EQ(number(4), sent + 1);
    // What the scheduler holds is what the message says was sent.
    admin(QStringLiteral("cupsenable"), {QStringLiteral("tavelle-300")});
    EXPECT_EQ(jobs(sent).size(), sent);
}

// Records of copy quantities (3, every ninth 2) on a driver queue, a job a record with the
// copies asked of the driver, the run stopped at the job limit by the queue rejecting or by
// SIGTERM: the line counts every copy the queue took, and the records it took with a rerun as
// the line advises (from the record it names, leaving out the labels it says were sent of it)
// print every label once.
TEST_F(JobLimitTest, ARunOfCopyQuantitiesStoppedSaysWhereToGoOnSoThatNoneIsPrintedTwice)
{
    const testing_support::Deadline deadline("the runs of copy quantities stopped at the limit",
                                             std::chrono::seconds(300));
    for (const bool signal : {false, true}) {
        SCOPED_TRACE(signal ? "SIGTERM" : "rejecting queue");
        const QString title = signal ? QStringLiteral("ended.lab") : QStringLiteral("rejected.lab");
        std::unique_ptr<Run> run;
        if (signal) {
            run = runActedOnAtTheLimit(title, QStringLiteral("true"), {}, true);
            ASSERT_NE(run, nullptr);
            run->terminate();
            EXPECT_EQ(run->end(120), 128 + SIGTERM) << run->err().toStdString();
        } else {
            run = runActedOnAtTheLimit(title, QStringLiteral("cupsreject"),
                                       {QStringLiteral("tavelle-300")}, true);
            ASSERT_NE(run, nullptr);
            EXPECT_EQ(run->end(120), 1) << run->err().toStdString();
        }
        expectTheRerunCompletesEveryRecord(lastLine(run->err()), title);
        admin(QStringLiteral("cupsaccept"), {QStringLiteral("tavelle-300")});
        doc.OnNewDocument();
    }
}

// 60 labels on a queue whose printer takes 0.05 s a label, at a job limit of 10 jobs: the run
// waits on the queue many times the silence limit over, and ends only when every label is sent.
TEST_F(ShortLimitsTest, ALongRunOnASlowQueueEndsWhenEveryLabelIsSent)
{
    addQueue(QStringLiteral("tavelle-slow"), QStringLiteral("tavelle-slow"),
             cups->folder() + QStringLiteral("/p300.ppd"));
    linkRecords(60);
    const QString file = save(QStringLiteral("slow.lab"));
    Run run(file, QStringLiteral("tavelle-slow"), 600);
    ASSERT_EQ(run.end(180), 0) << run.err().toStdString();
    EXPECT_TRUE(run.err().contains(QLatin1String("waiting for tavelle-slow")))
        << run.err().toStdString();
    expectEveryRecordOnceInOrder(60);
}

// A run on a queue that prints while the scheduler, at its job limit, purges the jobs it has
// finished with to admit new ones; the queue then stopped and rejecting ends it. The count reads
// past the purged jobs (never "the queue may be gone"), and what it says the queue holds is what
// the scheduler lists as not completed.
TEST_F(ShortLimitsTest, AStoppedRunReadsPastTheJobsTheSchedulerPurged)
{
    const testing_support::Deadline deadline("the run past purged jobs", std::chrono::seconds(300));
    addQueue(QStringLiteral("tavelle-slow"), QStringLiteral("tavelle-slow"),
             cups->folder() + QStringLiteral("/p300.ppd"));
    linkRecords(60);
    const QString file = save(QStringLiteral("purged.lab"));
    Run run(file, QStringLiteral("tavelle-slow"), 600);
    // Half again the job limit printed: the scheduler has purged jobs it finished with.
    ASSERT_GE(jobs(15).size(), 15) << run.err().toStdString();
    admin(QStringLiteral("cupsdisable"), {QStringLiteral("tavelle-slow")});
    admin(QStringLiteral("cupsreject"), {QStringLiteral("tavelle-slow")});
    ASSERT_EQ(run.end(120), 1) << run.err().toStdString();
    const QString last = lastLine(run.err());
    static const QRegularExpression count(QStringLiteral(
        "Handed to tavelle-slow: ([0-9,.]+) labels, of records 1-[0-9,.]+\\. Of those, the "
        "queue still holds ([0-9,.]+) and has printed ([0-9,.]+)\\.(?: ([0-9,.]+) are no "
        "longer listed by the scheduler)?"));
    const QRegularExpressionMatch m = count.match(last);
    ASSERT_TRUE(m.hasMatch()) << run.err().toStdString();
    const auto number = [&](int i) {
        return QString(m.captured(i)).remove(QRegularExpression(QStringLiteral("[,.]"))).toInt();
    };
    EXPECT_GT(number(4), 0) << last.toStdString();
    EXPECT_EQ(number(2) + number(3) + number(4), number(1)) << last.toStdString();
    QProcess lpstat;
    lpstat.setProcessEnvironment(cups->environment(QProcessEnvironment::systemEnvironment()));
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-o"), QStringLiteral("tavelle-slow")});
    ASSERT_TRUE(lpstat.waitForFinished(30000));
    const int listed = int(QString::fromLocal8Bit(lpstat.readAllStandardOutput())
                               .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                               .size());
    EXPECT_EQ(number(2), listed) << last.toStdString();
    admin(QStringLiteral("cupsaccept"), {QStringLiteral("tavelle-slow")});
}

// A queue stopped for longer than the silence limit, less than the wait, then started: the run
// says the queue is stopped, waits, and prints every label once.
TEST_F(ShortLimitsTest, AStoppedQueueIsWaitedOutAndSaidToBeStopped)
{
    linkRecords(30);
    const QString file = save(QStringLiteral("stopped.lab"));
    admin(QStringLiteral("cupsdisable"), {QStringLiteral("tavelle-300")});
    Run run(file, QStringLiteral("tavelle-300"), 600);
    ASSERT_TRUE(run.says(QStringLiteral("the queue is stopped"), 120)) << run.err().toStdString();
    QThread::sleep(kSilenceSeconds + 1);
    admin(QStringLiteral("cupsenable"), {QStringLiteral("tavelle-300")});
    ASSERT_EQ(run.end(180), 0) << run.err().toStdString();
    EXPECT_EQ(run.err().count(QLatin1String("the queue is stopped")), 1) << run.err().toStdString();
    expectEveryRecordOnceInOrder(30);
}

// A queue stopped past the wait ends the run with status 1; its last line says so, counts the
// labels and records handed over (which the queue still holds) and names the first record not
// sent; started again, the queue prints exactly those.
TEST_F(ShortLimitsTest, AQueueStoppedPastTheWaitEndsTheRunWithWhatItSent)
{
    linkRecords(30);
    // The record not sent is named by its key too.
    theDatabaseLink.KeyField = QStringLiteral("ID");
    const QString file = save(QStringLiteral("stopped.lab"));
    admin(QStringLiteral("cupsdisable"), {QStringLiteral("tavelle-300")});
    Run run(file, QStringLiteral("tavelle-300"), 3);
    ASSERT_EQ(run.end(120), 1) << run.err().toStdString();
    const QString last = lastLine(run.err());
    EXPECT_TRUE(last.contains(QLatin1String("tavelle-300 is stopped and has taken no job for 3 "
                                            "seconds. Handed to tavelle-300: 10 labels, of "
                                            "records 1-10. Of those, the queue still holds 10 and "
                                            "has printed 0. The first record not sent is record "
                                            "11 (ID \"11\"): print from it on")))
        << run.err().toStdString();
    // Said once, in the last line.
    EXPECT_EQ(run.err().count(QLatin1String("Handed to")), 1) << run.err().toStdString();
    admin(QStringLiteral("cupsenable"), {QStringLiteral("tavelle-300")});
    expectEveryRecordOnceInOrder(10);
}

// SIGTERM while the run waits on a stopped queue ends it at once with 143, its last line counting
// what went to the queue and naming the first record not sent.
TEST_F(ShortLimitsTest, ARunEndedBySigtermSaysWhatItHandedOver)
{
    linkRecords(30);
    const QString file = save(QStringLiteral("ended.lab"));
    admin(QStringLiteral("cupsdisable"), {QStringLiteral("tavelle-300")});
    Run run(file, QStringLiteral("tavelle-300"), 600);
    ASSERT_TRUE(run.says(QStringLiteral("the queue is stopped"), 120)) << run.err().toStdString();
    run.terminate();
    ASSERT_EQ(run.end(60), 128 + SIGTERM) << run.err().toStdString();
    EXPECT_TRUE(lastLine(run.err()).contains(
        QLatin1String("ended by signal 15. Handed to tavelle-300: 10 labels, "
                      "of records 1-10. The first record not sent is record "
                      "11: print from it on")))
        << run.err().toStdString();
}

// A scheduler that falls silent in the middle of a run (stopped with SIGSTOP) ends the run after
// the silence limit with status 1; its last line says so, counts what went to the queue and names
// the first record not sent.
TEST_F(ShortLimitsTest, ASilentSchedulerEndsTheRunWithWhatItSent)
{
    linkRecords(30);
    const QString file = save(QStringLiteral("silent.lab"));
    admin(QStringLiteral("cupsdisable"), {QStringLiteral("tavelle-300")});
    QFile pidFile(cups->folder() + QStringLiteral("/cupsd.pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t scheduler = pid_t(pidFile.readAll().trimmed().toInt());
    ASSERT_GT(scheduler, 0);
    Run run(file, QStringLiteral("tavelle-300"), 600);
    ASSERT_TRUE(run.says(QStringLiteral("the queue is stopped"), 120)) << run.err().toStdString();
    ASSERT_EQ(::kill(scheduler, SIGSTOP), 0);
    struct Resume
    {
        pid_t pid;
        ~Resume() { ::kill(pid, SIGCONT); }
    } resume{scheduler};
    ASSERT_EQ(run.end(120), 1) << run.err().toStdString();
    EXPECT_TRUE(lastLine(run.err()).contains(
        QLatin1String("the print system did not answer within 2 seconds. "
                      "Handed to tavelle-300: 10 labels, of records 1-10. "
                      "What became of them cannot be read")))
        << run.err().toStdString();
    EXPECT_TRUE(lastLine(run.err()).contains(
        QLatin1String("The first record not sent is record 11: print from "
                      "it on")))
        << run.err().toStdString();
}

// A scheduler stopped and started again 3 s later in the middle of a run, as a package upgrade
// or an administrator does, is waited for: the run goes on and every label arrives once, in order.
TEST_F(SchedulerRestartTest, ARunRidesOutASchedulerRestart)
{
    const testing_support::Deadline deadline("the run over a scheduler restart",
                                             std::chrono::seconds(300));
    linkRecords(30);
    const QString file = save(QStringLiteral("restart.lab"));
    admin(QStringLiteral("cupsdisable"), {QStringLiteral("tavelle-300")});
    Run run(file, QStringLiteral("tavelle-300"), 600);
    ASSERT_TRUE(run.says(QStringLiteral("the queue is stopped"), 120)) << run.err().toStdString();
    restartScheduler(3);
    ASSERT_TRUE(run.says(QStringLiteral("waiting for the print system to answer again"), 60))
        << run.err().toStdString();
    admin(QStringLiteral("cupsenable"), {QStringLiteral("tavelle-300")});
    ASSERT_EQ(run.end(180), 0) << run.err().toStdString();
    expectEveryRecordOnceInOrder(30);
}

// A driver that takes custom sizes up to 352.78 mm (1000 pt) wide gets the stock's own paper as
// the printer feeds it, with the drawing turned by the orientation: turned where only turned it
// fits the driver's range, refused where it fits neither way.
TEST_F(SiteSchedulerTest, ACustomSizeQueueGetsTheStocksPaperAsThePrinterFeedsIt)
{
    QString ppd;
    {
        QFile in(cups->folder() + QStringLiteral("/p300.ppd"));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        ppd = QString::fromLatin1(in.readAll());
    }
    ppd.replace(QStringLiteral("*OpenUI *PageSize"),
                QStringLiteral("*VariablePaperSize: True\n*MaxMediaWidth: \"1000\"\n"
                               "*MaxMediaHeight: \"3600\"\n*CustomPageSize True: \"pop pop pop "
                               "<</PageSize[5 -2 roll]/ImagingBBox null>>setpagedevice\"\n"
                               "*ParamCustomPageSize Width: 1 points 72 1000\n"
                               "*ParamCustomPageSize Height: 2 points 36 3600\n"
                               "*ParamCustomPageSize WidthOffset: 3 points 0 0\n"
                               "*ParamCustomPageSize HeightOffset: 4 points 0 0\n"
                               "*ParamCustomPageSize Orientation: 5 int 0 0\n"
                               "*OpenUI *PageSize"));
    const QString ppdFile = path(QStringLiteral("custom.ppd"));
    testing_support::writeFile(ppdFile, ppd.toLatin1());
    addQueue(QStringLiteral("tavelle-custom"), QStringLiteral("tavelle-capture"), ppdFile);
    struct Case
    {
        int width, height; // the stock, 0.1 mm
        bool landscape;
        const char* media;            // null: refused
        double pageWidth, pageHeight; // the page drawn, mm
    };
    const Case cases[] = {
        {1000, 500, true, "Custom.100x50mm", 50, 100},
        {1000, 500, false, "Custom.100x50mm", 100, 50},
        {3600, 3000, false, "Custom.300x360mm", 360, 300},
        {4000, 4000, false, nullptr, 0, 0},
    };
    addWord(QStringLiteral("WORD"), 50, 50);
    int n = 0;
    int seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2%3")
                         .arg(c.width)
                         .arg(c.height)
                         .arg(c.landscape ? QStringLiteral(" landscape") : QString())
                         .toStdString());
        useStock(QStringLiteral("stock%1").arg(++n), c.width, c.height);
        ASSERT_TRUE(thePrinter.SetOrientation(c.landscape ? platform::OrientationLandscape
                                                          : platform::OrientationPortrait));
        const QString file = save(QStringLiteral("custom%1.lab").arg(n));
        const RunResult r =
            run(TAVELLE_PROGRAM, {QStringLiteral("/pt"), file, QStringLiteral("tavelle-custom")});
        if (!c.media) {
            EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(
                QStringLiteral("tavelle-custom offers no paper that holds the %1 x %2 mm label")
                    .arg(c.width / 10)
                    .arg(c.height / 10)))
                << r.err.toStdString();
            continue;
        }
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList pdfs = jobs(++seen);
        ASSERT_EQ(pdfs.size(), seen);
        EXPECT_EQ(jobAttribute(pdfs.back(), "media"), QLatin1String(c.media));
        const testing_support::PdfInfo info = testing_support::pdfInfo(pdfs.back());
        ASSERT_EQ(info.pages, 1);
        EXPECT_NEAR(info.sizes[0].width(), c.pageWidth * testing_support::MmToPt, 1.0);
        EXPECT_NEAR(info.sizes[0].height(), c.pageHeight * testing_support::MmToPt, 1.0);
        const QStringList pages = testing_support::pdfTextPages(pdfs.back());
        ASSERT_EQ(pages.size(), 1);
        EXPECT_TRUE(pages[0].contains(QLatin1String("WORD"))) << pages[0].toStdString();
    }
    EXPECT_EQ(seen, 3);
}

// A queue deleted while a run waits on it takes what it held with it, and what it printed can no
// longer be read: the run's last line counts the labels and records it handed over, says that
// what became of them cannot be read, and names the first record not sent. Never "none printed".
TEST_F(JobLimitTest, ARunStoppedByADeletedQueueSaysWhatItHandedOver)
{
    const testing_support::Deadline deadline("the run stopped by a deleted queue",
                                             std::chrono::seconds(240));
    const std::unique_ptr<Run> run =
        runActedOnAtTheLimit(QStringLiteral("deleted.lab"), QStringLiteral("lpadmin"),
                             {QStringLiteral("-x"), QStringLiteral("tavelle-300")});
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->end(120), 1) << run->err().toStdString();
    const QString& err = run->err();
    EXPECT_FALSE(err.contains(QLatin1String("None of"))) << err.toStdString();
    static const QRegularExpression count(QStringLiteral(
        "Handed to tavelle-300: ([0-9,.]+) labels, of records 1-([0-9,.]+)\\. What became of "
        "them cannot be read .* The first record not sent is record ([0-9,.]+):"));
    const QRegularExpressionMatch m = count.match(lastLine(err));
    ASSERT_TRUE(m.hasMatch()) << err.toStdString();
    const auto number = [&](int i) {
        return QString(m.captured(i)).remove(QRegularExpression(QStringLiteral("[,.]"))).toInt();
    };
    EXPECT_GT(number(1), 0);
    EXPECT_LT(number(1), kLabels);
    EXPECT_EQ(number(2), number(1));
    EXPECT_EQ(number(3), number(1) + 1);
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
         "tavelle-a6 offers no paper that holds the 210 x 297 mm sheet of 24 labels"},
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
