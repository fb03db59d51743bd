#pragma once

#include "designer/guide_ctrl.h"

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

// The Grid page: show and snap switches and the two grid intervals, in
// millimetres or, when the display units are inches, in inches.
class CGridPage : public QWidget
{
    Q_OBJECT

public:
    explicit CGridPage(QWidget* parent = nullptr);

    void SetValues(const LayoutGuideSettings& values);
    // Reads the page into values; false (after the standard message, with
    // the edit focused) when an interval is not a number within range.
    bool GetValues(LayoutGuideSettings& values);

    QCheckBox* m_showGrid;
    QCheckBox* m_snapToGrid;
    QCheckBox* m_snapToGuides;
    QLineEdit* m_horizontal;
    QLineEdit* m_vertical;
    QLabel* m_unitsX;
    QLabel* m_unitsY;

private:
    bool readInterval(QLineEdit* edit, double& value);
    int m_units = 0;
};

// The Margins page: whether the design view shows the printable region.
class CMarginPage : public QWidget
{
    Q_OBJECT

public:
    explicit CMarginPage(QWidget* parent = nullptr);
    QCheckBox* m_showMargins;
};

// The Ruler page: the display units and whether the rulers are shown.
class CRulerPage : public QWidget
{
    Q_OBJECT

public:
    explicit CRulerPage(QWidget* parent = nullptr);
    QComboBox* m_units; // "Centimetres" 0, "Inches" 1
    QCheckBox* m_showRuler;
};

// The "Layout Guides" sheet with its Grid, Margins and Ruler pages and no
// Apply button.
class CLayoutGuidesSheet : public QDialog
{
    Q_OBJECT

public:
    enum Page
    {
        PageGrid = 0,
        PageMargins = 1,
        PageRuler = 2
    };
    CLayoutGuidesSheet(const LayoutGuideSettings& values, int startPage, QWidget* parent = nullptr);

    // The page a command opens the sheet at.
    static int StartPageOf(int commandId);
    // The values as the pages hold them; valid after OK.
    LayoutGuideSettings Values() const { return m_values; }
    // OK: the Grid page's intervals are checked first.
    void accept() override;

    QTabWidget* Tabs() const { return m_tabs; }
    CGridPage* Grid() const { return m_grid; }
    CMarginPage* Margins() const { return m_margins; }
    CRulerPage* RulerPage() const { return m_ruler; }

private:
    LayoutGuideSettings m_values;
    QTabWidget* m_tabs;
    CGridPage* m_grid;
    CMarginPage* m_margins;
    CRulerPage* m_ruler;
};
