#pragma once

#include "model/colour_swatch.h"
#include "model/element_view.h"
#include "model/form_parts.h"

#include <array>

class CLine;
class CUnitEdit;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The property form of a line: name, print option, start point, length,
// thickness, end type, angle, end point and colour. Every change is applied
// to the line at once; the frame's one modify record undoes them together.
class CLineView : public CElementView
{
    Q_OBJECT

public:
    static constexpr int kFormId = 369;
    explicit CLineView(QWidget* parent = nullptr, CLine* element = nullptr);
    ~CLineView() override;

    void OnInitialUpdate() override;
    void UpdateGeometry() override;

    // The line being edited; null shows nothing.
    CLine* Element = nullptr;
    QString Name;
    double StartX = 0, StartY = 0;
    double EndX = 0, EndY = 0;
    double Length = 0;
    double Thickness = 0;
    double Angle = 0;
    int EndStyle = 0;
    COLORREF Colour = 0;
    CColourSwatch ColourSwatch;

    // The controls, for the frame's tests.
    QLineEdit* NameEdit() const { return m_name; }
    QRadioButton* StandardRadio() const { return m_print.standard; }
    QRadioButton* NativeRadio() const { return m_print.native; }
    QRadioButton* DoNotPrintRadio() const { return m_print.doNotPrint; }
    CUnitEdit* StartXEdit() const { return m_startX; }
    CUnitEdit* StartYEdit() const { return m_startY; }
    CUnitEdit* EndXEdit() const { return m_endX; }
    CUnitEdit* EndYEdit() const { return m_endY; }
    CUnitEdit* LengthEdit() const { return m_length; }
    CUnitEdit* ThicknessEdit() const { return m_thickness; }
    CUnitEdit* AngleEdit() const { return m_angle; }
    QComboBox* EndTypeCombo() const { return m_endType; }
    QWidget* SwatchControl() const { return m_swatch; }
    QWidget* SelectButton() const { return m_select; }
    const std::array<QLabel*, 6>& UnitLabels() const { return m_units; }

private:
    void onNameEdited(const QString& text);
    void onPrintOption();
    void onPointEdited(double* member, double value);
    void onLengthOrAngleEdited(double* member, double value);
    void onThicknessEdited(double value);
    void onEndTypeChosen(int index);
    void onChooseColour();
    // The element takes the four points (display units).
    void applyPoints();

    QLineEdit* m_name = nullptr;
    form_parts::PrintOptionRadios m_print;
    CUnitEdit* m_startX = nullptr;
    CUnitEdit* m_startY = nullptr;
    CUnitEdit* m_length = nullptr;
    CUnitEdit* m_thickness = nullptr;
    QComboBox* m_endType = nullptr;
    CUnitEdit* m_angle = nullptr;
    CUnitEdit* m_endX = nullptr;
    CUnitEdit* m_endY = nullptr;
    QWidget* m_swatch = nullptr;
    QWidget* m_select = nullptr;
    std::array<QLabel*, 6> m_units{};
};
