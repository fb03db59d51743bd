/*
 * Checks the check-character calculations and the date formatting against tables of fixed inputs
 * and expected texts, and one checksum also against a second, bitwise computation of it. The
 * formatting tests pass a ready-made local time, built by at(), and an explicit locale, so the
 * machine's clock and language play no part. The code page is shared by the whole process instead,
 * which is why the Algorithms and Conversions tests set it before they call anything.
 */
#include "variables/checksums.h"
#include "variables/date_format.h"

#include "platform/codepage.h"

#include <QRandomGenerator>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

TEST(CheckCharacters, Algorithms)
{
    platform::CodePage::setName(QStringLiteral("windows-1252"));
    struct
    {
        int algorithm;
        QByteArray data;
        // Empty where no check character results, as for the letter in "12A". The rows of
        // algorithm 0 agree with summing Code 39 values modulo 43: ABC gives 10 + 11 + 12 = 33, an
        // X. AB*C; gives 10 + 11 = 21, an L, so data stops at the inner star and the semicolon
        // behind it no longer matters, while in A;B it voids the result.
        QByteArray check;
    } cases[] = {
        {0, "ABC", "X"},
        {0, "*ABC*", "X"},
        {0, "abc", "X"},
        {0, "CODE39", "W"},
        {0, "", ""},
        {0, "A;B", ""},
        {0, "AB*C;", "L"},
        {0, "-. $/+%", "F"},
        {1, "123", "6"},
        {1, "629104150021", "3"},
        {1, "12A", ""},
        {1, "   ", ""},
        {1, "6291 0415 0021", "3"},
        {3, "123", "6"},
        {3, "629104150021", "3"},
        {3, "12A", ""},
        {3, "   ", ""},
        {2, "123", "6"},
        {2, "629104150021", "3"},
        {2, "", ""},
        {4, "123", "4"},
        {4, "   ", "0"},
        {4, "", ""},
        {4, "1x", ""},
        {5, "2875", "9"},
        {5, "1", "5"},
        {5, "12.875", "9"},
        {6, "14685", "6"},
        {6, "00000", "0"},
        {6, "a1b4c6d8e5", "6"},
        {7, "", "00"},
        {7, "1", "73"},
        {7, "12", "8E"},
        {7, "A", "9F"},
        {7, "a", "9F"},
        {7, "X", "9F"},
        {7, "G", ""},
        {8, "1", ""},
        {-1, "1", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalcCheckCharacters(c.algorithm, c.data), c.check)
            << c.algorithm << " " << c.data.constData();
}

// CRC-8 with x^8 + x^7 + x^6 + x^5 + x^3 + 1 over the nibbles' bits, least
// significant bit first: each 1 bit inverts the bits 1, 2, 3, 5 and 8 places on.
QByteArray crc8Reading(const QByteArray& hex)
{
    // Worked for "1": the bits are 1000 and eight zeros. Bit 0 inverts 1, 2, 3, 5 and 8; bit 1,
    // now set, inverts 2, 3, 4, 6 and 9, clearing 2 and 3 again. Bits 4 to 11 end as 1110 1100,
    // which reads back as "73", the value in the table above.
    std::vector<int> bits;
    for (char c : hex) {
        // X counts as 10, the same as A, so "A" and "X" share one checksum.
        const int v = c == 'X' ? 10 : QByteArray(1, c).toInt(nullptr, 16);
        for (int b = 0; b < 4; ++b)
            bits.push_back((v >> b) & 1);
    }
    const size_t n = bits.size();
    // Room for the remainder: the farthest inversion, from bit n - 1, lands on n + 7. Empty input
    // leaves these bits zero and gives "00".
    bits.resize(n + 8, 0);
    // Must run upwards, since an inversion can set or clear a later data bit that is still to be
    // looked at.
    for (size_t i = 0; i < n; ++i)
        if (bits[i])
            for (int d : {1, 2, 3, 5, 8})
                bits[i + size_t(d)] ^= 1;
    QByteArray out;
    for (int nib = 0; nib < 2; ++nib) {
        int v = 0;
        for (int b = 0; b < 4; ++b)
            v |= bits[n + size_t(nib * 4 + b)] << b;
        out += "0123456789ABCDEF"[v];
    }
    return out;
}

TEST(CheckCharacters, NibbleDivisionIsTheCrc8)
{
    // The fixed seed repeats the same 500 strings on each run, so a failure can be reproduced.
    QRandomGenerator random(46);
    for (int i = 0; i < 500; ++i) {
        QByteArray s;
        // The upper bound is excluded: lengths run from 0 to 23, so empty strings can occur.
        const int length = random.bounded(0, 24);
        for (int j = 0; j < length; ++j)
            s += "0123456789ABCDEFX"[random.bounded(17)];
        EXPECT_EQ(CalcXorCheck(s), crc8Reading(s)) << s.constData();
    }
}

TEST(DateFormat, WeekNumbers)
{
    struct
    {
        QDate date;
        // Matches ISO 8601 except at the end of December: 2024-12-31 and 2019-12-30 belong to ISO
        // week 1 of the next year but are expected as 53.
        int week;
    } cases[] = {
        {{2021, 1, 4}, 1},    {{2021, 1, 3}, 53},   {{2024, 12, 31}, 53}, {{2024, 1, 1}, 1},
        {{2016, 1, 1}, 53},   {{1969, 12, 31}, 53}, {{2020, 12, 31}, 53}, {{2015, 12, 31}, 53},
        {{2019, 12, 30}, 53}, {{2023, 6, 15}, 24},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WeekNumber(c.date), c.week) << c.date.toString(Qt::ISODate).toStdString();

    struct
    {
        QByteArray format;
        // Percent signs pair up from the left, so %%W is a literal and stays, while in %%%W the
        // third sign starts a conversion.
        QByteArray replaced;
    } formats[] = {
        {"%W", "53"}, {"%U/%W", "53/53"}, {"%%W", "%%W"}, {"%%%W", "%%53"},
        {"x", "x"},   {"%#W", "%#W"},     {"%", "%"},
    };
    for (const auto& f : formats) {
        QByteArray format = f.format;
        FormatWeekNumber(format, QDate(2024, 12, 31));
        EXPECT_EQ(format, f.replaced) << f.format.constData();
    }
}

LocalDateTime at(int y, int m, int d, int h, int min, int s = 0)
{
    LocalDateTime t;
    t.date = QDate(y, m, d);
    t.time = QTime(h, min, s);
    t.zoneName = QStringLiteral("UTC");
    return t;
}

TEST(DateFormat, Conversions)
{
    platform::CodePage::setName(QStringLiteral("windows-1252"));
    const QLocale en(QStringLiteral("en_US"));
    const QLocale de(QStringLiteral("de_DE"));
    const LocalDateTime noon = at(2024, 12, 31, 12, 0);
    struct
    {
        QByteArray format;
        // An unknown conversion or a lone percent sign comes out as typed. %U is 52 here but 53
        // from FormatWeekNumber, so the two functions treat it differently.
        QByteArray en;
    } cases[] = {
        {"%d.%m.%y", "31.12.24"},
        {"%A %d %B %Y", "Tuesday 31 December 2024"},
        {"%I:%M %p", "12:00 PM"},
        {"%a %b", "Tue Dec"},
        {"%H%M%S %j %w", "120000 366 2"},
        {"%U %W", "52 53"},
        {"%z %Z", "+0000 UTC"},
        {"%Q", "%Q"},
        {"%#Q", "%#Q"},
        {"100%", "100%"},
        {"%%W", "%W"},
        {"%#d.%#m.%#y %#j", "31.12.24 366"},
        {"%x", "12/31/24"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.format, noon, en), c.en) << c.format.constData();

    EXPECT_EQ(FormatDateTime("%A %d %B %Y", noon, de), "Dienstag 31 Dezember 2024");
    const LocalDateTime early = at(2025, 3, 5, 0, 7, 9);
    // The # drops the leading zero of day, month, hour and second; %M without it keeps 07. Hour 0
    // is 12 AM on the twelve-hour clock.
    EXPECT_EQ(FormatDateTime("%#d.%#m. %#H:%M:%#S %I %p", early, en), "5.3. 0:07:9 12 AM");
    EXPECT_EQ(FormatDateTime("%d %m %j", early, en), "05 03 064");
    // A name the code page lacks is written with "?".
    const QLocale ru(QStringLiteral("ru_RU"));
    EXPECT_EQ(FormatDateTime("%B", noon, ru), QByteArray(ru.monthName(12).size(), '?'));
    LocalDateTime east = noon;
    east.utcOffset = -(5 * 3600 + 30 * 60);
    EXPECT_EQ(FormatDateTime("%z", east, en), "-0530");
}

TEST(DateFormat, BufferLimit)
{
    const LocalDateTime noon = at(2024, 12, 31, 12, 0);
    const QLocale en(QStringLiteral("en_US"));
    EXPECT_EQ(FormatDateTime(QByteArray(127, 'x'), noon, en).size(), 127);
    EXPECT_EQ(FormatDateTime(QByteArray(128, 'x'), noon, en), "");
    // The limit of 127 bytes applies to the expanded text: 123 and a four-digit year just fit, one
    // more byte gives an empty result, not a cut one.
    EXPECT_EQ(FormatDateTime(QByteArray(123, 'x') + "%Y", noon, en).size(), 127);
    EXPECT_EQ(FormatDateTime(QByteArray(124, 'x') + "%Y", noon, en), "");
    QByteArray many;
    for (int i = 0; i < 20000; ++i)
        many += "%A";
    EXPECT_EQ(FormatDateTime(many, noon, en), "");
}

TEST(DateFormat, EnvironmentRange)
{
    ScriptEnvironment env;
    env.setTimeZone(QTimeZone::utc());
    EXPECT_TRUE(env.localTime(0).has_value());
    EXPECT_EQ(env.localTime(0)->date, QDate(1970, 1, 1));
    // The last second of the year 9999 in UTC; the lower bound below is the first second of the
    // year 1.
    EXPECT_TRUE(env.localTime(253402300799LL).has_value());
    EXPECT_FALSE(env.localTime(253402300800LL).has_value());
    EXPECT_TRUE(env.localTime(-62135596800LL).has_value());
    EXPECT_FALSE(env.localTime(-62135596801LL).has_value());
    env.setTimeZone(QTimeZone("Europe/Berlin"));
    // Noon UTC on 31 December 2024, when Berlin is on winter time, one hour ahead.
    const auto berlin = env.localTime(1735646400);
    ASSERT_TRUE(berlin.has_value());
    EXPECT_EQ(berlin->time, QTime(13, 0));
    EXPECT_EQ(berlin->utcOffset, 3600);
}

} // namespace
