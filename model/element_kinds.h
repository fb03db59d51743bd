#pragma once

#include <QByteArray>
#include <QList>

#include <span>

// The one table of element kinds: a row per element class. The factory's
// class list, the symbology-to-class map, the class CloneElement copies as,
// the designer's tools and insert commands and the property form chosen for
// a selection are all read from it. A new barcode class or text kind is one
// more row here (and a registerElementKind call in its library's registration).
//
// The command, tool-mode and form numbers are the designer's own ids; they
// live here so that this table, below the designer, can name them.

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

// Tool modes of the design view that insert commands arm.
enum ToolMode
{
    NoMode = -1,
    ModeLineArmed = 2,
    ModeLineDraw = 3,
    ModeBoxArmed = 4,
    ModeBoxDraw = 5,
    ModeEllipseArmed = 6,
    ModeEllipseDraw = 7,
    ModeTextPlace = 11,
    ModeTextBoxArmed = 12,
    ModeTextBoxDraw = 13,
    ModePricePlace = 14,
    ModePicturePlace = 15,
    ModeBarcodePlace = 16,
    ModeObjectPlace = 17,
    ModeSymbolPlace = 18,
    ModeArcTextArmed = 19,
    ModeArcTextDraw = 20,
    ModeTableArmed = 21,
    ModeTableDraw = 22,
};

// Forms of the property pane.
enum Form
{
    FormSettings = 361,
    FormLine = 369,
    FormBox = 370,
    FormText = 371,
    FormPrice = 375,
    FormPicture = 378,
    FormBarcode = 381,
    FormDataMatrix = 384,
    FormPDF417 = 385,
    FormUccEan = 386,
    FormSymbol = 387,
    FormTable = 388,
    FormArcText = 389,
    FormGS1DataMatrix = 390,
    FormGS1DataBar = 396,
    FormQRCode = 412,
};

// An insert command and the tool modes it arms: the armed (or place) mode,
// and the two modes its check mark stands for.
struct Tool
{
    int command = NoCommand;
    int armed = NoMode;
    int draw = NoMode;
};

struct Kind
{
    const char* className;   // run-time class name, as archives store it
    const char* archiveBase; // the class it derives from in archives
    int type;                // ElementType
    int symbology;           // barcodes: symbology code 0 to 32; -1 otherwise
    Tool tools[2];           // insert commands creating it (a text has two)
    int form;                // property form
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
// The form for an element type and, for barcodes, its symbology: the row of
// the symbology, else the first row of the type; the settings form for
// types without a form (objects, unknown types).
int FormOf(int type, int symbology = -1);

} // namespace element_kinds
