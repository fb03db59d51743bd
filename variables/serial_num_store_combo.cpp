/*
 * Lists the stored counters in the map's sorted key order, so of "Batch" and "batch" the prefix
 * "ba" selects "Batch", capitals sorting first.
 */
#include "variables/serial_num_store.h"

#include <QComboBox>

int CSerialNumStore::FillCombo(QComboBox* combo, const QString& name) const
{
    combo->clear();
    if (m_map.isEmpty())
        return 0;
    const QStringList names = Names();
    combo->addItems(names);
    int selected = 0;
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).startsWith(name, Qt::CaseInsensitive)) {
            selected = i;
            break;
        }
    }
    combo->setCurrentIndex(selected);
    return int(m_map.size());
}
