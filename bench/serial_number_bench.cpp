// The cost of taking serial numbers: 1,000 data sets of a label whose text
// shows an incrementing number, printed through the data-entry pane to a PDF
// file, once with a fixed start (nothing taken) and once with a serial-number
// start, where every data set first takes its number from the store file
// under its lock and writes the next one (synced to disk) before the label is
// output. Three shapes: one data set per Print, each Print on its own (1,000
// takes, the worst case); one data set per Print inside one batch, as the
// record navigator's Print All prints its records (one take); one Serialised
// Batch of 1,000 (one take). Reports data sets per second and the ratio
// taken / not taken.
#include "bench/bench_printer.h"
#include "document/data_view.h"
#include "document/open_label.h"
#include "document/sign_data.h"
#include "model/data_node.h"
#include "model/element_list.h"
#include "platform/messages.h"
#include "platform/pdf_print_backend.h"
#include "printing/paper.h"
#include "printing/print_dialog.h"
#include "printing/printer.h"
#include "tests/support/paper_stocks.h"
#include "text/text.h"
#include "variables/inc_number.h"
#include "variables/serial_num_store.h"
#include "variables/variable.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kDataSets = 1000;

// Seconds for kDataSets data sets in Prints of batch data sets each, all in
// one batch when outer; the best of three.
double printSeconds(const QString& file, int batch, bool outer, bool* ok)
{
    CSignData document;
    QWidget host;
    host.resize(400, 600);
    double best = 0;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        CDataView view(&document, &host);
        view.setGeometry(0, 0, 400, 600);
        view.OnInitialUpdate();
        if (outer)
            theVariableList.BeginBatch(kDataSets);
        for (int done = 0; done < kDataSets; done += batch)
            if (!view.PrintDataSets(batch, 1, DestinationToFile, file, 0)) {
                *ok = false;
                return 0;
            }
        if (outer)
            theVariableList.EndBatch();
        thePrinter.EndJob();
        const double s = timer.nsecsElapsed() / 1e9;
        best = round == 0 ? s : std::min(best, s);
    }
    return best;
}

void BM_SerialNumbersTaken(benchmark::State& state)
{
    const int batch = int(state.range(0));
    const bool outer = state.range(1) != 0;
    ConsoleSink sink;
    platform::setMessageSink(&sink);
    InitialiseLabelModel();
    RegisterIncNumberClass();
    platform::PdfPrintBackend backend;
    struct Restore
    {
        ~Restore()
        {
            theElementList.DeleteAll();
            theVariableList.DeleteAll();
            theDataNodeMap.RemoveAll();
            theSerialNumStore.RemoveAll();
            theSerialNumStore.SetFilePath(QString());
            thePrinter.SetBackend(nullptr);
            platform::setMessageSink(nullptr);
        }
    } restore;
    thePrinter.SetBackend(&backend);
    thePrinter.ResetPrinter();
    ConnectPrinter();
    thePaper.SetStockFiles({QString(), QString(), QString()});
    thePaper.AddStock(sheet3x8());
    thePaper.SelectStock(QStringLiteral("3x8"));

    QTemporaryDir dir;
    theSerialNumStore.SetFilePath(dir.filePath(QStringLiteral("Tavelle.sns")));
    auto text = std::make_unique<CText>();
    text->Name = QStringLiteral("Number");
    text->DataSource = SourceIncrementingNumber;
    text->SourceName = QStringLiteral("Serial");
    text->MaxLines = 1;
    text->Origin = QPoint(40, 40);
    text->FormatRect = platform::Rect(40, 40, 640, 130);
    theElementList.Append(std::move(text));
    auto number = std::make_unique<CIncNumber>();
    number->Name = QStringLiteral("Serial");
    number->StartValue = QStringLiteral("000001");
    CIncNumber* serial = number.get();
    theVariableList.Add(std::move(number));
    theDataNodeMap.Rebuild();

    const QString file = dir.filePath(QStringLiteral("labels.pdf"));
    bool ok = true;
    double plain = 0, taken = 0;
    for (auto _ : state) {
        serial->StartSource = CIncNumber::sourceFixed;
        plain = printSeconds(file, batch, outer, &ok);
        theSerialNumStore.SetAt(QStringLiteral("Batch"), QStringLiteral("000001"));
        serial->StartSource = CIncNumber::sourceSerialNumber;
        serial->StartName = QStringLiteral("Batch");
        taken = printSeconds(file, batch, outer, &ok);
    }
    if (!ok || plain <= 0 || taken <= 0) {
        state.SkipWithError("printing failed");
        return;
    }
    state.counters["sets_per_second_fixed"] = kDataSets / plain;
    state.counters["sets_per_second_serial"] = kDataSets / taken;
    state.counters["ratio_serial_to_fixed"] = taken / plain;
    std::fprintf(stderr,
                 "%d data sets in Prints of %d%s: fixed start %.3f s, serial number %.3f s, "
                 "ratio %.2f\n",
                 kDataSets, batch, outer ? " in one batch" : "", plain, taken, taken / plain);
}
BENCHMARK(BM_SerialNumbersTaken)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({kDataSets, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
