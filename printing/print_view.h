#pragma once

#include <QWidget>

class CSheetWnd;
class CSignWnd;
class LabelWindow;

// The print view: the pane the design view shows while labels with variable
// data are printed. It holds the label preview and the sheet preview and
// shows one of them by thePrintViewMode (0 single label, 1 whole sheet);
// theLabelWnd points at the label window that is visible and gets its old
// value back when the view goes.
class CPrintView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWindowId = 363;

    CPrintView();
    ~CPrintView() override;

    // Creates the two windows as children, fits the view and both windows to
    // the parent's client area, takes the mode from the ViewMode preference
    // (-1: the whole sheet when a sheet holds more than one label) and shows
    // the view. False when a window cannot be made.
    bool Create(QWidget* parent);
    // Fits the view and both windows to the parent's client area and shows
    // the window of thePrintViewMode.
    void RecalcLayout();
    // 0 single label, 1 whole sheet.
    void SetViewMode(int mode);
    // The mode ViewMode -1 stands for with the current stock.
    static int AutomaticViewMode();

    CSignWnd* LabelWnd() const { return m_label; }
    CSheetWnd* SheetWnd() const { return m_sheet; }

    // The print view that exists now (there is one design view); null
    // otherwise. The print panel and the data-entry pane mark the sheet
    // through it.
    static CPrintView* Current();
    static CSheetWnd* CurrentSheet();

private:
    CSignWnd* m_label = nullptr;
    CSheetWnd* m_sheet = nullptr;
    LabelWindow* m_previousLabelWnd = nullptr;
    bool m_created = false;
};
