#pragma once

#include "database/file_browser.h"

#include <QList>
#include <QWizardPage>

class CDatabaseLink;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The wizard's file browser page, reached by Back from the text-format or
// sort-field page of a folder-based type: a folder tree over the file system,
// the chosen folder's entries under the filter, and the path box. Next takes
// the path box as a new filter (the page stays) or as the file to connect to.
class CDbasePage2 : public QWizardPage
{
    Q_OBJECT
public:
    explicit CDbasePage2(CDatabaseLink& link, QWidget* parent = nullptr);

    // Activation: the filter returns to the type's pattern when it differs.
    void initializePage() override;
    bool validatePage() override;

    // Shows the folder of a native path in the tree and selects the file the
    // path names in it; nothing happens when a part is not found.
    void NavigateTo(const QString& path);
    // Selects the parent of the selected folder (nothing at the root).
    void OnUpOneLevel();
    // List (names only) or Details (Name, Size, Type, Modified).
    void OnList();
    void OnDetails();
    void OnColumnClickFileList(int column);

    QString Filter() const { return m_filter; }
    int SortMode() const { return m_sortMode; }
    int ViewFlags() const { return m_viewFlags; }
    // The folder selected in the tree; empty when none.
    QString SelectedFolder() const;
    QLineEdit* PathBox() const { return m_pathBox; }
    QTreeWidget* FolderTree() const { return m_tree; }
    QTreeWidget* FileList() const { return m_list; }
    // Replaces the test for a removable medium's root (no Modified shown).
    void SetRemovableCheck(RemovableRootCheck check) { m_removable = std::move(check); }

private:
    QString typePattern() const;
    void ExpandFolder(QTreeWidgetItem* item);
    QTreeWidgetItem* InsertTreeItem(QTreeWidgetItem* parent, const tagSHELLITEM& folder);
    void FillFileList();
    void sortList();
    void OnItemChangedFileList();

    CDatabaseLink& m_link;
    QString m_filter;
    RemovableRootCheck m_removable = IsRemovableMountPoint;
    int m_viewFlags = 2;
    int m_sortMode = 0;
    QList<tagSHELLITEM> m_items;
    QLineEdit* m_pathBox;
    QTreeWidget* m_tree;
    QTreeWidget* m_list;
    QToolButton* m_up;
    QToolButton* m_listButton;
    QToolButton* m_detailsButton;
};
