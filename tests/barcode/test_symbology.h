#pragma once

#include "barcode/barcode.h"
#include "model/element_list.h"
#include "model/printer_service.h"

#include <memory>

// A stand-in symbology under the Code 39 row: any data the code page holds
// is valid and gives one fixed pattern of the two-width codes (narrow bar,
// narrow space, wide bar, wide space, narrow bar, narrow space, double-wide
// bar), so the pipeline can be checked without a real encoder.
class CTestSymbology : public CBarcode
{
public:
    static QByteArray FixedPattern() { return QByteArray("\x00\x04\x02\x06\x00\x04\x03", 7); }

    CTestSymbology() { InitSymbology(0, QStringLiteral("TEST"), 0, 1, 0); }
    CTestSymbology(const CTestSymbology&) = default;

    QByteArray className() const override { return QByteArrayLiteral("CCode39"); }

    int Encode() override
    {
        QByteArray bytes;
        if (!GetDataBytes(bytes) || bytes.isEmpty())
            return 0;
        EncodedText = bytes;
        DataWithoutCheck = bytes;
        CheckChars.clear();
        HumanText = Data;
        return 1;
    }
    void BuildPattern() override { Pattern = FixedPattern(); }
};

// Registers the stand-in as "CCode39" (and the barcode base) for a test.
inline std::unique_ptr<ScopedElementClass> registerTestSymbology()
{
    RegisterBarcodeBase();
    return scopedElementClass<CTestSymbology>("CCode39", "CBarcode");
}

// A printer of a chosen resolution; ok false: no printer at all.
class FakeBarcodePrinter : public PrinterService
{
public:
    int dpiX = 300, dpiY = 300;
    bool ok = true;
    int position = 0;
    int orientation = 1;
    QList<int> native;
    bool EnsureDC() override { return ok; }
    int PixelsPerInchX() const override { return ok ? dpiX : 0; }
    int PixelsPerInchY() const override { return ok ? dpiY : 0; }
    int LabelPosition() const override { return position; }
    int Orientation() const override { return orientation; }
    bool IsNativeSymbology(int id) override { return native.contains(id); }
};

// Installs a printer for its lifetime.
class PrinterScope
{
public:
    explicit PrinterScope(PrinterService* p) { services::setPrinter(p); }
    ~PrinterScope() { services::setPrinter(nullptr); }
    PrinterScope(const PrinterScope&) = delete;
    PrinterScope& operator=(const PrinterScope&) = delete;
};
