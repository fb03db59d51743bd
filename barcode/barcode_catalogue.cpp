/*
 * Keeps one replaceable catalogue of barcode types behind an accessor, and turns the offered rows
 * of the symbology table into that catalogue's plain values.
 */
#include "barcode/barcode_catalogue.h"

#include "barcode/symbology_table.h"

namespace {

BarcodeCatalogue*& current()
{
    static BarcodeCatalogue* c = nullptr;
    return c;
}

} // namespace

namespace services {

BarcodeCatalogue& barcodeCatalogue()
{
    // With nothing installed this base object answers, offering an empty type list, so callers get
    // a valid reference without a null check.
    static BarcodeCatalogue fallback;
    return current() ? *current() : fallback;
}

void setBarcodeCatalogue(BarcodeCatalogue* catalogue)
{
    // Only the pointer is kept, so the catalogue must stay alive until another one or nullptr
    // replaces it.
    current() = catalogue;
}

} // namespace services

QList<BarcodeCatalogue::Type> OfferedSymbologies()
{
    QList<BarcodeCatalogue::Type> out;
    for (const tagSYMBOLOGY& row : theSymbologyTable) {
        if (!row.offered)
            continue;
        BarcodeCatalogue::Type t;
        t.id = row.id;
        t.name = row.Name();
        t.family = row.family;
        t.defaultStyle = row.DefaultStyleName();
        t.defaultHeight = row.defaultHeight;
        t.heightAdjustable = row.heightAdjustable;
        t.checkOptional = row.checkOptional;
        t.checkAlways = row.checkAlways;
        t.checkHidden = row.checkHidden;
        t.humanReadable = row.humanReadable;
        out.append(t);
    }
    return out;
}
