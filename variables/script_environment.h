#pragma once

#include <QByteArray>
#include <QDate>
#include <QLocale>
#include <QTime>
#include <QTimeZone>

#include <optional>

// A moment as the local clock shows it: what the date formatter needs.
struct LocalDateTime
{
    QDate date;
    QTime time;
    // Seconds east of UTC, and the zone's abbreviation (for %z and %Z).
    int utcOffset = 0;
    QString zoneName;
};

// The clock, time zone and locale that the script language and the date/time
// stamp read: the system's by default; tests and callers that need a fixed
// answer pin any of the three.
class ScriptEnvironment
{
public:
    ScriptEnvironment() = default;

    // The unpinned environment: system clock, local time zone, the user's
    // default locale (QLocale()) at the time of each call.
    static const ScriptEnvironment& system();

    void setCurrentTime(qint64 secondsSinceEpoch) { m_now = secondsSinceEpoch; }
    void setTimeZone(const QTimeZone& zone) { m_zone = zone; }
    void setLocale(const QLocale& locale) { m_locale = locale; }

    // Seconds since 1970-01-01 00:00 UTC.
    qint64 currentTime() const;
    // The local date and time of t; nothing when it falls outside the years
    // 1 to 9999.
    std::optional<LocalDateTime> localTime(qint64 secondsSinceEpoch) const;
    QLocale locale() const;
    // The locale's decimal separator as one code-page byte ("." when the
    // locale's is not a single byte).
    char decimalPoint() const;

private:
    std::optional<qint64> m_now;
    std::optional<QTimeZone> m_zone;
    std::optional<QLocale> m_locale;
};
