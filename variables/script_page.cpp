/*
 * Lets the user write a macro script, compile it and keep it in the shared store under a name,
 * inside a wizard or a tabbed sheet. The constructor builds the widgets, connects their signals
 * and then calls OnInitDialog, so the first selection already runs the handlers that fill the help
 * lists. Edits to the text clear m_saved, loading or saving a script can set it, and validatePage
 * reads it when the page is to be left. m_loading marks text that the code itself sets, while
 * m_snapping and m_switching stop a handler from answering its own change.
 */
#include "script_page.h"

#include "platform/message_ids.h"
#include "variables/comb_dialog.h"
#include "variables/date_time_page.h"
#include "variables/inc_number_page.h"
#include "variables/macro_script.h"
#include "variables/option_list_page.h"
#include "variables/price_calc_page.h"
#include "variables/script_help.h"
#include "variables/script_store.h"
#include "variables/ucc_ean_dialog.h"

#include "platform/messages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWizard>

// ---- CScriptPage1 -------------------------------------------------------

CScriptPage1::CScriptPage1(CMacroScript* variable, const CElementList& elements, QWidget* parent)
    : QWizardPage(parent), m_variable(variable), m_elements(elements)
{
    setTitle(tr("Script"));
    m_combo = new QComboBox(this);
    m_combo->setEditable(true);
    // NoInsert keeps Enter from adding the typed name to the list; a name gets into the store
    // through SaveScript instead.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    auto* comboLabel = new QLabel(tr("S&cript :"), this);
    comboLabel->setBuddy(m_combo);
    m_save = new QPushButton(tr("&Save"), this);
    m_editor = new QPlainTextEdit(this);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_groups = new QListWidget(this);
    m_subGroups = new QListWidget(this);
    m_items = new QListWidget(this);
    m_description = new QLabel(this);
    m_description->setWordWrap(true);
    m_insert = new QPushButton(tr("Insert"), this);
    m_test = new QPushButton(tr("Test"), this);
    m_undo = new QPushButton(tr("Undo"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(comboLabel);
    top->addWidget(m_combo, 1);
    top->addWidget(m_save);
    auto* language = new QGroupBox(tr("Language"), this);
    auto* grid = new QGridLayout(language);
    grid->addWidget(new QLabel(tr("Group"), language), 0, 0);
    grid->addWidget(new QLabel(tr("Sub-Group"), language), 0, 1);
    grid->addWidget(new QLabel(tr("Item"), language), 0, 2);
    grid->addWidget(m_groups, 1, 0);
    grid->addWidget(m_subGroups, 1, 1);
    grid->addWidget(m_items, 1, 2);
    grid->addWidget(m_description, 2, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_insert);
    buttons->addWidget(m_test);
    buttons->addWidget(m_undo);
    buttons->addStretch(1);
    grid->addLayout(buttons, 3, 0, 1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_editor, 1);
    layout->addWidget(language);

    connect(m_groups, &QListWidget::currentRowChanged, this, [this] { OnGroupChanged(); });
    connect(m_subGroups, &QListWidget::currentRowChanged, this, [this] { OnSubGroupChanged(); });
    connect(m_items, &QListWidget::currentRowChanged, this, [this] { OnItemChanged(); });
    connect(m_items, &QListWidget::itemDoubleClicked, this, [this] { Insert(); });
    connect(m_insert, &QPushButton::clicked, this, [this] { Insert(); });
    connect(m_test, &QPushButton::clicked, this, [this] { Test(); });
    connect(m_undo, &QPushButton::clicked, this, [this] { Undo(); });
    connect(m_save, &QPushButton::clicked, this, [this] { SaveScript(); });
    connect(m_combo, &QComboBox::editTextChanged, this, [this] { OnNameEdited(); });
    connect(m_combo, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { OnNameChosen(index); });
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { OnEditorChanged(); });
    connect(m_editor, &QPlainTextEdit::selectionChanged, this,
            [this] { OnEditorSelectionChanged(); });
    // The caret can move without a change of selection, so both signals lead to the same snapping.
    connect(m_editor, &QPlainTextEdit::cursorPositionChanged, this,
            [this] { OnEditorSelectionChanged(); });
    // Has to follow the connects: the setCurrentRow(0) in there relies on OnGroupChanged to fill
    // the sub-groups.
    OnInitDialog();
}

// Brings the page into one of two states: a variable without a script name starts a new script
// with a free name field, a named one shows its stored text with the name locked.
void CScriptPage1::OnInitDialog()
{
    m_variableNames = VariableElementNames(m_elements);
    m_groups->clear();
    for (const auto& g : script_help::Groups(m_variableNames))
        m_groups->addItem(g.name);
    m_groups->setCurrentRow(0);

    m_loading = true;
    const QString name = m_variable->GetScriptName();
    // FillCombo selects by prefix, so both branches below set the edit text again: an empty name
    // would match the first script, and "Tax" could land on "Tax2" when "Tax" itself is not
    // stored.
    theScriptStore.FillCombo(m_combo, name);
    if (name.isEmpty()) {
        m_new = true;
        m_combo->setCurrentIndex(-1);
        m_combo->setEditText(QString());
        m_saved = false;
    } else {
        m_new = false;
        m_combo->setEditText(name);
        // A name that is not in the store gives an empty text. setPlainText also clears the undo
        // history, so Undo cannot go back past the loaded script.
        m_editor->setPlainText(theScriptStore.Text(name));
        m_combo->setEnabled(false);
        m_saved = true;
    }
    m_loading = false;
    m_save->setEnabled(false);
    m_undo->setEnabled(false);
    m_test->setEnabled(false);
    setFinalPage(true);
}

void CScriptPage1::ClearItems()
{
    m_items->clear();
    m_description->clear();
    m_insert->setEnabled(false);
}

void CScriptPage1::OnGroupChanged()
{
    // Blocked so that emptying the list cannot call OnSubGroupChanged halfway; ClearItems does the
    // part of its work that is needed here.
    m_subGroups->blockSignals(true);
    m_subGroups->clear();
    m_subGroups->blockSignals(false);
    ClearItems();
    const auto groups = script_help::Groups(m_variableNames);
    // The row doubles as the index into Groups, because OnInitDialog filled the list in that
    // order. Without a selection it is -1 and the lower lists stay empty.
    const int g = m_groups->currentRow();
    if (g < 0 || g >= int(groups.size()))
        return;
    for (const auto& s : groups[size_t(g)].subGroups)
        m_subGroups->addItem(s.name);
}

void CScriptPage1::OnSubGroupChanged()
{
    ClearItems();
    const auto groups = script_help::Groups(m_variableNames);
    const int g = m_groups->currentRow();
    const int s = m_subGroups->currentRow();
    if (g < 0 || g >= int(groups.size()) || s < 0 || s >= int(groups[size_t(g)].subGroups.size()))
        return;
    for (const auto& item : groups[size_t(g)].subGroups[size_t(s)].items)
        m_items->addItem(item.text);
}

namespace {

// Turns three list rows into a help item, checking each level before it indexes the next; a row of
// -1 gives null. The pointer leads into groups, so the caller must keep that vector in a local for
// as long as it uses the item.
const script_help::Item* selectedItem(const std::vector<script_help::Group>& groups, int g, int s,
                                      int i)
{
    if (g < 0 || g >= int(groups.size()))
        return nullptr;
    const auto& subs = groups[size_t(g)].subGroups;
    if (s < 0 || s >= int(subs.size()))
        return nullptr;
    const auto& items = subs[size_t(s)].items;
    if (i < 0 || i >= int(items.size()))
        return nullptr;
    return &items[size_t(i)];
}

} // namespace

void CScriptPage1::OnItemChanged()
{
    const auto groups = script_help::Groups(m_variableNames);
    const auto* item = selectedItem(groups, m_groups->currentRow(), m_subGroups->currentRow(),
                                    m_items->currentRow());
    if (!item) {
        m_description->clear();
        m_insert->setEnabled(false);
        return;
    }
    m_description->setText(script_help::DescriptionLine(*item));
    m_insert->setEnabled(true);
}

// Serves both the button and a double click on an item. What goes into the editor is the item's
// syntax, not the text its list shows.
void CScriptPage1::Insert()
{
    const auto groups = script_help::Groups(m_variableNames);
    const auto* item = selectedItem(groups, m_groups->currentRow(), m_subGroups->currentRow(),
                                    m_items->currentRow());
    if (!item)
        return;
    // insertPlainText replaces the selection as one undoable edit.
    m_editor->insertPlainText(item->syntax);
    m_editor->setFocus();
    m_undo->setEnabled(m_editor->document()->isUndoAvailable());
    UpdateSave();
    m_saved = false;
    m_test->setEnabled(true);
}

// A step that changes the text also fires OnEditorChanged, which clears m_saved, so undoing back
// to the stored text still counts as unsaved.
void CScriptPage1::Undo()
{
    m_editor->undo();
    m_editor->setFocus();
    m_undo->setEnabled(m_editor->document()->isUndoAvailable());
}

// Saving needs both a name and a text. The name is taken as typed here: blanks alone enable the
// button, and SaveScript, which trims the name, then turns them down.
void CScriptPage1::UpdateSave()
{
    m_save->setEnabled(!m_combo->currentText().isEmpty() && !m_editor->toPlainText().isEmpty());
}

void CScriptPage1::OnNameEdited()
{
    if (!m_loading)
        UpdateSave();
}

void CScriptPage1::OnNameChosen(int index)
{
    if (index < 0)
        return;
    m_loading = true;
    m_editor->setPlainText(theScriptStore.Text(m_combo->itemText(index)));
    m_loading = false;
    // For a new script the loaded text is only a starting point and stays unsaved: after choosing
    // "Tax", saving as "Tax" is refused as a duplicate, while saving as "Tax2" adds a second
    // script.
    m_saved = !m_new;
    m_test->setEnabled(false);
    // Needed here because m_loading kept OnEditorChanged from doing it.
    UpdateSave();
}

void CScriptPage1::OnEditorChanged()
{
    if (m_loading)
        return;
    UpdateSave();
    m_saved = false;
    m_undo->setEnabled(m_editor->document()->isUndoAvailable());
    m_test->setEnabled(true);
}

// Replaces the selection by the range that SnapSelection returns for it; a range that comes back
// unchanged leaves the cursor alone.
void CScriptPage1::OnEditorSelectionChanged()
{
    if (m_snapping)
        return;
    QTextCursor cursor = m_editor->textCursor();
    const int s = cursor.selectionStart();
    const int e = cursor.selectionEnd();
    const auto [ns, ne] = script_help::SnapSelection(m_editor->toPlainText(), s, e);
    if (ns == s && ne == e)
        return;
    // setTextCursor fires the signals that lead here, and the flag ends that nested call at once.
    m_snapping = true;
    cursor.setPosition(ns);
    // KeepAnchor leaves the anchor at ns, so a snapped selection has its caret at ne even if it
    // was dragged backwards.
    cursor.setPosition(ne, QTextCursor::KeepAnchor);
    m_editor->setTextCursor(cursor);
    m_snapping = false;
}

// Compiles what the editor holds, saved or not; the store and m_saved stay as they were.
void CScriptPage1::Test()
{
    if (m_variable->Compile(m_editor->toPlainText())) {
        platform::ShowMessage(msg::kScriptOk, platform::MB_ICONINFORMATION);
        return;
    }
    platform::ShowMessageText(m_variable->GetErrors());
    m_editor->setFocus();
}

// The checks run in the order compile, name, duplicate, and each failure returns before the store
// or the variable's script name is touched.
bool CScriptPage1::SaveScript()
{
    const QString text = m_editor->toPlainText();
    if (!m_variable->Compile(text)) {
        platform::ShowMessageText(m_variable->GetErrors());
        m_editor->setFocus();
        return false;
    }
    const QString name = m_combo->currentText().trimmed();
    if (!IsValidScriptName(name)) {
        platform::ShowMessage(msg::kInvalidScriptName);
        m_combo->setFocus();
        return false;
    }
    // Applies to new scripts alone: afterwards the name is locked and belongs to this script, so
    // finding it in the store is expected.
    if (m_new && theScriptStore.Contains(name)) {
        platform::ShowMessage(msg::kScriptExists);
        return false;
    }
    theScriptStore.SetAt(name, text);
    // Written at once, so a later failure of the program loses nothing.
    if (!theScriptStore.FilePath().isEmpty())
        theScriptStore.Save();
    m_saved = true;
    m_save->setEnabled(false);
    m_variable->SetScriptName(name);
    // The script has its name now: further saves replace it.
    m_new = false;
    // Shows the trimmed name. Without the flag this change would reach OnNameEdited and enable the
    // Save button that was just turned off.
    m_loading = true;
    m_combo->setEditText(name);
    m_loading = false;
    m_combo->setEnabled(false);
    return true;
}

// An unsaved page is left only after Yes and a successful save; No and Cancel both keep it. A new
// script starts as unsaved, so the question comes even when nothing was typed.
bool CScriptPage1::OnKillActive()
{
    if (m_saved)
        return true;
    const int answer = platform::ShowMessage(msg::kSaveScriptChanges,
                                             platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
    if (answer == platform::IDYES)
        return SaveScript();
    return false;
}

// ---- CScriptSheet -------------------------------------------------------

CScriptSheet::CScriptSheet(const QString& caption, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(caption);
    m_tabs = new QTabWidget(this);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(box);
    // The tab has already changed when this signal arrives, so m_current still names the page
    // being left and a refusal has to switch back. The first AddPage makes tab 0 current; that
    // index equals the initial m_current, so no page is asked.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_switching)
            return;
        auto* page = qobject_cast<QWizardPage*>(m_tabs->widget(m_current));
        if (page && index != m_current && !page->validatePage()) {
            m_switching = true;
            m_tabs->setCurrentIndex(m_current);
            m_switching = false;
            return;
        }
        m_current = index;
    });
}

void CScriptSheet::AddPage(QWizardPage* page, const QString& title)
{
    m_tabs->addTab(page, title);
}

// OK reaches this override by virtual dispatch, although the connect names QDialog::accept. Tabs
// left earlier were asked then, so the current page is the one still to ask. Cancel asks nothing,
// and a script already saved stays in the store.
void CScriptSheet::accept()
{
    auto* page = qobject_cast<QWizardPage*>(m_tabs->currentWidget());
    if (page && !page->validatePage())
        return;
    QDialog::accept();
}

// ---- the dialogs of the variables ---------------------------------------

namespace {

class ScriptDialogs : public MacroScriptDialogs
{
public:
    bool RunScriptPage(QWidget* parent, CMacroScript& variable, bool wizard,
                       const VariableContext& label) override
    {
        if (wizard) {
            QWizard sheet(parent);
            sheet.setWindowTitle(QString());
            // The sheet takes ownership of the page and destroys it on return. The page keeps a
            // pointer to variable and a reference to label.elements, so both must outlive exec().
            sheet.addPage(new CScriptPage1(&variable, label.elements));
            return sheet.exec() == QDialog::Accepted;
        }
        CScriptSheet sheet(platform::StringTable::text(msg::kScriptCaption), parent);
        sheet.AddPage(new CScriptPage1(&variable, label.elements), CScriptPage1::tr("Script"));
        return sheet.exec() == QDialog::Accepted;
    }
    bool RunCombinationDialog(QWidget* parent, CCombination& combination,
                              const VariableContext& label) override
    {
        CCombDialog dialog(label.elements, parent);
        dialog.SetCombination(&combination);
        return dialog.exec() == QDialog::Accepted;
    }
};

} // namespace

void InstallScriptDialogs()
{
    // Static because setDialogs is given its address, which has to stay valid after this function
    // returns.
    static ScriptDialogs dialogs;
    macro_script_services::setDialogs(&dialogs);
    InstallDateTimePages();
    InstallPriceCalculationPages();
    InstallIncNumberPages();
    InstallOptionListPages();
    InstallGS1DataDialogs();
}
