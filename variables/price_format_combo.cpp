// The price formats' combo and list boxes, apart from the headless model.
#include "price_format.h"

#include <QComboBox>
#include <QListWidget>

void CPriceFormatList::FillCombo(QComboBox* combo, bool withStandard) const
{
    combo->clear();
    combo->addItems(Names(withStandard));
}

void CPriceFormatList::FillList(QListWidget* list, bool withStandard) const
{
    list->clear();
    list->addItems(Names(withStandard));
}
