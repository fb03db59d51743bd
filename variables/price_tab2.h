#pragma once

#include "model/text_colours.h"

#include <QWidget>

class CPriceField;
class CUnitEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// The "Formatting" page of the price property form: colours, the price
// format, the copy-fit frame with its justification, and the cross-out.
// Every change goes into the element at once and the element is redrawn.
class CPriceTab2 : public QWidget, public CTextColours
{
    Q_OBJECT

public:
    explicit CPriceTab2(QWidget* parent = nullptr);
    ~CPriceTab2() override;

    // Fills the page from the element; called once after the page is built.
    void SetElement(CPriceField* element);
    // Shows, hides, enables and disables the controls by the page's checks
    // and justification.
    void UpdateControlStates();
    // The element was moved or resized: the frame size again.
    void UpdateGeometry();

    CPriceField* Element = nullptr;
    COLORREF TextColour = 0;
    COLORREF BackgroundColour = 0;
    COLORREF CrossOutColour = 0;
    // In display units.
    double FrameHeight = 0, FrameWidth = 0, Thickness = 0;
    // True until SetElement has filled the page.
    bool Loading = true;

    // The controls, for the tests.
    CColourSwatch& CrossOutSwatch() { return m_crossOutSwatch; }
    QComboBox* FormatCombo() const { return m_format; }
    QPushButton* ViewButton() const { return m_view; }
    QCheckBox* CopyFitCheck() const { return m_copyFit; }
    CUnitEdit* HeightEdit() const { return m_height; }
    CUnitEdit* WidthEdit() const { return m_width; }
    QLabel* HeightUnit() const { return m_heightUnit; }
    QComboBox* HorzCombo() const { return m_horz; }
    QComboBox* VertCombo() const { return m_vert; }
    QCheckBox* CrossOutCheck() const { return m_crossOut; }
    QLabel* CrossOutLabel() const { return m_crossOutLabel; }
    QWidget* CrossOutSwatchWnd() const { return m_crossOutSwatchWnd; }
    QPushButton* CrossOutSelect() const { return m_crossOutSelect; }
    QComboBox* PatternCombo() const { return m_pattern; }
    CUnitEdit* ThicknessEdit() const { return m_thickness; }
    QLabel* ThicknessUnit() const { return m_thicknessUnit; }
    QComboBox* EndTypeCombo() const { return m_endType; }

private:
    // The lengths from their edits; false, after the range message, when one
    // is out of range (an edit without a number keeps its value).
    bool readLengths();
    void loadFrame();
    void writeLengths();
    void onTextColour();
    void onBackgroundColour();
    void onCrossOutColour();
    void onColouredBackground();
    // Format, copy fit, frame size and justification.
    void onFormatChanged();
    void onView();
    // Cross-out, pattern, thickness and end type.
    void onCrossOutChanged();

    CColourSwatch m_crossOutSwatch;
    QComboBox* m_format = nullptr;
    QPushButton* m_view = nullptr;
    QCheckBox* m_copyFit = nullptr;
    CUnitEdit* m_height = nullptr;
    CUnitEdit* m_width = nullptr;
    QLabel* m_heightUnit = nullptr;
    QLabel* m_widthUnit = nullptr;
    QComboBox* m_horz = nullptr;
    QComboBox* m_vert = nullptr;
    QCheckBox* m_crossOut = nullptr;
    QLabel* m_crossOutLabel = nullptr;
    QWidget* m_crossOutSwatchWnd = nullptr;
    QPushButton* m_crossOutSelect = nullptr;
    QComboBox* m_pattern = nullptr;
    CUnitEdit* m_thickness = nullptr;
    QLabel* m_thicknessUnit = nullptr;
    QComboBox* m_endType = nullptr;
    // Set while the page writes its own controls.
    int m_filling = 0;
};
