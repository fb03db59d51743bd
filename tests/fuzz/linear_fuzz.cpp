// Linear barcode data from outside bytes: the first byte picks the element
// class, the rest is its data in the code page. Encode, the pattern, the
// whole build and the native record run; nothing may crash or hang, and a
// valid symbol keeps its shape (Code 128: start first, values in range, 6
// elements per symbol character and 7 for the stop; the others: the element
// count their encoded text gives).
#include "barcode/barcode_classes.h"
#include "barcode/codabar.h"
#include "barcode/code128.h"
#include "barcode/code39.h"
#include "barcode/code93.h"
#include "barcode/interleaved2of5.h"
#include "barcode/native_barcode.h"
#include "barcode/plessey.h"
#include "barcode/postal.h"
#include "barcode/telepen.h"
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

const char* const kClasses[] = {
    "CCode128A",        "CCode128B",       "CCode128C", "CCode128Auto", "CEan128",
    "CEan128A",         "CEan128B",        "CEan128C",  "CCode39",      "CCode93",
    "CInterleaved2of5", "CITF14",          "CCodabar",  "CPlessey",     "CMsi",
    "CTelepen",         "CTelepenNumeric", "CPostnet",  "CRoyalMail"};

// The pattern length a valid encoded text gives, for the classes other than
// Code 128.
qsizetype expectedElements(const CBarcode& b)
{
    const qsizetype n = b.EncodedText.size();
    if (dynamic_cast<const CCode39*>(&b))
        return 10 * n;
    if (dynamic_cast<const CCode93*>(&b))
        return 6 * (n + 2) + 1;
    if (dynamic_cast<const CCodabar*>(&b))
        return 8 * n;
    if (dynamic_cast<const CPlessey*>(&b))
        return 8 + 8 * n + 9;
    if (dynamic_cast<const CMsi*>(&b))
        return 2 + 8 * n + 3;
    if (dynamic_cast<const CPostnet*>(&b))
        return 5 * n + 2;
    if (dynamic_cast<const CRoyalMail*>(&b))
        return 4 * n + 2;
    if (dynamic_cast<const CTelepen*>(&b)) {
        // 16 modules a character, wide elements three.
        qsizetype modules = 0;
        for (char c : b.Pattern)
            modules += (c & 2) ? 3 : 1;
        return modules == 16 * n ? b.Pattern.size() : -1;
    }
    if (n % 2 != 0)
        std::abort();
    return 4 + 5 * n + 4;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const char* cls = kClasses[data[0] % (sizeof(kClasses) / sizeof(kClasses[0]))];
    static std::unique_ptr<CElement> elements[sizeof(kClasses) / sizeof(kClasses[0])];
    std::unique_ptr<CElement>& slot = elements[data[0] % (sizeof(kClasses) / sizeof(kClasses[0]))];
    if (!slot)
        slot = ElementFactory::create(cls);
    auto* b = dynamic_cast<CBarcode*>(slot.get());
    if (!b)
        std::abort();
    b->Data = platform::CodePage::decode(
        QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    auto* c128 = dynamic_cast<CCode128*>(b);
    if (!c128) {
        if (b->Encode()) {
            b->BuildPattern();
            if (b->Pattern.size() != expectedElements(*b))
                std::abort();
        }
    } else if (c128->Encode()) {
        const QByteArray& v = c128->SymbolValues;
        if (v.size() < 2 || static_cast<unsigned char>(v[0]) < CCode128::kStartA)
            std::abort();
        for (qsizetype i = 1; i < v.size(); ++i)
            if (static_cast<unsigned char>(v[i]) > 102)
                std::abort();
        b->BuildPattern();
        if (b->Pattern.size() != v.size() * 6 + 7)
            std::abort();
    }
    b->Rebuild();
    (void)MakeNativeBarcode(*b, {});
    return 0;
}
