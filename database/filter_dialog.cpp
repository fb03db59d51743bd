/*
 * Lets the user try a filter of several field and text pairs before accepting it. The widgets only
 * collect rows; Apply hands them to m_session, which runs them and supplies the count and the
 * statement. Every change ends in updateButtons, which derives the button states from the rows and
 * the session.
 */
#include "filter_dialog.h"

#include "database/database_link.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CFilterDialog::CFilterDialog(const CDatabaseLink& link, QWidget* parent)
    : QDialog(parent), m_session(link)
{
    setWindowTitle(tr("Filter"));
    auto* grid = new QGridLayout;
    const QString key = m_session.Link().GetKeyField();
    for (int row = 0; row < kRows; ++row) {
        m_fields[row] = new QComboBox(this);
        m_fields[row]->setEditable(true);
        m_session.Link().FillFieldCombo(m_fields[row], key);
        // Sorting moves the entries, so the key field is looked up afterwards. If it is missing,
        // findText gives -1 and qMax selects the first entry.
        m_fields[row]->model()->sort(0);
        m_fields[row]->setCurrentIndex(qMax(0, m_fields[row]->findText(key)));
        m_data[row] = new QLineEdit(this);
        grid->addWidget(new QLabel(tr("%1. Field :").arg(row + 1), this), row, 0);
        grid->addWidget(m_fields[row], row, 1);
        grid->addWidget(new QLabel(tr("Data :"), this), row, 2);
        grid->addWidget(m_data[row], row, 3);
        connect(m_data[row], &QLineEdit::textChanged, this, &CFilterDialog::OnChangeData);
    }
    auto* countRow = new QHBoxLayout;
    m_count = new QLabel(QStringLiteral("0"), this);
    countRow->addWidget(new QLabel(tr("Records Generated :"), this));
    countRow->addWidget(m_count);
    countRow->addStretch();

    m_apply = new QPushButton(tr("Apply"), this);
    m_ok = new QPushButton(tr("OK"), this);
    m_reset = new QPushButton(tr("Reset"), this);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    m_ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {m_apply, m_ok, m_reset, cancel})
        buttons->addWidget(b);
    connect(m_apply, &QPushButton::clicked, this, &CFilterDialog::OnApply);
    connect(m_reset, &QPushButton::clicked, this, &CFilterDialog::OnReset);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(countRow);
    layout->addLayout(buttons);
    // The buttons start disabled because the boxes are empty and nothing has been applied yet.
    m_apply->setEnabled(false);
    m_ok->setEnabled(false);
    m_reset->setEnabled(false);
}

QList<CompoundFilterRow> CFilterDialog::rows() const
{
    QList<CompoundFilterRow> out;
    for (int row = 0; row < kRows; ++row)
        out.append({m_fields[row]->currentText(), m_data[row]->text()});
    return out;
}

void CFilterDialog::updateButtons()
{
    // Apply depends on what the boxes hold now, while OK and Reset depend on what the session has
    // already run. Typing alone therefore does not enable OK.
    m_apply->setEnabled(CompoundFilterSession::CanApply(rows()));
    m_ok->setEnabled(m_session.CanAccept());
    m_reset->setEnabled(m_session.CanAccept());
}

void CFilterDialog::OnChangeData()
{
    updateButtons();
}

void CFilterDialog::OnApply()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_count->setText(QStringLiteral("0"));
    const int count = m_session.Apply(rows());
    QApplication::restoreOverrideCursor();
    m_count->setText(QString::number(count));
    // Comes after Apply because the session's result decides whether OK and Reset are available.
    updateButtons();
}

void CFilterDialog::OnReset()
{
    for (QLineEdit* box : m_data) {
        // Blocks textChanged so that the buttons are not recomputed for each box while the session
        // still holds the old result; one update follows its reset. The field choices stay.
        const QSignalBlocker block(box);
        box->clear();
    }
    m_session.Reset();
    m_count->setText(QStringLiteral("0"));
    updateButtons();
}
