/*
 * Replaces the content of a combo or list box with the sorted statement names and returns their
 * count.
 */
#include "database/statement_list.h"

#include <QComboBox>
#include <QListWidget>

int CStatementList::FillCombo(QComboBox* combo) const
{
    combo->clear();
    combo->addItems(SortedNames());
    return GetCount();
}

int CStatementList::FillListBox(QListWidget* list) const
{
    list->clear();
    list->addItems(SortedNames());
    return GetCount();
}
