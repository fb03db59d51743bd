// The job side of the printer object: starting and ending jobs, the print
// loop that places labels on the sheet, and the abort dialog.
#include "printing/printer.h"

#include "model/element.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "platform/messages.h"
#include "printing/page_labels.h"
#include "printing/paper.h"
#include "printing/print_dialogs.h"
#include "printing/print_log.h"
#include "printing/print_queue.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace {

constexpr int kOnPort = 63057;         // "on %1"
constexpr int kToFile = 63058;         // "to %1"
constexpr int kJobCannotStart = 63360; // "The print job cannot start. ..."
constexpr int kJobFailed = 63361;      // "Printing on %1 did not complete. ..."

// Events are let through at most this often (ms): often enough for the
// abort dialog, rarely enough to cost nothing on long runs.
constexpr int kPumpInterval = 10;

QString messageText(int id, const QStringList& args)
{
    return platform::FormatString(platform::StringTable::text(id), args).trimmed();
}

} // namespace

// The running job as the page labels see it right after a page began.
class CPrinter::PageJob : public PageLabelJob
{
public:
    explicit PageJob(CPrinter& printer) : m_printer(printer) {}

    QString LabelPath() const override { return m_printer.m_document.LabelPath; }
    QString UserName() const override { return m_printer.UserName(); }
    QPainter& Painter() override
    {
        QPainter& painter = *m_printer.m_pagePainter;
        painter.setTransform(m_printer.m_job->metrics().tenthMmToDevice());
        return painter;
    }
    platform::Rect PrintableRect() const override { return m_printer.m_printableRect; }
    bool NewPage() override { return m_printer.endPage() && m_printer.beginPage(); }

private:
    CPrinter& m_printer;
};

bool CPrinter::StartJob(const PrintDocument& document, int copies, const QString& requestedFile)
{
    if (m_jobOpen || m_pumping)
        return false;
    copies = std::max(1, copies);
    if (!EnsureDC())
        return false;
    // The built-in PDF printer prints to a file: the one asked for now when
    // the caller named none.
    QString outputFile = requestedFile;
    if (outputFile.isEmpty() && IsBuiltInPdf() && !AskOutputFileName(outputFile))
        return false;
    // A driver that makes copies repeats a one-label sheet itself.
    m_devMode->dmCopies =
        qint16(m_driverCopies && LabelsPerSheet() == 1 ? std::min(copies, 32767) : 1);
    const platform::DeviceSettings settings = m_devMode->ToSettings();
    dropDC();
    m_printToFile = !outputFile.isEmpty();
    thePrintAbortFlag = 0;

    platform::PrintBackend& backend = device();
    std::unique_ptr<platform::PrintJob> job =
        backend.startDoc(settings, platform::DocInfo{document.Title, outputFile});
    if (!job) {
        platform::ShowMessageText(messageText(kJobCannotStart, {backend.lastError().message}),
                                  platform::MB_OK);
        return false;
    }
    // The job's own measurements are the device context from now on.
    m_metrics = job->metrics();
    m_pixelsPerInchX = m_metrics->dpiX;
    m_pixelsPerInchY = m_metrics->dpiY;
    m_printableRect = m_metrics->printableArea;

    m_job = std::move(job);
    m_document = document;
    m_outputFile = outputFile;
    createAbortDialog(document, outputFile);
    m_jobId = m_job->jobId();
    m_copyBase = 0;
    m_labelPosition = 0;
    m_copies = copies;
    m_jobOpen = true;
    m_pagesEnded = 0;
    m_jobFailed = false;
    m_failure.clear();
    if (m_log)
        m_log->BeginJob(UserName(), document.Title, copies,
                        m_printToFile ? DestinationFile : DestinationPrinter, m_deviceName);
    return true;
}

bool CPrinter::PrintLabels(const PrintDocument& document, int copies, const QString& outputFile,
                           int skip)
{
    m_labelsOutput = 0;
    if (m_pumping)
        return false;
    copies = std::max(1, copies);
    if (m_log)
        m_log->BeginPrintCall();
    const auto fail = [this] {
        showAbortDialog(false);
        if (m_log)
            m_log->CancelPrintCall();
        return false;
    };

    m_pageEnded = false;
    if (!m_jobOpen) {
        if (!StartJob(document, copies, outputFile))
            return fail();
    } else if (m_jobFailed) {
        // A page of this job was lost: nothing more goes into it.
        return fail();
    } else {
        m_copies = copies;
    }
    showAbortDialog(true);
    m_sincePump.invalidate();

    const int perSheet = LabelsPerSheet();
    // Skipping a whole sheet or more would put labels off the sheet.
    skip = std::clamp(skip, 0, perSheet - 1);
    bool firstPage = true;
    for (int i = 0;; ++i) {
        if (!EnsureDC())
            return fail();
        const bool driverCopies = m_driverCopies && perSheet == 1;
        if (i >= (driverCopies ? 1 : copies)) {
            if (m_log)
                m_log->CountPrint();
            showAbortDialog(false);
            return true;
        }
        m_pageEnded = false;
        // The previous label's page ended the job: the next one starts anew.
        if (!m_jobOpen && !StartJob(document, copies, outputFile))
            return fail();

        if (m_labelPosition % perSheet == 0) {
            if (!beginPage())
                return fail();
            PageJob pageJob(*this);
            if (m_pageLabels && !m_pageLabels->DrawPageLabels(pageJob))
                return fail();
            if (firstPage)
                m_labelPosition += skip;
            firstPage = false;
        }

        SetLabelOrigin();
        const QPoint origin = GetLabelOrigin();
        // Margins from a file may put the origin anywhere: 64 bits, clamped.
        const auto clamped = [](qint64 v) {
            return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(),
                                          std::numeric_limits<int>::max()));
        };
        const platform::Rect clip(clamped(-qint64(origin.x())), clamped(-qint64(origin.y())),
                                  clamped(qint64(m_printableRect.width()) - origin.x()),
                                  clamped(qint64(m_printableRect.height()) - origin.y()));
        if (m_elements) {
            m_pagePainter->save();
            m_elements->DrawAll(*m_pagePainter, clip);
            m_pagePainter->restore();
        }

        if (!EnsureDC())
            return fail();
        m_labelPosition += driverCopies ? copies : 1;
        m_labelsOutput += driverCopies ? copies : 1;
        if (m_labelPosition % perSheet == 0) {
            if (!endPage())
                return fail();
            ++m_pagesEnded;
            m_pageEnded = true;
        }
        if (!pumpEvents() || thePrintAbortFlag)
            return fail();
        if (!CheckEndJob())
            return fail();
    }
}

void CPrinter::SetLabelOrigin()
{
    if (!m_job || !m_pagePainter)
        return;
    EnsureDC();
    const QPoint origin = GetLabelOrigin();
    // 0.1 mm a unit, y downward, logical (0, 0) at the label's top-left
    // corner placed on a whole device unit.
    const QTransform scale = m_job->metrics().tenthMmToDevice();
    const QPointF device = scale.map(QPointF(origin));
    m_pagePainter->setTransform(
        QTransform(scale.m11(), 0, 0, scale.m22(), qRound(device.x()), qRound(device.y())));
}

bool CPrinter::EndJob()
{
    if (m_pumping)
        return false;
    if (!m_jobOpen) {
        if (m_queue && m_queue->JobOpen())
            return m_queue->EndJob();
        return true;
    }
    return finishJob();
}

bool CPrinter::CheckEndJob()
{
    if (m_pumping)
        return false;
    if (!m_pageEnded)
        return true;
    // Pages of a file stay together in the one file.
    const bool endNow = (Preferences().EndJobWithPage && !m_printToFile) || isSpoolingPageJob();
    if (!endNow)
        return true;
    bool ok = true;
    if (m_jobOpen)
        ok = finishJob();
    else if (m_queue && m_queue->JobOpen())
        ok = m_queue->EndJob();
    if (ok)
        m_pageEnded = false;
    return ok;
}

bool CPrinter::IsPagePartial() const
{
    return m_jobOpen && m_labelPosition % LabelsPerSheet() != 0;
}

bool CPrinter::isSpoolingPageJob()
{
    if (LabelsPerSheet() != 1 || m_printToFile ||
        m_portName.contains(QLatin1String("PORTPROMPT:")) ||
        m_portName.contains(QLatin1String("FILE:")) || m_jobId <= 0)
        return false;
    platform::PrintBackend& backend = device();
    if (!backend.printerInfo(m_deviceName))
        return false;
    return backend.jobStatus(m_deviceName, m_jobId).state == platform::JobState::Spooling;
}

bool CPrinter::beginPage()
{
    QPainter* painter = m_job->startPage();
    if (!painter) {
        m_jobFailed = true;
        m_failure = m_job->error().message;
        return false;
    }
    m_pagePainter = painter;
    // Elements treat the page as paper: no design decorations, Do Not Print
    // respected.
    m_printerScope = std::make_unique<PrinterDeviceScope>(painter->device());
    painter->setTransform(m_job->metrics().tenthMmToDevice());
    return true;
}

bool CPrinter::endPage()
{
    m_printerScope.reset();
    m_pagePainter = nullptr;
    if (!m_job->endPage()) {
        m_jobFailed = true;
        m_failure = m_job->error().message;
        return false;
    }
    return true;
}

bool CPrinter::finishJob()
{
    bool failed = m_jobFailed;
    const bool cancelled = thePrintAbortFlag != 0;
    // A page that holds labels ends before the document; a cancelled job's
    // page is discarded with it.
    if (!failed && !cancelled && m_job->isPageOpen() && !endPage())
        failed = true;
    m_printerScope.reset();
    m_pagePainter = nullptr;
    bool printed = false;
    // A failed page or a cancel discards the job: neither is a print.
    if (failed || cancelled) {
        m_job->abortDoc();
    } else {
        printed = m_job->endDoc();
        if (!printed) {
            failed = true;
            m_failure = m_job->error().message;
        }
    }
    if (failed && !cancelled)
        reportJobFailure();
    if (m_log)
        m_log->EndJob(!printed);
    m_abortDialog.reset();
    m_job.reset();
    m_labelPosition = 0;
    m_pagesEnded = 0;
    m_jobOpen = false;
    m_jobFailed = false;
    m_failure.clear();
    return printed;
}

void CPrinter::reportJobFailure()
{
    platform::ShowMessageText(messageText(kJobFailed, {m_deviceName, m_failure}), platform::MB_OK);
}

void CPrinter::createAbortDialog(const PrintDocument& document, const QString& outputFile)
{
    m_abortDialog.reset();
    PrinterDialogs* dialogs = printerDialogs();
    if (!dialogs)
        return;
    m_abortDialog = dialogs->CreateAbortWindow();
    if (!m_abortDialog)
        return;
    m_abortDialog->SetDocumentName(document.Title);
    m_abortDialog->SetPrinterName(m_deviceName);
    m_abortDialog->SetPortLine(
        outputFile.isEmpty()
            ? platform::FormatString(platform::StringTable::text(kOnPort), {m_portName})
            : platform::FormatString(platform::StringTable::text(kToFile),
                                     {QDir::toNativeSeparators(outputFile)}));
}

void CPrinter::showAbortDialog(bool show)
{
    if (!m_abortDialog)
        return;
    m_abortDialog->SetShown(show);
}

bool CPrinter::pumpEvents()
{
    if (thePrintAbortFlag)
        return false;
    if (!QCoreApplication::instance())
        return true;
    if (m_sincePump.isValid() && m_sincePump.elapsed() < kPumpInterval)
        return true;
    m_pumping = true;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_pumping = false;
    m_sincePump.start();
    return !thePrintAbortFlag;
}
