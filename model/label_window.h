#pragma once

#include <QRect>
#include <QTransform>

// A window that shows the label: the design view, a print-view label window.
// Elements map their 0.1 mm rectangles through it and ask it to repaint.
class LabelWindow
{
public:
    virtual ~LabelWindow() = default;
    // Logical (0.1 mm) to device pixels of this window.
    virtual QTransform mapping() const = 0;
    // Queues a repaint of a device rectangle; erase: clear the background first.
    virtual void invalidateRect(const QRect& deviceRect, bool erase) = 0;
};

// The window in which elements invalidate and redraw themselves; none while
// no view shows the label.
extern LabelWindow* theLabelWnd;
