// The job side of the printer object: starting and ending jobs, the print
// loop that places labels on the sheet, and the abort dialog.
#include "printing/printer.h"

#include "model/element.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/termination.h"
#include "printing/page_labels.h"
#include "printing/paper.h"
#include "printing/print_dialogs.h"
#include "printing/print_log.h"
#include "printing/print_queue.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace {

// Events are let through at most this often (ms): often enough for the
// abort dialog, rarely enough to cost nothing on long runs.
constexpr int kPumpInterval = 10;

QString messageText(int id, const QStringList& args)
{
    return platform::FormatString(platform::StringTable::text(id), args).trimmed();
}

// Puts back, after a label, whatever of the painter's state its elements left changed, with the
// painter's setters. A save and restore per label would hand the whole state to the paint engine
// twice per label, and a PDF engine writes it into the page each time; a setter only marks the
// state for the next drawing. A painter that clips already is saved and restored whole.
class LabelStateKeeper
{
public:
    explicit LabelStateKeeper(QPainter& painter)
        : m_p(painter), m_whole(painter.hasClipping()), m_pen(painter.pen()),
          m_brush(painter.brush()), m_font(painter.font()), m_brushOrigin(painter.brushOrigin()),
          m_background(painter.background()), m_backgroundMode(painter.backgroundMode()),
          m_hints(painter.renderHints()), m_opacity(painter.opacity()),
          m_composition(painter.compositionMode()), m_direction(painter.layoutDirection()),
          m_world(painter.worldTransform()), m_worldEnabled(painter.worldMatrixEnabled()),
          m_window(painter.window()), m_viewport(painter.viewport()),
          m_viewEnabled(painter.viewTransformEnabled())
    {
        if (m_whole)
            m_p.save();
    }
    LabelStateKeeper(const LabelStateKeeper&) = delete;
    LabelStateKeeper& operator=(const LabelStateKeeper&) = delete;

    ~LabelStateKeeper()
    {
        if (m_whole) {
            m_p.restore();
            return;
        }
        if (m_p.hasClipping())
            m_p.setClipping(false);
        if (m_p.pen() != m_pen)
            m_p.setPen(m_pen);
        if (m_p.brush() != m_brush)
            m_p.setBrush(m_brush);
        if (m_p.font() != m_font)
            m_p.setFont(m_font);
        if (m_p.brushOrigin() != m_brushOrigin)
            m_p.setBrushOrigin(m_brushOrigin);
        if (m_p.background() != m_background)
            m_p.setBackground(m_background);
        if (m_p.backgroundMode() != m_backgroundMode)
            m_p.setBackgroundMode(m_backgroundMode);
        if (m_p.renderHints() != m_hints) {
            m_p.setRenderHints(~QPainter::RenderHints(), false);
            m_p.setRenderHints(m_hints, true);
        }
        if (m_p.opacity() != m_opacity)
            m_p.setOpacity(m_opacity);
        if (m_p.compositionMode() != m_composition)
            m_p.setCompositionMode(m_composition);
        if (m_p.layoutDirection() != m_direction)
            m_p.setLayoutDirection(m_direction);
        if (m_p.window() != m_window)
            m_p.setWindow(m_window);
        if (m_p.viewport() != m_viewport)
            m_p.setViewport(m_viewport);
        if (m_p.viewTransformEnabled() != m_viewEnabled)
            m_p.setViewTransformEnabled(m_viewEnabled);
        if (m_p.worldTransform() != m_world)
            m_p.setWorldTransform(m_world);
        if (m_p.worldMatrixEnabled() != m_worldEnabled)
            m_p.setWorldMatrixEnabled(m_worldEnabled);
    }

private:
    QPainter& m_p;
    const bool m_whole;
    const QPen m_pen;
    const QBrush m_brush;
    const QFont m_font;
    const QPointF m_brushOrigin;
    const QBrush m_background;
    const Qt::BGMode m_backgroundMode;
    const QPainter::RenderHints m_hints;
    const qreal m_opacity;
    const QPainter::CompositionMode m_composition;
    const Qt::LayoutDirection m_direction;
    const QTransform m_world;
    const bool m_worldEnabled;
    const QRect m_window;
    const QRect m_viewport;
    const bool m_viewEnabled;
};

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
    // A job that cannot be logged is not printed.
    if (m_log) {
        const QString cannotLog = m_log->CheckBeforeJob();
        if (!cannotLog.isEmpty()) {
            platform::ShowMessageText(cannotLog, platform::MB_OK | platform::MB_ICONERROR);
            return false;
        }
    }
    copies = std::max(1, copies);
    if (!EnsureDC())
        return false;
    // The built-in PDF printer prints to a file: the one asked for now when
    // the caller named none.
    QString outputFile = requestedFile;
    if (outputFile.isEmpty() && IsBuiltInPdf() && !AskOutputFileName(outputFile))
        return false;
    // A driver that makes copies repeats a one-label sheet itself; a file holds every copy drawn.
    m_devMode->dmCopies = qint16(m_driverCopies && LabelsPerSheet() == 1 && outputFile.isEmpty()
                                     ? std::min(copies, 32767)
                                     : 1);
    // Never printed cut: a label no paper of the printer holds is refused before anything is sent.
    if (outputFile.isEmpty()) {
        if (const QString refusal = CheckPaper(); !refusal.isEmpty()) {
            platform::ShowMessageText(refusal, platform::MB_OK | platform::MB_ICONERROR);
            return false;
        }
    }
    const platform::DeviceSettings settings = deviceSettings();
    dropDC();
    m_printToFile = !outputFile.isEmpty();
    thePrintAbortFlag = 0;

    platform::PrintBackend& backend = device();
    // With "End Print Job Each Page" on, a request of many labels (Print All, a serialised
    // batch, copies) on a one-up stock is one job to us that the backend sends as a job a sheet,
    // in groups; it ends with the request, so the print log holds one row for it, as with the
    // preference off. A part-used sheet of a multi-up stock may wait for the next data set, and
    // would hold the sheets before it back: such a stock ends a job with every sheet as before.
    m_jobPerPage = Preferences().EndJobWithPage && !m_printToFile && m_requestLabels > 1 &&
                   LabelsPerSheet() == 1 && backend.takesJobPerPage();
    platform::DocInfo info{document.Title, outputFile};
    info.jobPerPage = m_jobPerPage;
    std::unique_ptr<platform::PrintJob> job = backend.startDoc(settings, info);
    if (!job) {
        platform::ShowMessageText(messageText(msg::kJobCannotStart, {backend.lastError().message}),
                                  platform::MB_OK);
        return false;
    }
    // The paper a queue offers in place of the stock's is said: on the error output without a
    // window, in the status bar with one.
    if (!m_paperNote.isEmpty() && !m_printToFile)
        platform::ShowNote(m_paperNote);
    job->setWaitObserver([this](const QString& note) { return jobWaiting(note); });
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
    m_jobLabels = 0;
    m_pageLabelEnds.clear();
    m_waitNote.clear();
    m_jobFailed = false;
    m_failure.clear();
    if (m_log)
        m_log->BeginJob(UserName(), document.Title, copies,
                        m_printToFile ? DestinationToFile : DestinationToPrinter, m_deviceName);
    return true;
}

namespace {

// A call outside a request is a request of its own copies, for as long as the call runs.
class OwnPrintRequest
{
public:
    OwnPrintRequest(int& requestLabels, int depth, int copies)
        : m_labels(requestLabels), m_own(depth == 0)
    {
        if (m_own)
            m_labels = copies;
    }
    OwnPrintRequest(const OwnPrintRequest&) = delete;
    OwnPrintRequest& operator=(const OwnPrintRequest&) = delete;
    ~OwnPrintRequest()
    {
        if (m_own)
            m_labels = 0;
    }

private:
    int& m_labels;
    const bool m_own;
};

} // namespace

bool CPrinter::PrintLabels(const PrintDocument& document, int copies, const QString& outputFile,
                           int skip)
{
    // A call made from the events a running call lets through is refused
    // and leaves that call's count alone.
    if (m_pumping)
        return false;
    m_labelsOutput = 0;
    copies = std::max(1, copies);
    noteRecordOfLabels();
    if (m_log)
        m_log->BeginPrintCall();
    m_pageEnded = false;
    const OwnPrintRequest request(m_requestLabels, m_requestDepth, copies);
    if (!openJobForCall(document, copies, outputFile))
        return failPrintCall();
    showAbortDialog(true);
    m_sincePump.invalidate();

    const int perSheet = LabelsPerSheet();
    // Skipping a whole sheet or more would put labels off the sheet.
    skip = std::clamp(skip, 0, perSheet - 1);
    for (int i = 0;; ++i) {
        if (!EnsureDC())
            return failPrintCall();
        const bool driverCopies = DriverCopies() && perSheet == 1;
        if (i >= (driverCopies ? 1 : copies)) {
            if (m_log)
                m_log->CountPrint();
            showAbortDialog(false);
            return true;
        }
        m_pageEnded = false;
        // The previous label's page ended the job: the next one starts anew.
        if (!m_jobOpen && !StartJob(document, copies, outputFile))
            return failPrintCall();
        if (!beginSheetIfDue(perSheet, skip))
            return failPrintCall();
        const int labels = driverCopies ? copies : 1;
        drawLabel(labels);
        if (!EnsureDC() || !countLabels(perSheet, labels) || !pumpEvents() || thePrintAbortFlag ||
            !CheckEndJob())
            return failPrintCall();
    }
}

void CPrinter::noteRecordOfLabels()
{
    // Where this record's labels begin among the request's, for the count of a run that stops.
    if (m_requestDepth > 0 && m_recordOfLabels > 0 &&
        (m_requestRecords.empty() || m_requestRecords.back().second != m_recordOfLabels)) {
        m_requestRecords.emplace_back(m_requestDrawn + m_jobLabels, m_recordOfLabels);
        if (!m_keyOfLabels.isEmpty())
            m_requestRecordKeys[m_recordOfLabels] = m_keyOfLabels;
    }
}

bool CPrinter::failPrintCall()
{
    showAbortDialog(false);
    if (m_log)
        m_log->CancelPrintCall();
    return false;
}

bool CPrinter::openJobForCall(const PrintDocument& document, int copies, const QString& outputFile)
{
    if (!m_jobOpen)
        return StartJob(document, copies, outputFile);
    // A page of this job was lost: nothing more goes into it.
    if (m_jobFailed)
        return false;
    m_copies = copies;
    return true;
}

bool CPrinter::beginSheetIfDue(int perSheet, int& skip)
{
    if (m_labelPosition % perSheet != 0)
        return true;
    if (!beginPage())
        return false;
    PageJob pageJob(*this);
    if (m_pageLabels && !m_pageLabels->DrawPageLabels(pageJob))
        return false;
    // Only the first sheet the call begins leaves positions empty.
    m_labelPosition += skip;
    skip = 0;
    return true;
}

void CPrinter::drawLabel(int labels)
{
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
        const LabelStateKeeper keeper(*m_pagePainter);
        m_elements->DrawAll(*m_pagePainter, clip);
    }
    if (m_labelObserver)
        m_labelObserver(labels);
}

bool CPrinter::countLabels(int perSheet, int labels)
{
    m_labelPosition += labels;
    m_labelsOutput += labels;
    m_jobLabels += labels;
    if (m_labelPosition % perSheet != 0)
        return true;
    if (!endPage())
        return false;
    ++m_pagesEnded;
    ++m_sheetsEnded;
    m_pageEnded = true;
    return true;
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
    // Pages of a file stay together in the one file. With the preference
    // off, a one-up page ends its job early only when the request was of a
    // single label, so that it comes out at once: a job waiting for its
    // document always reads as spooling on CUPS, and ending it after every
    // label of a longer request would make each label a job of its own.
    // A job of a page each ends with its request (EndRequest, EndJob).
    const bool endNow = (Preferences().EndJobWithPage && !m_printToFile && !m_jobPerPage) ||
                        (m_requestLabels <= 1 && isSpoolingPageJob());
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

void CPrinter::BeginRequest(int labels)
{
    if (m_requestDepth == 0) {
        m_requestDrawn = 0;
        m_requestSent = 0;
        m_requestJobs.clear();
        m_requestRecords.clear();
        m_requestRecordKeys.clear();
        m_recordOfLabels = 0;
        m_keyOfLabels.clear();
        m_requestFailure.clear();
        m_requestAccount.clear();
        m_waitSaid.clear();
    }
    m_requestLabels = std::max({1, labels, m_requestDepth > 0 ? m_requestLabels : 0});
    m_requestTotal = m_requestLabels;
    ++m_requestDepth;
}

bool CPrinter::EndRequest()
{
    if (m_requestDepth > 0 && --m_requestDepth > 0)
        return true;
    m_requestLabels = 0;
    // The sheets a job of a page each still holds back go out now.
    if (m_jobOpen && m_jobPerPage && !m_pumping)
        return finishJob();
    return CheckEndJob();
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
    m_pageLabelEnds.push_back(m_jobLabels);
    // A job of a page each may have sent sheets as jobs of their own.
    m_jobId = m_job->jobId();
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
    // A failed page or a cancel discards the job: neither is a print. What the print system took
    // is counted by the labels its pages carry.
    int sent = 0;
    if (failed || cancelled) {
        m_job->abortDoc();
        sent = labelsOfPages(m_job->pagesSent());
    } else {
        printed = m_job->endDoc();
        m_jobId = m_job->jobId();
        sent = printed ? m_jobLabels : labelsOfPages(m_job->pagesSent());
        if (!printed) {
            failed = true;
            m_failure = m_job->error().message;
        }
    }
    m_requestSent += sent;
    // The print system's jobs and the labels of the request each took, read back when the
    // request stops.
    const std::vector<int> ids = m_job->sentJobIds();
    if (m_jobPerPage) {
        for (size_t i = 0; i < ids.size(); ++i) {
            const int first = labelsOfPages(int(i));
            const int last = std::min(labelsOfPages(int(i) + 1), sent);
            m_requestJobs.push_back({ids[i], m_requestDrawn + first, std::max(0, last - first)});
        }
    } else if (!ids.empty() && sent > 0) {
        m_requestJobs.push_back({ids.front(), m_requestDrawn, sent});
    }
    if (failed && !cancelled) {
        m_requestDrawn += m_jobLabels;
        m_jobLabels = 0;
        m_requestFailure = m_failure;
        reportJobFailure();
    }
    m_requestDrawn += m_jobLabels;
    m_jobLabels = 0;
    if (m_log) {
        // A log that binds and cannot hold the job ends the run: what was sent is said.
        const QString stop = m_log->EndJob(!printed);
        if (!stop.isEmpty()) {
            platform::ShowMessageText(
                QCoreApplication::translate("CPrinter",
                                            "Printing stopped: %1\n\n%2 label(s) were sent to "
                                            "%3 before it stopped.")
                    .arg(stop, QLocale().toString(m_requestSent),
                         m_printToFile ? QCoreApplication::translate("CPrinter", "the file")
                                       : m_deviceName),
                platform::MB_OK | platform::MB_ICONERROR);
            printed = false;
        }
    }
    m_abortDialog.reset();
    m_job.reset();
    m_labelPosition = 0;
    m_pagesEnded = 0;
    m_pageLabelEnds.clear();
    m_jobOpen = false;
    m_jobPerPage = false;
    m_jobFailed = false;
    m_failure.clear();
    return printed;
}

int CPrinter::labelsOfPages(int pages) const
{
    if (pages <= 0 || m_pageLabelEnds.empty())
        return 0;
    return m_pageLabelEnds[std::min<size_t>(size_t(pages), m_pageLabelEnds.size()) - 1];
}

bool CPrinter::labelsHeld(int sent, int* held, int* printed, int* unlisted)
{
    // Read back from the print system job by job. A job it no longer lists on a queue it lists
    // is one it has finished with and purged from its history: counted apart, and the rest is
    // read. A job it cannot tell of (its queue gone, no answer) stops the count unread.
    *held = 0;
    *printed = 0;
    *unlisted = 0;
    platform::PrintBackend& backend = device();
    for (const SentJob& job : m_requestJobs) {
        const int labels =
            std::clamp(std::min(sent, job.first + job.labels) - job.first, 0, job.labels);
        if (labels == 0)
            continue;
        switch (backend.jobStatus(m_deviceName, job.id).state) {
        case platform::JobState::Spooling:
        case platform::JobState::Pending:
        case platform::JobState::Held:
        case platform::JobState::Printing:
        case platform::JobState::Stopped:
            *held += labels;
            break;
        case platform::JobState::Completed:
            *printed += labels;
            break;
        case platform::JobState::NotListed:
            *unlisted += labels;
            break;
        case platform::JobState::Cancelled:
        case platform::JobState::Aborted:
            break;
        case platform::JobState::Unknown:
            return false;
        }
    }
    return true;
}

QString CPrinter::RequestAccount(bool readQueue, int nextRecord, const QString& nextKey)
{
    if (!m_requestAccount.isEmpty())
        return m_requestAccount;
    const int drawn = m_requestDrawn + m_jobLabels;
    if (drawn == 0 && m_requestRecords.empty())
        return {};
    const QLocale locale;
    const int sent = std::clamp(m_requestSent, 0, drawn);
    QString handed;
    QString rest;
    if (!m_requestRecords.empty()) {
        // The first label not sent falls in a record drawn, else the caller names the next one.
        const auto after = std::upper_bound(
            m_requestRecords.begin(), m_requestRecords.end(), sent,
            [](int label, const std::pair<int, int>& mark) { return label < mark.first; });
        int firstNotSent = 0;
        int sentOfIt = 0;
        QString key;
        // A record whose labels were not all sent, or of which none was drawn (its job could
        // not start).
        if (after != m_requestRecords.begin() &&
            (sent < drawn || std::prev(after)->first == sent)) {
            firstNotSent = std::prev(after)->second;
            sentOfIt = sent - std::prev(after)->first;
        } else {
            firstNotSent = nextRecord > 0 ? nextRecord : m_requestRecords.back().second + 1;
            key = nextRecord > 0 ? nextKey : QString();
        }
        if (const auto known = m_requestRecordKeys.find(firstNotSent);
            key.isEmpty() && known != m_requestRecordKeys.end())
            key = known->second;
        // The record by its place in the run and, where the data has a key, by its key.
        const QString named =
            key.isEmpty() ? locale.toString(firstNotSent)
                          : QStringLiteral("%1 (%2)").arg(locale.toString(firstNotSent), key);
        const int firstRecord = m_requestRecords.front().second;
        const QString labels =
            sent == 1
                ? QCoreApplication::translate("CPrinter", "1 label")
                : QCoreApplication::translate("CPrinter", "%1 labels").arg(locale.toString(sent));
        if (sent == 0)
            handed = QCoreApplication::translate("CPrinter", "Nothing was handed to %1.")
                         .arg(m_deviceName);
        else if (firstNotSent - 1 > firstRecord)
            handed = QCoreApplication::translate("CPrinter", "Handed to %1: %2, of records %3-%4.")
                         .arg(m_deviceName, labels, locale.toString(firstRecord),
                              locale.toString(firstNotSent - 1));
        else if (firstNotSent - 1 == firstRecord)
            handed = QCoreApplication::translate("CPrinter", "Handed to %1: %2, of record %3.")
                         .arg(m_deviceName, labels, locale.toString(firstRecord));
        else
            handed = QCoreApplication::translate("CPrinter", "Handed to %1: %2.")
                         .arg(m_deviceName, labels);
        rest = sentOfIt > 0
                   ? QCoreApplication::translate(
                         "CPrinter", "Record %1 was sent in part (%2 of its labels) and the "
                                     "records after it not at all: print from record %3 on "
                                     "(leaving out its first %2 labels), so that none is "
                                     "printed twice.")
                         .arg(named, locale.toString(sentOfIt), locale.toString(firstNotSent))
                   : QCoreApplication::translate(
                         "CPrinter", "The first record not sent is record %1: print from it on, "
                                     "so that none is printed twice.")
                         .arg(named);
    } else {
        const int total = std::max({m_requestLabels, m_requestTotal, drawn});
        handed = sent == 0
                     ? QCoreApplication::translate("CPrinter",
                                                   "Nothing was handed to %1 (of %2 labels).")
                           .arg(m_deviceName, locale.toString(total))
                     : QCoreApplication::translate("CPrinter", "Handed to %1: labels 1-%2 of %3.")
                           .arg(m_deviceName, locale.toString(sent), locale.toString(total));
        if (sent < total)
            rest =
                QCoreApplication::translate("CPrinter", "Labels %1-%2 were not sent: print those.")
                    .arg(locale.toString(sent + 1), locale.toString(total));
    }
    QString queue;
    if (readQueue && sent > 0) {
        int held = 0;
        int printed = 0;
        int unlisted = 0;
        if (labelsHeld(sent, &held, &printed, &unlisted)) {
            queue = QCoreApplication::translate(
                        "CPrinter", "Of those, the queue still holds %1 and has printed %2.")
                        .arg(locale.toString(held), locale.toString(printed));
            if (unlisted > 0)
                queue += QLatin1Char(' ') + QCoreApplication::translate(
                                                "CPrinter",
                                                "%1 are no longer listed by the scheduler: it has "
                                                "finished with their jobs (printed, cancelled or "
                                                "aborted).")
                                                .arg(locale.toString(unlisted));
        } else if (!device().printerInfo(m_deviceName) &&
                   device().lastError().code != platform::PrintErrorCode::ServerUnavailable) {
            queue = QCoreApplication::translate(
                "CPrinter", "What became of them cannot be read from the print system (the "
                            "queue may be gone).");
        } else {
            queue = QCoreApplication::translate(
                "CPrinter", "What became of them cannot be read from the print system.");
        }
    }
    QStringList parts{handed};
    if (!queue.isEmpty())
        parts << queue;
    if (!rest.isEmpty())
        parts << rest;
    return parts.join(QLatin1Char(' '));
}

void CPrinter::reportJobFailure()
{
    // A run of many labels says what went to the print system and where to go on from, so that
    // a new run prints the others and none twice: the run as a whole was not cancelled.
    const int total = std::max({m_requestLabels, m_requestTotal, m_requestDrawn});
    QString text;
    if (total > 1 || !m_requestRecords.empty()) {
        m_requestAccount.clear();
        m_requestAccount = RequestAccount(!platform::TerminationSignal());
        // One paragraph of sentences: what stopped it, then the count.
        QString why = m_failure.trimmed();
        while (why.endsWith(QLatin1Char('.')))
            why.chop(1);
        text = why.isEmpty()
                   ? QCoreApplication::translate("CPrinter", "Printing on %1 did not complete.")
                         .arg(m_deviceName)
                   : QCoreApplication::translate("CPrinter", "Printing on %1 did not complete. %2.")
                         .arg(m_deviceName, why);
        if (!m_requestAccount.isEmpty())
            text += QLatin1Char(' ') + m_requestAccount;
    } else {
        text = messageText(msg::kJobFailed, {m_deviceName, m_failure});
    }
    if (!m_stopSaidByCaller)
        platform::ShowMessageText(text, platform::MB_OK);
}

bool CPrinter::jobWaiting(const QString& note)
{
    if (note != m_waitNote) {
        m_waitNote = note;
        if (m_abortDialog) {
            m_abortDialog->SetWaitLine(note);
        } else if (!note.isEmpty() && note != m_waitSaid) {
            // Each new wait once: not again every time the queue took a job in between.
            m_waitSaid = note;
            platform::ShowNote(note);
        }
    }
    // A run ended by a signal stops waiting at once.
    if (platform::TerminationSignal())
        return false;
    // The job's window answers its user while the job waits.
    if (m_abortDialog && QCoreApplication::instance() && !m_pumping) {
        m_pumping = true;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        m_pumping = false;
    }
    return !thePrintAbortFlag;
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
            ? platform::FormatString(platform::StringTable::text(msg::kOnPort), {m_portName})
            : platform::FormatString(platform::StringTable::text(msg::kToFile),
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
