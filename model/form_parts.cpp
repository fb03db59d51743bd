#include "model/form_parts.h"

#include "model/colour_swatch.h"

#include <QBoxLayout>
#include <QButtonGroup>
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

namespace form_parts {

QDialogButtonBox* AddOkCancelRow(QDialog* dialog, QBoxLayout* layout)
{
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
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
    if (kind != CUnitEdit::Number) {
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
    r.caption = new QLabel(caption, parent);
    r.swatch = new QFrame(parent);
    r.swatch->setObjectName(objectName);
    r.swatch->setFrameShape(QFrame::Box);
    r.swatch->setMinimumSize(40, 20);
    r.swatch->setCursor(Qt::PointingHandCursor);
    r.select = new QPushButton(QObject::tr("Select..."), parent);
    r.select->setObjectName(objectName + QStringLiteral("Select"));
    r.select->setAutoDefault(false);
    grid->addWidget(r.caption, row, 0);
    grid->addWidget(r.swatch, row, 1);
    grid->addWidget(r.select, row, 2);
    swatch.Attach(r.swatch, owner, colour);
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
    auto* options = new QButtonGroup(page);
    for (QRadioButton* b : {radios.standard, radios.native, radios.doNotPrint}) {
        options->addButton(b);
        rows->addWidget(b);
        QObject::connect(b, &QRadioButton::clicked, page, onClick);
    }
    form->addWidget(print);
    return radios;
}

PositionRows AddPositionGroup(QWidget* page, QBoxLayout* form, PositionTurn turn)
{
    auto* position = new QGroupBox(QObject::tr("Position"), page);
    auto* grid = new QGridLayout(position);
    PositionRows rows;
    rows.x = AddLengthRow(grid, 0, QObject::tr("Origin X"), CUnitEdit::Coordinate,
                          QStringLiteral("originX"));
    rows.y =
        AddLengthRow(grid, 1, QObject::tr("Y"), CUnitEdit::Coordinate, QStringLiteral("originY"));
    if (turn == PositionTurn::Angle) {
        rows.angle =
            AddLengthRow(grid, 2, QObject::tr("Angle"), CUnitEdit::Number, QStringLiteral("angle"))
                .edit;
        grid->addWidget(new QLabel(QString(QChar(0x00B0)), position), 2, 2);
        rows.angle->SetRange(0, 360);
    } else {
        auto* caption = new QLabel(QObject::tr("Orientation"), position);
        rows.orientation = new QComboBox(position);
        rows.orientation->setObjectName(QStringLiteral("orientation"));
        for (int degrees = 0; degrees < 360; degrees += 90)
            rows.orientation->addItem(QString::number(degrees) + QChar(0x00B0));
        caption->setBuddy(rows.orientation);
        grid->addWidget(caption, 2, 0);
        grid->addWidget(rows.orientation, 2, 1);
    }
    form->addWidget(position);
    return rows;
}

} // namespace form_parts
