#pragma once

class FrameFactory;

// The print station's windows for the application object: the main frame
// with the browser. The print station's main installs it.
FrameFactory& PrintStationFrames();
