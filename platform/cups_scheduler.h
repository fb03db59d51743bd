#pragma once

// The CUPS backend's way to the scheduler: the connection a print run shares, the timeouts and
// the small requests every part of the backend makes.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <cups/cups.h>

namespace platform {

// How long one call may wait for the scheduler, in seconds: one that accepts connections and
// never answers must not hold a program for ever.
constexpr double SchedulerTimeout = 10.0;
// A job's own connection waits longer: the scheduler answers a document once it has it all.
constexpr double JobConnectionTimeout = 30.0;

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

private:
    http_t* m_http = nullptr;
    QElapsedTimer m_used;
};

} // namespace platform
