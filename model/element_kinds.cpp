/*
 * Keeps the constant table of element classes and answers lookups on it by class name, symbology
 * code, element type or insert command. Each lookup is a linear walk from the first row, so where
 * several rows share a type or a command, row order decides which one is found. The pointers
 * handed out lead into the static table: they stay valid for the whole run and must not be
 * deleted. ToolOf picks one representative entry for a command, Tools uses that choice to drop
 * repeats, and MenuTools filters and sorts the result.
 */
#include "model/element_kinds.h"

#include "model/element.h"

#include <algorithm>

namespace element_kinds {
namespace {

// Menu texts and tips are translated where the design view shows them.
#define TR(text) QT_TRANSLATE_NOOP("CDesignView", text)

// clang-format off
// Every barcode class is inserted by the one barcode tool.
constexpr Tool kBarcodeTool = {InsertBarcode, Place, 70, TR("Bar&code"), "barcode", TR("Barcode")};

// A row with a single tool leaves its second slot at the defaults of Tool, so that slot holds
// NoCommand and the walks below must pass over it. Moving rows changes results: CCode39 is the
// first barcode row, so it is what OfType(TypeBarcode) returns.
constexpr Kind kKinds[] = {
    // class name, archive base, type, symbology,
    // {{insert command, placement, menu place, menu text, icon, tip}, ...}, created by the
    // designer
    {"CLine", "CElement", TypeLine, -1, {{InsertLine, Draw, 10, TR("&Line"), "line", TR("Line")}}, true},
    {"CBox", "CElement", TypeBox, -1, {{InsertBox, Draw, 20, TR("&Box"), "box", TR("Box")}}, true},
    {"CEllipse", "CBox", TypeEllipse, -1, {{InsertEllipse, Draw, 30, TR("&Ellipse"), "ellipse", TR("Ellipse")}}, true},
    {"CText", "CElement", TypeText, -1, {{InsertText, Place, 40, TR("&Text"), "text", TR("Text")}, {InsertTextBox, TextBox, 50, TR("Te&xt Box"), "text_box", TR("Text Box")}}, true},
    {"CPriceField", "CElement", TypePrice, -1, {{InsertPrice, Place, 0, TR("P&rice"), nullptr, nullptr}}, true},
    {"CImage", "CElement", TypePicture, -1, {{InsertPicture, Place, 80, TR("&Picture"), "picture", TR("Picture")}}, true},
    {"CCode39", "CBarcode", TypeBarcode, 0, {kBarcodeTool}, true},
    {"CCode93", "CBarcode", TypeBarcode, 2, {kBarcodeTool}, true},
    {"CInterleaved2of5", "CBarcode", TypeBarcode, 3, {kBarcodeTool}, true},
    {"CEan13", "CBarcode", TypeBarcode, 9, {kBarcodeTool}, true},
    {"CEan8", "CBarcode", TypeBarcode, 8, {kBarcodeTool}, true},
    {"CUpcA", "CBarcode", TypeBarcode, 10, {kBarcodeTool}, true},
    {"CUpcE", "CBarcode", TypeBarcode, 11, {kBarcodeTool}, true},
    {"CCode128A", "CBarcode", TypeBarcode, 4, {kBarcodeTool}, true},
    {"CCode128B", "CBarcode", TypeBarcode, 5, {kBarcodeTool}, true},
    {"CCode128C", "CBarcode", TypeBarcode, 6, {kBarcodeTool}, true},
    {"CCode128Auto", "CBarcode", TypeBarcode, 7, {kBarcodeTool}, true},
    {"CCodabar", "CBarcode", TypeBarcode, 14, {kBarcodeTool}, true},
    {"CEan128", "CBarcode", TypeBarcode, 15, {kBarcodeTool}, true},
    {"CEan128A", "CBarcode", TypeBarcode, 16, {kBarcodeTool}, true},
    {"CEan128B", "CBarcode", TypeBarcode, 17, {kBarcodeTool}, true},
    {"CEan128C", "CBarcode", TypeBarcode, 18, {kBarcodeTool}, true},
    {"CPlessey", "CBarcode", TypeBarcode, 19, {kBarcodeTool}, true},
    {"CMsi", "CBarcode", TypeBarcode, 20, {kBarcodeTool}, true},
    {"CTelepen", "CBarcode", TypeBarcode, 21, {kBarcodeTool}, true},
    {"CTelepenNumeric", "CBarcode", TypeBarcode, 22, {kBarcodeTool}, true},
    {"CRoyalMail", "CBarcode", TypeBarcode, 23, {kBarcodeTool}, true},
    {"CPostnet", "CBarcode", TypeBarcode, 12, {kBarcodeTool}, true},
    {"CPDF417", "CBarcode", TypeBarcode, 24, {kBarcodeTool}, true},
    {"CMS7", "CBarcode", TypeBarcode, 25, {kBarcodeTool}, true},
    {"CUpcESys1", "CBarcode", TypeBarcode, 26, {kBarcodeTool}, true},
    {"CDataMatrix", "CBarcode", TypeBarcode, 27, {kBarcodeTool}, true},
    {"CUccEan128", "CCode128Auto", TypeBarcode, 28, {kBarcodeTool}, true},
    {"CITF14", "CInterleaved2of5", TypeBarcode, 29, {kBarcodeTool}, true},
    {"CGS1DMatrix", "CBarcode", TypeBarcode, 30, {kBarcodeTool}, true},
    {"CQRCode", "CBarcode", TypeBarcode, 32, {kBarcodeTool}, true},
    {"CGS1DataBar", "CBarcode", TypeBarcode, 31, {kBarcodeTool}, true},
    {"COleObject", "CElement", TypeOleObject, -1, {{InsertObject, Place, 0, TR("&Object..."), nullptr, nullptr}}, false},
    {"CSymbol", "CElement", TypeSymbol, -1, {{InsertSymbol, Place, 90, TR("S&ymbol"), "symbol", TR("Symbol")}}, true},
    {"CTable", "CElement", TypeTable, -1, {{InsertTable, Draw, 0, TR("T&able"), nullptr, nullptr}}, true},
    {"CArcText", "CElement", TypeArcText, -1, {{InsertArcText, Draw, 60, TR("&Arc Text"), nullptr, nullptr}}, true},
};
// clang-format on

#undef TR

} // namespace

std::span<const Kind> All()
{
    return kKinds;
}

const Kind* OfClass(const QByteArray& className)
{
    // The comparison is case-sensitive and covers the whole name, so "cline" finds nothing.
    for (const Kind& k : kKinds)
        if (className == k.className)
            return &k;
    return nullptr;
}

const Kind* OfSymbology(int symbology)
{
    // Rows that are not barcodes carry -1, so a negative code must not reach the comparison as if
    // it were a real one. Code 9 gives the CEan13 row, while 13 runs through the table and gives
    // null.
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
    // Without this test the empty second slot of every one-tool row would match NoCommand and
    // nearly the whole table would come back.
    if (command == NoCommand)
        return rows;
    // Both slots of a row are tried, so InsertText and InsertTextBox each give the CText row,
    // while InsertBarcode gives all the barcode rows.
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
    // The address returned is that of the first entry in table order, which Tools relies on to
    // recognise repeats.
    for (const Kind& k : kKinds)
        for (const Tool& t : k.tools)
            if (t.command == command)
                return &t;
    return nullptr;
}

QList<const Tool*> Tools()
{
    QList<const Tool*> tools;
    for (const Kind& k : kKinds)
        for (const Tool& t : k.tools)
            if (t.command != NoCommand && ToolOf(t.command) == &t)
                tools.append(&t);
    return tools;
}

QList<const Tool*> MenuTools()
{
    QList<const Tool*> tools;
    for (const Tool* t : Tools())
        if (t->menuPlace > 0)
            tools.append(t);
    // The places need not follow the rows: Arc Text stands in the last row, but its place 60 moves
    // it between Text Box at 50 and Barcode at 70. The stable sort leaves tools with equal places
    // in row order.
    std::stable_sort(tools.begin(), tools.end(),
                     [](const Tool* a, const Tool* b) { return a->menuPlace < b->menuPlace; });
    return tools;
}

} // namespace element_kinds
