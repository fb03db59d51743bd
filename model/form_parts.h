#pragma once

#include "model/unit_edit.h"
#include "platform/colorref.h"

#include <QStringList>

#include <functional>
#include <initializer_list>
#include <utility>

class QComboBox;

class CColourSwatch;
class CFaceList;
class QBoxLayout;
class QCheckBox;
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

// A control of the form with its object name: a list holding items, a check
// box with its text, a one-line edit.
QComboBox* NewCombo(QWidget* parent, const QString& objectName, const QStringList& items);
QCheckBox* NewCheck(QWidget* parent, const QString& objectName, const QString& text);
QLineEdit* NewLineEdit(QWidget* parent, const QString& objectName);
// Selects index, or the first item when the list has no such item.
void SetIndex(QComboBox* combo, int index);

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
// either the control or the button calls onChoose. An empty caption makes no
// caption label (caption stays null) and leaves the row's first cell free.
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

// The print option an element has as the radios show it: Native only where
// the element prints natively and the printer can (native), which also
// decides whether Native may be chosen.
void ShowPrintOption(const PrintOptionRadios& radios, bool notPrinted, bool nativePrint,
                     bool native);

// A group titled title with the "X" and "Y" rows of a point (object names
// xName and yName) added to form.
struct PointRows
{
    LengthRow x, y;
};
PointRows AddPointGroup(QWidget* page, QBoxLayout* form, const QString& title, const QString& xName,
                        const QString& yName);

// A frameless grid added to form, for rows that stand outside a group.
QGridLayout* AddPlainGrid(QWidget* page, QBoxLayout* form);

// A caption and a list of items spanning columns 1 and 2 of a grid row.
struct ComboRow
{
    QLabel* caption = nullptr;
    QComboBox* combo = nullptr;
};
ComboRow AddComboRow(QGridLayout* grid, int row, const QString& caption, const QString& objectName,
                     const QStringList& items);

// The font rows of a grid: the face list beside the point-size box and the
// style list (object names "faces", "pointSize" and styleName), from row on;
// the face list spans four rows, the caller fills the two right of it below
// the style list.
struct FontRows
{
    CFaceList* faces = nullptr;
    QComboBox* size = nullptr;
    QComboBox* style = nullptr;
};
FontRows AddFontRows(QGridLayout* grid, int row, const QString& styleName);
// The note under the font rows (across both columns) and its text for the
// face list's item: outline face or printer face. No item leaves it as it is.
QLabel* AddFaceNote(QGridLayout* grid, int row, const QString& objectName);
void ShowFaceNote(QLabel* note, const CFaceList* faces, int item);

// Reads the edits into their values, all or none: false, after the range
// message, when one holds a number out of its range. An edit without a
// number keeps its value.
bool ReadLengths(std::initializer_list<std::pair<CUnitEdit*, double*>> lengths);

} // namespace form_parts
