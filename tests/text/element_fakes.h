#pragma once

// Stand-ins for the services the symbol and arc text elements ask.
#include "model/printer_service.h"

// A printer at a label position and a resolution (0: no printer known).
class FakeLabelPrinter : public PrinterService
{
public:
    int position = 0;
    int dpiX = 0, dpiY = 0;
    int LabelPosition() const override { return position; }
    int PixelsPerInchX() const override { return dpiX; }
    int PixelsPerInchY() const override { return dpiY; }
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
