#include "script_text.h"

#include "platform/codepage.h"

#include <QString>

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace script {
namespace {

void buildTable(CaseTable& t)
{
    for (int b = 0; b < 256; ++b) {
        t.upper[b] = static_cast<unsigned char>(b);
        t.lower[b] = static_cast<unsigned char>(b);
    }
    for (int b = 'a'; b <= 'z'; ++b) {
        t.upper[b] = static_cast<unsigned char>(b - 32);
        t.lower[b - 32] = static_cast<unsigned char>(b);
    }
    // Letters of the upper half: a byte maps when its other case is one
    // character that the page writes as one byte and reads back the same.
    for (int b = 128; b < 256; ++b) {
        const QString c = platform::CodePage::decode(QByteArray(1, char(b)));
        if (c.size() != 1 || !c.at(0).isLetter())
            continue;
        auto mapTo = [&](QChar other, unsigned char* slot) {
            if (other == c.at(0))
                return;
            const QString s(other);
            if (!platform::CodePage::fits(s))
                return;
            const QByteArray enc = platform::CodePage::encode(s);
            if (enc.size() == 1 && platform::CodePage::decode(enc) == s)
                slot[b] = static_cast<unsigned char>(enc.at(0));
        };
        mapTo(c.at(0).toUpper(), t.upper);
        mapTo(c.at(0).toLower(), t.lower);
    }
}

QByteArray mapBytes(const QByteArray& s, const unsigned char* map)
{
    QByteArray out(s.size(), Qt::Uninitialized);
    char* dst = out.data();
    for (char ch : s)
        *dst++ = char(map[static_cast<unsigned char>(ch)]);
    return out;
}

bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

locale_t cLocale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return loc;
}

} // namespace

const CaseTable& CaseTable::current()
{
    static CaseTable table;
    static QString builtFor;
    static bool built = false;
    const QString name = platform::CodePage::name();
    if (!built || name != builtFor) {
        buildTable(table);
        builtFor = name;
        built = true;
    }
    return table;
}

QByteArray ToUpper(const QByteArray& s)
{
    return mapBytes(s, CaseTable::current().upper);
}

QByteArray ToLower(const QByteArray& s)
{
    return mapBytes(s, CaseTable::current().lower);
}

qint32 ParseInt(const char* s, qsizetype size)
{
    qsizetype i = 0;
    while (i < size && isCSpace(s[i]))
        ++i;
    bool negative = false;
    if (i < size && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    qint64 value = 0;
    constexpr qint64 limit = qint64(std::numeric_limits<qint32>::max()) + 1;
    for (; i < size && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        if (value > limit)
            value = limit; // saturated; further digits change nothing
    }
    if (negative)
        return qint32(-value);
    return value >= limit ? std::numeric_limits<qint32>::max() : qint32(value);
}

double ParseFloat(const QByteArray& s, char decimalPoint)
{
    // The C library reads in the C locale; the user's separator becomes "."
    // and a "." that is not the separator becomes a byte that ends the number.
    QByteArray copy = s;
    if (decimalPoint != '.') {
        for (char& c : copy) {
            if (c == '.')
                c = ';';
            else if (c == decimalPoint)
                c = '.';
        }
    }
    return strtod_l(copy.constData(), nullptr, cLocale());
}

QByteArray FormatFloat(double value, char decimalPoint)
{
    // Large enough for "%f" of the largest double (309 digits + 7).
    char buffer[400];
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    QByteArray out(buffer, r.ec == std::errc() ? qsizetype(r.ptr - buffer) : 0);
    if (decimalPoint != '.') {
        const qsizetype dot = out.indexOf('.');
        if (dot >= 0)
            out[dot] = decimalPoint;
    }
    return out;
}

QByteArray FormatInt(qint32 value)
{
    return QByteArray::number(value);
}

} // namespace script
