/*
 * Answers each query from its pinned value when one is set, otherwise from Qt's clock, local zone
 * or default locale. Nothing is cached, so unpinned answers may differ between calls.
 */
#include "script_environment.h"

#include "platform/codepage.h"

#include <QDateTime>

const ScriptEnvironment& ScriptEnvironment::system()
{
    // Built on first use and const, so the setters cannot pin anything on the shared instance.
    static const ScriptEnvironment environment;
    return environment;
}

qint64 ScriptEnvironment::currentTime() const
{
    return m_now ? *m_now : QDateTime::currentSecsSinceEpoch();
}

std::optional<LocalDateTime> ScriptEnvironment::localTime(qint64 t) const
{
    // Years 1 to 9999 in UTC, with a day's margin for the zone offset; the
    // local year is checked again below.
    constexpr qint64 first = -62135596800LL - 86400; // 0001-01-01 00:00 UTC
    constexpr qint64 last = 253402300799LL + 86400;  // 9999-12-31 23:59:59 UTC
    // One hour past the last UTC second is still 19:59:59 on 9999-12-31 at UTC-5, so it passes
    // here; at UTC the year check below rejects it.
    if (t < first || t > last)
        return std::nullopt;
    const QDateTime dt = m_zone ? QDateTime::fromSecsSinceEpoch(t, *m_zone)
                                : QDateTime::fromSecsSinceEpoch(t, Qt::LocalTime);
    if (!dt.isValid())
        return std::nullopt;
    LocalDateTime local;
    local.date = dt.date();
    local.time = dt.time();
    if (local.date.year() < 1 || local.date.year() > 9999)
        return std::nullopt;
    local.utcOffset = dt.offsetFromUtc();
    local.zoneName = dt.timeZoneAbbreviation();
    return local;
}

QLocale ScriptEnvironment::locale() const
{
    return m_locale ? *m_locale : QLocale();
}

char ScriptEnvironment::decimalPoint() const
{
    const QString point = locale().decimalPoint();
    // Tested first, so encode only sees a separator the code page can hold.
    if (!platform::CodePage::fits(point))
        return '.';
    const QByteArray bytes = platform::CodePage::encode(point);
    return bytes.size() == 1 ? bytes.at(0) : '.';
}
