#pragma once

#include <QByteArray>

// Check characters of the script function CSUM$ and of the GS1 data. Each
// takes code-page bytes and gives its check characters, or an empty text when
// the data holds a character the algorithm rejects.

// Code 39 modulo 43 (algorithm 0).
QByteArray CalcCode39Check(const QByteArray& data);
// GS1 modulo 10, weights 3 and 1 from the rightmost digit, spaces skipped
// (algorithms 1 and 3).
QByteArray CalcGS1CheckDigit(const QByteArray& data);
// Modulo 10 with weights 1 and 3 from the left, no character checks
// (algorithm 2).
QByteArray CalcMod10Check(const QByteArray& data);
// Digit sum modulo 10, spaces skipped (algorithm 4).
QByteArray CalcDigitSumCheck(const QByteArray& data);
// GS1 check digit of a four-digit price field (algorithm 5).
QByteArray CalcPrice4Check(const QByteArray& data);
// GS1 check digit of a five-digit price field (algorithm 6).
QByteArray CalcPrice5Check(const QByteArray& data);
// Two hexadecimal digits of the nibble division (algorithm 7).
QByteArray CalcXorCheck(const QByteArray& data);

// CSUM$(algorithm, data): empty for an algorithm outside 0 to 7.
QByteArray CalcCheckCharacters(int algorithm, const QByteArray& data);
