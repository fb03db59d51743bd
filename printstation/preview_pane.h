#pragma once

#include <QWidget>

class CSignData;
class QLabel;
class QPushButton;

// The lower part of the browser (not the preview windows' mapping base of
// the print view, which has the name CPreviewWnd): loads the label file chosen in the browser
// as the program's document and shows its name and folder, with a Print
// button. Loading here is what makes the file the document that Print and
// data entry work on.
class CPreviewPane : public QWidget
{
    Q_OBJECT

public:
    explicit CPreviewPane(QWidget* parent = nullptr);
    ~CPreviewPane() override;

    void SetDocument(CSignData* document) { m_document = document; }
    // Opens the label as the document; an empty path clears the pane. False
    // when the file could not be opened (the pane then shows nothing).
    bool Load(const QString& path);
    // The folder the browser shows.
    void SetFolder(const QString& folder);

    QString LoadedPath() const { return m_path; }
    QString FolderText() const;
    QPushButton* PrintButton() const { return m_print; }

signals:
    // The Print button was pressed.
    void printRequested();

private:
    void showLabel();

    CSignData* m_document = nullptr;
    QString m_path;
    QLabel* m_name = nullptr;
    QLabel* m_folder = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_print = nullptr;
};
