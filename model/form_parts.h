#pragma once

#include "model/unit_edit.h"
#include "platform/colorref.h"

#include <functional>

class QComboBox;

class CColourSwatch;
class QBoxLayout;
class QDialog;
class QDialogButtonBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QPushButton;
class QString;
class QWidget;

// The parts that recur on the property forms and dialogs, built one way
// everywhere so that a form is a list of rows.
namespace form_parts {

// OK and Cancel at the foot of a dialog, wired to accept and reject.
QDialogButtonBox* AddOkCancelRow(QDialog* dialog, QBoxLayout* layout);

// A caption, a number edit and, for lengths, the unit label ("mm" or
// "inches"), in columns column..column+2 of a grid row. The edit and the unit
// label take objectName and objectName + "Unit".
struct LengthRow
{
    QLabel* caption = nullptr;
    CUnitEdit* edit = nullptr;
    QLabel* unit = nullptr;
};
LengthRow AddLengthRow(QGridLayout* grid, int row, const QString& caption, CUnitEdit::Kind kind,
                       const QString& objectName, int column = 0);

// A caption, the swatch control and its "Select..." button in a grid row; the
// swatch is attached to the control with owner and colour, and a click on
// either the control or the button calls onChoose.
struct ColourRow
{
    QLabel* caption = nullptr;
    QFrame* swatch = nullptr;
    QPushButton* select = nullptr;
};
ColourRow AddColourRow(QGridLayout* grid, int row, const QString& caption, CColourSwatch& swatch,
                       QWidget* owner, COLORREF* colour, const QString& objectName,
                       std::function<void()> onChoose);

// The "Element Name" caption and its box (object name "name") under each
// other in form.
QLineEdit* AddNameRow(QWidget* page, QBoxLayout* form);

// A group captioned caption holding the print options Standard, Native
// (Fastest) and Do Not Print (object names "standard", "native",
// "doNotPrint") as one button group; a click on any calls onClick.
struct PrintOptionRadios
{
    QRadioButton* standard = nullptr;
    QRadioButton* native = nullptr;
    QRadioButton* doNotPrint = nullptr;
};
PrintOptionRadios AddPrintOptionGroup(QWidget* page, QBoxLayout* form, const QString& caption,
                                      std::function<void()> onClick);

// The "Position" group added to form: the "Origin X" and "Y" rows (object
// names "originX", "originY") and a third row that turns the element, either
// an "Angle" box of 0 to 360 with a degree sign (object name "angle") or an
// "Orientation" list of 0, 90, 180 and 270 degrees ("orientation").
enum class PositionTurn
{
    Angle,
    Orientation,
};
struct PositionRows
{
    LengthRow x, y;
    CUnitEdit* angle = nullptr;       // PositionTurn::Angle
    QComboBox* orientation = nullptr; // PositionTurn::Orientation
};
PositionRows AddPositionGroup(QWidget* page, QBoxLayout* form, PositionTurn turn);

} // namespace form_parts
