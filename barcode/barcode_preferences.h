#pragma once

#include "model/text_preferences.h"

#include <QString>

// The preferences new barcodes take, named after the profile section
// "BarcodePreferences" (and GeneralPreferences "NativePrint"). The designer
// copies them from the user's preferences at start-up and whenever those
// change; until then they hold the built-in defaults. -1 in Height and the
// three flags means the symbology's own default.
struct BarcodeElementPreferences
{
    LOGFONT Font = TextElementPreferences::MakeFont("BKS OCRB", 36, 2);
    int Type = -1; // symbology id; -1 no preference
    QString Style;
    int Height = -1;
    int CalcChecksum = -1;
    int ShowHuman = -1;
    int ShowChecksum = -1;
    int HorzJustify = 1; // 0 left, 1 centre, 2 right
    int VertJustify = 0; // 0 below the bars, 1 above
    int NativePrint = 1;
};

inline BarcodeElementPreferences theBarcodePreferences;
