#pragma once

#include <QDialog>

#include <functional>

class CDatabaseLink;
class QLineEdit;
class QPushButton;

// The "SQL Format" dialog: the seven format characters of the link it is
// given, one box each. OK takes the first character of each box as its byte
// in the legacy code page, an empty box the null character (no delimiter);
// Cancel changes nothing. Nothing is requeried: the characters apply to the
// next statement the link builds.
class CSQLDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CSQLDlg(CDatabaseLink& link, QWidget* parent = nullptr);

    // The boxes in the order of the link's characters: name, string and
    // date delimiters (opening, closing), then the wildcard.
    static constexpr int BoxCount = 7;
    QLineEdit* Box(int index) const { return m_boxes[index]; }

    void accept() override;

private:
    void OnInitDialog();

    CDatabaseLink& m_link;
    QLineEdit* m_boxes[BoxCount] = {};
};

// The "Add To Data Store" question: replace the stored record of the current
// key (Yes, 6), keep it (No, 7, the default) or add a new record (New, 8,
// only with the offer-new flag). Escape gives IDCANCEL.
class COverwriteDlg : public QDialog
{
    Q_OBJECT
public:
    explicit COverwriteDlg(bool offerNew, QWidget* parent = nullptr);
    // Shows the dialog modally; 6, 7, 8 or IDCANCEL.
    int Run();

    QPushButton* YesButton() const { return m_yes; }
    QPushButton* NoButton() const { return m_no; }
    QPushButton* NewButton() const { return m_new; }

private:
    QPushButton* m_yes;
    QPushButton* m_no;
    QPushButton* m_new;
};

class CElementList;
class QCheckBox;
class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

// What the data-store dialog needs of the label's document and frame.
struct DataStoreDlgHost
{
    // The label's file; empty while it was never saved.
    std::function<QString()> labelPath;
    // File/Save As through the frame.
    std::function<void()> saveAs;
};

// The "Data Store" dialog: switches the label's data store (an SQLite file
// beside the label) on or off, names the key field that identifies a stored
// data set and whether the copy quantity is stored. Accepted means the
// label changed; a store that cannot be created keeps the dialog open with
// the link unchanged.
class CDataStoreDlg : public QDialog
{
    Q_OBJECT
public:
    CDataStoreDlg(CDatabaseLink& link, const CElementList& elements, DataStoreDlgHost host,
                  QWidget* parent = nullptr);

    QCheckBox* StorageSwitch() const { return m_storage; }
    QLineEdit* StoreFile() const { return m_file; }
    QPushButton* ToggleEditable() const { return m_toggle; }
    QCheckBox* UniqueEntries() const { return m_unique; }
    QComboBox* KeyList() const { return m_keys; }
    QCheckBox* CopyQuantity() const { return m_copyQty; }
    QPushButton* SaveNow() const { return m_saveNow; }
    QPushButton* OkButton() const { return m_ok; }

    void OnStorageSwitch();
    void OnToggleEditable();
    void OnUniqueEntries();
    void OnSaveNow();
    void OnOK();

private:
    void OnInitDialog(const CElementList& elements);
    bool usesStore() const;

    CDatabaseLink& m_link;
    DataStoreDlgHost m_host;
    QCheckBox* m_storage;
    QLineEdit* m_file;
    QPushButton* m_toggle;
    QCheckBox* m_unique;
    QComboBox* m_keys;
    QCheckBox* m_copyQty;
    QPushButton* m_saveNow;
    QPushButton* m_ok;
};

// The "Data Tree" dialog: the label's data graph, every node expanded.
class CDataTreeDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CDataTreeDlg(QWidget* parent = nullptr);
    QTreeWidget* Tree() const { return m_tree; }

private:
    void OnInitDialog();
    static void ExpandAll(QTreeWidgetItem* item);

    QTreeWidget* m_tree;
};
