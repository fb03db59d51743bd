/*
 * Edits a list of GS1 parts in a modal dialog, with a second dialog to pick an application
 * identifier from the table. The caller's list is copied into Parts, the widgets write straight
 * into the current part through m_current, and the copy goes back only on OK. Table row i shows
 * entry i of Parts, so adding, deleting and moving change both. m_filling marks widget changes
 * made by code, which the change handlers must not take for input. InstallGS1DataDialogs has to
 * run first, as the default dialogs answer Cancel.
 */
#include "variables/ucc_ean_dialog.h"

#include "platform/message_ids.h"
#include "variables/gs1_ai.h"

#include "model/element.h"
#include "model/element_list.h"
#include "model/list_ctrl_ex.h"
#include "platform/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Two untitled columns: the AI, right-aligned, and a text.
void setUpColumns(CListCtrlEx* list, int aiWidth, int textWidth)
{
    list->setColumnCount(2);
    auto* ai = new QTableWidgetItem(QString());
    ai->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    list->setHorizontalHeaderItem(0, ai);
    list->setHorizontalHeaderItem(1, new QTableWidgetItem(QString()));
    list->horizontalHeader()->hide();
    list->setColumnWidth(0, aiWidth);
    list->setColumnWidth(1, textWidth);
}

// At least two digits: 1 becomes "01", 253 stays "253". The decimal places that AIText appends are
// left out, so the chooser can turn the text back into the number.
QString aiNumber(int ai)
{
    return QString::asprintf("%02d", ai);
}

class WidgetDialogs : public UccEanDialogs
{
public:
    bool RunDataDialog(QWidget* parent, CUccSubStringArray& parts, int onlyAI,
                       const CElementList& elements) override
    {
        CUccEanDialog dialog(elements, parent);
        dialog.Parts = parts;
        dialog.OnlyAI = onlyAI;
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // Only after OK: reject() empties dialog.Parts, and copying that back would wipe the
        // caller's list on Cancel.
        parts = dialog.Parts;
        return true;
    }
};

} // namespace

// ---- "GS1 Barcode Data" -------------------------------------------------

CUccEanDialog::CUccEanDialog(const CElementList& elements, QWidget* parent)
    : QDialog(parent), m_elements(elements)
{
    setWindowTitle(tr("GS1 Barcode Data"));
    // Held as a function, so a caller can put another choice in place of the window. -1 stands for
    // Cancel.
    ChooseAI = [](QWidget* owner) {
        CUccAppIDDlg chooser(owner);
        return chooser.exec() == QDialog::Accepted ? chooser.ChosenAI : -1;
    };

    m_list = new CListCtrlEx(this);
    m_add = new QPushButton(tr("Add..."), this);
    m_delete = new QPushButton(tr("Delete"), this);
    m_up = new QPushButton(tr("Up"), this);
    m_down = new QPushButton(tr("Down"), this);
    m_type = new QComboBox(this);
    m_nameLabel = new QLabel(tr("Name"), this);
    m_name = new QComboBox(this);
    m_promptLabel = new QLabel(tr("Prompt"), this);
    m_prompt = new QLineEdit(this);
    m_prompt->setReadOnly(true);
    m_sample = new QLineEdit(this);
    m_decimalsLabel = new QLabel(tr("Decimal Places"), this);
    m_decimals = new QSpinBox(this);
    m_format = new QLabel(this);
    m_prefixLabel = new QLabel(tr("Prefix"), this);
    m_prefix = new QLineEdit(this);
    m_suffixLabel = new QLabel(tr("Suffix"), this);
    m_suffix = new QLineEdit(this);
    m_check = new QCheckBox(tr("Calculate Check Digit "), this);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = box->button(QDialogButtonBox::Ok);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_add, m_delete, m_up, m_down})
        buttons->addWidget(b);
    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(new QLabel(tr("Type"), this), row, 0);
    grid->addWidget(m_type, row++, 1);
    grid->addWidget(m_nameLabel, row, 0);
    grid->addWidget(m_name, row++, 1);
    grid->addWidget(m_promptLabel, row, 0);
    grid->addWidget(m_prompt, row++, 1);
    grid->addWidget(new QLabel(tr("Sample"), this), row, 0);
    grid->addWidget(m_sample, row++, 1);
    grid->addWidget(m_format, row++, 1);
    grid->addWidget(m_decimalsLabel, row, 0);
    grid->addWidget(m_decimals, row++, 1);
    grid->addWidget(m_prefixLabel, row, 0);
    grid->addWidget(m_prefix, row++, 1);
    grid->addWidget(m_suffixLabel, row, 0);
    grid->addWidget(m_suffix, row++, 1);
    grid->addWidget(m_check, row++, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    layout->addLayout(grid);
    layout->addWidget(box);

    connect(box, &QDialogButtonBox::accepted, this, &CUccEanDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CUccEanDialog::reject);
    connect(m_add, &QPushButton::clicked, this, &CUccEanDialog::OnAdd);
    connect(m_delete, &QPushButton::clicked, this, &CUccEanDialog::OnDelete);
    connect(m_up, &QPushButton::clicked, this, &CUccEanDialog::OnUp);
    connect(m_down, &QPushButton::clicked, this, &CUccEanDialog::OnDown);
    // A selection made by the user arrives here. While m_filling is set the table and Parts may
    // differ by a row, so the row number can't be trusted to name a part.
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] {
        const QList<QTableWidgetItem*> selected = m_list->selectedItems();
        if (!m_filling && !selected.isEmpty())
            OnSelectPart(selected.first()->row());
    });
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            OnTypeChanged();
    });
    connect(m_name, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            OnNameChanged();
    });
    // The sample is the part's FixedData; CurrentValue follows it, as the two are equal outside a
    // print run.
    connect(m_sample, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_filling || !m_current)
            return;
        m_current->FixedData = text;
        m_current->CurrentValue = text;
    });
    connect(m_prefix, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_filling && m_current)
            m_current->Prefix = text;
    });
    connect(m_suffix, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_filling && m_current)
            m_current->Suffix = text;
    });
    connect(m_decimals, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_initialised && !m_filling && m_current)
            m_current->DecimalPlaces = value;
    });
    connect(m_check, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_filling && m_current)
            m_current->AddCheckDigit = on ? 1 : 0;
    });
}

// The fill waits for the first show because Parts and OnlyAI are set after construction. Later
// shows keep what has been edited.
void CUccEanDialog::showEvent(QShowEvent* event)
{
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CUccEanDialog::OnInitDialog()
{
    if (m_initialised)
        return;
    m_filling = true;
    setUpColumns(m_list, 35, 227);
    // FillPart and OnTypeChanged select these two by index, 0 for fixed data and 1 for an element,
    // so their order must stay. The item data carries the source kind.
    m_type->addItem(platform::StringTable::text(msg::kFixedSource), tagUCCSUBSTRING::kFixed);
    m_type->addItem(platform::StringTable::text(msg::kAnotherElementSource),
                    tagUCCSUBSTRING::kElement);
    // Adding to an empty combo box makes the first item current; -1 takes that back until a part
    // is selected.
    m_type->setCurrentIndex(-1);
    m_name->addItems(m_elements.GetDataElementNames());
    m_name->setCurrentIndex(-1);
    m_decimals->setRange(0, 6);
    for (int i = 0; i < Parts.GetSize(); ++i)
        AppendRow(*Parts.GetAt(i));
    m_filling = false;
    if (!Parts.IsEmpty())
        SelectRow(0);
    // Needed for an empty list, where no part has been selected and so nothing has set the
    // controls yet.
    UpdateControls();
    // With a single AI prescribed, parts are neither added nor deleted, and an empty list gets one
    // part of that AI to edit. UpdateControls leaves m_add alone, so it stays disabled; m_delete
    // is set there again, which is why that method tests OnlyAI too.
    if (OnlyAI != -1) {
        m_add->setEnabled(false);
        m_delete->setEnabled(false);
        if (Parts.IsEmpty()) {
            const tagAIDEF* def = FindAIDef(OnlyAI);
            auto part = std::make_unique<tagUCCSUBSTRING>();
            part->AI = OnlyAI;
            if (def) {
                part->FixedData = part->CurrentValue = QString::fromLatin1(def->Sample);
                part->DecimalPlaces = def->DefaultDecimals;
            }
            AppendRow(*part);
            Parts.Add(std::move(part));
            SelectRow(Parts.GetSize() - 1);
        }
    }
    m_initialised = true;
}

// Writes the table row only; the caller must add the same part to Parts, or rows and entries no
// longer match. An AI without a definition gets an empty name.
void CUccEanDialog::AppendRow(const tagUCCSUBSTRING& part)
{
    const int row = m_list->GetItemCount();
    const tagAIDEF* def = FindAIDef(part.AI);
    m_list->SetCellText(row, 0, aiNumber(part.AI));
    m_list->SetCellText(row, 1, def ? QString::fromLatin1(def->ShortName) : QString());
}

// Makes m_current follow the selection whether or not the table signals a change: if the signal
// has already run OnSelectPart, the pointers match and the second call is skipped.
void CUccEanDialog::SelectRow(int row)
{
    m_list->SelectItem(row);
    // Selecting the row that is already selected changes no selection.
    if (row >= 0 && row < Parts.GetSize() && m_current != Parts.GetAt(row))
        OnSelectPart(row);
}

void CUccEanDialog::OnSelectPart(int row)
{
    if (row < 0 || row >= Parts.GetSize())
        return;
    // Points to the part itself, not to its row. The array holds its parts by unique_ptr, so
    // adding or swapping leaves the pointer valid; removing the part does not.
    m_current = Parts.GetAt(row);
    FillPart();
    UpdateControls();
}

// Needs m_current set. For a fixed part the name, prompt, prefix and suffix boxes are emptied
// while the part keeps its stored values, since m_filling holds the handlers back.
void CUccEanDialog::FillPart()
{
    const tagUCCSUBSTRING& p = *m_current;
    const tagAIDEF* def = FindAIDef(p.AI);
    // A plain flag, not a counter: it is false on return, so a caller that still needs it must set
    // it again.
    m_filling = true;
    if (p.SourceKind == tagUCCSUBSTRING::kElement) {
        m_type->setCurrentIndex(1);
        // MatchFixedString ignores case. An element no longer listed gives -1: the box shows no
        // name, but the part keeps its ElementName.
        m_name->setCurrentIndex(m_name->findText(p.ElementName, Qt::MatchFixedString));
        m_prompt->setText(p.Prompt);
        m_prefix->setText(p.Prefix);
        m_suffix->setText(p.Suffix);
    } else {
        m_type->setCurrentIndex(0);
        m_name->setCurrentIndex(-1);
        m_prompt->clear();
        m_prefix->clear();
        m_suffix->clear();
    }
    m_sample->setText(p.FixedData);
    m_decimals->setValue(p.DecimalPlaces);
    m_check->setChecked(p.AddCheckDigit != 0);
    m_format->setText(def ? QString::fromLatin1(def->Format) : QString());
    m_filling = false;
}

// Derives the enabled states from m_current, its place in Parts and its AI's definition, so it
// must run after a change of selection, source kind, order or count.
void CUccEanDialog::UpdateControls()
{
    const int count = Parts.GetSize();
    const int row = m_current ? Parts.IndexOf(m_current) : -1;
    const tagAIDEF* def = m_current ? FindAIDef(m_current->AI) : nullptr;
    if (!m_current) {
        m_filling = true;
        m_type->setCurrentIndex(-1);
        m_name->setCurrentIndex(-1);
        m_prompt->clear();
        m_sample->clear();
        m_format->clear();
        m_filling = false;
    }
    const bool element = m_current && m_current->SourceKind == tagUCCSUBSTRING::kElement;
    m_delete->setEnabled(m_current && OnlyAI == -1);
    // With three parts and row 0 current, Up is off and Down is on (0 < 2); at row 2 it is the
    // other way round.
    m_up->setEnabled(m_current && count >= 2 && row > 0);
    m_down->setEnabled(m_current && count >= 2 && row < count - 1);
    m_type->setEnabled(m_current);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_nameLabel, m_name, m_promptLabel, m_prompt,
                                         m_prefixLabel, m_prefix, m_suffixLabel, m_suffix})
        w->setEnabled(element);
    m_sample->setEnabled(m_current);
    // An AI without a definition turns off both the decimal places and the check digit box.
    // Disabling them doesn't change the values the part holds.
    const bool decimals = def && def->DecimalPoint;
    m_decimalsLabel->setEnabled(decimals);
    m_decimals->setEnabled(decimals);
    m_check->setEnabled(def && def->CheckDigit);
    m_ok->setEnabled(count > 0);
}

void CUccEanDialog::OnAdd()
{
    const int ai = ChooseAI ? ChooseAI(this) : -1;
    const tagAIDEF* def = FindAIDef(ai);
    if (!def)
        return;
    auto part = std::make_unique<tagUCCSUBSTRING>();
    part->AI = def->AI;
    part->FixedData = part->CurrentValue = QString::fromLatin1(def->Sample);
    part->DecimalPlaces = def->DefaultDecimals;
    // The row is written while part still owns the data, as the move leaves it null. SelectRow
    // comes last because it looks the part up in Parts.
    AppendRow(*part);
    Parts.Add(std::move(part));
    SelectRow(Parts.GetSize() - 1);
}

void CUccEanDialog::OnDelete()
{
    const int row = m_current ? Parts.IndexOf(m_current) : -1;
    if (row < 0)
        return;
    // Until RemoveAt has run, the table is one row shorter than Parts, and a selection signal from
    // removeRow would make the wrong part current.
    m_filling = true;
    m_list->removeRow(row);
    m_filling = false;
    // Cleared before RemoveAt destroys the part. Being null, it also makes SelectRow load the next
    // part when the table has already moved its selection there.
    m_current = nullptr;
    Parts.RemoveAt(row);
    if (Parts.IsEmpty()) {
        UpdateControls();
        return;
    }
    // Deleting row 2 of three leaves two parts, and min(2, 1) selects row 1; deleting row 0
    // selects the part that moved up into row 0.
    SelectRow(std::min(row, Parts.GetSize() - 1));
}

void CUccEanDialog::MovePart(int by)
{
    const int row = m_current ? Parts.IndexOf(m_current) : -1;
    const int other = row + by;
    // The row needs its own test: with no current part and by = 1, other is -1 + 1 = 0, which
    // would pass as an index.
    if (row < 0 || other < 0 || other >= Parts.GetSize())
        return;
    Parts.Swap(row, other);
    m_filling = true;
    for (int column = 0; column < 2; ++column) {
        QTableWidgetItem* a = m_list->item(row, column);
        QTableWidgetItem* b = m_list->item(other, column);
        if (!a || !b)
            continue;
        const QString text = a->text();
        a->setText(b->text());
        b->setText(text);
    }
    m_filling = false;
    // Swap exchanged the pointers, so m_current still names the moved part, now at other. The
    // selection follows it, and Up and Down are worked out anew for its new place.
    m_list->SelectItem(other);
    UpdateControls();
}

void CUccEanDialog::OnUp()
{
    MovePart(-1);
}

void CUccEanDialog::OnDown()
{
    MovePart(1);
}

void CUccEanDialog::OnTypeChanged()
{
    if (!m_current)
        return;
    if (m_type->currentData().toInt() != tagUCCSUBSTRING::kElement) {
        // The prompt box is emptied, the part keeps its element's prompt;
        // only prefix and suffix, which fixed data takes too, go.
        m_current->SourceKind = tagUCCSUBSTRING::kFixed;
        m_current->Prefix.clear();
        m_current->Suffix.clear();
        m_filling = true;
        m_name->setCurrentIndex(-1);
        m_prompt->clear();
        m_prefix->clear();
        m_suffix->clear();
        m_filling = false;
        UpdateControls();
        return;
    }
    // Tested before SourceKind is changed, so only the combo box has to be set back; the part is
    // still as it was.
    if (!m_elements.HasVariableData()) {
        platform::ShowMessage(msg::kNoVariableElements,
                              platform::MB_OK | platform::MB_ICONINFORMATION);
        m_filling = true;
        m_type->setCurrentIndex(0);
        m_filling = false;
        UpdateControls();
        return;
    }
    m_current->SourceKind = tagUCCSUBSTRING::kElement;
    m_filling = true;
    // A part switched back to an element gets its former one again if that is still listed,
    // otherwise the first name.
    int index = m_name->findText(m_current->ElementName, Qt::MatchFixedString);
    if (index < 0 && m_name->count() > 0)
        index = 0;
    m_name->setCurrentIndex(index);
    m_filling = false;
    // Stored here because m_filling kept OnNameChanged from running for the index just set.
    m_current->ElementName = m_name->currentText();
    CopyPrompt();
    UpdateControls();
}

void CUccEanDialog::OnNameChanged()
{
    if (!m_current || m_name->currentIndex() < 0)
        return;
    m_current->ElementName = m_name->currentText();
    CopyPrompt();
}

// Needs m_current set. When the element isn't found, the part's prompt and the box stay as they
// are.
void CUccEanDialog::CopyPrompt()
{
    if (const CElement* e = m_elements.FindElement(m_current->ElementName)) {
        m_current->Prompt = e->Prompt;
        m_filling = true;
        m_prompt->setText(e->Prompt);
        m_filling = false;
    }
}

void CUccEanDialog::accept()
{
    if (Parts.IsEmpty())
        return;
    // Data of another length than a fixed-length AI's makes a symbol that
    // readers split into other identifiers: the user decides.
    for (int i = 0; i < Parts.GetSize(); ++i) {
        const tagUCCSUBSTRING& p = *Parts.GetAt(i);
        // The length tested is that of the finished data, made from the sample even for an element
        // part. For a length of 14, 13 digits with the check digit added give 13 + 1 and pass;
        // without it the user is asked.
        if (PartFitsFormat(p))
            continue;
        // Not null here: PartFitsFormat accepts a part whose AI has no definition.
        const tagAIDEF* def = FindAIDef(p.AI);
        const QString text = platform::FormatString(platform::StringTable::text(msg::kOffFormat),
                                                    {QString::number(i + 1), AIText(p),
                                                     QString::fromLatin1(def->ShortName),
                                                     QString::fromLatin1(def->Format)});
        // Any answer but Yes keeps the dialog open with the part in question selected. Yes goes on
        // to the next part, so several questions may follow.
        if (platform::ShowMessageText(text, platform::MB_YESNO | platform::MB_ICONWARNING) !=
            platform::IDYES) {
            SelectRow(i);
            return;
        }
    }
    QDialog::accept();
}

void CUccEanDialog::reject()
{
    // Cleared first, as RemoveAll destroys the part it points to. A late selection signal does no
    // harm, since OnSelectPart ignores rows beyond the now empty list.
    m_current = nullptr;
    Parts.RemoveAll();
    QDialog::reject();
}

// ---- "GS1 Application Identifiers" --------------------------------------

CUccAppIDDlg::CUccAppIDDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("GS1 Application Identifiers"));
    m_list = new CListCtrlEx(this);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = box->button(QDialogButtonBox::Ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    setUpColumns(m_list, 35, 390);
    for (int i = 0; i < theAIDefCount; ++i) {
        m_list->SetCellText(i, 0, aiNumber(theAIDefTable[i].AI));
        m_list->SetCellText(i, 1, QString::fromLatin1(theAIDefTable[i].Description));
    }
    m_list->setMinimumWidth(35 + 390 + 24);
    // OK stays disabled until TakeSelection finds a selected row.
    m_ok->setEnabled(false);
    connect(m_list, &QTableWidget::itemSelectionChanged, this, &CUccAppIDDlg::TakeSelection);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        m_list->SelectItem(row);
        // Called directly because the first click has usually selected the row already, and
        // selecting it again sends no signal.
        TakeSelection();
        if (ChosenAI >= 0)
            accept();
    });
}

// Reads the AI back from the cell text, "01" giving 1. Without a selected row ChosenAI keeps its
// last value, and OK is disabled.
void CUccAppIDDlg::TakeSelection()
{
    const int row = m_list->GetSelectedItem();
    if (row >= 0)
        ChosenAI = m_list->GetItemText(row, 0).toInt();
    m_ok->setEnabled(row >= 0);
}

void InstallGS1DataDialogs()
{
    // Static because setDialogs keeps only the pointer: the object must outlive this call. Calling
    // again installs the same object.
    static WidgetDialogs dialogs;
    gs1_data_services::setDialogs(&dialogs);
}
