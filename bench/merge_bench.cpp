// A merge of records into labels: a 100 x 50 mm one-up label with two texts (ID, Name) and a Code
// 128 (Code) fed from a CSV file, one data set per record through the data-entry pane.
//   BM_MergeToPdf/N: N records printed to a PDF file; the anchor, in the same
//     run, is a raw loop that draws the same texts and libzint's Code 128 with
//     its human-readable line straight into a QPdfWriter. Reports the ratio, the file size and the
//     growth of the peak memory.
//   BM_PrintAllToCups/E: Print All of 1,000 records through the record
//     navigator to the private CUPS queue, "End Print Job Each Page" on (E=1)
//     or off (E=0); anchors in the same run: the PDF merge of the same
//     records, and the scheduler's floor, 1,000 bare one-page jobs. Each
//     timed run starts when the scheduler has finished the jobs of the run
//     before and dropped them from its history, and the floor and the run
//     take turns, each going first every other time.
//     Needs scripts/cups-test-server (skipped without it).
//   BM_MergeByCommandLine/E: the whole program, as a user runs it: `tavelle /pt` of the label
//     saved with its link to the CSV of 1,000 records, printing every record without a window
//     to the private queue, "End Print Job Each Page" off (E=0, one job) or on (E=1, a job a
//     label); the anchor, in the same run, is the raw loop. The program's run ends when the
//     scheduler has its last document. Reports the pages the queue received of the last run.
//     Needs scripts/cups-test-server.
//   BM_FirstJobAfterRead/N: the run without a window (`PrintLabelFile`, as `tavelle /pt` runs it)
//     of the merge label saved with its link to a CSV of N records, "End Print Job Each Page" on,
//     to a PDF printer; the run is stopped once its first job is handed to the backend.
//     Reports first_job_s (from the call to the first job), read_s (opening the same label and
//     reading its records, as the run does first) and after_read_s, their difference: the time
//     from the end of the read to the first job.
//   BM_CheckBeforeRun/L/N: the value check of a Print All over N records before its first label
//     (CheckRunRecords), beside the run of the same label to a PDF file, one data set a record;
//     L=0 a plain label of three texts (ID, Code, Name), L=1 two texts, a Code 128 (Code) and a
//     QR Code (Name), L=2 two texts, an EAN-13 (a fourth field, Gtin) and a Data Matrix (Name).
//     Reports the check's seconds, the run's, and the check's share of the run.
#include "barcode/barcode.h"
#include "bench/bench_printer.h"
#include "bench/cups_raw_jobs.h"
#include "bench/program_runs.h"
#include "bench/silent_dialogs.h"
#include "database/database_dialogs.h"
#include "database/database_link.h"
#include "database/file_readers.h"
#include "database/record_navigator.h"
#include "document/command_print.h"
#include "document/data_view.h"
#include "document/open_label.h"
#include "document/print_run.h"
#include "document/sign_data.h"
#include "document/value_check.h"
#include "model/data_node.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "model/log_font.h"
#include "platform/cups_print_backend.h"
#include "platform/font_catalogue.h"
#include "platform/messages.h"
#include "platform/pdf_print_backend.h"
#include "printing/paper.h"
#include "printing/print_dialog.h"
#include "printing/printer.h"
#include "tests/support/paper_stocks.h"
#include "tests/support/pdf_info.h"
#include "text/text.h"
#include "variables/variable.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zint.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kDpi = 600;

// Messages on the console; Print All's question is answered yes.
class YesSink : public platform::MessageSink
{
public:
    int show(const platform::Message& m) override
    {
        if ((m.style & 0xF) == platform::MB_YESNO)
            return platform::IDYES;
        std::fprintf(stderr, "message %d: %s\n", m.id, qPrintable(m.text));
        return platform::IDOK;
    }
};

double peakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

QString idOf(int r)
{
    return QString::number(100000 + r);
}
QString codeOf(int r)
{
    return QStringLiteral("TV%1").arg(r * 7919 % 1000000, 8, 10, QLatin1Char('0'));
}
QString nameOf(int r)
{
    return QStringLiteral("Article %1 blue").arg(r);
}

// Twelve digits for an EAN-13, whose check digit the symbol adds.
QString gtinOf(int r)
{
    return QStringLiteral("400%1").arg(r, 9, 10, QLatin1Char('0'));
}

// The records' file; gtin: a fourth field Gtin.
QString writeCsv(const QString& folder, int records, bool gtin = false)
{
    const QString path = folder + QStringLiteral("/items.csv");
    QByteArray bytes = gtin ? "ID,Code,Name,Gtin\n" : "ID,Code,Name\n";
    for (int i = 0; i < records; ++i)
        bytes += idOf(i).toLatin1() + ',' + codeOf(i).toLatin1() + ",\"" + nameOf(i).toLatin1() +
                 (gtin ? "\"," + gtinOf(i).toLatin1() + "\n" : QByteArray("\"\n"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

const QPoint kIdAt(40, 30);
const QPoint kNameAt(40, 110);
const QPoint kBarsAt(40, 200);
constexpr int kBarHeight = 220; // 0.1 mm

// A one-line text at `at` fed from the field.
void addMergeText(const char* field, QPoint at)
{
    auto text = std::make_unique<CText>();
    text->Name = QString::fromLatin1(field);
    text->DataSource = SourceDatabase;
    text->SourceName = QString::fromLatin1(field);
    text->MaxLines = 1;
    text->Origin = at;
    text->FormatRect = platform::Rect(at.x(), at.y(), at.x() + 900, at.y() + 70);
    theElementList.Append(std::move(text));
}

// The label, its data source and the data-entry pane, wired to the program's
// globals for one benchmark and taken back afterwards.
struct MergeRig
{
    // gtin: the records have a field Gtin too.
    MergeRig(platform::PrintBackend& backend, int records, bool endJobWithPage, bool gtin = false)
    {
        platform::setMessageSink(&sink);
        database_services::setDialogs(&dialogs);
        InitialiseLabelModel();
        InstallDatabaseServices();
        InstallFileReaders();
        thePrinter.SetBackend(&backend);
        thePrinter.ResetPrinter();
        ConnectPrinter();
        PrinterPreferences prefs;
        prefs.EndJobWithPage = endJobWithPage;
        thePrinter.SetPreferenceSource([prefs] { return prefs; });
        const QString queue = qEnvironmentVariable("TAVELLE_CUPS_PRINTER");
        // The printer object outlives the rigs: each selects its backend's printer, so that
        // a PDF rig made after a CUPS one does not keep the queue.
        if (!queue.isEmpty() && dynamic_cast<platform::CupsPrintBackend*>(&backend))
            thePrinter.SelectPrinterByName(queue);
        else
            thePrinter.SelectPrinterByName(backend.defaultPrinter());
        thePrinter.EnsureDC();
        thePaper.SetStockFiles({QString(), QString(), QString()});
        thePaper.AddStock(oneUp());
        thePaper.SelectStock(QStringLiteral("1up"));

        const QString csv = writeCsv(dir.path(), records, gtin);
        theDatabaseLink.JetPresent = true;
        theDatabaseLink.SetFileType(DBFILE_TEXT);
        theDatabaseLink.TextHeader = 1;
        theDatabaseLink.LinkType = LINK_DATA_SOURCE;
        if (csv.isEmpty() || !theDatabaseLink.Connect(csv, true) ||
            !theDatabaseLink.OpenTable(QStringLiteral("items#csv")) ||
            theDatabaseLink.Requery() != records)
            return;
        addMergeText("ID", kIdAt);
        addMergeText("Name", kNameAt);
        CElement* bars = theElementList.CreateElement("CCode128Auto");
        if (!bars)
            return;
        bars->Name = QStringLiteral("Code");
        bars->DataSource = SourceDatabase;
        bars->SourceName = QStringLiteral("Code");
        bars->PlaceAt(nullptr, kBarsAt.x(), kBarsAt.y());
        font = platform::FontCatalogue::font(
            static_cast<CText*>(theElementList.GetAt(0))->BaseFont.lfFaceName);
        font.setPixelSize(
            std::max(1, std::abs(static_cast<CText*>(theElementList.GetAt(0))->BaseFont.lfHeight)));
        theDataNodeMap.Rebuild();
        host.resize(400, 600);
        ok = true;
    }
    ~MergeRig()
    {
        view.reset();
        theElementList.DeleteAll();
        theDataNodeMap.RemoveAll();
        theDatabaseLink.Close();
        thePrinter.EndJob();
        thePrinter.SetPreferenceSource({});
        thePrinter.SetBackend(nullptr);
        database_services::setDialogs(nullptr);
        platform::setMessageSink(nullptr);
    }
    MergeRig(const MergeRig&) = delete;
    MergeRig& operator=(const MergeRig&) = delete;

    CDataView& freshView()
    {
        view.reset();
        view = std::make_unique<CDataView>(&document, &host);
        view->setGeometry(0, 0, 400, 600);
        view->OnInitialUpdate();
        return *view;
    }

    // Seconds to print every record, one data set each, to the file; negative on failure.
    double mergeToFile(const QString& file, int records)
    {
        QElapsedTimer timer;
        timer.start();
        CDataView& v = freshView();
        theDatabaseLink.MoveFirst();
        for (int r = 0; r < records; ++r) {
            v.RefreshFromRecord();
            if (!v.PrintDataSets(1, 1, DestinationToFile, file, 0))
                return -1;
            theDatabaseLink.MoveNext();
        }
        if (!thePrinter.EndJob())
            return -1;
        return timer.nsecsElapsed() / 1e9;
    }

    YesSink sink;
    SilentDialogs dialogs;
    QTemporaryDir dir;
    CSignData document;
    QWidget host;
    std::unique_ptr<CDataView> view;
    QFont font;
    bool ok = false;
};

// The font of the label's barcode's human-readable line, sized in 0.1 mm as the texts' font is.
QFont humanReadableFont()
{
    const auto* bars = dynamic_cast<const CBarcode*>(theElementList.GetAt(2));
    const CLogFont* f = bars ? bars->Runs[0].GetFont() : nullptr;
    if (!f)
        return {};
    QFont font = platform::FontCatalogue::font(f->lfFaceName);
    font.setPixelSize(std::max(1, std::abs(f->lfHeight)));
    return font;
}

// The anchor: the same two texts and libzint's Code 128 of the same data with its
// human-readable line centred under the bars (as the label prints it), at the same places on
// 100 x 50 mm pages at 600 dpi, drawn straight into a QPdfWriter (the bars as filled
// rectangles, 0.254 mm a module); seconds.
double rawMergeSeconds(const QString& file, int records, const QFont& font, const QFont& human)
{
    QElapsedTimer timer;
    timer.start();
    QPdfWriter writer(file);
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(100, 50), QPageSize::Millimeter),
                                     QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter));
    writer.setResolution(kDpi);
    QPainter painter(&writer);
    const double scale = kDpi / 254.0;
    painter.setFont(font);
    painter.setPen(Qt::black);
    zint_symbol* symbol = ZBarcode_Create();
    for (int r = 0; r < records; ++r) {
        if (r > 0)
            writer.newPage();
        painter.setTransform(QTransform::fromScale(scale, scale));
        painter.drawText(QRect(kIdAt, QSize(900, 70)), Qt::AlignLeft | Qt::AlignTop, idOf(r));
        painter.drawText(QRect(kNameAt, QSize(900, 70)), Qt::AlignLeft | Qt::AlignTop, nameOf(r));
        ZBarcode_Clear(symbol);
        symbol->symbology = BARCODE_CODE128;
        const QByteArray data = codeOf(r).toLatin1();
        if (ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data.constData()),
                            int(data.size())) >= ZINT_ERROR)
            break;
        painter.resetTransform();
        const int module = 6; // dots
        const QPoint at(qRound(kBarsAt.x() * scale), qRound(kBarsAt.y() * scale));
        const int height = qRound(kBarHeight * scale);
        const auto set = [&](int m) { return (symbol->encoded_data[0][m / 8] >> (m % 8)) & 1; };
        for (int x = 0; x < symbol->width;) {
            if (!set(x)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < symbol->width && set(end))
                ++end;
            painter.fillRect(at.x() + x * module, at.y(), (end - x) * module, height, Qt::black);
            x = end;
        }
        painter.setTransform(QTransform::fromScale(scale, scale));
        painter.setFont(human);
        const QRect under(kBarsAt.x(), kBarsAt.y() + kBarHeight,
                          qRound(symbol->width * module / scale), human.pixelSize() + 10);
        painter.drawText(under, Qt::AlignHCenter | Qt::AlignTop, codeOf(r));
        painter.setFont(font);
    }
    ZBarcode_Delete(symbol);
    painter.end();
    return timer.nsecsElapsed() / 1e9;
}

double bestOf(int n, const std::function<double()>& run)
{
    double best = 0;
    for (int i = 0; i < n; ++i) {
        const double s = run();
        if (s < 0)
            return -1;
        best = i == 0 ? s : std::min(best, s);
    }
    return best;
}

void BM_MergeToPdf(benchmark::State& state)
{
    const int records = int(state.range(0));
    platform::PdfPrintBackend backend;
    MergeRig rig(backend, records, true);
    if (!rig.ok) {
        state.SkipWithError("the label or its CSV source cannot be set up");
        return;
    }
    const QString file = rig.dir.filePath(QStringLiteral("merge.pdf"));
    const double rssBefore = peakResidentMb();
    double best = 0;
    for (auto _ : state) {
        const double s = rig.mergeToFile(file, records);
        if (s < 0) {
            state.SkipWithError("printing failed");
            return;
        }
        best = best == 0 ? s : std::min(best, s);
    }
    const double rssGrowth = peakResidentMb() - rssBefore;
    const qint64 bytes = QFileInfo(file).size();
    const QString raw = rig.dir.filePath(QStringLiteral("raw.pdf"));
    const double anchor =
        bestOf(3, [&] { return rawMergeSeconds(raw, records, rig.font, humanReadableFont()); });
    state.counters["run_s"] = best;
    state.counters["raw_s"] = anchor;
    state.counters["ratio_to_raw"] = anchor > 0 ? best / anchor : 0;
    state.counters["file_mb"] = bytes / 1e6;
    state.counters["raw_file_mb"] = QFileInfo(raw).size() / 1e6;
    state.counters["peak_rss_growth_mb"] = rssGrowth;
}
BENCHMARK(BM_MergeToPdf)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PrintAllToCups(benchmark::State& state)
{
    if (!haveScheduler(state))
        return;
    constexpr int records = 1000;
    const bool endJobWithPage = state.range(0) != 0;
    // The anchors first, on a printer object that has not met the queue:
    // the PDF merge of the same records, and the floor's document, one
    // label's page.
    QTemporaryDir dir;
    const QString one = dir.filePath(QStringLiteral("one.pdf"));
    double merge = -1;
    {
        platform::PdfPrintBackend pdf;
        MergeRig rig(pdf, records, true);
        const QString file = dir.filePath(QStringLiteral("merge.pdf"));
        merge = rig.ok ? bestOf(2, [&] { return rig.mergeToFile(file, records); }) : -1;
        if (rig.mergeToFile(one, 1) < 0)
            merge = -1;
    }
    const QString queue = qEnvironmentVariable("TAVELLE_CUPS_PRINTER");
    double raw = merge < 0 ? -1 : 0;
    double best = 0;
    {
        platform::CupsPrintBackend backend;
        MergeRig rig(backend, records, endJobWithPage);
        if (!rig.ok) {
            state.SkipWithError("the label or its CSV source cannot be set up");
            return;
        }
        const auto floorRun = [&] {
            if (raw < 0)
                return;
            const double s = rawJobs(one, records, queue);
            raw = s < 0 ? -1 : raw == 0 ? s : std::min(raw, s);
        };
        int turn = 0;
        for (auto _ : state) {
            // The floor and the run take turns, each going first every other time.
            if (turn % 2 == 0)
                floorRun();
            if (!waitUntilIdle()) {
                state.SkipWithError("the scheduler stays busy with earlier jobs");
                return;
            }
            QElapsedTimer timer;
            timer.start();
            CDataView& v = rig.freshView();
            RecordNavigator navigator(theDatabaseLink, v);
            if (!navigator.PrintAll()) {
                state.SkipWithError("Print All failed");
                return;
            }
            thePrinter.EndJob();
            const double s = timer.nsecsElapsed() / 1e9;
            best = best == 0 ? s : std::min(best, s);
            if (turn++ % 2 == 1)
                floorRun();
        }
    }
    state.counters["run_s"] = best;
    state.counters["pdf_merge_s"] = merge;
    state.counters["raw_jobs_s"] = raw;
    state.counters["ratio_to_pdf_merge"] = merge > 0 ? best / merge : 0;
    state.counters["ratio_to_raw_jobs"] = raw > 0 ? best / raw : 0;
}
// 1: "End Print Job Each Page" on; 0: off. The best of two runs, as the anchors.
BENCHMARK(BM_PrintAllToCups)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_MergeByCommandLine(benchmark::State& state)
{
    if (!haveScheduler(state))
        return;
    constexpr int records = 1000;
    const bool endJobWithPage = state.range(0) != 0;
    platform::PdfPrintBackend backend;
    MergeRig rig(backend, records, endJobWithPage);
    const QString label = rig.dir.filePath(QStringLiteral("merge.lab"));
    if (!rig.ok || !rig.document.DoSave(label)) {
        state.SkipWithError("the label or its CSV source cannot be set up");
        return;
    }
    QTemporaryDir home;
    const QProcessEnvironment env = programEnvironment(home);
    const QString config =
        env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Brennock");
    QDir().mkpath(config);
    QFile preferences(config + QStringLiteral("/Tavelle.conf"));
    if (!preferences.open(QIODevice::WriteOnly) ||
        preferences.write("[GeneralPreferences]\nEndJobWithPage=" +
                          QByteArray(endJobWithPage ? "1" : "0") + '\n') < 0) {
        state.SkipWithError("the program's preferences cannot be written");
        return;
    }
    preferences.close();
    const QStringList args = {QStringLiteral("/pt"), label, testQueue()};
    double best = 0;
    qsizetype before = 0;
    for (auto _ : state) {
        if (!waitUntilIdle()) {
            state.SkipWithError("the scheduler stays busy with earlier jobs");
            return;
        }
        before = capturedJobs().size();
        const double s = runSeconds(QStringLiteral(TAVELLE_PROGRAM), args, env);
        if (s < 0) {
            state.SkipWithError("tavelle /pt failed");
            return;
        }
        best = best == 0 ? s : std::min(best, s);
    }
    // What the queue received of the last run, to show that it was the whole merge: the
    // pages of its one job, or its jobs of a page each.
    int pages = -1;
    if (waitUntilIdle()) {
        QThread::msleep(500); // the capturing backend's last file
        const QFileInfoList jobs = capturedJobs();
        if (endJobWithPage)
            pages = int(jobs.size() - before);
        else if (!jobs.isEmpty())
            pages = testing_support::pdfInfo(jobs.first().filePath()).pages;
    }
    const QString raw = rig.dir.filePath(QStringLiteral("raw.pdf"));
    const double anchor =
        bestOf(3, [&] { return rawMergeSeconds(raw, records, rig.font, humanReadableFont()); });
    state.counters["run_s"] = best;
    state.counters["raw_s"] = anchor;
    state.counters["ratio_to_raw"] = anchor > 0 ? best / anchor : 0;
    state.counters["pages_received"] = pages;
}
// 0: "End Print Job Each Page" off (one job); 1: on, the default (a job a label).
BENCHMARK(BM_MergeByCommandLine)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A PDF printer of a name of its own (so that a run without a window may print on it) that
// writes every job to one file and notes when the first job was handed to it.
class FirstJobPdfBackend : public platform::PdfPrintBackend
{
public:
    explicit FirstJobPdfBackend(QString file)
        : platform::PdfPrintBackend(QStringLiteral("Bench PDF")), m_file(std::move(file))
    {
    }
    std::unique_ptr<platform::PrintJob> startDoc(const platform::DeviceSettings& settings,
                                                 const platform::DocInfo& doc) override
    {
        if (firstJobNs < 0 && clock.isValid()) {
            firstJobNs = clock.nsecsElapsed();
            // What follows the first job is BM_MergeToPdf's: the run stops here.
            thePrintAbortFlag = 1;
        }
        platform::DocInfo toFile = doc;
        toFile.outputFile = m_file;
        toFile.jobPerPage = false;
        return platform::PdfPrintBackend::startDoc(settings, toFile);
    }
    QElapsedTimer clock;
    qint64 firstJobNs = -1;

private:
    QString m_file;
};

void BM_FirstJobAfterRead(benchmark::State& state)
{
    const int records = int(state.range(0));
    QTemporaryDir out;
    FirstJobPdfBackend backend(out.filePath(QStringLiteral("first.pdf")));
    MergeRig rig(backend, records, true);
    const QString label = rig.dir.filePath(QStringLiteral("merge.lab"));
    if (!rig.ok || !rig.document.DoSave(label)) {
        state.SkipWithError("the label or its CSV source cannot be set up");
        return;
    }
    double firstJob = 0;
    double read = 0;
    for (auto _ : state) {
        // The read alone: the label opened and its records read, as the run begins.
        {
            CSignData document;
            QElapsedTimer timer;
            timer.start();
            if (!document.OnOpenDocument(label) || theDatabaseLink.Requery() != records) {
                state.SkipWithError("the saved label or its records cannot be read");
                return;
            }
            const double s = timer.nsecsElapsed() / 1e9;
            read = read == 0 ? s : std::min(read, s);
        }
        CSignData document;
        backend.firstJobNs = -1;
        backend.clock.start();
        PrintLabelFile(label, QStringLiteral("Bench PDF"), document);
        thePrintAbortFlag = 0;
        thePrinter.EndJob();
        if (backend.firstJobNs < 0) {
            state.SkipWithError("the run handed no job to the printer");
            return;
        }
        const double s = backend.firstJobNs / 1e9;
        firstJob = firstJob == 0 ? s : std::min(firstJob, s);
    }
    state.counters["first_job_s"] = firstJob;
    state.counters["read_s"] = read;
    state.counters["after_read_s"] = firstJob - read;
}
BENCHMARK(BM_FirstJobAfterRead)
    ->Arg(100000)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The label of BM_CheckBeforeRun in place of the rig's: three texts (kind 0), or two texts and
// a Code 128 and a QR Code (1) or an EAN-13 (Gtin) and a Data Matrix (2).
bool checkBenchLabel(int kind)
{
    const bool symbols = kind != 0;
    theElementList.DeleteAll();
    addMergeText("ID", kIdAt);
    if (!symbols)
        addMergeText("Code", kBarsAt);
    addMergeText("Name", kNameAt);
    if (symbols) {
        const auto addSymbol = [](const char* className, const char* field, QPoint at) {
            CElement* e = theElementList.CreateElement(className);
            if (!e)
                return false;
            e->Name = QString::fromLatin1(field) + QStringLiteral("Symbol");
            e->DataSource = SourceDatabase;
            e->SourceName = QString::fromLatin1(field);
            e->PlaceAt(nullptr, at.x(), at.y());
            return true;
        };
        const bool added = kind == 1 ? addSymbol("CCode128Auto", "Code", kBarsAt) &&
                                           addSymbol("CQRCode", "Name", QPoint(700, 30))
                                     : addSymbol("CEan13", "Gtin", kBarsAt) &&
                                           addSymbol("CDataMatrix", "Name", QPoint(700, 30));
        if (!added)
            return false;
    }
    theDataNodeMap.Rebuild();
    return true;
}

void BM_CheckBeforeRun(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const int records = int(state.range(1));
    platform::PdfPrintBackend backend;
    MergeRig rig(backend, records, true, kind == 2);
    if (!rig.ok || !checkBenchLabel(kind)) {
        state.SkipWithError("the label or its CSV source cannot be set up");
        return;
    }
    const PrintRunContext context{thePrinter, theDatabaseLink, theElementList, theVariableList,
                                  theDataNodeMap};
    PrintRunRequest request;
    request.CopiesFromRecord = true;
    const QString file = rig.dir.filePath(QStringLiteral("run.pdf"));
    double check = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QString refused = CheckRunRecords(context, request);
        const double s = timer.nsecsElapsed() / 1e9;
        if (!refused.isEmpty()) {
            state.SkipWithError(qPrintable(refused));
            return;
        }
        check = check == 0 ? s : std::min(check, s);
    }
    const double run = rig.mergeToFile(file, records);
    if (run < 0) {
        state.SkipWithError("printing failed");
        return;
    }
    state.counters["check_s"] = check;
    state.counters["run_s"] = run;
    state.counters["check_share_pct"] = run > 0 ? 100 * check / run : 0;
}
BENCHMARK(BM_CheckBeforeRun)
    ->Args({0, 100000})
    ->Args({1, 100000})
    ->Args({2, 100000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
