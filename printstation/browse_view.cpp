/*
 * Shows a folder tree, a file list and a label preview, and swaps them for a data entry print view
 * and back. A folder chosen in the tree refills the list model and is passed to the preview; a
 * file chosen in the list is loaded into the preview, from where it can be printed. The
 * constructor reads the settings and registers the commands, while OnInitialUpdate makes the child
 * widgets, so code that may run earlier checks its pointers. The view mode holds the list style,
 * the hidden tree and the all-files choice as bits, and m_bPrintMode decides which children are
 * laid out.
 */
#include "printstation/browse_view.h"

#include "app/access_control.h"
#include "app/preferences.h"
#include "app/print_commands.h"
#include "database/file_browser.h"
#include "document/print_check.h"
#include "document/sign_data.h"
#include "document/value_check.h"
#include "document/zip_dialogs.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "platform/data_locations.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "platform/wait_cursor.h"
#include "printing/paper.h"
#include "printing/print_view.h"
#include "printing/printer.h"
#include "printing/sign_wnd.h"
#include "printstation/file_find_dlg.h"
#include "printstation/main_frame.h"
#include "printstation/preview_pane.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>

namespace {

// The list's column headings: Name, Size, Type, Modified.
constexpr int kColumnTitles[4] = {msg::kNameHeader, msg::kSizeHeader, msg::kTypeHeader,
                                  msg::kModifiedHeader};
// Without the dot, as QFileInfo::suffix returns it.
const QString kLabelSuffix = QStringLiteral("lab");

// Tree items carry their full path under this role, because their text is only the last name of
// it.
constexpr int kPathRole = Qt::UserRole;
// Set once an item's subfolders have been read, so that FillTreeChildren reads each folder a
// single time.
constexpr int kFilledRole = Qt::UserRole + 1;

// Built on first use and not during static initialisation, when there is no application object yet
// for the icons to rely on.
QFileIconProvider& iconProvider()
{
    static QFileIconProvider provider;
    return provider;
}

tagSHELLITEM makeItem(const QFileInfo& info)
{
    tagSHELLITEM item;
    item.path = info.absoluteFilePath();
    // The root directory has an empty file name, so its path serves as the name shown.
    item.displayName = info.fileName().isEmpty() ? item.path : info.fileName();
    item.typeName = iconProvider().type(info);
    item.folder = info.isDir();
    item.size = item.folder ? 0 : info.size();
    item.modified = info.lastModified();
    item.fileSystem = true;
    // A removable medium's mount point has no modified time worth showing.
    item.removable = item.folder && IsRemovableMountPoint(item.path);
    return item;
}

// A folder whose name ends in the label suffix does not count as a label. The case of the suffix
// is ignored, so both a.lab and A.LAB pass.
bool isLabelFile(const QFileInfo& info)
{
    return !info.isDir() && info.suffix().compare(kLabelSuffix, Qt::CaseInsensitive) == 0;
}

QString profilePath()
{
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty())
        program = QStringLiteral("Tavelle Print");
    return platform::Profile::programFile(program);
}

QString itemPath(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kPathRole).toString() : QString();
}

// The root already ends in a slash and must not get a second one: "/" and "data" give "/data",
// "/data" and "shop" give "/data/shop". The paths built here are compared as plain strings later,
// so a doubled slash would stop them matching.
QString childPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

// --- The list's entries ------------------------------------------------------------------

class CBrowseView::ListModel : public QAbstractTableModel
{
public:
    int rowCount(const QModelIndex& parent = {}) const override
    {
        // The table is flat: a valid parent has no rows. Without this the tree view used for the
        // details would take each entry to have children of its own.
        return parent.isValid() ? 0 : int(m_items.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : 4;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const tagSHELLITEM& item = m_items[size_t(index.row())];
        if (role == Qt::DisplayRole)
            return Text(item, index.column());
        if (role == Qt::DecorationRole && index.column() == 0)
            return iconProvider().icon(QFileInfo(item.path));
        // The size column alone is aligned right. The flags are turned into an int because that is
        // the form in which a view reads this role from the variant.
        if (role == Qt::TextAlignmentRole)
            return int(index.column() == 1 ? Qt::AlignRight | Qt::AlignVCenter
                                           : Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section > 3)
            return {};
        if (role == Qt::DisplayRole)
            return platform::StringTable::text(kColumnTitles[section]);
        if (role == Qt::TextAlignmentRole)
            return int(section == 1 ? Qt::AlignRight | Qt::AlignVCenter
                                    : Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }

    // The text of a column: the name, the size of a file, the type and the
    // modified time of a file-system entry (not of a removable medium).
    static QString Text(const tagSHELLITEM& item, int column)
    {
        switch (column) {
        case 0:
            return item.displayName;
        case 1:
            return item.fileSystem && !item.folder ? SizeText(item.size) : QString();
        case 2:
            return item.fileSystem ? item.typeName : QString();
        case 3:
            return item.fileSystem && !item.removable && item.modified.isValid()
                       ? item.modified.toString(QStringLiteral("dd/MM/yy HH:mm"))
                       : QString();
        default:
            return {};
        }
    }

    // Takes over the entries and sorts them inside one model reset, so no view sees them unsorted.
    // A reset clears the shared selection without a selectionChanged signal, so OnItemChanged does
    // not run and the callers must deal with the preview or the selection themselves.
    void SetItems(std::vector<tagSHELLITEM> items, int sortMode)
    {
        beginResetModel();
        m_items = std::move(items);
        sortItems(sortMode);
        endResetModel();
    }

    // Sorting is also done as a reset, which loses the selection; OnColumnClick puts it back by
    // path, as row numbers no longer mean the same entries.
    void Sort(int sortMode)
    {
        beginResetModel();
        sortItems(sortMode);
        endResetModel();
    }

    // The pointer goes into the model's own vector and holds only until the next SetItems or Sort.
    // A row out of range gives null.
    const tagSHELLITEM* At(int row) const
    {
        return row >= 0 && row < rowCount() ? &m_items[size_t(row)] : nullptr;
    }

    // Matches the path exactly, case included, and gives -1 when the list does not hold it.
    int RowOf(const QString& path) const
    {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].path == path)
                return int(i);
        return -1;
    }

private:
    void sortItems(int sortMode)
    {
        // A stable sort keeps entries that compare equal in their previous order, so sorting by
        // type after name leaves the names in order within one type, as far as the comparison
        // treats them as equal.
        std::stable_sort(m_items.begin(), m_items.end(),
                         [sortMode](const tagSHELLITEM& a, const tagSHELLITEM& b) {
                             return CompareShellItems(a, b, sortMode) < 0;
                         });
    }

    std::vector<tagSHELLITEM> m_items;
};

// --- The view --------------------------------------------------------------------------------

QString CBrowseView::SizeText(qint64 bytes)
{
    // Rounds up to whole kilobytes: 1 byte gives (1 + 1023) / 1024 = 1KB, 1024 bytes still give
    // 1KB and 1025 give 2KB. An empty file shows 0KB, and a negative size is treated as zero.
    return QStringLiteral("%1KB").arg((std::max<qint64>(bytes, 0) + 1023) / 1024);
}

const QString& CBrowseView::ProfileSection()
{
    static const QString section = QStringLiteral("Explorer");
    return section;
}

CBrowseView::CBrowseView(CMainFrame* frame, QWidget* parent)
    : QWidget(parent), m_frame(frame), m_model(std::make_unique<ListModel>())
{
    setObjectName(QStringLiteral("BrowseView"));
    const platform::Profile p(profilePath());
    // The mask drops stored bits above the lowest four. A missing entry gives style 2, the list in
    // columns, with the mask bits for other choices as that number leaves them.
    m_nViewMode = p.readInt(ProfileSection(), QStringLiteral("ViewMode"), 2) & 15;
    m_nSortMode = p.readInt(ProfileSection(), QStringLiteral("SortMode"), 0) & 7;
    for (int i = 0; i < 4; ++i) {
        const int w = p.readInt(ProfileSection(), QStringLiteral("ColWidth%1").arg(i), 100);
        // A stored width counts only from 1 to 9999; 0, a negative number or 10000 falls back to
        // 100, so a damaged entry cannot make a column vanish or run far off the view.
        m_colWidths[i] = w > 0 && w < 10000 ? w : 100;
    }
    registerCommands();
}

CBrowseView::~CBrowseView()
{
    // The settings are saved while the child widgets still exist, because the column widths are
    // read from the live header.
    OnDestroy();
    // The print view gives the label window back before the view goes.
    m_printView.reset();
}

// May be called before the preview exists; OnInitialUpdate then hands the stored document over.
// The view keeps a plain pointer and does not delete the document.
void CBrowseView::SetDocument(CSignData* document)
{
    m_document = document;
    if (m_preview)
        m_preview->SetDocument(document);
}

// Runs in the constructor, before there is a tree, a list or a preview. The handlers and state
// functions therefore look at the members when they are called, and cope with null pointers where
// they can be reached that early.
void CBrowseView::registerCommands()
{
    // Shared by the commands that move through the tree: they are enabled only while the tree is
    // shown and no data entry is going on.
    const auto treeShown = [this] {
        return CommandUiState{true, !(m_nViewMode & kTreeHidden) && !m_bPrintMode, false};
    };
    CommandTable& t = m_commands;
    t.Add({IdUpOneLevel, tr("&Up One Level"), nullptr, false,
           [this] {
               QTreeWidgetItem* item = selectedTreeItem();
               if (!item || !item->parent())
                   return false;
               // Changing the current item is enough: its signal runs OnSelChanged, which refills
               // the list and updates the preview.
               m_tree->setCurrentItem(item->parent());
               return true;
           },
           [this] {
               const QTreeWidgetItem* item = selectedTreeItem();
               return CommandUiState{true, !(m_nViewMode & kTreeHidden) && item && item->parent(),
                                     false};
           }});
    // The style numbers are the values kept in the style bits of m_nViewMode and switched on in
    // setListStyle, so they must stay in step with its cases and with the profile.
    const struct
    {
        int id;
        const char* text;
        int style;
        const char* icon;
    } styles[] = {{IdViewLargeIcons, QT_TR_NOOP("Lar&ge Icons"), 0, "large_icons"},
                  {IdViewSmallIcons, QT_TR_NOOP("S&mall Icons"), 1, "small_icons"},
                  {IdViewList, QT_TR_NOOP("&List"), 2, "list_view"},
                  {IdViewDetails, QT_TR_NOOP("&Details"), 3, "details_view"}};
    for (const auto& s : styles) {
        // Copied so that the lambdas hold the number itself; the array and the loop variable are
        // gone by the time a command runs.
        const int style = s.style;
        t.Add({s.id, tr(s.text), s.icon, true, Acting([this, style] { setListStyle(style); }),
               [this, style] {
                   return CommandUiState{true, true, (m_nViewMode & kStyleMask) == style};
               }});
    }
    t.Add({IdTavelleFolder, tr("&Tavelle Folder"), nullptr, false,
           [this] { return Navigate(platform::DataLocations::factoryFolder()); }, treeShown});
    // All Files and Labels Only are two sides of one bit, so exactly one of them is checked at a
    // time.
    t.Add({IdViewAllFiles, tr("&All Files"), nullptr, true,
           Acting([this] { setViewModeBit(kAllFiles, true); }), [this] {
               return CommandUiState{true, true, (m_nViewMode & kAllFiles) != 0};
           }});
    t.Add({IdViewLabelsOnly, tr("Labels &Only"), nullptr, true,
           Acting([this] { setViewModeBit(kAllFiles, false); }), [this] {
               return CommandUiState{true, true, (m_nViewMode & kAllFiles) == 0};
           }});
    t.Add({IdFindFiles, tr("&Find..."), nullptr, false, [this] { return OnFindFiles(); }, treeShown,
           tr("Find Files")});
    t.Add({IdViewShadow, tr("S&hadow"), nullptr, true, Acting([this] {
               thePreferences.GeneralPreferences.Shadow =
                   thePreferences.GeneralPreferences.Shadow ? 0 : 1;
               // The label shown takes the change at once.
               if (m_preview && m_preview->LabelWnd())
                   m_preview->LabelWnd()->SetShadow(thePreferences.GeneralPreferences.Shadow != 0);
           }),
           [] {
               return CommandUiState{true, true, thePreferences.GeneralPreferences.Shadow != 0};
           }});
    t.Add({IdLogOff, tr("&Log Off..."), nullptr, false, Acting([this] { OnLogOff(); }), [] {
               return CommandUiState{true, theAccessControl.IsAccessControlOn(), false};
           }});
    // Disabled in print mode, since toggling there would show the tree again on top of the print
    // view.
    t.Add({IdViewExplorer, tr("&Explorer"), nullptr, true, Acting([this] { toggleExplorer(); }),
           [this] {
               return CommandUiState{true, !m_bPrintMode, !(m_nViewMode & kTreeHidden)};
           }});
    t.Add({IdImportZip,
           tr("&Import From Zip..."),
           "zip_import",
           false,
           Acting([this] { OnImportFromZip(); }),
           {},
           tr("Zip Import")});
    t.Add({IdViewSingleLabel, tr("Single Label"), "single_label", true,
           Acting([this] { setPrintViewMode(0); }), [this] {
               return CommandUiState{true, m_bPrintMode != 0, thePrintViewMode == 0};
           }});
    t.Add({IdViewWholeSheet, tr("Whole Sheet"), "whole_sheet", true,
           Acting([this] { setPrintViewMode(1); }), [this] {
               // Needs more than one label on the sheet, as a sheet of one would look no different
               // from the single label.
               return CommandUiState{true, m_bPrintMode != 0 && thePrinter.LabelsPerSheet() > 1,
                                     thePrintViewMode == 1};
           }});
    t.Add({IdFilePrint, tr("&Print..."), "print", false, [this] { return OnPrint(); },
           [this] {
               return CommandUiState{true, CanPrint(), false};
           },
           tr("Print"), QKeySequence::Print});
    t.Add({IdCancelDataEntry, tr("Cancel Data Entry"), nullptr, false,
           [this] { return OnCancelDataEntry(); }});
    t.Add({IdFilePrintSetup, tr("P&rint Setup..."), nullptr, false,
           Acting([this] { OnPrintSetup(); })});
}

// Makes the children once; later calls return at the flag. The order matters: the tree, the list
// and the preview must all exist before InitTree, whose first selection fills the list and loads
// the preview through their signals. The flag is cleared only near the end, because OnSize uses
// all three without checking them.
void CBrowseView::OnInitialUpdate()
{
    if (!m_bNotInitialised)
        return;
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("FolderTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    connect(m_tree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { OnItemExpanding(item); });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { OnSelChanged(); });

    m_list = new QStackedWidget(this);
    m_list->setObjectName(QStringLiteral("FileList"));
    m_icons = new QListView(m_list);
    m_icons->setObjectName(QStringLiteral("FileIcons"));
    // The icon view and the details view show the same model, so filling or sorting it serves
    // both.
    m_icons->setModel(m_model.get());
    m_icons->setSelectionMode(QAbstractItemView::SingleSelection);
    m_icons->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_details = new QTreeView(m_list);
    m_details->setObjectName(QStringLiteral("FileDetails"));
    m_details->setModel(m_model.get());
    m_details->setRootIsDecorated(false);
    m_details->setItemsExpandable(false);
    m_details->setUniformRowHeights(true);
    m_details->setSelectionMode(QAbstractItemView::SingleSelection);
    m_details->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_details->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One selection for every style.
    m_details->setSelectionModel(m_icons->selectionModel());
    m_details->header()->setSectionsClickable(true);
    // A stretched last column would report the space left over in the view as its width, and that
    // would then be saved as the user's choice.
    m_details->header()->setStretchLastSection(false);
    for (int i = 0; i < 4; ++i)
        m_details->header()->resizeSection(i, m_colWidths[i]);
    connect(m_details->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { OnColumnClick(column); });
    m_list->addWidget(m_icons);
    m_list->addWidget(m_details);
    // The filter is put on both views because either can have the keyboard focus, depending on the
    // style.
    m_icons->installEventFilter(this);
    m_details->installEventFilter(this);
    // One connection covers both views, as they share this selection model.
    connect(m_icons->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnItemChanged(); });
    for (QAbstractItemView* v :
         {static_cast<QAbstractItemView*>(m_icons), static_cast<QAbstractItemView*>(m_details)})
        connect(v, &QAbstractItemView::doubleClicked, this, [this] { OnListDblClk(); });
    // Applies the style read from the profile; the constructor could only store it.
    setListStyle(m_nViewMode & kStyleMask);

    m_preview = new CPreviewPane(this);
    m_preview->SetDocument(m_document);
    m_preview->Create();
    connect(m_preview, &CPreviewPane::printRequested, this,
            [this] { emit commandSent(IdFilePrint); });
    // Old status text is cleared first on every change of label, so a message about an earlier
    // file does not stay beside the new one.
    connect(m_preview, &CPreviewPane::labelChanged, this, [this] {
        if (!m_frame)
            return;
        m_frame->statusBar()->clearMessage();
        // A preview emptied leaves no label's printer and paper behind.
        if (m_preview->LoadedPath().isEmpty()) {
            m_frame->SetPaperText(QString());
            m_frame->SetPrinterText(QString());
        } else {
            showPrinterTexts();
        }
    });
    const auto showMessage = [this](const QString& text) {
        if (m_frame)
            m_frame->statusBar()->showMessage(text);
    };
    connect(m_preview, &CPreviewPane::loadFailed, this, showMessage);
    connect(m_preview, &CPreviewPane::loadNote, this, showMessage);

    InitTree();
    // Children made after the view was shown show only when told to.
    m_tree->setVisible(!(m_nViewMode & kTreeHidden));
    m_list->show();
    m_preview->show();
    // From here on OnSize places the children, so the call of fitChildren has to come after it.
    m_bNotInitialised = 0;
    fitChildren();

    showPrinterTexts();
}

// Both texts come from global state that belongs to the label loaded last, so this is called again
// after each load. With no current stock the paper text is empty. EnsureDC comes before the device
// name is asked for.
void CBrowseView::showPrinterTexts()
{
    if (!m_frame)
        return;
    const tagPAPERINFO* stock = thePaper.CurrentStock();
    m_frame->SetPaperText(stock ? stock->Name : QString());
    thePrinter.EnsureDC();
    m_frame->SetPrinterText(thePrinter.DeviceName());
}

// --- The folder tree ---------------------------------------------------------------------

void CBrowseView::InitTree()
{
    auto* root = new QTreeWidgetItem(m_tree, {QStringLiteral("/")});
    root->setData(0, kPathRole, QStringLiteral("/"));
    root->setIcon(0, iconProvider().icon(QFileIconProvider::Computer));
    // The root has no children yet, and without this policy it would show no arrow to open it
    // with.
    root->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    root->setExpanded(true);
    QString start;
    if (m_document && !m_document->GetPathName().isEmpty())
        start = m_document->GetPathName();
    else if (!theLastTemplatePath.isEmpty())
        start = theLastTemplatePath;
    else
        start = QDir::currentPath();
    if (!Navigate(start))
        m_tree->setCurrentItem(root);
}

// Reads one level of subfolders, on demand and once. Folders created later do not appear by
// themselves; FindChildItem adds one when a path leads to it. The order is by name whatever the
// sort mode of the list.
void CBrowseView::FillTreeChildren(QTreeWidgetItem* item)
{
    if (!item || item->data(0, kFilledRole).toBool())
        return;
    // Marked before reading, so a folder that is empty or cannot be read is not tried again at
    // each expansion.
    item->setData(0, kFilledRole, true);
    const QDir dir(itemPath(item));
    std::vector<tagSHELLITEM> folders;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        folders.push_back(makeItem(info));
    std::stable_sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) {
        return CompareShellItems(a, b, ShellSortName) < 0;
    });
    for (const tagSHELLITEM& f : folders) {
        auto* child = new QTreeWidgetItem(item, {f.displayName});
        child->setData(0, kPathRole, f.path);
        child->setIcon(0, iconProvider().icon(QFileIconProvider::Folder));
        // Asking the iterator for a first entry tells whether there is any subfolder without
        // listing them all, which keeps large folders quick to show.
        QDirIterator sub(f.path, QDir::Dirs | QDir::NoDotAndDotDot);
        child->setChildIndicatorPolicy(sub.hasNext()
                                           ? QTreeWidgetItem::ShowIndicator
                                           : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }
    // The arrow was only a guess for an item not yet read; with nothing found it is taken away.
    if (folders.empty())
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void CBrowseView::OnItemExpanding(QTreeWidgetItem* item)
{
    if (item->data(0, kFilledRole).toBool())
        return;
    platform::WaitCursor wait;
    FillTreeChildren(item);
}

// Finds a child by name, reading the folder first if need be. Exact compares the whole name;
// otherwise the first child containing the text is returned. An exact search that fails in the
// tree still asks the disk, and a folder found there gets an item of its own at the end of its
// siblings. Null means there is no such folder.
QTreeWidgetItem* CBrowseView::FindChildItem(QTreeWidgetItem* item, const QString& name, bool exact)
{
    if (!item)
        return nullptr;
    FillTreeChildren(item);
    QTreeWidgetItem* folded = nullptr;
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        const QString text = child->text(0);
        if (exact) {
            // The name as written wins over one that differs only in case.
            if (text == name)
                return child;
            // The first match that differs only in case is kept while the search goes on: with
            // Labels and labels side by side, "labels" passes over the first and returns the
            // second, while "LABELS" ends with the first.
            if (!folded && text.compare(name, Qt::CaseInsensitive) == 0)
                folded = child;
        } else if (text.contains(name, Qt::CaseInsensitive)) {
            return child;
        }
    }
    if (folded)
        return folded;
    // A hidden folder is not listed, but a path may still lead through it.
    const QString path = childPath(itemPath(item), name);
    // The names "." and ".." are real directories on disk, but an item for them would lead back to
    // the same folder or its parent and let the tree nest without end.
    if (exact && !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
        QFileInfo(path).isDir()) {
        auto* child = new QTreeWidgetItem(item, {name});
        child->setData(0, kPathRole, path);
        child->setIcon(0, iconProvider().icon(QFileIconProvider::Folder));
        // The new item has not been read, so it shows an arrow until expanding it fills it.
        child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        return child;
    }
    return nullptr;
}

// Walks the path from the root, one name at a time, and makes the tree items it needs on the way.
// For "/data/shop/a.lab" it steps into data and shop, finds a.lab to be a file, selects the folder
// shop and then the file in the list. It needs the root item made by InitTree. On failure it
// returns false with the selection unchanged, though folders read on the way stay in the tree.
bool CBrowseView::Navigate(const QString& path)
{
    if (!m_tree || path.isEmpty())
        return false;
    platform::WaitCursor wait;
    // A relative path is taken from the current directory, and cleaning removes "." and ".." so
    // that each name left is a real step down.
    const QString absolute =
        QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath());
    // The path "/" gives no names at all, so the loop is skipped and the root itself is selected.
    const QStringList names = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QTreeWidgetItem* item = m_tree->topLevelItem(0);
    QString file;
    for (int i = 0; i < names.size(); ++i) {
        if (QTreeWidgetItem* child = FindChildItem(item, names.at(i), true)) {
            item = child;
            continue;
        }
        // Only the last name may be a file; anything else cannot be followed.
        if (i == names.size() - 1 && QFileInfo(childPath(itemPath(item), names.at(i))).isFile()) {
            file = childPath(itemPath(item), names.at(i));
            break;
        }
        return false;
    }
    // Only the ancestors are opened; the target stays as it was.
    for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
        up->setExpanded(true);
    // Setting the item that is already current sends no signal, so the list is refilled by hand; a
    // file just written to the same folder is then found.
    if (m_tree->currentItem() == item)
        OnSelChanged();
    else
        m_tree->setCurrentItem(item);
    m_tree->scrollToItem(item);
    if (!file.isEmpty()) {
        // Must come after the folder is selected, because that fills the list in which the file is
        // looked up.
        selectListPath(file);
        // The keys go on from the label shown, not from its folder.
        if (QAbstractItemView* v = CurrentListView())
            v->setFocus(Qt::OtherFocusReason);
    }
    return true;
}

QTreeWidgetItem* CBrowseView::selectedTreeItem() const
{
    return m_tree ? m_tree->currentItem() : nullptr;
}

QString CBrowseView::SelectedFolder() const
{
    return itemPath(selectedTreeItem());
}

// Follows each change of the current folder. The list is refilled by a model reset, which sends no
// selection signal, so the preview is handled here.
void CBrowseView::OnSelChanged()
{
    platform::WaitCursor wait;
    const QString folder = SelectedFolder();
    FillList(folder);
    if (!m_preview)
        return;
    m_preview->SetFolder(folder);
    // A label of another folder is no longer in the list: it leaves the preview.
    const QString shown = m_preview->LoadedPath();
    // Both sides are made absolute and compared as folders: with /data/a.lab shown, choosing /data
    // keeps the label, while choosing /shop or the subfolder /data/old empties the preview.
    if (!shown.isEmpty() &&
        QFileInfo(shown).absolutePath() != QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
        m_preview->Load(QString());
}

// --- The file list ---------------------------------------------------------------------------

void CBrowseView::FillList(const QString& folder)
{
    std::vector<tagSHELLITEM> items;
    if (!folder.isEmpty()) {
        const QDir dir(folder);
        const bool all = (m_nViewMode & kAllFiles) != 0;
        for (const QFileInfo& info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (all || isLabelFile(info))
                items.push_back(makeItem(info));
        }
    }
    m_model->SetItems(std::move(items), m_nSortMode);
}

// A click on the column already sorted by flips the direction; a click on another starts there in
// ascending order. From mode 0, column 0 gives 0 with the descending bit set, and column 1 after
// that gives plain 1.
void CBrowseView::OnColumnClick(int column)
{
    if (column < 0 || column > 3)
        return;
    // The column sits in the low bits of the sort mode, which the list style's mask also picks
    // out; the descending bit lies outside it.
    if ((m_nSortMode & kStyleMask) == column)
        m_nSortMode ^= kShellSortDescending;
    else
        m_nSortMode = column;
    // Read before the sort, whose model reset clears the selection.
    const QString selected = SelectedPath();
    m_model->Sort(m_nSortMode);
    if (m_details)
        m_details->header()->setSortIndicator(column, (m_nSortMode & kShellSortDescending)
                                                          ? Qt::DescendingOrder
                                                          : Qt::AscendingOrder);
    // The entry stays selected through the sort; it is not chosen again.
    if (!selected.isEmpty()) {
        // The flag makes OnItemChanged ignore the signal from reselecting, which would otherwise
        // read the label into the preview again.
        m_bResorting = true;
        selectListPath(selected);
        m_bResorting = false;
    }
}

QModelIndex CBrowseView::listIndex(int row) const
{
    return m_model->index(row, 0);
}

int CBrowseView::ListCount() const
{
    return m_model->rowCount();
}

const tagSHELLITEM* CBrowseView::Item(int row) const
{
    return m_model->At(row);
}

QString CBrowseView::ItemText(int row, int column) const
{
    const tagSHELLITEM* item = m_model->At(row);
    return item ? ListModel::Text(*item, column) : QString();
}

QString CBrowseView::SelectedPath() const
{
    if (!m_icons)
        return {};
    // In the details view a row is selected with all its columns, so several indexes come back,
    // all of the same row; the first is enough.
    const QModelIndexList rows = m_icons->selectionModel()->selectedIndexes();
    if (rows.isEmpty())
        return {};
    const tagSHELLITEM* item = m_model->At(rows.first().row());
    return item ? item->path : QString();
}

// Selecting an entry here has the same effect as a click: the signal reaches OnItemChanged, which
// loads the preview. A path the list does not show, such as a file hidden by labels-only mode,
// leaves the selection alone.
void CBrowseView::selectListPath(const QString& path)
{
    const int row = m_model->RowOf(path);
    if (row < 0 || !m_icons)
        return;
    const QModelIndex index = listIndex(row);
    m_icons->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
    if (QAbstractItemView* v = CurrentListView())
        v->scrollTo(index);
}

bool CBrowseView::eventFilter(QObject* watched, QEvent* event)
{
    // Entered with nothing selected, the list marks its first entry current
    // without selecting it: the first Up or Down selects that entry rather
    // than moving past it.
    if (event->type() == QEvent::KeyPress && (watched == m_icons || watched == m_details)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* view = static_cast<QAbstractItemView*>(watched);
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) &&
            key->modifiers() == Qt::NoModifier && !view->selectionModel()->hasSelection() &&
            ListCount() > 0) {
            const QModelIndex current = view->currentIndex();
            const QModelIndex index = current.isValid() ? current : listIndex(0);
            view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
            view->scrollTo(index);
            // The key is used up here; passed on, it would move the selection one entry further.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CBrowseView::OnItemChanged()
{
    if (!m_preview || m_bResorting)
        return;
    const QModelIndexList rows = m_icons->selectionModel()->selectedIndexes();
    // A cleared selection leaves the preview as it is; emptying it on a change of folder is the
    // business of OnSelChanged.
    if (rows.isEmpty())
        return;
    const tagSHELLITEM* item = m_model->At(rows.first().row());
    if (!item)
        return;
    // A file chosen again is read again: it may have changed since.
    if (item->fileSystem && !item->folder) {
        m_preview->Load(item->path);
    } else {
        // An entry without a file behind it, such as a folder, empties the preview, so that the
        // label shown cannot be mistaken for the selected entry.
        m_preview->Load(QString());
    }
}

// The search starts in the selected folder, and the file chosen is reached through Navigate, which
// selects its folder and loads it. False means cancelled, no result, or a path that cannot be
// followed.
bool CBrowseView::OnFindFiles()
{
    CFileFindDlg dialog(this);
    dialog.m_strStartFolder = SelectedFolder();
    if (dialog.DoModal() != QDialog::Accepted || dialog.m_strPath.isEmpty())
        return false;
    return Navigate(dialog.m_strPath);
}

// Opens a folder by making its tree item current, so tree, list and preview move together. A
// double click on a file does nothing more than the selection already did.
void CBrowseView::OnListDblClk()
{
    const QModelIndexList rows = m_icons->selectionModel()->selectedIndexes();
    const tagSHELLITEM* item = rows.isEmpty() ? nullptr : m_model->At(rows.first().row());
    QTreeWidgetItem* folder = selectedTreeItem();
    if (!item || !item->folder || !folder)
        return;
    FillTreeChildren(folder);
    folder->setExpanded(true);
    for (int i = 0; i < folder->childCount(); ++i) {
        if (folder->child(i)->text(0) == item->displayName) {
            // This refills the list, and item points into the old entries, so it must not be used
            // after this call.
            m_tree->setCurrentItem(folder->child(i));
            return;
        }
    }
    // A hidden folder shown by All Files has no tree item yet.
    if (QTreeWidgetItem* child = FindChildItem(folder, item->displayName, true))
        m_tree->setCurrentItem(child);
}

QWidget* CBrowseView::List() const
{
    return m_list;
}

// Style 3 is the details view and the other styles share the icon view. Null until OnInitialUpdate
// has made them.
QAbstractItemView* CBrowseView::CurrentListView() const
{
    if (!m_list)
        return nullptr;
    return (m_nViewMode & kStyleMask) == 3 ? static_cast<QAbstractItemView*>(m_details)
                                           : static_cast<QAbstractItemView*>(m_icons);
}

// Once the header exists it is asked, because the user can drag its columns and m_colWidths does
// not follow that. Before then the stored width counts.
int CBrowseView::ColumnWidth(int column) const
{
    if (column < 0 || column > 3)
        return 0;
    return m_details ? m_details->header()->sectionSize(column) : m_colWidths[column];
}

void CBrowseView::SetColumnWidth(int column, int width)
{
    if (column < 0 || column > 3)
        return;
    m_colWidths[column] = width;
    if (m_details)
        m_details->header()->resizeSection(column, width);
}

// Replaces the style bits and keeps the others, then sets up the view. Before the list exists only
// the number is stored, and OnInitialUpdate calls again with it. Styles 0 to 2 are one icon view
// with different settings, so each case sets the flow and size that another may have left behind.
void CBrowseView::setListStyle(int style)
{
    m_nViewMode = (m_nViewMode & ~kStyleMask) | (style & kStyleMask);
    if (!m_list)
        return;
    switch (style) {
    case 0: // large icons, arranged from the top
        m_icons->setViewMode(QListView::IconMode);
        m_icons->setIconSize(QSize(32, 32));
        m_icons->setFlow(QListView::LeftToRight);
        m_icons->setWrapping(true);
        m_icons->setMovement(QListView::Static);
        m_icons->setResizeMode(QListView::Adjust);
        break;
    case 1: // small icons in rows
        m_icons->setViewMode(QListView::ListMode);
        m_icons->setIconSize(QSize(16, 16));
        m_icons->setFlow(QListView::LeftToRight);
        m_icons->setWrapping(true);
        m_icons->setResizeMode(QListView::Adjust);
        break;
    case 2: // a list in columns
        m_icons->setViewMode(QListView::ListMode);
        m_icons->setIconSize(QSize(16, 16));
        m_icons->setFlow(QListView::TopToBottom);
        m_icons->setWrapping(true);
        m_icons->setResizeMode(QListView::Adjust);
        break;
    default:
        break;
    }
    m_list->setCurrentWidget(style == 3 ? static_cast<QWidget*>(m_details)
                                        : static_cast<QWidget*>(m_icons));
    // Lays the entries out at once in the new flow and icon size, rather than at some later event.
    if (style != 3)
        m_icons->doItemsLayout();
}

void CBrowseView::setViewModeBit(int bit, bool on)
{
    const int mode = on ? (m_nViewMode | bit) : (m_nViewMode & ~bit);
    // Choosing what is already set must not refill the list, as that would drop the selection.
    if (mode == m_nViewMode)
        return;
    m_nViewMode = mode;
    // The all-files bit decides which entries FillList takes, so only that one needs the folder
    // read again.
    if (bit == kAllFiles && m_tree)
        FillList(SelectedFolder());
}

void CBrowseView::toggleExplorer()
{
    m_nViewMode ^= kTreeHidden;
    if (!m_tree)
        return;
    m_tree->setVisible(!(m_nViewMode & kTreeHidden));
    fitChildren();
}

// --- Sizing ------------------------------------------------------------------------------

void CBrowseView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitChildren();
}

void CBrowseView::fitChildren()
{
    OnSize(width(), height());
}

// The upper two thirds hold the tree and the list side by side, the rest the preview. At 800 by
// 600, h is 2 * (600 / 3) = 400: the tree and the list get 400 by 400 each and the preview the
// lowest 200 rows. A height of 601 still gives 400, and the odd row goes to the preview. With the
// tree hidden the list takes the full width.
void CBrowseView::OnSize(int cx, int cy)
{
    if (m_bNotInitialised)
        return;
    // In print mode the three children are hidden, so only the print view is laid out;
    // OnCancelDataEntry catches up with any resize missed here.
    if (m_bPrintMode) {
        if (m_printView)
            m_printView->RecalcLayout();
        return;
    }
    const int h = 2 * (cy / 3);
    m_tree->setGeometry(0, 0, cx / 2, h);
    if (m_nViewMode & kTreeHidden)
        m_list->setGeometry(0, 0, cx, h);
    else
        m_list->setGeometry(cx / 2, 0, cx / 2, h);
    // A QRect made from two points includes both corners, hence the minus one on each side.
    m_preview->SetPlacement(QRect(QPoint(0, h), QPoint(cx - 1, cy - 1)));
}

// --- Settings ---------------------------------------------------------------------------------

void CBrowseView::OnDestroy()
{
    // The destructor calls this too, so the flag keeps the settings from being written twice.
    if (m_destroyed)
        return;
    m_destroyed = true;
    saveSettings();
}

void CBrowseView::saveSettings()
{
    platform::Profile p(profilePath());
    p.writeDword(ProfileSection(), QStringLiteral("ViewMode"), quint32(m_nViewMode));
    p.writeDword(ProfileSection(), QStringLiteral("SortMode"), quint32(m_nSortMode));
    // The widths are the Details view's: kept only when that is how the
    // view was left.
    if (m_nViewMode == 3) {
        for (int i = 0; i < 4; ++i)
            p.writeDword(ProfileSection(), QStringLiteral("ColWidth%1").arg(i),
                         quint32(ColumnWidth(i)));
    }
    p.sync();
}

// --- Commands ------------------------------------------------------------------------------

void CBrowseView::OnLogOff()
{
    // When the new log on is refused or cancelled, the window closes rather than stay open with
    // nobody logged on.
    if (!theAccessControl.LogOn(true, window()))
        window()->close();
}

void CBrowseView::OnImportFromZip()
{
    const QString label = RunZipImport(window());
    if (label.isEmpty())
        return;
    // If the tree cannot follow the path, the imported label is still shown: it is loaded straight
    // into the preview and its folder is passed along.
    if (!Navigate(label) && m_preview) {
        m_preview->Load(label);
        m_preview->SetFolder(QFileInfo(label).absolutePath());
    }
}

void CBrowseView::OnPrintSetup()
{
    if (thePrinter.PrintSetup(window()) != platform::IDOK)
        return;
    // The elements are told of the new printer before anything is repainted, so the repaints below
    // already use it.
    theElementList.OnPrinterChanged(nullptr);
    thePrinter.EnsureDC();
    if (m_frame)
        m_frame->SetPrinterText(thePrinter.DeviceName());
    update();
    if (m_preview)
        m_preview->update();
}

void CBrowseView::setPrintViewMode(int mode)
{
    if (!m_bPrintMode || !m_printView)
        return;
    // Kept in a global as well, because the check marks of the Single Label and Whole Sheet
    // commands are read from it.
    thePrintViewMode = mode;
    m_printView->SetViewMode(mode);
}

// Needs a document with a file name and a label in the preview, and is false during data entry, so
// a second print view cannot be started over the first. OnPrint asks again, as it may be called
// without the command's state having been looked at.
bool CBrowseView::CanPrint() const
{
    if (m_bPrintMode || !m_document || m_document->GetPathName().isEmpty() || !m_preview ||
        m_preview->LoadedPath().isEmpty())
        return false;
    // Data entry needs its pane.
    return !theElementList.HasVariableData() || CMainFrame::HasFormView(CMainFrame::FormDataEntry);
}

// The checks run first and may each end the command before anything has changed. A label with
// variable data then opens the data entry view, where printing goes on; one without goes through
// the print dialog. Only when that succeeds is the label's folder remembered and the label added
// to the recent files.
bool CBrowseView::OnPrint()
{
    if (!CanPrint())
        return false;
    if (!ConfirmPrintingUnprintable(theElementList))
        return false;
    // A label whose data cannot be read is not printed: one message says why.
    if (!ConfirmDatabaseFields())
        return false;
    // Fixed data its element cannot print (a barcode's placeholder) is not printed either.
    if (!ConfirmFixedValues(theElementList))
        return false;
    if (theElementList.HasVariableData()) {
        std::unique_ptr<CPrintView> printView = CreateDataEntryPrintView(this);
        if (!printView)
            return false;
        m_printView = std::move(printView);
        // If the frame refuses data entry, the print view is dropped while the browse children are
        // still visible, so the view remains as it was.
        if (m_frame && !m_frame->SetDataEntryMode(true)) {
            m_printView.reset();
            return false;
        }
        m_tree->hide();
        m_list->hide();
        m_preview->hide();
        // Set before the layout, so that any resize from now on goes to the print view and not to
        // the hidden children.
        m_bPrintMode = 1;
        m_printView->RecalcLayout();
    } else if (!printWithDialog()) {
        return false;
    }
    const QString path = m_document->GetPathName();
    theLastTemplatePath = QFileInfo(path).absolutePath();
    // The stored folder ends in one slash: /data/shop/a.lab gives "/data/shop/", and a label in
    // the root gives "/" with nothing added. InitTree starts from it when there is no document
    // path.
    if (!theLastTemplatePath.endsWith(QLatin1Char('/')))
        theLastTemplatePath += QLatin1Char('/');
    // This member is a callback that need not be set.
    if (m_document->AddToRecentFiles)
        m_document->AddToRecentFiles(path);
    return true;
}

bool CBrowseView::printWithDialog()
{
    // The print station never changes a label: one with a file may go into
    // the queue.
    CSignData* doc = m_document;
    return PrintWithDialog(this, doc, [doc] { return doc && !doc->GetPathName().isEmpty(); });
}

// Undoes what OnPrint did for data entry, and returns false when there is none to cancel.
bool CBrowseView::OnCancelDataEntry()
{
    if (!m_bPrintMode)
        return false;
    // Cleared first, because OnSize would otherwise return early at fitChildren and leave the
    // children at their old places.
    m_bPrintMode = 0;
    // The print view goes before the preview is shown, since it hands the label window back as it
    // is destroyed.
    m_printView.reset();
    if (m_frame)
        m_frame->SetDataEntryMode(false);
    // The tree returns only if the user had it shown; the list and the preview have no such
    // setting.
    m_tree->setVisible(!(m_nViewMode & kTreeHidden));
    m_list->show();
    m_preview->show();
    fitChildren();
    return true;
}
