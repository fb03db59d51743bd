#pragma once

class FrameFactory;

// The designer's windows for the application object: the main frame with
// the design view, the label file dialog, the tools' services and the
// guides' settings. The designer's main installs it.
FrameFactory& DesignerFrames();
