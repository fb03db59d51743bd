#pragma once

#include "platform/print_backend.h"

#include <QPicture>

#include <map>
#include <memory>

namespace platform {

// A printer of the fake backend.
struct FakePrinter
{
    PrinterInfo info;
    std::vector<PaperForm> forms; // empty: the paper-size table
    std::vector<PaperBin> bins;
    QString defaultForm = QStringLiteral("A4");
    int defaultSource = 0;
    bool copies = true;       // the printer makes copies itself
    bool customSizes = false; // it takes a paper of any size
    int customWidthMost = 0;  // ... up to this wide, 0.1 mm (0: any width)
    int dpiX = 300;
    int dpiY = 300;
    QMargins margins; // unprintable margins in portrait, 0.1 mm
};

enum class FakeOp
{
    Printers,
    DefaultPrinter,
    DefaultSettings,
    MergeSettings,
    Forms,
    Bins,
    DeviceMetrics,
    StartDoc,
    StartPage,
    EndPage,
    EndDoc,
    AbortDoc,
    JobStatus,
};
QString fakeOpName(FakeOp op);

struct FakeCall
{
    FakeOp op;
    QString printer;
    int jobId = 0;
    QString detail; // startDoc: the document name; deviceMetrics: "<width>x<height>"
};

// A job as the fake backend saw it, with every page as a recorded picture in device units.
struct FakeJob
{
    int id = 0;
    DeviceSettings settings;
    DocInfo doc;
    DeviceMetrics metrics;
    std::vector<QPicture> pages;
    JobState state = JobState::Spooling; // Spooling while open, then Completed or Cancelled
};

// A backend for tests: printers as configured, every call recorded, failures on request.
class FakePrintBackend : public PrintBackend
{
public:
    FakePrintBackend();
    ~FakePrintBackend() override;

    // A 300 dpi printer with the paper-size table as its forms, A4 by default, two bins
    // (1 "Upper Tray", 4 "Manual Feed"), copies, and margins of 4 mm at the sides and 5 mm at
    // the top and bottom. Its port is "FAKE:".
    static FakePrinter makePrinter(const QString& name);

    void addPrinter(const FakePrinter& printer);
    void removePrinter(const QString& name);
    void setDefaultPrinter(const QString& name);
    // The next `times` calls of `op` fail with `code` (times -1: every call until cleared).
    void failOn(FakeOp op, int times = 1, PrintErrorCode code = PrintErrorCode::JobRejected);
    void clearFailures();
    // What jobStatus reports for the job from now on.
    void setJobState(int jobId, JobState state, const QStringList& reasons = {});
    // The id the next job gets (then counting up).
    void setNextJobId(int id);
    // Takes a job a page each: each page ended is sent at once as a job of its own (completed,
    // with the document's settings), and a page whose EndPage fails is not sent.
    void setJobPerPage(bool on);
    // The pages of every job so far, in the order they were ended, with their job's state.
    std::vector<JobState> pageStates() const;

    const std::vector<FakeCall>& calls() const;
    QStringList callNames() const;
    void clearCalls();
    const std::vector<FakeJob>& jobs() const;
    const FakeJob* job(int jobId) const;

    QString backendName() const override { return QStringLiteral("fake"); }
    bool takesJobPerPage() const override;
    std::vector<PrinterInfo> printers() override;
    QString defaultPrinter() override;
    std::optional<DeviceSettings> defaultSettings(const QString& printer) override;
    bool mergeSettings(DeviceSettings& settings) override;
    std::vector<PaperForm> forms(const QString& printer) override;
    bool takesCustomSize(const QString& printer, int width, int length) override;
    std::vector<PaperBin> bins(const QString& printer) override;
    std::optional<DeviceMetrics> deviceMetrics(const DeviceSettings& settings) override;
    std::unique_ptr<PrintJob> startDoc(const DeviceSettings& settings, const DocInfo& doc) override;
    JobStatus jobStatus(const QString& printer, int jobId) override;

    struct State;

private:
    const FakePrinter* find(const QString& name);
    bool injectedFailure(FakeOp op);
    std::optional<DeviceMetrics> metricsOf(const DeviceSettings& settings, FakeCall& call);
    std::shared_ptr<State> m_state;
};

} // namespace platform
