/*
 * Turns a run of failures into a waiting time that doubles up to a limit, and starts over on
 * success. It only reports the time left and blocks nobody.
 */
#include "logon_backoff.h"

#include <QElapsedTimer>

namespace platform {

LogonBackoff::LogonBackoff(Clock clock) : m_clock(std::move(clock))
{
    if (!m_clock) {
        m_clock = [] {
            static QElapsedTimer timer = [] {
                QElapsedTimer t;
                t.start();
                return t;
            }();
            return timer.elapsed();
        };
    }
}

void LogonBackoff::failed()
{
    ++m_failures;
    m_readyAt = m_clock() + delayAfter(m_failures);
}

void LogonBackoff::succeeded()
{
    m_failures = 0;
    m_readyAt = 0;
}

qint64 LogonBackoff::remainingMs() const
{
    if (m_failures == 0)
        return 0;
    return qMax<qint64>(0, m_readyAt - m_clock());
}

qint64 LogonBackoff::delayAfter(int failures)
{
    if (failures <= 0)
        return 0;
    qint64 delay = kFirstDelayMs;
    // Three failures double twice, to 4 x kFirstDelayMs, unless the limit comes first, where the
    // doubling stops.
    for (int n = 1; n < failures && delay < kLongestDelayMs; ++n)
        delay *= 2;
    return qMin(delay, kLongestDelayMs);
}

} // namespace platform
