/*
 * Decodes a single percent escape, checking how many characters are left before it reads them and
 * changing the output and position only on a match.
 */
#include "barcode/percent_escape.h"

#include "platform/ascii.h"

namespace percent_escape {

bool ReadByteEscape(const QByteArray& s, qsizetype& i, QByteArray& out)
{
    const qsizetype n = s.size();
    if (i + 1 >= n)
        return false;
    const char e = s[i + 1];
    const qsizetype left = n - (i + 2);
    if (e == '%') {
        out += '%';
        i += 2;
        return true;
    }
    if ((e == 'D' || e == 'd') && left >= 3 && platform::IsAsciiDigit(s[i + 2]) &&
        platform::IsAsciiDigit(s[i + 3]) && platform::IsAsciiDigit(s[i + 4])) {
        const int v = (s[i + 2] - '0') * 100 + (s[i + 3] - '0') * 10 + (s[i + 4] - '0');
        // "%D300" gives 300 % 256 = 44, a comma.
        out += char(v % 256);
        i += 5;
        return true;
    }
    // Too few characters count as -1, like a bad digit, so one test refuses both.
    const int high = left >= 2 ? platform::HexDigitValue(s[i + 2]) : -1;
    const int low = left >= 2 ? platform::HexDigitValue(s[i + 3]) : -1;
    if ((e == 'H' || e == 'h') && high >= 0 && low >= 0) {
        out += char(high * 16 + low);
        i += 4;
        return true;
    }
    return false;
}

} // namespace percent_escape
