#pragma once

// Shared by the printer suites: a stock, a probe element that records where
// and into which job it was drawn, and the wiring of a CPrinter to a paper,
// an element list and page labels of the test's own.

#include "model/element.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "platform/message_box.h"
#include "printing/abort_dlg.h"
#include "printing/page_labels.h"
#include "printing/paper.h"
#include "printing/print_setup_dlg.h"
#include "printing/printer.h"
#include "support/message_capture.h"
#include "support/paper_stocks.h"
#include "support/print_to.h"
#include "support/test_support.h"
#include "support/wired_printer.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

// Where a probe was drawn.
struct ProbeHit
{
    int job = 0;
    int position = 0;
    QPointF deviceOrigin; // logical (0, 0) in device units
    bool onPaper = false;
    bool dialogShown = false;
};

// An element that draws a filled 10 x 5 mm rectangle at the label's corner and
// records each drawing.
class CProbe : public CElement
{
public:
    static inline std::vector<ProbeHit> hits;
    static inline CPrinter* printer = nullptr;
    // Called after each drawing with the number of drawings so far.
    static inline std::function<void(int)> onDraw;

    QByteArray className() const override { return QByteArrayLiteral("CProbe"); }
    void Draw(QPainter& dc, const platform::Rect&) override
    {
        ProbeHit hit;
        hit.job = printer ? printer->JobId() : 0;
        hit.position = printer ? printer->LabelPosition() : 0;
        hit.deviceOrigin = dc.transform().map(QPointF(0, 0));
        hit.onPaper = IsPrinterDC(dc);
        hit.dialogShown = printer && printer->AbortDialog() && printer->AbortDialog()->IsShown();
        hits.push_back(hit);
        dc.fillRect(QRect(0, 0, 100, 50), Qt::black);
        if (onDraw)
            onDraw(int(hits.size()));
    }
};

// A printer wired to a paper, an element list holding one probe and page
// labels of the test's own. Messages are captured, never shown.
class PrinterFixture : public ::testing::Test
{
protected:
    // The printer's own dialogs (set-up, print to file, abort), as the programs install them.
    static void SetUpTestSuite()
    {
        platform::InstallMessageBox();
        InstallPrinterDialogs();
    }

    void wire(platform::PrintBackend* backend)
    {
        WirePrinter(printer, backend, paper, elements, pageLabels);
        printer.SetPreferenceSource([this] { return prefs; });
        CProbe::hits.clear();
        CProbe::printer = &printer;
        CProbe::onDraw = nullptr;
        elements.Append(std::make_unique<CProbe>());
        thePrintAbortFlag = 0;
    }

    void useStock(const tagPAPERINFO& stock)
    {
        ASSERT_TRUE(paper.AddStock(stock));
        ASSERT_TRUE(paper.SelectStock(stock.Name));
    }

    std::vector<int> positionsOfJob(int job) const
    {
        std::vector<int> out;
        for (const ProbeHit& h : CProbe::hits)
            if (h.job == job)
                out.push_back(h.position);
        return out;
    }

    void TearDown() override
    {
        CProbe::printer = nullptr;
        CProbe::onDraw = nullptr;
        CProbe::hits.clear();
        thePrintAbortFlag = 0;
    }

    MessageCapture messages;
    PrinterPreferences prefs;
    CPaper paper;
    CPrinter printer;
    CElementList elements;
    CPageLabels pageLabels;
    const PrintDocument doc{QStringLiteral("Shelf label"), QString()};
};

inline std::vector<int> range(int from, int to)
{
    std::vector<int> out;
    for (int i = from; i <= to; ++i)
        out.push_back(i);
    return out;
}

inline QByteArray printerFixture(const QString& name)
{
    QFile f(QStringLiteral(TAVELLE_FIXTURES "/printer/") + name);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name.toStdString();
        return {};
    }
    return f.readAll();
}
