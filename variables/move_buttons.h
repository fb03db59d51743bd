#pragma once

#include <QIcon>

// The four move buttons of the list dialogs, top to bottom.
enum MoveButton
{
    moveTop,
    moveUp,
    moveDown,
    moveBottom,
};

// The picture of a move button: an arrow, with a bar for "to the end".
QIcon MoveButtonIcon(int move);
