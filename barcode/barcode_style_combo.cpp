// The style list's combo box, apart from the headless list.
#include "barcode/barcode_style.h"

#include <QComboBox>

void CBarcodeStyleList::FillCombo(QComboBox* combo, int family) const
{
    combo->clear();
    combo->addItems(Names(family));
}
