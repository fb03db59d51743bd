#pragma once

#include "model/colour_swatch.h"
#include "model/element_view.h"

#include <QImage>

#include <array>
#include <functional>
#include <memory>

class CImage;
class CDataSourcePanel;
class CUnitEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabWidget;

// The property form of a picture, on two tabs. "Picture": name, print
// options and the quality/speed preference, origin, size and angle, the file
// with Select..., and the data source. "Formatting": the sizing and
// justification of variable pictures with their folder prefix and extension
// suffix, the brightness, contrast and gamma sliders over a preview (the
// element changes only on Apply), and the transparent colour. Every other
// change is written into the element at once.
class CImageView : public CElementView
{
    Q_OBJECT

public:
    static constexpr int kFormId = 378;
    explicit CImageView(QWidget* parent = nullptr, CImage* element = nullptr);
    ~CImageView() override;

    void OnInitialUpdate() override;
    void UpdateGeometry() override;

    // The picture file dialog of Select...: the chosen file, empty on
    // Cancel. The picture file dialog by default; tests replace it.
    static std::function<QString(QWidget*)>& FileChooser();

    CImage* Element = nullptr;
    // Width over height of the picture's rectangle; 0 while a side is 0.
    double Ratio = 0;
    COLORREF Colour = 0xFFFFFF;
    CColourSwatch Swatch;

    // The controls, for the tests.
    QTabWidget* Tabs() const { return m_tabs; }
    QLineEdit* NameEdit() const { return m_name; }
    QRadioButton* QualityRadio() const { return m_quality; }
    QRadioButton* SpeedRadio() const { return m_speed; }
    CUnitEdit* OriginXEdit() const { return m_x; }
    CUnitEdit* OriginYEdit() const { return m_y; }
    CUnitEdit* WidthEdit() const { return m_width; }
    CUnitEdit* HeightEdit() const { return m_height; }
    CUnitEdit* AngleEdit() const { return m_angle; }
    QCheckBox* MaintainAspectCheck() const { return m_aspect; }
    QLineEdit* FileEdit() const { return m_file; }
    QPushButton* SelectFileButton() const { return m_select; }
    CDataSourcePanel* SourcePanel() const { return m_panel; }
    QComboBox* SizingCombo() const { return m_sizing; }
    QComboBox* HorzCombo() const { return m_horz; }
    QComboBox* VertCombo() const { return m_vert; }
    QLineEdit* PrefixEdit() const { return m_prefix; }
    QComboBox* SuffixCombo() const { return m_suffix; }
    QScrollBar* BrightnessBar() const { return m_bars[0]; }
    QScrollBar* ContrastBar() const { return m_bars[1]; }
    QScrollBar* GammaBar() const { return m_bars[2]; }
    QLabel* ValueLabel(int bar) const { return m_values[bar]; }
    QPushButton* ApplyButton() const { return m_apply; }
    QCheckBox* TransparentCheck() const { return m_transparent; }
    QWidget* SwatchControl() const { return m_swatch; }
    QWidget* ColourButton() const { return m_colourSelect; }
    const CImage& Preview() const { return *m_preview; }

    // The handlers, as the controls call them.
    void OnSelectFile();
    void OnApply();
    void OnTransparency();
    // The Formatting tab came to the front.
    void OnActivateFormatting();

private:
    void buildPictureTab(QWidget* page);
    void buildFormattingTab(QWidget* page);
    void onNameEdited(const QString& text);
    void onPrintOptions();
    void onGeometryEdited(int which);
    void onAngleEdited(double degrees);
    void onMaintainAspect();
    void onVariableOptions();
    void onSuffixChosen(int index);
    void onBarMoved(int bar, int value);
    void onChooseColour();
    void onSourceChanged();
    void showFile();
    void loadSizes();
    void fillFormatting();
    void reloadElement();
    void updatePreview();
    void enableVariableControls();
    void forceQualityWhenTransparent();

    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_name = nullptr;
    QRadioButton* m_standard = nullptr;
    QRadioButton* m_native = nullptr;
    QRadioButton* m_doNotPrint = nullptr;
    QRadioButton* m_quality = nullptr;
    QRadioButton* m_speed = nullptr;
    CUnitEdit* m_x = nullptr;
    CUnitEdit* m_y = nullptr;
    CUnitEdit* m_width = nullptr;
    CUnitEdit* m_height = nullptr;
    CUnitEdit* m_angle = nullptr;
    std::array<QLabel*, 4> m_units{};
    QCheckBox* m_aspect = nullptr;
    QLineEdit* m_file = nullptr;
    QPushButton* m_select = nullptr;
    CDataSourcePanel* m_panel = nullptr;
    QComboBox* m_sizing = nullptr;
    QComboBox* m_horz = nullptr;
    QComboBox* m_vert = nullptr;
    QLineEdit* m_prefix = nullptr;
    QComboBox* m_suffix = nullptr;
    std::array<QScrollBar*, 3> m_bars{};
    std::array<QLabel*, 3> m_values{};
    QWidget* m_previewArea = nullptr;
    QCheckBox* m_transparent = nullptr;
    QWidget* m_swatch = nullptr;
    QWidget* m_colourSelect = nullptr;
    QPushButton* m_apply = nullptr;
    // The preview, its unadjusted copy and the file it holds.
    std::unique_ptr<CImage> m_preview;
    QImage m_unadjusted;
    QString m_previewFile;
    double m_X = 0, m_Y = 0, m_W = 0, m_H = 0;
    bool m_filling = true;
};
