/*
 * Sends page groups on a second thread through a one-slot handover guarded by m_mutex. hand()
 * fills m_waiting, run() moves the group out and marks itself busy, and send() makes a job of each
 * page through m_requests. Both sides share one condition variable, m_changed, so each wait tests
 * a condition of its own. A failure is kept in m_failure and ends the thread; the caller learns of
 * it from hand() returning false or by asking failure().
 */
#include "platform/cups_group_sender.h"

#include <QBuffer>

#include <chrono>
#include <memory>

namespace platform {

GroupSender::GroupSender(const QByteArray& queue, const QByteArray& title,
                         std::vector<std::pair<QByteArray, QByteArray>> options)
    : m_requests(queue, title, std::move(options), std::make_shared<SchedulerConnection>()),
      m_thread([this] { run(); })
{
    // At the scheduler's job limit the sending waits, saying so to the caller's thread.
    m_requests.setWaiting([this](const QString& note) {
        // Runs on the sending thread, from within m_requests. The timed wait is the pause between
        // two tries; a stop cuts it short and makes the result false, which ends the retrying.
        std::unique_lock lock(m_mutex);
        m_note = note;
        m_noted = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::milliseconds(JobLimitRetryMs),
                           [&] { return m_stopping; });
        return !m_stopping;
    });
}

template <class Done>
bool GroupSender::waitFor(std::unique_lock<std::mutex>& lock, const Observer& observer, Done done)
{
    QString told;
    while (!m_changed.wait_for(lock, std::chrono::milliseconds(200), done)) {
        // Told again every time round, so that a window can answer its user meanwhile.
        if ((m_note.isEmpty() && told.isEmpty()) || !observer)
            continue;
        told = m_note;
        // Unlocked so that the observer may call failure() or sentJobIds(), which take the same
        // mutex, and so that the sending can go on meanwhile.
        lock.unlock();
        const bool goOn = observer(told);
        lock.lock();
        if (!goOn)
            return false;
    }
    if (!told.isEmpty() && observer) {
        lock.unlock();
        observer(QString());
        lock.lock();
    }
    return true;
}

bool GroupSender::hand(std::vector<QByteArray> pages, const Observer& observer)
{
    std::unique_lock lock(m_mutex);
    if (!waitFor(lock, observer, [&] { return !m_waiting || m_failure || m_stopping; }))
        return false;
    if (m_failure || m_stopping)
        return false;
    m_waiting = std::move(pages);
    m_changed.notify_all();
    return true;
}

// True after a failure as well: the caller has to ask failure() to know whether everything went
// out.
bool GroupSender::finish(const Observer& observer)
{
    std::unique_lock lock(m_mutex);
    return waitFor(lock, observer, [&] { return m_failure || (!m_waiting && !m_busy); });
}

void GroupSender::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_waiting.reset();
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void GroupSender::run()
{
    for (;;) {
        std::vector<QByteArray> pages;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_waiting || m_stopping; });
            if (m_stopping)
                return;
            pages = std::move(*m_waiting);
            m_waiting.reset();
            // Set under the same lock that empties m_waiting; otherwise finish() could find
            // neither set and return before this group is sent.
            m_busy = true;
        }
        m_changed.notify_all();
        PrintError failure;
        send(pages, &failure);
        {
            std::lock_guard lock(m_mutex);
            m_busy = false;
            if (failure) {
                m_failure = failure;
                m_waiting.reset();
            }
        }
        m_changed.notify_all();
        if (failure)
            return;
    }
}

bool GroupSender::stopping()
{
    std::lock_guard lock(m_mutex);
    return m_stopping;
}

void GroupSender::send(const std::vector<QByteArray>& pages, PrintError* failure)
{
    m_requests.reconnect();
    for (const QByteArray& page : pages) {
        if (stopping())
            return;
        QBuffer buffer;
        buffer.setData(page);
        buffer.open(QIODevice::ReadOnly);
        const bool started = m_requests.startJob();
        if (started && m_noted) {
            // With the note emptied, waitFor() passes the observer an empty text.
            std::lock_guard lock(m_mutex);
            m_note.clear();
            m_noted = false;
        }
        if (!started || !m_requests.submit(buffer)) {
            *failure = m_requests.error();
            return;
        }
        m_sent = m_requests.jobId();
        {
            std::lock_guard lock(m_mutex);
            m_sentIds.push_back(m_sent);
        }
        ++m_pagesSent;
    }
}

} // namespace platform
