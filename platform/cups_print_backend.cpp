/*
 * Answers questions about printers from what the scheduler and the drivers tell, and turns print
 * settings into a print job. The calls build on one another: the scheduler must answer, the
 * printer's name must match a queue, the driver's facts are fetched, and the settings are then
 * resolved to a paper, a resolution and page metrics. What is learned on the way is kept in one
 * cache that is thrown away whole once it is old, so references into it are short-lived. A step
 * that fails sets the error and gives an empty result, which its callers pass on as it is.
 */
#include "platform/cups_print_backend.h"

#include "platform/cups_driver_description.h"
#include "platform/cups_job_requests.h"
#include "platform/cups_print_job.h"
#include "platform/cups_queues.h"
#include "platform/cups_scheduler.h"
#include "platform/pdf_print_backend.h"

#include <QCoreApplication>
#include <QHash>
#include <QPageSize>
#include <QPrinterInfo>

#include <cups/cups.h>

#include <algorithm>
#include <utility>

namespace platform {

namespace {

// A queue that names no resolution of its own (a raw queue) is drawn at this one.
constexpr int FallbackResolution = 600;

} // namespace

// What one set of settings comes down to on its printer. It holds copies, so a caller's result
// stays good after the cache it came from is replaced.
struct CupsPrintBackend::Resolved
{
    DestAttributes attributes;
    PaperForm paper;
    DeviceMetrics metrics;
};

// The cache behind answers(). Entries are filled in when first asked for and are not refreshed one
// by one; they go together when the whole object is replaced.
struct CupsPrintBackend::Answers
{
    QHash<QString, DestAttributes> dests;
    // Unset until the first request. A list that came back empty counts as an answer and is not
    // asked for again.
    std::optional<QueueList> queues;
    // Keyed by the name as the caller gave it, so "queue" and "queue/instance" have an entry each.
    // The facts are shared, so a caller's pointer outlives the cache.
    QHash<QString, std::shared_ptr<const PrinterFacts>> printers;
    std::vector<std::pair<DeviceSettings, Resolved>> resolved;

    // The reference points into the hash, and a later insert for another printer may move it.
    // Callers that go on using the attributes take a copy.
    const DestAttributes& dest(http_t* http, const QString& printer)
    {
        auto it = dests.constFind(printer);
        if (it == dests.constEnd())
            it = dests.insert(printer, queryDest(http, printer));
        return *it;
    }
    // Asked once for the list, the ports and the default.
    const QueueList& queueList(http_t* http, const QString& serverDefault)
    {
        if (!queues)
            queues = listQueues(http, serverDefault);
        return *queues;
    }
};

// The connection is shared with the jobs that startDoc makes, so one that outlives the backend
// still has it.
CupsPrintBackend::CupsPrintBackend() : m_connection(std::make_shared<SchedulerConnection>()) {}
// Defined here because the unique_ptr can destroy Answers only where that type is complete; the
// header merely declares it.
CupsPrintBackend::~CupsPrintBackend() = default;

// The age counts from when the cache was made, not from its last use, so steady use does not keep
// it alive. A call may replace the cache, which ends every reference taken from the one before.
CupsPrintBackend::Answers& CupsPrintBackend::answers()
{
    if (!m_answers || !m_answered.isValid() ||
        m_answered.elapsed() >= qint64(SchedulerTimeout * 1000)) {
        m_answers = std::make_unique<Answers>();
        m_answered.start();
    }
    return *m_answers;
}

bool CupsPrintBackend::reachable()
{
    // Asked once in a while, not before every call: a program asks many things in a row.
    if (m_probed.isValid() && m_probed.elapsed() < qint64(SchedulerTimeout * 1000)) {
        // The error is set again for a remembered failure too, since a call in between may have
        // left a different one.
        if (!m_reachable)
            setError(PrintErrorCode::ServerUnavailable,
                     QCoreApplication::translate("platform::CupsPrintBackend",
                                                 "The print system cannot be reached."));
        return m_reachable;
    }
    // Asked on the run's connection, which the jobs then use.
    m_reachable = schedulerAnswers(m_connection->get(), &m_serverDefault);
    if (m_reachable)
        m_connection->setJobTimeout();
    else
        m_connection->drop();
    // Started after the probe, not before: a probe that waits out its timeout would otherwise use
    // up the time its own answer is to be kept.
    m_probed.start();
    if (!m_reachable)
        setError(PrintErrorCode::ServerUnavailable,
                 QCoreApplication::translate("platform::CupsPrintBackend",
                                             "The print system cannot be reached."));
    return m_reachable;
}

// Call after reachable() has succeeded, since the probe there supplies m_serverDefault, which goes
// into the list.
const QueueList& CupsPrintBackend::queueList()
{
    return answers().queueList(m_connection->get(), m_serverDefault);
}

// Success clears the error, so a caller with a failure of its own to report must set it after this
// call. The result is a copy and does not depend on the cache.
std::optional<PrinterInfo> CupsPrintBackend::findQueue(const QString& printer)
{
    if (printer.isEmpty()) {
        setError(
            PrintErrorCode::NoPrinter,
            QCoreApplication::translate("platform::CupsPrintBackend", "No printer is selected."));
        return std::nullopt;
    }
    if (!reachable())
        return std::nullopt;
    const QueueList& queues = queueList();
    const PrinterInfo* queue = queues.queueOf(printer);
    // With no queues at all, the fault is not in the name asked for, so this is told apart from an
    // unknown printer.
    if (!queue && queues.queues.empty()) {
        setError(PrintErrorCode::NoPrinter,
                 QCoreApplication::translate(
                     "platform::CupsPrintBackend",
                     "No printer is installed, or the print system does not answer."));
        return std::nullopt;
    }
    if (!queue) {
        setError(PrintErrorCode::UnknownPrinter,
                 QCoreApplication::translate("platform::CupsPrintBackend",
                                             "There is no printer named \"%1\".")
                     .arg(printer));
        return std::nullopt;
    }
    clearError();
    return *queue;
}

// The fetch has three outcomes: a description that fills in the driver, none at all, which makes
// the queue raw, or a failure, which sends the question to Qt. Failures are not kept, so the next
// call tries again.
std::shared_ptr<const PrinterFacts> CupsPrintBackend::findPrinter(const QString& printer)
{
    const std::optional<PrinterInfo> queue = findQueue(printer);
    if (!queue)
        return nullptr;
    Answers& known = answers();
    if (const auto it = known.printers.constFind(printer); it != known.printers.constEnd())
        return *it;
    auto facts = std::make_shared<PrinterFacts>();
    facts->queue = queue->name;
    facts->customSizes = queueList().types.value(queue->name) & CUPS_PRINTER_VARIABLE;
    const Fetched fetched =
        fetchDriverDescription(m_connection->get(), facts->queue.toUtf8(), printer, &facts->driver);
    facts->raw = fetched == Fetched::None;
    if (fetched == Fetched::Failed) {
        // Qt's print support, which asks for the description on its own connection, has the
        // last word.
        QPrinterInfo info = QPrinterInfo::printerInfo(printer);
        if (info.isNull()) {
            setError(PrintErrorCode::UnknownPrinter,
                     QCoreApplication::translate("platform::CupsPrintBackend",
                                                 "There is no printer named \"%1\".")
                         .arg(printer));
            return nullptr;
        }
        facts->driver = describedByQt(info);
        // Replaces the answer taken from the queue's type bits above, so that the flag and the
        // driver's facts come from the same source.
        facts->customSizes = info.supportsCustomPageSizes();
        facts->qt = info;
    }
    known.printers.insert(printer, facts);
    return facts;
}

// An empty list means two things: with the error set the scheduler is away, without it there are
// no printers.
std::vector<PrinterInfo> CupsPrintBackend::printers()
{
    if (!reachable())
        return {};
    clearError();
    return queueList().queues;
}

QString CupsPrintBackend::defaultPrinter()
{
    if (!reachable())
        return {};
    const QString name = queueList().defaultQueue;
    if (name.isEmpty())
        setError(PrintErrorCode::NoPrinter,
                 QCoreApplication::translate("platform::CupsPrintBackend",
                                             "No default printer is set."));
    else
        clearError();
    return name;
}

// The name comes back as asked, instance included, while description, location and driver are
// those of the queue behind it. The default is compared with the full name, so "queue/instance"
// does not match a default of "queue".
std::optional<PrinterInfo> CupsPrintBackend::printerInfo(const QString& printer)
{
    const std::optional<PrinterInfo> queue = findQueue(printer);
    if (!queue)
        return std::nullopt;
    const QueueList& queues = queueList();
    return PrinterInfo{printer,       queue->description,   queue->location,
                       queue->driver, queues.port(printer), printer == queues.defaultQueue};
}

std::vector<PaperForm> CupsPrintBackend::forms(const QString& printer)
{
    const auto facts = findPrinter(printer);
    return facts ? formsOf(facts->driver) : std::vector<PaperForm>{};
}

// Width and length are in tenths of a millimetre. A raw queue has no driver to set a range, so it
// takes any positive size.
bool CupsPrintBackend::takesCustomSize(const QString& printer, int width, int length)
{
    const auto facts = findPrinter(printer);
    if (!facts || width <= 0 || length <= 0)
        return false;
    if (facts->raw)
        return true;
    if (!facts->customSizes)
        return false;
    // Within the driver's range as given (the caller tries the paper turned itself), in
    // millimetres as Qt converts the points.
    const auto tenths = [](const QSize& points) {
        return QPageSize(points, QString(), QPageSize::ExactMatch).size(QPageSize::Millimeter) * 10;
    };
    const QSizeF least = tenths(facts->driver.customMinimum);
    const QSizeF most = tenths(facts->driver.customMaximum);
    // One tenth of slack absorbs the rounding from points. A minimum width of 283 points is about
    // 998.4 tenths: 998 passes, as 998 + 1 reaches it, and 997 does not. An empty bound sets no
    // limit.
    const auto fits = [&](int w, int l) {
        return (least.isEmpty() || (w + 1 >= least.width() && l + 1 >= least.height())) &&
               (most.isEmpty() || (w <= most.width() + 1 && l <= most.height() + 1));
    };
    return fits(width, length);
}

// Needs just the queue and its destination attributes, so no driver description is fetched.
std::vector<PaperBin> CupsPrintBackend::bins(const QString& printer)
{
    if (!findQueue(printer))
        return {};
    return makeBins(answers().dest(m_connection->get(), printer));
}

std::optional<DeviceSettings> CupsPrintBackend::defaultSettings(const QString& printer)
{
    const auto facts = findPrinter(printer);
    if (!facts)
        return std::nullopt;
    const std::vector<PaperForm> forms = formsOf(facts->driver);
    const PaperForm paper = *defaultFormOf(facts->driver, forms);
    const DestAttributes a = answers().dest(m_connection->get(), printer);

    DeviceSettings s;
    s.printerName = printer;
    // The flags name the fields that mean something on this printer; copies and paper source are
    // added below only where it offers a choice.
    s.fields =
        FieldOrientation | FieldPaperSize | FieldPaperLength | FieldPaperWidth | FieldFormName;
    if (a.maxCopies > 1)
        s.fields |= FieldCopies;
    if (!a.sources.isEmpty())
        s.fields |= FieldDefaultSource;
    s.orientation = OrientationPortrait;
    s.paperSize = paper.code;
    s.paperLength = paper.length;
    s.paperWidth = paper.width;
    s.formName = paper.name;
    // If no bin has the default's key, defaultSource keeps its initial value.
    for (const PaperBin& bin : makeBins(a))
        if (bin.key == a.defaultSource)
            s.defaultSource = bin.id;
    s.copies = 1;
    return s;
}

// Corrects the settings in place to what the printer can do; when the printer is not found they
// are left untouched. The paper is not checked here but in resolve().
bool CupsPrintBackend::mergeSettings(DeviceSettings& settings)
{
    if (!findQueue(settings.printerName))
        return false;
    const DestAttributes a = answers().dest(m_connection->get(), settings.printerName);
    if (settings.orientation != OrientationLandscape)
        settings.orientation = OrientationPortrait;
    // With a maximum of 99, a request for 0 copies becomes 1 and one for 150 becomes 99. The
    // maximum must be at least 1 for std::clamp.
    settings.copies = std::clamp(settings.copies, 1, a.maxCopies);
    if (settings.defaultSource != 0) {
        const std::vector<PaperBin> bins = makeBins(a);
        // A source that this printer lacks, such as one carried over from another printer, falls
        // back to 0, which stands for no particular source.
        if (std::none_of(bins.begin(), bins.end(),
                         [&](const PaperBin& b) { return b.id == settings.defaultSource; }))
            settings.defaultSource = 0;
    }
    return true;
}

std::optional<CupsPrintBackend::Resolved> CupsPrintBackend::resolve(const DeviceSettings& settings)
{
    const auto facts = findPrinter(settings.printerName);
    if (!facts)
        return std::nullopt;
    // Taken after findPrinter(), which may itself replace the cache and would leave an earlier
    // reference dangling.
    Answers& known = answers();
    // Settings must compare equal as a whole to be found. Failures are not stored, so they are
    // worked out again.
    for (const auto& [asked, resolved] : known.resolved)
        if (asked == settings)
            return resolved;
    const std::vector<PaperForm> forms = formsOf(facts->driver);
    const auto paper = resolvePaper(settings, forms, defaultFormOf(facts->driver, forms));
    if (!paper) {
        setError(
            PrintErrorCode::BadSettings,
            QCoreApplication::translate("platform::CupsPrintBackend", "No paper size is set."));
        return std::nullopt;
    }
    const DestAttributes a = known.dest(m_connection->get(), settings.printerName);
    // The destination's own resolution comes first, then the driver's highest, then the fallback.
    // With none set and a driver offering 300 and 1200 the pages are drawn at 1200; with no list,
    // at 600.
    int dpi = a.dpi;
    if (dpi <= 0) {
        const QList<int>& supported = facts->driver.resolutions;
        dpi = supported.isEmpty() ? 0 : *std::max_element(supported.begin(), supported.end());
    }
    if (dpi <= 0)
        dpi = FallbackResolution;
    // The pages are PDF drawn at one resolution, so both directions share the horizontal one.
    const DeviceMetrics metrics =
        makeDeviceMetrics(QSize(paper->width, paper->length), settings.orientation,
                          printableMargins(*facts, *paper), dpi, dpi);
    known.resolved.emplace_back(settings, Resolved{a, *paper, metrics});
    return known.resolved.back().second;
}

std::optional<DeviceMetrics> CupsPrintBackend::deviceMetrics(const DeviceSettings& settings)
{
    const auto r = resolve(settings);
    if (!r)
        return std::nullopt;
    return r->metrics;
}

// Makes either a PDF file job or a scheduler job. Both need the printer to be found, as the paper
// and metrics come from it.
std::unique_ptr<PrintJob> CupsPrintBackend::startDoc(const DeviceSettings& settings,
                                                     const DocInfo& doc)
{
    const auto r = resolve(settings);
    if (!r)
        return nullptr;

    if (!doc.outputFile.isEmpty()) {
        PrintError error;
        auto job =
            PdfPrintJob::create(m_nextFileJobId, settings, r->metrics, r->paper, doc, &error);
        if (!job) {
            setError(error.code, error.message);
            return nullptr;
        }
        // File jobs are numbered by this backend, apart from the scheduler's ids, and a job that
        // could not be created uses up no number.
        ++m_nextFileJobId;
        return job;
    }

    std::vector<std::pair<QByteArray, QByteArray>> options;
    const auto facts = findPrinter(settings.printerName);
    // The driver's own name for the paper is preferred. Otherwise the size is spelled out from
    // tenths of a millimetre: 1050 by 1480 gives "Custom.105x148mm". With neither a name nor a
    // size, no media option is sent.
    if (!r->paper.key.isEmpty()) {
        options.emplace_back("media", r->paper.key.toUtf8());
    } else if (facts && !facts->raw && r->paper.width > 0 && r->paper.length > 0) {
        // A size of our own on a queue with a driver names the paper as the printer feeds it;
        // the driver turns the page drawn (landscape) onto it, as on its own papers.
        options.emplace_back("media", QStringLiteral("Custom.%1x%2mm")
                                          .arg(r->paper.width / 10.0)
                                          .arg(r->paper.length / 10.0)
                                          .toUtf8());
    } else if (r->metrics.pageWidth > 0 && r->metrics.pageHeight > 0) {
        // A raw queue passes the pages through: the size names the page as drawn.
        options.emplace_back("media", QStringLiteral("Custom.%1x%2mm")
                                          .arg(r->metrics.pageWidth / 10.0)
                                          .arg(r->metrics.pageHeight / 10.0)
                                          .toUtf8());
    }
    if (settings.defaultSource != 0) {
        for (const PaperBin& bin : makeBins(r->attributes))
            if (bin.id == settings.defaultSource)
                options.emplace_back("media-source", bin.key.toUtf8());
    }
    // Limited again here, since the settings need not have gone through mergeSettings().
    const int copies = std::min(settings.copies, r->attributes.maxCopies);
    if (copies > 1)
        options.emplace_back("copies", QByteArray::number(copies));

    // The job gets the bare queue name; an instance in the printer's name is cut off.
    auto job = std::make_unique<CupsPrintJob>(
        settings, r->metrics, splitName(settings.printerName).first, doc.documentName,
        std::move(options), m_connection, doc.jobPerPage);
    PrintError error;
    // Unless it is a job of a page each, opening creates the CUPS job and may block while the
    // queue is at its job limit. On failure the error is copied out before the job is destroyed.
    if (!job->open(r->paper, &error)) {
        setError(error.code, error.message);
        return nullptr;
    }
    clearError();
    return job;
}

// The state is asked for anew on every call and never cached; just the check that the scheduler
// answers may be a remembered one. When it does not, a default JobStatus comes back with the error
// set.
JobStatus CupsPrintBackend::jobStatus(const QString& printer, int jobId)
{
    if (!reachable())
        return {};
    clearError();
    return queryJob(m_connection->get(), splitName(printer).first, jobId);
}

} // namespace platform
