#include "platform/cups_print_job.h"

#include "platform/cups_print_backend.h"
#include "platform/pdf_pages.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

namespace platform {

namespace {

// Job names (job-name is a name of at most 255 octets).
constexpr qsizetype MaxJobNameBytes = 255;

// The title as a job name: UTF-8, cut to the limit on a character boundary.
QByteArray jobName(const QString& title)
{
    QByteArray bytes = title.toUtf8();
    if (bytes.size() <= MaxJobNameBytes)
        return bytes;
    qsizetype n = MaxJobNameBytes;
    // bytes[n] is the first byte left out; a continuation byte there means its character
    // started before the cut and goes too.
    while (n > 0 && (uchar(bytes[n]) & 0xC0) == 0x80)
        --n;
    bytes.truncate(n);
    return bytes;
}

} // namespace

CupsPrintJob::CupsPrintJob(const DeviceSettings& settings, const DeviceMetrics& metrics,
                           const QByteArray& queue, const QString& title,
                           std::vector<std::pair<QByteArray, QByteArray>> options,
                           std::shared_ptr<SchedulerConnection> connection, bool jobPerPage)
    : PrintJob(0, settings, metrics),
      m_requests(queue, jobName(title), std::move(options), std::move(connection)),
      m_spool(QDir::tempPath() + QStringLiteral("/tavelle-job-XXXXXX.pdf")),
      m_jobPerPage(jobPerPage)
{
    // Pages held back go out after the wait even when no page follows soon: the program
    // may be waiting on the user between data sets. A failure then is reported by the
    // job's next step.
    m_groupTimer.setSingleShot(true);
    m_groupTimer.callOnTimeout([this] {
        if (!isPageOpen() && !m_groupFailed && !handOver())
            m_groupFailed = true;
    });
    if (m_jobPerPage)
        m_sender = std::make_unique<GroupSender>(m_requests.queue(), m_requests.title(),
                                                 m_requests.options());
    // A job of its own waits out the scheduler's job limit here, on the caller's thread.
    m_requests.setWaiting([this](const QString& note) {
        if (!tellWaiting(note))
            return false;
        QThread::msleep(JobLimitRetryMs);
        return true;
    });
}

int CupsPrintJob::pagesSent() const
{
    if (m_jobPerPage)
        return m_sender->pagesSent();
    return PrintJob::pagesSent();
}

std::vector<int> CupsPrintJob::sentJobIds() const
{
    if (m_jobPerPage)
        return m_sender->sentJobIds();
    return PrintJob::sentJobIds();
}

bool CupsPrintJob::open(const PaperForm& paper, PrintError* error)
{
    m_paper = paper;
    if (!m_spool.open()) {
        *error = {PrintErrorCode::OutputFailed,
                  QCoreApplication::translate("platform::CupsPrintBackend",
                                              "Unable to create a spool file: %1")
                      .arg(m_spool.errorString())};
        return false;
    }
    if (m_jobPerPage) {
        startWriter();
        return true;
    }
    // A scheduler that refuses the connection (restarting) is waited for by startJob.
    m_requests.reconnect();
    if (!m_requests.startJob()) {
        *error = m_requests.error();
        setError(error->code, error->message);
        return false;
    }
    setJobId(m_requests.jobId());
    // Nothing goes to the scheduler until EndDoc, which asks for the connection again.
    m_requests.release();
    startWriter();
    return true;
}

QPainter* CupsPrintJob::doStartPage()
{
    if (m_jobPerPage && !stillSending())
        return nullptr;
    QPainter* painter = m_writer->beginPage();
    if (!painter)
        setError(PrintErrorCode::OutputFailed,
                 QCoreApplication::translate("platform::CupsPrintBackend",
                                             "Unable to begin a PDF page."));
    return painter;
}

bool CupsPrintJob::doEndPage()
{
    if (!m_jobPerPage)
        return true;
    if (!stillSending())
        return false;
    if (!m_groupStarted.isValid()) {
        m_groupStarted.start();
        m_groupTimer.start(CupsPrintBackend::JobPerPageWaitMs);
    }
    if (m_writer->pages() >= CupsPrintBackend::JobPerPageGroup ||
        m_groupStarted.elapsed() >= CupsPrintBackend::JobPerPageWaitMs)
        return handOver();
    return true;
}

bool CupsPrintJob::doEndDoc()
{
    if (m_jobPerPage) {
        // The last group goes out, and the job ends when every page is sent.
        bool sent = stillSending() && handOver();
        if (sent)
            sent = m_sender->finish(observer()) && stillSending();
        if (!sent)
            m_sender->stop();
        return sent;
    }
    const bool written = m_writer->finish() && m_spool.flush();
    m_requests.reconnect();
    if (m_writer->pages() == 0) {
        m_requests.cancel();
        return true;
    }
    if (!written) {
        spoolFailed();
        m_requests.cancel();
        return false;
    }
    const bool submitted = m_requests.submit(m_spool);
    setJobId(m_requests.jobId());
    if (!submitted)
        setError(m_requests.error().code, m_requests.error().message);
    return submitted;
}

bool CupsPrintJob::doAbortDoc()
{
    m_groupTimer.stop();
    if (m_writer)
        m_writer->finish();
    // The pages of a job a page each that were not sent yet are dropped with the spool, and
    // the sending ends after the job in flight.
    if (m_jobPerPage) {
        m_sender->stop();
        setJobId(m_sender->sentJobId());
        return true;
    }
    m_requests.reconnect();
    return m_requests.cancel();
}

GroupSender::Observer CupsPrintJob::observer()
{
    return [this](const QString& note) { return tellWaiting(note); };
}

void CupsPrintJob::spoolFailed()
{
    setError(PrintErrorCode::OutputFailed,
             QCoreApplication::translate("platform::CupsPrintBackend",
                                         "Unable to write the spool file: %1")
                 .arg(m_spool.errorString()));
}

void CupsPrintJob::startWriter()
{
    m_writer.reset();
    m_spool.resize(0);
    m_spool.seek(0);
    m_writer = std::make_unique<PdfPageWriter>(&m_spool, m_paper, metrics(), settings().orientation,
                                               QString::fromUtf8(m_requests.title()));
}

bool CupsPrintJob::stillSending()
{
    setJobId(m_sender->sentJobId());
    if (m_groupFailed)
        return false;
    const PrintError failure = m_sender->failure();
    if (!failure)
        return true;
    setError(failure.code, failure.message);
    m_groupFailed = true;
    return false;
}

bool CupsPrintJob::handOver()
{
    m_groupStarted.invalidate();
    m_groupTimer.stop();
    if (m_writer->pages() == 0)
        return true;
    const bool written = m_writer->finish() && m_spool.flush() && m_spool.seek(0);
    const QByteArray pdf = written ? m_spool.readAll() : QByteArray();
    startWriter();
    if (!written || pdf.isEmpty()) {
        spoolFailed();
        return false;
    }
    // Cut here, while the sender is still busy with the group before: the sending of a
    // group then waits for nothing but the scheduler.
    QString why;
    std::vector<QByteArray> pages = splitPdfPages(pdf, &why);
    if (pages.empty()) {
        setError(PrintErrorCode::OutputFailed, why);
        return false;
    }
    if (m_sender->hand(std::move(pages), observer()))
        return true;
    stillSending();
    return false;
}

} // namespace platform
