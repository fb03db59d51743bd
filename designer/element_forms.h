#pragma once

#include "designer/main_frame.h"

#include <QByteArray>

class CElement;

// The property form of an element kind as the frame's pane takes it: the
// form (an element view of the model or of an element subsystem) that also
// answers the frame's pane calls.
template <class View> class PaneForm final : public View, public PaneView
{
public:
    using View::View;
    void OnInitialUpdate() override { View::OnInitialUpdate(); }
    void UpdateGeometry() override { View::UpdateGeometry(); }
    void OnSettingsChanged() override { View::OnSettingsChanged(); }
};

// The element forms that are built, each registered under its form id once.
void RegisterElementForms();

// The property form of an element class: the form of the class, else of the
// class it derives from in archives (along the element-kind table), else the
// paper settings' form.
int ElementFormOf(const QByteArray& className);

// The data-entry pane of the frame (registered once; a form registered
// before is kept). The designer's main calls it at start-up.
void RegisterDataEntryForm();
