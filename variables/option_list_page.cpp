/*
 * Builds the dialogs that create and edit an option list, either typed in or drawn from a database
 * table. The wizard pages share one COptionList pointer and write into it as they are left, so a
 * later page reads what an earlier one stored. A page names its successor through nextId and its
 * buttons through OfferedButtons, which COptionWizard applies after a page change or a
 * completeChanged signal. The property sheet shows a single one of these pages, picked by the kind
 * of list.
 */
#include "variables/option_list_page.h"
#include "platform/message_ids.h"
#include "variables/move_buttons.h"

#include "model/list_ctrl_ex.h"
#include "platform/codepage.h"
#include "platform/messages.h"
#include "variables/option_list.h"
#include "variables/script_page.h"
#include "variables/variable_database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWizard>

#include <algorithm>

namespace {

// The entry of the list whose text equals text, letter case aside; -1 when
// none.
int findEntry(const CListCtrlEx* list, const QString& text)
{
    // With Red and Blue in the list, "BLUE" gives 1 and "Green" gives -1, which is how callers
    // test for a duplicate.
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (list->GetItemText(i, 0).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The entry of a field list equal to name, letter case aside, else the
// first; -1 for an empty list.
int fieldIndex(const QComboBox* list, const QString& name)
{
    // With the fields Id, Name and Price, "PRICE" gives 2, while a name that is not among them
    // falls back to 0.
    for (int i = 0; i < list->count(); ++i)
        if (list->itemText(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return list->count() > 0 ? 0 : -1;
}

// Fills a field list as the link fills its field combos.
void fillFields(QComboBox* list, const QStringList& names, const QString& name)
{
    list->clear();
    list->addItems(names);
    list->setCurrentIndex(fieldIndex(list, name));
}

QString selectedText(const QComboBox* list)
{
    return list->currentIndex() >= 0 ? list->currentText() : QString();
}

} // namespace

// ---- COptionPage1 -------------------------------------------------------------

COptionPage1::COptionPage1(COptionList* variable, QWidget* parent)
    : COptionPage(parent), m_variable(variable)
{
    setTitle(tr("Option List"));
    auto* caption = new QLabel(tr("How would you like to construct the option list?"), this);
    m_typed = new QRadioButton(tr("I will type in the list of options now."), this);
    m_database =
        new QRadioButton(tr("I would like to source the list of options from a database."), this);
    m_typed->setChecked(true);
    // Without a database engine (or before the database layer is installed)
    // no link connects.
    m_database->setEnabled(variable_services::databaseLink().CanConnect());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(m_typed);
    layout->addWidget(m_database);
    layout->addStretch(1);
}

bool COptionPage1::validatePage()
{
    if (!m_database->isChecked())
        return true;
    return m_variable->Link->IsConnected() || m_variable->Link->RunConnectionWizard(this);
}

int COptionPage1::nextId() const
{
    return m_database->isChecked() ? optionPageDatabase : optionPageEntries;
}

QWidget* COptionPage1::FirstFocus() const
{
    return m_database->isChecked() ? m_database : m_typed;
}

// ---- COptionEntryPage -----------------------------------------------------------

COptionEntryPage::COptionEntryPage(COptionList* variable, bool withData, QWidget* parent)
    : COptionPage(parent), m_variable(variable), m_withData(withData)
{
    setTitle(tr("Option List"));
    auto* layout = new QVBoxLayout(this);
    auto* boxes = new QGridLayout;
    auto* optionLabel = new QLabel(tr("&Option"), this);
    boxes->addWidget(optionLabel, 0, 0);
    // Exactly one of m_optionLine and m_option is created, and m_data exists just beside
    // m_optionLine. The pointers not set stay null, and the methods below test them to tell the
    // two forms of the page apart.
    if (m_withData) {
        m_optionLine = new QLineEdit(this);
        optionLabel->setBuddy(m_optionLine);
        boxes->addWidget(m_optionLine, 0, 1);
        m_data = new QLineEdit(this);
        auto* dataLabel = new QLabel(tr("&Data"), this);
        dataLabel->setBuddy(m_data);
        boxes->addWidget(dataLabel, 1, 0);
        boxes->addWidget(m_data, 1, 1);
    } else {
        // Multi-line, so that Enter reaches the text (and adds the entry).
        m_option = new QPlainTextEdit(this);
        m_option->setTabChangesFocus(true);
        m_option->setFixedHeight(m_option->fontMetrics().height() * 2);
        optionLabel->setBuddy(m_option);
        boxes->addWidget(m_option, 0, 1);
    }
    layout->addLayout(boxes);
    auto* actions = new QHBoxLayout;
    m_add = new QPushButton(tr("&Add"), this);
    m_update = new QPushButton(tr("&Update"), this);
    m_remove = new QPushButton(tr("&Remove"), this);
    m_sort = new QPushButton(tr("&Sort"), this);
    for (QPushButton* b : {m_add, m_update, m_remove, m_sort}) {
        // Without this, Enter in one of the line edits could press one of these buttons instead of
        // the dialog's default button.
        b->setAutoDefault(false);
        actions->addWidget(b);
    }
    actions->addStretch(1);
    layout->addLayout(actions);
    auto* row = new QHBoxLayout;
    m_list = new CListCtrlEx(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    if (m_withData)
        m_list->InsertTwoColumns(this, msg::kOptionHeader, msg::kDataHeader);
    else
        m_list->InsertFullWidthColumn(this);
    row->addWidget(m_list, 1);
    auto* moves = new QVBoxLayout;
    // The loop needs the move codes from moveTop to moveBottom to be consecutive. m is captured by
    // value, so a button keeps its own code after the loop ends.
    for (int m = moveTop; m <= moveBottom; ++m) {
        auto* b = new QPushButton(MoveButtonIcon(m), QString(), this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, m] { OnMove(m); });
        moves->addWidget(b);
    }
    moves->addStretch(1);
    row->addLayout(moves);
    layout->addLayout(row, 1);
    auto* prompt = new QHBoxLayout;
    m_prompt = new QLineEdit(this);
    auto* promptLabel = new QLabel(tr("&Prompt"), this);
    promptLabel->setBuddy(m_prompt);
    prompt->addWidget(promptLabel);
    prompt->addWidget(m_prompt, 1);
    layout->addLayout(prompt);

    m_add->setEnabled(false);
    m_update->setEnabled(false);
    m_remove->setEnabled(false);
    // The list is filled before the signals are connected, so setting up the page runs none of the
    // handlers below.
    fillList();

    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_update, &QPushButton::clicked, this, [this] { OnUpdate(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(m_sort, &QPushButton::clicked, this, [this] { OnSort(); });
    if (m_option)
        connect(m_option, &QPlainTextEdit::textChanged, this, [this] { OnOptionChanged(); });
    else
        connect(m_optionLine, &QLineEdit::textChanged, this, [this] { OnOptionChanged(); });
    if (m_data)
        connect(m_data, &QLineEdit::textChanged, this, [this] { OnDataChanged(); });
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    for (QWidget* box : {static_cast<QWidget*>(m_option), static_cast<QWidget*>(m_optionLine),
                         static_cast<QWidget*>(m_data), static_cast<QWidget*>(m_prompt)})
        if (box)
            box->installEventFilter(this);
}

bool COptionEntryPage::eventFilter(QObject* watched, QEvent* event)
{
    // Typing an entry is no moment to remove one; the prompt box is no
    // moment for any entry action.
    if (event->type() == QEvent::FocusIn) {
        m_remove->setEnabled(false);
        if (watched == m_prompt) {
            m_add->setEnabled(false);
            m_update->setEnabled(false);
        }
    }
    return COptionPage::eventFilter(watched, event);
}

QString COptionEntryPage::optionText() const
{
    return m_option ? m_option->toPlainText() : m_optionLine->text();
}

void COptionEntryPage::setOptionText(const QString& text)
{
    // The setters emit textChanged at once, and the flag keeps OnOptionChanged from taking that
    // for typing. It is a plain bool that ends false, so callers that also fill the data box raise
    // it again themselves.
    m_editing = true;
    if (m_option)
        m_option->setPlainText(text);
    else
        m_optionLine->setText(text);
    m_editing = false;
}

// Adds one row at the end. The data text is ignored on the page without a data column, so callers
// need not check.
void COptionEntryPage::appendRow(const QString& option, const QString& data)
{
    const int row = m_list->rowCount();
    m_list->insertRow(row);
    m_list->setItem(row, 0, new QTableWidgetItem(option));
    if (m_withData)
        m_list->setItem(row, 1, new QTableWidgetItem(data));
}

void COptionEntryPage::fillList()
{
    m_list->setRowCount(0);
    // value(i) yields an empty string past the end of Data, so three options with one data text
    // give two rows with empty data instead of a failed index.
    for (qsizetype i = 0; i < m_variable->Options.size(); ++i)
        appendRow(m_variable->Options.at(i), m_variable->Data.value(i));
    m_prompt->setText(m_variable->Prompt);
    updateSort();
}

// QWizard calls this when the page is entered by Next, and COptionWizard::OnBack calls it too. The
// data page thereby shows entries stored after its constructor ran.
void COptionEntryPage::initializePage()
{
    fillList();
}

void COptionEntryPage::updateSort()
{
    m_sort->setEnabled(m_list->GetItemCount() > 1);
}

void COptionEntryPage::OnOptionChanged()
{
    if (m_editing)
        return;
    QString text = optionText();
    // "Red" with a line break at its end is cut to "Red" and added at once if no entry matches; if
    // "red" is already listed, the code falls through and Add ends up disabled. A lone line break
    // becomes empty text and disables both buttons.
    if (m_option && (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))) {
        // Enter: the line break goes, and the entry is added when it may be.
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        // The cut text goes back into the box before OnAdd, because OnAdd reads the box again
        // rather than taking a parameter.
        setOptionText(text);
        if (!text.isEmpty() && findEntry(m_list, text) < 0) {
            OnAdd();
            return;
        }
    }
    if (text.isEmpty()) {
        m_add->setEnabled(false);
        m_update->setEnabled(false);
        return;
    }
    const bool present = findEntry(m_list, text) >= 0;
    m_add->setEnabled(!present);
    m_update->setEnabled(m_list->GetSelectedItem() >= 0 && !present);
}

void COptionEntryPage::OnDataChanged()
{
    if (m_editing)
        return;
    const int selected = m_list->GetSelectedItem();
    if (selected < 0)
        return;
    // New data never renames the entry to nothing or to another entry's text.
    const QString text = optionText();
    // An entry may keep its text, or change its letter case, while its data changes. For a row Red
    // with data 1, typing 2 enables Update with "Red" or "RED" in the option box, but not with
    // "Blue" when another row has that text.
    const bool own = text.compare(m_list->GetItemText(selected, 0), Qt::CaseInsensitive) == 0;
    m_update->setEnabled(m_data->text() != m_list->GetItemText(selected, 1) && !text.isEmpty() &&
                         (own || findEntry(m_list, text) < 0));
}

void COptionEntryPage::OnSelectionChanged()
{
    const int selected = m_list->GetSelectedItem();
    if (selected < 0) {
        m_update->setEnabled(false);
        m_remove->setEnabled(false);
        m_add->setEnabled(false);
        return;
    }
    // The boxes take over the selected row under m_editing, so their change handlers do not run
    // and the button states set below hold. Add stays off since the text is already in the list.
    setOptionText(m_list->GetItemText(selected, 0));
    if (m_data) {
        m_editing = true;
        m_data->setText(m_list->GetItemText(selected, 1));
        m_editing = false;
    }
    m_remove->setEnabled(true);
    m_add->setEnabled(false);
    m_update->setEnabled(false);
}

void COptionEntryPage::OnAdd()
{
    const QString text = optionText();
    if (text.isEmpty() || findEntry(m_list, text) >= 0)
        return;
    appendRow(text, m_data ? m_data->text() : QString());
    m_add->setEnabled(false);
    updateSort();
    if (m_option) {
        m_option->selectAll();
        m_option->setFocus();
    }
}

void COptionEntryPage::OnUpdate()
{
    const int selected = m_list->GetSelectedItem();
    if (selected < 0)
        return;
    // No duplicate test happens here: it rests on OnOptionChanged and OnDataChanged, which enable
    // Update just for a text that no other row holds.
    m_list->item(selected, 0)->setText(optionText());
    if (m_withData)
        m_list->SetCellText(selected, 1, m_data->text());
    m_update->setEnabled(false);
    m_add->setEnabled(false);
}

void COptionEntryPage::OnRemove()
{
    const int selected = m_list->GetSelectedItem();
    if (selected < 0)
        return;
    m_list->removeRow(selected);
    // Deleting the current row can make the view select a neighbour, which would run
    // OnSelectionChanged and fill the boxes. The selection is therefore dropped first and the
    // boxes are cleared after it.
    m_list->clearSelection();
    m_remove->setEnabled(false);
    setOptionText(QString());
    if (m_data) {
        m_editing = true;
        m_data->clear();
        m_editing = false;
    }
    m_add->setEnabled(false);
    m_update->setEnabled(false);
    updateSort();
}

void COptionEntryPage::OnSort()
{
    struct Entry
    {
        QByteArray key;
        QString option;
        QString data;
    };
    std::vector<Entry> entries;
    // The encoded key is computed once per row, not at each comparison. In a code page that
    // extends ASCII, "apple", "Banana", "cherry" becomes "Banana", "apple", "cherry", because B is
    // byte 66 and a is byte 97.
    for (int i = 0; i < m_list->GetItemCount(); ++i)
        entries.push_back({platform::CodePage::encode(m_list->GetItemText(i, 0)),
                           m_list->GetItemText(i, 0), m_list->GetItemText(i, 1)});
    // Byte order, letter case counting; equal texts keep their order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    // Rebuilding with signals blocked keeps OnSelectionChanged from running while rows vanish, so
    // the texts in the boxes survive the sort.
    const QSignalBlocker block(m_list);
    m_list->setRowCount(0);
    for (const Entry& e : entries)
        appendRow(e.option, e.data);
}

void COptionEntryPage::OnMove(int move)
{
    const int from = m_list->GetSelectedItem();
    const int count = m_list->GetItemCount();
    if (from < 0)
        return;
    int to = from;
    switch (move) {
    case moveTop:
        to = 0;
        break;
    case moveUp:
        to = from - 1;
        break;
    case moveDown:
        to = from + 1;
        break;
    default:
        to = count - 1;
        break;
    }
    // Moves that lead nowhere end here: with four rows, up from row 0 gives -1, down from row 3
    // gives 4, and bottom from row 3 gives 3 itself.
    if (to < 0 || to >= count || to == from)
        return;
    // removeRow deletes the row's items, so the texts are copied out first.
    const QString option = m_list->GetItemText(from, 0);
    const QString data = m_list->GetItemText(from, 1);
    {
        const QSignalBlocker block(m_list);
        m_list->removeRow(from);
        // No correction for the removed row is needed, because to is the final index. Moving B in
        // A, B, C, D to the bottom makes it 3; removal leaves A, C, D and inserting at 3 gives A,
        // C, D, B.
        m_list->insertRow(to);
        m_list->setItem(to, 0, new QTableWidgetItem(option));
        if (m_withData)
            m_list->setItem(to, 1, new QTableWidgetItem(data));
    }
    // This comes after the blocker's scope, so that the new selection can reach OnSelectionChanged
    // and reload the boxes.
    m_list->SelectItem(to);
}

bool COptionEntryPage::OnKillActive()
{
    const int count = m_list->GetItemCount();
    if (count == 0) {
        platform::ShowMessage(msg::kNoOptions, platform::MB_ICONWARNING);
        return false;
    }
    QStringList options;
    QStringList data;
    for (int i = 0; i < count; ++i) {
        options << m_list->GetItemText(i, 0);
        // Options and Data end up equally long. Without a data column an entry's own text is its
        // data, which also replaces data texts stored earlier.
        data << (m_withData ? m_list->GetItemText(i, 1) : options.last());
    }
    m_variable->Options = options;
    m_variable->Data = data;
    m_variable->Prompt = m_prompt->text();
    return true;
}

int COptionEntryPage::nextId() const
{
    return m_withData ? -1 : optionPageType;
}

int COptionEntryPage::OfferedButtons() const
{
    return m_withData ? wizardBack | wizardFinish : wizardNext;
}

QWidget* COptionEntryPage::FirstFocus() const
{
    return m_option ? static_cast<QWidget*>(m_option) : m_optionLine;
}

// ---- COptionPage3 -------------------------------------------------------------

COptionPage3::COptionPage3(COptionList* variable, QWidget* parent)
    : COptionPage(parent), m_variable(variable)
{
    setTitle(tr("Option List"));
    auto* caption = new QLabel(tr("What type of Option List do you wish to create ?"), this);
    m_normal = new QRadioButton(
        tr("The list items that I have specified are to be used when printing ( normal )."), this);
    m_separate =
        new QRadioButton(tr("The list that I have specified is to be used for selection only. I "
                            "would now like to specify the printed data for each item."),
                         this);
    m_normal->setChecked(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(m_normal);
    layout->addWidget(m_separate);
    layout->addStretch(1);
    // The two radio buttons exclude each other, so listening to m_normal alone catches a change in
    // both directions. The wizard connects completeChanged to applyPage, which then asks
    // OfferedButtons again.
    const auto choose = [this] {
        m_variable->SeparateData = m_separate->isChecked() ? 1 : 0;
        emit completeChanged(); // Finish or Next follows the radio
    };
    connect(m_normal, &QRadioButton::toggled, this, choose);
}

void COptionPage3::initializePage()
{
    m_variable->SeparateData = m_separate->isChecked() ? 1 : 0;
}

bool COptionPage3::validatePage()
{
    // A list printed as it is prints its entries, whatever data texts a
    // visit to the data page left.
    if (!m_separate->isChecked())
        m_variable->Data = m_variable->Options;
    return true;
}

int COptionPage3::nextId() const
{
    // This has to agree with OfferedButtons: where the successor is -1 the page offers Finish,
    // otherwise Next.
    return m_separate->isChecked() ? optionPageData : -1;
}

int COptionPage3::OfferedButtons() const
{
    return wizardBack | (m_separate->isChecked() ? wizardNext : wizardFinish);
}

QWidget* COptionPage3::FirstFocus() const
{
    return m_separate->isChecked() ? m_separate : m_normal;
}

// ---- COptionPage5 -------------------------------------------------------------

COptionPage5::COptionPage5(COptionList* variable, QWidget* parent)
    : COptionPage(parent), m_variable(variable)
{
    setTitle(tr("Option List"));
    auto* connection = new QGroupBox(tr("Database Connection"), this);
    m_file = new QLabel(connection);
    m_type = new QLabel(connection);
    m_table = new QLabel(connection);
    m_key = new QComboBox(connection);
    m_change = new QPushButton(tr("Change..."), connection);
    auto* grid = new QGridLayout(connection);
    grid->addWidget(new QLabel(tr("File :"), connection), 0, 0);
    grid->addWidget(m_file, 0, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Type :"), connection), 1, 0);
    grid->addWidget(m_type, 1, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Table :"), connection), 2, 0);
    grid->addWidget(m_table, 2, 1, 1, 2);
    auto* keyLabel = new QLabel(tr("Primary &Key :"), connection);
    keyLabel->setBuddy(m_key);
    grid->addWidget(keyLabel, 3, 0);
    grid->addWidget(m_key, 3, 1);
    grid->addWidget(m_change, 3, 2);
    auto* source = new QGroupBox(tr("List Source"), this);
    m_selection = new QComboBox(source);
    m_separate = new QCheckBox(
        tr("I would like the printed data for each selection to be taken from another field"),
        source);
    m_dataField = new QComboBox(source);
    m_prompt = new QLineEdit(source);
    auto* fields = new QGridLayout(source);
    auto* selectionLabel = new QLabel(tr("&Selection Field :"), source);
    selectionLabel->setBuddy(m_selection);
    fields->addWidget(selectionLabel, 0, 0);
    fields->addWidget(m_selection, 0, 1);
    fields->addWidget(m_separate, 1, 0, 1, 2);
    auto* dataLabel = new QLabel(tr("&Data Field :"), source);
    dataLabel->setBuddy(m_dataField);
    fields->addWidget(dataLabel, 2, 0);
    fields->addWidget(m_dataField, 2, 1);
    auto* promptLabel = new QLabel(tr("&Prompt :"), source);
    promptLabel->setBuddy(m_prompt);
    fields->addWidget(promptLabel, 3, 0);
    fields->addWidget(m_prompt, 3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(connection);
    layout->addWidget(source);
    layout->addStretch(1);

    // The check box is set before Refresh, which reads it through OnSeparate, and before toggled
    // is connected, so the handler does not run on lists still empty.
    m_separate->setChecked(m_variable->SeparateData != 0);
    Refresh();
    m_prompt->setText(m_variable->Prompt);
    connect(m_separate, &QCheckBox::toggled, this, [this](bool on) { OnSeparate(on); });
    connect(m_change, &QPushButton::clicked, this, [this] { OnChange(); });
    setFinalPage(true);
}

void COptionPage5::Refresh()
{
    OptionListLink& link = *m_variable->Link;
    if (!link.IsConnected()) {
        for (QLabel* l : {m_file, m_type, m_table})
            l->clear();
        for (QComboBox* c : {m_key, m_selection, m_dataField}) {
            c->clear();
            c->setEnabled(false);
        }
        return;
    }
    m_file->setText(link.DisplayPath());
    m_type->setText(link.FileTypeLabel());
    m_table->setText(link.TableName());
    // The lists in the order of sorted lists.
    QStringList names = link.FieldNames();
    // The key list keeps the order in which the link names its fields, so it must be filled before
    // names is sorted for the other two.
    fillFields(m_key, names, link.GetKeyField());
    names.sort(Qt::CaseInsensitive);
    fillFields(m_selection, names, m_variable->SelectionField);
    fillFields(m_dataField, names, m_variable->DataField);
    m_key->setEnabled(true);
    m_selection->setEnabled(true);
    // This comes last because fillFields selects a data field even when the check box is off;
    // OnSeparate then clears that choice and disables the list.
    OnSeparate(m_separate->isChecked());
}

QWidget* COptionPage5::FirstFocus() const
{
    // The field to choose; without a connection, the way to make one.
    return m_selection->isEnabled() ? static_cast<QWidget*>(m_selection) : m_change;
}

void COptionPage5::OnSeparate(bool on)
{
    // With DataField "Price" and the list Id, Name, Price, checking the box selects index 2 and
    // unchecking it sets -1. Checking it again returns to the stored field, not to the one last
    // picked by hand.
    m_dataField->setEnabled(on && m_variable->Link->IsConnected());
    m_dataField->setCurrentIndex(on ? fieldIndex(m_dataField, m_variable->DataField) : -1);
}

void COptionPage5::OnChange()
{
    // The connection wizard's result is not needed, because Refresh reads the link's own state.
    // Refresh also selects fields by the names stored in the variable, so picks not yet stored are
    // replaced.
    m_variable->Link->Close();
    m_variable->Link->RunConnectionWizard(this);
    Refresh();
}

bool COptionPage5::OnKillActive()
{
    COptionList& v = *m_variable;
    if (!v.Link->IsConnected())
        return false;
    v.Link->SetKeyField(selectedText(m_key));
    v.SelectionField = selectedText(m_selection);
    v.SeparateData = m_separate->isChecked() ? 1 : 0;
    // SelectionField and SeparateData must be set before this line reads them. With the box
    // unchecked both fields name the same column, so an item's data is the text it is selected by.
    v.DataField = v.SeparateData ? selectedText(m_dataField) : v.SelectionField;
    v.Prompt = m_prompt->text();
    return true;
}

// ---- COptionWizard -------------------------------------------------------------

COptionWizard::COptionWizard(COptionList* variable, QWidget* parent) : QWizard(parent)
{
    setWindowTitle(QString());
    setWizardStyle(QWizard::ClassicStyle);
    setPage(optionPageStart, new COptionPage1(variable));
    setPage(optionPageEntries, new COptionEntryPage(variable, false));
    setPage(optionPageType, new COptionPage3(variable));
    setPage(optionPageData, new COptionEntryPage(variable, true));
    setPage(optionPageDatabase, new COptionPage5(variable));
    // Back leaves a page as Next does: an entry page keeps its entries or,
    // with none, stays.
    QAbstractButton* backButton = button(QWizard::BackButton);
    // The standard connection has to go, or one click would step back twice: once through back()
    // and once through OnBack.
    disconnect(backButton, SIGNAL(clicked()), this, SLOT(back()));
    connect(backButton, &QAbstractButton::clicked, this, [this] { OnBack(); });
    // After the wizard's own button update, so that the page's set holds.
    for (int id : pageIds())
        connect(page(id), &QWizardPage::completeChanged, this, [this] { applyPage(); });
    connect(this, &QWizard::currentIdChanged, this, [this] {
        applyPage();
        if (auto* current = qobject_cast<COptionPage*>(currentPage()))
            current->FirstFocus()->setFocus();
    });
}

// QWizard::back neither validates the page it leaves nor initializes the one it returns to, so
// both are done by hand here for entry pages.
void COptionWizard::OnBack()
{
    if (auto* entries = qobject_cast<COptionEntryPage*>(currentPage()))
        if (!entries->OnKillActive())
            return;
    back();
    // The entry page reached shows the entries as they are now.
    if (auto* entries = qobject_cast<COptionEntryPage*>(currentPage()))
        entries->initializePage();
}

void COptionWizard::applyPage()
{
    auto* current = qobject_cast<COptionPage*>(currentPage());
    if (!current)
        return;
    // Finish and Next exclude each other on screen. For wizardBack | wizardFinish, which is 1 | 4
    // = 5, 5 & 4 shows and enables Finish, 5 & 2 = 0 disables the hidden Next, and 5 & 1 enables
    // Back.
    const int offered = current->OfferedButtons();
    const bool finish = (offered & wizardFinish) != 0;
    QAbstractButton* back = button(QWizard::BackButton);
    QAbstractButton* next = button(QWizard::NextButton);
    QAbstractButton* done = button(QWizard::FinishButton);
    back->setVisible(true);
    back->setEnabled((offered & wizardBack) != 0);
    next->setVisible(!finish);
    next->setEnabled((offered & wizardNext) != 0);
    done->setVisible(finish);
    done->setEnabled(finish);
    button(QWizard::CancelButton)->setVisible(true);
    button(QWizard::CancelButton)->setEnabled(true);
    // The default button follows the visible one, so that Enter presses the button the page
    // offers.
    if (auto* push = qobject_cast<QPushButton*>(finish ? done : next))
        push->setDefault(true);
}

// ---- the editor -------------------------------------------------------------

namespace {

class OptionListPages : public OptionListEditor
{
public:
    bool RunWizard(COptionList& variable, QWidget* parent) override
    {
        // The pages write into variable as they are left, so a false result can come with some
        // values already changed. The caller has to treat variable as a working copy and drop it
        // then.
        COptionWizard sheet(&variable, parent);
        return sheet.exec() == QDialog::Accepted;
    }
    bool EditProperties(COptionList& variable, QWidget* parent) override
    {
        CScriptSheet sheet(platform::StringTable::text(msg::kOptionListCaption), parent);
        COptionPage* page = nullptr;
        // A database list is edited on the link page; otherwise SeparateData picks the entry page
        // with or without the data column.
        if (variable.IsDatabaseList())
            page = new COptionPage5(&variable);
        else
            page = new COptionEntryPage(&variable, variable.SeparateData != 0);
        sheet.AddPage(page, COptionPage::tr("Option List"));
        page->FirstFocus()->setFocus();
        return sheet.exec() == QDialog::Accepted;
    }
};

} // namespace

void InstallOptionListPages()
{
    // The static object lives until the program ends, so the pointer handed to setOptionListEditor
    // stays valid after this function returns.
    static OptionListPages pages;
    RegisterOptionListClass();
    variable_services::setOptionListEditor(&pages);
}
