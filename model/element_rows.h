#pragma once

#include "model/form_parts.h"

#include <QPoint>

#include <functional>

class CUnitEdit;
class QComboBox;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QString;
class QWidget;

// The rows an element's first page begins with: the element's name, its
// print option and the X and Y of its origin, with the row that turns it.
// The page builds them here and connects them itself.
class CElementRows
{
public:
    // The controls, for the page's tests.
    QLineEdit* NameEdit() const { return m_name; }
    QRadioButton* StandardRadio() const { return m_standard; }
    QRadioButton* NativeRadio() const { return m_native; }
    QRadioButton* DoNotPrintRadio() const { return m_doNotPrint; }
    CUnitEdit* XEdit() const { return m_x; }
    CUnitEdit* YEdit() const { return m_y; }
    QLabel* XUnit() const { return m_xUnit; }
    QLabel* YUnit() const { return m_yUnit; }

protected:
    CElementRows() = default;
    ~CElementRows() = default;

    // The name row and the "Print Options" group; a click on an option calls
    // onPrint.
    void AddNameAndPrintRows(QWidget* page, QBoxLayout* form, std::function<void()> onPrint);
    // The "Position" group; the caller takes the row that turns the element.
    form_parts::PositionRows AddPositionRows(QWidget* page, QBoxLayout* form,
                                             form_parts::PositionTurn turn);
    // The radios for the element's print option; see form_parts.
    void ShowPrintOption(bool notPrinted, bool nativePrint, bool native);
    // The display unit beside X and Y.
    void ShowUnits();
    // The origin (in tenths of a millimetre) in X and Y and a turn of 0, 90,
    // 180 or 270 degrees in the orientation list, or read from them; reading
    // fails while X or Y holds no number.
    void ShowOriginAndTurn(QComboBox* orientation, QPoint origin, int degrees);
    bool ReadOriginAndTurn(const QComboBox* orientation, QPoint* origin, int* degrees) const;

    QLineEdit* m_name = nullptr;
    QRadioButton* m_standard = nullptr;
    QRadioButton* m_native = nullptr;
    QRadioButton* m_doNotPrint = nullptr;
    CUnitEdit* m_x = nullptr;
    CUnitEdit* m_y = nullptr;
    QLabel* m_xUnit = nullptr;
    QLabel* m_yUnit = nullptr;
};
