#include "designer/element_forms.h"

#include "designer/guide_ctrl.h"
#include "model/line.h"
#include "model/line_view.h"
#include "model/unit_edit.h"
#include "printing/settings_view.h"

void RegisterElementForms()
{
    display_units::SetSource([] { return theGuideCtrl.DisplayUnits; });
    // A form registered before (a test's stand-in) is kept.
    if (!CMainFrame::HasFormView(CMainFrame::FormLine))
        RegisterElementForm<CLineView, CLine>(CMainFrame::FormLine);
    if (!CMainFrame::HasFormView(CMainFrame::FormSettings))
        RegisterElementForm<CSettingsView, CElement>(CMainFrame::FormSettings);
}
