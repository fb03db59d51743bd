#pragma once

#include "platform/logfont.h"

// The preferences new texts, text runs, bullets and symbols take, named after
// their profile sections and values. The designer copies them from the
// user's preferences at start-up and whenever those change; until then they
// hold the built-in defaults. Font heights are in tenths of a millimetre.
struct TextElementPreferences
{
    // A LOGFONT of the built-in defaults: weight 400, TrueType output
    // precision, ANSI character set.
    static LOGFONT MakeFont(const char* face, int height, int pitchAndFamily)
    {
        LOGFONT f;
        f.lfHeight = height;
        f.lfWeight = 400;
        f.lfOutPrecision = 4;
        f.lfPitchAndFamily = quint8(pitchAndFamily);
        f.lfFaceName = QString::fromLatin1(face);
        return f;
    }

    struct Text
    {
        LOGFONT Font = MakeFont("Arial", 47, 0x22);
        COLORREF TextColour = 0;
        int ColouredBackground = 0;
        COLORREF BackgroundColour = RGB(255, 255, 255);
        int MinPointSize = 5;   // a font height, whatever the name says
        int MaxPointSize = 568; // likewise
        int HorzJustify = 0;    // 0 left, 1 centre, 2 right, 3 middle
        int VertJustify = 0;    // 0 top, 1 centre, 2 bottom
        int PreserveLineBreaks = 1;
    };
    struct Bullet
    {
        LOGFONT Font = MakeFont("BKS bullets", 141, 2);
        unsigned char Symbol = 34; // a code of the bullets' font
        int Offset = 50;           // gap between bullet and text
        int Size = 100;            // percent of the text's height
        COLORREF Colour = 0;
    };
    struct Symbol
    {
        LOGFONT Font = MakeFont("BKS Symbol 1", 94, 2);
        COLORREF SymbolColour = 0;
        int ColouredBackground = 0;
        COLORREF BackgroundColour = RGB(255, 255, 255);
    };

    Text TextPreferences;
    Bullet BulletPreferences;
    Symbol SymbolPreferences;
};

inline TextElementPreferences theTextPreferences;
