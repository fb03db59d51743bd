/*
 * Holds two previews as children of one pane, shows one at a time and points the global
 * theLabelWnd at the label window on show. Create saves the old pointer before SetViewMode
 * overwrites it, and the destructor puts it back. The mode is kept in the global thePrintViewMode,
 * from which RecalcLayout restores the display after a resize.
 */
#include "printing/print_view.h"

#include "model/globals.h"
#include "model/label_window.h"
#include "printing/printer.h"
#include "printing/sign_wnd.h"

namespace {

CPrintView* s_current = nullptr;

} // namespace

CPrintView::CPrintView() = default;

CPrintView::~CPrintView()
{
    // A view whose Create failed has saved no pointer, and restoring it would set theLabelWnd to
    // null.
    if (m_created)
        theLabelWnd = m_previousLabelWnd;
    if (s_current == this)
        s_current = nullptr;
    // The windows are children and go with the view.
}

CPrintView* CPrintView::Current()
{
    return s_current;
}

CSheetWnd* CPrintView::CurrentSheet()
{
    return s_current ? s_current->m_sheet : nullptr;
}

int CPrintView::AutomaticViewMode()
{
    return thePrinter.LabelsPerSheet() > 1 ? 1 : 0;
}

bool CPrintView::Create(QWidget* parent)
{
    if (!parent)
        return false;
    setParent(parent);
    setGeometry(parent->rect());
    m_label = new CSignWnd(this);
    m_sheet = new CSheetWnd(this);
    if (!m_label->Create(this) || !m_sheet->Create(this))
        return false;
    m_label->SetPlacement(rect());
    m_sheet->SetPlacement(rect());
    m_previousLabelWnd = theLabelWnd;
    m_created = true;
    s_current = this;
    int mode = CurrentPreviewPreferences().ViewMode;
    if (mode != 0 && mode != 1)
        mode = AutomaticViewMode();
    thePrintViewMode = mode;
    SetViewMode(mode);
    show();
    raise();
    return true;
}

void CPrintView::SetViewMode(int mode)
{
    // Values other than 1 count as the single label. The mode is stored even while the windows do
    // not exist yet.
    thePrintViewMode = mode == 1 ? 1 : 0;
    if (!m_label || !m_sheet)
        return;
    const bool sheet = thePrintViewMode == 1;
    m_label->setVisible(!sheet);
    m_sheet->setVisible(sheet);
    theLabelWnd = sheet ? static_cast<LabelWindow*>(m_sheet->LiveLabel())
                        : static_cast<LabelWindow*>(m_label);
    // The visible window's elements are measured for it.
    if (sheet)
        m_sheet->LiveLabel()->FitLabel();
    else
        m_label->FitLabel();
}

void CPrintView::RecalcLayout()
{
    if (!parentWidget() || !m_label || !m_sheet)
        return;
    setGeometry(parentWidget()->rect());
    m_label->SetPlacement(rect());
    m_sheet->SetPlacement(rect());
    // Called again with the same mode because it also refits the visible label to the new size.
    SetViewMode(thePrintViewMode);
}
