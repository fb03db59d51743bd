#include "model/form_parts.h"

#include "model/colour_swatch.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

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

} // namespace form_parts
