// The two-dimensional symbols: 1,000 elements of each kind rebuilt at
// 300 dpi (generator, bit rows, bitmap), against libzint's own encode and
// raster of the same data at the same module size, in one run.
#include "barcode/matrix/matrix_classes.h"
#include "barcode/matrix/matrix_symbol.h"
#include "model/element_list.h"
#include "model/printer_service.h"
#include "platform/codepage.h"

#include <benchmark/benchmark.h>
#include <zint.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kElements = 1000;

class BenchPrinter : public PrinterService
{
public:
    bool EnsureDC() override { return true; }
    int PixelsPerInchX() const override { return 300; }
    int PixelsPerInchY() const override { return 300; }
};

struct Kind
{
    const char* className;
    int zint;
    bool gs1;
    // libzint's raster scale for the element's module at 300 dpi (a module
    // is two pixels at scale 1): Data Matrix 6 dots, PDF417 4, QR Code 5.
    float scale;
};

const Kind kKinds[] = {
    {"CDataMatrix", BARCODE_DATAMATRIX, false, 3.0f},
    {"CGS1DMatrix", BARCODE_DATAMATRIX, true, 3.0f},
    {"CPDF417", BARCODE_PDF417, false, 2.0f},
    {"CQRCode", BARCODE_QRCODE, false, 2.5f},
};

// The element's data and libzint's form of it for element i.
QString elementData(const Kind& k, int i)
{
    if (k.gs1)
        return QStringLiteral("10LOT%1%121SN%2").arg(i).arg(i * 7919);
    return QStringLiteral("Item %1 / batch %2 / https://example.com/p/%3")
        .arg(i)
        .arg(i % 97)
        .arg(i * 31);
}

QByteArray zintData(const Kind& k, int i)
{
    if (k.gs1)
        return QStringLiteral("[10]LOT%1[21]SN%2").arg(i).arg(i * 7919).toLatin1();
    return platform::CodePage::encode(elementData(k, i));
}

// libzint's encode and raster of every element's data once; false on an error.
bool zintEncodeAndBuffer(const Kind& k, const std::vector<QByteArray>& data, zint_symbol* symbol)
{
    for (const QByteArray& d : data) {
        ZBarcode_Clear(symbol);
        symbol->symbology = k.zint;
        symbol->input_mode = k.gs1 ? GS1_MODE : DATA_MODE;
        symbol->scale = k.scale;
        const int error = ZBarcode_Encode_and_Buffer(
            symbol, reinterpret_cast<const unsigned char*>(d.constData()), int(d.size()), 0);
        if (error >= ZINT_ERROR)
            return false;
        benchmark::DoNotOptimize(symbol->bitmap);
    }
    return true;
}

std::vector<QByteArray> allZintData(const Kind& k)
{
    std::vector<QByteArray> data;
    for (int i = 0; i < kElements; ++i)
        data.push_back(zintData(k, i));
    return data;
}

void BM_Rebuild1000(benchmark::State& state)
{
    BenchPrinter printer;
    services::setPrinter(&printer);
    RegisterMatrixElementClasses();
    const Kind& k = kKinds[state.range(0)];
    state.SetLabel(k.className);
    std::vector<std::unique_ptr<CElement>> elements;
    for (int i = 0; i < kElements; ++i) {
        elements.push_back(ElementFactory::create(k.className));
        static_cast<CMatrixSymbol*>(elements.back().get())->Sample = elementData(k, i);
    }
    for (auto _ : state) {
        for (auto& e : elements) {
            auto* b = static_cast<CMatrixSymbol*>(e.get());
            b->Data = b->Sample;
            b->Rebuild();
            if (b->IsPlaceholder())
                state.SkipWithError("placeholder");
            benchmark::DoNotOptimize(b->Bitmap.Width());
        }
    }
    state.counters["elements_per_second"] = benchmark::Counter(
        double(kElements) * double(state.iterations()), benchmark::Counter::kIsRate);
    services::setPrinter(nullptr);
    // The anchor in the same run: libzint on the same data, best of five;
    // and the rebuild timed the same way.
    const std::vector<QByteArray> data = allZintData(k);
    zint_symbol* symbol = ZBarcode_Create();
    double zint = 0, ours = 0;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        zintEncodeAndBuffer(k, data, symbol);
        const auto t1 = std::chrono::steady_clock::now();
        for (auto& e : elements) {
            auto* b = static_cast<CMatrixSymbol*>(e.get());
            b->Data = b->Sample;
            b->Rebuild();
        }
        const auto t2 = std::chrono::steady_clock::now();
        const double z = std::chrono::duration<double>(t1 - t0).count();
        const double o = std::chrono::duration<double>(t2 - t1).count();
        zint = i == 0 ? z : std::min(zint, z);
        ours = i == 0 ? o : std::min(ours, o);
    }
    ZBarcode_Delete(symbol);
    state.counters["ms_per_1000"] = ours * 1e3;
    state.counters["zint_ms_per_1000"] = zint * 1e3;
    state.counters["ratio_to_zint"] = zint > 0 ? ours / zint : 0;
}

void BM_ZintEncodeAndBuffer1000(benchmark::State& state)
{
    const Kind& k = kKinds[state.range(0)];
    state.SetLabel(k.className);
    const std::vector<QByteArray> data = allZintData(k);
    zint_symbol* symbol = ZBarcode_Create();
    for (auto _ : state) {
        if (!zintEncodeAndBuffer(k, data, symbol))
            state.SkipWithError(symbol->errtxt);
    }
    ZBarcode_Delete(symbol);
    state.counters["elements_per_second"] = benchmark::Counter(
        double(kElements) * double(state.iterations()), benchmark::Counter::kIsRate);
}

constexpr int kKindCount = int(sizeof(kKinds) / sizeof(kKinds[0]));
BENCHMARK(BM_Rebuild1000)->DenseRange(0, kKindCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZintEncodeAndBuffer1000)->DenseRange(0, kKindCount - 1)->Unit(benchmark::kMillisecond);

} // namespace
