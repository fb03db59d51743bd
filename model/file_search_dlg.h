#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QPushButton;

// The "Missing File" dialog: a file the label needs is not where the label
// says. The user browses for it (the dialog ends with IDOK and Path holds the
// file chosen) or aborts (the dialog ends with 3, IDABORT).
class CFileSearch : public QDialog
{
    Q_OBJECT
public:
    explicit CFileSearch(const QString& path, QWidget* parent = nullptr);

    QString Path;

    // Asks for a file: initial path, Qt filter; returns the file or empty.
    // Replaceable so the dialog can be driven without a file dialog.
    using FileChooser = std::function<QString(QWidget*, const QString&, const QString&)>;
    static void setFileChooser(FileChooser chooser);

    QPushButton* browseButton() const { return m_browse; }
    QPushButton* abortButton() const { return m_abort; }

public slots:
    void OnBrowse();
    void OnAbort();
    void reject() override;

private:
    QPushButton* m_browse = nullptr;
    QPushButton* m_abort = nullptr;
};

// Makes the "Missing File" dialog what LocateMissingFile (file_search.h)
// runs while no handler is set; without a widget application it aborts.
void InstallMissingFileDialog();
