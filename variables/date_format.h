#pragma once

#include "variables/script_environment.h"

#include <QByteArray>
#include <QDate>
#include <QLocale>

// Date and time texts of the script functions DATE$ and TIME$ and of the
// date/time stamp: a bounded formatter with the C library's conversion codes,
// and the label programs' week numbers.

// Results must fit a buffer of this many bytes, its terminator included: 127
// bytes fit, a longer result is empty.
constexpr int DateBufferSize = 128;

// The week number of date: the ISO 8601 week (weeks from Monday, week 1 holding
// the year's first Thursday), except that the last days of December that ISO
// counts as week 1 of the next year are week 53.
int WeekNumber(const QDate& date);

// Replaces every "%U" and "%W" of format by WeekNumber(date) as two digits.
// An escaped percent sign ("%%") is skipped, so "%%W" stays as written.
void FormatWeekNumber(QByteArray& format, const QDate& date);

// Formats t by the conversions of format (code-page bytes): %a %A %b %B %c %d
// %H %I %j %m %M %p %S %U %w %W %x %X %y %Y %z %Z %%, with the "#" flag
// (numbers without leading zeros; %#c and %#x the long date). Names, AM/PM
// and date layouts come from locale, written in the code page ("?" for a
// character it lacks). An unknown conversion or a final lone "%" is copied as
// written. A result of DateBufferSize bytes or more is empty; the formatter
// stops writing at that size.
QByteArray FormatDateTime(const QByteArray& format, const LocalDateTime& t, const QLocale& locale);
