#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// "Create Folder": creates one folder, by a name inside the current folder
// or by a path. After OK, Name holds the created folder's full path.
class CFolderDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CFolderDlg(QWidget* parent = nullptr);
    ~CFolderDlg() override;

    // The current folder, shown above the edit.
    QString Folder;
    // The typed name; after OK the full path of the created folder.
    QString Name;

    // Shows Folder and Name in the controls.
    void OnInitDialog();
    // Creates the folder: a plain name inside Folder, a name holding "/",
    // "\" or ":" as a path (relative paths inside Folder). A failure shows
    // "Unable to create the folder '%1'" and the dialog stays open.
    void OnOK();

    QLineEdit* NameEdit() const { return m_name; }

    void accept() override { OnOK(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_folder = nullptr;
    QLineEdit* m_name = nullptr;
    bool m_initialised = false;
};
