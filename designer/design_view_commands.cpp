// The design view's layout commands on the selection and its label, paper,
// database, data-store, export and price-format commands.
#include "designer/design_view.h"

#include "app/access_control.h"
#include "database/database_link.h"
#include "database/store_dialogs.h"
#include "designer/guide_ctrl.h"
#include "designer/preference_pages.h"
#include "document/open_label.h"
#include "document/sign_data.h"
#include "document/zip_dialogs.h"
#include "model/data_node.h"
#include "model/element.h"
#include "model/element_hooks.h"
#include "model/element_list.h"
#include "model/file_path.h"
#include "model/globals.h"
#include "model/undo.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "printing/page_labels.h"
#include "printing/paper.h"
#include "printing/printer.h"
#include "variables/price_format.h"
#include "variables/variable.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

namespace {

// Windows' longest path, to which the remembered folder is held.
constexpr int kMaxPath = 260;

// Tells whether database support is there at all; the database commands test it before they look
// at the kind of link.
bool databasePresent()
{
    return theDatabaseLink.JetPresent;
}

// The connection wizard can run: database support, and a wizard installed.
bool wizardAvailable()
{
    // The presence test comes first, so the database services are not asked for a link when there
    // is no support.
    return databasePresent() && database_services::link().CanConnect();
}

// Hands the wizard the one global link to work on. The callers take true as a connection made and
// false as none, so they close an earlier link before calling.
bool runWizard(QWidget* parent)
{
    return database_services::link().RunConnectionWizard(theDatabaseLink, parent);
}

// What a paper change changes besides the elements: the stock record, and
// the printer's paper form, bin and orientation that go with it.
struct PaperOfLabel
{
    // A copy rather than a pointer into the paper list, so it still holds the old sizes after a
    // stock of the same name has been edited.
    tagPAPERINFO stock;
    QString bin;
    int orientation = platform::OrientationPortrait;
};

// Reads the globals at the moment of the call. A caller that wants the state before a change must
// call it before touching the printer or the paper.
PaperOfLabel paperOfLabelNow()
{
    PaperOfLabel p;
    thePaper.GetStock(p.stock);
    p.bin = thePrinter.GetBinName();
    p.orientation = thePrinter.Orientation();
    return p;
}

// The stock first: one with a background picture turns the printer, which
// then takes the orientation it had.
void putPaperOfLabel(const PaperOfLabel& p)
{
    thePaper.RestoreStock(p.stock, p.bin);
    // Compared after the stock is back, because restoring it may have turned the printer. An
    // orientation that already matches is left alone.
    if (thePrinter.Orientation() != p.orientation)
        thePrinter.SetOrientation(p.orientation);
}

// Records the paper as it is now, after a change from before, as one record
// of the change's undo group; undo and redo show the label on that paper.
void recordPaperChange(CDesignView* view, const PaperOfLabel& before)
{
    // Read here and not passed in, so this must be called after the new stock or orientation is in
    // force; called earlier, redo would bring back the old paper.
    const PaperOfLabel after = paperOfLabelNow();
    QPointer<CDesignView> shown(view);
    // One function serves both directions. Both snapshots are captured by value because the record
    // outlives this call, and the view is held in a QPointer because it may be destroyed before
    // the user undoes; the paper is then still put back, without telling a view.
    theUndoCtrl.RecordSetting([before, after, shown](bool undo) {
        putPaperOfLabel(undo ? before : after);
        if (shown)
            shown->PaperRestored();
    });
}

} // namespace

// One set of dialogs shared by all views. An entry may be empty, so the commands test an entry
// before calling it and are disabled while it is not set.
CDesignView::PriceFormatDialogs& CDesignView::PriceFormats()
{
    // Built on the first call, so code that fills it during program start does not depend on the
    // order in which globals are initialised.
    static PriceFormatDialogs dialogs;
    return dialogs;
}

// A replaceable function and not a fixed call: OnTextExport goes through it and does nothing when
// it is empty. It returns the chosen path, or an empty string when the user cancels.
std::function<QString(QWidget*, const QString&)> CDesignView::ChooseExportFile =
    [](QWidget* parent, const QString& proposedPath) {
        QFileDialog dialog(parent, platform::StringTable::text(msg::kExportTitle),
                           QFileInfo(proposedPath).absolutePath(),
                           QtFilterFromTable(platform::StringTable::text(msg::kTextExportFilter)));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Completes a name typed without a suffix: "milk" is saved as "milk.txt".
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        // Just the name, since the folder was already given to the dialog's constructor.
        dialog.selectFile(QFileInfo(proposedPath).fileName());
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };

// ---- layout -----------------------------------------------------------------

void CDesignView::registerLayoutCommands()
{
    CommandTable& t = m_commands;
    // Makes the state function of a command that needs at least this many selected elements. The
    // count is read each time the state is asked for, not when the command is registered.
    const auto selected = [this](int least) {
        return [this, least] {
            return CommandUiState{true, m_selection.GetCount() >= least, false};
        };
    };
    // A layout operation of the selection with its argument.
    const auto layout = [this](bool (CSelection::*f)(CDesignView*, int), int arg) {
        // The operation and its argument are copied into the handler, which returns true even when
        // nothing changed: the command counts as handled, and the view is redrawn only after a
        // real change.
        return [this, f, arg] {
            if (reportChange((m_selection.*f)(this, arg)))
                viewport()->update();
            return true;
        };
    };
    // One row for each layout command, so that adding one means adding a row. The operations share
    // one signature, which lets a single member pointer stand for them; arg tells the operation
    // which edge, direction or size is meant.
    struct Row
    {
        int id;
        const char* text;
        const char* icon;
        const char* tip;
        bool (CSelection::*operation)(CDesignView*, int);
        int arg;
        // Smallest selection that enables the command: 1 to centre in the label, 2 to align or
        // match sizes, 3 to space evenly, as two elements have just one gap. With two selected,
        // Align Left is enabled (2 >= 2) and Space Horizontally is not (2 >= 3 fails).
        int least;
    };
    // The texts are only marked for translation here; tr() in the loop below translates them when
    // the commands are registered.
    static const Row rows[] = {
        {IdAlignLeft, QT_TR_NOOP("&Left"), "align_left", QT_TR_NOOP("Align Left"),
         &CSelection::Align, CSelection::AlignLeft, 2},
        {IdAlignRight, QT_TR_NOOP("&Right"), "align_right", QT_TR_NOOP("Align Right"),
         &CSelection::Align, CSelection::AlignRight, 2},
        {IdAlignTop, QT_TR_NOOP("&Top"), "align_top", QT_TR_NOOP("Align Top"), &CSelection::Align,
         CSelection::AlignTop, 2},
        {IdAlignBottom, QT_TR_NOOP("&Bottom"), "align_bottom", QT_TR_NOOP("Align Bottom"),
         &CSelection::Align, CSelection::AlignBottom, 2},
        {IdAlignHorzCentre, QT_TR_NOOP("&Horz. Centre"), "align_hcentre",
         QT_TR_NOOP("Align Horizontal Centre"), &CSelection::Align, CSelection::AlignHorzCentre, 2},
        {IdAlignVertCentre, QT_TR_NOOP("&Vert. Centre"), "align_vcentre",
         QT_TR_NOOP("Align Vertical Centre"), &CSelection::Align, CSelection::AlignVertCentre, 2},
        {IdCentreHorizontal, QT_TR_NOOP("&Horizontal"), "centre_horz",
         QT_TR_NOOP("Centre Horizontal"), &CSelection::CentreInLabel, 0, 1},
        {IdCentreVertical, QT_TR_NOOP("&Vertical"), "centre_vert", QT_TR_NOOP("Centre Vertical"),
         &CSelection::CentreInLabel, 1, 1},
        {IdSameWidth, QT_TR_NOOP("&Width"), "same_width", QT_TR_NOOP("Make Same Width"),
         &CSelection::MakeSameSize, CSelection::SizeWidth, 2},
        {IdSameHeight, QT_TR_NOOP("&Height"), "same_height", QT_TR_NOOP("Make Same Height"),
         &CSelection::MakeSameSize, CSelection::SizeHeight, 2},
        {IdSameSize, QT_TR_NOOP("&Both"), "same_size", QT_TR_NOOP("Make Same Size"),
         &CSelection::MakeSameSize, CSelection::SizeBoth, 2},
        {IdSpaceHorizontal, QT_TR_NOOP("&Horizontal"), "space_horz",
         QT_TR_NOOP("Space Horizontally"), &CSelection::SpaceEvenly, 0, 3},
        {IdSpaceVertical, QT_TR_NOOP("&Vertical"), "space_vert", QT_TR_NOOP("Space Vertically"),
         &CSelection::SpaceEvenly, 1, 3},
    };
    for (const Row& r : rows)
        t.Add({r.id, tr(r.text), r.icon, false, layout(r.operation, r.arg), selected(r.least),
               tr(r.tip)});

    // The barcodes' context menu and the barcode form's button.
    t.Add({IdChangeSymbology, tr("Symbology..."), nullptr, false,
           [this] {
               if (reportChange(m_selection.ChangeSymbology(this)))
                   viewport()->update();
               return true;
           },
           [this] {
               const CElement* primary = m_selection.GetPrimary();
               // The order matters: the primary element must be found in the list before
               // dynamic_cast reads the object, so a pointer the list no longer holds is never
               // followed.
               const bool barcode = primary && theElementList.Contains(primary) &&
                                    dynamic_cast<const BarcodeElementServices*>(primary);
               return CommandUiState{true, barcode && bool(Services().SelectBarcodeType), false};
           }});
}

// ---- label, paper and database ----------------------------------------------

void CDesignView::registerLabelCommands()
{
    CommandTable& t = m_commands;
    // Turns a plain yes-or-no test into a command's state function; the test runs again on every
    // query, so it follows changes to the globals it reads.
    const auto enabledWhen = [](std::function<bool()> f) {
        return [f = std::move(f)] { return CommandUiState{true, f(), false}; };
    };
    t.Add({IdPaperRotate,
           tr("&Rotate"),
           "paper_rotate",
           false,
           [this] {
               OnPaperRotate();
               return true;
           },
           {},
           tr("Rotate Paper")});
    // New and Edit share one handler and differ in this flag, which is handed on to the paper
    // dialog.
    const auto paperDesign = [this](bool edit) {
        return [this, edit] {
            OnPaperDesign(edit);
            return true;
        };
    };
    t.Add({IdPaperSelect, tr("&Select..."), "paper_select", false,
           [this] {
               OnPaperSelect();
               return true;
           },
           enabledWhen([] { return Services().SelectPaper && thePaper.StockCount() > 1; }),
           tr("Select Paper")});
    t.Add({IdPaperNew, tr("&New..."), nullptr, false, paperDesign(false),
           enabledWhen([] { return bool(Services().DesignPaper); })});
    t.Add({IdPaperEdit, tr("&Edit..."), nullptr, false, paperDesign(true), enabledWhen([] {
               // CurrentStock may return null, hence the test before BuiltIn is read. A built-in
               // stock cannot be edited, but New does not have this restriction.
               const tagPAPERINFO* stock = thePaper.CurrentStock();
               return Services().DesignPaper && stock && !stock->BuiltIn;
           })});
    t.Add({IdTextExport, tr("Text &Export..."), nullptr, false,
           [this] {
               OnTextExport();
               return true;
           },
           enabledWhen([this] { return document() != nullptr; })});
    t.Add({IdHeaderFooter, tr("&Header and Footer..."), nullptr, false, [this] {
               reportChange(thePageLabels.EditHeaderFooter(this, theGuideCtrl.DisplayUnits == 1));
               return true;
           }});
    // The close is queued, so this handler returns before the window starts to go. A view that is
    // its own top-level window is not closed.
    t.Add({IdLogOff, tr("Log O&ff..."), nullptr, false,
           [this] {
               // Cancel reads "Shut Down": the program closes.
               if (!theAccessControl.LogOn(true, this) && window() != this)
                   QMetaObject::invokeMethod(window(), "close", Qt::QueuedConnection);
               return true;
           },
           enabledWhen([] { return theAccessControl.IsAccessControlOn(); })});
    t.Add({IdDisplayUnitsChanged, QString(), nullptr, false,
           [this] { return OnDisplayUnitsChanged(); }});

    // Not offered for a label with a data store, which has to be disconnected first;
    // OnDatabaseConnect refuses that case as well.
    t.Add({IdDatabaseConnect, tr("&Connect..."), "database", false,
           [this] {
               OnDatabaseConnect();
               return true;
           },
           enabledWhen(
               [] { return wizardAvailable() && theDatabaseLink.LinkType != LINK_DATA_STORE; }),
           tr("Connect to Database")});
    t.Add({IdDatabaseDisconnect, tr("&Disconnect"), nullptr, false,
           [this] {
               OnDatabaseDisconnect();
               return true;
           },
           enabledWhen([] { return databasePresent() && theDatabaseLink.LinkType != LINK_NONE; })});
    t.Add({IdChangeDatabase, tr("&Change Database..."), nullptr, false,
           [this] {
               OnChangeDatabase();
               return true;
           },
           enabledWhen(
               [] { return wizardAvailable() && theDatabaseLink.LinkType == LINK_DATA_SOURCE; })});

    // A data source's properties need the wizard's support, a data store's only the database
    // support, because the store has its own dialog here. Without a link there is nothing to show.
    t.Add({IdDatabaseProperties, tr("Proper&ties..."), nullptr, false,
           [this] {
               OnDatabaseProperties();
               return true;
           },
           enabledWhen([] {
               switch (theDatabaseLink.LinkType) {
               case LINK_DATA_SOURCE:
                   return wizardAvailable();
               case LINK_DATA_STORE:
                   return databasePresent();
               default:
                   return false;
               }
           })});
    // A store keeps what is typed at print time: offered for a label without
    // a link that asks for something then.
    t.Add({IdDatabaseCreate, tr("Create Data &Store..."), nullptr, false,
           [this] {
               OnDatabaseCreate();
               return true;
           },
           enabledWhen([] {
               return databasePresent() && theDatabaseLink.LinkType == LINK_NONE &&
                      (theElementList.HasKeyboardData() || theVariableList.HasOptionList() ||
                       theVariableList.HasPromptedDateTime());
           })});
    t.Add({IdDataTree, tr("Data T&ree..."), nullptr, false,
           [this] {
               OnDataTree();
               return true;
           },
           enabledWhen([] { return theDataNodeMap.GetCount() > 0; })});

    // Preferences: the sheet opened at the command's page; the outline of
    // variable elements may have a new colour.
    const std::pair<int, const char*> preferences[] = {
        {IdPrefGeneral, QT_TR_NOOP("&General...")},   {IdPrefLines, QT_TR_NOOP("&Lines...")},
        {IdPrefBoxes, QT_TR_NOOP("&Boxes...")},       {IdPrefEllipses, QT_TR_NOOP("&Ellipses...")},
        {IdPrefText, QT_TR_NOOP("&Text...")},         {IdPrefBarcodes, QT_TR_NOOP("B&arcodes...")},
        {IdPrefPictures, QT_TR_NOOP("&Pictures...")}, {IdPrefSymbols, QT_TR_NOOP("&Symbols...")},
    };
    // The id is copied through an initialiser because a structured binding cannot be captured by
    // name in C++17. The view is redrawn only when the sheet reports true.
    for (const auto& [id, text] : preferences)
        t.Add({id, tr(text), nullptr, false, [this, id = id] {
                   if (ShowPreferences(this, id))
                       InvalidateAll(true);
                   return true;
               }});

    // The Preferences menu's Price Formats entries.
    t.Add({IdNewPriceFormat, tr("&New Price Format..."), nullptr, false,
           [this] {
               OnNewPriceFormat();
               return true;
           },
           enabledWhen([] { return bool(PriceFormats().NewFormat); })});
    // Shared by Edit and Delete: both first let the user pick a format, and both need more than
    // one in the list. With a count of 1 both entries are disabled.
    const auto chooseAndMore = [] {
        const PriceFormatDialogs& d = PriceFormats();
        return d.SelectFormat && thePriceFormatList.GetCount() > 1;
    };
    t.Add({IdEditPriceFormat, tr("&Edit Price Format..."), nullptr, false,
           [this] {
               OnEditPriceFormat();
               return true;
           },
           enabledWhen([chooseAndMore] { return chooseAndMore() && PriceFormats().EditFormat; })});
    t.Add({IdDeletePriceFormat, tr("&Delete Price Format..."), nullptr, false,
           [this] {
               OnDeletePriceFormat();
               return true;
           },
           enabledWhen(chooseAndMore)});
}

// Turns the label by a quarter: the printer first, then the elements. Returns false, with the
// selection and the undo list untouched, when the printer refuses the orientation.
bool CDesignView::OnPaperRotate()
{
    const int orientation = thePrinter.Orientation() == platform::OrientationPortrait
                                ? platform::OrientationLandscape
                                : platform::OrientationPortrait;
    // Must come before SetOrientation, or the undo record would hold the new orientation on both
    // sides.
    const PaperOfLabel before = paperOfLabelNow();
    if (!thePrinter.SetOrientation(orientation))
        return false;
    m_selection.Clear(this);
    // The printer's orientation is undone with the elements it turned.
    theUndoCtrl.Record(UndoGroupStart, nullptr);
    theElementList.RotateLabel(this);
    recordPaperChange(this, before);
    theUndoCtrl.Record(UndoGroupEnd, nullptr);
    OnViewWholeLabel();
    emit settingsChanged();
    emit modified();
    ReloadBackground();
    return true;
}

// Lets the user design a stock, starting from a copy of the current one, and puts the label on it.
// Cancelling leaves everything as it was, since only the copy was edited.
bool CDesignView::OnPaperDesign(bool editExisting)
{
    tagPAPERINFO stock;
    if (!Services().DesignPaper || !thePaper.GetStock(stock) ||
        !Services().DesignPaper(this, stock, editExisting))
        return false;
    // The elements scale from the stock as it was: an edited stock of the
    // same name is stored after them.
    return useStock(stock, thePrinter.GetBinName(), [&stock] {
        // Runs inside useStock, while the local stock still exists, so capturing it by reference
        // is enough. A stock that cannot be added returns false and makes useStock take the
        // scaling back; the user's stocks are saved only once it is in the list.
        if (!thePaper.AddStock(stock))
            return false;
        thePaper.SaveUserStocks();
        return true;
    });
}

// The dialog yields only names, so the stock is looked up before anything changes; a name not in
// the list ends the command. No store function is passed, as the stock is already in the list.
bool CDesignView::OnPaperSelect()
{
    QString name, bin;
    tagPAPERINFO stock;
    if (!Services().SelectPaper || !Services().SelectPaper(this, name, bin) ||
        !thePaper.GetStock(name, stock))
        return false;
    return useStock(stock, bin);
}

// Common end of designing and selecting a paper: scales the elements, stores the stock if asked
// to, selects it and records it all as one undo group. Returns false only when storing failed, and
// then without reporting the label as modified.
bool CDesignView::useStock(const tagPAPERINFO& stock, const QString& bin,
                           const std::function<bool()>& store)
{
    m_selection.Clear(this);
    // One step: every element as it was before the scaling, and the paper.
    const PaperOfLabel before = paperOfLabelNow();
    theUndoCtrl.Record(UndoGroupStart, nullptr);
    std::vector<CElement*> scaled;
    // Child elements are left out; the undo records are made for top-level elements only.
    for (CElement* e : theElementList)
        if (!e->IsChild)
            scaled.push_back(e);
    for (CElement* e : scaled)
        theUndoCtrl.Record(UndoModified, e);
    theElementList.ScaleToStock(this, stock.LabelWidth, stock.LabelHeight);
    // Without a store function there is nothing that can fail, so it counts as stored.
    const bool stored = !store || store();
    if (stored) {
        // Selection goes by name, so an edited or new stock must be in the list by now; selected
        // earlier, the name would find the old sizes or nothing.
        thePaper.SelectStock(stock.Name, bin);
        recordPaperChange(this, before);
    }
    // Closed on failure too, because the Undo below has to find a complete group. That group then
    // holds the elements alone, as the paper was never changed.
    theUndoCtrl.Record(UndoGroupEnd, nullptr);
    if (!stored) {
        // Not kept (already reported): the elements go back as they were.
        theUndoCtrl.Undo(this);
        viewport()->update();
        return false;
    }
    ReloadBackground();
    OnViewWholeLabel();
    // The label pane shows the stock now selected.
    emit settingsChanged();
    emit modified();
    return true;
}

// Proposes the label's own name with a .txt extension, or the "untitled" text for a label never
// saved. The folder is dropped; OnTextExport puts in the one last used.
QString CDesignView::ExportFileName(const QString& labelPath)
{
    const QString name = labelPath.isEmpty() ? platform::StringTable::text(msg::kUntitled)
                                             : QFileInfo(labelPath).fileName();
    return CFilePath(name).ChangeExtension(QStringLiteral(".txt"));
}

bool CDesignView::OnTextExport()
{
    CSignData* doc = document();
    if (!doc || !ChooseExportFile)
        return false;
    const QString proposed =
        QDir(DialogStartFolder(theLastTemplatePath)).filePath(ExportFileName(doc->GetPathName()));
    const QString path = ChooseExportFile(this, proposed);
    if (path.isEmpty())
        return false;
    const bool written = doc->ExportAsText(path);
    // The folder is remembered whether or not the writing succeeded, since the user did choose it.
    QString folder = QFileInfo(path).absolutePath();
    // The slash is added before the length is tested and counts towards it: a folder of 260
    // characters without one grows to 261 and is not remembered, leaving the earlier folder in
    // place.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    if (folder.size() <= kMaxPath)
        theLastTemplatePath = folder;
    return written;
}

// Replaces a data source by a new one, or makes the first connection. A label holds one link at a
// time, so the old one is closed before the wizard starts.
bool CDesignView::OnDatabaseConnect()
{
    if (theDatabaseLink.LinkType == LINK_DATA_STORE)
        return false;
    if (theDatabaseLink.LinkType == LINK_DATA_SOURCE) {
        // The question is asked only if elements would lose their fields. No is the default
        // button, and that answer leaves the link and the fields alone.
        if (theElementList.HasDatabaseField()) {
            if (platform::ShowMessage(msg::kOneConnectionPerLabel,
                                      platform::MB_YESNO | platform::MB_ICONWARNING |
                                          platform::MB_DEFBUTTON2) != platform::IDYES)
                return false;
            theElementList.UnlinkDatabaseElements();
        }
        theDatabaseLink.Close();
        // Reported here already, because the old link stays closed even if the wizard is then
        // cancelled and the function returns false.
        emit modified();
    }
    if (!runWizard(this))
        return false;
    emit modified();
    return true;
}

// Closes the link of either kind. Only a data source with fields in use by elements or variables
// needs a question; a data store is closed without one.
bool CDesignView::OnDatabaseDisconnect()
{
    if (theDatabaseLink.LinkType == LINK_NONE)
        return false;
    if (theDatabaseLink.LinkType == LINK_DATA_SOURCE &&
        (theElementList.HasDatabaseField() || theVariableList.UsesDatabaseField())) {
        if (platform::ShowMessage(msg::kDisconnectBreaksLinks,
                                  platform::MB_YESNO | platform::MB_ICONWARNING |
                                      platform::MB_DEFBUTTON2) != platform::IDYES)
            return false;
        // Elements and variables each keep their own ties to the database, so both are released
        // before the link closes.
        theElementList.UnlinkDatabaseElements();
        theVariableList.UnlinkDatabase();
    }
    theDatabaseLink.Close();
    emit modified();
    return true;
}

// Unlike connecting anew, this keeps the elements' fields and tries them against the new database.
// Once the warning is accepted the result is true even if the wizard is cancelled, because the
// label has changed.
bool CDesignView::OnChangeDatabase()
{
    if (platform::ShowMessage(msg::kChangeDatabaseWarning,
                              platform::MB_YESNO | platform::MB_ICONWARNING) != platform::IDYES)
        return false;
    theDatabaseLink.Close();
    if (runWizard(this)) {
        // True means the fields were found in the new database; otherwise the user is told that
        // links were lost. Either way the new connection stays.
        if (theElementList.CheckDatabaseFields())
            platform::ShowMessage(msg::kDatabaseChanged,
                                  platform::MB_OK | platform::MB_ICONINFORMATION);
        else
            platform::ShowMessage(msg::kDatabaseChangedLinksLost,
                                  platform::MB_OK | platform::MB_ICONWARNING);
    } else {
        theElementList.UnlinkDatabaseElements();
        platform::ShowMessage(msg::kDatabaseClosed, platform::MB_OK | platform::MB_ICONWARNING);
    }
    // The old link is gone either way.
    emit modified();
    return true;
}

// Used both to create a store and to show an existing one's properties. It does not report the
// label as modified; its callers do so when it returns true.
bool CDesignView::runDataStoreDialog()
{
    DataStoreDlgHost host;
    // A function and not a fixed string, so that a label saved through saveAs while the dialog is
    // open gives its new path.
    host.labelPath = [this] {
        const CSignData* doc = document();
        return doc ? doc->GetPathName() : QString();
    };
    host.saveAs = [this] { SendCommand(IdFileSaveAs); };
    CDataStoreDlg dialog(theDatabaseLink, theElementList, std::move(host), this);
    return dialog.exec() == QDialog::Accepted;
}

// Sends each kind of link to its own dialog; without a link nothing opens and the result is false.
bool CDesignView::OnDatabaseProperties()
{
    bool accepted = false;
    switch (theDatabaseLink.LinkType) {
    case LINK_DATA_SOURCE:
        accepted = database_services::link().ShowProperties(theDatabaseLink, this);
        break;
    case LINK_DATA_STORE:
        accepted = runDataStoreDialog();
        break;
    default:
        break;
    }
    if (accepted)
        emit modified();
    return accepted;
}

bool CDesignView::OnDatabaseCreate()
{
    // The link is tested first, so the dialog never opens for a label that already has one.
    if (theDatabaseLink.LinkType != LINK_NONE || !runDataStoreDialog())
        return false;
    emit modified();
    return true;
}

bool CDesignView::OnDataTree()
{
    CDataTreeDlg dialog(this);
    dialog.exec();
    return true;
}

// Does not report the label as modified: making a format changes no element.
bool CDesignView::OnNewPriceFormat()
{
    const PriceFormatDialogs& d = PriceFormats();
    return d.NewFormat && d.NewFormat(this);
}

bool CDesignView::OnEditPriceFormat()
{
    const PriceFormatDialogs& d = PriceFormats();
    if (!d.SelectFormat || !d.EditFormat)
        return false;
    const QString name = d.SelectFormat(this);
    if (name.isEmpty() || !d.EditFormat(this, name))
        return false;
    // An edited format that no element uses changes nothing in this label, so there is no redraw,
    // no modified signal, and the result is false even though the format was edited.
    if (!theElementList.IsPriceFormatUsed(name))
        return false;
    theElementList.RefreshPriceFormat(this, name);
    emit modified();
    return true;
}

bool CDesignView::OnDeletePriceFormat()
{
    const PriceFormatDialogs& d = PriceFormats();
    if (!d.SelectFormat)
        return false;
    const QString name = d.SelectFormat(this);
    // An empty name means the user cancelled, and is not looked up. A name the list does not know
    // ends the command in the same way.
    const tagPRICEFORMAT* format = name.isEmpty() ? nullptr : thePriceFormatList.Find(name);
    if (!format)
        return false;
    // Tested before the question, so the user is not asked to confirm a deletion that would be
    // refused. An element using the format would otherwise be left naming one that is gone.
    if (theElementList.IsPriceFormatUsed(name)) {
        platform::ShowMessage(msg::kPriceFormatInUse, platform::MB_OK);
        return false;
    }
    const QString text =
        platform::FormatString(platform::StringTable::text(msg::kDeletePriceFormat), {name});
    if (platform::ShowMessageText(text, platform::MB_YESNO | platform::MB_ICONQUESTION) !=
        platform::IDYES)
        return false;
    return thePriceFormatList.RemoveFormat(format);
}

// The selection is cleared and the property view dismissed before settingsChanged goes out, so its
// receivers find neither still open in the old units.
bool CDesignView::OnDisplayUnitsChanged()
{
    m_selection.Clear(this);
    ShowPropertyView(nullptr);
    emit settingsChanged();
    return true;
}
