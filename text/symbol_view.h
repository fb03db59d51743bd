#pragma once

#include "model/colour_swatch.h"
#include "model/element_view.h"

class CDataSourcePanel;
class CSymbol;
class CUnitEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The property form of a symbol: name, print option, origin and angle, point
// size and character, colours and the data source. Every change goes into the symbol at once.
class CSymbolView : public CElementView
{
    Q_OBJECT

public:
    static constexpr int kFormId = 387;
    explicit CSymbolView(QWidget* parent = nullptr, CSymbol* element = nullptr);
    ~CSymbolView() override;

    void OnInitialUpdate() override;
    void UpdateGeometry() override;

    void OnCharacter();
    void OnPointSize(const QString& text);

    CSymbol* Element = nullptr;
    QString Name;
    // Origin in display units.
    double X = 0, Y = 0;
    int Angle = 0;
    COLORREF TextColour = 0;
    COLORREF BackgroundColour = 0;
    CColourSwatch TextSwatch;
    CColourSwatch BackgroundSwatch;

    QLineEdit* NameEdit() const { return m_name; }
    QRadioButton* StandardRadio() const { return m_standard; }
    QRadioButton* NativeRadio() const { return m_native; }
    QRadioButton* DoNotPrintRadio() const { return m_doNotPrint; }
    CUnitEdit* XEdit() const { return m_x; }
    CUnitEdit* YEdit() const { return m_y; }
    CUnitEdit* AngleEdit() const { return m_angle; }
    QComboBox* PointSizeCombo() const { return m_pointSize; }
    QComboBox* CharacterList() const { return m_characters; }
    QLabel* AsciiText() const { return m_ascii; }
    QLabel* DecimalText() const { return m_decimal; }
    QCheckBox* ColouredBackgroundBox() const { return m_coloured; }
    QWidget* BackgroundSwatchControl() const { return m_backgroundSwatch; }
    QLabel* XUnit() const { return m_xUnit; }
    CDataSourcePanel* SourcePanel() const { return m_panel; }

private:
    void onNameEdited(const QString& text);
    void onPrintOption();
    void onPositionEdited();
    void onChooseTextColour();
    void onChooseBackgroundColour();
    void onColouredBackground();
    void showBackgroundControls();
    void showCode(int index);

    QLineEdit* m_name = nullptr;
    QRadioButton* m_standard = nullptr;
    QRadioButton* m_native = nullptr;
    QRadioButton* m_doNotPrint = nullptr;
    CUnitEdit* m_x = nullptr;
    CUnitEdit* m_y = nullptr;
    CUnitEdit* m_angle = nullptr;
    QLabel* m_xUnit = nullptr;
    QLabel* m_yUnit = nullptr;
    QComboBox* m_pointSize = nullptr;
    QComboBox* m_characters = nullptr;
    QLabel* m_ascii = nullptr;
    QLabel* m_decimal = nullptr;
    QWidget* m_textSwatch = nullptr;
    QCheckBox* m_coloured = nullptr;
    QLabel* m_backgroundCaption = nullptr;
    QWidget* m_backgroundSwatch = nullptr;
    QWidget* m_backgroundSelect = nullptr;
    CDataSourcePanel* m_panel = nullptr;
    bool m_loading = true;
};
