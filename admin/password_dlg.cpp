/*
 * A small modal prompt that hands back the repeated password in m_strPassword. It does not compare
 * the text with the first entry; that is left to the caller, who reads the member after the dialog
 * has closed.
 */
#include "password_dlg.h"

#include "platform/window_title.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CPasswordDlg::CPasswordDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Confirm Password"));
    setObjectName(QStringLiteral("CPasswordDlg"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    auto* label = new QLabel(tr("&Password"), this);
    label->setBuddy(m_password);
    auto* form = new QFormLayout;
    form->addRow(label, m_password);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(tr("OK"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPasswordDlg::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Please confirm the password :"), this));
    layout->addLayout(form);
    layout->addWidget(buttons);
    m_password->setFocus();
    // The form alone is narrower than the title.
    platform::FitTitle(this);
}

void CPasswordDlg::accept()
{
    // Copied before QDialog::accept() ends the dialog, so the text is in place when exec()
    // returns. Closing by any other route skips this line.
    m_strPassword = m_password->text();
    QDialog::accept();
}
