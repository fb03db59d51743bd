/*
 * Builds the modal window in which allergens and their exceptions are edited: two halves with the
 * same flow, each with a line edit, a sorted list box, an Add and a Remove button. Typing looks
 * the text up among the rows, and the outcome decides between enabling Add and selecting the row;
 * selecting a row carries its text back to the edit. Changes go to m_list first, and the rows
 * follow once it has accepted them. The helpers that alter rows block the list box's signals, so
 * their callers run the selection slot by hand afterwards to bring edit and buttons into line.
 */
#include "text/manage_allergen_dlg.h"

#include "text/allergen_list.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The id becomes the object name, so a control can be looked up by its number with findChild.
// Extended selection lets one press of Remove take several rows.
QListWidget* listBox(QWidget* parent, int id)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::number(id));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSortingEnabled(true);
    return list;
}

QPushButton* button(QWidget* parent, const QString& text, int id)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::number(id));
    // In a dialog, push buttons are auto-default unless told otherwise, and Enter in a line edit
    // would then press one of them.
    b->setAutoDefault(false);
    return b;
}

QLineEdit* edit(QWidget* parent, int id)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::number(id));
    return e;
}

} // namespace

// Without a list the dialog edits the global theAllergenList. It keeps just the pointer, so a list
// passed in must outlive the dialog.
ManageAllergenDlg::ManageAllergenDlg(QWidget* parent, CAllergenList* list)
    : QDialog(parent), m_list(list ? list : &theAllergenList)
{
    setObjectName(QStringLiteral("ManageAllergenDlg"));
    setWindowTitle(tr("Manage Allergens & Exceptions"));
    setModal(true);

    auto* intro = new QLabel(
        tr("Words in the allergen list are printed in bold by the \"Bold Allergens\" case "
           "coercion. An exception is a word that contains an allergen but names none, such "
           "as \"buckwheat\"."),
        this);
    intro->setWordWrap(true);
    auto* wildcards = new QLabel(
        tr("Use '*' to match the start or the end of a word: \"wheat*\" matches every word "
           "beginning with \"wheat\", \"*nut\" every word ending with \"nut\". An allergen "
           "of several words, such as \"tree nut\", is matched as it stands."),
        this);
    wildcards->setWordWrap(true);

    m_allergenEdit = edit(this, 1534);
    m_addAllergen = button(this, tr("Add"), 1530);
    m_removeAllergen = button(this, tr("Remove Allergen(s)"), 1532);
    m_allergens = listBox(this, 1529);
    m_exceptionEdit = edit(this, 1550);
    m_addException = button(this, tr("Add"), 1551);
    m_removeException = button(this, tr("Remove Exception(s)"), 1552);
    m_exceptions = listBox(this, 1553);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("1555"));
    m_removeAllergen->setEnabled(false);
    m_removeException->setEnabled(false);

    // Kept by the dialog and never shown.
    auto* ok = button(this, tr("OK"), 1);
    m_update = button(this, tr("Update"), 1531);
    m_removeAll = button(this, tr("Remove All Allergens"), 1533);
    ok->hide();
    m_update->hide();
    m_removeAll->hide();

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Allergens:"), this), 0, 0);
    grid->addWidget(m_allergenEdit, 1, 0);
    grid->addWidget(m_addAllergen, 1, 1);
    grid->addWidget(m_allergens, 2, 0);
    grid->addWidget(m_removeAllergen, 2, 1, Qt::AlignTop);
    grid->addWidget(new QLabel(tr("Exceptions:"), this), 0, 2);
    grid->addWidget(m_exceptionEdit, 1, 2);
    grid->addWidget(m_addException, 1, 3);
    grid->addWidget(m_exceptions, 2, 2);
    grid->addWidget(m_removeException, 2, 3, Qt::AlignTop);
    grid->addWidget(m_message, 3, 2, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(wildcards);
    layout->addLayout(grid);

    // textEdited fires for the user's typing but not for setText() or clear(), so the slots below
    // can write to the edit without starting the search again.
    connect(m_allergenEdit, &QLineEdit::textEdited, this, &ManageAllergenDlg::OnAllergenEdited);
    connect(m_allergens, &QListWidget::itemSelectionChanged, this,
            &ManageAllergenDlg::OnAllergenSelection);
    connect(m_addAllergen, &QPushButton::clicked, this, &ManageAllergenDlg::OnAddAllergen);
    connect(m_removeAllergen, &QPushButton::clicked, this, &ManageAllergenDlg::OnRemoveAllergens);
    connect(m_exceptionEdit, &QLineEdit::textEdited, this, &ManageAllergenDlg::OnExceptionEdited);
    connect(m_exceptions, &QListWidget::itemSelectionChanged, this,
            &ManageAllergenDlg::OnExceptionSelection);
    connect(m_addException, &QPushButton::clicked, this, &ManageAllergenDlg::OnAddException);
    connect(m_removeException, &QPushButton::clicked, this, &ManageAllergenDlg::OnRemoveExceptions);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_update, &QPushButton::clicked, this, &ManageAllergenDlg::OnUpdate);
    connect(m_removeAll, &QPushButton::clicked, this, &ManageAllergenDlg::OnRemoveAll);

    // Comes last because fill() runs both selection slots, which use the edits and buttons created
    // above.
    fill();
}

// Reloads both list boxes from m_list, dropping any selection. Signals are blocked while the rows
// change; the two slots called at the end then see an empty selection and disable the Remove
// buttons.
void ManageAllergenDlg::fill()
{
    QStringList rows;
    {
        const QSignalBlocker block(m_allergens);
        m_list->FillAllergenList(rows);
        m_allergens->clear();
        m_allergens->addItems(rows);
    }
    {
        const QSignalBlocker block(m_exceptions);
        m_list->FillExceptionList(rows);
        m_exceptions->clear();
        m_exceptions->addItems(rows);
    }
    OnAllergenSelection();
    OnExceptionSelection();
}

bool ManageAllergenDlg::selectTyped(QListWidget* list, const QString& text)
{
    const QSignalBlocker block(list);
    // MatchFixedString ignores case unless told otherwise, so typing "wheat" finds the row
    // "WHEAT".
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchFixedString);
    if (!found.isEmpty()) {
        if (QListWidgetItem* caret = list->currentItem())
            caret->setSelected(false);
        found.first()->setSelected(true);
        // NoUpdate moves the current row and leaves the selection as set above. The next search
        // relies on this: it deselects the old match through currentItem().
        list->setCurrentItem(found.first(), QItemSelectionModel::NoUpdate);
        list->scrollToItem(found.first(), QAbstractItemView::PositionAtTop);
        return true;
    }
    // The typed text no longer matches the one selected row. Were it left selected,
    // selectionRule() would disable the Add button that the edit slot has just enabled.
    if (list->selectedItems().size() == 1)
        if (QListWidgetItem* caret = list->currentItem())
            caret->setSelected(false);
    return false;
}

// Brings edit and buttons into line with the number of selected rows. With none selected, Add and
// Update keep their state, since the edit slot has already decided about Add. Pass a null update
// for a list without such a button.
void ManageAllergenDlg::selectionRule(QListWidget* list, QLineEdit* edit, QPushButton* add,
                                      QPushButton* remove, QPushButton* update)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (selected.size() == 1) {
        // While the user types in the edit, its text stays as typed; otherwise a match would
        // replace "wheat" with the row's "WHEAT" under the cursor.
        if (!edit->hasFocus())
            edit->setText(selected.first()->text());
        add->setEnabled(false);
        if (update)
            update->setEnabled(true);
    } else if (selected.size() > 1) {
        edit->clear();
        if (update)
            update->setEnabled(false);
    }
    remove->setEnabled(!selected.isEmpty());
}

// The list box takes ownership of the item and, being sorted, puts it in its alphabetical place,
// hence the scroll to it.
void ManageAllergenDlg::addRow(QListWidget* list, const QString& text)
{
    const QSignalBlocker block(list);
    auto* item = new QListWidgetItem(text);
    list->addItem(item);
    list->clearSelection();
    item->setSelected(true);
    list->setCurrentItem(item, QItemSelectionModel::NoUpdate);
    list->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

void ManageAllergenDlg::OnAllergenEdited()
{
    m_addAllergen->setEnabled(!selectTyped(m_allergens, m_allergenEdit->text()));
    OnAllergenSelection();
}

void ManageAllergenDlg::OnAllergenSelection()
{
    selectionRule(m_allergens, m_allergenEdit, m_addAllergen, m_removeAllergen, m_update);
}

void ManageAllergenDlg::OnAddAllergen()
{
    const QString text = m_allergenEdit->text();
    // On a refusal the typed text stays in the edit, so it can be corrected.
    if (!m_list->AddAllergen(text, false))
        return;
    addRow(m_allergens, text.toUpper());
    OnAllergenSelection();
    // Must follow the selection slot, which copies the new row's text into the edit when the edit
    // has no focus.
    m_allergenEdit->clear();
}

void ManageAllergenDlg::OnRemoveAllergens()
{
    bool any = false;
    for (const QListWidgetItem* item : m_allergens->selectedItems())
        any = m_list->RemoveAllergen(item->text()) || any;
    if (!any)
        return;
    fill();
    m_allergenEdit->clear();
}

void ManageAllergenDlg::OnExceptionEdited()
{
    const QString text = m_exceptionEdit->text();
    // Returns before the search, so the selection stays as it was while the message is shown.
    if (text.endsWith(QLatin1Char('*'))) {
        m_message->setText(tr("An exception cannot end with '*'"));
        m_addException->setEnabled(false);
        return;
    }
    m_message->clear();
    m_addException->setEnabled(!selectTyped(m_exceptions, text));
    OnExceptionSelection();
}

void ManageAllergenDlg::OnExceptionSelection()
{
    selectionRule(m_exceptions, m_exceptionEdit, m_addException, m_removeException, nullptr);
}

void ManageAllergenDlg::OnAddException()
{
    const QString text = m_exceptionEdit->text();
    // The button is unavailable for such a text; a press that comes anyway
    // (the Enter key) adds nothing either.
    if (text.endsWith(QLatin1Char('*')) || !m_list->AddException(text))
        return;
    addRow(m_exceptions, text.toUpper());
    OnExceptionSelection();
    m_exceptionEdit->clear();
}

void ManageAllergenDlg::OnRemoveExceptions()
{
    bool any = false;
    for (const QListWidgetItem* item : m_exceptions->selectedItems())
        any = m_list->RemoveException(item->text()) || any;
    if (!any)
        return;
    fill();
    m_exceptionEdit->clear();
}

void ManageAllergenDlg::OnUpdate()
{
    if (QListWidgetItem* current = m_allergens->currentItem()) {
        m_list->RemoveAllergen(current->text());
        // Deleting the item also takes it out of the list box. Unblocked, the selection slot could
        // write another row's text into the edit before OnAddAllergen() reads it.
        const QSignalBlocker block(m_allergens);
        delete current;
    }
    OnAddAllergen();
}

void ManageAllergenDlg::OnRemoveAll()
{
    // Kept for the template's button, which never shows: it removes nothing.
}
