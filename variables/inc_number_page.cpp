/*
 * Lets the user set up an incrementing number on three pages: where it starts, how it steps, and
 * what limits it. The constructors copy the variable into the controls, and each OnKillActive
 * checks its page and writes straight back into that same variable. The start and limit pages
 * share the helpers at the top, which translate between stored sources and radio buttons through
 * two tables. A serial number counter is the exception to direct writing: the start page only
 * notes its name and number, and CommitCounter puts them into the store after the dialog has been
 * accepted. The editor at the end shows the same pages as a wizard or as a property sheet, and
 * cancelling either one does not undo what a page has already stored.
 */
#include "variables/inc_number_page.h"

#include "model/data_node.h"
#include "model/database_service.h"
#include "model/element_list.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "variables/inc_number.h"
#include "variables/script_page.h"
#include "variables/serial_num_store.h"
#include "variables/variable_database.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <QWizard>

#include <algorithm>
#include <limits>

namespace {

// The field choice needs a link that can serve fields and is no data store.
bool fieldsAvailable()
{
    // This asks whether a link could connect, not whether it is connected now. Code that reads
    // field names tests IsConnected as well.
    return variable_services::databaseLink().CanConnect() && services::database().LinkType() != 1;
}

// Replaces the whole list. A selected name that is not among the fields gives index -1, so nothing
// is selected rather than a wrong field.
void fillFields(QComboBox* list, const QString& selected)
{
    const QStringList names = variable_services::databaseLink().FieldNames();
    list->clear();
    list->addItems(names);
    list->setCurrentIndex(int(names.indexOf(selected)));
}

// The elements whose data source is not fixed, the named one selected;
// false when there is none.
bool fillElements(QComboBox* list, const CElementList& elements, const QString& selected)
{
    // On false the list is left untouched, and the caller decides whether to disable the choice.
    if (!elements.HasVariableData())
        return false;
    const QStringList names = elements.GetDataElementNames();
    list->addItems(names);
    list->setCurrentIndex(CElementList::FindNameEntry(names, selected));
    return true;
}

// An index of -1 means nothing is picked, and yields an empty name.
QString selectedText(const QComboBox* list)
{
    return list->currentIndex() >= 0 ? list->currentText() : QString();
}

// Selecting the whole text lets the next keystroke replace a refused entry.
void focusBox(QLineEdit* box)
{
    box->selectAll();
    box->setFocus();
}

// A box of the page that holds 1 to 2147483647; false after the range
// message otherwise.
bool readCount(QLineEdit* box, qint32& value)
{
    // Parsing in 64 bits lets 2147483648 be read as a number and then refused by the range test.
    // Empty text, or digits too long even for 64 bits, leave ok false and end in the same message.
    bool ok = false;
    const qlonglong n = box->text().trimmed().toLongLong(&ok);
    if (!ok || n < 1 || n > std::numeric_limits<qint32>::max()) {
        platform::ShowMessageText(QObject::tr("Please enter an integer between 1 and %1.")
                                      .arg(std::numeric_limits<qint32>::max()),
                                  platform::MB_ICONWARNING);
        focusBox(box);
        return false;
    }
    // Written only on success, so the caller's value is unchanged after a refusal.
    value = qint32(n);
    return true;
}

// The pattern also accepts an empty box and any number of digits, so readCount still has to check
// the range. A minus sign cannot be typed; the direction comes from the radio buttons. The
// validator is a child of the box and is deleted with it.
QLineEdit* numbersOnly(QLineEdit* box)
{
    box->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box));
    return box;
}

// The sources of the start page's and the limit page's choices, in the order
// of their buttons.
constexpr int kStartSources[] = {CIncNumber::sourceFixed, CIncNumber::sourceKeyboard,
                                 CIncNumber::sourceSerialNumber, CIncNumber::sourceDatabase,
                                 CIncNumber::sourceElement};
// There is no serial number here, so the same source can have a different button index on each
// page: the database field is 3 on the start page and 2 on this one. An index must be looked up in
// its own page's table.
constexpr int kLimitSources[] = {CIncNumber::sourceFixed, CIncNumber::sourceKeyboard,
                                 CIncNumber::sourceDatabase, CIncNumber::sourceElement};
// Ties the button indexes in the page classes to the table order, so that moving one of these
// entries without the other stops the build instead of storing the wrong source.
static_assert(kStartSources[CIncPage1::choiceSerial] == CIncNumber::sourceSerialNumber &&
              kStartSources[CIncPage1::choiceElement] == CIncNumber::sourceElement);
static_assert(kLimitSources[CIncPage3::choiceDatabase] == CIncNumber::sourceDatabase &&
              kLimitSources[CIncPage3::choiceElement] == CIncNumber::sourceElement);

// The boxes of the sources both value pages offer.
struct SourceBoxes
{
    // Callers fill this by position as value, prompt, fields, elements. Each neighbouring pair has
    // the same type, so swapping two of them would still compile.
    QLineEdit* value;
    QLineEdit* prompt;
    QComboBox* fields;
    QComboBox* elements;
};

// Where the start or the limit comes from, as the variable keeps it.
struct SourceValue
{
    // These are references into the variable, so an assignment in takeSource changes it at once.
    // The three strings are also passed by position: name, prompt, value.
    qint32& source;
    QString& name;
    QString& prompt;
    QString& value;
};

// The choice of a stored source, the fixed one for a source the page does
// not offer; a fixed value or a prompt is shown in its box.
template <size_t N>
int showSource(const int (&sources)[N], int source, const QString& prompt, const QString& value,
               const SourceBoxes& boxes)
{
    // Index 0 is the fixed value in both tables, which makes it the fallback. A serial number
    // source handed to the limit page, for example, matches nothing and stays 0.
    int choice = 0;
    for (size_t c = 0; c < N; ++c)
        if (sources[c] == source)
            choice = int(c);
    // Tests the choice rather than the source, so that a source the page does not offer also
    // brings its stored value into the fixed box.
    if (choice == 0)
        boxes.value->setText(value);
    else if (source == CIncNumber::sourceKeyboard)
        boxes.prompt->setText(prompt);
    return choice;
}

// The choice of the checked button, the fixed one when none is.
template <size_t N> int checkedChoice(QRadioButton* const (&buttons)[N])
{
    for (size_t c = 0; c < N; ++c)
        if (buttons[c]->isChecked())
            return int(c);
    return 0;
}

// Focuses the box of a source other than a serial number.
void focusSource(int source, const SourceBoxes& boxes)
{
    switch (source) {
    case CIncNumber::sourceFixed:
        focusBox(boxes.value);
        break;
    case CIncNumber::sourceKeyboard:
        focusBox(boxes.prompt);
        break;
    case CIncNumber::sourceDatabase:
        boxes.fields->setFocus();
        break;
    // Everything not named above counts as an element. A serial number would land here too, so the
    // start page handles it before calling.
    default:
        boxes.elements->setFocus();
        break;
    }
}

// Takes a source other than a serial number from its box; false after
// emptyMessage, with the box focused, for an empty fixed value. A value
// typed at print time is asked for under keyboardName.
bool takeSource(int source, const SourceBoxes& boxes, int emptyMessage, const QString& keyboardName,
                const SourceValue& v)
{
    // Only the members that the chosen source uses are written; the others keep their old
    // contents. Changing from a fixed "100" to the keyboard stores the prompt and the name but
    // leaves "100" as the value.
    switch (source) {
    case CIncNumber::sourceFixed:
        // Checked before anything is assigned, so a refused value leaves the variable's source as
        // it was.
        if (boxes.value->text().isEmpty()) {
            platform::ShowMessage(emptyMessage, platform::MB_ICONWARNING);
            focusBox(boxes.value);
            return false;
        }
        v.source = CIncNumber::sourceFixed;
        v.value = boxes.value->text();
        break;
    case CIncNumber::sourceKeyboard:
        v.source = CIncNumber::sourceKeyboard;
        v.name = keyboardName;
        v.prompt = boxes.prompt->text();
        break;
    case CIncNumber::sourceDatabase:
        v.source = CIncNumber::sourceDatabase;
        v.name = selectedText(boxes.fields);
        break;
    default:
        v.source = CIncNumber::sourceElement;
        v.name = selectedText(boxes.elements);
        break;
    }
    return true;
}

// Fills an empty field list when a connected link can serve fields.
void fillFieldsWhenConnected(QComboBox* list, const QString& selected)
{
    // A list that already has entries is left alone, so returning to the page does not discard the
    // field the user picked.
    if (list->count() == 0 && fieldsAvailable() && variable_services::databaseLink().IsConnected())
        fillFields(list, selected);
}

} // namespace

// ---- CIncPage1 ----------------------------------------------------------------

CIncPage1::CIncPage1(CIncNumber* variable, const VariableContext& label, QWidget* parent)
    : QWizardPage(parent), m_variable(variable), m_label(label)
{
    setTitle(tr("Start Value"));
    // The five buttons exclude one another without a button group because they share this page as
    // parent.
    m_buttons[choiceFixed] = new QRadioButton(tr("&Fixed At"), this);
    m_buttons[choiceKeyboard] = new QRadioButton(tr("From &Keyboard Using Prompt"), this);
    m_buttons[choiceSerial] = new QRadioButton(tr("&Serial Number"), this);
    m_buttons[choiceDatabase] = new QRadioButton(tr("From &Database Field"), this);
    m_buttons[choiceElement] = new QRadioButton(tr("From &Element"), this);
    m_value = new QLineEdit(this);
    m_prompt = new QLineEdit(this);
    m_counter = new QComboBox(this);
    // Editable so that the name of a new counter can be typed. NoInsert keeps Enter from adding
    // that text to the list.
    m_counter->setEditable(true);
    m_counter->setInsertPolicy(QComboBox::NoInsert);
    m_next = new QLineEdit(this);
    m_nextLabel = new QLabel(tr("&Next Number"), this);
    m_nextLabel->setBuddy(m_next);
    m_fields = new QComboBox(this);
    m_elements = new QComboBox(this);

    auto* grid = new QGridLayout;
    grid->addWidget(m_buttons[choiceFixed], 0, 0);
    grid->addWidget(m_value, 0, 1);
    grid->addWidget(m_buttons[choiceKeyboard], 1, 0);
    grid->addWidget(m_prompt, 1, 1);
    grid->addWidget(m_buttons[choiceSerial], 2, 0);
    grid->addWidget(m_counter, 2, 1);
    grid->addWidget(m_nextLabel, 3, 0, Qt::AlignRight);
    grid->addWidget(m_next, 3, 1);
    grid->addWidget(m_buttons[choiceDatabase], 4, 0);
    grid->addWidget(m_fields, 4, 1);
    grid->addWidget(m_buttons[choiceElement], 5, 0);
    grid->addWidget(m_elements, 5, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);

    const CIncNumber& v = *m_variable;
    int choice = showSource(kStartSources, v.StartSource, v.StartPrompt, v.StartValue,
                            {m_value, m_prompt, m_fields, m_elements});
    // Three cases: without a usable link the choice is disabled; with a live connection the fields
    // are listed now; with a link not yet connected the list stays empty until Choose or
    // initializePage fills it.
    if (!fieldsAvailable()) {
        m_buttons[choiceDatabase]->setEnabled(false);
        m_fields->setEnabled(false);
    } else if (variable_services::databaseLink().IsConnected()) {
        fillFields(m_fields, v.StartName);
    }
    // The counters in the order of a sorted list, letter case aside.
    if (theSerialNumStore.FillCombo(m_counter, v.StartName) > 0) {
        // Remembers the entry FillCombo selected, because clear() below drops the selection.
        const QString selected = m_counter->currentText();
        QStringList names = theSerialNumStore.Names();
        // A stable sort keeps names that differ only in letter case in the order the store gave
        // them.
        std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        m_counter->clear();
        m_counter->addItems(names);
        m_counter->setCurrentIndex(int(names.indexOf(selected)));
        // The variable can name a counter the store does not hold. Its name is put into the edit
        // field so that another counter does not silently take its place.
        if (choice == choiceSerial && !v.StartName.isEmpty() && !names.contains(v.StartName))
            m_counter->setEditText(v.StartName);
        // The signals are not connected yet, so the number has to be fetched by hand here.
        ShowCounter(m_counter->currentText());
    } else if (choice == choiceSerial) {
        m_counter->setEditText(v.StartName);
    }
    if (!fillElements(m_elements, m_label.elements, v.StartName)) {
        m_buttons[choiceElement]->setEnabled(false);
        m_elements->setEnabled(false);
    }
    // A stored database or element source may be unavailable now. The page then falls back to
    // fixed with an empty value box, since showSource filled that box only for a fixed choice, and
    // OnKillActive asks for a value.
    if (!m_buttons[choice]->isEnabled())
        choice = choiceFixed;
    m_buttons[choice]->setChecked(true);
    Enable(choice);

    // Uses clicked, which setChecked does not emit, so Choose can check a button without calling
    // itself again.
    for (int c = 0; c < 5; ++c)
        connect(m_buttons[c], &QRadioButton::clicked, this, [this, c] { Choose(c); });
    // Picking the entry already shown does not change the text, so editTextChanged stays silent;
    // activated still reads the number again.
    connect(m_counter, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { ShowCounter(m_counter->itemText(index)); });
    // Runs on each change while a name is typed and overwrites Next Number each time, so the name
    // has to be complete before a number is entered for it.
    connect(m_counter, &QComboBox::editTextChanged, this,
            [this](const QString& text) { ShowCounter(text); });
}

void CIncPage1::ShowCounter(const QString& name)
{
    // Exactly that name, letter case included; none clears the box.
    m_next->setText(theSerialNumStore.Refresh(name));
}

void CIncPage1::FillFields()
{
    fillFields(m_fields, m_variable->StartName);
}

void CIncPage1::initializePage()
{
    fillFieldsWhenConnected(m_fields, m_variable->StartName);
}

// Switches on just the controls of the given choice. The label follows its box, so both look
// disabled together.
void CIncPage1::Enable(int choice)
{
    m_value->setEnabled(choice == choiceFixed);
    m_prompt->setEnabled(choice == choiceKeyboard);
    m_counter->setEnabled(choice == choiceSerial);
    m_nextLabel->setEnabled(choice == choiceSerial);
    m_next->setEnabled(choice == choiceSerial);
    m_fields->setEnabled(choice == choiceDatabase);
    m_elements->setEnabled(choice == choiceElement);
}

int CIncPage1::Chosen() const
{
    return checkedChoice(m_buttons);
}

void CIncPage1::Choose(int choice)
{
    // The click has already checked the database button. If the connection fails, the choice is
    // changed here and the setChecked below moves the mark to the fixed button.
    if (choice == choiceDatabase && !variable_services::databaseLink().IsConnected()) {
        if (!variable_services::databaseLink().RunConnectionWizard(this))
            choice = choiceFixed; // no connection: back to a fixed start
        else
            FillFields();
    }
    m_buttons[choice]->setChecked(true);
    Enable(choice);
    // focusSource knows no serial number, so that choice continues below with the counter box.
    if (choice != choiceSerial) {
        focusSource(kStartSources[choice], {m_value, m_prompt, m_fields, m_elements});
        return;
    }
    m_counter->setFocus();
    if (m_counter->lineEdit())
        m_counter->lineEdit()->selectAll();
}

bool CIncPage1::OnKillActive()
{
    CIncNumber& v = *m_variable;
    // Forgets what an earlier pass noted. Without this, a user who left the page with a serial
    // number, came back and chose a fixed start would still have the counter written on
    // acceptance.
    m_counterName.clear();
    m_counterValue.clear();
    const int choice = Chosen();
    if (choice != choiceSerial) {
        if (!takeSource(kStartSources[choice], {m_value, m_prompt, m_fields, m_elements},
                        msg::kNoStartValue, QStringLiteral("start"),
                        {v.StartSource, v.StartName, v.StartPrompt, v.StartValue}))
            return false;
    } else {
        const QString name = m_counter->currentText();
        // Both parts are required, and the focus goes to the missing one, the name first if both
        // are empty.
        if (name.isEmpty() || m_next->text().isEmpty()) {
            platform::ShowMessage(msg::kBadSerialNumber, platform::MB_ICONWARNING);
            (name.isEmpty() ? static_cast<QWidget*>(m_counter) : m_next)->setFocus();
            return false;
        }
        // Written into the store only when the wizard or sheet is accepted.
        m_counterName = name;
        m_counterValue = m_next->text();
        v.StartSource = CIncNumber::sourceSerialNumber;
        v.StartName = name;
    }
    // The check is given the variable itself, so the new source has to be stored in it beforehand.
    return m_label.nodes.CheckVariableSources(&v);
}

void CIncPage1::CommitCounter() const
{
    // Empty when the start is not a serial number, in which case the store is not touched.
    if (m_counterName.isEmpty())
        return;
    // A new counter, or a Next Number the user changed, is a reset on
    // purpose and written as it stands. A Next Number left as shown was read
    // earlier and may be behind the store by now: it never moves the counter
    // back.
    if (!theSerialNumStore.Contains(m_counterName) ||
        theSerialNumStore.Value(m_counterName) != m_counterValue) {
        // If the box showed 41 and the user typed 10, the lower number is written without asking
        // which one is further on.
        theSerialNumStore.SetAt(m_counterName, m_counterValue);
        return;
    }
    // Taken after the dialog closed, so the comparison uses the direction and style just stored by
    // the increment page, not the old ones. The lambda holds its own copy and does not depend on
    // this local.
    const CIncNumber order(*m_variable);
    theSerialNumStore.Offer(m_counterName, m_counterValue,
                            [order](const QString& value, const QString& than) {
                                return order.IsFurtherOn(value, than);
                            });
}

// ---- CIncPage2 ----------------------------------------------------------------

CIncPage2::CIncPage2(CIncNumber* variable, QWidget* parent)
    : QWizardPage(parent), m_variable(variable)
{
    setTitle(tr("Increment"));
    m_increment = new QRadioButton(tr("&Increment"), this);
    m_decrement = new QRadioButton(tr("&Decrement"), this);
    // Two groups are needed because all five radio buttons share one parent; without them,
    // choosing a unit would clear the direction.
    auto* direction = new QButtonGroup(this);
    direction->addButton(m_increment);
    direction->addButton(m_decrement);
    m_by = numbersOnly(new QLineEdit(this));
    auto* byLabel = new QLabel(tr("&By"), this);
    byLabel->setBuddy(m_by);
    m_every = numbersOnly(new QLineEdit(this));
    // The unit values double as array indexes, here and in the loop in OnKillActive, so they must
    // stay consecutive and match the size of the array.
    m_units[CIncNumber::unitLabel] = new QRadioButton(tr("&Labels"), this);
    m_units[CIncNumber::unitPage] = new QRadioButton(tr("&Page"), this);
    m_units[CIncNumber::unitRow] = new QRadioButton(tr("&Row"), this);
    auto* units = new QButtonGroup(this);
    for (QRadioButton* b : m_units)
        units->addButton(b);
    m_style = new QComboBox(this);
    // Rows are added in the order of the style values, and the row index is later used as the
    // style itself. That holds only while the decimal style is 0 and the values have no gaps.
    for (int s = CIncNumber::styleDecimal; s <= CIncNumber::styleCustom; ++s)
        m_style->addItem(CIncNumber::StyleName(s));
    auto* styleLabel = new QLabel(tr("&Style"), this);
    styleLabel->setBuddy(m_style);
    m_sequence = new QLineEdit(this);
    m_sequenceLabel = new QLabel(tr("Se&quence"), this);
    m_sequenceLabel->setBuddy(m_sequence);

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(m_increment);
    row->addWidget(m_decrement);
    row->addWidget(byLabel);
    row->addWidget(m_by);
    row->addStretch(1);
    layout->addLayout(row);
    auto* every = new QHBoxLayout;
    every->addWidget(new QLabel(tr("Every"), this));
    every->addWidget(m_every);
    for (QRadioButton* b : m_units)
        every->addWidget(b);
    every->addStretch(1);
    layout->addLayout(every);
    auto* grid = new QGridLayout;
    grid->addWidget(styleLabel, 0, 0);
    grid->addWidget(m_style, 0, 1);
    grid->addWidget(m_sequenceLabel, 1, 0);
    grid->addWidget(m_sequence, 1, 1);
    layout->addLayout(grid);
    layout->addStretch(1);

    const CIncNumber& v = *m_variable;
    // The sign of the amount is the direction: -5 appears as 5 with Decrement checked. Widening to
    // 64 bits before negating avoids an overflow for the smallest 32-bit value.
    m_by->setText(QString::number(v.Amount < 0 ? -qint64(v.Amount) : qint64(v.Amount)));
    (v.Amount < 0 ? m_decrement : m_increment)->setChecked(true);
    const int unit = v.UnitType >= CIncNumber::unitLabel && v.UnitType <= CIncNumber::unitRow
                         ? v.UnitType
                         : CIncNumber::unitLabel;
    m_units[unit]->setChecked(true);
    m_every->setText(QString::number(v.Frequency));
    // A style outside the known range selects nothing, and OnKillActive then leaves the stored
    // style as it is.
    m_style->setCurrentIndex(v.StyleType >= CIncNumber::styleDecimal &&
                                     v.StyleType <= CIncNumber::styleCustom
                                 ? v.StyleType
                                 : -1);
    m_sequence->setText(v.Sequence);
    // Null asks for no focus change, since the page is still being built.
    UpdateControls(nullptr);

    connect(m_units[CIncNumber::unitLabel], &QRadioButton::clicked, this,
            [this] { UpdateControls(m_every); });
    for (int u : {int(CIncNumber::unitPage), int(CIncNumber::unitRow)})
        connect(m_units[u], &QRadioButton::clicked, this, [this] { UpdateControls(nullptr); });
    connect(m_style, qOverload<int>(&QComboBox::activated), this,
            [this] { UpdateControls(m_sequence); });
}

// The argument is a request: a box gets the focus only if the current unit or style uses it.
// Picking a style other than custom therefore leaves the focus where it is.
void CIncPage2::UpdateControls(QWidget* focus)
{
    const bool labels = m_units[CIncNumber::unitLabel]->isChecked();
    m_every->setEnabled(labels);
    const bool custom = m_style->currentIndex() == CIncNumber::styleCustom;
    m_sequence->setEnabled(custom);
    m_sequenceLabel->setEnabled(custom);
    if (focus == m_every && labels)
        focusBox(m_every);
    else if (focus == m_sequence && custom)
        m_sequence->setFocus();
}

bool CIncPage2::OnKillActive()
{
    CIncNumber& v = *m_variable;
    // Both counts are read into locals first, so a refused number leaves the variable unchanged.
    qint32 by = 0;
    if (!readCount(m_by, by))
        return false;
    int unit = CIncNumber::unitLabel;
    for (int u = CIncNumber::unitLabel; u <= CIncNumber::unitRow; ++u)
        if (m_units[u]->isChecked())
            unit = u;
    // Every is read only with Labels: for a page or a row the stored
    // frequency stays until the next print run replaces it.
    qint32 every = v.Frequency;
    if (unit == CIncNumber::unitLabel && !readCount(m_every, every))
        return false;
    v.UnitType = unit;
    v.Frequency = every;
    // Since by lies between 1 and 2147483647, its negative always fits. A step of 5 with Decrement
    // is stored as -5.
    v.Amount = m_decrement->isChecked() ? -by : by;
    if (m_style->currentIndex() >= 0)
        v.StyleType = m_style->currentIndex();
    // The sequence is required and replaced only for the custom style; with another style the
    // stored one is kept.
    if (v.StyleType == CIncNumber::styleCustom) {
        if (m_sequence->text().isEmpty()) {
            platform::ShowMessage(msg::kNoSequence, platform::MB_ICONWARNING);
            m_sequence->setFocus();
            return false;
        }
        v.Sequence = m_sequence->text();
    }
    return true;
}

// ---- CIncPage3 ----------------------------------------------------------------

CIncPage3::CIncPage3(CIncNumber* variable, const VariableContext& label, QWidget* parent)
    : QWizardPage(parent), m_variable(variable), m_label(label)
{
    setTitle(tr("Limit Value"));
    m_action = new QComboBox(this);
    // The row index serves as the action value, so the actions have to start at 0 and follow one
    // another without gaps.
    for (int a = CIncNumber::limitNone; a <= CIncNumber::limitRestart; ++a)
        m_action->addItem(CIncNumber::LimitActionName(a));
    auto* actionLabel = new QLabel(tr("Limit &Action"), this);
    actionLabel->setBuddy(m_action);
    auto* group = new QGroupBox(tr("Limit Value"), this);
    m_buttons[choiceFixed] = new QRadioButton(tr("&Fixed At"), group);
    m_buttons[choiceKeyboard] = new QRadioButton(tr("From &Keyboard Using Prompt"), group);
    m_buttons[choiceDatabase] = new QRadioButton(tr("From &Database Field"), group);
    m_buttons[choiceElement] = new QRadioButton(tr("From &Element"), group);
    m_value = new QLineEdit(group);
    m_prompt = new QLineEdit(group);
    m_fields = new QComboBox(group);
    m_elements = new QComboBox(group);
    auto* grid = new QGridLayout(group);
    // This order must match the button indexes, because each row pairs a button with the control
    // of the same index.
    QWidget* controls[4] = {m_value, m_prompt, m_fields, m_elements};
    for (int c = 0; c < 4; ++c) {
        grid->addWidget(m_buttons[c], c, 0);
        grid->addWidget(controls[c], c, 1);
    }
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(actionLabel);
    row->addWidget(m_action, 1);
    layout->addLayout(row);
    layout->addWidget(group);
    layout->addStretch(1);

    const CIncNumber& v = *m_variable;
    m_action->setCurrentIndex(
        v.Action >= CIncNumber::limitNone && v.Action <= CIncNumber::limitRestart ? v.Action : 0);
    int choice = showSource(kLimitSources, v.LimitSource, v.LimitPrompt, v.LimitValue,
                            {m_value, m_prompt, m_fields, m_elements});
    fillFieldsWhenConnected(m_fields, v.LimitName);
    // The result can be ignored here, as UpdateControls asks for itself whether there are elements
    // to offer.
    fillElements(m_elements, m_label.elements, v.LimitName);
    if ((choice == choiceDatabase && !fieldsAvailable()) ||
        (choice == choiceElement && !m_label.elements.HasVariableData()))
        choice = choiceFixed;
    // Holds the last choice that took effect, so that Choose can return to it when a connection is
    // not made.
    m_choice = choice;
    m_buttons[choice]->setChecked(true);
    UpdateControls(false);
    setFinalPage(true);

    for (int c = 0; c < 4; ++c)
        connect(m_buttons[c], &QRadioButton::clicked, this, [this, c] { Choose(c); });
    connect(m_action, qOverload<int>(&QComboBox::activated), this,
            [this] { UpdateControls(true); });
}

void CIncPage3::FillFields()
{
    fillFields(m_fields, m_variable->LimitName);
}

// Catches a connection made after this page was built: if the user connects on the wizard's start
// page, the limit's field list is filled when Next leads here.
void CIncPage3::initializePage()
{
    fillFieldsWhenConnected(m_fields, m_variable->LimitName);
}

int CIncPage3::Chosen() const
{
    return checkedChoice(m_buttons);
}

void CIncPage3::UpdateControls(bool focus)
{
    // With no action selected the index is -1, which counts as no limit.
    const bool limit = m_action->currentIndex() > CIncNumber::limitNone;
    m_buttons[choiceFixed]->setEnabled(limit);
    m_buttons[choiceKeyboard]->setEnabled(limit);
    m_buttons[choiceDatabase]->setEnabled(limit && fieldsAvailable());
    m_buttons[choiceElement]->setEnabled(limit && m_label.elements.HasVariableData());
    // A disabled button keeps its check mark, so switching the action to none and back brings the
    // earlier choice back.
    const int choice = Chosen();
    m_value->setEnabled(limit && choice == choiceFixed);
    m_prompt->setEnabled(limit && choice == choiceKeyboard);
    m_fields->setEnabled(limit && choice == choiceDatabase);
    m_elements->setEnabled(limit && choice == choiceElement);
    if (limit && focus)
        focusSource(kLimitSources[choice], {m_value, m_prompt, m_fields, m_elements});
}

void CIncPage3::Choose(int choice)
{
    if (choice == choiceDatabase && !variable_services::databaseLink().IsConnected()) {
        if (!variable_services::databaseLink().RunConnectionWizard(this)) {
            // No connection: the page stays as it was.
            m_buttons[m_choice]->setChecked(true);
            UpdateControls(false);
            return;
        }
        FillFields();
    }
    m_choice = choice;
    m_buttons[choice]->setChecked(true);
    UpdateControls(true);
}

bool CIncPage3::OnKillActive()
{
    CIncNumber& v = *m_variable;
    // Turns an index of -1, no selection, into the first action.
    v.Action = std::max(0, m_action->currentIndex());
    // Without a limit, what remains of an earlier source is cleared and a fixed 999 is stored. The
    // source check is skipped, as a fixed value refers to nothing else.
    if (v.Action == CIncNumber::limitNone) {
        v.LimitSource = CIncNumber::sourceFixed;
        v.LimitName.clear();
        v.LimitPrompt.clear();
        v.LimitValue = QStringLiteral("999");
        return true;
    }
    if (!takeSource(kLimitSources[Chosen()], {m_value, m_prompt, m_fields, m_elements},
                    msg::kNoLimitValue, QStringLiteral("limit"),
                    {v.LimitSource, v.LimitName, v.LimitPrompt, v.LimitValue}))
        return false;
    return m_label.nodes.CheckVariableSources(&v);
}

// ---- the editor -------------------------------------------------------------

namespace {

// Keeps no state of its own, so one object can serve each edit. Both methods return true only
// after acceptance and change the caller's variable directly, so a caller that wants to drop a
// cancelled edit needs its own copy.
class IncNumberPages : public IncNumberEditor
{
public:
    bool RunWizard(CIncNumber& variable, QWidget* parent, const VariableContext& label) override
    {
        // The wizard takes ownership of the pages added to it and deletes them when it goes out of
        // scope, so start is valid only until this method returns.
        QWizard sheet(parent);
        sheet.setWindowTitle(QString());
        auto* start = new CIncPage1(&variable, label);
        sheet.addPage(start);
        sheet.addPage(new CIncPage2(&variable));
        sheet.addPage(new CIncPage3(&variable, label));
        if (sheet.exec() != QDialog::Accepted)
            return false;
        // Has to come after exec, when the pages have stored their settings, and before the sheet
        // is destroyed along with the page.
        start->CommitCounter();
        return true;
    }
    bool EditProperties(CIncNumber& variable, QWidget* parent,
                        const VariableContext& label) override
    {
        CScriptSheet sheet(platform::StringTable::text(msg::kIncNumberCaption), parent);
        auto* start = new CIncPage1(&variable, label);
        sheet.AddPage(start, CIncPage1::tr("Start Value"));
        sheet.AddPage(new CIncPage2(&variable), CIncPage2::tr("Increment"));
        sheet.AddPage(new CIncPage3(&variable, label), CIncPage3::tr("Limit Value"));
        if (sheet.exec() != QDialog::Accepted)
            return false;
        start->CommitCounter();
        return true;
    }
};

} // namespace

void InstallIncNumberPages()
{
    // Static because only its address is handed over: the object must outlive this call. Calling
    // the function again passes the same object.
    static IncNumberPages pages;
    RegisterIncNumberClass();
    variable_services::setIncNumberEditor(&pages);
}
