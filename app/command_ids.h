#pragma once

#include "model/element_kinds.h"

#include <QString>
#include <QStringList>

// Command ids of the designer's menus and toolbars, as the label programs
// number them. The design view answers most of them; the main frame and the
// application object the rest. The insert commands take their numbers from
// the element-kind table. The layout-aid commands (grid, ruler and margin
// pages, display units) are named in guide_ctrl.h.
enum CommandId : int
{
    // File
    IdFileNew = 57600,
    IdFileOpen = 57601,
    IdFileClose = 57602,
    IdFileSave = 57603,
    IdFileSaveAs = 57604,
    IdFilePrintSetup = 57606,
    IdFileMruFirst = 57616, // the recent-file entries, 57616 to 57631
    IdFileMruLast = 57631,
    IdAppAbout = 57664,
    IdAppExit = 57665,
    IdHelpTopics = 57667,
    IdHelpContext = 57669,
    IdHelp = 57670,
    IdHelpDefault = 57671,

    // Edit
    IdEditCopy = 57634,
    IdEditCut = 57635,
    IdEditPaste = 57637,
    IdEditUndo = 57643,
    IdEditRedo = 57644,

    // Tools, insert, layout, view and paper commands
    IdSelect = 32775,
    IdInsertLine = element_kinds::InsertLine,
    IdInsertBox = element_kinds::InsertBox,
    IdInsertEllipse = element_kinds::InsertEllipse,
    IdMagnifier = 32779,
    IdViewFullSize = 32782,
    IdViewWholeLabel = 32783,
    IdDelete = 32784,
    IdRotate = 32785,
    IdInsertText = element_kinds::InsertText,
    IdDuplicate = 32795,
    IdInsertPrice = element_kinds::InsertPrice,
    IdViewDrawToolbar = 32796,
    IdInsertPicture = element_kinds::InsertPicture,
    IdSendToBack = 32800,
    IdBringToFront = 32801,
    IdViewLayoutToolbar = 32805,
    IdCancelDataEntry = 32809,
    IdViewMargins = 32811,
    IdCentreHorizontal = 32813,
    IdCentreVertical = 32814,
    IdViewRuler = 32815,
    IdViewGrid = 32816,
    IdLayoutGuides = 32817,
    IdAlignLeft = 32818,
    IdAlignRight = 32819,
    IdAlignTop = 32820,
    IdAlignBottom = 32821,
    IdAlignHorzCentre = 32823,
    IdAlignVertCentre = 32824,
    IdSameWidth = 32825,
    IdSameHeight = 32826,
    IdSameSize = 32827,
    IdSpaceHorizontal = 32828,
    IdSpaceVertical = 32829,
    // Preferences, one command per page of the sheet.
    IdPrefGeneral = 32834,
    IdPrefLines = 32835,
    IdPrefBoxes = 32836,
    IdPrefEllipses = 32837,
    IdPrefText = 32838,
    IdPrefPictures = 32841,
    IdPaperSelect = 32842,
    IdPaperNew = 32845,
    IdPaperEdit = 32846,
    IdFilePrint = 32847,
    IdInsertBarcode = element_kinds::InsertBarcode,
    IdPrefBarcodes = 32849,
    IdDatabaseProperties = 32852,
    IdEditEntryOrder = 32853,
    IdSameTypeface = 32854,
    IdSameThickness = 32855,
    IdNewPriceFormat = 32857,
    IdEditPriceFormat = 32858,
    IdDeletePriceFormat = 32859,
    IdElementProperties = 32860,
    IdDatabaseConnect = 32865,
    IdDatabaseDisconnect = 32866,
    IdLabelProperties = 32867,
    IdDataTree = 32873,
    IdPaperRotate = 32877,
    IdSwitchDocking = 32888,
    IdHomePage = 32889,
    IdViewShadow = 32899,
    IdLogOff = 32904,
    IdHeaderFooter = 32906,
    IdDatabaseCreate = 32907,
    IdChangeSymbology = 32909,
    IdTextExport = 32910,
    IdExportZip = 32911,
    IdImportZip = 32912,
    IdInsertObject = element_kinds::InsertObject,
    IdInsertTextBox = element_kinds::InsertTextBox,
    IdInsertSymbol = element_kinds::InsertSymbol,
    IdPrefSymbols = 32922,
    IdSameColours = 32923,
    IdViewSingleLabel = 32924,
    IdViewWholeSheet = 32925,
    IdInsertTable = element_kinds::InsertTable,
    IdChangeDatabase = 32927,
    IdInsertArcText = element_kinds::InsertArcText,

    // Frame
    IdViewToolbar = 59392,
    IdViewStatusBar = 59393,
};

// Status-bar indicators.
enum IndicatorId : int
{
    IdIndicatorPosition = 32878,
    IdIndicatorZoom = 32882,
};

// Whether a command is answered, available and ticked, for menus and
// toolbars. A command nobody answers is shown unavailable.
struct CommandUiState
{
    bool handled = false;
    bool enabled = true;
    bool checked = false;
};

class CommandTable;

// What the main window asks of the application object: its commands (New,
// Open, the recent files, About, Print Setup) and opening a dropped file.
class FrameHost
{
public:
    virtual ~FrameHost() = default;
    // Adds the application's rows to the frame's command table.
    virtual void RegisterCommands(CommandTable& table) = 0;
    // Opens a label file as File/Open does once its name is known.
    virtual bool OpenDocumentFile(const QString& path) = 0;
};
