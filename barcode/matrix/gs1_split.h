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
// Splits text at each separator into element strings: in each separated
// piece an identifier with a predefined length takes that many characters
// and another may follow it directly; any other takes the rest of the
// piece. Writes them as "[AI]data..." into bracketed. False when the text
// does not split so (an identifier not of digits, data too short or empty,
// a character that is not printable ASCII, or '[' / ']' in data).
bool SplitToBracketed(const QByteArray& text, const QByteArray& separator, QByteArray& bracketed);

} // namespace gs1
