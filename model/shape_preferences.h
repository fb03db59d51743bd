#pragma once

#include "platform/colorref.h"

// The preferences new lines, boxes and ellipses take, named after their
// profile sections and values. The designer copies them from the user's
// preferences at start-up and whenever those change; until then they hold
// the built-in defaults.
struct ShapePreferences
{
    struct Line
    {
        int Thickness = 10;
        COLORREF Colour = 0;
        int LineStyle = 0;
        int EndStyle = 0;
    };
    struct Box
    {
        int OutlineThickness = 10;
        COLORREF OutlineColour = 0;
        int FillInterior = 0;
        COLORREF FillColour = RGB(255, 255, 255);
        int CornerType = 0;
        int CornerRadius = 40;
    };
    struct Ellipse
    {
        int OutlineThickness = 10;
        COLORREF OutlineColour = 0;
        int FillInterior = 0;
        COLORREF FillColour = RGB(255, 255, 255);
    };

    Line LinePreferences;
    Box BoxPreferences;
    Ellipse EllipsePreferences;
    // GeneralPreferences "NativePrint": new shapes print natively where the
    // printer can.
    int NativePrint = 1;
};

inline ShapePreferences theShapePreferences;
