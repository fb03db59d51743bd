#pragma once

#include "model/text_preferences.h"
#include "platform/logfont.h"

#include <QString>

#include <array>

// The preferences new price elements take, named after their profile
// sections and values. The designer copies them from the user's preferences
// at start-up and whenever those change; until then they hold the built-in
// defaults.
struct PriceElementPreferences
{
    struct Price
    {
        COLORREF TextColour = 0;
        int ColouredBackground = 0;
        COLORREF BackgroundColour = RGB(255, 255, 255);
        COLORREF CrossOutColour = 0;
        int CrossOutPattern = 0; // 0 upward, 1 downward diagonal, 2 diagonal cross
        int CrossOutThickness = 10;
        int CrossOutEndStyle = 0;
        QString Format = QStringLiteral("Standard Format");
    };

    PriceElementPreferences()
    {
        PriceFont.fill(TextElementPreferences::MakeFont("Arial", 47, 0x22));
    }

    // One font per part, primary symbol first ("PriceFont1" .. "PriceFont5").
    std::array<LOGFONT, 5> PriceFont;
    Price PricePreferences;
};

inline PriceElementPreferences thePricePreferences;
