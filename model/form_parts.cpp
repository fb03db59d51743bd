/*
 * Builds the rows and groups that property forms and dialogs are put together from, and moves some
 * state in and out of them. Row builders given a grid make their controls children of the widget
 * the grid lies on, so the grid has to be installed on one first. The position and point groups
 * make their own grid and fill it through AddLengthRow. Qt parents own the controls, and the
 * returned structs merely point at them. ReadLengths goes the other way and checks a whole set of
 * edits before it stores a number.
 */
#include "model/form_parts.h"

#include "model/colour_swatch.h"
#include "model/font_controls.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <vector>

namespace {

// The outline bit of a face list item's data.
constexpr quint32 kTrueTypeBit = 4;

} // namespace

namespace form_parts {

QComboBox* NewCombo(QWidget* parent, const QString& objectName, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(objectName);
    // Qt makes the first item current when items go into an empty list, so a combo with items
    // starts at index 0 and one without at -1.
    c->addItems(items);
    return c;
}

QCheckBox* NewCheck(QWidget* parent, const QString& objectName, const QString& text)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(objectName);
    return c;
}

QLineEdit* NewLineEdit(QWidget* parent, const QString& objectName)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(objectName);
    return e;
}

void SetIndex(QComboBox* combo, int index)
{
    // With four items, 3 is kept while 4 and -1 both become 0. On an empty list the 0 selects
    // nothing.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : 0);
}

QDialogButtonBox* AddOkCancelRow(QDialog* dialog, QBoxLayout* layout)
{
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Without a layout the box is still made and wired as a child of the dialog, and the caller
    // has to place it.
    if (layout)
        layout->addWidget(box);
    return box;
}

LengthRow AddLengthRow(QGridLayout* grid, int row, const QString& caption, CUnitEdit::Kind kind,
                       const QString& objectName, int column)
{
    QWidget* parent = grid->parentWidget();
    LengthRow r;
    r.caption = new QLabel(caption, parent);
    r.edit = new CUnitEdit(kind, parent);
    r.edit->setObjectName(objectName);
    r.caption->setBuddy(r.edit);
    grid->addWidget(r.caption, row, column);
    grid->addWidget(r.edit, row, column + 1);
    // A Number gets no unit label: r.unit stays null, so callers must test it, and the cell at
    // column + 2 stays free.
    if (kind != CUnitEdit::Number) {
        // The text is taken once, as the row is built. The label does not follow a later change of
        // unit by itself.
        r.unit = new QLabel(display_units::UnitText(), parent);
        r.unit->setObjectName(objectName + QStringLiteral("Unit"));
        grid->addWidget(r.unit, row, column + 2);
    }
    return r;
}

ColourRow AddColourRow(QGridLayout* grid, int row, const QString& caption, CColourSwatch& swatch,
                       QWidget* owner, COLORREF* colour, const QString& objectName,
                       std::function<void()> onChoose)
{
    QWidget* parent = grid->parentWidget();
    ColourRow r;
    // Without a caption the first cell stays free for the control the row
    // belongs to (a check box that is its own caption).
    if (!caption.isEmpty())
        r.caption = new QLabel(caption, parent);
    r.swatch = new QFrame(parent);
    r.swatch->setObjectName(objectName);
    r.swatch->setFrameShape(QFrame::Box);
    r.swatch->setMinimumSize(40, 20);
    r.swatch->setCursor(Qt::PointingHandCursor);
    r.select = new QPushButton(QObject::tr("Select..."), parent);
    r.select->setObjectName(objectName + QStringLiteral("Select"));
    // A push button in a QDialog is auto-default unless told otherwise, and Enter with the focus
    // here would press Select instead of the dialog's default button.
    r.select->setAutoDefault(false);
    // The caption's mnemonic presses Select.
    if (r.caption) {
        r.caption->setBuddy(r.select);
        grid->addWidget(r.caption, row, 0);
    }
    grid->addWidget(r.swatch, row, 1);
    grid->addWidget(r.select, row, 2);
    swatch.Attach(r.swatch, owner, colour);
    // owner is the context of both connections, so Qt drops them when owner is destroyed. A second
    // call with the same swatch adds a connection and does not replace this one.
    QObject::connect(&swatch, &CColourSwatch::clicked, owner, onChoose);
    QObject::connect(r.select, &QPushButton::clicked, owner, onChoose);
    return r;
}

QLineEdit* AddNameRow(QWidget* page, QBoxLayout* form)
{
    auto* caption = new QLabel(QObject::tr("Element Name"), page);
    auto* name = new QLineEdit(page);
    name->setObjectName(QStringLiteral("name"));
    caption->setBuddy(name);
    form->addWidget(caption);
    form->addWidget(name);
    return name;
}

PrintOptionRadios AddPrintOptionGroup(QWidget* page, QBoxLayout* form, const QString& caption,
                                      std::function<void()> onClick)
{
    auto* print = new QGroupBox(caption, page);
    auto* rows = new QVBoxLayout(print);
    PrintOptionRadios radios;
    radios.standard = new QRadioButton(QObject::tr("Standard"), print);
    radios.native = new QRadioButton(QObject::tr("Native (Fastest)"), print);
    radios.doNotPrint = new QRadioButton(QObject::tr("Do Not Print"), print);
    radios.standard->setObjectName(QStringLiteral("standard"));
    radios.native->setObjectName(QStringLiteral("native"));
    radios.doNotPrint->setObjectName(QStringLiteral("doNotPrint"));
    // Makes the three radios exclusive and belongs to page, not to the group box. None is checked
    // yet; ShowPrintOption sets the first state.
    auto* options = new QButtonGroup(page);
    for (QRadioButton* b : {radios.standard, radios.native, radios.doNotPrint}) {
        options->addButton(b);
        rows->addWidget(b);
        // setChecked does not emit clicked, so ShowPrintOption can set the radios without running
        // onClick.
        QObject::connect(b, &QRadioButton::clicked, page, onClick);
    }
    form->addWidget(print);
    return radios;
}

PositionRows AddPositionGroup(QWidget* page, QBoxLayout* form, PositionTurn turn)
{
    auto* position = new QGroupBox(QObject::tr("Position"), page);
    auto* grid = new QGridLayout(position);
    // One of angle and orientation is set below and the other stays null, so callers have to go by
    // the turn they asked for.
    PositionRows rows;
    rows.x = AddLengthRow(grid, 0, QObject::tr("Origin X"), CUnitEdit::Coordinate,
                          QStringLiteral("originX"));
    rows.y =
        AddLengthRow(grid, 1, QObject::tr("Y"), CUnitEdit::Coordinate, QStringLiteral("originY"));
    if (turn == PositionTurn::Angle) {
        rows.angle =
            AddLengthRow(grid, 2, QObject::tr("Angle"), CUnitEdit::Number, QStringLiteral("angle"))
                .edit;
        // The angle is a Number, for which AddLengthRow leaves this cell empty.
        grid->addWidget(new QLabel(QString(QChar(0x00B0)), position), 2, 2);
        rows.angle->SetRange(0, 360);
    } else {
        auto* caption = new QLabel(QObject::tr("Orientation"), position);
        rows.orientation = new QComboBox(position);
        rows.orientation->setObjectName(QStringLiteral("orientation"));
        // Gives four items in steps of 90, so the item index times 90 is the angle: index 3 is
        // 270.
        for (int degrees = 0; degrees < 360; degrees += 90)
            rows.orientation->addItem(QString::number(degrees) + QChar(0x00B0));
        caption->setBuddy(rows.orientation);
        grid->addWidget(caption, 2, 0);
        grid->addWidget(rows.orientation, 2, 1);
    }
    form->addWidget(position);
    return rows;
}

void ShowPrintOption(const PrintOptionRadios& radios, bool notPrinted, bool nativePrint,
                     bool native)
{
    // Do Not Print wins over both other flags. An element set to print natively shows Standard
    // when native is false.
    if (notPrinted)
        radios.doNotPrint->setChecked(true);
    else if (nativePrint && native)
        radios.native->setChecked(true);
    else
        radios.standard->setChecked(true);
    // The branch above checks Native only when native is true, so this never leaves a disabled
    // radio checked.
    radios.native->setEnabled(native);
}

PointRows AddPointGroup(QWidget* page, QBoxLayout* form, const QString& title, const QString& xName,
                        const QString& yName)
{
    auto* group = new QGroupBox(title, page);
    auto* grid = new QGridLayout(group);
    PointRows rows;
    rows.x = AddLengthRow(grid, 0, QObject::tr("X"), CUnitEdit::Coordinate, xName);
    rows.y = AddLengthRow(grid, 1, QObject::tr("Y"), CUnitEdit::Coordinate, yName);
    form->addWidget(group);
    return rows;
}

QGridLayout* AddPlainGrid(QWidget* page, QBoxLayout* form)
{
    // A widget of its own gives the grid a parent at once, which the row builders need for their
    // controls.
    auto* body = new QWidget(page);
    auto* grid = new QGridLayout(body);
    // The layout's default margins would indent these rows against the other widgets in form.
    grid->setContentsMargins(0, 0, 0, 0);
    form->addWidget(body);
    return grid;
}

ComboRow AddComboRow(QGridLayout* grid, int row, const QString& caption, const QString& objectName,
                     const QStringList& items)
{
    QWidget* parent = grid->parentWidget();
    ComboRow r;
    r.caption = new QLabel(caption, parent);
    r.combo = NewCombo(parent, objectName, items);
    r.caption->setBuddy(r.combo);
    grid->addWidget(r.caption, row, 0);
    // Covers the edit and unit columns of a length row that starts at column 0, so both kinds of
    // row line up in one grid.
    grid->addWidget(r.combo, row, 1, 1, 2);
    return r;
}

FontRows AddFontRows(QGridLayout* grid, int row, const QString& styleName)
{
    QWidget* parent = grid->parentWidget();
    FontRows rows;
    rows.faces = new CFaceList(parent);
    rows.faces->setObjectName(QStringLiteral("faces"));
    rows.faces->setMinimumHeight(96);
    // With row 2 the list covers rows 2 to 5 of column 0, so the first free row below it is 6.
    grid->addWidget(rows.faces, row, 0, 4, 1);
    rows.size = NewCombo(parent, QStringLiteral("pointSize"), {});
    rows.size->setEditable(true);
    // Otherwise Enter would add the typed size to the list.
    rows.size->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(rows.size, row, 1);
    rows.style = NewCombo(parent, styleName, {});
    FillStyleCombo(rows.style);
    grid->addWidget(rows.style, row + 1, 1);
    return rows;
}

QLabel* AddFaceNote(QGridLayout* grid, int row, const QString& objectName)
{
    auto* note = new QLabel(grid->parentWidget());
    note->setObjectName(objectName);
    // Without wrapping, a long note would widen the whole grid.
    note->setWordWrap(true);
    grid->addWidget(note, row, 0, 1, 2);
    return note;
}

// Picks the text by one bit of the item's data: 4 or 6 gives the TrueType note, 3 the printer font
// note. faces is not touched for a negative item, so -1 for no selection can be passed straight
// in.
void ShowFaceNote(QLabel* note, const CFaceList* faces, int item)
{
    // Every installed face is an outline face, drawn the same on screen and
    // on paper.
    if (item >= 0)
        note->setText(platform::StringTable::text((faces->GetItemData(item) & kTrueTypeBit)
                                                      ? msg::kTrueTypeNote
                                                      : msg::kPrinterFontNote));
}

bool ReadLengths(std::initializer_list<std::pair<CUnitEdit*, double*>> lengths)
{
    // Numbers wait here until the last edit has passed, so a bad third edit leaves the first two
    // values untouched.
    std::vector<std::pair<double*, double>> typed;
    for (const auto& [edit, value] : lengths) {
        const auto number = edit->ReadValue(false);
        if (!number)
            continue;
        // Both limits are allowed: in a range of 0 to 360, 360 passes and 360.5 does not.
        if (*number < edit->Minimum() || *number > edit->Maximum()) {
            // Called again for its message alone, with the result dropped. Returning at the first
            // bad edit keeps later ones from adding messages of their own.
            edit->ReadValue(true); // the range message
            return false;
        }
        typed.emplace_back(value, *number);
    }
    for (const auto& [value, number] : typed)
        *value = number;
    return true;
}

} // namespace form_parts
