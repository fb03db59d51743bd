// The link's field and record lists in their controls, apart from the
// headless model.
#include "database_link.h"

#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

namespace {

// Holds the wait cursor for one scope. Qt keeps override cursors on a stack, so each set needs its
// own restore, and the destructor gives it on every way out.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

// Entries are compared with current regardless of case and the first match wins. Without a match
// row 0 is chosen; an empty list gives index -1.
void CDatabaseLink::FillFieldCombo(QComboBox* combo, const QString& current)
{
    WaitCursor wait;
    combo->clear();
    const QStringList names = FieldListEntries();
    combo->addItems(names);
    int selected = 0;
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(current, Qt::CaseInsensitive) == 0) {
            selected = i;
            break;
        }
    combo->setCurrentIndex(names.isEmpty() ? -1 : selected);
}

void CDatabaseLink::FillFieldNameList(QListWidget* list)
{
    WaitCursor wait;
    list->clear();
    list->addItems(FieldListEntries());
    // Qt tracks the current row and the selection separately, so both are cleared to leave no
    // field preset.
    list->setCurrentRow(-1);
    list->clearSelection();
}

void CDatabaseLink::FillFieldList(QTreeWidget* list)
{
    WaitCursor wait;
    list->clear();
    list->setColumnCount(2);
    list->setHeaderLabels({platform::StringTable::text(msg::kNameHeader),
                           platform::StringTable::text(msg::kTypeHeader)});
    list->setRootIsDecorated(false);
    QStringList types;
    const QStringList names = FieldListEntries(&types);
    for (int i = 0; i < names.size(); ++i)
        new QTreeWidgetItem(list, {names.at(i), types.value(i)});
    list->resizeColumnToContents(0);
    list->resizeColumnToContents(1);
    // An empty KeyField is settled here and stays in the link, so filling the list can change the
    // link.
    if (KeyField.isEmpty())
        KeyField = GetKeyField();
    // The first row is the fallback when KeyField matches no name. An empty tree gives null here
    // and nothing is selected.
    QTreeWidgetItem* select = list->topLevelItem(0);
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0).compare(KeyField, Qt::CaseInsensitive) == 0) {
            select = list->topLevelItem(i);
            break;
        }
    if (select) {
        list->setCurrentItem(select);
        select->setSelected(true);
    }
}

void CDatabaseLink::FillValueCombo(QComboBox* combo, const QString& field)
{
    combo->clear();
    combo->addItems(ValueEntries(field));
}

void CDatabaseLink::FillRecordCombo(QComboBox* combo, const QString& field, int window)
{
    // The typed text and its selection survive the refill.
    QLineEdit* edit = combo->lineEdit();
    const QString text = edit ? edit->text() : QString();
    // selectionStart is -1 without a selection. Only then is the cursor position put back, since
    // setSelection places the cursor itself.
    const int selStart = edit ? edit->selectionStart() : -1;
    const int selLength = edit ? edit->selectionLength() : 0;
    const int cursor = edit ? edit->cursorPosition() : 0;
    combo->clear();
    if (edit) {
        edit->setText(text);
        if (selStart >= 0)
            edit->setSelection(selStart, selLength);
        else
            edit->setCursorPosition(cursor);
    }
    const RecordComboWindow entries = RecordComboEntries(field, window);
    for (int i = 0; i < entries.values.size(); ++i)
        combo->addItem(entries.values.at(i), entries.positions.at(i));
    // The note row carries no position as item data, unlike the record rows.
    if (!entries.note.isEmpty())
        combo->addItem(entries.note);
    // Adding the first item to an empty combo makes it current and overwrites the edit's text, so
    // the text is restored a second time.
    if (edit) {
        edit->setText(text);
        if (selStart >= 0)
            edit->setSelection(selStart, selLength);
        else
            edit->setCursorPosition(cursor);
    }
}
