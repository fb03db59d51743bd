// EAN/UPC and MS 7 data from outside bytes: the first byte picks the element
// class (and an add-on of 0, 2 or 5 digits), the rest is its data in the
// code page. Encode, the pattern and the whole build run; nothing may crash,
// and a valid symbol has its fixed number of modules.
#include "barcode/barcode_classes.h"
#include "barcode/ean_upc.h"
#include "barcode/ms7.h"
#include "model/element_list.h"
#include "platform/codepage.h"

#include <QGuiApplication>

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    RegisterBarcodeElementClasses();
    return 0;
}

namespace {

struct Kind
{
    const char* className;
    int modules; // of the main symbol
};

const Kind kKinds[] = {{"CEan13", 95}, {"CEan8", 67},     {"CUpcA", 95},
                       {"CUpcE", 51},  {"CUpcESys1", 51}, {"CMS7", 67}};
constexpr size_t kCount = sizeof(kKinds) / sizeof(kKinds[0]);

int modules(const QByteArray& pattern)
{
    int n = 0;
    for (char c : pattern)
        n += (c & 3) + 1;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const Kind& kind = kKinds[data[0] % kCount];
    const int addOn = (data[0] / kCount) % 3 == 0 ? 0 : (data[0] / kCount) % 3 == 1 ? 2 : 5;
    std::unique_ptr<CElement> element = ElementFactory::create(kind.className);
    auto* b = dynamic_cast<CBarcode*>(element.get());
    if (!b)
        std::abort();
    b->SetAddOnDigits(addOn);
    b->Data = platform::CodePage::decode(
        QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    if (b->Encode()) {
        if (!ean_upc::AllDigits(b->EncodedText))
            std::abort();
        b->BuildPattern();
        if (modules(b->Pattern) != kind.modules)
            std::abort();
    }
    b->Rebuild();
    if (b->IsPlaceholder() && b->AddOn && !b->AddOn->Digits.isEmpty())
        std::abort();
    return 0;
}
