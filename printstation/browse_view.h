#pragma once

#include "app/command_table.h"
#include "database/shell_item.h"

#include <QWidget>

#include <memory>

class CMainFrame;
class CPreviewPane;
class CPrintView;
class CSignData;
class QAbstractItemView;
class QListView;
class QModelIndex;
class QStackedWidget;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

// Commands only the print station's browser answers.
enum BrowseCommandId : int
{
    IdUpOneLevel = 32890,
    IdViewLargeIcons = 32891,
    IdViewSmallIcons = 32892,
    IdViewList = 32893,
    IdViewDetails = 32894,
    IdTavelleFolder = 32895,
    IdViewAllFiles = 32896,
    IdViewLabelsOnly = 32897,
    IdFindFiles = 32898,
    IdViewExplorer = 32908,
};

// The document view of the print station: a folder tree from "/" on the
// left, the folder's files on the right, both over the upper two thirds, and
// the preview across the lower third. Choosing a label file previews it (the
// file becomes the document); Print prints it at once, or for a label with
// variable data puts the frame into data-entry mode, where the print view
// covers the browser. The view never changes the label.
class CBrowseView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHelpContext = 0x20112;
    static constexpr int kTreeId = 1367;
    static constexpr int kListId = 1368;
    // ViewMode bits: 0-1 list style, 2 all files, 3 tree hidden.
    static constexpr int kStyleMask = 3;
    static constexpr int kAllFiles = 4;
    static constexpr int kTreeHidden = 8;
    // The profile section the view keeps its settings in.
    static const QString& ProfileSection();

    // frame: the print station's frame (null in a bare view). The view
    // mode, sort mode and column widths are read from the program's profile.
    explicit CBrowseView(CMainFrame* frame, QWidget* parent = nullptr);
    ~CBrowseView() override;

    void SetDocument(CSignData* document);
    CSignData* Document() const { return m_document; }
    // Builds the children, the tree and its first selection; once.
    void OnInitialUpdate();
    // Shows the folder of path in the tree and the list and, when its last
    // name is a file, selects that file (which previews it). False, with the
    // tree as it was, when the path cannot be followed.
    bool Navigate(const QString& path);
    // The children's places in a view of cx x cy.
    void OnSize(int cx, int cy);
    // Writes ViewMode and SortMode, and the column widths when the view mode
    // is exactly Details (3); once.
    void OnDestroy();
    // Lists the folder's entries (label files only unless All Files) sorted
    // by the sort mode.
    void FillList(const QString& folder);
    // A click on a column's header: the same column reverses the order,
    // another sorts by it ascending.
    void OnColumnClick(int column);
    // Print: the print dialog, or data entry for a label with variable data.
    bool OnPrint();
    bool CanPrint() const;
    // Leaves data entry: the browser comes back.
    bool OnCancelDataEntry();
    // Find Files from the selected folder; the file chosen is shown.
    bool OnFindFiles();
    // The child of item whose name equals name (exact) or holds it
    // (otherwise), compared without regard to case; the item's children are
    // listed first. Null when none.
    QTreeWidgetItem* FindChildItem(QTreeWidgetItem* item, const QString& name, bool exact);

    CommandTable& Commands() { return m_commands; }

    // "%dKB", rounded up to whole kilobytes.
    static QString SizeText(qint64 bytes);

    // --- What the frame and tests read ---------------------------------------
    QTreeWidget* Tree() const { return m_tree; }
    // The file list (all four styles) and the view of the current style.
    QWidget* List() const;
    QAbstractItemView* CurrentListView() const;
    QTreeView* DetailsView() const { return m_details; }
    CPreviewPane* Preview() const { return m_preview; }
    CPrintView* PrintView() const { return m_printView.get(); }
    // The selected folder and the selected list entry's path.
    QString SelectedFolder() const;
    QString SelectedPath() const;
    int ListCount() const;
    // A list entry's text in a column, as the list shows it.
    QString ItemText(int row, int column) const;
    const tagSHELLITEM* Item(int row) const;
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);

    int m_bNotInitialised = 1;
    int m_nViewMode = 2;
    int m_nSortMode = 0;
    int m_bPrintMode = 0;

signals:
    // A command the frame is to run (Print from the preview's button).
    void commandSent(int id);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class ListModel;

    void registerCommands();
    void InitTree();
    void FillTreeChildren(QTreeWidgetItem* item);
    void OnItemExpanding(QTreeWidgetItem* item);
    void OnSelChanged();
    void OnItemChanged();
    void OnListDblClk();
    void setListStyle(int style);
    void setViewModeBit(int bit, bool on);
    void toggleExplorer();
    void selectListPath(const QString& path);
    void fitChildren();
    // The status bar's paper and printer texts.
    void showPrinterTexts();
    void OnPrintSetup();
    void OnLogOff();
    void OnImportFromZip();
    void setPrintViewMode(int mode);
    bool printWithDialog();
    QModelIndex listIndex(int row) const;
    QTreeWidgetItem* selectedTreeItem() const;
    void saveSettings();

    CMainFrame* m_frame;
    CSignData* m_document = nullptr;
    QTreeWidget* m_tree = nullptr;
    QStackedWidget* m_list = nullptr;
    QListView* m_icons = nullptr;
    QTreeView* m_details = nullptr;
    std::unique_ptr<ListModel> m_model;
    CPreviewPane* m_preview = nullptr;
    std::unique_ptr<CPrintView> m_printView;
    CommandTable m_commands;
    int m_colWidths[4] = {100, 100, 100, 100};
    bool m_destroyed = false;
    // Set while a sort puts the selection back.
    bool m_bResorting = false;
};
