#pragma once

#include <QtGlobal>

#include <functional>

namespace platform {

// The pause a log-on dialog imposes after wrong passwords: after the first
// failure OK is refused for 1 s, and the pause doubles with every further
// failure up to 30 s. A right password ends it. The clock is injectable so
// tests can move time by hand.
class LogonBackoff
{
public:
    // Milliseconds on a monotonic clock.
    using Clock = std::function<qint64()>;

    // With no clock given, a steady clock of the process.
    explicit LogonBackoff(Clock clock = {});

    // Records a wrong password; the next attempt waits delayAfter(failures()).
    void failed();
    // Records a right password: no pause any more.
    void succeeded();

    // True when an attempt may be made now.
    bool ready() const { return remainingMs() == 0; }
    // Milliseconds until the next attempt may be made (0 when it may now).
    qint64 remainingMs() const;
    int failures() const { return m_failures; }

    // The pause after n consecutive failures: 0, 1000, 2000, 4000, ... 30000.
    static qint64 delayAfter(int failures);

    static constexpr qint64 kFirstDelayMs = 1000;
    static constexpr qint64 kLongestDelayMs = 30000;

private:
    Clock m_clock;
    int m_failures = 0;
    qint64 m_readyAt = 0;
};

} // namespace platform
