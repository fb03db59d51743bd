#pragma once

// The CUPS backend's requests about jobs: creating a job (and waiting out the scheduler's job
// limit), sending its document, cancelling it, and asking for its state.

#include "platform/cups_scheduler.h"
#include "platform/print_backend.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QIODevice>
#include <QString>

#include <cups/cups.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

// A queue that refuses a job for its scheduler's job limit is asked again this often, and given up
// when it has taken no job for QueueWaitSeconds().
constexpr int JobLimitRetryMs = 1000;

// The state of job `jobId` on queue `queue`; NotListed when the scheduler has no such job and
// lists the queue, Unknown when the job is not that queue's or the scheduler does not tell.
JobStatus queryJob(http_t* http, const QByteArray& queue, int jobId);

// The requests that create CUPS jobs on a queue and send their documents, on a connection of
// its own or the run's, with the id of the job last created and the reason of the last failure.
// Used by one thread at a time: a job's own on the caller's, the sender's of a job a page each
// on the sender's thread (the library's connections and its last error are per thread).
class JobRequests
{
public:
    JobRequests(const QByteArray& queue, const QByteArray& title,
                std::vector<std::pair<QByteArray, QByteArray>> options,
                std::shared_ptr<SchedulerConnection> connection)
        : m_queue(queue), m_title(title), m_options(std::move(options)),
          m_connection(std::move(connection))
    {
    }

    const QByteArray& queue() const { return m_queue; }
    const QByteArray& title() const { return m_title; }
    const std::vector<std::pair<QByteArray, QByteArray>>& options() const { return m_options; }
    int jobId() const { return m_jobId; }
    // Told what the next job waits for while the scheduler's job limit holds it back; it waits
    // a while itself and gives false to give the job up.
    using Waiting = std::function<bool(const QString& note)>;
    void setWaiting(Waiting waiting) { m_waiting = std::move(waiting); }
    const PrintError& error() const { return m_error; }
    // The connection that the next request goes on; null when there is none.
    http_t* http() const { return m_http; }
    // No connection until the next reconnect.
    void release() { m_http = nullptr; }

    // The connection for what follows; after a failure, a new one.
    void reconnect(bool afresh = false);

    // A new CUPS job for the document that follows; false with the error set when the print
    // system does not create it. A queue at its scheduler's job limit is not a refusal: the job
    // waits until the queue takes jobs again (saying so, and that the queue is stopped when it
    // is), unless the queue stops accepting jobs, has taken none for QueueWaitSeconds() or the
    // scheduler falls silent.
    bool startJob();

    // Sends `document` to the job. The job may have waited long (data entry keeps a job open
    // while the user types), and the scheduler may meanwhile have dropped the job that waits
    // for its document. It takes a document for a cancelled job without complaint but answers
    // with the job's state: the pages then go to a new job. False with the error set (and the
    // job cancelled) when the print system did not take it.
    bool submit(QIODevice& document);

    bool cancel();

    // The scheduler holds jobs back for its limits, not for the job. CUPS answers its own job
    // limits (MaxJobs, MaxJobsPerPrinter, MaxJobsPerUser) with client-error-not-possible and
    // "Too many active jobs." (or "Too many jobs ..."); other schedulers with the codes made
    // for it.
    static bool atJobLimit(ipp_status_t status, const QString& reason);

private:
    void setError(PrintErrorCode code, const QString& message) { m_error = {code, message}; }

    static QString cannotStart(const QString& reason = lastCupsError());

    // After a request failed because the scheduler refused or dropped the connection (a
    // restart): waits a moment, saying so, and connects anew. False when the scheduler has been
    // away since `away` started for the silence limit (the failure is then its silence) or the
    // wait was given up.
    bool awaitScheduler(QElapsedTimer& away);

    // Whether the queue still takes jobs: false, with why, when it rejects them or is gone.
    // *stopped: the queue is stopped (it keeps its jobs and prints none).
    bool queueAccepting(QString* why, bool* stopped);

    // A Create-Job request of our own: the library's call asks for the queue's whole
    // description twice before every job, which costs more than the job itself.
    int createJob();

    enum class Sent
    {
        Taken,
        JobGone, // the job no longer waits for a document: cancelled, aborted or purged
        Failed,
        Unread, // the document could not be read here
    };

    Sent sendDocument(QIODevice& document);

    QByteArray m_queue;
    QByteArray m_title;
    std::vector<std::pair<QByteArray, QByteArray>> m_options;
    std::shared_ptr<SchedulerConnection> m_connection;
    http_t* m_http = nullptr;
    int m_jobId = 0;
    PrintError m_error;
    Waiting m_waiting;
    QElapsedTimer m_accepted; // since the last job the scheduler created
};

} // namespace platform
