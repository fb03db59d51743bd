#pragma once

#include <QCursor>

// The design view's cursors: the magnifier is drawn here, the rest are the
// system's shapes.

// A magnifying glass whose hot spot is the middle of the lens.
QCursor MagnifierCursor();
// The cursor of a selection handle (0 top-left, clockwise to 7 left): the
// diagonal, vertical and horizontal double arrows; the arrow for others.
QCursor HandleCursor(int handle);
