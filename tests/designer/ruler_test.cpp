/*
 * Checks the ruler arithmetic without a window. RulerTicksForQ turns q into two counts, ticks per
 * figure and ticks per medium tick, and ComputeRulerTicks takes those counts with a spacing and a
 * range to give classified ticks in ascending order. The spacing must be worked out from the same
 * per-figure count, or figures miss the whole units. RulerTickPosition is checked separately for
 * its rounding.
 */
#include "designer/ruler.h"

#include <gtest/gtest.h>

#include <vector>

TEST(RulerTicks, TicksPerFigureAndPerMediumTickByQ)
{
    struct Case
    {
        int q, perLabel, perMedium;
    };
    // In each row perLabel is a multiple of both q + 1 and perMedium. Where the two counts are
    // equal, as for q = 4, every medium position is also a figure, and the figure wins.
    const Case cases[] = {
        {0, 10, 5}, {1, 8, 4}, {2, 6, 2}, {3, 8, 2},   {4, 5, 5},    {5, 6, 3},
        {6, 7, 7},  {7, 8, 2}, {8, 9, 9}, {9, 10, 10}, {20, 21, 21},
    };
    for (const Case& c : cases) {
        int perLabel = 0, perMedium = 0;
        RulerTicksForQ(c.q, perLabel, perMedium);
        EXPECT_EQ(perLabel, c.perLabel) << "q " << c.q;
        EXPECT_EQ(perMedium, c.perMedium) << "q " << c.q;
    }
}

// q = 2 in centimetres: a figure every 3 cm, ticks every half centimetre,
// a medium tick at each centimetre.
TEST(RulerTicks, FiguresEveryQPlusOneUnits)
{
    int perLabel = 0, perMedium = 0;
    RulerTicksForQ(2, perLabel, perMedium);
    const double spacing = 3.0 * 100 / perLabel;
    EXPECT_DOUBLE_EQ(spacing, 50.0);
    // The end is exclusive: 700 is a multiple of 50 but appears in no expected list.
    const std::vector<RulerTick> ticks =
        ComputeRulerTicks(0, 700, spacing, perLabel, perMedium, 100);
    std::vector<int> figures, figurePositions, medium, shortTicks;
    for (const RulerTick& t : ticks) {
        if (t.kind == RulerTick::Figure)
            figures.push_back(t.figure), figurePositions.push_back(t.position);
        else if (t.kind == RulerTick::Medium)
            medium.push_back(t.position);
        else
            shortTicks.push_back(t.position);
    }
    EXPECT_EQ(figures, (std::vector<int>{0, 3, 6}));
    EXPECT_EQ(figurePositions, (std::vector<int>{0, 300, 600}));
    EXPECT_EQ(medium, (std::vector<int>{100, 200, 400, 500}));
    EXPECT_EQ(shortTicks, (std::vector<int>{50, 150, 250, 350, 450, 550, 650}));

    // q = 0: every centimetre a figure, ten ticks, the medium one at 5 mm.
    RulerTicksForQ(0, perLabel, perMedium);
    // An end of 101 lets in tick 10 at position 100, which an end of 100 would leave out.
    const auto fine = ComputeRulerTicks(0, 101, 10.0, perLabel, perMedium, 100);
    ASSERT_EQ(fine.size(), 11u);
    EXPECT_EQ(fine[5].kind, RulerTick::Medium);
    EXPECT_EQ(fine[10].kind, RulerTick::Figure);
    EXPECT_EQ(fine[10].figure, 1);
}

TEST(RulerTicks, NegativeTicksRoundAwayFromZeroAndFiguresCarryTheSign)
{
    // Quarters of an inch: 63.5 units apart.
    EXPECT_EQ(RulerTickPosition(1, 63.5), 64);
    EXPECT_EQ(RulerTickPosition(-1, 63.5), -64);
    EXPECT_EQ(RulerTickPosition(-3, 63.5), -191); // -190.5
    EXPECT_EQ(RulerTickPosition(-2, 63.5), -127);

    const auto ticks = ComputeRulerTicks(-520, 0, 63.5, 8, 4, 254);
    // From trunc(-520 / 63.5) = -8 upwards.
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.front().position, -508);
    EXPECT_EQ(ticks.front().kind, RulerTick::Figure);
    EXPECT_EQ(ticks.front().figure, -2);
    EXPECT_EQ(ticks[1].position, -445); // -444.5
    // A whole inch, yet not a figure: eight quarter-inch ticks put figures two inches apart.
    EXPECT_EQ(ticks[4].position, -254);
    EXPECT_EQ(ticks[4].kind, RulerTick::Medium); // -4 is a multiple of 4, not of 8
    EXPECT_EQ(ticks.back().position, -64);

    // Whole inches: figures are positions over 254.
    const auto inches = ComputeRulerTicks(-300, 600, 25.4, 10, 5, 254);
    // Ticks run from trunc(-300 / 25.4) = -11, so the first figure is tick -10 at -254, giving -1.
    std::vector<int> figures;
    for (const RulerTick& t : inches)
        if (t.kind == RulerTick::Figure)
            figures.push_back(t.figure);
    EXPECT_EQ(figures, (std::vector<int>{-1, 0, 1, 2}));
}

TEST(RulerTicks, NothingForAnUnusableScale)
{
    // A zero spacing or a zero per-figure count yields an empty list, although the range itself is
    // valid.
    EXPECT_TRUE(ComputeRulerTicks(0, 100, 0.0, 10, 5, 100).empty());
    EXPECT_TRUE(ComputeRulerTicks(0, 100, 10.0, 0, 5, 100).empty());
}
