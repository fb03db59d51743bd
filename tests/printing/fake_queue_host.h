/*
 * Gives the print queue a host whose answers come straight from public fields, so a test can
 * change the label, user or printer between calls and count how often the printer job was ended.
 */
#pragma once

#include "printing/print_queue.h"

// A label, user and printer for the print queue, set field by field.
class FakeQueueHost : public CPrintQueueHost
{
public:
    // The accented letter puts a character outside ASCII into the default path, so tests that keep
    // the default cover that as well.
    QString labelPath = QStringLiteral("/labels/Shelf \u00e9dge.lab");
    bool modified = false;
    QString title = QStringLiteral("Shelf edge");
    QString user = QStringLiteral("Anna");
    QString printer = QStringLiteral("Zebra GX430t");
    QString bin;
    QString stock = QStringLiteral("A4 24 (70 x 37)");
    QList<PrintQueueField> fields;
    int printerJobsEnded = 0;
    bool printerEndResult = true;

    QString LabelPath() const override { return labelPath; }
    bool IsModified() const override { return modified; }
    QString Title() const override { return title; }
    QString UserName() const override { return user; }
    QString PrinterName() const override { return printer; }
    QString BinName() const override { return bin; }
    QString StockName() const override { return stock; }
    QList<PrintQueueField> VariableFields() const override { return fields; }
    bool EndPrinterJob() override
    {
        // Counted before the result is returned, so an end that reports failure counts too.
        ++printerJobsEnded;
        return printerEndResult;
    }
};
