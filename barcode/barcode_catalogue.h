#pragma once

#include <QList>
#include <QString>

class QComboBox;

// What the Barcodes preference page reads of the barcode subsystem: the
// symbologies a user may choose as the preferred type and the styles of a
// type's family. Until the barcode subsystem installs itself the default
// offers no types and fills no styles.
class BarcodeCatalogue
{
public:
    struct Type
    {
        int id = -1;
        QString name;
        int family = -1; // style family; -1 none
        QString defaultStyle;
        int defaultHeight = -1;
        bool heightAdjustable = false;
        bool checkOptional = false;
        bool checkAlways = false;
        bool checkHidden = false;
        bool humanReadable = false;
    };

    virtual ~BarcodeCatalogue() = default;
    // The offered symbologies in id order.
    virtual QList<Type> OfferedTypes() const { return {}; }
    // Fills combo with the names of the family's styles in list order.
    virtual void FillStyleCombo(QComboBox*, int) const {}
};

// The one in force; a setter given nullptr restores the default.
namespace services {
BarcodeCatalogue& barcodeCatalogue();
void setBarcodeCatalogue(BarcodeCatalogue* catalogue);
} // namespace services

// The catalogue of the symbology table, its rows as Type values.
QList<BarcodeCatalogue::Type> OfferedSymbologies();
