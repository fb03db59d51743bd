/*
 * Runs the unit conversions, point rotation, line break handling, device mapping, item comparison
 * and locale lookups against tables of worked values, row by row, and prints a row's input when it
 * fails. The helpers are free functions, so a test needs no fixture. Rotations and mappings are
 * compared as whole integers, which makes the rounding part of what is checked. The locale test is
 * the one that carries state: the source it sets stays in force for the lookups after it.
 */
#include "model/helpers.h"

#include <gtest/gtest.h>

#include <climits>

TEST(Helpers, LengthConversions)
{
    struct Case
    {
        double in;
        // Picks the function. Millimetres come back to one decimal (0.39 in is 9.906, so 9.9) and
        // inches to two (100 mm is 3.937, so 3.94).
        bool toMm;
        double out;
    };
    const Case cases[] = {
        {1.0, true, 25.4},  {0.39, true, 9.9},  {2.0, true, 50.8},    {10.0, false, 0.39},
        {0.05, false, 0.0}, {25.4, false, 1.0}, {100.0, false, 3.94},
    };
    for (const Case& c : cases) {
        double v = c.in;
        c.toMm ? InchesToMillimetres(v) : MillimetresToInches(v);
        EXPECT_NEAR(v, c.out, 1e-9) << c.in << (c.toMm ? " in" : " mm");
    }
}

TEST(Helpers, RotatePointRoundsHalfAwayFromZero)
{
    struct Case
    {
        // Point, centre, angle in degrees, expected point. (7, 3) about (2, 2) has the offset (5,
        // 1), which a quarter turn makes (-1, 5), hence (1, 7).
        int x, y, cx, cy, angle, ex, ey;
    };
    // 180 degrees: truncating -9.5 toward zero gave -9; 270 is taken as -90.
    const Case cases[] = {
        {10, 0, 0, 0, 90, 0, 10},   {10, 0, 0, 0, 180, -10, 0},    {10, 0, 0, 0, 270, 0, -10},
        {10, 0, 0, 0, -90, 0, -10}, {10, 0, 0, 0, 0, 10, 0},       {7, 3, 2, 2, 90, 1, 7},
        {100, 0, 0, 0, 45, 71, 71}, {-100, 0, 0, 0, 45, -71, -71},
    };
    for (const Case& c : cases) {
        QPoint p(c.x, c.y);
        RotatePoint(p, c.cx, c.cy, c.angle);
        EXPECT_EQ(p, QPoint(c.ex, c.ey)) << c.x << "," << c.y << " by " << c.angle;
    }
}

TEST(Helpers, FourQuarterTurnsComeBack)
{
    for (const QPoint start : {QPoint(123, -47), QPoint(-5, 9), QPoint(2001, 1999)}) {
        QPoint p = start;
        for (int i = 0; i < 4; ++i)
            RotatePoint(p, 37, 11, 90);
        // A quarter turn maps whole numbers to whole numbers, so an error of one unit in a single
        // turn would show here.
        EXPECT_EQ(p, start);
    }
}

TEST(Helpers, RotatedCorners)
{
    auto c = GetRotatedCorners(10, 20, 110, 70, 0);
    EXPECT_EQ(c[0], QPoint(10, 20));
    EXPECT_EQ(c[1], QPoint(110, 20));
    EXPECT_EQ(c[2], QPoint(110, 70));
    EXPECT_EQ(c[3], QPoint(10, 70));
    c = GetRotatedCorners(10, 20, 110, 70, 90);
    // The first corner is the pivot: (110, 20) lies 100 to its right and comes to lie 100 below
    // it.
    EXPECT_EQ(c[1], QPoint(10, 120));
    EXPECT_EQ(c[2], QPoint(-40, 120));
    EXPECT_EQ(c[3], QPoint(-40, 20));
}

TEST(Helpers, LineBreaks)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // A \r\n or \n\r pair is one break, while two equal characters are two breaks.
    const Case cases[] = {
        {"a\r\nb", "a\nb"},       {"a\n\nb", "a\n\nb"}, // a blank line is kept
        {"a\r\n\r\nb", "a\n\nb"}, {"a\n\rb", "a\nb"},
        {"a\rb", "a\nb"},         {"a\vb\fc", "a\nb\nc"},
        {"a\r\rb", "a\n\nb"},     {"\n", "\n"},
        {"a\n\r\nb", "a\n\nb"},   {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormaliseLineBreaks(QString::fromLatin1(c.in)), QString::fromLatin1(c.out))
            << QByteArray(c.in).toHex().constData();
    EXPECT_EQ(ExpandLineBreaks(QStringLiteral("a\nb")), QStringLiteral("a\r\nb"));
    // A \r is put before the \n even if one is there already, so text has to be normalised before
    // it is expanded.
    EXPECT_EQ(ExpandLineBreaks(QStringLiteral("a\r\nb")), QStringLiteral("a\r\r\nb"));
}

TEST(Helpers, DeviceMapping)
{
    // 254 dpi at 100 %: one logical unit is one pixel.
    QTransform m = LabelMapping(254, 100, QPointF(5, 7));
    EXPECT_EQ(LogicalToDevice(m, 10, 20), QPoint(15, 27));
    EXPECT_EQ(DeviceToLogical(m, 15, 27), QPoint(10, 20));
    // A size ignores the mapping's offset, unlike the points above.
    EXPECT_EQ(LogicalToDeviceSize(m, 10, 20), QSize(10, 20));
    // 508 dpi at 50 % is the same scale; 8 device pixels are 8 units.
    m = LabelMapping(96, 200, QPointF(100, 100));
    // 96 dpi at 200 % is 192 / 254, about 0.756 pixels a unit, so 8 pixels are 10.58 units,
    // rounded to 11.
    EXPECT_EQ(DeviceToLogicalSize(m, 8, 8), QSize(11, 11));
    const QRect r = LogicalRectToDevice(LabelMapping(254, 100), 10, 10, 20, 30);
    // The rectangle grows by one pixel on each side; QRect's corner constructor counts both
    // corners as inside.
    EXPECT_EQ(r, QRect(QPoint(9, 9), QPoint(21, 31)));
}

TEST(Helpers, LocaleStringsAreAvailable)
{
    EXPECT_FALSE(GetLocaleString(LocaleValue::DecimalSeparator).isEmpty());
    const int pos = GetLocaleString(LocaleValue::CurrencyPosition).toInt();
    EXPECT_GE(pos, 0);
    EXPECT_LE(pos, 3);
    EXPECT_LT(CompareItemData(1, 5), 0);
}

// Item data 1 minus item data 2; values too far apart for an int still sort
// in their order.
TEST(Helpers, CompareItemDataOrdersByItemData)
{
    struct Case
    {
        qintptr first, second;
        int expected; // exact for near values; for far ones only the sign counts
        bool exact;
    };
    // Needs a 64-bit qintptr. Cut to 32 bits, big - 1 would be -1 and -big - big would be 0, so a
    // plain cast of the difference would sort wrongly.
    const qintptr big = qintptr(1) << 40;
    const Case cases[] = {
        {1, 5, -4, true},   {5, 1, 4, true},         {7, 7, 0, true},
        {-3, 2, -5, true},  {INT_MAX, -2, 1, false}, {-2, INT_MAX, -1, false},
        {big, 1, 1, false}, {-big, big, -1, false},
    };
    for (const Case& c : cases) {
        const int r = CompareItemData(c.first, c.second);
        if (c.exact)
            EXPECT_EQ(r, c.expected) << c.first << " " << c.second;
        else
            EXPECT_EQ((r > 0) - (r < 0), c.expected) << c.first << " " << c.second;
    }
}

// The money values are the pinned locale's LC_MONETARY ones.
TEST(Helpers, LocaleStringsComeFromThePinnedLocale)
{
    struct Case
    {
        const char* locale;
        const char* decimal;
        const char* monetaryDecimal;
        const char* monetaryThousands;
        const char* currency;
        const char* position;
    };
    const Case cases[] = {
        {"en_US.UTF-8", ".", ".", ",", "$", "0"},
        {"de_DE.UTF-8", ",", ",", ".", "\u20ac", "3"},
        // No money rules: the number separator, no symbol, the symbol first.
        {"C", ".", ".", "", "", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        ASSERT_TRUE(SetLocaleSource(QString::fromLatin1(c.locale)));
        EXPECT_EQ(GetLocaleString(LocaleValue::DecimalSeparator), QString::fromUtf8(c.decimal));
        EXPECT_EQ(GetLocaleString(LocaleValue::MonetaryDecimal),
                  QString::fromUtf8(c.monetaryDecimal));
        EXPECT_EQ(GetLocaleString(LocaleValue::MonetaryThousands),
                  QString::fromUtf8(c.monetaryThousands));
        EXPECT_EQ(GetLocaleString(LocaleValue::Currency), QString::fromUtf8(c.currency));
        EXPECT_EQ(GetLocaleString(LocaleValue::CurrencyPosition), QString::fromLatin1(c.position));
    }
    // A locale the C library lacks leaves the source as it was.
    EXPECT_FALSE(SetLocaleSource(QStringLiteral("xx_NOWHERE.UTF-8")));
    // The last row pinned "C", so the point read here is still that locale's.
    EXPECT_EQ(GetLocaleString(LocaleValue::DecimalSeparator), QStringLiteral("."));
    EXPECT_TRUE(SetLocaleSource(QString()));
}
