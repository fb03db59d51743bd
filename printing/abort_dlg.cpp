/*
 * Shows the progress of a print job and turns each way of dismissing the window into a request to
 * stop. The constructor lays out a column of centred lines, and the setters fill them in as the
 * job proceeds. Cancel, Escape and closing only set the global thePrintAbortFlag; hiding the
 * window is left to the job's own code.
 */
#include "printing/abort_dlg.h"

#include "model/globals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

CPrintAbortDlg::CPrintAbortDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto centred = [this, layout](const QString& text, const char* name) {
        auto* label = new QLabel(text, this);
        label->setAlignment(Qt::AlignHCenter);
        label->setObjectName(QLatin1String(name));
        // Plain text keeps a document or printer name that looks like markup from being rendered
        // as rich text.
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
        return label;
    };
    centred(tr("Printing"), "printing");
    m_document = centred(QString(), "document");
    centred(tr("on the"), "onThe");
    m_printer = centred(QString(), "printer");
    m_port = centred(QString(), "port");
    m_wait = centred(QString(), "wait");
    m_wait->setWordWrap(true);
    m_wait->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setCenterButtons(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPrintAbortDlg::reject);
    layout->addWidget(buttons);
}

CPrintAbortDlg::~CPrintAbortDlg() = default;

bool CPrintAbortDlg::Available()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void CPrintAbortDlg::SetDocumentName(const QString& name)
{
    m_document->setText(name);
}

void CPrintAbortDlg::SetPrinterName(const QString& name)
{
    m_printer->setText(name);
}

void CPrintAbortDlg::SetPortLine(const QString& line)
{
    m_port->setText(line);
}

void CPrintAbortDlg::SetWaitLine(const QString& line)
{
    // An empty line hides the row, so it takes no space in the layout.
    m_wait->setText(line);
    m_wait->setVisible(!line.isEmpty());
}

QString CPrintAbortDlg::DocumentName() const
{
    return m_document->text();
}

QString CPrintAbortDlg::PrinterName() const
{
    return m_printer->text();
}

QString CPrintAbortDlg::PortLine() const
{
    return m_port->text();
}

void CPrintAbortDlg::reject()
{
    // QDialog::reject is not called, since it would hide the dialog while the job still runs.
    thePrintAbortFlag = 1;
}

void CPrintAbortDlg::closeEvent(QCloseEvent* event)
{
    thePrintAbortFlag = 1;
    // An accepted close event would hide the window.
    event->ignore();
}

void CPrintAbortDlg::showEvent(QShowEvent* event)
{
    // On a 1920 by 1080 area at the origin, a 300 by 200 dialog moves to 959 - 149 = 810 and 539 -
    // 99 = 440.
    QDialog::showEvent(event);
    // Centred on the screen (it has no parent window) or on its parent.
    const QRect area = parentWidget() ? parentWidget()->window()->frameGeometry()
                       : screen()     ? screen()->availableGeometry()
                                      : QRect();
    if (area.isValid())
        move(area.center() - rect().center());
}
