#pragma once

#include "platform/cups_job_requests.h"
#include "platform/print_backend.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

// Sends the groups of a job a page each on a thread and a connection of its own while the
// caller draws the next group: each page of a group, already cut into a PDF of its own, goes
// to a job of its own, strictly in turn. At most one group waits besides the one being sent, so a
// caller that draws faster than the scheduler takes waits. The first failure ends the sending:
// nothing after it goes out.
class GroupSender
{
public:
    GroupSender(const QByteArray& queue, const QByteArray& title,
                std::vector<std::pair<QByteArray, QByteArray>> options);
    GroupSender(const GroupSender&) = delete;
    GroupSender& operator=(const GroupSender&) = delete;
    ~GroupSender() { stop(); }

    // What the sending waits for is told to `observer` on the caller's thread (empty when it
    // goes on again); false from it gives the job up.
    using Observer = std::function<bool(const QString& note)>;

    // Hands the one-page PDFs of a group over, once the group before it has gone to the
    // sending; false, with nothing handed over, after a failure or when the observer gave up.
    bool hand(std::vector<QByteArray> pages, const Observer& observer);

    // Waits until everything handed over is sent or a group failed; false when the observer
    // gave up.
    bool finish(const Observer& observer);

    // The pages the scheduler took as jobs.
    int pagesSent() const { return m_pagesSent; }

    // The first failure, if any.
    PrintError failure() const
    {
        std::lock_guard lock(m_mutex);
        return m_failure;
    }

    // The last job whose page the scheduler took; 0 before the first.
    int sentJobId() const { return m_sent; }
    // Every job whose page the scheduler took, in turn.
    std::vector<int> sentJobIds() const
    {
        std::lock_guard lock(m_mutex);
        return m_sentIds;
    }

    // Drops the group that waits, ends the sending after the job in flight and waits for it.
    void stop();

private:
    // Waits for `done`, telling the observer what the sending waits for meanwhile.
    template <class Done>
    bool waitFor(std::unique_lock<std::mutex>& lock, const Observer& observer, Done done);

    void run();

    bool stopping();

    // Sends each page as a job of its own; the pages sent before a failure or a stop stay sent.
    void send(const std::vector<QByteArray>& pages, PrintError* failure);

    JobRequests m_requests; // the sending thread's alone
    std::atomic<int> m_sent = 0;
    std::atomic<int> m_pagesSent = 0;
    QString m_note;       // what the sending waits for; under m_mutex
    bool m_noted = false; // m_note is set; the sending thread's alone
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<std::vector<QByteArray>> m_waiting; // the group handed over, not yet sending
    bool m_busy = false;                              // a group is being sent
    bool m_stopping = false;
    PrintError m_failure;
    std::vector<int> m_sentIds; // under m_mutex
    std::thread m_thread;       // last: it starts when everything above is ready
};

} // namespace platform
