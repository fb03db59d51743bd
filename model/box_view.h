#pragma once

#include "model/colour_swatch.h"
#include "model/element_view.h"
#include "model/form_parts.h"

#include <array>

class CBox;
class CDataSourcePanel;
class CUnitEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The property form of a box or an ellipse: name, print option, origin,
// size, orientation, thickness, corners, colours and the data source. Every
// change is applied to the element at once; the frame's one modify record
// undoes them together. An ellipse has no corner controls and never prints
// natively.
class CBoxView : public CElementView
{
    Q_OBJECT

public:
    static constexpr int kFormId = 370;
    explicit CBoxView(QWidget* parent = nullptr, CBox* element = nullptr);
    ~CBoxView() override;

    void OnInitialUpdate() override;
    void UpdateGeometry() override;

    // The box or ellipse being edited; null shows nothing.
    CBox* Element = nullptr;
    QString Name;
    double OriginX = 0, OriginY = 0;
    double Width = 0, Height = 0;
    int Orientation = 0;
    double Thickness = 0;
    int CornerType = 0;
    int CornerRadius = 0;
    COLORREF OutlineColour = 0;
    COLORREF FillColour = 0;
    int Fill = 0;
    CColourSwatch OutlineSwatch;
    CColourSwatch FillSwatch;
    // True until OnInitialUpdate has filled the form.
    bool Initialising = true;

    // The controls, for the frame's tests.
    QLineEdit* NameEdit() const { return m_name; }
    QRadioButton* StandardRadio() const { return m_print.standard; }
    QRadioButton* NativeRadio() const { return m_print.native; }
    QRadioButton* DoNotPrintRadio() const { return m_print.doNotPrint; }
    CUnitEdit* OriginXEdit() const { return m_originX; }
    CUnitEdit* OriginYEdit() const { return m_originY; }
    CUnitEdit* WidthEdit() const { return m_width; }
    CUnitEdit* HeightEdit() const { return m_height; }
    CUnitEdit* ThicknessEdit() const { return m_thickness; }
    QComboBox* OrientationCombo() const { return m_orientation; }
    QLabel* CornerTypeLabel() const { return m_cornerTypeLabel; }
    QComboBox* CornerTypeCombo() const { return m_cornerType; }
    QLabel* CornerRadiusLabel() const { return m_radiusLabel; }
    QSpinBox* CornerRadiusSpin() const { return m_radius; }
    QLabel* PercentLabel() const { return m_percent; }
    QCheckBox* FillCheck() const { return m_fill; }
    QWidget* OutlineSwatchControl() const { return m_outlineSwatch; }
    QWidget* OutlineSelectButton() const { return m_outlineSelect; }
    QWidget* FillSwatchControl() const { return m_fillSwatch; }
    QWidget* FillSelectButton() const { return m_fillSelect; }
    CDataSourcePanel* SourcePanel() const { return m_panel; }
    const std::array<QLabel*, 5>& UnitLabels() const { return m_units; }

private:
    void onNameEdited(const QString& text);
    void onPrintOption();
    void onGeometryEdited();
    void onCornersChanged();
    void onFillClicked();
    void onChooseOutline();
    void onChooseFill();
    bool isEllipse() const;

    QLineEdit* m_name = nullptr;
    form_parts::PrintOptionRadios m_print;
    CUnitEdit* m_originX = nullptr;
    CUnitEdit* m_originY = nullptr;
    CUnitEdit* m_width = nullptr;
    CUnitEdit* m_height = nullptr;
    CUnitEdit* m_thickness = nullptr;
    QComboBox* m_orientation = nullptr;
    QLabel* m_cornerTypeLabel = nullptr;
    QComboBox* m_cornerType = nullptr;
    QLabel* m_radiusLabel = nullptr;
    QSpinBox* m_radius = nullptr;
    QLabel* m_percent = nullptr;
    QCheckBox* m_fill = nullptr;
    QWidget* m_outlineSwatch = nullptr;
    QWidget* m_outlineSelect = nullptr;
    QWidget* m_fillSwatch = nullptr;
    QWidget* m_fillSelect = nullptr;
    CDataSourcePanel* m_panel = nullptr;
    std::array<QLabel*, 5> m_units{};
};
