// Printing 100 sheets of 24 one-box labels to a CUPS queue: with "end job
// with page" on (the default), as 100 jobs, and off, as one job. The anchor,
// in the same run: `lp` handing the one job's PDF to the same queue. Needs the
// private scheduler of scripts/cups-test-server (CUPS_SERVER and
// TAVELLE_CUPS_PRINTER set); without it the benchmarks are skipped. Reports
// the time per run and the ratios between the three, and, for the 100 jobs, the
// scheduler's own floor: the same 100 jobs of a one-sheet PDF made with only
// the two requests a job needs, on one connection. Then `tavelle /pt` of the
// sample label beside `lp` of the PDF it sent, with the number of scheduler
// connections the program opened (counted with strace when it is installed)
// and the program's start alone (`tavelle --help`: loading its libraries and
// nothing more), the floor under any print it makes.
// Each timed run starts when the scheduler has finished the jobs of the run
// before, so that no run pays for another's.
#include "bench/bench_printer.h"
#include "bench/cups_raw_jobs.h"
#include "bench/program_runs.h"
#include "model/box.h"
#include "platform/cups_print_backend.h"
#include "tests/support/paper_stocks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int kSheets = 100;
constexpr int kPerSheet = 24;

// A printer on the test queue with a label of one box.
struct Station : PrintRig<platform::CupsPrintBackend>
{
    explicit Station(bool endJobWithPage)
    {
        PrinterPreferences prefs;
        prefs.EndJobWithPage = endJobWithPage;
        printer.SetPreferenceSource([prefs] { return prefs; });
        ok = printer.SelectPrinterByName(queue()) && printer.EnsureDC();
        UseStock(sheet3x8());
        auto* box = static_cast<CBox*>(elements.CreateElement("CBox"));
        box->SetRect(nullptr, platform::Rect(50, 50, 650, 300));
        box->Thickness = 5;
        box->UpdateBounds(nullptr);
    }

    static QString queue() { return testQueue(); }

    // Seconds for one print run of every sheet; negative on failure.
    double run(const QString& file = QString(), int sheets = kSheets)
    {
        if (file.isEmpty() && !waitUntilIdle())
            return -1;
        QElapsedTimer timer;
        timer.start();
        if (!printer.PrintLabels(doc, sheets * kPerSheet, file) || !printer.EndJob())
            return -1;
        return timer.nsecsElapsed() / 1e9;
    }

    const PrintDocument doc{QStringLiteral("Bench sheets"), QString()};
    bool ok = false;
};

// Best of three: one job of every sheet, and lp of its PDF.
struct Anchors
{
    double oneJob = 0;
    double lp = 0;
};

Anchors measureAnchors(QTemporaryDir& dir)
{
    Anchors a;
    Station one(false);
    const QString pdf = dir.filePath(QStringLiteral("sheets.pdf"));
    for (int i = 0; i < 3; ++i) {
        const double s = one.run();
        a.oneJob = i == 0 ? s : std::min(a.oneJob, s);
    }
    if (one.run(pdf) < 0)
        return a;
    for (int i = 0; i < 3; ++i) {
        if (!waitUntilIdle())
            return a;
        QElapsedTimer timer;
        timer.start();
        QProcess lp;
        lp.start(QStringLiteral("lp"), {QStringLiteral("-d"), Station::queue(), pdf});
        if (!lp.waitForFinished(60000) || lp.exitCode() != 0)
            return a;
        const double s = timer.nsecsElapsed() / 1e9;
        a.lp = i == 0 ? s : std::min(a.lp, s);
    }
    return a;
}

void BM_SheetsAsJobs(benchmark::State& state)
{
    if (!haveScheduler(state))
        return;
    const bool endJobWithPage = state.range(0) != 0;
    Station station(endJobWithPage);
    if (!station.ok) {
        state.SkipWithError("the test queue cannot be selected");
        return;
    }
    double best = 0;
    for (auto _ : state) {
        const double s = station.run();
        if (s < 0) {
            state.SkipWithError("printing failed");
            return;
        }
        best = best == 0 ? s : std::min(best, s);
    }
    QTemporaryDir dir;
    const Anchors a = measureAnchors(dir);
    if (endJobWithPage) {
        const QString sheet = dir.filePath(QStringLiteral("sheet.pdf"));
        double raw = 0;
        if (Station(false).run(sheet, 1) >= 0) {
            for (int i = 0; i < 3; ++i) {
                const double s = rawJobs(sheet, kSheets, Station::queue());
                if (s < 0) {
                    raw = 0;
                    break;
                }
                raw = i == 0 ? s : std::min(raw, s);
            }
        }
        state.counters["raw_jobs_ms"] = raw * 1e3;
        state.counters["ratio_to_raw_jobs"] = raw > 0 ? best / raw : 0;
        state.counters["raw_jobs_to_one_job"] = raw > 0 && a.oneJob > 0 ? raw / a.oneJob : 0;
    }
    state.counters["run_ms"] = best * 1e3;
    state.counters["one_job_ms"] = a.oneJob * 1e3;
    state.counters["lp_ms"] = a.lp * 1e3;
    state.counters["ratio_to_one_job"] = a.oneJob > 0 ? best / a.oneJob : 0;
    state.counters["ratio_to_lp"] = a.lp > 0 ? best / a.lp : 0;
}
// 1: "end job with page" on, one job per sheet; 0: one job for the run.
BENCHMARK(BM_SheetsAsJobs)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The newest job the capturing queue kept.
QString newestCapturedPdf()
{
    const QFileInfoList jobs = capturedJobs();
    return jobs.isEmpty() ? QString() : jobs.first().filePath();
}

// Connections to the scheduler's socket one run of the program opens; -1
// when they cannot be counted.
int schedulerConnections(const QStringList& args, const QProcessEnvironment& env)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        return -1;
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("connect.log"));
    QStringList traced = {QStringLiteral("-f"),
                          QStringLiteral("-e"),
                          QStringLiteral("trace=connect"),
                          QStringLiteral("-o"),
                          log,
                          QStringLiteral(TAVELLE_PROGRAM)};
    traced += args;
    if (runSeconds(strace, traced, env) < 0)
        return -1;
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray socket = qgetenv("CUPS_SERVER");
    int n = 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.contains(socket))
            ++n;
    return n;
}

// Each side is the best of as many runs: the program and lp alike.
constexpr int kRuns = 10;

void BM_CommandLinePrint(benchmark::State& state)
{
    if (!haveScheduler(state))
        return;
    QTemporaryDir home;
    const QProcessEnvironment env = programEnvironment(home);
    const QStringList args = {QStringLiteral("/pt"),
                              QStringLiteral(TAVELLE_RESOURCES "/Sample.lab"), Station::queue()};
    double best = 0;
    for (auto _ : state) {
        if (!waitUntilIdle()) {
            state.SkipWithError("the scheduler stays busy with earlier jobs");
            return;
        }
        const double s = runSeconds(QStringLiteral(TAVELLE_PROGRAM), args, env);
        if (s < 0) {
            state.SkipWithError("tavelle /pt failed");
            return;
        }
        best = best == 0 ? s : std::min(best, s);
    }
    QThread::msleep(500);
    const QString pdf = newestCapturedPdf();
    double lp = 0;
    for (int i = 0; i < kRuns && !pdf.isEmpty() && waitUntilIdle(); ++i) {
        const double s =
            runSeconds(QStringLiteral("lp"), {QStringLiteral("-d"), Station::queue(), pdf}, env);
        lp = i == 0 ? s : std::min(lp, s);
    }
    double start = 0;
    for (int i = 0; i < 5; ++i) {
        const double s =
            runSeconds(QStringLiteral(TAVELLE_PROGRAM), {QStringLiteral("--help")}, env);
        start = i == 0 ? s : std::min(start, s);
    }
    state.counters["run_ms"] = best * 1e3;
    state.counters["lp_ms"] = lp * 1e3;
    state.counters["ratio_to_lp"] = lp > 0 ? best / lp : 0;
    state.counters["start_ms"] = start * 1e3;
    state.counters["start_to_lp"] = lp > 0 && start > 0 ? start / lp : 0;
    state.counters["scheduler_connections"] = schedulerConnections(args, env);
}
BENCHMARK(BM_CommandLinePrint)->Iterations(kRuns)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
