#pragma once

#include <QPointF>

// Screen pixels per millimetre across and down: measured when the design view
// is first shown and each time a label or sheet preview window is created (a
// test may fix them beforehand). The design view's zoom and the previews'
// fitting read them.
extern QPointF theScreenPixelsPerMm;
