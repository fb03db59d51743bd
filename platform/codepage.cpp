/*
 * Converts between QString and 8-bit text in one process-wide code page, whose name is kept in
 * currentName(). Windows-1252 is handled here with kHigh1252 and byteFor1252(); another name goes
 * to Qt's converters, built afresh for each call. setName() affects later decode(), encode() and
 * fits() calls, while encodeWindows1252() does not look at the setting.
 */
#include "codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

namespace platform {
namespace {

// 0x80-0x9F of Windows-1252. The five bytes it leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) map to the C1 control of the same value, so no byte is lost.
constexpr std::array<char16_t, 32> kHigh1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString& currentName()
{
    static QString name = QStringLiteral("windows-1252");
    return name;
}

bool isWindows1252(const QString& name)
{
    return name.compare(QLatin1String("windows-1252"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("cp1252"), Qt::CaseInsensitive) == 0;
}

// Below 0x80 and from 0xA0 to 0xFF the character and its byte are equal; the rest is searched in
// kHigh1252. U+201C sits at index 19, so it gives 0x93; a character not found gives -1.
int byteFor1252(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (kHigh1252[i] == c)
            return 0x80 + i;
    return -1;
}

} // namespace

QString CodePage::name()
{
    return currentName();
}

bool CodePage::setName(const QString& name)
{
    if (!isWindows1252(name)) {
        QStringDecoder probe(name.toLatin1().constData());
        if (!probe.isValid())
            return false;
    }
    // Stored in the caller's spelling, so name() may return "CP1252".
    currentName() = name;
    return true;
}

QString CodePage::decode(const QByteArray& bytes)
{
    if (!isWindows1252(currentName())) {
        QStringDecoder dec(currentName().toLatin1().constData());
        return dec.decode(bytes);
    }
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (char ch : bytes) {
        // char may be signed, and a negative value would spoil both the range test and the index.
        const auto b = static_cast<unsigned char>(ch);
        *dst++ = QChar(b >= 0x80 && b < 0xA0 ? kHigh1252[b - 0x80] : char16_t(b));
    }
    return out;
}

bool CodePage::encodeWindows1252(const QString& text, QByteArray* bytes)
{
    bytes->clear();
    bytes->reserve(text.size());
    for (QChar c : text) {
        const int b = byteFor1252(c.unicode());
        if (b < 0) {
            bytes->clear();
            return false;
        }
        bytes->append(char(b));
    }
    return true;
}

QByteArray CodePage::encode(const QString& text)
{
    if (!isWindows1252(currentName())) {
        QStringEncoder enc(currentName().toLatin1().constData());
        return enc.encode(text);
    }
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        // The loop sees UTF-16 units, so a character outside the BMP becomes two question marks.
        const int b = byteFor1252(c.unicode());
        out.append(char(b < 0 ? '?' : b));
    }
    return out;
}

bool CodePage::fits(const QString& text)
{
    if (!isWindows1252(currentName())) {
        QStringEncoder enc(currentName().toLatin1().constData(), QStringConverter::Flag::Stateless);
        (void)enc.encode(text);
        return !enc.hasError();
    }
    // Stops at the first character for which encode() would write a question mark.
    for (QChar c : text)
        if (byteFor1252(c.unicode()) < 0)
            return false;
    return true;
}

} // namespace platform
