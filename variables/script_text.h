#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Text helpers of the macro-script language. A script's own text is bytes in
// the legacy code page (platform::CodePage); its string values are Unicode
// text, counted in characters (a character outside the basic plane, two
// UTF-16 units, is one character). Letter case and the character codes of
// CHR$ and ASC follow the code page for the characters it has, so text it
// holds gives the results it always gave. Numbers are read and written as the
// C library does, with a chosen decimal separator.
namespace script {

// Longest string value the language keeps, in characters; longer results
// are cut.
constexpr qsizetype MaxStringLength = 65536;

// Characters of s.
qsizetype Length(QStringView s);
// The UTF-16 offset of character n of s (0-based); s.size() when s has no
// more than n characters.
qsizetype Offset(QStringView s, qsizetype n);
// The first / last n characters of s (none when n <= 0).
QString Left(const QString& s, qsizetype n);
QString Right(const QString& s, qsizetype n);
// From character start on (0-based): n characters, or the rest when n < 0.
QString Mid(const QString& s, qsizetype start, qsizetype n = -1);
// Character index of the first occurrence of what in s at or after
// character from; -1 when there is none.
qsizetype IndexOf(const QString& s, const QString& what, qsizetype from);

// s cut to MaxStringLength characters.
QString Capped(QString s);

// Letter case: the code page's characters as its 256-entry tables say (a
// letter whose other case the page lacks stays), every other character by
// Unicode's one-character mapping.
QString ToUpperText(const QString& s);
QString ToLowerText(const QString& s);

// CHR$: the code page's character of the low eight bits of code; 129-136
// give the barcode controls U+0081-U+0088.
QString Chr(qint32 code);
// ASC: the first character's byte in the code page as a signed value (-128
// to 127), its Unicode code point when the page lacks it (U+0081-U+0088 the
// bytes CHR$ made them from); 0 for an empty s.
qint32 Asc(QStringView s);

// The 256-entry case maps of the code page in force: ASCII letters and the
// code page's letters whose other case is a single byte of the same page.
struct CaseTable
{
    unsigned char upper[256];
    unsigned char lower[256];

    // The table of the current code page (rebuilt when the page changes).
    static const CaseTable& current();
};

QByteArray ToUpper(const QByteArray& s);
QByteArray ToLower(const QByteArray& s);

// C atoi: leading white space, an optional sign, decimal digits up to the
// first other byte; 0 when there are none. Saturates at the 32-bit limits.
qint32 ParseInt(const char* s, qsizetype size);
inline qint32 ParseInt(const QByteArray& s)
{
    return ParseInt(s.constData(), s.size());
}

// C atof with decimalPoint as the decimal separator (stops at the first byte
// that cannot continue the number; 0.0 when nothing reads). Other bytes in the
// place of the separator, "." included when it is not the separator, end the
// number as they would under that locale.
double ParseFloat(const QByteArray& s, char decimalPoint);

// The same readings of Unicode text: only ASCII white space, signs and digits
// (and the separator) continue a number.
qint32 ParseInt(QStringView s);
double ParseFloat(QStringView s, char decimalPoint);

// "%f" (six decimals) with decimalPoint as the separator.
QByteArray FormatFloat(double value, char decimalPoint);

// Decimal text of an integer.
QByteArray FormatInt(qint32 value);

// FormatFloat and FormatInt as text.
QString FloatText(double value, char decimalPoint);
QString IntText(qint32 value);

} // namespace script
