#pragma once

// Paper stocks of the printing tests.
#include "printing/paper.h"

#include <QString>

// A 3 across, 8 down A4 sheet of that name: pitches 70 mm and 35 mm, margins 5 mm left
// and 10 mm top, labels 70 x 35 mm.
inline tagPAPERINFO sheet3x8(const QString& name = QStringLiteral("3x8"))
{
    tagPAPERINFO s;
    s.Category = QStringLiteral("Test");
    s.Name = name;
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

// One 100 x 50 mm label a sheet.
inline tagPAPERINFO oneUp()
{
    tagPAPERINFO s;
    s.Category = QStringLiteral("Test");
    s.Name = QStringLiteral("1up");
    s.PageWidth = 1000;
    s.PageHeight = 500;
    s.LabelWidth = 1000;
    s.LabelHeight = 500;
    s.HorzPitch = 10000;
    s.VertPitch = 5000;
    s.SelectionWidth = 1000;
    s.SelectionHeight = 500;
    return s;
}
