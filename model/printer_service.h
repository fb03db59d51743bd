#pragma once

#include <QString>

// The printer object.
class PrinterService
{
public:
    virtual ~PrinterService() = default;
    // Orientation of the printer settings: 1 portrait, 2 landscape.
    virtual int Orientation() const { return 1; }
    // Position of the label being printed in the running job (0 for the first).
    virtual int LabelPosition() const { return 0; }
    // Copies of each data set in the running job, and the position at which
    // the current data set's copies began counting.
    virtual int Copies() const { return 1; }
    virtual int CopyBase() const { return 0; }
    // Makes sure the printer's device context exists; false when it cannot
    // be had (no printer).
    virtual bool EnsureDC() { return false; }
    // The device name the printer's settings carry; empty without a printer.
    virtual QString DevModeDeviceName() const { return {}; }
    // Resolution of the device context in dots per inch; 0 while there is none.
    virtual int PixelsPerInchX() const { return 0; }
    virtual int PixelsPerInchY() const { return 0; }
    // Whether the printer's native driver draws barcodes of a symbology.
    virtual bool IsNativeSymbology(int) { return false; }
};

// The one in force; a setter given nullptr restores the default.
namespace services {
PrinterService& printer();
void setPrinter(PrinterService* s);
} // namespace services
