#pragma once

#include <QByteArray>
#include <QList>

#include <span>

// The one table of element kinds: a row per element class. The factory's
// class list, the symbology-to-class map, the class CloneElement copies as,
// the designer's insert commands (their menu texts, icons and tips) and how
// each tool puts its element on the label are all read from it. A new barcode
// class or text kind is one more row here (and a registerElementKind call in
// its library's registration).
//
// The insert command numbers are the programs' own command ids; the command
// list of the designer takes them from here. The designer's tool modes and
// property forms are its own, derived from the rows.

namespace element_kinds {

// Insert commands of the Insert menu and the tool bar.
enum Command
{
    NoCommand = 0,
    InsertLine = 32776,
    InsertBox = 32777,
    InsertEllipse = 32778,
    InsertText = 32789,
    InsertPrice = 32797,
    InsertPicture = 32799,
    InsertBarcode = 32848,
    InsertObject = 32913,
    InsertTextBox = 32916,
    InsertSymbol = 32920,
    InsertTable = 32926,
    InsertArcText = 32929,
};

// How an insert tool puts its element on the label.
enum Placement
{
    NoPlacement = 0,
    // The tool holds a new element that the next click puts down.
    Place,
    // The tool waits for the button to go down, then draws the element out
    // until it comes up.
    Draw,
    // As Draw, the element's text box started where the button went down.
    TextBox,
};

// An insert command: how it places its element, its place on the Insert
// menu, and its menu text, icon and tip. The menu lists the tools with a
// place in the order of their places, the draw toolbar those of them with an
// icon. Texts are marked for translation in the design view's context; the
// icon is the name of an icon resource (null: no icon), the tip null for
// none.
struct Tool
{
    int command = NoCommand;
    Placement placement = NoPlacement;
    int menuPlace = 0; // 0: not on the menu
    const char* text = nullptr;
    const char* icon = nullptr;
    const char* tip = nullptr;
};

struct Kind
{
    const char* className;   // run-time class name, as archives store it
    const char* archiveBase; // the class it derives from in archives
    int type;                // ElementType
    int symbology;           // barcodes: symbology code 0 to 32; -1 otherwise
    Tool tools[2];           // insert commands creating it (a text has two)
    bool designerCreates;    // whether the designer creates it by run-time class
};

// Every row, in the order of ElementClassNames().
std::span<const Kind> All();
// The row of a class name; null when none.
const Kind* OfClass(const QByteArray& className);
// The row of a symbology code; null for codes without a class (1 and 13) and
// unknown codes.
const Kind* OfSymbology(int symbology);
// The first row of an element type; null for unknown types.
const Kind* OfType(int type);
// The rows an insert command creates (barcodes share one command).
QList<const Kind*> OfCommand(int command);
// The tool of an insert command; null when no row has it.
const Tool* ToolOf(int command);
// Every insert command once, in the order of the rows.
QList<const Tool*> Tools();
// The insert commands of the Insert menu, in its order.
QList<const Tool*> MenuTools();

} // namespace element_kinds
