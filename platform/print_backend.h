#pragma once

#include "platform/geometry.h"

#include <QMargins>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QPainter;

namespace platform {

// Every length here is in tenths of a millimetre; resolutions are in dots per inch.

// Paper sizes by their DEVMODE paper code. Searched in this order: the first row that matches
// wins (B4 before the B4 envelope of the same size).
struct PaperSizeEntry
{
    int code;
    const char* name;
    int length;
    int width;
};
std::span<const PaperSizeEntry> paperSizeTable();
const PaperSizeEntry* findPaperSize(int code);
const PaperSizeEntry* findPaperSizeBySize(int width, int length);

inline constexpr int OrientationPortrait = 1;
inline constexpr int OrientationLandscape = 2;
inline constexpr int PaperUser = 256; // a paper size given only by length and width

// Which members of DeviceSettings a printer honours, with the DEVMODE field bits.
enum DeviceField : quint32
{
    FieldOrientation = 0x1,
    FieldPaperSize = 0x2,
    FieldPaperLength = 0x4,
    FieldPaperWidth = 0x8,
    FieldCopies = 0x100, // the printer makes copies itself
    FieldDefaultSource = 0x200,
    FieldFormName = 0x10000,
};

// The settings of one printer for a job: what the DEVMODE holds on the platform the label
// files come from. The paper is chosen by `paperSize` when the printer or the paper-size table
// knows the code, else by `paperWidth` and `paperLength` when both are set, else by
// `formName`, else it is the printer's default paper.
struct DeviceSettings
{
    QString printerName;
    quint32 fields = 0;
    int orientation = OrientationPortrait;
    int paperSize = 0;
    int paperLength = 0; // of the paper held in portrait
    int paperWidth = 0;
    QString formName;
    int defaultSource = 0; // a PaperBin id; 0 lets the printer choose
    int copies = 1;

    bool operator==(const DeviceSettings&) const = default;
};

struct PrinterInfo
{
    QString name;
    QString description;
    QString location;
    QString driver; // make and model
    QString port;   // where the output goes: a device address, or "FILE:"
    bool isDefault = false;
};

// A paper size the printer offers (a "form"), held in portrait.
struct PaperForm
{
    QString name; // shown to the user
    QString key;  // the print system's name for it, empty for a size of our own
    int code = 0; // DEVMODE paper code, 0 when it has none
    int width = 0;
    int length = 0;

    bool operator==(const PaperForm&) const = default;
};

// A paper source (bin, tray). Ids follow the DEVMODE bin numbers where the source is one of
// the common kinds (1 upper, 2 lower, 3 middle, 4 manual, 5 envelope, 7 automatic, 11 large
// capacity); other sources count from 256 in the printer's order.
struct PaperBin
{
    int id = 0;
    QString name;
    QString key;

    bool operator==(const PaperBin&) const = default;
};

// What the printer's device context tells: the resolution and, in 0.1 mm on the page as
// oriented, the page size and the printable area (left and top are the physical offsets from
// the page's corner; right and bottom are left and top plus the printable width and height).
struct DeviceMetrics
{
    int dpiX = 0;
    int dpiY = 0;
    int pageWidth = 0;
    int pageHeight = 0;
    Rect printableArea;

    // Maps 0.1 mm to device units.
    QTransform tenthMmToDevice() const { return QTransform::fromScale(dpiX / 254.0, dpiY / 254.0); }
    bool operator==(const DeviceMetrics&) const = default;
};

// The page metrics of `paper` (portrait, in 0.1 mm) whose unprintable margins in portrait are
// `margins`; landscape turns the page a quarter counter-clockwise, so the portrait bottom
// margin becomes the left one.
DeviceMetrics makeDeviceMetrics(QSize paper, int orientation, QMargins margins, int dpiX, int dpiY);

// The paper that `settings` asks for among `forms` (see DeviceSettings). A size that matches
// no form comes back as a form with an empty key and the settings' code. nullopt when the
// settings name no paper and there is no fallback.
std::optional<PaperForm> resolvePaper(const DeviceSettings& settings,
                                      const std::vector<PaperForm>& forms,
                                      const std::optional<PaperForm>& fallback);

// The print system's view of a job.
enum class JobState
{
    Unknown,  // not found, or the print system could not be asked
    Spooling, // open: the program is still writing it
    Pending,  // waiting for the printer
    Held,
    Printing,
    Stopped, // the printer stopped on an error
    Cancelled,
    Aborted, // the print system gave up on it
    Completed,
    // Its queue is there but the print system no longer lists the job: it has finished with it
    // (completed, cancelled or aborted) and purged it from its history.
    NotListed,
};

struct JobStatus
{
    JobState state = JobState::Unknown;
    QStringList reasons;
};

enum class PrintErrorCode
{
    None,
    NoPrinter,         // no printer is installed, or no default printer
    UnknownPrinter,    // no printer of that name
    ServerUnavailable, // the print system does not answer
    BadSettings,       // the settings name no usable paper
    OutputFailed,      // the output (spool or file) could not be written
    JobRejected,       // the print system refused or lost the job
    BadState,          // a job operation out of order
};

struct PrintError
{
    PrintErrorCode code = PrintErrorCode::None;
    QString message;

    explicit operator bool() const { return code != PrintErrorCode::None; }
};

struct DocInfo
{
    QString documentName;
    QString outputFile; // print to this file (PDF) instead of the printer when set
    // Each page is a print-system job of its own. A backend may hold ended pages back briefly
    // and send them in groups; jobId() is then the id of the last job sent (0 before any).
    // Only for backends that take it (takesJobPerPage), and not with an output file.
    bool jobPerPage = false;
};

// One open print job. Pages are drawn with the painter that startPage returns, in device
// units at the metrics' resolution, with (0, 0) at the printable area's top-left corner and y
// growing downward; each page starts with a fresh painter state and the painter is valid until
// endPage. A job that is destroyed while still open is aborted.
class PrintJob
{
public:
    virtual ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // The print system's job id (above 0). EndDoc may change it when the print system had
    // dropped the waiting job and the pages went to a new one. A job written to a file has an
    // id of the backend's own.
    int jobId() const { return m_jobId; }
    const DeviceMetrics& metrics() const { return m_metrics; }
    const DeviceSettings& settings() const { return m_settings; }
    bool isOpen() const { return m_state == State::Open; }
    bool isPageOpen() const { return m_pageOpen; }
    int pagesEnded() const { return m_pagesEnded; }
    const PrintError& error() const { return m_error; }

    // Null on failure (the job stays open).
    QPainter* startPage();
    bool endPage();
    // Ends an open page first (the job is aborted when that fails). A job without pages prints
    // nothing and succeeds.
    bool endDoc();
    // Discards the job; true when the print system took the cancellation.
    bool abortDoc();
    // The pages the print system took: all of a job that ended well, none of another, unless
    // the backend sends pages as they end (a job a page each).
    virtual int pagesSent() const;
    // The print system's jobs that took pages of this one, in turn (a job a page each has one a
    // page).
    virtual std::vector<int> sentJobIds() const;
    // Told, on the caller's thread, what the job waits for while the print system holds it back
    // (its job limit), and an empty note when it goes on; false from it gives the job up.
    using WaitObserver = std::function<bool(const QString& note)>;
    void setWaitObserver(WaitObserver observer) { m_waitObserver = std::move(observer); }

protected:
    PrintJob(int jobId, const DeviceSettings& settings, const DeviceMetrics& metrics);
    virtual QPainter* doStartPage() = 0;
    virtual bool doEndPage() = 0;
    virtual bool doEndDoc() = 0;
    virtual bool doAbortDoc() = 0;
    // For destructors of derived jobs: aborts the job when it is still open.
    void abandon();
    void setError(PrintErrorCode code, const QString& message);
    void setJobId(int id) { m_jobId = id; }
    // Tells the observer what the job waits for; false when it gives the job up.
    bool tellWaiting(const QString& note) { return !m_waitObserver || m_waitObserver(note); }

private:
    enum class State
    {
        Open,
        Ended,
        Aborted
    };
    int m_jobId;
    DeviceSettings m_settings;
    DeviceMetrics m_metrics;
    State m_state = State::Open;
    bool m_pageOpen = false;
    QPainter* m_painter = nullptr;
    int m_pagesEnded = 0;
    PrintError m_error;
    WaitObserver m_waitObserver;
};

// The print system as the printer object sees it: printers, their settings, papers and bins,
// the device metrics for a set of settings, jobs and their state. Operations that fail leave
// the reason in lastError().
class PrintBackend
{
public:
    virtual ~PrintBackend();

    virtual QString backendName() const = 0;

    virtual std::vector<PrinterInfo> printers() = 0;
    // Empty when there is none.
    virtual QString defaultPrinter() = 0;
    virtual std::optional<PrinterInfo> printerInfo(const QString& printer);

    // The printer's own defaults, with `fields` telling what it honours.
    virtual std::optional<DeviceSettings> defaultSettings(const QString& printer) = 0;
    // Checks settings against their printer and brings out-of-range values back to what the
    // printer accepts; false (settings unchanged) when the printer does not exist.
    virtual bool mergeSettings(DeviceSettings& settings) = 0;
    virtual std::vector<PaperForm> forms(const QString& printer) = 0;
    // Whether the printer takes a paper of this size (0.1 mm, held in portrait, this way round)
    // that is none of its forms; none does unless its backend says so.
    virtual bool takesCustomSize(const QString& printer, int width, int length);
    virtual std::vector<PaperBin> bins(const QString& printer) = 0;

    // The device context's resolution and printable area for these settings.
    virtual std::optional<DeviceMetrics> deviceMetrics(const DeviceSettings& settings) = 0;

    // Whether startDoc honours DocInfo::jobPerPage; a backend that does not makes one job of
    // the document.
    virtual bool takesJobPerPage() const { return false; }
    // Null on failure. The backend must outlive its jobs.
    virtual std::unique_ptr<PrintJob> startDoc(const DeviceSettings& settings,
                                               const DocInfo& doc) = 0;
    virtual JobStatus jobStatus(const QString& printer, int jobId) = 0;

    const PrintError& lastError() const { return m_lastError; }

protected:
    void setError(PrintErrorCode code, const QString& message);
    void clearError() { m_lastError = {}; }

private:
    PrintError m_lastError;
};

// The program's backend: CUPS unless a test or an option put another in its place.
PrintBackend& printBackend();
// Replaces the program's backend and returns the previous one (null when none was made yet).
std::unique_ptr<PrintBackend> setPrintBackend(std::unique_ptr<PrintBackend> backend);

} // namespace platform
