/*
 * Declares the form that edits one symbol in place. The public values mirror what the controls
 * show, in display units, and the handlers carry them over to Element. The accessors give code
 * outside the class its controls without exposing the members.
 */
#pragma once

#include "model/colour_swatch.h"
#include "model/element_rows.h"
#include "model/element_view.h"

class CDataSourcePanel;
class CSymbol;
class CUnitEdit;
class QCheckBox;
class QComboBox;
class QLabel;

// The property form of a symbol: name, print option, origin and angle, point
// size and character, colours and the data source. Every change goes into the symbol at once.
class CSymbolView : public CElementView, public CElementRows
{
    Q_OBJECT

public:
    static constexpr int kFormId = 387;
    explicit CSymbolView(QWidget* parent = nullptr, CSymbol* element = nullptr);
    ~CSymbolView() override;

    void OnInitialUpdate() override;
    // Reads position, angle and point size from the element again, so the form can follow a symbol
    // that was moved or turned elsewhere.
    void UpdateGeometry() override;

    // Takes the list's current item, which must be set before a direct call.
    void OnCharacter();
    void OnPointSize(const QString& text);

    // Not deleted by the form. It may be null, and the handlers then do nothing.
    CSymbol* Element = nullptr;
    QString Name;
    // Origin in display units.
    double X = 0, Y = 0;
    // Whole degrees, clockwise.
    int Angle = 0;
    COLORREF TextColour = 0;
    COLORREF BackgroundColour = 0;
    CColourSwatch TextSwatch;
    CColourSwatch BackgroundSwatch;

    CUnitEdit* AngleEdit() const { return m_angle; }
    QComboBox* PointSizeCombo() const { return m_pointSize; }
    QComboBox* CharacterList() const { return m_characters; }
    QLabel* AsciiText() const { return m_ascii; }
    QLabel* DecimalText() const { return m_decimal; }
    QCheckBox* ColouredBackgroundBox() const { return m_coloured; }
    QWidget* BackgroundSwatchControl() const { return m_backgroundSwatch; }
    CDataSourcePanel* SourcePanel() const { return m_panel; }

private:
    void onNameEdited(const QString& text);
    void onPrintOption();
    void onPositionEdited();
    void onChooseTextColour();
    void onChooseBackgroundColour();
    void onColouredBackground();
    void showBackgroundControls();
    // Takes a list index, not a character code.
    void showCode(int index);

    CUnitEdit* m_angle = nullptr;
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
    // True from construction until OnInitialUpdate has filled the controls, and again during
    // UpdateGeometry.
    bool m_loading = true;
};
