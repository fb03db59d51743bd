// The widget part of the script store, linked from the UI library.
#include "script_store.h"

#include <QComboBox>

int CScriptStore::FillCombo(QComboBox* combo, const QString& name) const
{
    combo->clear();
    if (Map().isEmpty())
        return 0;
    combo->addItems(Names());
    int index = -1;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).startsWith(name, Qt::CaseInsensitive)) {
            index = i;
            break;
        }
    combo->setCurrentIndex(index >= 0 ? index : 0);
    return GetCount();
}
