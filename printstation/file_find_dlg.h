#pragma once

#include <QDialog>
#include <QSet>
#include <QString>

#include <functional>
#include <utility>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// "Find Files": searches a folder, and optionally its sub-folders, for names
// matching a pattern and returns the chosen file's path. Names match without
// regard to case; "*.*" matches every name. Symbolically linked folders are
// listed but not entered and each folder is searched once, so links that
// lead back cannot make the search endless; Stop (the Find Now button while
// searching) or Escape ends a search, keeping what was found.
class CFileFindDlg : public QDialog
{
    Q_OBJECT

public:
    enum
    {
        IdPattern = 1120,
        IdFindNow = 1373,
        IdFolder = 1370,
        IdSubfolders = 1258,
        IdResults = 1087,
        IdStatus = 1374,
    };
    enum Column
    {
        ColName,
        ColFolder,
        ColSize,
        ColModified,
    };

    explicit CFileFindDlg(QWidget* parent = nullptr);
    ~CFileFindDlg() override;

    // Set by the caller before DoModal.
    QString m_strStartFolder;
    // The chosen file after OK; empty when nothing was selected.
    QString m_strPath;

    int DoModal();
    // Pattern "*" + ".lab", the start folder, the columns, subfolders on.
    void OnInitDialog();
    // Searches, or stops the search under way.
    void OnFindNow();
    // Appends the matches in folder (and, with subfolders on, below it);
    // returns their number.
    int SearchFolder(const QString& folder, const QString& pattern);
    void OnItemChanged();
    void OnDblClk();

    // Whether a name matches a pattern of '*' and '?', ignoring case.
    static bool MatchesPattern(const QString& name, const QString& pattern);

    bool IsSearching() const { return m_searching; }
    int FoldersSearched() const { return m_foldersSearched; }
    QLineEdit* PatternEdit() const { return m_pattern; }
    QLineEdit* FolderEdit() const { return m_folder; }
    QCheckBox* SubfoldersCheck() const { return m_subfolders; }
    QPushButton* FindNowButton() const { return m_findNow; }
    QTreeWidget* Results() const { return m_results; }
    QString StatusText() const;
    // Called after each folder searched (tests press Stop from here).
    std::function<void(int foldersSearched)> FolderSearched;

public slots:
    void accept() override;
    void reject() override;

private:
    int searchIn(const QString& folder, const QString& pattern);

    QLineEdit* m_pattern = nullptr;
    QLineEdit* m_folder = nullptr;
    QCheckBox* m_subfolders = nullptr;
    QPushButton* m_findNow = nullptr;
    QTreeWidget* m_results = nullptr;
    QLabel* m_status = nullptr;
    bool m_searching = false;
    bool m_stop = false;
    int m_foldersSearched = 0;
    QSet<std::pair<quint64, quint64>> m_visited;
};
