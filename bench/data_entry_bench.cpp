// Print All through the data-entry pane: a 10,000-row CSV source and a label
// of three text elements fed from its fields; per record the pane takes the
// record's values (RefreshFromRecord) and prints one data set to the PDF
// backend (PrintDataSets), as the navigator's Print All does. Beside it, in
// the same run, the anchor: the same texts drawn straight into a QPdfWriter
// at the same places on the same pages. Reports labels per second and the
// ratio to the anchor.
#include "bench/bench_printer.h"
#include "bench/silent_dialogs.h"
#include "database/database_dialogs.h"
#include "database/database_link.h"
#include "database/file_readers.h"
#include "document/data_view.h"
#include "document/sign_data.h"
#include "model/data_node.h"
#include "model/element_list.h"
#include "model/log_font.h"
#include "platform/font_catalogue.h"
#include "platform/messages.h"
#include "platform/pdf_print_backend.h"
#include "printing/paper.h"
#include "printing/print_dialog.h"
#include "printing/printer.h"
#include "tests/support/paper_stocks.h"
#include "text/text.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

// Sizes the CSV, the print loop and the anchor alike, so both times cover the same labels. At 24 a
// page the anchor fills 416 pages and puts the last 16 labels on page 417.
constexpr int kRecords = 10000;

// Where the three texts stand on the label, in 0.1 mm.
const QPoint kOrigins[] = {{40, 40}, {40, 140}, {40, 240}};
// In step with kOrigins and with the field numbers of fieldText; the names must match the header
// line that writeCsv writes, since the text elements look their values up by them.
const char* const kFields[] = {"Code", "Name", "Price"};

// Both the CSV and the anchor take their texts from here, so the two runs draw the same strings.
// Record 7 gives "A000007", "Item 7" and "1.75".
QString fieldText(int field, int record)
{
    switch (field) {
    case 0:
        return QStringLiteral("A%1").arg(record, 6, 10, QLatin1Char('0'));
    case 1:
        return QStringLiteral("Item %1").arg(record);
    default:
        return QString::number(record * 0.25, 'f', 2);
    }
}

QString writeCsv(const QString& folder)
{
    const QString path = folder + QStringLiteral("/items.csv");
    QByteArray bytes = "Code,Name,Price\n";
    for (int i = 0; i < kRecords; ++i)
        bytes += fieldText(0, i).toLatin1() + ",\"" + fieldText(1, i).toLatin1() + "\"," +
                 fieldText(2, i).toLatin1() + "\n";
    QFile f(path);
    // A failed open or a short write gives an empty path, which the caller tests before
    // connecting.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

// The anchor: the same texts in the same font at the same places, 24 labels
// a page, at 600 dpi; seconds taken.
double rawPdfSeconds(const QString& file, int n, const QFont& font)
{
    QElapsedTimer timer;
    timer.start();
    QPdfWriter writer(file);
    // With no margins the painter's origin is the corner of the sheet, so the label positions
    // below count from the paper's edge.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(),
                                     QPageLayout::Millimeter));
    writer.setResolution(600);
    QPainter painter(&writer);
    // Dots per 0.1 mm: 600 dots over the 254 tenths of a millimetre in an inch, about 2.36.
    const double scale = 600 / 254.0;
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < n; ++i) {
        // The writer starts with a page open, so a new one is due before labels 24, 48 and so on,
        // but not before label 0.
        if (i > 0 && i % 24 == 0)
            writer.newPage();
        const int slot = i % 24;
        // Slots run across three columns, then down eight rows. Slot 23 is column 2, row 7: 1450
        // and 2550 in 0.1 mm, or dots 3425 and 6024 once rounded.
        const double x = (50 + (slot % 3) * 700) * scale, y = (100 + (slot / 3) * 350) * scale;
        // Replaces the previous label's transform instead of adding to it; the text rectangles and
        // the font's pixel size are then both in 0.1 mm.
        painter.setTransform(QTransform(scale, 0, 0, scale, qRound(x), qRound(y)));
        for (int f = 0; f < 3; ++f)
            painter.drawText(QRect(kOrigins[f], QSize(600, 90)), Qt::AlignLeft | Qt::AlignTop,
                             fieldText(f, i));
    }
    // Ending the painter finishes the PDF, so that work falls within the measured time.
    painter.end();
    return timer.nsecsElapsed() / 1e9;
}

void BM_PrintAllThroughThePane(benchmark::State& state)
{
    ConsoleSink sink;
    platform::setMessageSink(&sink);
    SilentDialogs dialogs;
    database_services::setDialogs(&dialogs);
    InitialiseLabelModel();
    InstallDatabaseServices();
    InstallFileReaders();

    platform::PdfPrintBackend backend;
    // However the benchmark ends, nothing global points at its objects afterwards.
    struct Restore
    {
        // Runs on the early return too. As restore is declared after sink, dialogs and backend, it
        // is destroyed before them, and the globals let go while those objects still exist.
        ~Restore()
        {
            theElementList.DeleteAll();
            theDataNodeMap.RemoveAll();
            theDatabaseLink.Close();
            thePrinter.SetBackend(nullptr);
            database_services::setDialogs(nullptr);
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
    const QString csv = writeCsv(dir.path());
    theDatabaseLink.JetPresent = true;
    theDatabaseLink.SetFileType(DBFILE_TEXT);
    theDatabaseLink.TextHeader = 1;
    theDatabaseLink.LinkType = LINK_DATA_SOURCE;
    // The steps run in order and stop at the first failure. The file has 10,001 lines, so a count
    // of 10,000 also shows that the header was not taken for a record.
    if (csv.isEmpty() || !theDatabaseLink.Connect(csv, true) ||
        !theDatabaseLink.OpenTable(QStringLiteral("items#csv")) ||
        theDatabaseLink.Requery() != kRecords) {
        state.SkipWithError("the CSV source cannot be read");
        return;
    }
    for (int f = 0; f < 3; ++f) {
        auto text = std::make_unique<CText>();
        text->Name = QStringLiteral("T%1").arg(f);
        text->DataSource = SourceDatabase;
        text->SourceName = QString::fromLatin1(kFields[f]);
        text->MaxLines = 1;
        text->Origin = kOrigins[f];
        // The same 600 by 90 box that the anchor passes to drawText; the second text spans 40,140
        // to 640,230.
        text->FormatRect = platform::Rect(kOrigins[f].x(), kOrigins[f].y(), kOrigins[f].x() + 600,
                                          kOrigins[f].y() + 90);
        theElementList.Append(std::move(text));
    }
    // The anchor's font comes from the first text element, which stands for the three because none
    // of them is given a font of its own.
    QFont font = platform::FontCatalogue::font(
        static_cast<CText*>(theElementList.GetAt(0))->BaseFont.lfFaceName);
    // A LOGFONT height may be negative, and Qt refuses a pixel size below 1, hence the absolute
    // value and the floor.
    font.setPixelSize(
        std::max(1, std::abs(static_cast<CText*>(theElementList.GetAt(0))->BaseFont.lfHeight)));
    theDataNodeMap.Rebuild();

    CSignData document;
    QWidget host;
    host.resize(400, 600);
    const QString file = dir.filePath(QStringLiteral("labels.pdf"));
    double best = 0;
    int printed = 0;
    for (auto _ : state) {
        // The time includes building the view and its first update as well as the printing.
        QElapsedTimer timer;
        timer.start();
        CDataView view(&document, &host);
        view.setGeometry(0, 0, 400, 600);
        view.OnInitialUpdate();
        theDatabaseLink.MoveFirst();
        printed = 0;
        for (int r = 0; r < kRecords; ++r) {
            // The record's values must be in the pane before the data set is printed, and the link
            // moves on only afterwards.
            view.RefreshFromRecord();
            if (!view.PrintDataSets(1, 1, DestinationToFile, file, 0))
                break;
            ++printed;
            theDatabaseLink.MoveNext();
        }
        // Called once after the loop, also when a record failed, and before the clock is read, so
        // ending the job counts towards the time.
        thePrinter.EndJob();
        const double s = timer.nsecsElapsed() / 1e9;
        best = best == 0 ? s : std::min(best, s);
        if (printed != kRecords) {
            state.SkipWithError("printing failed");
            break;
        }
    }
    // The fastest of three anchor runs, each writing the same file again.
    double anchor = 0;
    for (int i = 0; i < 3; ++i) {
        const double s = rawPdfSeconds(dir.filePath(QStringLiteral("raw.pdf")), kRecords, font);
        anchor = i == 0 ? s : std::min(anchor, s);
    }
    state.counters["labels_per_second"] = best > 0 ? kRecords / best : 0;
    state.counters["raw_labels_per_second"] = anchor > 0 ? kRecords / anchor : 0;
    // A ratio of times, not of rates: 3 s through the pane against 1.5 s raw gives 2, so higher
    // means a slower pane.
    state.counters["ratio_to_raw"] = anchor > 0 ? best / anchor : 0;
}
// One iteration already prints the full 10,000 records.
BENCHMARK(BM_PrintAllThroughThePane)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
