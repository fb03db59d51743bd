#include "script_text.h"

#include "platform/codepage.h"

#include <QHash>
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

// The code page's characters with their letter case and codes: for each
// byte the page reads as one character, that character's upper and lower
// case by the byte tables and, when the character is written back as that
// byte, its code for ASC.
struct CodePageChars
{
    QHash<char32_t, char32_t> upper;
    QHash<char32_t, char32_t> lower;
    QHash<char32_t, qint32> code;
    QString byByte[256];
};

const CodePageChars& codePageChars()
{
    static CodePageChars chars;
    static QString builtFor;
    static bool built = false;
    const QString name = platform::CodePage::name();
    if (built && name == builtFor)
        return chars;
    chars = CodePageChars();
    const CaseTable& table = CaseTable::current();
    auto one = [](int b) { return platform::CodePage::decode(QByteArray(1, char(b))); };
    for (int b = 0; b < 256; ++b) {
        const QString c = one(b);
        chars.byByte[b] = c.size() == 1 ? c : QString(QChar(char16_t(b)));
        if (c.size() != 1 || c.at(0).isSurrogate())
            continue;
        const char32_t u = c.at(0).unicode();
        const QString up = one(table.upper[b]);
        const QString low = one(table.lower[b]);
        chars.upper.insert(u, up.size() == 1 ? up.at(0).unicode() : u);
        chars.lower.insert(u, low.size() == 1 ? low.at(0).unicode() : u);
        if (platform::CodePage::encode(c) == QByteArray(1, char(b)))
            chars.code.insert(u, qint32(static_cast<signed char>(b)));
    }
    builtFor = name;
    built = true;
    return chars;
}

QString mapCase(const QString& s, bool upper)
{
    const CodePageChars& chars = codePageChars();
    const QHash<char32_t, char32_t>& map = upper ? chars.upper : chars.lower;
    QString out;
    out.reserve(s.size());
    for (const char32_t c : s.toUcs4()) {
        char32_t mapped = c;
        if (const auto it = map.constFind(c); it != map.cend())
            mapped = it.value();
        else
            mapped = upper ? QChar::toUpper(c) : QChar::toLower(c);
        if (QChar::requiresSurrogates(mapped)) {
            out += QChar(QChar::highSurrogate(mapped));
            out += QChar(QChar::lowSurrogate(mapped));
        } else {
            out += QChar(char16_t(mapped));
        }
    }
    return out;
}

// Unicode text as bytes for the C library's number reading: ASCII as it is,
// the user's separator as its byte, anything else a byte that ends a number.
QByteArray numberBytes(QStringView s, char decimalPoint)
{
    const QString point =
        decimalPoint == '.' ? QString() : platform::CodePage::decode(QByteArray(1, decimalPoint));
    QByteArray out(s.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (point.size() == 1 && c == point.at(0).unicode())
            out[i] = decimalPoint;
        else
            out[i] = c < 0x80 ? char(c) : char(0x80);
    }
    return out;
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

qsizetype Length(QStringView s)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i, ++n)
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            ++i;
    return n;
}

qsizetype Offset(QStringView s, qsizetype n)
{
    qsizetype i = 0;
    for (; i < s.size() && n > 0; ++i, --n)
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            ++i;
    return i;
}

QString Left(const QString& s, qsizetype n)
{
    return n <= 0 ? QString() : s.left(Offset(s, n));
}

QString Right(const QString& s, qsizetype n)
{
    if (n <= 0)
        return {};
    const qsizetype length = Length(s);
    return n >= length ? s : s.mid(Offset(s, length - n));
}

QString Mid(const QString& s, qsizetype start, qsizetype n)
{
    const qsizetype from = Offset(s, start);
    if (n < 0)
        return s.mid(from);
    return s.mid(from, Offset(QStringView(s).mid(from), n));
}

qsizetype IndexOf(const QString& s, const QString& what, qsizetype from)
{
    const qsizetype at = s.indexOf(what, Offset(s, from));
    return at < 0 ? -1 : Length(QStringView(s).left(at));
}

QString Capped(QString s)
{
    // A string of no more units than the limit has no more characters.
    if (s.size() > MaxStringLength)
        s.truncate(Offset(s, MaxStringLength));
    return s;
}

QString ToUpperText(const QString& s)
{
    return mapCase(s, true);
}

QString ToLowerText(const QString& s)
{
    return mapCase(s, false);
}

QString Chr(qint32 code)
{
    // 129-136 are the barcodes' in-band controls (code-set changes, shift,
    // FNC1-FNC4): their own code points, which no text a field or a user
    // gives turns into, where the code page's byte would be a character
    // ("…" for 133) that is data.
    const int byte = code & 0xFF;
    if (byte >= 0x81 && byte <= 0x88)
        return QString(QChar(char16_t(byte)));
    return codePageChars().byByte[byte];
}

qint32 Asc(QStringView s)
{
    if (s.isEmpty())
        return 0;
    const char32_t c = s.at(0).isHighSurrogate() && s.size() > 1 && s.at(1).isLowSurrogate()
                           ? QChar::surrogateToUcs4(s.at(0), s.at(1))
                           : char32_t(s.at(0).unicode());
    // The controls CHR$ gives read back as the bytes they were made from.
    if (c >= 0x81 && c <= 0x88)
        return qint32(static_cast<signed char>(c));
    const CodePageChars& chars = codePageChars();
    const auto it = chars.code.constFind(c);
    return it != chars.code.cend() ? it.value() : qint32(c);
}

qint32 ParseInt(QStringView s)
{
    const QByteArray bytes = numberBytes(s, '.');
    return ParseInt(bytes.constData(), bytes.size());
}

double ParseFloat(QStringView s, char decimalPoint)
{
    return ParseFloat(numberBytes(s, decimalPoint), decimalPoint);
}

QString FloatText(double value, char decimalPoint)
{
    return platform::CodePage::decode(FormatFloat(value, decimalPoint));
}

QString IntText(qint32 value)
{
    return QString::number(value);
}

} // namespace script
