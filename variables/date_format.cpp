/*
 * Turns a local date and time into code-page text by strftime-style conversions and works out week
 * numbers. FormatDateTime walks the format byte by byte and sends each piece to Output, which
 * drops the whole result once it would outgrow its buffer. FormatWeekNumber is a separate pass
 * over the format that puts in WeekNumber's figure. It has to run before FormatDateTime, whose own
 * U and W conversions count weeks in the C library's way.
 */
#include "date_format.h"

#include "platform/codepage.h"

#include <cstring>

namespace {

// Weekday 0 (Sunday) to 6 (Saturday).
int weekday(const QDate& d)
{
    // Qt counts Monday as 1 to Sunday as 7, so the remainder moves Sunday to 0 and leaves the
    // other days as they are.
    return d.dayOfWeek() % 7;
}

// The bounded output: a fixed buffer that refuses to reach its size.
class Output
{
public:
    void add(const char* s, qsizetype n)
    {
        // Using >= keeps one byte for the terminator: with 120 bytes written, 7 more are taken
        // (127) and 8 are refused. A refused piece is not written in part, and m_full stays set,
        // so a shorter piece that comes later cannot slip in after the gap.
        if (m_full || m_size + n >= DateBufferSize) {
            m_full = true;
            return;
        }
        std::memcpy(m_buffer + m_size, s, size_t(n));
        m_size += n;
    }
    void add(char c) { add(&c, 1); }
    void add(const QByteArray& s) { add(s.constData(), s.size()); }
    void add(const QString& s) { add(platform::CodePage::encode(s)); }
    // Decimal with at least width digits (zero-padded), or none with noPad.
    void number(int value, int width, bool noPad)
    {
        char digits[16];
        int n = 0;
        const bool negative = value < 0;
        // Negating in unsigned arithmetic is defined even for the smallest int. The digits come
        // out lowest first and are reversed below.
        unsigned v = negative ? 0u - unsigned(value) : unsigned(value);
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v);
        // The zeros go in before the sign, so -5 with width 2 becomes "-05".
        if (!noPad)
            while (n < width)
                digits[n++] = '0';
        if (negative)
            digits[n++] = '-';
        char text[16];
        for (int i = 0; i < n; ++i)
            text[i] = digits[n - 1 - i];
        add(text, n);
    }
    bool full() const { return m_full; }
    QByteArray result() const { return m_full ? QByteArray() : QByteArray(m_buffer, m_size); }

private:
    char m_buffer[DateBufferSize];
    qsizetype m_size = 0;
    bool m_full = false;
};

// The locale's long time layout without its time-zone field.
QString timeLayout(const QLocale& locale)
{
    const QString layout = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (QChar c : layout) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        // An unquoted t is Qt's time-zone field; inside quotes it is literal text. A doubled quote
        // flips the state twice and so changes nothing. "HH:mm:ss t" loses the t here and the
        // space left behind in the trim below.
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    return out.trimmed();
}

} // namespace

int WeekNumber(const QDate& date)
{
    static constexpr int offset[7] = {-1, 0, 1, 2, 3, -3, -2};
    const int year = date.year();
    // The offset is picked by the weekday of 1 January. For 1 January 2021, a Friday, (-3 + 1 + 6)
    // / 7 is 0, so the day belongs to the last week of 2020. That year began on a Wednesday, and
    // (2 + 366 + 6) / 7 gives 53.
    int week = (offset[weekday(QDate(year, 1, 1))] + date.dayOfYear() + 6) / 7;
    if (week <= 0) {
        const QDate lastYearEnd(year - 1, 12, 31);
        week = (offset[weekday(QDate(year - 1, 1, 1))] + lastYearEnd.dayOfYear() + 6) / 7;
    }
    return week;
}

void FormatWeekNumber(QByteArray& format, const QDate& date)
{
    if (!format.contains("%U") && !format.contains("%W"))
        return;
    const QByteArray week = QByteArray::number(WeekNumber(date)).rightJustified(2, '0');
    QByteArray out;
    out.reserve(format.size());
    for (qsizetype i = 0; i < format.size(); ++i) {
        const char c = format.at(i);
        if (c == '%' && i + 1 < format.size()) {
            const char next = format.at(i + 1);
            if (next == 'U' || next == 'W') {
                out += week;
                ++i;
                continue;
            }
            // Both signs are copied in one step. Otherwise the second one would be read as the
            // start of a conversion, and "%%W" would turn into a percent sign and a week number.
            if (next == '%') {
                out += "%%";
                ++i;
                continue;
            }
        }
        out += c;
    }
    format = out;
}

QByteArray FormatDateTime(const QByteArray& format, const LocalDateTime& t, const QLocale& locale)
{
    Output out;
    const QDate& date = t.date;
    const QTime& time = t.time;
    const qsizetype size = format.size();
    for (qsizetype i = 0; i < size && !out.full(); ++i) {
        const char c = format.at(i);
        if (c != '%') {
            out.add(c);
            continue;
        }
        qsizetype j = i + 1;
        const bool alternate = j < size && format.at(j) == '#';
        if (alternate)
            ++j;
        // Nothing follows to convert, and reading format.at(j) would run past the end.
        if (j >= size) {
            out.add(format.constData() + i, size - i); // a lone "%" (or "%#") at the end
            break;
        }
        const int yday = date.dayOfYear() - 1;
        const int wday = weekday(date);
        switch (format.at(j)) {
        case 'a':
            out.add(locale.dayName(date.dayOfWeek(), QLocale::ShortFormat));
            break;
        case 'A':
            out.add(locale.dayName(date.dayOfWeek(), QLocale::LongFormat));
            break;
        case 'b':
            out.add(locale.monthName(date.month(), QLocale::ShortFormat));
            break;
        case 'B':
            out.add(locale.monthName(date.month(), QLocale::LongFormat));
            break;
        case 'c':
            out.add(locale.toString(date, alternate ? QLocale::LongFormat : QLocale::ShortFormat));
            out.add(' ');
            out.add(locale.toString(time, timeLayout(locale)));
            break;
        case 'd':
            out.number(date.day(), 2, alternate);
            break;
        case 'H':
            out.number(time.hour(), 2, alternate);
            break;
        case 'I':
            // Midnight and noon both show as 12, and 13 becomes 1.
            out.number(time.hour() % 12 == 0 ? 12 : time.hour() % 12, 2, alternate);
            break;
        case 'j':
            out.number(yday + 1, 3, alternate);
            break;
        case 'm':
            out.number(date.month(), 2, alternate);
            break;
        case 'M':
            out.number(time.minute(), 2, alternate);
            break;
        case 'p':
            out.add(time.hour() < 12 ? locale.amText() : locale.pmText());
            break;
        case 'S':
            out.number(time.second(), 2, alternate);
            break;
        case 'U':
            // Counts weeks from the year's first Sunday; earlier days are week 0. Friday 1 January
            // 2021 gives (0 + 7 - 5) / 7 = 0, Sunday the 3rd gives (2 + 7 - 0) / 7 = 1.
            out.number((yday + 7 - wday) / 7, 2, alternate);
            break;
        case 'w':
            out.number(wday, 1, alternate);
            break;
        case 'W':
            // The same count with Monday as first day: (wday + 6) % 7 makes Monday 0 and Sunday 6.
            out.number((yday + 7 - (wday + 6) % 7) / 7, 2, alternate);
            break;
        case 'x':
            out.add(locale.toString(date, alternate ? QLocale::LongFormat : QLocale::ShortFormat));
            break;
        case 'X':
            out.add(locale.toString(time, timeLayout(locale)));
            break;
        case 'y':
            out.number(date.year() % 100, 2, alternate);
            break;
        case 'Y':
            out.number(date.year(), 1, alternate);
            break;
        case 'z': {
            // The offset is in seconds. The sign is taken off first so that hours and minutes are
            // both positive: -12600 gives 210 minutes and prints "-0330".
            const int minutes = (t.utcOffset < 0 ? -t.utcOffset : t.utcOffset) / 60;
            out.add(t.utcOffset < 0 ? '-' : '+');
            out.number(minutes / 60, 2, false);
            out.number(minutes % 60, 2, false);
            break;
        }
        case 'Z':
            out.add(t.zoneName);
            break;
        case '%':
            out.add('%');
            break;
        default:
            // Unknown conversion: copied as written, flag included.
            out.add(format.constData() + i, j + 1 - i);
            break;
        }
        // Continues after the conversion letter; the flag, if there was one, has been used up too.
        i = j;
    }
    return out.result();
}
