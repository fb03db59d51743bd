#pragma once

class FrameFactory;

// The print station's windows for the application object: the main frame
// with the browser. The print station's main installs it.
FrameFactory& PrintStationFrames();

// The data-entry pane of the frame (registered once; a form registered
// before is kept). The print station's main calls it at start-up.
void RegisterPrintStationDataEntry();
