// Not a test by itself: the print station as its main() starts it, on a label, with one step of
// the data-entry pane worked as a user works it (tests/support/pane_probe.h). Started by
// test_printstation under a virtual display with a private scheduler.
#include "printstation/print_frames.h"
#include "support/pane_probe.h"

namespace {

void startStationPaneProbe()
{
    pane_probe::StartWhenShown();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startStationPaneProbe)

int main(int argc, char** argv)
{
    RegisterPrintStationDataEntry();
    return pane_probe::Main(argc, argv,
                            {"tavelle-print", "the print station", PrintStationFrames()});
}
