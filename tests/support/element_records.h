#pragma once

// For the tests that compare elements' stored records: the comparison and a
// font away from every default.

#include "model/log_font.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <algorithm>

// Equal bytes, or where they first differ.
inline testing::AssertionResult sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a == b)
        return testing::AssertionSuccess();
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const qsizetype from = std::max<qsizetype>(0, at - 8);
    return testing::AssertionFailure()
           << "sizes " << a.size() << " and " << b.size() << ", first difference at " << at << ": "
           << a.mid(from, 32).toHex(' ').constData() << " / "
           << b.mid(from, 32).toHex(' ').constData();
}

// Times New Roman, bold, italic and underlined, at height.
inline CLogFont otherFont(int height)
{
    CLogFont font;
    font.SetFaceName(QStringLiteral("Times New Roman"));
    font.SetHeight(height);
    font.SetBold(1);
    font.SetItalic(1);
    font.SetUnderline(1);
    return font;
}
