#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

class CSignData;
class CSignWnd;
class QLabel;
class QPlainTextEdit;
class QToolButton;

// The lower part of the browser (the print view's mapping base has the name
// CPreviewWnd): loads the label file chosen in the browser as the program's
// document and shows its folder, file name, title, author and description
// beside a picture of the label, with a Print button. Loading here is what
// makes the file the document that Print and data entry work on.
class CPreviewPane : public QWidget
{
    Q_OBJECT

public:
    // Control ids; the tooltips are the string-table texts of these ids.
    enum
    {
        IdFolder = 1370,
        IdFile = 1371,
        IdTitle = 1107,
        IdAuthor = 1230,
        IdDescription = 1200,
        IdPrint = 32807,
        IdDataEntryTip = 63176,
    };

    explicit CPreviewPane(QWidget* parent = nullptr);
    ~CPreviewPane() override;

    // Makes the label window inside the pane and makes it the window the
    // elements redraw into (until it goes). False when it cannot be made.
    bool Create();
    void SetDocument(CSignData* document) { m_document = document; }
    // Empties the document, then reads the label file into it. An empty path
    // or a file that cannot be read leaves an empty document and empty
    // fields; the reason for the failure is sent by loadFailed (no message
    // box: the selection changes often). True when a label was loaded.
    bool Load(const QString& path);
    // The folder the browser shows.
    void SetFolder(const QString& folder);
    // Takes the rectangle and places the controls in its client area.
    void SetPlacement(const QRect& rect);
    // The tooltip of a control: the part after the line feed of its string
    // (for Print: of the data-entry string when the label has variable data),
    // at most 79 characters; empty when the string has no line feed.
    QString OnToolTipText(int id) const;

    QString LoadedPath() const { return m_path; }
    QString FolderText() const;
    QString FieldText(int id) const;
    QWidget* Control(int id) const;
    QToolButton* PrintButton() const { return m_print; }
    CSignWnd* LabelWnd() const { return m_label; }

signals:
    // The Print button was pressed.
    void printRequested();
    // A label was loaded or the pane emptied: the status texts may change.
    void labelChanged();
    // Why the chosen file could not be loaded.
    void loadFailed(const QString& reason);
    // What the loading path had to say about a label it did load.
    void loadNote(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showLabel();

    CSignData* m_document = nullptr;
    QString m_path;
    QLabel* m_folder = nullptr;
    QLabel* m_file = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_author = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QToolButton* m_print = nullptr;
    CSignWnd* m_label = nullptr;
};
