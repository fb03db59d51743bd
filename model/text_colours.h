#pragma once

#include "model/colour_swatch.h"

#include <functional>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

// The "Colours" group of the text forms: the text colour, the "Coloured
// Background" check box and the background colour, whose row shows only
// with a coloured background. The form owns the colours and applies them.
class CTextColours
{
public:
    // The controls, for the form's tests.
    CColourSwatch& TextSwatch() { return m_textSwatch; }
    CColourSwatch& BackgroundSwatch() { return m_backgroundSwatch; }
    QCheckBox* ColouredBackgroundCheck() const { return m_colouredBackground; }
    QLabel* BackgroundLabel() const { return m_backgroundLabel; }
    QWidget* BackgroundSwatchWnd() const { return m_backgroundSwatchWnd; }
    QPushButton* BackgroundSelect() const { return m_backgroundSelect; }

protected:
    CTextColours() = default;
    ~CTextColours() = default;

    // The group in form (object names "textColour", "colouredBackground" and
    // "backgroundColour"); a click on a colour calls its handler.
    void AddTextColourGroup(QWidget* page, QBoxLayout* form, COLORREF* textColour,
                            std::function<void()> onText, COLORREF* backgroundColour,
                            std::function<void()> onBackground);
    void ShowBackgroundRow(bool shown);

    CColourSwatch m_textSwatch;
    CColourSwatch m_backgroundSwatch;
    QCheckBox* m_colouredBackground = nullptr;
    QLabel* m_backgroundLabel = nullptr;
    QWidget* m_backgroundSwatchWnd = nullptr;
    QPushButton* m_backgroundSelect = nullptr;
};
