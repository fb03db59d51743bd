#pragma once

// The CUPS backend's way to the scheduler: the connection a print run shares, the timeouts and
// the small requests every part of the backend makes.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <cups/cups.h>

#include <atomic>

namespace platform {

// How long one call may wait for the scheduler, in seconds: one that accepts connections and
// never answers must not hold a program for ever.
constexpr double SchedulerTimeout = 10.0;

// How long a request of a print run (a job, its document, a question about a job or a queue)
// waits for the scheduler's answer, in seconds: 60, or what TAVELLE_PRINT_SILENCE_SECONDS gives.
// A scheduler silent for that long fails the request, and the run ends with the reason; a long
// run or a slow queue, which answer, never ends it.
int PrintSilenceSeconds();

// How long a queue that takes no job (stopped, or at its scheduler's job limit) is waited out, in
// seconds: 600, or what TAVELLE_QUEUE_WAIT_SECONDS gives.
int QueueWaitSeconds();

// A wait of that many seconds as a user reads it ("10 minutes", "8 seconds").
QString WaitText(int seconds);

// Whether the scheduler answers a request on http within SchedulerTimeout; what it names as its
// default queue goes to `serverDefault` (empty when it has none).
bool schedulerAnswers(http_t* http, QString* serverDefault);

// The scheduler's address of queue `queue`.
QByteArray printerUri(const QByteArray& queue);

// The reason the library gives for the last failed request on this thread.
QString lastCupsError();

// The connection to the scheduler that the jobs and job-state questions of a print run share,
// so that a run of many jobs pays for one connection, not three per job.
class SchedulerConnection
{
public:
    SchedulerConnection() = default;
    SchedulerConnection(const SchedulerConnection&) = delete;
    SchedulerConnection& operator=(const SchedulerConnection&) = delete;
    ~SchedulerConnection() { drop(); }

    // The connection, opened when there is none or it has been idle too long; null when the
    // scheduler cannot be reached.
    http_t* get();
    // Back to the patience a job's requests need, after a question with a shorter one.
    void setJobTimeout();
    // Closes it; the next get opens a new one.
    void drop();
    // The last request on it failed because the scheduler did not answer within the run's
    // silence limit; cleared by the next connection opened.
    bool silent() const { return m_silent; }
    // Why a request on it failed: the silence, else the library's reason.
    QString failureReason() const;
    // The scheduler has been away (refusing or dropping connections) for the whole silence
    // limit: that counts as its silence.
    void awayTooLong() { m_silent = true; }
    // Whether the last request on http (null: none could be opened) failed because the
    // connection was refused, reset or lost, as while the scheduler restarts, and not for an
    // answer or the silence.
    bool connectionLost(http_t* http) const;

private:
    static int onSilence(http_t* http, void* self);

    http_t* m_http = nullptr;
    QElapsedTimer m_used;
    std::atomic<bool> m_silent = false;
};

} // namespace platform
