#pragma once

#include <QString>

// One application identifier of the GS1 data variable: its number, how its
// data is formed and what a new part of it starts with.
struct tagAIDEF
{
    int AI;                  // 0 for "00", 310 for "310"
    const char* Description; // the full title, shown in the AI chooser
    const char* ShortName;   // shown in the part list of the data dialog
    int FixedLength;         // no FNC1 separator is needed after its data...
    int Fnc1After;           // ...unless this is set as well
    int DecimalPoint;        // a fourth digit after the AI gives the decimal places
    int DefaultDecimals;     // decimal places of a new part
    int CheckDigit;          // the check-digit option is offered
    const char* Sample;      // data of a new part
    const char* Format;      // e.g. "18 numeric digits"
    // The number of data characters of a fixed-length row, read from the
    // leading number of its format; 0 for a variable-length row.
    int DataLength;
};

// The application identifiers the data dialog offers, in the chooser's order.
extern const tagAIDEF theAIDefTable[];
extern const int theAIDefCount;

// The row of the AI, searched from the first row; nullptr when none.
const tagAIDEF* FindAIDef(int ai);

// Whether an FNC1 separator follows data of the AI when another part comes
// after it: variable-length AIs, those with "FNC1 after", and AIs not in the
// table (treated as variable length).
bool NeedsSeparatorAfter(const tagAIDEF* row);
