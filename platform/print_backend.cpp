/*
 * Holds the part of printing that backends share: choosing the paper that settings ask for,
 * turning paper and margins into page metrics, and keeping job calls in order. PrintJob's public
 * methods check the state, then hand the work to the backend's do-methods. A job starts open and
 * ends up ended or aborted, after which page and document calls fail with BadState. The program's
 * backend sits in one static holder, which printBackend fills on first use and setPrintBackend
 * swaps.
 */
#include "platform/print_backend.h"

#include "platform/cups_print_backend.h"

#include <QCoreApplication>
#include <QPainter>

#include <array>
#include <cstdlib>

namespace platform {

namespace {

// Rows give code, name, length and width, with the longer side as the length; a row with the two
// swapped would describe the paper on its side.
constexpr std::array<PaperSizeEntry, 16> kPaperSizes{{
    {66, "A2", 5940, 4200},
    {8, "A3", 4200, 2970},
    {9, "A4", 2970, 2100},
    {11, "A5", 2100, 1480},
    {70, "A6", 1480, 1050},
    {42, "B4", 3530, 2500},
    {27, "DL envelope", 2200, 1100},
    {30, "C4 envelope", 3240, 2290},
    {28, "C5 envelope", 2290, 1620},
    {31, "C6 envelope", 1620, 1140},
    {32, "C65 envelope", 2290, 1140},
    {33, "B4 envelope", 3530, 2500},
    {34, "B5 envelope", 2500, 1760},
    {35, "B6 envelope", 1760, 1250},
    {5, "Legal", 3556, 2159},
    {1, "Letter", 2794, 2159},
}};

// Printers round their sizes from other units: a form within 0.1 mm is the same paper.
bool sameSize(int a, int b)
{
    // With 2159 as one size, 2158 and 2160 match and 2161 does not.
    return std::abs(a - b) <= 1;
}

std::unique_ptr<PrintBackend>& currentBackend()
{
    // Made on the first call and empty until a backend is put in; callers get a reference so that
    // they can replace the pointer itself.
    static std::unique_ptr<PrintBackend> backend;
    return backend;
}

} // namespace

std::span<const PaperSizeEntry> paperSizeTable()
{
    return kPaperSizes;
}

const PaperSizeEntry* findPaperSize(int code)
{
    for (const PaperSizeEntry& e : kPaperSizes)
        if (e.code == code)
            return &e;
    return nullptr;
}

const PaperSizeEntry* findPaperSizeBySize(int width, int length)
{
    // Exact and one way round, unlike the search in resolvePaper: width 2100 with length 2970
    // finds A4, the reverse finds nothing.
    for (const PaperSizeEntry& e : kPaperSizes)
        if (e.width == width && e.length == length)
            return &e;
    return nullptr;
}

DeviceMetrics makeDeviceMetrics(QSize paper, int orientation, QMargins margins, int dpiX, int dpiY)
{
    DeviceMetrics m;
    m.dpiX = dpiX;
    m.dpiY = dpiY;
    if (orientation == OrientationLandscape) {
        m.pageWidth = paper.height();
        m.pageHeight = paper.width();
        // QMargins takes left, top, right, bottom. Portrait margins of 10, 20, 30, 40 in that
        // order become 40, 10, 20, 30 in landscape.
        margins = QMargins(margins.bottom(), margins.left(), margins.top(), margins.right());
    } else {
        m.pageWidth = paper.width();
        m.pageHeight = paper.height();
    }
    // Margins wider than the page give an empty area, not one with right before left: a width of
    // 100 with margins of 60 and 60 runs from 60 to 60.
    const int width = std::max(0, m.pageWidth - margins.left() - margins.right());
    const int height = std::max(0, m.pageHeight - margins.top() - margins.bottom());
    m.printableArea =
        Rect(margins.left(), margins.top(), margins.left() + width, margins.top() + height);
    return m;
}

std::optional<PaperForm> resolvePaper(const DeviceSettings& settings,
                                      const std::vector<PaperForm>& forms,
                                      const std::optional<PaperForm>& fallback)
{
    // Takes the first form within the tolerance, so the printer's own name and key are used where
    // it has such a paper.
    auto formOfSize = [&](int width, int length) -> std::optional<PaperForm> {
        for (const PaperForm& f : forms)
            if (sameSize(f.width, width) && sameSize(f.length, length))
                return f;
        return std::nullopt;
    };

    if (settings.paperSize > 0 && settings.paperSize != PaperUser) {
        for (const PaperForm& f : forms)
            if (f.code == settings.paperSize)
                return f;
        // The printer may offer the paper without its code: code 9 still finds a form of 2101 by
        // 2970. A code unknown to both the forms and the table falls through to the width and
        // length.
        if (const PaperSizeEntry* e = findPaperSize(settings.paperSize)) {
            if (auto f = formOfSize(e->width, e->length))
                return f;
            return PaperForm{QString::fromLatin1(e->name), {}, e->code, e->width, e->length};
        }
    }
    if (settings.paperWidth > 0 && settings.paperLength > 0) {
        if (auto f = formOfSize(settings.paperWidth, settings.paperLength))
            return f;
        // The settings' code is kept, so a size given with PaperUser comes back with code 256.
        return PaperForm{QStringLiteral("Custom"),
                         {},
                         settings.paperSize,
                         settings.paperWidth,
                         settings.paperLength};
    }
    if (!settings.formName.isEmpty()) {
        for (const PaperForm& f : forms)
            if (f.name.compare(settings.formName, Qt::CaseInsensitive) == 0 ||
                (!f.key.isEmpty() && f.key.compare(settings.formName, Qt::CaseInsensitive) == 0))
                return f;
    }
    // Also reached when a form name was given but matches nothing, so an unknown name yields the
    // fallback without an error.
    return fallback;
}

bool PrintBackend::takesCustomSize(const QString&, int, int)
{
    return false;
}

// --- PrintJob

PrintJob::PrintJob(int jobId, const DeviceSettings& settings, const DeviceMetrics& metrics)
    : m_jobId(jobId), m_settings(settings), m_metrics(metrics)
{
}

PrintJob::~PrintJob() = default;

void PrintJob::setError(PrintErrorCode code, const QString& message)
{
    m_error = {code, message};
}

QPainter* PrintJob::startPage()
{
    if (m_state != State::Open || m_pageOpen) {
        setError(
            PrintErrorCode::BadState,
            QCoreApplication::translate("platform::PrintBackend", "A page cannot begin here."));
        return nullptr;
    }
    // On failure no page is marked open, so the caller may try again or end the job.
    QPainter* painter = doStartPage();
    if (!painter)
        return nullptr;
    m_pageOpen = true;
    m_painter = painter;
    // Paired with the restore in endPage. A backend may return the same painter for each page, as
    // the PDF one does, and a pen or transform set on one page would otherwise carry over to the
    // next.
    m_painter->save();
    return painter;
}

bool PrintJob::endPage()
{
    if (m_state != State::Open || !m_pageOpen) {
        setError(PrintErrorCode::BadState,
                 QCoreApplication::translate("platform::PrintBackend", "No page is open."));
        return false;
    }
    // Cleared before the backend is asked, so a failed page is not left open and a second endPage
    // gives BadState. The painter is restored first because it is only valid until doEndPage.
    m_pageOpen = false;
    if (m_painter && m_painter->isActive())
        m_painter->restore();
    m_painter = nullptr;
    if (!doEndPage())
        return false;
    ++m_pagesEnded;
    return true;
}

bool PrintJob::endDoc()
{
    if (m_state != State::Open) {
        setError(PrintErrorCode::BadState,
                 QCoreApplication::translate("platform::PrintBackend", "The job is not open."));
        return false;
    }
    if (m_pageOpen && !endPage()) {
        // abortDoc may set an error of its own; the one that explains the failure is kept and put
        // back.
        const PrintError error = m_error;
        abortDoc();
        m_error = error;
        return false;
    }
    const bool ok = doEndDoc();
    // A failed doEndDoc makes the job aborted without a call to doAbortDoc, so the backend must
    // discard its output itself before returning false.
    m_state = ok ? State::Ended : State::Aborted;
    return ok;
}

bool PrintJob::abortDoc()
{
    if (m_state != State::Open) {
        setError(PrintErrorCode::BadState,
                 QCoreApplication::translate("platform::PrintBackend", "The job is not open."));
        return false;
    }
    if (m_pageOpen && m_painter && m_painter->isActive())
        m_painter->restore();
    m_pageOpen = false;
    m_painter = nullptr;
    // Set before the backend is asked, so the job is closed even if the cancellation fails, and
    // abandon() will not try again.
    m_state = State::Aborted;
    return doAbortDoc();
}

int PrintJob::pagesSent() const
{
    return m_state == State::Ended ? m_pagesEnded : 0;
}

std::vector<int> PrintJob::sentJobIds() const
{
    // A job that ended without pages sent nothing and so lists no id.
    if (pagesSent() > 0)
        return {m_jobId};
    return {};
}

void PrintJob::abandon()
{
    // Does nothing once the job has ended or been aborted, so derived destructors can call it
    // unconditionally.
    if (m_state == State::Open)
        abortDoc();
}

// --- PrintBackend

PrintBackend::~PrintBackend() = default;

std::optional<PrinterInfo> PrintBackend::printerInfo(const QString& printer)
{
    // The list is a temporary made for this call, so the entry can be moved out of it.
    for (PrinterInfo& p : printers())
        if (p.name == printer)
            return std::move(p);
    setError(
        PrintErrorCode::UnknownPrinter,
        QCoreApplication::translate("platform::PrintBackend", "There is no printer named \"%1\".")
            .arg(printer));
    return std::nullopt;
}

void PrintBackend::setError(PrintErrorCode code, const QString& message)
{
    m_lastError = {code, message};
}

PrintBackend& printBackend()
{
    std::unique_ptr<PrintBackend>& backend = currentBackend();
    // A backend set before the first call keeps the CUPS one from being made at all.
    if (!backend)
        backend = std::make_unique<CupsPrintBackend>();
    return *backend;
}

std::unique_ptr<PrintBackend> setPrintBackend(std::unique_ptr<PrintBackend> backend)
{
    // The caller now owns the old backend and must keep it while jobs it started exist. Passing
    // null makes the next printBackend call create a new CUPS backend.
    std::unique_ptr<PrintBackend> previous = std::move(currentBackend());
    currentBackend() = std::move(backend);
    return previous;
}

} // namespace platform
