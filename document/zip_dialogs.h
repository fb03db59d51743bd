#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>

class QCheckBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QTreeView;

// The file dialog filter of a string-table filter ("Name (*.x)|*.x|...||").
QString QtFilterFromTable(const QString& table);

struct tagZIPEXPORTFILE;

// The list Export... shows before the archive is made: each entry with the
// file it comes from, then the files the labels name that are left out.
QString PackingListText(const QList<tagZIPEXPORTFILE>& files, const QStringList& leftOut);

// The list Export... shows before the archive is made when a label's
// database lies outside the label's folder tree: what the archive will hold,
// then each such database apart, by its full path and unticked; the user may
// tick it to pack it too.
class CPackingList : public QDialog
{
    Q_OBJECT

public:
    CPackingList(QWidget* parent, const QString& listText, const QStringList& outside);
    ~CPackingList() override;

    // The databases outside, one checkable line each, in the order given.
    QListWidget* OutsideList() const { return m_outside; }
    // The paths of the ticked lines.
    QStringList Ticked() const;

private:
    QStringList m_paths;
    QListWidget* m_outside = nullptr;
};

// "Export As" (File/Export As Zip...): the labels to pack and what else goes
// with them; Export... lists every file the archive will hold (OK goes on;
// CPackingList when a database lies outside a label's folder), then asks for
// the archive's name and packs.
class CZipExport : public QDialog
{
    Q_OBJECT

public:
    // openLabel: the open label's path, listed first; empty when never saved.
    CZipExport(QWidget* parent, const QString& openLabel);
    ~CZipExport() override;

    // Full paths of the labels to pack, in list order.
    QStringList Templates;

    // Adds a label unless one of the same path (in any letter case) is listed.
    void AddTemplate(const QString& path);
    void OnAdd();
    void OnRemove();
    // Asks for the archive's name and exports; the dialog closes afterwards.
    void OnFileNameOK();

    // The file dialogs, replaceable for tests: the labels to add, and the
    // archive's name (empty on Cancel).
    std::function<QStringList(QWidget*)> ChooseLabels;
    std::function<QString(QWidget*)> ChooseArchive;

    QListWidget* List() const { return m_list; }
    QCheckBox* PicturesCheck() const { return m_pictures; }
    QCheckBox* DatabaseCheck() const { return m_database; }

private:
    QListWidget* m_list = nullptr;
    QCheckBox* m_template = nullptr;
    QCheckBox* m_pictures = nullptr;
    QCheckBox* m_database = nullptr;
};

// "Import" (File/Import From Zip...): the folder to unpack an archive into,
// typed or picked in a folder tree, and the overwrite policy.
class CZipImport : public QDialog
{
    Q_OBJECT

public:
    CZipImport(QWidget* parent, const QString& zipPath);
    ~CZipImport() override;

    QString ZipPath;
    // After OK: the label to open, empty for none.
    QString LabelPath;

    // Selects the folder typed in the edit; 63186 when it is no folder.
    void OnGoToFolder();
    // Creates a folder (CFolderDlg) and selects it.
    void OnNewFolder();
    // Extracts; the dialog ends only after an import without failures.
    void OnOK();
    // Selects path in the tree; false when it is no folder.
    bool SelectFolder(const QString& path);

    void accept() override { OnOK(); }

    QLineEdit* TargetEdit() const { return m_target; }
    QTreeView* Tree() const { return m_tree; }
    QCheckBox* OverwriteCheck() const { return m_overwrite; }
    QCheckBox* SkipOlderCheck() const { return m_skipOlder; }
    QLabel* EntryLabel() const { return m_entry; }

private:
    QLineEdit* m_target = nullptr;
    QTreeView* m_tree = nullptr;
    QFileSystemModel* m_model = nullptr;
    QCheckBox* m_overwrite = nullptr;
    QCheckBox* m_skipOlder = nullptr;
    QLabel* m_entry = nullptr;
};

// Runs File/Import From Zip...: the open dialog (63184, 63185), then the
// import dialog; the label to open, empty for none. chooseArchive replaces
// the open dialog (tests).
QString RunZipImport(QWidget* parent, const std::function<QString(QWidget*)>& chooseArchive = {});
