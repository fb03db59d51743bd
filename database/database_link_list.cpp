// The link's file-type list box, apart from the headless model.
#include "database_link.h"

#include <QGuiApplication>
#include <QListWidget>

void CDatabaseLink::FillFileTypeList(QListWidget* list) const
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    list->clear();
    for (const tagDBFILETYPE& type : theDatabaseFileTypes)
        list->addItem(QString::fromLatin1(type.label));
    // The file type id doubles as the row number, so the rows must stay in the order of
    // theDatabaseFileTypes.
    list->setCurrentRow(FileTypeId());
    QGuiApplication::restoreOverrideCursor();
}

void CDatabaseLink::FillTableList(QListWidget* list) const
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    list->clear();
    // Stays -1, which leaves no row current, unless TableListEntries names a row through the
    // pointer.
    int selected = -1;
    list->addItems(TableListEntries(&selected));
    list->setCurrentRow(selected);
    QGuiApplication::restoreOverrideCursor();
}
