/*
 * Lays out a Qt form that edits one arc text element. Plain value members such as the centre,
 * radius and start angle stand beside the widgets, private handlers take the edits, and public
 * accessors hand the widgets out as bare pointers. The widget pointers start null, so an accessor
 * returns null until its widget has been made.
 */
#pragma once

#include "model/colour_swatch.h"
#include "model/element_view.h"

// Pointers need no more than these declarations. CColourSwatch is a value member and CElementView
// the base class, so their full headers are included.
class CArcText;
class CDataSourcePanel;
class CFaceList;
class CUnitEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The property form of an arc text: name, Do Not Print, centre and radius,
// start angle, alignment and direction, colour, font, text and the data
// source. Every change goes into the element at once.
class CArcTextView : public CElementView
{
    Q_OBJECT

public:
    static constexpr int kFormId = 389;
    explicit CArcTextView(QWidget* parent = nullptr, CArcText* element = nullptr);
    ~CArcTextView() override;

    void OnInitialUpdate() override;
    // A virtual of the base class, not Qt's QWidget::updateGeometry, which differs only in the
    // case of its first letter.
    void UpdateGeometry() override;

    CArcText* Element = nullptr;
    // Centre and radius in the display units.
    double CentreX = 0, CentreY = 0, Radius = 0;
    // Whole units only: onStartAngleEdited receives a double, whose fraction cannot be kept here.
    int StartAngle = 0;
    COLORREF Colour = 0;
    CColourSwatch Swatch;

    QLineEdit* NameEdit() const { return m_name; }
    QCheckBox* DoNotPrintCheck() const { return m_doNotPrint; }
    CUnitEdit* XEdit() const { return m_x; }
    CUnitEdit* YEdit() const { return m_y; }
    CUnitEdit* RadiusEdit() const { return m_radius; }
    CUnitEdit* StartAngleEdit() const { return m_startAngle; }
    QComboBox* AlignmentCombo() const { return m_alignment; }
    QComboBox* DirectionCombo() const { return m_direction; }
    CFaceList* FaceList() const { return m_faces; }
    QComboBox* PointSizeCombo() const { return m_size; }
    QComboBox* StyleCombo() const { return m_style; }
    QCheckBox* UnderlineCheck() const { return m_underline; }
    QCheckBox* StrikeOutCheck() const { return m_strikeOut; }
    QPlainTextEdit* TextEdit() const { return m_text; }
    QCheckBox* SpellCheckBox() const { return m_spellCheck; }
    CDataSourcePanel* SourcePanel() const { return m_panel; }
    QLabel* RadiusUnit() const { return m_radiusUnit; }

private:
    void onNameEdited(const QString& text);
    void onDoNotPrint();
    // Gets no value, so the numbers have to be read from the edits.
    void onPositionEdited();
    void onStartAngleEdited(double value);
    void onLayoutChosen();
    void onTextChanged();
    void onFaceChanged();
    void onFaceClick();
    void onPointSize(const QString& text);
    void onStyle();
    void onChooseColour();

    QLineEdit* m_name = nullptr;
    QCheckBox* m_doNotPrint = nullptr;
    CUnitEdit* m_x = nullptr;
    CUnitEdit* m_y = nullptr;
    CUnitEdit* m_radius = nullptr;
    CUnitEdit* m_startAngle = nullptr;
    QLabel* m_units[3] = {};
    QLabel* m_radiusUnit = nullptr;
    QComboBox* m_alignment = nullptr;
    QComboBox* m_direction = nullptr;
    QWidget* m_swatch = nullptr;
    CFaceList* m_faces = nullptr;
    QComboBox* m_size = nullptr;
    QComboBox* m_style = nullptr;
    QCheckBox* m_underline = nullptr;
    QCheckBox* m_strikeOut = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QCheckBox* m_spellCheck = nullptr;
    CDataSourcePanel* m_panel = nullptr;
    int m_lastFace = -1;
    // True from construction, so a handler that runs before it is cleared finds it set.
    bool m_loading = true;
};
