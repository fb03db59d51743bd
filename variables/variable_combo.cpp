// The variable list's combo-box filling, apart from the headless model.
#include "variable.h"

#include "model/element_list.h"

#include <QComboBox>

void CVariableList::FillCombo(QComboBox* combo, int kind, const QString& name) const
{
    combo->clear();
    const QStringList names = ComboNames(kind);
    combo->addItems(names);
    combo->setCurrentIndex(CElementList::FindNameEntry(names, name));
}
