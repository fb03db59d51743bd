/*
 * Edits where an element gets its data, along with its prompt, entry options and constraints. Fill
 * loads the element into the controls; after that the slots write the user's changes straight into
 * the element and, for a new source, update the node map and the database store column before they
 * emit sourceChanged. A new type or name is checked against the map before the element takes it,
 * and a refusal puts the lists back. While m_filling is above zero the panel itself is setting
 * controls, and the slots that store edits return at once. m_sourceType holds the last accepted
 * type.
 */
#include "model/data_source_panel.h"

#include "model/data_node.h"
#include "model/database_service.h"
#include "model/edit_dialog.h"
#include "model/element.h"
#include "model/element_list.h"
#include "model/form_parts.h"
#include "model/label_window.h"
#include "model/undo_service.h"
#include "model/variable_service.h"
#include "platform/codepage.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The value of a source code's variable kind (codes 3 to 9).
bool IsVariableSource(int code)
{
    // A range test, so each code between these two must belong to a variable kind.
    return code >= SourceOptionList && code <= SourceCombination;
}

} // namespace

// Leaves out SourceCombination, which TextTypes offers. The order counts when the list is used for
// the type box: entries are added in turn, and selectType falls back to the first.
std::vector<int> CDataSourcePanel::ShapeTypes()
{
    return {SourceFixed,
            SourceKeyboard,
            SourceDatabase,
            SourceOptionList,
            SourceIncrementingNumber,
            SourceDateTime,
            SourceMacroScript,
            SourceElement};
}

std::vector<int> CDataSourcePanel::TextTypes()
{
    return {SourceFixed,       SourceKeyboard,           SourceDatabase,
            SourceOptionList,  SourceIncrementingNumber, SourceDateTime,
            SourceCombination, SourceMacroScript,        SourceElement};
}

CDataSourcePanel::CDataSourcePanel(const Options& options, QWidget* parent)
    : QWidget(parent), m_options(options)
{
    // The options are already stored at this point, which build() relies on when it chooses the
    // groups and the types. The controls stay unfilled until Fill runs with an element set.
    setObjectName(QStringLiteral("CDataSourcePanel"));
    build();
}

CDataSourcePanel::~CDataSourcePanel() = default;

void CDataSourcePanel::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // Without this group m_data stays null, which is why Fill and showCurrentTime test it.
    if (m_options.DataGroup) {
        m_dataGroup = new QGroupBox(tr("Data"), this);
        auto* row = new QHBoxLayout(m_dataGroup);
        m_data = new QPlainTextEdit(m_dataGroup);
        m_data->setObjectName(QStringLiteral("data"));
        // Tab moves on to the next control instead of entering a tab character in the data.
        m_data->setTabChangesFocus(true);
        m_data->setMaximumHeight(m_data->fontMetrics().lineSpacing() * 4);
        m_dataButton = new QPushButton(QStringLiteral(">"), m_dataGroup);
        m_dataButton->setObjectName(QStringLiteral("dataButton"));
        m_dataButton->setMaximumWidth(
            m_dataButton->fontMetrics().horizontalAdvance(QStringLiteral("MMM")));
        row->addWidget(m_data);
        row->addWidget(m_dataButton, 0, Qt::AlignTop);
        layout->addWidget(m_dataGroup);
        // Unlike the user-only signals connected below, textChanged also fires when code sets the
        // text. The m_filling test in onDataEdited keeps such text out of the element.
        connect(m_data, &QPlainTextEdit::textChanged, this, &CDataSourcePanel::onDataEdited);
        connect(m_dataButton, &QPushButton::clicked, this, &CDataSourcePanel::onDataButton);
    }

    m_sourceGroup = new QGroupBox(tr("Source"), this);
    auto* grid = new QGridLayout(m_sourceGroup);
    auto* typeLabel = new QLabel(tr("Type"), m_sourceGroup);
    m_type = new QComboBox(m_sourceGroup);
    m_type->setObjectName(QStringLiteral("sourceType"));
    // The code travels as item data, so an entry's position says nothing about its code.
    // onTypeChosen and selectType translate through that data.
    for (int code : m_options.Types)
        m_type->addItem(DataSourceName(code), code);
    typeLabel->setBuddy(m_type);
    grid->addWidget(typeLabel, 0, 0);
    grid->addWidget(m_type, 0, 1, 1, 2);

    m_nameLabel = new QLabel(platform::StringTable::text(msg::kSourceNameCaption), m_sourceGroup);
    m_nameLabel->setObjectName(QStringLiteral("sourceNameLabel"));
    m_name = new QComboBox(m_sourceGroup);
    m_name->setObjectName(QStringLiteral("sourceName"));
    m_nameLabel->setBuddy(m_name);
    grid->addWidget(m_nameLabel, 1, 0);
    grid->addWidget(m_name, 1, 1, 1, 2);

    auto* buttons = new QHBoxLayout;
    m_readOnly = new QCheckBox(tr("Read Only"), m_sourceGroup);
    m_readOnly->setObjectName(QStringLiteral("readOnly"));
    m_edit = new QPushButton(tr("Edit..."), m_sourceGroup);
    m_edit->setObjectName(QStringLiteral("editVariable"));
    m_new = new QPushButton(tr("New..."), m_sourceGroup);
    m_new->setObjectName(QStringLiteral("newVariable"));
    buttons->addWidget(m_readOnly);
    buttons->addStretch();
    buttons->addWidget(m_edit);
    buttons->addWidget(m_new);
    grid->addLayout(buttons, 2, 0, 1, 3);

    m_promptLabel = new QLabel(tr("Prompt"), m_sourceGroup);
    m_prompt = form_parts::NewLineEdit(m_sourceGroup, QStringLiteral("prompt"));
    m_promptLabel->setBuddy(m_prompt);
    grid->addWidget(m_promptLabel, 3, 0);
    grid->addWidget(m_prompt, 3, 1, 1, 2);

    m_startOfBatch = new QCheckBox(tr("Data required only at start of batch"), m_sourceGroup);
    m_startOfBatch->setObjectName(QStringLiteral("startOfBatch"));
    m_mustEnter = new QCheckBox(tr("Data must be entered when required"), m_sourceGroup);
    m_mustEnter->setObjectName(QStringLiteral("mustEnter"));
    m_useSample = new QCheckBox(tr("Use the sample as the initial print data"), m_sourceGroup);
    m_useSample->setObjectName(QStringLiteral("useSample"));
    grid->addWidget(m_startOfBatch, 4, 0, 1, 3);
    grid->addWidget(m_mustEnter, 5, 0, 1, 3);
    grid->addWidget(m_useSample, 6, 0, 1, 3);
    layout->addWidget(m_sourceGroup);

    // The activated, textEdited and clicked signals come from the user's actions, not from
    // setCurrentIndex, setText or setChecked. Code that selects an entry and wants its effects has
    // to call the slot itself, as onNew does.
    connect(m_type, &QComboBox::activated, this, &CDataSourcePanel::onTypeChosen);
    connect(m_name, &QComboBox::activated, this, &CDataSourcePanel::onNameChosen);
    connect(m_edit, &QPushButton::clicked, this, &CDataSourcePanel::onEdit);
    connect(m_new, &QPushButton::clicked, this, &CDataSourcePanel::onNew);
    connect(m_prompt, &QLineEdit::textEdited, this, &CDataSourcePanel::onPromptEdited);
    for (QCheckBox* box : {m_startOfBatch, m_mustEnter, m_useSample, m_readOnly})
        connect(box, &QCheckBox::clicked, this, &CDataSourcePanel::onEntryBoxClicked);

    // The rule controls do not exist without this group, so Fill and setUpConstraints test
    // m_constraintsGroup before they touch them.
    if (!m_options.ConstraintsGroup)
        return;
    m_constraintsGroup = new QGroupBox(tr("Constraints"), this);
    auto* rules = new QGridLayout(m_constraintsGroup);
    int row = 0;
    AddDataRuleRows(rules, row, false);
    layout->addWidget(m_constraintsGroup);

    connect(m_filter, &QComboBox::activated, this, &CDataSourcePanel::onFilterChosen);
    connect(m_coercion, &QComboBox::activated, this, &CDataSourcePanel::onCoercionChosen);
    connect(m_length, &QComboBox::activated, this, &CDataSourcePanel::onLengthChosen);
    connect(m_truncate, &QComboBox::activated, this, &CDataSourcePanel::onTruncateChosen);
    connect(m_pad, &QComboBox::activated, this, &CDataSourcePanel::onPadChosen);
    // One slot serves the five boxes; the captured pointer tells it which one was edited.
    for (QLineEdit* e : {m_allow, m_prefix, m_suffix, m_at, m_using})
        connect(e, &QLineEdit::textEdited, this, [this, e] { onConstraintText(e); });
}

// --- Filling ---

void CDataSourcePanel::Fill()
{
    if (!m_element)
        return;
    CElement& e = *m_element;
    // A counter and not a flag, because selectType and fillNames raise and lower it again inside
    // this block. A flag would be cleared by the first of them.
    ++m_filling;
    // The name under which the map and the store column know the element, needed later by
    // RenameElement.
    m_previousName = e.Name;
    if (m_data)
        m_data->setPlainText(e.GetSampleData());
    selectType(e.DataSource);
    const int code = e.DataSource;
    if (code == SourceFixed || code == SourceKeyboard)
        m_name->clear();
    else
        fillNames(namesFor(code), e.SourceName);
    m_readOnly->setChecked(e.DatabaseReadOnly != 0);
    // For a fixed source only the prompt box is emptied; the element keeps its prompt, which
    // reappears if the user goes back to keyboard data.
    if (code != SourceFixed) {
        m_prompt->setText(e.Prompt);
        m_startOfBatch->setChecked(e.StartDataOnly != 0);
        m_mustEnter->setChecked(e.MustEnterData != 0);
        m_useSample->setChecked(e.UseSampleData != 0);
    } else {
        m_prompt->clear();
    }
    if (m_constraintsGroup)
        FillDataRules(e);
    --m_filling;
    // Comes after the filling, since SetUp reads the name list and the "must be entered" box to
    // decide what to open.
    SetUp(code);
    m_sourceType = code;
}

// Shows a code in the type list and captions the name list to match, without touching the element.
// The slots also use it to put the old type back after a refusal. A code that is not in the list
// shows the first entry.
void CDataSourcePanel::selectType(int code)
{
    ++m_filling;
    const int index = m_type->findData(code);
    m_type->setCurrentIndex(index >= 0 ? index : 0);
    m_nameLabel->setText(platform::StringTable::text(
        code == SourceDatabase ? msg::kSourceFieldCaption : msg::kSourceNameCaption));
    --m_filling;
}

// Gives the names to choose from for a source code; fixed and keyboard sources have none and get
// an empty list.
QStringList CDataSourcePanel::namesFor(int code) const
{
    if (code == SourceDatabase)
        return services::database().FieldNames();
    if (IsVariableSource(code))
        return services::variables().KindNames(VariableKindOfDataSource(code));
    if (code == SourceMacroScript)
        return services::variables().ScriptNames();
    if (code == SourceElement) {
        // An element is no source of its own.
        QStringList names = theElementList.GetDataElementNames();
        // Compared without regard to case, so an element "Price" is not offered a source listed as
        // "PRICE".
        if (m_element)
            names.removeIf([this](const QString& n) {
                return n.compare(m_element->Name, Qt::CaseInsensitive) == 0;
            });
        return names;
    }
    return {};
}

void CDataSourcePanel::fillNames(const QStringList& names, const QString& select)
{
    QStringList listed = names;
    // The sort is stable, so names that differ only in case keep the order they came in.
    if (m_options.SortedNames)
        std::stable_sort(listed.begin(), listed.end(), [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
    ++m_filling;
    m_name->clear();
    m_name->addItems(listed);
    // Looked up in the sorted copy, because sorting may have moved the entry from its position in
    // names.
    m_name->setCurrentIndex(CElementList::FindNameEntry(listed, select));
    --m_filling;
}

// Changes the box only; a caller that wants the element to have the prompt stores it as well.
void CDataSourcePanel::setPromptText(const QString& text)
{
    ++m_filling;
    m_prompt->setText(text);
    --m_filling;
}

void CDataSourcePanel::setCheck(QCheckBox* box, bool on)
{
    ++m_filling;
    box->setChecked(on);
    --m_filling;
}

// --- Set-up for a source code ---

void CDataSourcePanel::SetUp(int code)
{
    m_nameLabel->setText(platform::StringTable::text(
        code == SourceDatabase ? msg::kSourceFieldCaption : msg::kSourceNameCaption));
    const bool fixed = code == SourceFixed;
    const bool keyboard = code == SourceKeyboard;
    // Fixed and keyboard data come from no named source, so the name list is closed for them.
    const bool named = !fixed && !keyboard;
    m_nameLabel->setEnabled(named);
    m_name->setEnabled(named);
    m_readOnly->setVisible(code == SourceDatabase);
    const bool variable = IsVariableSource(code) || code == SourceMacroScript;
    m_edit->setVisible(variable);
    // New is offered for macro scripts at any time. Other variable kinds offer it only while no
    // listed variable bears the element's name, the name createVariable passes on. The match
    // ignores case, and the name list must be filled before this runs.
    bool offerNew = code == SourceMacroScript;
    if (IsVariableSource(code) && m_element)
        offerNew = m_name->findText(m_element->Name, Qt::MatchFixedString) < 0;
    m_new->setVisible(offerNew);
    m_promptLabel->setEnabled(!fixed);
    m_prompt->setEnabled(!fixed);
    // Variables and source elements bring their own prompt, which applyNameEffects copies, so it
    // can be read here but not typed over.
    m_prompt->setReadOnly(variable || code == SourceElement);
    m_startOfBatch->setEnabled(!fixed);
    m_mustEnter->setEnabled(keyboard);
    // Data that must be entered excludes the sample as initial data; onEntryBoxClicked keeps the
    // same rule while the user clicks.
    m_useSample->setEnabled(keyboard && !m_mustEnter->isChecked());
    setUpConstraints(code);
}

void CDataSourcePanel::setUpConstraints(int code)
{
    if (!m_constraintsGroup)
        return;
    ++m_filling;
    // Length rules are open for keyboard data alone. The counter is raised because ShowDataRules
    // may reset lists and clear boxes.
    ShowDataRules(code == SourceFixed, code == SourceKeyboard);
    --m_filling;
}

// --- Source type ---

void CDataSourcePanel::onTypeChosen(int index)
{
    if (m_filling || !m_element || index < 0)
        return;
    const int code = m_type->itemData(index).toInt();
    // Choosing the current type again must not start a wizard or create a variable.
    if (code == m_sourceType)
        return;
    CElement& e = *m_element;
    // Kept from before the change: a refusal needs them to restore the name list, and
    // dropUnusedScript needs them to find the script that was left.
    const int oldCode = e.DataSource;
    const QString oldName = e.SourceName;
    VariableService& variables = services::variables();

    // Nothing of the element changes until the source is known to fit.
    QStringList names;
    QString select = e.SourceName;
    DataNodeVariable* created = nullptr;
    if (!offerNames(code, names, select, &created)) {
        // The element and the name list are still as they were, so only the type list has to go
        // back.
        selectType(m_sourceType);
        return;
    }
    QString name;
    bool scriptMade = false;
    if (code != SourceFixed && code != SourceKeyboard) {
        fillNames(names, select);
        // Read back from the list, so the element gets the entry that is actually shown there.
        name = m_name->currentText();
        if (code == SourceMacroScript && !created && !name.isEmpty()) {
            // Tested before ensureMacroScript, which also returns true for a script that was there
            // already. Only a script made by this choice may be removed again if the source is
            // refused.
            const bool existed = variables.FindVariable(KindMacroScript, name) != nullptr;
            scriptMade = ensureMacroScript(name) && !existed;
        }
    }
    // The variable that exists only because of this choice, whether it came from offerNames or
    // from ensureMacroScript; null if nothing was made.
    DataNodeVariable* made =
        created ? created : (scriptMade ? variables.FindVariable(KindMacroScript, name) : nullptr);
    if (!sourceAllowed(code, name, made, oldCode, oldName)) {
        selectType(m_sourceType);
        return;
    }

    // From here on the choice is accepted. The type's defaults go first, as the name's effects may
    // then replace the prompt.
    applyTypeFlags(code);
    if (code != SourceFixed && code != SourceKeyboard) {
        applyNameEffects(code, name);
        e.SourceName = name;
    }
    selectType(code);
    e.DataSource = code;
    SetUp(code);
    // Runs once the element holds both its new type and its new source name. The name argument is
    // the current one because this is no rename.
    theDataNodeMap.UpdateElement(&e, e.Name);
    services::database().UpdateStoreColumn(e, e.Name);
    m_sourceType = code;
    // Must follow UpdateElement: until the map knows the new source, the old script could still
    // count as used by this element.
    dropUnusedScript(oldCode, oldName);
    emit sourceChanged();
}

// Finds the names for a type and the entry to select, and asks for whatever is missing. False
// means the type cannot be used or the user gave up, and the caller then restores the type list.
// created is set only when a variable was made here, so that the caller can undo it.
bool CDataSourcePanel::offerNames(int code, QStringList& names, QString& select,
                                  DataNodeVariable** created)
{
    DatabaseService& database = services::database();
    VariableService& variables = services::variables();
    const unsigned info = platform::MB_OK | platform::MB_ICONINFORMATION;
    switch (code) {
    case SourceFixed:
    case SourceKeyboard:
        return true;
    case SourceDatabase:
        if (!database.CanConnect()) {
            platform::ShowMessage(msg::kDatabaseSupportMissing, info);
            return false;
        }
        if (database.LinkType() == 1) {
            platform::ShowMessage(msg::kDataStoreInUse, info);
            return false;
        }
        // A connection already open is used as it is; the wizard runs only without one, and its
        // failure refuses the type.
        if (!database.IsConnected() && !database.RunConnectionWizard(this))
            return false;
        names = database.FieldNames();
        return true;
    case SourceMacroScript:
        names = variables.ScriptNames();
        // With no script to offer, one is created and becomes the whole list. Otherwise select
        // keeps the element's present source name.
        if (names.isEmpty()) {
            *created = createVariable(KindMacroScript);
            if (!*created)
                return false;
            names = {(*created)->GetName()};
            select = (*created)->GetName();
        }
        return true;
    case SourceElement:
        names = namesFor(code);
        if (names.isEmpty()) {
            platform::ShowMessage(msg::kNoVariableElements, info);
            return false;
        }
        return true;
    default: {
        const int kind = VariableKindOfDataSource(code);
        // When variables of this kind exist, none is created and the one named like the element is
        // asked for. Otherwise the new variable is selected.
        if (variables.CountKind(kind) > 0) {
            select = m_element->Name;
        } else {
            *created = createVariable(kind);
            if (!*created)
                return false;
            select = (*created)->GetName();
        }
        // Read after a possible creation, so that the list includes the new variable.
        names = variables.KindNames(kind);
        return true;
    }
    }
}

// If A already takes data from B, B may not choose A. An empty name passes, as it leads to no
// source. On refusal this removes the variable made for the choice and restores the old name list;
// the type list is left to the caller.
bool CDataSourcePanel::sourceAllowed(int code, const QString& name, DataNodeVariable* made,
                                     int oldCode, const QString& oldName)
{
    // A source the element takes data from, directly or further up, must not
    // take data from the element.
    if (name.isEmpty() || theDataNodeMap.CheckElementSource(m_element, code, name))
        return true;
    if (made) {
        // Taken out of the map before it is deleted, the same order as in onNameChosen and
        // dropUnusedScript.
        theDataNodeMap.RemoveVariable(made);
        services::variables().DeleteVariable(made);
    }
    if (oldCode == SourceFixed || oldCode == SourceKeyboard)
        fillNames({}, QString());
    else
        fillNames(namesFor(oldCode), oldName);
    return false;
}

// Sets the entry flags that come with a type, in the element and on the boxes. It expects an
// accepted choice, since it writes to the element.
void CDataSourcePanel::applyTypeFlags(int code)
{
    CElement& e = *m_element;
    switch (code) {
    case SourceFixed:
        m_name->clear();
        setPromptText(QString());
        e.StartDataOnly = 0;
        break;
    case SourceKeyboard:
        m_name->clear();
        setPromptText(e.Prompt);
        setCheck(m_startOfBatch, e.StartDataOnly != 0);
        setCheck(m_mustEnter, e.MustEnterData != 0);
        setCheck(m_useSample, e.UseSampleData != 0);
        break;
    case SourceDatabase:
        // Choosing a database source turns Read Only on, whatever the flag was before; the user
        // can clear it afterwards.
        e.DatabaseReadOnly = 1;
        setCheck(m_readOnly, true);
        break;
    case SourceIncrementingNumber:
        e.StartDataOnly = 1;
        break;
    default:
        break;
    }
    // Must-enter and use-sample apply to keyboard data alone and are cleared for other types,
    // matching the boxes SetUp closes. StartDataOnly is 0 for fixed data and 1 for an incrementing
    // number; the other types keep the value they had.
    if (code != SourceKeyboard) {
        setCheck(m_startOfBatch, e.StartDataOnly != 0);
        e.MustEnterData = 0;
        e.UseSampleData = 0;
        setCheck(m_mustEnter, false);
        setCheck(m_useSample, false);
    }
}

// Creates a variable for the element and lets the user set it up. Null means that none could be
// made or that the wizard did not complete. The map learns of the variable only after the wizard,
// so giving up needs no clean-up there.
DataNodeVariable* CDataSourcePanel::createVariable(int kind)
{
    VariableService& variables = services::variables();
    DataNodeVariable* variable = variables.CreateVariable(kind, m_element->Name);
    if (!variable)
        return nullptr;
    if (!variables.RunWizard(variable, this)) {
        variables.DeleteVariable(variable);
        return nullptr;
    }
    theDataNodeMap.AddVariable(variable, true);
    DatabaseService& database = services::database();
    if (kind == KindOptionList && m_options.StoreColumnForNewOptionList && database.LinkType() == 1)
        database.AddStoreColumn(variable->GetName());
    return variable;
}

// Makes sure a variable stands behind a script name. True covers both a script found and one just
// added, so a caller that must tell them apart looks for it beforehand.
bool CDataSourcePanel::ensureMacroScript(const QString& script)
{
    VariableService& variables = services::variables();
    if (variables.FindVariable(KindMacroScript, script))
        return true;
    DataNodeVariable* variable = variables.AddMacroScript(script);
    if (!variable)
        return false;
    theDataNodeMap.AddVariable(variable, true);
    return true;
}

void CDataSourcePanel::dropUnusedScript(int oldCode, const QString& oldName)
{
    if (oldCode != SourceMacroScript || !m_element)
        return;
    // The element still takes its data from the same script, spelled perhaps in another case, so
    // it stays.
    if (m_element->DataSource == SourceMacroScript &&
        m_element->SourceName.compare(oldName, Qt::CaseInsensitive) == 0)
        return;
    VariableService& variables = services::variables();
    DataNodeVariable* variable = variables.FindVariable(KindMacroScript, oldName);
    // Never while an element or a variable still takes data from it.
    if (!variable || theDataNodeMap.IsVariableUsed(variable) > 0)
        return;
    theDataNodeMap.RemoveVariable(variable);
    variables.DeleteVariable(variable);
}

// --- Source name ---

void CDataSourcePanel::applyNameEffects(int code, const QString& name)
{
    // Takes over what a source brings with it, chiefly its prompt. The source name itself is left
    // to the callers, which store it afterwards.
    CElement& e = *m_element;
    VariableService& variables = services::variables();
    if (code == SourceDatabase) {
        setPromptText(name);
        e.Prompt = name;
    } else if (IsVariableSource(code)) {
        if (const DataNodeVariable* v =
                variables.FindVariable(VariableKindOfDataSource(code), name)) {
            const QString prompt = variables.GetPrompt(v);
            setPromptText(prompt);
            // An empty prompt clears the box but leaves the element's stored prompt alone. Macro
            // scripts differ: they clear both.
            if (!prompt.isEmpty())
                e.Prompt = prompt;
            if (v->GetKind() == KindDateTime)
                showCurrentTime(v);
        }
    } else if (code == SourceMacroScript) {
        setPromptText(QString());
        e.Prompt.clear();
    } else if (code == SourceElement) {
        if (const CElement* source = theElementList.FindElement(name)) {
            setPromptText(source->Prompt);
            if (!source->Prompt.isEmpty())
                e.Prompt = source->Prompt;
        }
    }
}

void CDataSourcePanel::onNameChosen(int index)
{
    if (m_filling || !m_element || index < 0)
        return;
    CElement& e = *m_element;
    // The last accepted type and not the type list decides what kind of name this is.
    const int code = m_sourceType;
    const QString name = m_name->itemText(index);
    const QString oldName = e.SourceName;
    VariableService& variables = services::variables();
    bool scriptMade = false;
    if (code == SourceMacroScript) {
        const bool existed = variables.FindVariable(KindMacroScript, name) != nullptr;
        scriptMade = ensureMacroScript(name) && !existed;
    }
    // Nothing in the element has changed yet, so a refusal only has to remove a script made just
    // above and show the old name again.
    if (!theDataNodeMap.CheckElementSource(&e, code, name)) {
        if (scriptMade) {
            DataNodeVariable* made = variables.FindVariable(KindMacroScript, name);
            theDataNodeMap.RemoveVariable(made);
            variables.DeleteVariable(made);
        }
        fillNames(namesFor(code), oldName);
        return;
    }
    applyNameEffects(code, name);
    e.SourceName = name;
    theDataNodeMap.UpdateElement(&e, e.Name);
    services::database().UpdateStoreColumn(e, e.Name);
    // Only now does the map reflect the new name, so the script left behind can be found unused.
    dropUnusedScript(code, oldName);
    emit sourceChanged();
}

void CDataSourcePanel::showCurrentTime(const DataNodeVariable* variable)
{
    const QString now = services::variables().CurrentTime(variable);
    // A handler set in the options takes the time; without one it goes to the Data box, if the
    // panel has it.
    if (m_options.ShowCurrentTime) {
        m_options.ShowCurrentTime(now);
    } else if (m_data) {
        // Shown only: the Data box stores its text when the user edits it.
        ++m_filling;
        m_data->setPlainText(now);
        --m_filling;
    }
}

// --- Edit... and New... ---

void CDataSourcePanel::onEdit()
{
    if (!m_element)
        return;
    const int kind = VariableKindOfDataSource(m_sourceType);
    const QString name = m_name->currentText();
    VariableService& variables = services::variables();
    if (DataNodeVariable* v = variables.FindVariable(kind, name)) {
        // Remembered because the properties may rename the variable, and the map is then told the
        // old name to update from.
        const QString before = v->GetName();
        if (!variables.EditProperties(v, this))
            return;
        // The variable is stored with the label, not in the element: the
        // element's record may not change at all.
        services::undo().LabelChanged();
        theDataNodeMap.UpdateVariable(v, before);
        // After a rename the list still shows the old name and is read again.
        if (v->GetName() != before)
            fillNames(namesFor(m_sourceType), m_element->SourceName);
        const QString prompt = variables.GetPrompt(v);
        setPromptText(prompt);
        // Stored even when empty, unlike in applyNameEffects, so that clearing a variable's prompt
        // reaches the element.
        m_element->Prompt = prompt;
        if (kind == KindDateTime)
            showCurrentTime(v);
        emit sourceChanged();
        return;
    }
    // A macro script name can be listed before a variable stands behind it, and editing it then
    // creates one. For other kinds there is nothing to edit.
    if (kind != KindMacroScript)
        return;
    DataNodeVariable* script = variables.AddMacroScript(name);
    if (!script) {
        platform::ShowMessage(msg::kInsufficientMemory, platform::MB_OK | platform::MB_ICONERROR);
        return;
    }
    theDataNodeMap.AddVariable(script, true);
    services::undo().LabelChanged();
    if (variables.EditProperties(script, this))
        setPromptText(variables.GetPrompt(script));
}

void CDataSourcePanel::onNew()
{
    if (!m_element)
        return;
    DataNodeVariable* v = createVariable(VariableKindOfDataSource(m_sourceType));
    if (!v)
        return;
    const QString name = v->GetName();
    // The end of the list unless sorting finds an earlier place: "Beta" goes to position 1 between
    // "Alpha" and "Gamma", while "Zeta" is appended.
    int at = m_name->count();
    if (m_options.SortedNames)
        for (int i = 0; i < m_name->count(); ++i)
            if (QString::compare(m_name->itemText(i), name, Qt::CaseInsensitive) > 0) {
                at = i;
                break;
            }
    ++m_filling;
    m_name->insertItem(at, name);
    m_name->setCurrentIndex(at);
    --m_filling;
    // Selecting an entry in code does not emit activated, so the slot is called directly. The
    // counter has to be back down by then, or the call would return without storing the name.
    onNameChosen(m_name->currentIndex());
    // The list now has the new variable, so New goes away; further scripts may be made at any
    // time.
    if (m_sourceType != SourceMacroScript)
        m_new->hide();
}

// --- Data, prompt and data-entry boxes ---

void CDataSourcePanel::onDataEdited()
{
    if (m_filling || !m_element)
        return;
    m_element->SetSampleData(theLabelWnd, m_data->toPlainText());
    m_element->Refresh();
}

void CDataSourcePanel::onDataButton()
{
    CEditDialog dialog(this);
    dialog.Text = m_data->toPlainText();
    dialog.exec();
    // Set without raising the counter on purpose: textChanged then reaches onDataEdited, which
    // stores the text in the element.
    m_data->setPlainText(dialog.Text);
    m_data->setFocus();
}

void CDataSourcePanel::onPromptEdited(const QString& text)
{
    if (m_filling || !m_element)
        return;
    // A limit of 0 or less means no limit. With a limit of 40, a text of 41 characters brings the
    // warning and is not stored.
    if (m_options.PromptLimit > 0 && text.size() > m_options.PromptLimit) {
        platform::ShowMessageText(
            tr("Enter no more than %1 characters.").arg(m_options.PromptLimit),
            platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    m_element->Prompt = text;
}

void CDataSourcePanel::onEntryBoxClicked()
{
    if (m_filling || !m_element)
        return;
    // Shared by the four boxes, so the rule between must-enter and use-sample is applied whichever
    // was clicked, and before the flags are stored.
    if (m_mustEnter->isChecked()) {
        setCheck(m_useSample, false);
        m_useSample->setEnabled(false);
    } else if (m_sourceType == SourceKeyboard) {
        m_useSample->setEnabled(true);
    }
    storeEntryFlags();
}

void CDataSourcePanel::storeEntryFlags()
{
    CElement& e = *m_element;
    e.StartDataOnly = m_startOfBatch->isChecked() ? 1 : 0;
    e.MustEnterData = m_mustEnter->isChecked() ? 1 : 0;
    e.UseSampleData = m_useSample->isChecked() ? 1 : 0;
    e.DatabaseReadOnly = m_readOnly->isChecked() ? 1 : 0;
}

// --- Constraints ---

void CDataSourcePanel::onFilterChosen(int index)
{
    if (m_filling || !m_element)
        return;
    m_element->Filter = index;
    // Makes the Allow box visible for a custom filter; it has to be visible before it can take the
    // focus below.
    setUpConstraints(m_sourceType);
    if (index == FilterCustom) {
        m_allow->selectAll();
        m_allow->setFocus();
    }
    m_element->Refresh();
    emit sourceChanged();
}

void CDataSourcePanel::onCoercionChosen(int index)
{
    if (m_filling || !m_element)
        return;
    m_element->Coercion = index;
    m_element->Refresh();
    emit sourceChanged();
}

void CDataSourcePanel::onLengthChosen(int index)
{
    if (m_filling || !m_element)
        return;
    CElement& e = *m_element;
    e.LengthRule = index;
    ++m_filling;
    // Resets the side the new rule cannot use before setUpConstraints reads the lists, so the
    // Using box also disappears when padding is dropped.
    DropUnusedSides(e, index);
    --m_filling;
    setUpConstraints(m_sourceType);
    if (index != LengthUnrestricted) {
        m_at->selectAll();
        m_at->setFocus();
    }
    emit sourceChanged();
}

void CDataSourcePanel::onTruncateChosen(int index)
{
    if (m_filling || !m_element)
        return;
    m_element->Truncation = index;
    setUpConstraints(m_sourceType);
    m_element->Refresh();
    emit sourceChanged();
}

void CDataSourcePanel::onPadChosen(int index)
{
    if (m_filling || !m_element)
        return;
    m_element->Padding = index;
    setUpConstraints(m_sourceType);
    // The Using box was made visible by the call above and is selected, so that typing replaces
    // the old pad character.
    if (index != PadNone) {
        m_using->selectAll();
        m_using->setFocus();
    }
    m_element->Refresh();
    emit sourceChanged();
}

// Writes one edited box into the element and finds the field by comparing pointers. True tells the
// caller to redraw and report the change; a length limit is stored but returns false, as does a
// box that is not in edits.
bool ApplyConstraintEdit(CElement& e, const ConstraintEdits& edits, const QLineEdit* edit)
{
    const QString text = edit->text();
    if (edit == edits.at) {
        bool ok = false;
        const int limit = text.toInt(&ok);
        // Text that is no number, such as an emptied box, leaves the old limit in place.
        if (ok)
            e.LengthLimit = limit;
        return false;
    }
    if (edit == edits.allow) {
        e.FilterList = text;
    } else if (edit == edits.prefix) {
        e.Prefix = text;
    } else if (edit == edits.suffix) {
        e.Suffix = text;
    } else if (edit == edits.padWith) {
        // The character is stored as its byte in the code page. An empty box gives 0, which stands
        // for no pad character.
        const QByteArray bytes = platform::CodePage::encode(text.left(1));
        e.PadChar = bytes.isEmpty() ? 0 : bytes.at(0);
    } else {
        return false;
    }
    return true;
}

void CDataSourcePanel::onConstraintText(QLineEdit* edit)
{
    // The boxes are passed by position, so their order must follow the members of ConstraintEdits.
    if (m_filling || !m_element ||
        !ApplyConstraintEdit(*m_element, {m_at, m_allow, m_prefix, m_suffix, m_using}, edit))
        return;
    m_element->Refresh();
    emit sourceChanged();
}

// --- Rename ---

bool CDataSourcePanel::RenameElement(const QString& text)
{
    if (!m_element || text.isEmpty())
        return false;
    QString name = text;
    if (!theElementList.IsValidElementName(m_element, name))
        return false;
    m_element->Name = name;
    // The element already has its new name, so the map and the store column are given the old one
    // to find their entry. Renaming A to B and then to C passes A first and B second, which is why
    // m_previousName moves on afterwards.
    theDataNodeMap.UpdateElement(m_element, m_previousName);
    services::database().UpdateStoreColumn(*m_element, m_previousName);
    m_previousName = name;
    return true;
}
