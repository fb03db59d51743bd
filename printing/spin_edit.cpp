/*
 * Puts a line edit and two arrow buttons in one widget and lets the buttons step the number in the
 * edit. The number is kept only as the edit's text: Value parses it on demand and Step writes the
 * result back.
 */
#include "printing/spin_edit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

CSpinEdit::CSpinEdit(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_up(new QToolButton(this)),
      m_down(new QToolButton(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_edit, 1);
    auto* arrows = new QVBoxLayout;
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {m_up, m_down}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(16, 11);
        arrows->addWidget(b);
    }
    row->addLayout(arrows);
    // Digits with an optional sign; the range is checked where it is used.
    m_edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]{0,9}")), m_edit));
    setFocusProxy(m_edit);
    connect(m_up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
    connect(m_edit, &QLineEdit::textChanged, this, &CSpinEdit::textChanged);
    connect(m_edit, &QLineEdit::textEdited, this, &CSpinEdit::textEdited);
}

void CSpinEdit::SetRange(int lower, int upper)
{
    m_lower = lower;
    // The upper bound is never below the lower, as std::clamp in Step requires: SetRange(5, 2)
    // gives 5 to 5.
    m_upper = std::max(lower, upper);
}

QString CSpinEdit::text() const
{
    return m_edit->text();
}

void CSpinEdit::setText(const QString& text)
{
    m_edit->setText(text);
}

int CSpinEdit::Value(bool* ok) const
{
    return m_edit->text().trimmed().toInt(ok);
}

void CSpinEdit::SetValue(int value)
{
    m_edit->setText(QString::number(value));
}

// A text that is no integer, such as an empty one, becomes the lower bound in either direction.
// With a range of 0 to 100, a typed 250 stepped up is 251 and clamps to 100.
void CSpinEdit::Step(int direction)
{
    bool ok = false;
    int v = Value(&ok);
    if (!ok)
        v = m_lower;
    else
        v = std::clamp(v + direction, m_lower, m_upper);
    SetValue(v);
    // setText emits textChanged but not textEdited, so a step is announced here like typing.
    emit textEdited(m_edit->text());
}

bool CSpinEdit::EditHasFocus() const
{
    return m_edit->hasFocus();
}
