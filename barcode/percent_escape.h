#pragma once

#include <QByteArray>

// The byte escapes every barcode's data may carry: "%%" for a percent sign,
// "%Dnnn" for a byte in three decimal digits (modulo 256) and "%Hhh" for a
// byte in two hexadecimal digits.
namespace percent_escape {

// With s[i] a '%': appends the byte of the escape starting there to out and
// moves i past it; false, leaving both alone, when no such escape starts there.
bool ReadByteEscape(const QByteArray& s, qsizetype& i, QByteArray& out);

} // namespace percent_escape
