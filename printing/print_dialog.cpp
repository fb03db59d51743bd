#include "printing/print_dialog.h"

#include "model/form_parts.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "printing/print_queue.h"
#include "printing/spin_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

ModalRunner& modalRunner()
{
    static ModalRunner runner;
    return runner;
}

const QString kSettingsSection = QStringLiteral("Settings");
const QString kSkipDialogValue = QStringLiteral("SkipDialog");

} // namespace

int RunModal(QDialog& dialog)
{
    if (modalRunner())
        return modalRunner()(dialog);
    return dialog.exec();
}

ModalRunner SetModalRunner(ModalRunner runner)
{
    ModalRunner previous = std::move(modalRunner());
    modalRunner() = std::move(runner);
    return previous;
}

void ShowIntegerRangeMessage(int lower, int upper)
{
    platform::ShowMessageText(
        QCoreApplication::translate("CMyPrintDialog", "Please enter an integer between %1 and %2.")
            .arg(lower)
            .arg(upper),
        platform::MB_OK | platform::MB_ICONWARNING);
}

// --- CMyPrintDialog --------------------------------------------------------------------

CMyPrintDialog::CMyPrintDialog(const PrintChoiceContext& context, QWidget* parent)
    : QDialog(parent), m_context(context), m_destination(new QComboBox(this)),
      m_copies(new CSpinEdit(this)), m_skip(new CSpinEdit(this))
{
    setWindowTitle(tr("Print"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    const auto row = [this, grid](int r, const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        grid->addWidget(label, r, 0);
        grid->addWidget(field, r, 1);
    };
    m_destination->setObjectName(QStringLiteral("destination"));
    m_copies->setObjectName(QStringLiteral("copies"));
    m_skip->setObjectName(QStringLiteral("skip"));
    row(0, tr("&Destination :"), m_destination);
    row(1, tr("&Copy Quantity :"), m_copies);
    row(2, tr("&Skip Quantity :"), m_skip);
    form_parts::AddOkCancelRow(this, layout);

    m_destination->addItems({tr("Printer"), tr("File"), tr("Queue")});
    m_destination->setCurrentIndex(Destination);
    m_copies->SetRange(1, kMaxCopies);
    m_copies->SetValue(CopyQuantity);
    const int perSheet = std::max(1, m_context.LabelsPerSheet);
    m_skip->SetRange(0, perSheet - 1);
    m_skip->SetValue(SkipQuantity);
    m_skip->setEnabled(perSheet > 1);
    if (!m_context.QueueAvailable)
        m_destination->removeItem(DestinationToQueue);
    connect(m_destination, &QComboBox::activated, this, &CMyPrintDialog::OnDestinationChanged);
}

int CMyPrintDialog::DoModal()
{
    return RunModal(*this) == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void CMyPrintDialog::OnDestinationChanged(int index)
{
    if (index == DestinationToQueue) {
        if (!m_context.LabelSaved || !m_context.LabelSaved()) {
            ShowSaveBeforeQueue();
            m_destination->setCurrentIndex(DestinationToPrinter);
            return;
        }
        m_skip->setText(QStringLiteral("0"));
        m_skip->setEnabled(false);
        return;
    }
    if (m_destination->currentIndex() != index)
        m_destination->setCurrentIndex(index);
    // The skip edit comes back only where a sheet holds several labels.
    m_skip->setEnabled(m_context.LabelsPerSheet > 1);
}

bool CMyPrintDialog::TryAccept()
{
    const int perSheet = std::max(1, m_context.LabelsPerSheet);
    bool ok = false;
    const int copies = m_copies->Value(&ok);
    if (!ok || copies < 1 || copies > kMaxCopies) {
        ShowIntegerRangeMessage(1, kMaxCopies);
        m_copies->setFocus();
        return false;
    }
    const int skip = m_skip->Value(&ok);
    if (!ok || skip < 0 || skip > perSheet - 1) {
        ShowIntegerRangeMessage(0, perSheet - 1);
        m_skip->setFocus();
        return false;
    }
    Destination = PrintDestination(m_destination->currentIndex());
    CopyQuantity = copies;
    SkipQuantity = skip;
    QDialog::accept();
    return true;
}

// --- CSkipDlg ----------------------------------------------------------------------------

CSkipDlg::CSkipDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Warning"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    auto* text = new QLabel(WarningText(), this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setObjectName(QStringLiteral("warning"));
    top->addWidget(text, 1);
    layout->addLayout(top);
    m_check = new QCheckBox(tr("Don't warn me again"), this);
    layout->addWidget(m_check);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* yes = buttons->addButton(tr("Yes"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("No"), QDialogButtonBox::RejectRole);
    yes->setDefault(true);
    yes->setAutoDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSkipDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSkipDlg::reject);
    layout->addWidget(buttons);
}

QString CSkipDlg::WarningText()
{
    return tr(
        "The reuse of sheets of labels is not reccomended, as doing so may cause a paper jam "
        "and potentially damage your printer.\nNo liability will be accepted for any damage so "
        "caused.\nDo you wish to continue?");
}

int CSkipDlg::DoModal()
{
    return RunModal(*this) == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void CSkipDlg::accept()
{
    DontWarnAgain = m_check->isChecked();
    QDialog::accept();
}

void CSkipDlg::reject()
{
    // No, Escape and closing: the box counts all the same.
    DontWarnAgain = m_check->isChecked();
    QDialog::reject();
}

QString SkipWarningProfilePath()
{
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QStringLiteral("Tavelle");
    return platform::Profile::programFile(name);
}

bool SkipWarningAllowsPrint(QWidget* parent, int skip)
{
    if (skip <= 0)
        return true;
    platform::Profile profile(SkipWarningProfilePath());
    if (profile.readInt(kSettingsSection, kSkipDialogValue, 1) == 0)
        return true;
    CSkipDlg dialog(parent);
    const int result = dialog.DoModal();
    if (dialog.DontWarnAgain) {
        profile.writeInt(kSettingsSection, kSkipDialogValue, 0);
        profile.sync();
    }
    return result == platform::IDOK;
}
