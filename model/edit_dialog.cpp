/*
 * Passes text from the caller to a multi-line edit and back. Text enters the edit once, on the
 * first show or an earlier OnInitDialog call, and is replaced only in accept, so a dialog closed
 * any other way leaves the caller's Text as it was.
 */
#include "model/edit_dialog.h"

#include "model/form_parts.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

CEditDialog::CEditDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Edit Text"));
    setObjectName(QStringLiteral("CEditDialog"));
    auto* layout = new QVBoxLayout(this);
    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("text"));
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_edit->setTabChangesFocus(true);
    layout->addWidget(m_edit);
    form_parts::AddOkCancelRow(this, layout);
    resize(420, 280);
}

CEditDialog::~CEditDialog() = default;

bool CEditDialog::OnInitDialog()
{
    m_initialised = true;
    m_edit->setPlainText(Text);
    m_edit->setEnabled(ReadOnly == 0);
    return true;
}

void CEditDialog::showEvent(QShowEvent* event)
{
    // Showing the dialog again must not overwrite what has been typed.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CEditDialog::accept()
{
    Text = m_edit->toPlainText();
    QDialog::accept();
}
