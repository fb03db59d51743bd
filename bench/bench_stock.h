#pragma once

#include "printing/paper.h"

// A sheet of 3 x 8 labels of 70 x 35 mm on A4, as the print benchmarks use it.
inline tagPAPERINFO sheet3x8()
{
    tagPAPERINFO s;
    s.Category = QStringLiteral("Bench");
    s.Name = QStringLiteral("3x8");
    s.PageWidth = 2100;
    s.PageHeight = 2970;
    s.TopMargin = 100;
    s.LeftMargin = 50;
    s.LabelWidth = 700;
    s.LabelHeight = 350;
    s.Columns = 3;
    s.HorzPitch = 7000;
    s.Rows = 8;
    s.VertPitch = 3500;
    s.SelectionWidth = 2100;
    s.SelectionHeight = 2970;
    return s;
}
