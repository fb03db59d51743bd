/*
 * Creates print jobs over IPP and sends each its PDF, riding out a scheduler that is away or at
 * its job limit. startJob() repeats createJob() until it yields a job id, which submit() then
 * fills through sendDocument(). When the connection is lost, awaitScheduler() pauses and
 * reconnects, and submit() asks queryJob() what became of the job before sending anything twice.
 * The methods share m_http, which may be null after a reconnect and is tested before use, and
 * m_jobId, which names the latest job created. startJob() has to succeed before submit() or
 * cancel() has a job to work on.
 */
#include "platform/cups_job_requests.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

namespace platform {

namespace {

// A held job counts as Spooling only while its reasons include "job-incoming", that is, while it
// still waits for its document. submit() relies on the difference: it sends the document again to
// a Spooling job but takes a Held one as complete.
JobState mapJobState(int state, const QStringList& reasons)
{
    switch (state) {
    case IPP_JSTATE_PENDING:
        return JobState::Pending;
    case IPP_JSTATE_HELD:
        return reasons.contains(QStringLiteral("job-incoming")) ? JobState::Spooling
                                                                : JobState::Held;
    case IPP_JSTATE_PROCESSING:
        return JobState::Printing;
    case IPP_JSTATE_STOPPED:
        return JobState::Stopped;
    case IPP_JSTATE_CANCELED:
        return JobState::Cancelled;
    case IPP_JSTATE_ABORTED:
        return JobState::Aborted;
    case IPP_JSTATE_COMPLETED:
        return JobState::Completed;
    default:
        return JobState::Unknown;
    }
}

// A question about queue `queue` (Get-Printer-Attributes) asking for the attributes `wanted`.
template <int N> ipp_t* queueQuestion(const QByteArray& queue, const char* const (&wanted)[N])
{
    // The request belongs to the caller until cupsDoRequest() takes it, which also frees it. N
    // comes from the array itself, so the count cannot drift from the names listed.
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri(queue).constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", N, nullptr,
                  wanted);
    return request;
}

// Whether the scheduler lists queue `queue`.
bool queueListed(http_t* http, const QByteArray& queue)
{
    static const char* const wanted[] = {"printer-name"};
    ipp_t* response = cupsDoRequest(http, queueQuestion(queue, wanted), "/");
    // The success codes run from 0 up to IPP_STATUS_OK_CONFLICTING, which is 2, so this comparison
    // accepts a request carried out with some attributes ignored or replaced.
    const bool listed = response && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING;
    ippDelete(response);
    return listed;
}

} // namespace

JobStatus queryJob(http_t* http, const QByteArray& queue, int jobId)
{
    JobStatus status;
    // Job ids start at 1; without an id or a queue there is nothing to ask, and the status goes
    // back as it was constructed.
    if (jobId <= 0 || queue.isEmpty())
        return status;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri(queue).constData());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    static const char* const wanted[] = {"job-state", "job-state-reasons", "job-printer-uri"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                  wanted);
    ipp_t* response = cupsDoRequest(http, request, "/");
    if (!response)
        return status;
    if (ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
        const QByteArray suffix = "/printers/" + queue;
        ipp_attribute_t* printer = ippFindAttribute(response, "job-printer-uri", IPP_TAG_URI);
        const char* printerUri = printer ? ippGetString(printer, 0, nullptr) : nullptr;
        // A job on another queue is not reported. The slash in the suffix keeps similar names
        // apart: for queue "office", a URI ending in "/printers/back-office" does not match
        // "/printers/office". A response without the URI is taken as ours.
        const bool ours = !printerUri || QByteArray(printerUri).endsWith(suffix);
        ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
        if (ours && state) {
            // The reasons are gathered before the state is mapped, because mapJobState() needs
            // them to tell Spooling from Held.
            if (ipp_attribute_t* r =
                    ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD))
                for (int i = 0; i < ippGetCount(r); ++i)
                    status.reasons.push_back(QString::fromUtf8(ippGetString(r, i, nullptr)));
            status.state = mapJobState(ippGetInteger(state, 0), status.reasons);
        }
    }
    // Read before the response is deleted, and acted on afterwards, since queueListed() sends a
    // request of its own on the same connection.
    const bool notFound = ippGetStatusCode(response) == IPP_STATUS_ERROR_NOT_FOUND;
    ippDelete(response);
    // A job the scheduler does not know on a queue it lists is one it has finished with and
    // purged (at its job limit it purges the oldest to admit new ones).
    if (notFound && queueListed(http, queue))
        status.state = JobState::NotListed;
    return status;
}

void JobRequests::reconnect(bool afresh)
{
    // Dropping first gives up whatever request is half finished on the old connection; without
    // `afresh` the current one may be kept.
    if (afresh)
        m_connection->drop();
    m_http = m_connection->get();
}

// One round of waiting for a lost scheduler. The caller keeps `away` across rounds, so the limit
// covers the whole absence and not a single pause. True means try again, not that the scheduler is
// back: m_http may still be null.
bool JobRequests::awaitScheduler(QElapsedTimer& away)
{
    if (!away.isValid())
        away.start();
    if (away.elapsed() >= qint64(PrintSilenceSeconds()) * 1000) {
        m_connection->awayTooLong();
        return false;
    }
    const QString note =
        QCoreApplication::translate("platform::CupsPrintBackend",
                                    "waiting for the print system to answer again; it is waited "
                                    "for up to %1")
            .arg(WaitText(PrintSilenceSeconds()));
    if (m_waiting) {
        // The callback makes the pause itself and may end the waiting; without one the thread
        // sleeps here, so that the retries do not spin.
        if (!m_waiting(note))
            return false;
    } else {
        QThread::msleep(JobLimitRetryMs);
    }
    reconnect(true);
    return true;
}

bool JobRequests::startJob()
{
    // Two clocks run here: `away` times a lost connection and is reset once the scheduler answers,
    // while `waited` times refusals from the first one on.
    QElapsedTimer waited;
    QElapsedTimer away;
    for (;;) {
        const int id = m_http ? createJob() : 0;
        if (id > 0) {
            m_jobId = id;
            m_accepted.start();
            return true;
        }
        // A scheduler that restarts refuses connections for a while: ridden out as silence is.
        // A job it created before the answer was lost has no document and prints nothing.
        if (m_connection->connectionLost(m_http)) {
            if (awaitScheduler(away))
                continue;
            setError(PrintErrorCode::JobRejected, cannotStart(m_connection->failureReason()));
            return false;
        }
        away.invalidate();
        // Both are read before queueAccepting() sends its own request, which replaces the last
        // CUPS error.
        const ipp_status_t status = cupsLastError();
        const QString reason = m_connection->failureReason();
        // Only a job limit is worth waiting for; any other refusal would come back the same and
        // ends the try at once.
        if (!m_http || !atJobLimit(status, reason)) {
            setError(PrintErrorCode::JobRejected, cannotStart(reason));
            return false;
        }
        if (!waited.isValid())
            waited.start();
        // The wait counts from the last accepted job if there was one. With a limit of 600 seconds
        // and a job accepted 590 seconds ago, 10 seconds are left, however recent the first
        // refusal is.
        const QElapsedTimer& since = m_accepted.isValid() ? m_accepted : waited;
        QString refusing;
        bool stopped = false;
        // A queue that is gone or closed to jobs ends the wait early. A stopped one does not: it
        // only changes the wording, since it may be started again within the limit.
        if (!queueAccepting(&refusing, &stopped)) {
            setError(PrintErrorCode::JobRejected, cannotStart(refusing));
            return false;
        }
        const QString queue = QString::fromUtf8(m_queue);
        if (since.elapsed() >= qint64(QueueWaitSeconds()) * 1000) {
            setError(
                PrintErrorCode::JobRejected,
                cannotStart(stopped ? QCoreApplication::translate(
                                          "platform::CupsPrintBackend",
                                          "%1 is stopped and has taken no job for %2")
                                          .arg(queue, WaitText(QueueWaitSeconds()))
                                    : QCoreApplication::translate("platform::CupsPrintBackend",
                                                                  "%1 has taken no job for %2 (%3)")
                                          .arg(queue, WaitText(QueueWaitSeconds()), reason)));
            return false;
        }
        const QString note =
            stopped ? QCoreApplication::translate(
                          "platform::CupsPrintBackend",
                          "waiting for %1 to take more jobs: the queue is stopped; it is waited "
                          "for up to %2")
                          .arg(queue, WaitText(QueueWaitSeconds()))
                    : QCoreApplication::translate("platform::CupsPrintBackend",
                                                  "waiting for %1 to take more jobs (%2)")
                          .arg(queue, reason);
        // Without a callback the job limit is not waited out, unlike a lost connection, which
        // awaitScheduler() rides out by sleeping.
        if (!m_waiting || !m_waiting(note)) {
            setError(PrintErrorCode::JobRejected, cannotStart(reason));
            return false;
        }
        reconnect();
    }
}

bool JobRequests::submit(QIODevice& document)
{
    // Not reset within this call: all losses while sending this document share one limit, counted
    // from the first. startJob() keeps a clock of its own.
    QElapsedTimer away;
    Sent sent = m_http ? sendDocument(document) : Sent::Failed;
    for (;;) {
        if (sent == Sent::Taken)
            return true;
        if (sent == Sent::JobGone) {
            // The new job replaces m_jobId, so the document, sent again from its start, goes to
            // that one.
            if (!startJob())
                return false;
            sent = sendDocument(document);
            continue;
        }
        // Waiting helps only against a lost connection. A document that cannot be read, or a
        // refusal the scheduler did answer, leaves the loop for the error below.
        if (sent == Sent::Unread || !m_connection->connectionLost(m_http) || !awaitScheduler(away))
            break;
        // The scheduler is back (or not yet): a job that holds its document was taken before
        // the answer was lost and is not sent again; one still waiting for it gets it now.
        switch (m_http ? queryJob(m_http, m_queue, m_jobId).state : JobState::Unknown) {
        case JobState::Spooling:
            sent = sendDocument(document);
            break;
        case JobState::Pending:
        case JobState::Held:
        case JobState::Printing:
        case JobState::Stopped:
        case JobState::Completed:
            sent = Sent::Taken;
            break;
        case JobState::Cancelled:
        case JobState::Aborted:
        case JobState::NotListed:
            sent = Sent::JobGone;
            break;
        // Nothing could be learned about the job. As Failed it goes round again: another wait if
        // the connection is still lost, otherwise the error.
        case JobState::Unknown:
            sent = Sent::Failed;
            break;
        }
    }
    setError(PrintErrorCode::JobRejected,
             QCoreApplication::translate("platform::CupsPrintBackend",
                                         "The print system did not take the job: %1")
                 .arg(m_connection->failureReason()));
    // The cancel needs a connection without a half-sent document on it. It removes the job that
    // was created but never properly filled; its result does not matter, as the error is already
    // set.
    reconnect(true);
    cancel();
    return false;
}

bool JobRequests::cancel()
{
    if (!m_http || m_jobId <= 0)
        return false;
    // The last argument, 0, cancels the job without purging it from the scheduler's records.
    return cupsCancelJob2(m_http, m_queue.constData(), m_jobId, 0) <= IPP_STATUS_OK_CONFLICTING;
}

QString JobRequests::cannotStart(const QString& reason)
{
    return QCoreApplication::translate("platform::CupsPrintBackend",
                                       "The print system took no new job: %1")
        .arg(reason);
}

bool JobRequests::atJobLimit(ipp_status_t status, const QString& reason)
{
    // IPP_STATUS_ERROR_NOT_POSSIBLE covers many refusals, so its text has to decide: "Too many
    // active jobs" counts as the limit, a text that begins otherwise does not.
    return status == IPP_STATUS_ERROR_TOO_MANY_JOBS ||
           status == IPP_STATUS_ERROR_TOO_MANY_SUBSCRIPTIONS || status == IPP_STATUS_ERROR_BUSY ||
           (status == IPP_STATUS_ERROR_NOT_POSSIBLE &&
            reason.startsWith(QLatin1String("Too many"), Qt::CaseInsensitive));
}

bool JobRequests::queueAccepting(QString* why, bool* stopped)
{
    *stopped = false;
    static const char* const wanted[] = {"printer-is-accepting-jobs", "printer-state"};
    ipp_t* response = cupsDoRequest(m_http, queueQuestion(m_queue, wanted), "/");
    // ippFindAttribute() returns null for a null response, so a request without an answer leaves
    // `stopped` false.
    if (ipp_attribute_t* state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
        *stopped = ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
    // Holds unless something below speaks against it; a response that lacks the attribute counts
    // as accepting.
    bool accepting = true;
    if (!response && m_connection->silent()) {
        accepting = false; // the scheduler fell silent: the run ends with that
        *why = m_connection->failureReason();
    } else if (!response || ippGetStatusCode(response) == IPP_STATUS_ERROR_NOT_FOUND) {
        accepting = response == nullptr; // no answer: the next try tells
        if (!accepting)
            *why = QCoreApplication::translate("platform::CupsPrintBackend",
                                               "the printer %1 no longer exists")
                       .arg(QString::fromUtf8(m_queue));
    } else if (ipp_attribute_t* a =
                   ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
               a && !ippGetBoolean(a, 0)) {
        accepting = false;
        *why = QCoreApplication::translate("platform::CupsPrintBackend",
                                           "the printer %1 no longer accepts jobs")
                   .arg(QString::fromUtf8(m_queue));
    }
    ippDelete(response);
    // The deleted response is only compared with null here, not read. After no answer a new
    // connection is made, so that the next createJob() does not use the failed one.
    if (!response)
        reconnect(true);
    return accepting;
}

// Returns the new job's id, or 0 for every kind of failure; startJob() finds the cause from the
// connection and the last CUPS error.
int JobRequests::createJob()
{
    cups_option_t* options = nullptr;
    int n = 0;
    // cupsAddOption() replaces an option of the same name, so of duplicates in m_options the last
    // one counts.
    for (const auto& [name, value] : m_options)
        n = cupsAddOption(name.constData(), value.constData(), n, &options);
    ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri(m_queue).constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                 m_title.constData());
    // Each call encodes just the options that belong to its group. The operation group has to come
    // first, as IPP puts it ahead of the job attributes.
    cupsEncodeOptions2(request, n, options, IPP_TAG_OPERATION);
    cupsEncodeOptions2(request, n, options, IPP_TAG_JOB);
    cupsFreeOptions(n, options);
    const QByteArray resource = "/printers/" + m_queue;
    ipp_t* response = cupsDoRequest(m_http, request, resource.constData());
    int id = 0;
    if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
        if (ipp_attribute_t* a = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER))
            id = ippGetInteger(a, 0);
    }
    ippDelete(response);
    return id;
}

JobRequests::Sent JobRequests::sendDocument(QIODevice& document)
{
    // Back to the start each time, because an earlier attempt may have read part or all of the
    // document.
    if (!m_http || !document.seek(0))
        return Sent::Failed;
    // The final 1 marks this as the job's last document, so the scheduler need not wait for more
    // before printing.
    if (cupsStartDocument(m_http, m_queue.constData(), m_jobId, m_title.constData(),
                          CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE)
        return Sent::Failed;
    const QByteArray resource = "/printers/" + m_queue;
    // The document goes out in pieces of at most 65,536 bytes: one of 150,000 bytes takes two full
    // pieces and a last one of 18,928.
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    while (!document.atEnd()) {
        const qint64 n = document.read(buffer.data(), buffer.size());
        if (n <= 0) {
            // Dropping the connection stops the scheduler from taking a cut-off document.
            m_connection->drop();
            // The dropped connection must not be used again through this pointer; submit() makes a
            // new one before it cancels the job.
            m_http = nullptr;
            return Sent::Unread;
        }
        // A write the scheduler cuts short is no result yet: its response, fetched below, tells
        // whether the job is gone or the sending failed.
        if (cupsWriteRequestData(m_http, buffer.constData(), size_t(n)) != HTTP_STATUS_CONTINUE)
            break;
    }
    ipp_t* response = cupsGetResponse(m_http, resource.constData());
    Sent sent = Sent::Failed;
    if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
        sent = Sent::Taken;
        if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
            if (ippGetInteger(a, 0) >= IPP_JSTATE_CANCELED)
                sent = Sent::JobGone;
    } else if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
        // A job purged meanwhile; the rest of its request may still be on the way.
        reconnect(true);
        sent = Sent::JobGone;
    }
    ippDelete(response);
    return sent;
}

} // namespace platform
