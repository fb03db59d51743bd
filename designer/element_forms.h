#pragma once

#include "designer/main_frame.h"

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

// Registers View as the form of formId; the form is made with the element
// when it is an Element (else with none).
template <class View, class Element> void RegisterElementForm(int formId)
{
    CMainFrame::RegisterFormView(formId, [](QWidget* parent, CElement* element) -> QWidget* {
        return new PaneForm<View>(parent, dynamic_cast<Element*>(element));
    });
}

// The element forms that are built, each registered under its form id once.
void RegisterElementForms();

// The data-entry pane of the frame (registered once; a form registered
// before is kept). The designer's main calls it at start-up.
void RegisterDataEntryForm();
