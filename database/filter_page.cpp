/*
 * Edits an SQL filter statement through field, operator and value controls, runs it on the link
 * and keeps named statements in a filter list. m_statement is the working text, and the statement
 * box mirrors it through showStatement. Buttons and field clicks add to it by way of
 * InsertIntoStatement, typing replaces it, and only OnApply sends it to the link. m_updating marks
 * changes made by the code itself, so that widget signals are not taken for user input. The second
 * class is a plain tabbed dialog that holds such pages.
 */
#include "filter_page.h"

#include "database/database_link.h"
#include "database/filter_statement.h"
#include "database/statement_list.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The index at which name belongs in a combo sorted ignoring case.
int sortedIndex(const QComboBox* combo, const QString& name)
{
    int i = 0;
    // The combo must already be sorted this way. With "Alpha" and "gamma" present, "Beta" stops at
    // index 1.
    while (i < combo->count() && combo->itemText(i).compare(name, Qt::CaseInsensitive) < 0)
        ++i;
    return i;
}

// The combo's entry equal to name ignoring case; -1 when none.
int findIgnoringCase(const QComboBox* combo, const QString& name)
{
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Push buttons in a dialog are auto-default, so without this Enter could click one of them.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Each row holds the caption, the text inserted and whether the value box takes the focus
// afterwards, which is set where a value usually comes next. "In" also inserts its opening
// parenthesis; the closing one has its own button. The order of rows is the order on the page.
const CFilterPage2::Operator CFilterPage2::kOperators[23] = {
    {"Like", "Like", true},
    {"And", "And", false},
    {"Not", "Not", false},
    {"Or", "Or", false},
    {"Between", "Between", true},
    {"In", "In (", true},
    {"Is", "Is", true},
    {"=", "=", true},
    {"<>", "<>", true},
    {"*", "*", false},
    {"?", "?", false},
    {"<", "<", true},
    {">", ">", true},
    {"<=", "<=", true},
    {">=", ">=", true},
    {"(", "(", false},
    {")", ")", false},
    {"[", "[", false},
    {"]", "]", false},
    {"#", "#", false},
    {"!", "!", false},
    {",", ",", false},
    {"-", "-", false},
};

CFilterPage2::CFilterPage2(CDatabaseLink& link, CFilterList& filters, QWidget* parent)
    : QWidget(parent), m_link(link), m_filters(filters)
{
    auto* layout = new QGridLayout(this);

    layout->addWidget(new QLabel(tr("Fields"), this), 0, 0);
    m_fields = new QListWidget(this);
    m_fields->setObjectName(QStringLiteral("fields"));
    layout->addWidget(m_fields, 1, 0, 3, 1);

    auto* operators = new QGridLayout;
    int i = 0;
    for (const Operator& op : kOperators) {
        auto* b = button(QString::fromLatin1(op.caption), "operator", this);
        const QString text = QString::fromLatin1(op.text);
        const bool focus = op.focusValue;
        // Text and focus are captured by value because the lambda runs long after this loop pass
        // has ended.
        connect(b, &QPushButton::clicked, this, [this, text, focus] {
            InsertIntoStatement(text);
            if (focus)
                m_value->setFocus();
        });
        // Six buttons to a row: the last one, index 22, lands in row 3, column 4, both counted
        // from 0.
        operators->addWidget(b, i / 6, i % 6);
        ++i;
    }
    layout->addLayout(operators, 1, 1);

    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(new QLabel(tr("Value"), this));
    m_value = new QPlainTextEdit(this);
    m_value->setObjectName(QStringLiteral("value"));
    m_value->setMaximumHeight(m_value->fontMetrics().lineSpacing() * 3);
    valueRow->addWidget(m_value, 1);
    m_addValue = button(tr("Add"), "addValue", this);
    valueRow->addWidget(m_addValue);
    layout->addLayout(valueRow, 2, 1);

    layout->addWidget(new QLabel(tr("SQL Statement"), this), 4, 0, 1, 2);
    m_statementBox = new QPlainTextEdit(this);
    m_statementBox->setObjectName(QStringLiteral("statement"));
    layout->addWidget(m_statementBox, 5, 0, 1, 2);
    auto* actions = new QHBoxLayout;
    m_clear = button(tr("Clear"), "clear", this);
    m_apply = button(tr("Apply"), "apply", this);
    actions->addStretch(1);
    actions->addWidget(m_clear);
    actions->addWidget(m_apply);
    layout->addLayout(actions, 6, 0, 1, 2);

    auto* group = new QGroupBox(tr("Filter List"), this);
    auto* groupRow = new QHBoxLayout(group);
    m_filterName = new QComboBox(group);
    m_filterName->setObjectName(QStringLiteral("filterName"));
    m_filterName->setEditable(true);
    // Enter in the name box must not add an entry by itself; names enter the list through
    // OnAddFilter, which also stores the statement.
    m_filterName->setInsertPolicy(QComboBox::NoInsert);
    groupRow->addWidget(m_filterName, 1);
    m_addFilter = button(tr("Add"), "addFilter", group);
    m_removeFilter = button(tr("Remove"), "removeFilter", group);
    groupRow->addWidget(m_addFilter);
    groupRow->addWidget(m_removeFilter);
    layout->addWidget(group, 7, 0, 1, 2);

    connect(m_fields, &QListWidget::currentRowChanged, this, [this] { OnSelChangeField(); });
    connect(m_addValue, &QPushButton::clicked, this, [this] { OnAddValue(); });
    connect(m_value, &QPlainTextEdit::textChanged, this, [this] { OnChangeValue(); });
    connect(m_statementBox, &QPlainTextEdit::textChanged, this, [this] { OnChangeStatement(); });
    connect(m_apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(m_clear, &QPushButton::clicked, this, [this] { OnClear(); });
    // activated fires only for a choice by the user, so the setCurrentIndex calls in this class do
    // not load a stored statement.
    connect(m_filterName, qOverload<int>(&QComboBox::activated), this,
            [this] { OnSelChangeFilterName(); });
    // editTextChanged also fires when the code changes the text, hence the test of the flag.
    connect(m_filterName, &QComboBox::editTextChanged, this, [this] {
        if (!m_updating)
            OnEditChangeFilterName();
    });
    connect(m_addFilter, &QPushButton::clicked, this, [this] { OnAddFilter(); });
    connect(m_removeFilter, &QPushButton::clicked, this, [this] { OnRemoveFilter(); });

    // Needs all widgets to exist, so it comes last.
    OnInitDialog();
}

QPushButton* CFilterPage2::OperatorButton(const QString& caption) const
{
    // All operator buttons share one object name and are told apart by caption. An unknown caption
    // gives null.
    const auto buttons = findChildren<QPushButton*>(QStringLiteral("operator"));
    for (QPushButton* b : buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

void CFilterPage2::OnInitDialog()
{
    // Filling the list can move its current row, which OnSelChangeField would otherwise take as a
    // click and insert a field name.
    m_updating = true;
    m_link.FillFieldNameList(m_fields);
    m_fields->setCurrentRow(-1);
    m_filters.FillCombo(m_filterName);
    m_filterName->setCurrentIndex(-1);
    m_updating = false;
    m_apply->setEnabled(false);
    m_addValue->setEnabled(false);
    setFilterButtons(false, false);
    m_clear->setEnabled(true);
}

void CFilterPage2::OnSetActive()
{
    // Reloads the working text from the link on each activation, so edits that were not applied
    // are replaced.
    m_statement = m_link.GetStatement(true);
    showStatement();
    // The record set's statement carries no sort: the default's is left off.
    QString source, sort;
    m_link.SplitStatement(m_link.GetDefaultStatement(), source, sort);
    // Clear has nothing to do when the statement already equals the default without its sort.
    m_clear->setEnabled(m_statement.compare(source, Qt::CaseInsensitive) != 0);
    const int selected = m_filterName->currentIndex();
    if (selected >= 0) {
        QString stored;
        // A name stays selected only while its stored text is exactly the current statement;
        // otherwise the combo would name a filter that is not in force.
        if (!m_filters.Lookup(m_filterName->itemText(selected), &stored) || stored != m_statement) {
            clearFilterSelection();
            setFilterButtons(false, false);
        }
    }
}

void CFilterPage2::showEvent(QShowEvent* event)
{
    // OnSetActive runs each time the page is shown, including a return to its tab.
    QWidget::showEvent(event);
    OnSetActive();
}

void CFilterPage2::showStatement()
{
    // setPlainText emits textChanged; without the flag OnChangeStatement would treat it as typing
    // and enable Apply and Clear.
    m_updating = true;
    m_statementBox->setPlainText(m_statement);
    m_updating = false;
}

void CFilterPage2::setFilterButtons(bool add, bool remove)
{
    m_addFilter->setEnabled(add);
    m_removeFilter->setEnabled(remove);
}

void CFilterPage2::clearFilterSelection()
{
    // The flag is a plain bool, not a counter, and is false on return. Callers must finish their
    // own guarded steps before calling this.
    m_updating = true;
    m_filterName->setCurrentIndex(-1);
    // Typed text can be present while the index is already -1. Setting the index then changes
    // nothing, so the text is cleared separately.
    m_filterName->setEditText(QString());
    m_updating = false;
}

void CFilterPage2::InsertIntoStatement(const QString& text)
{
    // The leading "::" picks the free function; without it the member of the same name would hide
    // it.
    m_statement = ::InsertIntoStatement(m_statement, text, m_link.SqlFormat);
    showStatement();
    m_apply->setEnabled(true);
    m_clear->setEnabled(true);
    // The extended statement is no longer the stored one, so no filter name may stay selected.
    clearFilterSelection();
    setFilterButtons(false, false);
}

void CFilterPage2::OnSelChangeField()
{
    if (m_updating)
        return;
    QListWidgetItem* item = m_fields->currentItem();
    if (!item)
        return;
    const QString name = item->text();
    // Remembered for OnAddValue, which quotes the next value according to the field inserted last.
    m_lastFieldType = m_link.GetFieldType(name);
    InsertIntoStatement(m_link.QuoteName(name));
}

void CFilterPage2::OnAddValue()
{
    const QString value = m_value->toPlainText();
    if (value.isEmpty())
        return;
    const QString literal = QuoteFilterValue(value, m_lastFieldType, m_link.SqlFormat);
    // An empty literal means that the value does not fit the field type. The text stays in the box
    // for correction.
    if (literal.isEmpty()) {
        platform::ShowMessageText(tr("\"%1\" is no number.").arg(value),
                                  platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    InsertIntoStatement(literal);
    m_updating = true;
    m_value->clear();
    m_updating = false;
    // The guarded clear above bypasses OnChangeValue, so the button is switched off here.
    m_addValue->setEnabled(false);
}

void CFilterPage2::OnChangeValue()
{
    if (m_updating)
        return;
    QString text = m_value->toPlainText();
    // Enter in the box adds the value in place of a line break.
    if (text.endsWith(QLatin1Char('\n'))) {
        text.chop(1);
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        // Tells whether the box held text before this change. Pasting "5\n" into an empty box
        // therefore only enables the button and adds nothing.
        const bool canAdd = m_addValue->isEnabled();
        m_updating = true;
        m_value->setPlainText(text);
        // setPlainText puts the cursor at the start, so it is moved back behind the text.
        m_value->moveCursor(QTextCursor::End);
        m_updating = false;
        if (canAdd)
            OnAddValue();
        else
            m_addValue->setEnabled(!text.isEmpty());
        return;
    }
    m_addValue->setEnabled(!text.isEmpty());
}

void CFilterPage2::OnChangeStatement()
{
    if (m_updating)
        return;
    m_statement = m_statementBox->toPlainText();
    m_apply->setEnabled(true);
    m_clear->setEnabled(true);
}

void CFilterPage2::OnApply()
{
    const int records = m_link.Requery(m_statement);
    // The text has now been run; any later change of the statement enables the button again.
    m_apply->setEnabled(false);
    // A statement that ran and matched nothing leaves an empty record set;
    // a failure was reported by the link.
    if (records == 0 && m_link.HasRecordset())
        platform::ShowMessage(msg::kNoRecordsFromFilter, platform::MB_ICONINFORMATION);
}

void CFilterPage2::OnClear()
{
    m_statement = m_link.GetDefaultStatement();
    showStatement();
    // Clearing only restores the text. The records change when Apply runs it.
    m_apply->setEnabled(true);
    m_clear->setEnabled(false);
    clearFilterSelection();
    setFilterButtons(false, false);
}

void CFilterPage2::OnSelChangeFilterName()
{
    const int selected = m_filterName->currentIndex();
    if (selected < 0)
        return;
    QString stored;
    m_filters.Lookup(m_filterName->itemText(selected), &stored);
    m_statement = stored;
    showStatement();
    m_apply->setEnabled(true);
    m_clear->setEnabled(true);
    // The chosen name is already in the list, so it can be removed but not added.
    setFilterButtons(false, true);
}

void CFilterPage2::OnEditChangeFilterName()
{
    const QString name = m_filterName->currentText();
    if (name.isEmpty())
        setFilterButtons(false, false);
    else if (findIgnoringCase(m_filterName, name) < 0)
        setFilterButtons(true, false);
    else
        setFilterButtons(false, true);
}

void CFilterPage2::OnAddFilter()
{
    const QString name = m_filterName->currentText();
    // Repeats the test behind the button state, so a call made any other way cannot overwrite a
    // stored filter.
    if (name.isEmpty() || findIgnoringCase(m_filterName, name) >= 0)
        return;
    // Stores the working text as it stands, whether or not it has been applied.
    m_filters.SetAt(name, m_statement);
    m_updating = true;
    const int at = sortedIndex(m_filterName, name);
    m_filterName->insertItem(at, name);
    // Selecting the new entry lets OnSetActive compare it with the link's statement later.
    m_filterName->setCurrentIndex(at);
    m_updating = false;
    setFilterButtons(false, true);
}

void CFilterPage2::OnRemoveFilter()
{
    // Searches by the text shown, because a name typed in other letter case need not be the
    // current item.
    const int index = findIgnoringCase(m_filterName, m_filterName->currentText());
    if (index < 0)
        return;
    // Uses the list's own spelling as the key, and must precede removeItem, after which the index
    // means another entry.
    m_filters.RemoveKey(m_filterName->itemText(index));
    m_updating = true;
    m_filterName->removeItem(index);
    m_updating = false;
    // Removing the current item can make a neighbour current, so the selection is cleared
    // afterwards.
    clearFilterSelection();
    m_removeFilter->setEnabled(false);
}

CAdvancedFilterSheet::CAdvancedFilterSheet(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(platform::StringTable::text(msg::kAdvancedFilterTitle));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // A Close button has the reject role, so the box emits rejected and never accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CAdvancedFilterSheet::AddPage(QWidget* page, const QString& title)
{
    // The tab widget takes over ownership of the page.
    m_tabs->addTab(page, title);
}
