#pragma once

#include "platform/cups_group_sender.h"
#include "platform/cups_job_requests.h"
#include "platform/cups_scheduler.h"
#include "platform/pdf_print_backend.h"
#include "platform/print_backend.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryFile>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

namespace platform {

// A job on a CUPS queue: pages go into a PDF in a temporary file that EndDoc sends. A job of a
// page each creates no CUPS job at the start: its pages go into the PDF in groups, and each
// group is cut into one-page PDFs for a sender that sends a job a page (the fonts are written
// once a group, not once a page).
class CupsPrintJob : public PrintJob
{
public:
    CupsPrintJob(const DeviceSettings& settings, const DeviceMetrics& metrics,
                 const QByteArray& queue, const QString& title,
                 std::vector<std::pair<QByteArray, QByteArray>> options,
                 std::shared_ptr<SchedulerConnection> connection, bool jobPerPage);

    int pagesSent() const override;
    std::vector<int> sentJobIds() const override;

    ~CupsPrintJob() override { abandon(); }

    // Opens the spool file and creates the CUPS job (a job of a page each creates its jobs as
    // its pages are sent).
    bool open(const PaperForm& paper, PrintError* error);

protected:
    QPainter* doStartPage() override;
    bool doEndPage() override;
    bool doEndDoc() override;
    bool doAbortDoc() override;

private:
    GroupSender::Observer observer();

    void spoolFailed();

    // A fresh PDF in the emptied spool file for the pages that follow.
    void startWriter();

    // Whether the pages handed over so far went out or are on their way: false, with the
    // failure's reason as the job's error, once one failed. The job's id follows the pages sent.
    bool stillSending();

    // Hands the pages held back to the sender and starts a new group.
    bool handOver();

    JobRequests m_requests;
    QTemporaryFile m_spool;
    const bool m_jobPerPage;
    PaperForm m_paper;
    QElapsedTimer m_groupStarted; // since the first page of the group held back ended
    QTimer m_groupTimer;          // hands the group over when the wait is over and no page came
    bool m_groupFailed = false;   // a group failed: the job's next step fails
    std::unique_ptr<PdfPageWriter> m_writer;
    std::unique_ptr<GroupSender> m_sender; // a job a page each's
};

} // namespace platform
