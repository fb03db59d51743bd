#pragma once

#include "platform/print_backend.h"

#include <QElapsedTimer>

#include <memory>
#include <vector>

namespace platform {

// A Dest or Default line of an lpoptions file (CUPS's per-user and system destination
// defaults): the destination it names, "queue" or "queue/instance", whether it is the default,
// and the options it sets ("media=A6 sides=two-sided-long-edge").
struct LpOptionsEntry
{
    QString destination;
    bool isDefault = false;
    QByteArray options;

    bool operator==(const LpOptionsEntry&) const = default;
};
// The Dest and Default lines of an lpoptions file's text, in order; other lines are skipped.
std::vector<LpOptionsEntry> ParseLpOptions(const QByteArray& text);

struct PrinterFacts;
struct QueueList;

// The print system of the machine: CUPS, the scheduler named by CUPS_SERVER or the client
// configuration. The list of printers and the default come from one request of ours (settled
// the way the library settles them); papers, resolutions and printable areas from the queue's
// driver description, fetched once and read the way Qt's print support reads it; the default
// resolution, copies, paper sources, job submission and job state from libcups.
// A job's pages are drawn into a PDF in a temporary file; StartDoc creates the CUPS job (so
// its id is known from the start and its state reads as Spooling while the program writes
// it) and EndDoc sends the PDF as the job's one document. A job with an output file is
// written to that file as PDF and never reaches the scheduler.
class CupsPrintBackend : public PrintBackend
{
public:
    CupsPrintBackend();
    ~CupsPrintBackend() override;

    QString backendName() const override { return QStringLiteral("cups"); }
    std::vector<PrinterInfo> printers() override;
    QString defaultPrinter() override;
    std::optional<PrinterInfo> printerInfo(const QString& printer) override;
    std::optional<DeviceSettings> defaultSettings(const QString& printer) override;
    bool mergeSettings(DeviceSettings& settings) override;
    std::vector<PaperForm> forms(const QString& printer) override;
    bool takesCustomSize(const QString& printer, int width, int length) override;
    std::vector<PaperBin> bins(const QString& printer) override;
    std::optional<DeviceMetrics> deviceMetrics(const DeviceSettings& settings) override;
    // A job of a page each is sent in groups: at most JobPerPageGroup pages, or the pages that
    // ended within JobPerPageWaitMs of the group's first, share one PDF document, so that its
    // fonts are written once a group, and each page then goes to a job of its own. A thread
    // with a connection of its own sends a group while the next is drawn.
    bool takesJobPerPage() const override { return true; }
    static constexpr int JobPerPageGroup = 128;
    static constexpr int JobPerPageWaitMs = 500;
    std::unique_ptr<PrintJob> startDoc(const DeviceSettings& settings, const DocInfo& doc) override;
    JobStatus jobStatus(const QString& printer, int jobId) override;

private:
    struct Resolved;
    struct Answers;
    // Whether the scheduler answers (asked with a short timeout, the answer kept a few
    // seconds); ServerUnavailable when it does not.
    bool reachable();
    // What the printers told, kept as long as the scheduler's answer is: a print run of many
    // jobs asks each printer once.
    Answers& answers();
    // The queues, their ports and the default, asked once per answer.
    const QueueList& queueList();
    // The scheduler's queue that `printer` names ("queue" or "queue/instance"); nothing, with
    // the error set, when there is none.
    std::optional<PrinterInfo> findQueue(const QString& printer);
    // What the printer's driver description tells, fetched and read once per answer on the
    // run's connection; null, with the error set, for an unknown printer.
    std::shared_ptr<const PrinterFacts> findPrinter(const QString& printer);
    std::optional<Resolved> resolve(const DeviceSettings& settings);
    int m_nextFileJobId = 1;
    QElapsedTimer m_probed;
    bool m_reachable = false;
    // The scheduler's default queue, as the probe was told it.
    QString m_serverDefault;
    std::unique_ptr<Answers> m_answers;
    QElapsedTimer m_answered;
    std::shared_ptr<class SchedulerConnection> m_connection;
};

} // namespace platform
