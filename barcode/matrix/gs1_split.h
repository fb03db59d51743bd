#pragma once

#include <QByteArray>

// GS1 element strings: how long an application identifier is, which ones
// have a predefined data length (and so need no separator after them), and
// the split of a separated GS1 data string into identifiers and data.
namespace gs1 {

// Digits of the application identifiers that begin with the two digits a b
// (2, 3 or 4); 0 when a or b is not a digit.
int AILength(char a, char b);
// Data length of an identifier whose element string has a predefined length
// by the GS1 General Specifications (00, 01, 02, 03, 04, 11-19, 20, 31-36,
// 41); -1 for every other identifier.
int PredefinedDataLength(const QByteArray& ai);
// True unless the identifier's data carries a GS1 check digit (modulo 10,
// weights 3 and 1 from the digit before it) that is wrong: the SSCC (00),
// GTINs (01, 02), GDTI (253), GCN (255), GSIN (402), GLNs (410-417), GRAI
// (8003), ITIP (8006, 8026) and GSRNs (8017, 8018). Their numeric part must
// then be all digits and complete.
bool CheckDigitHolds(const QByteArray& ai, const QByteArray& data);
// Splits text at each separator into element strings: in each separated
// piece an identifier with a predefined length takes that many characters
// and another may follow it directly; any other takes the rest of the
// piece. Writes them as "[AI]data..." into bracketed. False when the text
// does not split so (an identifier not of digits, data too short or empty,
// a character that is not printable ASCII, or '[' / ']' in data) or a check
// digit is wrong (CheckDigitHolds).
bool SplitToBracketed(const QByteArray& text, const QByteArray& separator, QByteArray& bracketed);

} // namespace gs1
