/*
 * Plays a print system in memory: it keeps a list of printers, logs the calls made on it, and
 * holds each page as a QPicture recording instead of putting it on paper. A document begins in
 * startDoc, which settles paper and metrics and hands back a FakePrintJob; that job's page and end
 * steps write into the same State the backend reads, so jobs, pages and calls can be looked at
 * during and after printing. Failures are requested per operation and counted down in that State,
 * and an operation that fails this way still leaves its entry in the log.
 */
#include "support/fake_print_backend.h"

#include <QPainter>

#include <algorithm>

namespace platform {

// Held by shared_ptr from the backend and from each FakePrintJob, so a job that outlives its
// backend can still record its last steps here.
struct FakePrintBackend::State
{
    std::vector<FakePrinter> printers;
    QString defaultPrinter;
    // For each operation, how many failures are left and the code they give. A negative count
    // never runs out; zero is not stored, since failOn erases the entry instead.
    std::map<FakeOp, std::pair<int, PrintErrorCode>> failures;
    std::map<int, JobStatus> jobStates;
    std::vector<FakeCall> calls;
    std::vector<FakeJob> jobs;
    // Taken by startDoc for an ordinary document and by doEndPage for each page when every page is
    // a job of its own, so both kinds share one run of ids.
    int nextJobId = 1;
    bool jobPerPage = false;

    // Counts down a requested failure; the code of the failure when there is one.
    std::optional<PrintErrorCode> fail(FakeOp op)
    {
        // With a count of 2, the first call leaves 1, the second reaches 0 and erases the entry,
        // and the third finds nothing and succeeds. With -1 the decrement is skipped and the entry
        // stays until it is erased. The code is copied out first because the erase invalidates the
        // iterator.
        auto it = failures.find(op);
        if (it == failures.end())
            return std::nullopt;
        const PrintErrorCode code = it->second.second;
        if (it->second.first > 0 && --it->second.first == 0)
            failures.erase(it);
        return code;
    }

    // The pointer goes into the jobs vector, so it holds only until another job is added. When two
    // jobs have the same id, the older one is found.
    FakeJob* job(int id)
    {
        for (FakeJob& j : jobs)
            if (j.id == id)
                return &j;
        return nullptr;
    }
};

namespace {

class FakePrintJob : public PrintJob
{
public:
    FakePrintJob(std::shared_ptr<FakePrintBackend::State> state, int jobId,
                 const DeviceSettings& settings, const DeviceMetrics& metrics, const DocInfo& doc)
        : PrintJob(jobId, settings, metrics), m_state(std::move(state)),
          m_jobPerPage(doc.jobPerPage), m_doc(doc)
    {
    }

    // The call stands here and not in a base destructor because by then the overrides below would
    // no longer be reached and the painter and picture would be gone.
    ~FakePrintJob() override { abandon(); }

    int pagesSent() const override
    {
        // With a job a page, the pages sent are the ids collected in doEndPage; a page whose end
        // failed has no id and is not counted.
        return m_jobPerPage ? int(m_sentIds.size()) : PrintJob::pagesSent();
    }
    std::vector<int> sentJobIds() const override
    {
        return m_jobPerPage ? m_sentIds : PrintJob::sentJobIds();
    }

protected:
    QPainter* doStartPage() override
    {
        record(FakeOp::StartPage);
        if (auto code = m_state->fail(FakeOp::StartPage)) {
            setError(*code, QStringLiteral("StartPage failed."));
            return nullptr;
        }
        // A fresh picture for each page; the earlier one has been copied into its job and must not
        // be drawn into again.
        m_picture = QPicture();
        if (!m_painter.begin(&m_picture))
            return nullptr;
        return &m_painter;
    }

    bool doEndPage() override
    {
        record(FakeOp::EndPage);
        // The painter is ended before the failure check: the recording is complete only then, and
        // a painter left active would refuse the next page's begin. A page whose end fails is
        // dropped, not stored.
        if (m_painter.isActive())
            m_painter.end();
        if (auto code = m_state->fail(FakeOp::EndPage)) {
            setError(*code, QStringLiteral("EndPage failed."));
            return false;
        }
        if (m_jobPerPage) {
            // Sent at once as a job of its own.
            const int id = m_state->nextJobId++;
            m_state->jobs.push_back(
                {id, settings(), m_doc, metrics(), {m_picture}, JobState::Completed});
            m_sentIds.push_back(id);
            // The id moves on with each page, after EndPage was logged. With ids from 1, the first
            // page's calls are logged with job 0 and the second page's with job 1.
            setJobId(id);
        } else if (FakeJob* j = m_state->job(jobId())) {
            j->pages.push_back(m_picture);
        }
        return true;
    }

    bool doEndDoc() override
    {
        record(FakeOp::EndDoc);
        // Null with a job a page: those jobs were stored as completed when their pages ended, and
        // the end of the document, failed or not, leaves them so.
        FakeJob* j = m_jobPerPage ? nullptr : m_state->job(jobId());
        if (auto code = m_state->fail(FakeOp::EndDoc)) {
            setError(*code, QStringLiteral("EndDoc failed."));
            if (j)
                j->state = JobState::Aborted;
            return false;
        }
        if (j)
            j->state = JobState::Completed;
        return true;
    }

    bool doAbortDoc() override
    {
        record(FakeOp::AbortDoc);
        if (m_painter.isActive())
            m_painter.end();
        // The job counts as cancelled even when the abort is then made to report a failure. Pages
        // already sent as jobs of their own stay completed.
        if (FakeJob* j = m_jobPerPage ? nullptr : m_state->job(jobId()))
            j->state = JobState::Cancelled;
        if (auto code = m_state->fail(FakeOp::AbortDoc)) {
            setError(*code, QStringLiteral("AbortDoc failed."));
            return false;
        }
        return true;
    }

private:
    void record(FakeOp op) { m_state->calls.push_back({op, settings().printerName, jobId(), {}}); }

    std::shared_ptr<FakePrintBackend::State> m_state;
    // What startDoc granted, not what the caller asked for: it passes a DocInfo with the flag
    // already settled.
    const bool m_jobPerPage;
    const DocInfo m_doc;
    std::vector<int> m_sentIds;
    QPicture m_picture;
    // Declared after the picture so that it is destroyed first, while the device it may still be
    // drawing on exists.
    QPainter m_painter;
};

} // namespace

QString fakeOpName(FakeOp op)
{
    switch (op) {
    case FakeOp::Printers:
        return QStringLiteral("printers");
    case FakeOp::DefaultPrinter:
        return QStringLiteral("defaultPrinter");
    case FakeOp::DefaultSettings:
        return QStringLiteral("defaultSettings");
    case FakeOp::MergeSettings:
        return QStringLiteral("mergeSettings");
    case FakeOp::Forms:
        return QStringLiteral("forms");
    case FakeOp::Bins:
        return QStringLiteral("bins");
    case FakeOp::DeviceMetrics:
        return QStringLiteral("deviceMetrics");
    case FakeOp::StartDoc:
        return QStringLiteral("startDoc");
    case FakeOp::StartPage:
        return QStringLiteral("startPage");
    case FakeOp::EndPage:
        return QStringLiteral("endPage");
    case FakeOp::EndDoc:
        return QStringLiteral("endDoc");
    case FakeOp::AbortDoc:
        return QStringLiteral("abortDoc");
    case FakeOp::JobStatus:
        return QStringLiteral("jobStatus");
    }
    return {};
}

FakePrintBackend::FakePrintBackend() : m_state(std::make_shared<State>()) {}
FakePrintBackend::~FakePrintBackend() = default;

FakePrinter FakePrintBackend::makePrinter(const QString& name)
{
    FakePrinter p;
    p.info = {
        name, QStringLiteral("Fake printer"), {}, QStringLiteral("Fake"), QStringLiteral("FAKE:"),
        false};
    p.bins = {{1, QStringLiteral("Upper Tray"), QStringLiteral("top")},
              {4, QStringLiteral("Manual Feed"), QStringLiteral("manual")}};
    p.defaultSource = 1;
    p.margins = QMargins(40, 50, 40, 50);
    return p;
}

// A printer of the same name is replaced and moves to the end of the list. Replacing the default
// printer also clears the default, unless the new one has isDefault set.
void FakePrintBackend::addPrinter(const FakePrinter& printer)
{
    removePrinter(printer.info.name);
    m_state->printers.push_back(printer);
    if (printer.info.isDefault)
        m_state->defaultPrinter = printer.info.name;
}

void FakePrintBackend::removePrinter(const QString& name)
{
    auto& list = m_state->printers;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const FakePrinter& p) { return p.info.name == name; }),
               list.end());
    if (m_state->defaultPrinter == name)
        m_state->defaultPrinter.clear();
}

// The name is not checked against the list: defaultPrinter() gives back an unknown name as it is,
// and printers() then marks no entry as the default.
void FakePrintBackend::setDefaultPrinter(const QString& name)
{
    m_state->defaultPrinter = name;
}

// A new request replaces what was left of the earlier one for the same operation. Zero times
// withdraws it, a negative number makes it last until withdrawn or cleared.
void FakePrintBackend::failOn(FakeOp op, int times, PrintErrorCode code)
{
    if (times == 0)
        m_state->failures.erase(op);
    else
        m_state->failures[op] = {times, code};
}

void FakePrintBackend::clearFailures()
{
    m_state->failures.clear();
}

// Overrides what jobStatus answers for this id, whatever printer is asked. The job's own record is
// untouched, so jobs() and pageStates() still show the state its printing led to.
void FakePrintBackend::setJobState(int jobId, JobState state, const QStringList& reasons)
{
    m_state->jobStates[jobId] = {state, reasons};
}

void FakePrintBackend::setNextJobId(int id)
{
    m_state->nextJobId = id;
}

void FakePrintBackend::setJobPerPage(bool on)
{
    m_state->jobPerPage = on;
}

bool FakePrintBackend::takesJobPerPage() const
{
    return m_state->jobPerPage;
}

// One entry a page, in job order, each with its job's state: a completed job of two pages and a
// cancelled one of one page give Completed, Completed, Cancelled. A job without pages adds
// nothing.
std::vector<JobState> FakePrintBackend::pageStates() const
{
    std::vector<JobState> out;
    for (const FakeJob& j : m_state->jobs)
        out.insert(out.end(), j.pages.size(), j.state);
    return out;
}

const std::vector<FakeCall>& FakePrintBackend::calls() const
{
    return m_state->calls;
}

QStringList FakePrintBackend::callNames() const
{
    QStringList names;
    for (const FakeCall& c : m_state->calls)
        names.push_back(fakeOpName(c.op));
    return names;
}

void FakePrintBackend::clearCalls()
{
    m_state->calls.clear();
}

const std::vector<FakeJob>& FakePrintBackend::jobs() const
{
    return m_state->jobs;
}

const FakeJob* FakePrintBackend::job(int jobId) const
{
    return m_state->job(jobId);
}

// On a miss the error is set here, so callers only return their empty result. A hit leaves the
// error as it was.
const FakePrinter* FakePrintBackend::find(const QString& name)
{
    for (const FakePrinter& p : m_state->printers)
        if (p.info.name == name)
            return &p;
    setError(name.isEmpty() ? PrintErrorCode::NoPrinter : PrintErrorCode::UnknownPrinter,
             name.isEmpty() ? QStringLiteral("No printer is selected.")
                            : QStringLiteral("There is no printer named \"%1\".").arg(name));
    return nullptr;
}

// Must run before find() in each operation: without a failure it clears the last error, and would
// wipe out the one find() sets.
bool FakePrintBackend::injectedFailure(FakeOp op)
{
    if (auto code = m_state->fail(op)) {
        setError(*code, fakeOpName(op) + QStringLiteral(" failed."));
        return true;
    }
    clearError();
    return false;
}

std::vector<PrinterInfo> FakePrintBackend::printers()
{
    m_state->calls.push_back({FakeOp::Printers, {}, 0, {}});
    std::vector<PrinterInfo> result;
    if (injectedFailure(FakeOp::Printers))
        return result;
    for (const FakePrinter& p : m_state->printers) {
        PrinterInfo info = p.info;
        // Worked out anew from the current default, because the flag stored with the printer may
        // be older than a setDefaultPrinter call.
        info.isDefault = p.info.name == m_state->defaultPrinter;
        result.push_back(info);
    }
    return result;
}

QString FakePrintBackend::defaultPrinter()
{
    m_state->calls.push_back({FakeOp::DefaultPrinter, {}, 0, {}});
    if (injectedFailure(FakeOp::DefaultPrinter))
        return {};
    if (m_state->defaultPrinter.isEmpty())
        setError(PrintErrorCode::NoPrinter, QStringLiteral("No default printer is set."));
    return m_state->defaultPrinter;
}

namespace {

// A printer with no forms of its own offers the whole paper size table, which is what
// makePrinter's printers do until a test gives them forms.
std::vector<PaperForm> formsOf(const FakePrinter& p)
{
    if (!p.forms.empty())
        return p.forms;
    std::vector<PaperForm> result;
    for (const PaperSizeEntry& e : paperSizeTable())
        result.push_back(
            {QString::fromLatin1(e.name), QString::fromLatin1(e.name), e.code, e.width, e.length});
    return result;
}

std::optional<PaperForm> defaultPaperOf(const FakePrinter& p)
{
    const std::vector<PaperForm> all = formsOf(p);
    DeviceSettings byName;
    byName.formName = p.defaultForm;
    // The first form is the fallback for a default form name that does not resolve. The empty
    // check guards front(), which is undefined on an empty vector.
    return resolvePaper(byName, all,
                        all.empty() ? std::nullopt : std::optional<PaperForm>(all.front()));
}

} // namespace

// Neither logged nor open to a requested failure. A customWidthMost of zero or less means no
// limit; with 1000, a width of 1000 is taken and 1001 is not. Length has no upper limit.
bool FakePrintBackend::takesCustomSize(const QString& printer, int width, int length)
{
    const FakePrinter* p = find(printer);
    return p && p->customSizes && width > 0 && length > 0 &&
           (p->customWidthMost <= 0 || width <= p->customWidthMost);
}

std::vector<PaperForm> FakePrintBackend::forms(const QString& printer)
{
    m_state->calls.push_back({FakeOp::Forms, printer, 0, {}});
    if (injectedFailure(FakeOp::Forms))
        return {};
    const FakePrinter* p = find(printer);
    return p ? formsOf(*p) : std::vector<PaperForm>{};
}

std::vector<PaperBin> FakePrintBackend::bins(const QString& printer)
{
    m_state->calls.push_back({FakeOp::Bins, printer, 0, {}});
    if (injectedFailure(FakeOp::Bins))
        return {};
    const FakePrinter* p = find(printer);
    return p ? p->bins : std::vector<PaperBin>{};
}

std::optional<DeviceSettings> FakePrintBackend::defaultSettings(const QString& printer)
{
    m_state->calls.push_back({FakeOp::DefaultSettings, printer, 0, {}});
    if (injectedFailure(FakeOp::DefaultSettings))
        return std::nullopt;
    const FakePrinter* p = find(printer);
    if (!p)
        return std::nullopt;
    DeviceSettings s;
    s.printerName = printer;
    s.fields =
        FieldOrientation | FieldPaperSize | FieldPaperLength | FieldPaperWidth | FieldFormName;
    if (p->copies)
        s.fields |= FieldCopies;
    if (!p->bins.empty())
        s.fields |= FieldDefaultSource;
    if (const auto paper = defaultPaperOf(*p)) {
        s.paperSize = paper->code;
        s.paperLength = paper->length;
        s.paperWidth = paper->width;
        s.formName = paper->name;
    }
    s.defaultSource = p->defaultSource;
    return s;
}

// Corrects the settings in place to what the printer can do; on failure they are left unchanged.
bool FakePrintBackend::mergeSettings(DeviceSettings& settings)
{
    m_state->calls.push_back({FakeOp::MergeSettings, settings.printerName, 0, {}});
    if (injectedFailure(FakeOp::MergeSettings))
        return false;
    const FakePrinter* p = find(settings.printerName);
    if (!p)
        return false;
    if (settings.orientation != OrientationLandscape)
        settings.orientation = OrientationPortrait;
    // Where the printer makes copies, 0 becomes 1 and 5 stays 5; where it does not, the result is
    // 1 whatever was asked.
    settings.copies = p->copies ? std::max(1, settings.copies) : 1;
    // A source the printer has no bin for falls back to 0. With makePrinter's bins, 4 is kept and
    // 7 becomes 0.
    if (std::none_of(p->bins.begin(), p->bins.end(),
                     [&](const PaperBin& b) { return b.id == settings.defaultSource; }))
        settings.defaultSource = 0;
    return true;
}

// Shared by deviceMetrics and startDoc, so both settle paper alike; call.op decides whose
// requested failure is used up. The caller adds the call to the log afterwards, when its detail is
// filled in.
std::optional<DeviceMetrics> FakePrintBackend::metricsOf(const DeviceSettings& settings,
                                                         FakeCall& call)
{
    if (injectedFailure(call.op))
        return std::nullopt;
    const FakePrinter* p = find(settings.printerName);
    if (!p)
        return std::nullopt;
    const auto paper = resolvePaper(settings, formsOf(*p), defaultPaperOf(*p));
    if (!paper) {
        setError(PrintErrorCode::BadSettings, QStringLiteral("No paper size is set."));
        return std::nullopt;
    }
    // Only for deviceMetrics: for startDoc the detail already holds the document's name.
    if (call.op == FakeOp::DeviceMetrics)
        call.detail = QStringLiteral("%1x%2").arg(paper->width).arg(paper->length);
    return makeDeviceMetrics(QSize(paper->width, paper->length), settings.orientation, p->margins,
                             p->dpiX, p->dpiY);
}

std::optional<DeviceMetrics> FakePrintBackend::deviceMetrics(const DeviceSettings& settings)
{
    FakeCall call{FakeOp::DeviceMetrics, settings.printerName, 0, {}};
    auto metrics = metricsOf(settings, call);
    m_state->calls.push_back(call);
    return metrics;
}

std::unique_ptr<PrintJob> FakePrintBackend::startDoc(const DeviceSettings& settings,
                                                     const DocInfo& doc)
{
    FakeCall call{FakeOp::StartDoc, settings.printerName, 0, doc.documentName};
    const auto metrics = metricsOf(settings, call);
    // A document that cannot start is logged with job 0 and uses up no id.
    if (!metrics) {
        m_state->calls.push_back(call);
        return nullptr;
    }
    // A job a page each creates its jobs as its pages are sent.
    const bool perPage = doc.jobPerPage && m_state->jobPerPage;
    call.jobId = perPage ? 0 : m_state->nextJobId++;
    m_state->calls.push_back(call);
    // An ordinary document's job exists from here on, still without pages, so that doEndPage finds
    // it by id and adds to it.
    if (!perPage)
        m_state->jobs.push_back({call.jobId, settings, doc, *metrics, {}, JobState::Spooling});
    DocInfo taken = doc;
    taken.jobPerPage = perPage;
    return std::make_unique<FakePrintJob>(m_state, call.jobId, settings, *metrics, taken);
}

JobStatus FakePrintBackend::jobStatus(const QString& printer, int jobId)
{
    m_state->calls.push_back({FakeOp::JobStatus, printer, jobId, {}});
    if (injectedFailure(FakeOp::JobStatus))
        return {};
    // A state set by the test comes before the recorded job, and needs no such job to exist.
    if (auto it = m_state->jobStates.find(jobId); it != m_state->jobStates.end())
        return it->second;
    const FakeJob* j = m_state->job(jobId);
    // A job asked for on another printer is treated like an unknown one: a default status, with no
    // error set.
    if (!j || j->settings.printerName != printer)
        return {};
    return {j->state, {}};
}

} // namespace platform
