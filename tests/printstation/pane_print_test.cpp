// The print station's data-entry pane as a user prints from it, through the program's main()
// under a virtual display against a private scheduler, one test a row of the table the
// designer's suite runs too (tests/support/pane_rows.h): a value the label cannot print refuses
// the batch or the records with one message naming the data set or record, the element, the
// value and why, and nothing reaches the scheduler.
#include "support/pane_rows.h"

namespace {

class PrintStationPane : public testing::TestWithParam<pane_rows::Row>
{
};

} // namespace

TEST_P(PrintStationPane, ShowsAndPrintsAsTheRowSays)
{
    pane_rows::runRow(GetParam(), QStringLiteral(STATION_PANE_PROBE));
}

INSTANTIATE_TEST_SUITE_P(Rows, PrintStationPane, testing::ValuesIn(pane_rows::rows()),
                         pane_rows::rowName);
