/*
 * Browses the file system in a folder tree and a file list, and turns the path box into either a
 * new filter or a file to connect to. Selecting a tree folder calls FillFileList, which reads its
 * entries under m_filter into m_items; sortList then orders m_items and rebuilds the rows from it.
 * Tree folders are read on first expansion, by ExpandFolder. A file picked in the list goes into
 * the path box, and validatePage reads that box rather than the list selection. The filter must be
 * set before the list is filled, as the fill uses it.
 */
#include "database/dbase_page2.h"

#include "database/database_link.h"
#include "database/file_browser.h"
#include "database/wizard_pages.h"
#include "model/file_path.h"
#include "model/globals.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/wait_cursor.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kPathRole = Qt::UserRole;
// Set on a tree item once its subfolders have been read, so that they are added only once.
constexpr int kExpandedRole = Qt::UserRole + 1;
constexpr int kFolderRole = Qt::UserRole + 2;
// m_viewFlags combines this bit with one of the two view values below: 2 is the plain list, 2 | 4
// = 6 the list under a filter for which ListsEverything holds, 3 | 4 = 7 the same in details.
constexpr int kListEverything = 4;
constexpr int kViewList = 2;
constexpr int kViewDetails = 3;
// The list's column titles: Name, Size, Type, Modified.
constexpr int kColumnTitles[] = {msg::kNameHeader, msg::kSizeHeader, msg::kTypeHeader,
                                 msg::kModifiedHeader};

QToolButton* toolButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

CDbasePage2::CDbasePage2(CDatabaseLink& link, QWidget* parent) : QWizardPage(parent), m_link(link)
{
    setTitle(tr("Select Database File"));
    m_pathBox = new QLineEdit(this);
    m_up = toolButton(this, QStyle::SP_FileDialogToParent, tr("Up One Level"));
    m_listButton = toolButton(this, QStyle::SP_FileDialogListView, tr("List"));
    m_detailsButton = toolButton(this, QStyle::SP_FileDialogDetailedView, tr("Details"));
    m_listButton->setCheckable(true);
    m_detailsButton->setCheckable(true);
    m_listButton->setChecked(true);

    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setSortingEnabled(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    QStringList titles;
    for (int id : kColumnTitles)
        titles << platform::StringTable::text(id);
    m_list->setHeaderLabels(titles);
    m_list->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    // Sorting is off in the widget, so the header must be made clickable by hand for column clicks
    // to reach OnColumnClickFileList.
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setSortIndicatorShown(false);

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_pathBox, 1);
    bar->addWidget(m_up);
    bar->addWidget(m_listButton);
    bar->addWidget(m_detailsButton);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_tree);
    splitter->addWidget(m_list);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(splitter, 1);

    connect(m_up, &QToolButton::clicked, this, [this] { OnUpOneLevel(); });
    connect(m_listButton, &QToolButton::clicked, this, [this] { OnList(); });
    connect(m_detailsButton, &QToolButton::clicked, this, [this] { OnDetails(); });
    connect(m_tree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { ExpandFolder(item); });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { FillFileList(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { OnItemChangedFileList(); });
    connect(m_list->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { OnColumnClickFileList(column); });
    OnList();
}

QString CDbasePage2::typePattern() const
{
    return QString::fromLatin1(m_link.FileType->pattern);
}

QString CDbasePage2::SelectedFolder() const
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    return item ? item->data(0, kPathRole).toString() : QString();
}

void CDbasePage2::initializePage()
{
    // An empty tree marks the first visit. Later visits keep the folder and the path box unless
    // the type's pattern differs from the filter.
    if (m_tree->topLevelItemCount() == 0) {
        m_filter = typePattern();
        // Only bit 4 is replaced and the view value stays: flags 3 become 7 when the filter lists
        // everything, and 7 becomes 3 when it does not.
        m_viewFlags =
            (m_viewFlags & ~kListEverything) | (ListsEverything(m_filter) ? kListEverything : 0);
        m_pathBox->setText(m_filter);
        InsertTreeItem(nullptr, MakeShellItem(QStringLiteral("/")));
        m_tree->topLevelItem(0)->setExpanded(true);
        // The folder of the last database is opened, for example /data for /data/list.dbf; without
        // one it is the current directory.
        NavigateTo(theLastDatabasePath.isEmpty() ? QDir::currentPath()
                                                 : QFileInfo(theLastDatabasePath).absolutePath());
        return;
    }
    if (m_filter != typePattern()) {
        m_filter = typePattern();
        m_viewFlags =
            (m_viewFlags & ~kListEverything) | (ListsEverything(m_filter) ? kListEverything : 0);
        m_pathBox->setText(m_filter);
        FillFileList();
    }
}

QTreeWidgetItem* CDbasePage2::InsertTreeItem(QTreeWidgetItem* parent, const tagSHELLITEM& folder)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, folder.path == QLatin1String("/") ? folder.path : folder.displayName);
    item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    item->setData(0, kPathRole, folder.path);
    // The expander is shown before the subfolders are known; without it the user could not open a
    // folder that has not been read yet.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    if (parent)
        parent->addChild(item);
    else
        m_tree->addTopLevelItem(item);
    return item;
}

void CDbasePage2::ExpandFolder(QTreeWidgetItem* item)
{
    if (item->data(0, kExpandedRole).toBool())
        return;
    platform::WaitCursor wait;
    item->setData(0, kExpandedRole, true);
    QList<tagSHELLITEM> folders = ListSubfolders(item->data(0, kPathRole).toString());
    std::stable_sort(folders.begin(), folders.end(),
                     [](const tagSHELLITEM& a, const tagSHELLITEM& b) {
                         return CompareShellItems(a, b, ShellSortName) < 0;
                     });
    for (const tagSHELLITEM& folder : folders)
        InsertTreeItem(item, folder);
    // The children are known now, so a folder without subfolders loses its expander.
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void CDbasePage2::NavigateTo(const QString& path)
{
    const BrowseTarget target = ResolveBrowsePath(path);
    if (!target.found || m_tree->topLevelItemCount() == 0)
        return;
    platform::WaitCursor wait;
    QTreeWidgetItem* item = m_tree->topLevelItem(0);
    QString reached = QStringLiteral("/");
    // Walks down one part at a time: /data/sales gives reached = /data, then /data/sales. Each
    // level is read by ExpandFolder before its children are compared, and the paths must match
    // exactly. The root alone yields no parts and leaves item at the top.
    for (const QString& part : target.folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        reached = QDir(reached).filePath(part);
        ExpandFolder(item);
        QTreeWidgetItem* child = nullptr;
        for (int i = 0; i < item->childCount() && !child; ++i) {
            if (item->child(i)->data(0, kPathRole).toString() == reached)
                child = item->child(i);
        }
        // A hidden folder named by the path is shown once it is asked for.
        if (!child)
            child = InsertTreeItem(item, MakeShellItem(reached));
        item = child;
    }
    // setCurrentItem emits currentItemChanged, which fills the list, but not when the item is
    // current already. The list is then filled directly, as the filter may have changed.
    if (m_tree->currentItem() == item)
        FillFileList();
    else
        m_tree->setCurrentItem(item);
    m_tree->scrollToItem(item);
    if (target.file.isEmpty())
        return;
    // The list is filled by now. Selecting the entry also puts a file's path into the path box
    // through OnItemChangedFileList; a file the filter leaves out is just not selected.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* entry = m_list->topLevelItem(i);
        if (entry->text(0) == target.file) {
            m_list->setCurrentItem(entry);
            m_list->scrollToItem(entry);
            break;
        }
    }
}

void CDbasePage2::FillFileList()
{
    platform::WaitCursor wait;
    m_items.clear();
    const QString folder = SelectedFolder();
    if (!folder.isEmpty())
        m_items = ListFolder(folder, m_filter, m_removable);
    sortList();
}

void CDbasePage2::sortList()
{
    // The group flag is added for the comparison only and is not stored in m_sortMode.
    const int mode = m_sortMode | kShellSortReverseGroups;
    // Stable and in place: entries that compare equal keep the order of the previous sort of the
    // same listing.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [mode](const tagSHELLITEM& a, const tagSHELLITEM& b) {
                         return CompareShellItems(a, b, mode) < 0;
                     });
    // Rebuilding the rows drops the selection; with signals blocked, OnItemChangedFileList does
    // not run in the middle of it.
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (const tagSHELLITEM& entry : std::as_const(m_items)) {
        auto* row = new QTreeWidgetItem;
        const CFilePath path(entry.path);
        row->setText(0, entry.displayName);
        if (entry.fileSystem && !entry.folder)
            row->setText(1, path.GetSizeText());
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        if (entry.fileSystem) {
            row->setText(2, entry.typeName);
            // The path writes a file's time; a folder's is the entry's, in
            // the same form. A removable medium's root shows none.
            if (!entry.folder)
                row->setText(3, path.GetDateText());
            else if (!entry.removable && entry.modified.isValid())
                row->setText(
                    3, entry.modified.toLocalTime().toString(QStringLiteral("dd/MM/yy HH:mm")));
        }
        row->setIcon(
            0, style()->standardIcon(entry.folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
        row->setData(0, kPathRole, entry.path);
        row->setData(0, kFolderRole, entry.folder);
        m_list->addTopLevelItem(row);
    }
}

void CDbasePage2::OnItemChangedFileList()
{
    // Folders, entries without a path and an emptied selection leave the path box as it is.
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty() || selected.constFirst()->data(0, kFolderRole).toBool())
        return;
    const QString path = selected.constFirst()->data(0, kPathRole).toString();
    if (!path.isEmpty())
        m_pathBox->setText(path);
}

void CDbasePage2::OnColumnClickFileList(int column)
{
    // The entries in m_items are sorted again without listing the folder anew.
    m_sortMode = SortModeAfterClick(m_sortMode, column);
    sortList();
}

void CDbasePage2::OnUpOneLevel()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    // Changing the current item is enough, as its signal refills the list.
    if (item && item->parent())
        m_tree->setCurrentItem(item->parent());
}

void CDbasePage2::OnList()
{
    m_viewFlags = (m_viewFlags & kListEverything) | kViewList;
    for (int column = 1; column < 4; ++column)
        m_list->setColumnHidden(column, true);
    m_list->setHeaderHidden(true);
    // A click toggles a checkable button by itself, so both states are set here; otherwise a
    // second click on List would leave it unchecked.
    m_listButton->setChecked(true);
    m_detailsButton->setChecked(false);
}

void CDbasePage2::OnDetails()
{
    m_viewFlags = (m_viewFlags & kListEverything) | kViewDetails;
    for (int column = 1; column < 4; ++column)
        m_list->setColumnHidden(column, false);
    m_list->setHeaderHidden(false);
    m_listButton->setChecked(false);
    m_detailsButton->setChecked(true);
}

bool CDbasePage2::validatePage()
{
    const PathBoxEntry entry = ReadPathBox(m_pathBox->text(), typePattern(), SelectedFolder());
    if (!entry.isFilter)
        return ConnectWizardFile(m_link, entry.file);
    // The filter is stored before NavigateTo or FillFileList, which list with it. Returning false
    // keeps the page open so that the new list is seen.
    m_filter = entry.filter;
    m_viewFlags =
        (m_viewFlags & ~kListEverything) | (ListsEverything(m_filter) ? kListEverything : 0);
    if (!entry.folder.isEmpty())
        NavigateTo(entry.folder);
    else
        FillFileList();
    return false;
}
