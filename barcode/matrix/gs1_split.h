#pragma once

#include "model/gs1_source.h"

#include <QByteArray>
#include <QList>
#include <QString>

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
// The data an identifier takes by the GS1 General Specifications: its
// shortest and longest length and whether digits only; an identifier they
// do not list takes 1 to 90 characters of the GS1 set.
struct DataFormat
{
    int minLength;
    int maxLength;
    bool numeric;
};
DataFormat FormatOf(const QByteArray& ai);
// Splits text at each separator into element strings: in each separated
// piece an identifier with a predefined length takes that many characters
// and another may follow it directly; any other takes the rest of the
// piece. Writes them as "[AI]data..." into bracketed. False when the text
// does not split so (an identifier not of digits, data empty, shorter or
// longer than its identifier takes, a character not of its identifier's
// set: digits or the GS1 set of 82 characters) or a check digit is wrong
// (CheckDigitHolds); why, when given, then says which identifier and what.
bool SplitToBracketed(const QByteArray& text, const QByteArray& separator, QByteArray& bracketed,
                      QString* why = nullptr);

// The element string of parts as a GS1 symbol's data takes it ("%1" for
// FNC1, a '%' of the data written "%%"): each part checked against its own
// AI before it joins (its AI one the table knows, its data's length, set and
// check digit, and an FNC1 separator after a part of variable length that is
// not the last). False, joined empty, when a part does not hold what its AI
// takes or there is none; why then names the AI and what is wrong.
bool JoinParts(const QList<GS1Part>& parts, QString& joined, QString* why = nullptr);

} // namespace gs1
