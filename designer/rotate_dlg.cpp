/*
 * Builds a dialog with a 3 by 3 square of buttons and keeps one marked. Every click on one of them
 * runs onOriginClicked, which moves the mark and stores the number in Origin. Cancel does not
 * reset Origin, so the caller must check the dialog's result before using it.
 */
#include "designer/rotate_dlg.h"

#include "platform/window_title.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kMark = QStringLiteral("X");

} // namespace

CRotateDlg::CRotateDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Rotation Origin"));
    setObjectName(QStringLiteral("CRotateDlg"));

    auto* text = new QLabel(tr("Select required rotation origin"), this);
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    // A bold face for the mark; it lives as long as the buttons.
    QFont bold = font();
    bold.setBold(true);
    // The number is captured by value, so each button reports its own; origin 5 lands in row 5 / 3
    // = 1, column 5 % 3 = 2.
    for (int origin = 0; origin < 9; ++origin) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("origin%1").arg(origin));
        b->setFont(bold);
        b->setFixedSize(28, 28);
        // Otherwise Enter would click the focused origin button instead of confirming with OK.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, origin] { onOriginClicked(origin); });
        grid->addWidget(b, origin / 3, origin % 3);
        m_buttons[size_t(origin)] = b;
    }
    auto* square = new QHBoxLayout;
    square->addStretch();
    square->addLayout(grid);
    square->addStretch();

    auto* box = new QDialogButtonBox(this);
    m_ok = box->addButton(QDialogButtonBox::Ok);
    m_cancel = box->addButton(QDialogButtonBox::Cancel);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(square);
    layout->addWidget(box);
    platform::FitTitle(this);

    // The top-left point starts marked and holds the focus.
    MarkedButton = m_buttons[0];
    MarkedButton->setText(kMark);
    MarkedButton->setFocus();
    Origin = 0;
}

CRotateDlg::~CRotateDlg() = default;

QPushButton* CRotateDlg::OriginButton(int origin) const
{
    // A number outside 0 to 8 gives null rather than reading past the array.
    return origin >= 0 && origin < 9 ? m_buttons[size_t(origin)] : nullptr;
}

void CRotateDlg::onOriginClicked(int origin)
{
    // The old mark is cleared first, so a click on the button already marked still ends with it
    // marked.
    if (MarkedButton)
        MarkedButton->setText(QString());
    MarkedButton = m_buttons[size_t(origin)];
    MarkedButton->setText(kMark);
    Origin = origin;
}
