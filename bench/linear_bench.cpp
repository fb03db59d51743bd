// Linear barcodes over 10,000 data strings: our Encode and BuildPattern, our
// whole Rebuild (bars in a bitmap at 300 dpi and the human-readable text),
// and libzint's ZBarcode_Encode on the same strings as the peer. Later
// symbologies add their rows to kSymbologies.
#include "barcode/barcode.h"
#include "barcode/barcode_classes.h"
#include "model/element_list.h"
#include "model/printer_service.h"
#include "platform/codepage.h"

#include <benchmark/benchmark.h>
#include <zint.h>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace {

constexpr int kStrings = 10000;

// A printer of 300 dpi.
class BenchPrinter : public PrinterService
{
public:
    bool EnsureDC() override { return true; }
    int PixelsPerInchX() const override { return 300; }
    int PixelsPerInchY() const override { return 300; }
};

struct Symbology
{
    const char* className;
    int zint; // the libzint symbology of the same symbol
    // Symbologies of digits only take strings of this many digits; 0 the
    // mixed strings.
    int digits = 0;
    // Start and stop characters around the digits, none when 0.
    char start = 0;
    char stop = 0;
};

const Symbology kSymbologies[] = {
    {"CCode128Auto", BARCODE_CODE128},
    {"CEan13", BARCODE_EANX, 12},
    {"CEan8", BARCODE_EANX, 7},
    {"CUpcA", BARCODE_UPCA, 11},
    {"CUpcE", BARCODE_UPCE, 6},
    {"CMS7", BARCODE_EANX, 6},
    {"CCode39", BARCODE_CODE39},
    {"CCode93", BARCODE_CODE93},
    {"CInterleaved2of5", BARCODE_C25INTER, 12},
    {"CITF14", BARCODE_ITF14, 13},
    {"CCodabar", BARCODE_CODABAR, 12, 'A', 'D'},
    {"CPlessey", BARCODE_PLESSEY, 12},
    {"CMsi", BARCODE_MSI_PLESSEY, 12},
    {"CTelepen", BARCODE_TELEPEN},
    {"CTelepenNumeric", BARCODE_TELEPEN_NUM, 12},
    {"CPostnet", BARCODE_POSTNET, 11},
    {"CRoyalMail", BARCODE_RM4SCC, 10},
};

// Deterministic mixed data: letters, lower case, runs of digits of several
// lengths and punctuation, 8 to 24 characters.
const std::vector<QString>& dataStrings()
{
    static const std::vector<QString> strings = [] {
        std::vector<QString> out;
        out.reserve(kStrings);
        quint32 seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) & 0x7FFF;
        };
        static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-./ ";
        for (int i = 0; i < kStrings; ++i) {
            QString s;
            const int length = 8 + int(next() % 17);
            while (s.size() < length) {
                if (next() % 3 == 0) {
                    const int digits = 1 + int(next() % 8);
                    for (int d = 0; d < digits; ++d)
                        s += QChar(char('0' + next() % 10));
                } else {
                    s += QChar(kAlphabet[next() % (sizeof(kAlphabet) - 1)]);
                }
            }
            out.push_back(s.left(length));
        }
        return out;
    }();
    return strings;
}

// Deterministic strings of n digits.
const std::vector<QString>& digitStrings(int n)
{
    static std::map<int, std::vector<QString>> cache;
    std::vector<QString>& out = cache[n];
    if (out.empty()) {
        out.reserve(kStrings);
        quint32 seed = 54321;
        for (int i = 0; i < kStrings; ++i) {
            QString s;
            for (int d = 0; d < n; ++d) {
                seed = seed * 1103515245u + 12345u;
                s += QChar(char('0' + ((seed >> 16) & 0x7FFF) % 10));
            }
            out.push_back(s);
        }
    }
    return out;
}

// Deterministic strings of n digits between start and stop.
const std::vector<QString>& framedStrings(int n, char start, char stop)
{
    static std::map<std::tuple<int, char, char>, std::vector<QString>> cache;
    std::vector<QString>& out = cache[{n, start, stop}];
    if (out.empty()) {
        out.reserve(kStrings);
        for (const QString& digits : digitStrings(n))
            out.push_back(QChar(start) + digits + QChar(stop));
    }
    return out;
}

const std::vector<QString>& stringsFor(const Symbology& s)
{
    if (s.start)
        return framedStrings(s.digits, s.start, s.stop);
    return s.digits ? digitStrings(s.digits) : dataStrings();
}

std::unique_ptr<CBarcode> makeElement(const char* className)
{
    std::unique_ptr<CElement> e = ElementFactory::create(className);
    auto* b = dynamic_cast<CBarcode*>(e.get());
    if (!b)
        return nullptr;
    e.release();
    return std::unique_ptr<CBarcode>(b);
}

// The printer service for the elements of one benchmark, taken back when it ends.
class PrinterService
{
public:
    explicit PrinterService(BenchPrinter& printer)
    {
        services::setPrinter(&printer);
        RegisterBarcodeElementClasses();
    }
    ~PrinterService() { services::setPrinter(nullptr); }
    PrinterService(const PrinterService&) = delete;
    PrinterService& operator=(const PrinterService&) = delete;
};

// The strings of the row's symbology per second.
void reportStrings(benchmark::State& state)
{
    state.counters["strings_per_second"] = benchmark::Counter(
        double(kStrings) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Times step on an element of the row's symbology, its data set to each
// string in turn.
template <class Step> void timeElement(benchmark::State& state, Step step)
{
    BenchPrinter printer;
    const PrinterService service(printer);
    const Symbology& s = kSymbologies[state.range(0)];
    std::unique_ptr<CBarcode> b = makeElement(s.className);
    if (!b) {
        state.SkipWithError("no element class");
        return;
    }
    state.SetLabel(s.className);
    const auto& strings = stringsFor(s);
    for (auto _ : state) {
        for (const QString& data : strings) {
            b->Data = data;
            step(*b);
        }
    }
    reportStrings(state);
}

void BM_EncodeAndPattern(benchmark::State& state)
{
    timeElement(state, [](CBarcode& b) {
        if (b.Encode())
            b.BuildPattern();
        benchmark::DoNotOptimize(b.Pattern.data());
    });
}

void BM_Rebuild300Dpi(benchmark::State& state)
{
    timeElement(state, [](CBarcode& b) {
        b.Rebuild();
        benchmark::DoNotOptimize(b.Bitmap.Width());
    });
}

void BM_ZintEncode(benchmark::State& state)
{
    const Symbology& s = kSymbologies[state.range(0)];
    state.SetLabel(s.className);
    std::vector<QByteArray> bytes;
    for (const QString& data : stringsFor(s))
        bytes.push_back(platform::CodePage::encode(data));
    zint_symbol* symbol = ZBarcode_Create();
    for (auto _ : state) {
        for (const QByteArray& data : bytes) {
            ZBarcode_Clear(symbol);
            symbol->symbology = s.zint;
            const int error = ZBarcode_Encode(
                symbol, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
            benchmark::DoNotOptimize(error);
        }
    }
    ZBarcode_Delete(symbol);
    reportStrings(state);
}

constexpr int kRows = int(sizeof(kSymbologies) / sizeof(kSymbologies[0]));
BENCHMARK(BM_EncodeAndPattern)->DenseRange(0, kRows - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rebuild300Dpi)->DenseRange(0, kRows - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZintEncode)->DenseRange(0, kRows - 1)->Unit(benchmark::kMillisecond);

} // namespace
