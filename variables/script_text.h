#pragma once

#include <QByteArray>

// Byte-level text helpers of the macro-script language. Script text and values
// are bytes in the legacy code page (platform::CodePage); these helpers keep
// them bytes: letter case by the code page's single-byte letters, the C
// library's number reading and "%f" writing with a chosen decimal separator.
namespace script {

// Longest string value the language keeps; longer results are cut.
constexpr qsizetype MaxStringLength = 65536;

// s cut to MaxStringLength bytes.
inline QByteArray Capped(QByteArray s)
{
    if (s.size() > MaxStringLength)
        s.truncate(MaxStringLength);
    return s;
}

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

// "%f" (six decimals) with decimalPoint as the separator.
QByteArray FormatFloat(double value, char decimalPoint);

// Decimal text of an integer.
QByteArray FormatInt(qint32 value);

} // namespace script
