/*
 * Fills a combo box with entries and selects the first.
 */
#include "variables/option_list.h"

#include <QComboBox>

void COptionList::FillCombo(QComboBox* combo)
{
    combo->clear();
    combo->addItems(Entries());
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
}
