#pragma once

#include "model/label_window.h"
#include "platform/geometry.h"
#include <QPoint>

// Guides and grid: snapping of dragged points and rectangles.
class GuideService
{
public:
    virtual ~GuideService() = default;
    virtual QPoint SnapPoint(LabelWindow*, QPoint p) const { return p; }
    virtual void SnapRect(LabelWindow*, platform::Rect&) const {}
};

// The one in force; a setter given nullptr restores the default.
namespace services {
GuideService& guides();
void setGuides(GuideService* s);
} // namespace services
