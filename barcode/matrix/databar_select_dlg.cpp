/*
 * Shows the DataBar types as radio buttons and applies the chosen one to an element. Each button's
 * group id is its list index, so m_nType carries the choice both into and out of the dialog. Run
 * it through DoModal, which checks the button of m_nType before the event loop starts.
 */
#include "barcode/matrix/databar_select_dlg.h"

#include "barcode/matrix/gs1_databar.h"
#include "platform/messages.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

CGS1DataBarSelect::CGS1DataBarSelect(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Select GS1 DataBar Type"));
    setObjectName(QStringLiteral("CGS1DataBarSelect"));
    // The names are only marked for translation here and are translated when the buttons are made.
    // Their order fixes the type numbers.
    static const char* const names[kTypes] = {
        QT_TR_NOOP("Omnidirectional"),         QT_TR_NOOP("Truncated"), QT_TR_NOOP("Stacked"),
        QT_TR_NOOP("Stacked Omnidirectional"), QT_TR_NOOP("Limited"),   QT_TR_NOOP("Expanded")};
    auto* box = new QGroupBox(tr("Type"), this);
    auto* boxLayout = new QVBoxLayout(box);
    m_group = new QButtonGroup(this);
    for (int i = 0; i < kTypes; ++i) {
        m_radios[i] = new QRadioButton(tr(names[i]), box);
        m_radios[i]->setObjectName(QStringLiteral("type%1").arg(i));
        m_group->addButton(m_radios[i], i);
        boxLayout->addWidget(m_radios[i]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The signal also comes for the button being switched off; storing that id could leave the old
    // choice in m_nType.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            m_nType = id;
    });
}

CGS1DataBarSelect::~CGS1DataBarSelect() = default;

void CGS1DataBarSelect::OnInitDialog()
{
    // m_nType is public and indexes m_radios, so a value out of range falls back to the first
    // type.
    if (m_nType < 0 || m_nType >= kTypes)
        m_nType = 0;
    m_radios[m_nType]->setChecked(true);
    m_radios[m_nType]->setFocus();
}

int CGS1DataBarSelect::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

QRadioButton* CGS1DataBarSelect::TypeRadio(int index) const
{
    return index >= 0 && index < kTypes ? m_radios[index] : nullptr;
}

bool SelectDataBarType(QWidget* parent, CElement& barcode, int& dataBarType)
{
    auto* dataBar = dynamic_cast<CGS1DataBar*>(&barcode);
    if (!dataBar)
        return false;
    CGS1DataBarSelect dialog(parent);
    if (dialog.DoModal() != platform::IDOK)
        return false;
    // The element takes the index and the caller the type number: Limited is 4 here and 5 below.
    // The symbol is not rebuilt by this call.
    dataBar->SetDataBarType(dialog.m_nType);
    dataBarType = dialog.m_nType + 1;
    return true;
}
