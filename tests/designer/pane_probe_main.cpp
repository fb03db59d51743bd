// Not a test by itself: the designer as its main() starts it, on a label, with one step of the
// data-entry pane worked as a user works it (tests/support/pane_probe.h). Started by test_app
// under a virtual display with a private scheduler.
#include "designer/designer_frames.h"
#include "designer/element_forms.h"
#include "support/pane_probe.h"

namespace {

void startDesignerPaneProbe()
{
    pane_probe::StartWhenShown();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDesignerPaneProbe)

int main(int argc, char** argv)
{
    RegisterDataEntryForm();
    return pane_probe::Main(argc, argv, {"tavelle", "the designer", DesignerFrames()});
}
