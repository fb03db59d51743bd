#include "model/element_kinds.h"

#include "model/element.h"

namespace element_kinds {
namespace {

// clang-format off
constexpr Kind kKinds[] = {
    // class name, archive base, type, symbology, {insert command, armed mode, draw mode}, form,
    // created by the designer
    {"CLine", "CElement", TypeLine, -1, {{InsertLine, ModeLineArmed, ModeLineDraw}}, FormLine, true},
    {"CBox", "CElement", TypeBox, -1, {{InsertBox, ModeBoxArmed, ModeBoxDraw}}, FormBox, true},
    {"CEllipse", "CBox", TypeEllipse, -1, {{InsertEllipse, ModeEllipseArmed, ModeEllipseDraw}}, FormBox, true},
    {"CText", "CElement", TypeText, -1, {{InsertText, ModeTextPlace, ModeTextPlace}, {InsertTextBox, ModeTextBoxArmed, ModeTextBoxDraw}}, FormText, true},
    {"CPriceField", "CElement", TypePrice, -1, {{InsertPrice, ModePricePlace, ModePricePlace}}, FormPrice, true},
    {"CImage", "CElement", TypePicture, -1, {{InsertPicture, ModePicturePlace, ModePicturePlace}}, FormPicture, true},
    {"CCode39", "CBarcode", TypeBarcode, 0, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormBarcode, true},
    {"CCode93", "CBarcode", TypeBarcode, 2, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormBarcode, true},
    {"CInterleaved2of5", "CBarcode", TypeBarcode, 3, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormBarcode, true},
    {"CEan13", "CBarcode", TypeBarcode, 9, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormBarcode, true},
    {"CEan8", "CBarcode", TypeBarcode, 8, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormBarcode, true},
    {"CUpcA", "CBarcode", TypeBarcode, 10, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormBarcode, true},
    {"CUpcE", "CBarcode", TypeBarcode, 11, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormBarcode, true},
    {"CCode128A", "CBarcode", TypeBarcode, 4, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormBarcode, true},
    {"CCode128B", "CBarcode", TypeBarcode, 5, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormBarcode, true},
    {"CCode128C", "CBarcode", TypeBarcode, 6, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormBarcode, true},
    {"CCode128Auto", "CBarcode", TypeBarcode, 7, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormBarcode, true},
    {"CCodabar", "CBarcode", TypeBarcode, 14, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormBarcode, true},
    {"CEan128", "CBarcode", TypeBarcode, 15, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormBarcode, true},
    {"CEan128A", "CBarcode", TypeBarcode, 16, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormBarcode, true},
    {"CEan128B", "CBarcode", TypeBarcode, 17, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormBarcode, true},
    {"CEan128C", "CBarcode", TypeBarcode, 18, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormBarcode, true},
    {"CPlessey", "CBarcode", TypeBarcode, 19, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormBarcode, true},
    {"CMsi", "CBarcode", TypeBarcode, 20, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormBarcode, true},
    {"CTelepen", "CBarcode", TypeBarcode, 21, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormBarcode, true},
    {"CTelepenNumeric", "CBarcode", TypeBarcode, 22, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormBarcode, true},
    {"CRoyalMail", "CBarcode", TypeBarcode, 23, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormBarcode, true},
    {"CPostnet", "CBarcode", TypeBarcode, 12, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormBarcode, true},
    {"CPDF417", "CBarcode", TypeBarcode, 24, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormPDF417, true},
    {"CMS7", "CBarcode", TypeBarcode, 25, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormBarcode, true},
    {"CUpcESys1", "CBarcode", TypeBarcode, 26, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormBarcode, true},
    {"CDataMatrix", "CBarcode", TypeBarcode, 27, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormDataMatrix, true},
    {"CUccEan128", "CCode128Auto", TypeBarcode, 28, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormUccEan, true},
    {"CITF14", "CInterleaved2of5", TypeBarcode, 29, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormBarcode, true},
    {"CGS1DMatrix", "CBarcode", TypeBarcode, 30, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormGS1DataMatrix, true},
    {"CQRCode", "CBarcode", TypeBarcode, 32, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormQRCode, true},
    {"CGS1DataBar", "CBarcode", TypeBarcode, 31, {{InsertBarcode, ModeBarcodePlace, ModeBarcodePlace}}, FormGS1DataBar, true},
    {"COleObject", "CElement", TypeOleObject, -1, {{InsertObject, ModeObjectPlace, ModeObjectPlace}}, FormSettings, false},
    {"CSymbol", "CElement", TypeSymbol, -1, {{InsertSymbol, ModeSymbolPlace, ModeSymbolPlace}}, FormSymbol, true},
    {"CTable", "CElement", TypeTable, -1, {{InsertTable, ModeTableArmed, ModeTableDraw}}, FormTable, true},
    {"CArcText", "CElement", TypeArcText, -1, {{InsertArcText, ModeArcTextArmed, ModeArcTextDraw}}, FormArcText, true},
};
// clang-format on

} // namespace

std::span<const Kind> All()
{
    return kKinds;
}

const Kind* OfClass(const QByteArray& className)
{
    for (const Kind& k : kKinds)
        if (className == k.className)
            return &k;
    return nullptr;
}

const Kind* OfSymbology(int symbology)
{
    if (symbology < 0)
        return nullptr;
    for (const Kind& k : kKinds)
        if (k.type == TypeBarcode && k.symbology == symbology)
            return &k;
    return nullptr;
}

const Kind* OfType(int type)
{
    for (const Kind& k : kKinds)
        if (k.type == type)
            return &k;
    return nullptr;
}

QList<const Kind*> OfCommand(int command)
{
    QList<const Kind*> rows;
    if (command == NoCommand)
        return rows;
    for (const Kind& k : kKinds)
        for (const Tool& t : k.tools)
            if (t.command == command)
                rows.append(&k);
    return rows;
}

const Tool* ToolOf(int command)
{
    if (command == NoCommand)
        return nullptr;
    for (const Kind& k : kKinds)
        for (const Tool& t : k.tools)
            if (t.command == command)
                return &t;
    return nullptr;
}

int FormOf(int type, int symbology)
{
    const Kind* k = type == TypeBarcode ? OfSymbology(symbology) : nullptr;
    if (!k)
        k = OfType(type);
    return k ? k->form : FormSettings;
}

} // namespace element_kinds
