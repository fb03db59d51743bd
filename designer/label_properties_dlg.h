#pragma once

#include <QDialog>
#include <QFileDialog>

class CSignData;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// "Template Properties" (File/Properties): the facts of the label's file and
// the label's title, author and description, which OK takes over.
class CSignProperties : public QDialog
{
    Q_OBJECT

public:
    explicit CSignProperties(CSignData* document, QWidget* parent = nullptr);
    ~CSignProperties() override;

    // Fills the fields from the document and its file.
    void OnInitDialog();
    // Takes the title, author and description into the document.
    void accept() override;

    // "%.2f" of the version divided by 100.
    static QString VersionText(int fileVersion);

    QLabel* FileName() const { return m_fileName; }
    QLabel* FileLocation() const { return m_location; }
    QLabel* FileSize() const { return m_size; }
    QLabel* Created() const { return m_created; }
    QLabel* Modified() const { return m_modified; }
    QLabel* Accessed() const { return m_accessed; }
    QLabel* VersionCaption() const { return m_versionCaption; }
    QLabel* Version() const { return m_version; }
    QLineEdit* TitleEdit() const { return m_title; }
    QLineEdit* AuthorEdit() const { return m_author; }
    QPlainTextEdit* DescriptionEdit() const { return m_description; }

private:
    CSignData* m_document;
    QLabel* m_fileName;
    QLabel* m_location;
    QLabel* m_size;
    QLabel* m_created;
    QLabel* m_modified;
    QLabel* m_accessed;
    QLabel* m_versionCaption;
    QLabel* m_version;
    QLineEdit* m_title;
    QLineEdit* m_author;
    QPlainTextEdit* m_description;
};

// File/Properties: runs the dialog for the document; OK marks it modified.
// True on OK.
bool EditLabelProperties(CSignData& document, QWidget* parent);

// The file dialog for label files, for File/Open and Save As: "Tavelle
// Files (*.lab)" and "All Files", default extension "lab", starting in
// theLastTemplatePath when the file name given names no folder. The file
// chosen to open must exist.
class CSignSelect : public QFileDialog
{
    Q_OBJECT

public:
    CSignSelect(QWidget* parent, bool open, const QString& fileName = QString());
    ~CSignSelect() override;

    // The native path chosen; empty when nothing was.
    QString GetPathName() const;

    // Runs the dialog; the chosen native path, empty on Cancel.
    static QString Run(QWidget* parent, bool open, const QString& fileName = QString());
};
