/*
 * Lets the user assemble a combination from element names, free text and character codes, and
 * compiles it when OK is pressed. SetCombination supplies the object to edit; until then OK stays
 * disabled and Add does nothing. Add and Remove change that object at once and mirror each change
 * in the part list, so list rows and part indexes must stay in step. UpdateButtons derives the
 * state of all three buttons from the inputs, the selections and the part count.
 */
#include "comb_dialog.h"

#include "variables/macro_script.h"

#include "model/element.h"
#include "model/element_list.h"
#include "platform/messages.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>

QStringList VariableElementNames(const CElementList& elements)
{
    QStringList names;
    // Elements without a name are left out because a part refers to its element by name.
    for (const CElement* e : elements)
        if (e->DataSource != SourceFixed && !e->Name.isEmpty())
            names << e->Name;
    return names;
}

CCombDialog::CCombDialog(const CElementList& elements, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Combination"));
    m_elements = new QListWidget(this);
    m_elements->setSortingEnabled(true);
    m_parts = new QListWidget(this);
    m_text = new QLineEdit(this);
    m_code = new QLineEdit(this);
    // Accepts digits only, with no limit on the value or length; an empty field is allowed and
    // means that no code is to be added.
    m_code->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_code));
    // Add shows its icon right of the caption, Remove left of it.
    m_add = new QPushButton(tr("Add"), this);
    m_add->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    m_add->setLayoutDirection(Qt::RightToLeft);
    m_remove = new QPushButton(tr("Remove"), this);
    m_remove->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = box->button(QDialogButtonBox::Ok);
    // Goes to this class's accept, which can keep the dialog open, while Cancel goes straight to
    // QDialog.
    connect(box, &QDialogButtonBox::accepted, this, &CCombDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Variable Elements :"), this), 0, 0);
    grid->addWidget(new QLabel(tr("Combination :"), this), 0, 2);
    grid->addWidget(m_elements, 1, 0, 4, 1);
    grid->addWidget(m_add, 1, 1);
    grid->addWidget(m_remove, 2, 1);
    grid->addWidget(m_parts, 1, 2, 4, 1);
    grid->addWidget(new QLabel(tr("Free Text :"), this), 5, 0);
    grid->addWidget(m_text, 5, 1, 1, 2);
    grid->addWidget(new QLabel(tr("ASCII Code :"), this), 6, 0);
    grid->addWidget(m_code, 6, 1, 1, 2);
    grid->addWidget(box, 7, 0, 1, 3);

    connect(m_add, &QPushButton::clicked, this, &CCombDialog::OnAdd);
    connect(m_remove, &QPushButton::clicked, this, &CCombDialog::OnRemove);
    connect(m_elements, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_parts, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_text, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(m_code, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });

    m_elements->addItems(VariableElementNames(elements));
    UpdateButtons();
}

// The dialog keeps the pointer and does not take ownership, so the object must outlive its use
// here. Null empties the part list and disables OK.
void CCombDialog::SetCombination(CCombination* combination)
{
    m_combination = combination;
    m_parts->clear();
    if (m_combination)
        for (int i = 0; i < m_combination->GetPartCount(); ++i)
            m_parts->addItem(m_combination->GetPartLabel(i));
    UpdateButtons();
}

void CCombDialog::UpdateButtons()
{
    m_add->setEnabled(!m_elements->selectedItems().isEmpty() || !m_text->text().isEmpty() ||
                      !m_code->text().isEmpty());
    m_remove->setEnabled(!m_parts->selectedItems().isEmpty());
    m_ok->setEnabled(m_combination && m_combination->GetPartCount() > 0);
}

void CCombDialog::OnAdd()
{
    if (!m_combination)
        return;
    // One click can add up to three parts, always in the order element, text, code. Each input is
    // cleared once used, so a second click does not add it again.
    const auto selected = m_elements->selectedItems();
    if (!selected.isEmpty()) {
        const QString name = selected.first()->text();
        m_combination->AddPart(CCombination::partElement, name);
        m_parts->addItem(name);
        m_elements->clearSelection();
    }
    if (!m_text->text().isEmpty()) {
        m_combination->AddPart(CCombination::partText, m_text->text());
        m_parts->addItem(m_text->text());
        m_text->clear();
    }
    if (!m_code->text().isEmpty()) {
        m_combination->AddPart(CCombination::partCode, m_code->text());
        // The label comes from the combination, as it does in SetCombination, so a code looks the
        // same whether just added or loaded. The new part is the last one, hence the count minus
        // one.
        m_parts->addItem(m_combination->GetPartLabel(m_combination->GetPartCount() - 1));
        m_code->clear();
    }
    UpdateButtons();
}

void CCombDialog::OnRemove()
{
    if (!m_combination)
        return;
    // A list can keep a current row after its selection is gone, so both are checked before
    // anything is removed.
    const int row = m_parts->currentRow();
    if (row < 0 || m_parts->selectedItems().isEmpty())
        return;
    // takeItem hands the item over to the caller, which must delete it. The same row is then
    // removed from the combination, or later removals would hit the wrong part.
    delete m_parts->takeItem(row);
    m_combination->RemovePart(row);
    // Needed after RemovePart because OK depends on the part count: removing the last part must
    // disable it, and no list signal follows that change.
    UpdateButtons();
}

void CCombDialog::accept()
{
    if (!m_combination || m_combination->GetPartCount() == 0)
        return;
    // Built here, so that a part list that does not compile can be mended.
    if (!m_combination->BuildScript()) {
        // A failed build without error text is reported as having run out of script names. Either
        // way the dialog stays open with its parts intact.
        QString errors = m_combination->GetErrors();
        if (errors.isEmpty())
            errors = tr("No free combination script name is left.");
        platform::ShowMessageText(errors);
        return;
    }
    QDialog::accept();
}
