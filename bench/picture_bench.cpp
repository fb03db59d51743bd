// Printing 1,000 labels whose variable picture changes with every label to
// the PDF backend (print to file): five 1000 x 1000 PNG files taken in turn,
// each loaded, sized into the sample's outline and drawn, one print call per
// data set as a data-driven run makes them. Reports labels per second and
// the file's size.
#include "bench/bench_printer.h"
#include "model/image.h"
#include "platform/pdf_print_backend.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kLabels = 1000;
constexpr int kPictures = 5;

tagPAPERINFO sheet2x4()
{
    tagPAPERINFO s;
    s.Category = QStringLiteral("Bench");
    s.Name = QStringLiteral("2x4");
    s.PageWidth = 2100;
    s.PageHeight = 2970;
    s.TopMargin = 100;
    s.LeftMargin = 50;
    s.LabelWidth = 1000;
    s.LabelHeight = 700;
    s.Columns = 2;
    s.HorzPitch = 10000;
    s.Rows = 4;
    s.VertPitch = 7000;
    s.SelectionWidth = 2100;
    s.SelectionHeight = 2970;
    return s;
}

// A photograph-like picture: gradients and a disc in a colour of its own.
void writePicture(const QString& path, int n)
{
    QImage image(1000, 1000, QImage::Format_RGB32);
    for (int y = 0; y < 1000; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 1000; ++x)
            line[x] = qRgb((x * 255 / 999 + 50 * n) & 0xFF, y * 255 / 999, (x + y + 40 * n) & 0xFF);
    }
    QPainter p(&image);
    p.setBrush(QColor::fromHsv(n * 70, 200, 220));
    p.drawEllipse(QPoint(500, 500), 300 - 30 * n, 300 - 30 * n);
    p.end();
    image.save(path);
}

void BM_PrintVariablePicturesToPdf(benchmark::State& state)
{
    PrintRig<platform::PdfPrintBackend> rig;
    rig.UseStock(sheet2x4());
    CPrinter& printer = rig.printer;

    QTemporaryDir dir;
    for (int n = 0; n < kPictures; ++n)
        writePicture(dir.filePath(QStringLiteral("pic%1.png").arg(n)), n);

    // The sample: the first picture in a 60 x 40 mm outline; the data names
    // the others by their title, completed by the folder and extension.
    auto* picture = static_cast<CImage*>(rig.elements.CreateElement("CImage"));
    picture->LoadFile(nullptr, dir.filePath(QStringLiteral("pic0.png")));
    picture->SampleFile = picture->CurrentFile;
    picture->Origin = QPoint(50, 50);
    picture->PictureRect = platform::Rect(50, 50, 650, 450);
    picture->FrameRect = picture->PictureRect;
    picture->DataSource = SourceDatabase;
    picture->SizeConstraint = SizingScale;
    picture->HorzJustify = 1;
    picture->VertJustify = 1;
    picture->Prefix = dir.path() + QLatin1Char('/');
    picture->Suffix = QStringLiteral(".png");
    picture->UpdateBounds(nullptr);

    const QString file = dir.filePath(QStringLiteral("labels.pdf"));
    const PrintDocument doc{QStringLiteral("Bench pictures"), QString()};
    qint64 bytes = 0;
    for (auto _ : state) {
        bool ok = true;
        for (int i = 0; i < kLabels && ok; ++i) {
            picture->SetData(QStringLiteral("pic%1").arg(i % kPictures), SourceDatabase, QString(),
                             1);
            ok = printer.PrintLabels(doc, 1, file);
        }
        if (!ok || !printer.EndJob()) {
            state.SkipWithError("printing failed");
            break;
        }
        bytes = QFileInfo(file).size();
    }
    state.counters["labels_per_second"] = benchmark::Counter(
        double(kLabels) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["file_bytes"] = double(bytes);
}
BENCHMARK(BM_PrintVariablePicturesToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
