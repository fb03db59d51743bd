/*
 * Keeps one constant row of metadata per symbology and answers lookups by id. A row's position in
 * the array is its id: the lookup indexes directly and does not compare the id field, so rows must
 * stay in id order without gaps. Too few rows would still compile and leave zeroed ones at the
 * end. FindSymbology makes the range check, and SymbologyClass builds on it to reach the class
 * name. Being offered and having a class are separate: ids 15 to 18 have a class but are not
 * offered.
 */
#include "barcode/symbology_table.h"

#include <QByteArray>

// id, name, offered, family, default style, height, height adjustable / check
// optional / check always / check hidden / human-readable, class.
const std::array<tagSYMBOLOGY, kSymbologyCount> theSymbologyTable = {{
    {0, "Code39", 1, 1, "Standard", 127, 1, 1, 0, 0, 1, "CCode39"},
    {1, "Code39 ASCII", 0, 1, "Standard", 127, 1, 1, 0, 0, 1, nullptr},
    {2, "Code93", 1, 2, "Standard", 127, 1, 0, 1, 1, 1, "CCode93"},
    {3, "Interleaved 2-of-5", 1, 1, "Standard", 127, 1, 1, 0, 0, 1, "CInterleaved2of5"},
    {4, "Code128 - Set A", 1, 2, "Standard", 130, 1, 0, 1, 1, 1, "CCode128A"},
    {5, "Code128 - Set B", 1, 2, "Standard", 130, 1, 0, 1, 1, 1, "CCode128B"},
    {6, "Code128 - Set C", 1, 2, "Standard", 130, 1, 0, 1, 1, 1, "CCode128C"},
    {7, "Code128 - Auto", 1, 2, "Standard", 130, 1, 0, 1, 1, 1, "CCode128Auto"},
    {8, "EAN-8", 1, 3, "EAN 100%", 228, 1, 0, 1, 0, 1, "CEan8"},
    {9, "EAN-13", 1, 3, "EAN 100%", 228, 1, 0, 1, 0, 1, "CEan13"},
    {10, "UPC-A", 1, 3, "EAN 100%", 228, 1, 0, 1, 0, 1, "CUpcA"},
    {11, "UPC-E", 1, 3, "EAN 100%", 228, 1, 0, 1, 0, 1, "CUpcE"},
    {12, "Postnet", 1, 0, "Standard", 50, 0, 1, 0, 1, 0, "CPostnet"},
    {13, "FIM", 0, 0, "Standard", 50, 0, 1, 0, 1, 0, nullptr},
    {14, "Codabar", 1, 1, "Standard", 127, 1, 0, 0, 1, 1, "CCodabar"},
    {15, "EAN-128", 0, 2, "Standard", 130, 1, 0, 1, 1, 1, "CEan128"},
    {16, "EAN-128-A", 0, 2, "Standard", 130, 1, 0, 1, 1, 1, "CEan128A"},
    {17, "EAN-128-B", 0, 2, "Standard", 130, 1, 0, 1, 1, 1, "CEan128B"},
    {18, "EAN-128-C", 0, 2, "Standard", 130, 1, 0, 1, 1, 1, "CEan128C"},
    {19, "Plessey", 1, 1, "Standard", 127, 1, 0, 1, 1, 1, "CPlessey"},
    {20, "MSI (Modified Plessey)", 1, 1, "Standard", 127, 1, 1, 0, 0, 1, "CMsi"},
    {21, "Telepen", 1, 1, "Standard", 127, 1, 0, 1, 1, 1, "CTelepen"},
    {22, "Telepen Numeric", 1, 1, "Standard", 127, 1, 0, 1, 1, 1, "CTelepenNumeric"},
    {23, "UK Royal Mail 4 State", 1, 0, "Standard", 50, 0, 0, 1, 1, 0, "CRoyalMail"},
    {24, "PDF417", 1, -1, nullptr, -1, 0, 0, 1, 1, 0, "CPDF417"},
    {25, "MS 7", 1, 3, "EAN 100%", 230, 1, 0, 1, 0, 1, "CMS7"},
    {26, "UPC-E System-1", 1, 3, "EAN 100%", 228, 1, 0, 1, 0, 1, "CUpcESys1"},
    {27, "DataMatrix", 1, -1, nullptr, -1, 0, 0, 1, 1, 0, "CDataMatrix"},
    {28, "GS1-128 (UCC/EAN-128)", 1, 2, "Standard", 130, 1, 0, 1, 1, 1, "CUccEan128"},
    {29, "ITF-14", 1, 1, "ITF-14 100%", 320, 1, 0, 1, 0, 1, "CITF14"},
    {30, "GS1 DataMatrix", 1, -1, nullptr, -1, 0, 0, 1, 1, 0, "CGS1DMatrix"},
    {31, "GS1 DataBar (RSS)", 1, -1, nullptr, -1, 0, 0, 1, 1, 1, "CGS1DataBar"},
    {32, "QR-Code", 1, -1, nullptr, -1, 0, 0, 1, 1, 1, "CQRCode"},
}};

// The pointer leads into the constant table, so the caller must not free it, and it stays valid
// while the program runs.
const tagSYMBOLOGY* FindSymbology(int id)
{
    // Negative ids must be turned away before the cast below, where -1 would become a huge index.
    if (id < 0 || id >= kSymbologyCount)
        return nullptr;
    return &theSymbologyTable[size_t(id)];
}

QByteArray SymbologyClass(int id)
{
    const tagSYMBOLOGY* row = FindSymbology(id);
    // Two cases give an empty name: no row, as for 33, and a row with a null class, as for 13. Id
    // 12 gives "CPostnet".
    return row && row->className ? QByteArray(row->className) : QByteArray();
}
