#pragma once

#include "model/unit_edit.h"
#include "platform/colorref.h"

#include <functional>

class CColourSwatch;
class QBoxLayout;
class QDialog;
class QDialogButtonBox;
class QFrame;
class QGridLayout;
class QLabel;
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

} // namespace form_parts
