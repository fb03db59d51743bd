#pragma once

#include "database/database_link.h"
#include "model/progress_sink.h"
#include "platform/archive.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ProgressSink;
class QWidget;
class StatementWait;

// The label load stopped after the reader had told the user why (a file
// version outside the supported range): no further message.
class LabelLoadRefused : public LoadAbandoned
{
public:
    const char* what() const noexcept override { return "label file version refused"; }
};

// The document of the label programs. It owns only the label's title, author
// and description; the label itself is made of the application-wide objects
// (printer, paper stock, price formats, variables, elements, database link,
// page labels and the layout values), which the document resets when a label
// is closed or created and serialises, in a fixed order under one file
// version, when a label file is read or written.
//
// A label file is read into fresh objects; they replace the program's only
// once the whole file was read, so a damaged file leaves a clean new label
// and the printer, stock, price formats and page labels of the label before.
// A label file is written through a temporary file that replaces the old one
// only when it was written whole.
class CSignData
{
public:
    // The version a save writes: 609 when some text element uses a numeric
    // format, else 604. Files of 103 up to 609 are read.
    static constexpr int kNumericFormatVersion = 609;
    static constexpr int kPlainVersion = 604;
    static constexpr int kOldestVersion = 103;
    // The rows of the file after the version, count and texts (for RowStored).
    enum Row
    {
        RowTexts = 5,
        RowPrinter = 6,
        RowPaper = 7,
        RowPriceFormats = 8,
        RowVariables = 9,
        RowElements = 10,
        RowDatabaseLink = 11,
        RowLayout = 15,
        RowPageLabels = 16,
    };

    CSignData();
    ~CSignData();
    CSignData(const CSignData&) = delete;
    CSignData& operator=(const CSignData&) = delete;

    QString Title;
    QString Author;
    QString Description;

    // --- The document's file and state ---
    // Native path of the label file; empty for a label never saved.
    const QString& GetPathName() const { return m_pathName; }
    void SetPathName(const QString& path, bool addToRecentFiles = true);
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }

    // --- File operations ---
    // Reads or writes the label file.
    void Serialize(platform::Archive& ar);
    // Resets the label: the texts, the database link, the data graph, the
    // layout values, undo, the variables' generated scripts, the elements and
    // the variables. The printer, paper stock, price formats, page labels and
    // print view mode stay.
    void DeleteContents();
    // File/New: a reset, version 609, no path, not modified.
    bool OnNewDocument();
    // Loads a label file and repairs what the load could not restore (by
    // theLoadStatus). A file that cannot be opened leaves the label as it was;
    // one that cannot be read leaves a clean new label. FALSE then, after a
    // message.
    bool OnOpenDocument(const QString& path);
    // Writes the label to path whole or not at all; not modified afterwards.
    // FALSE after a message when it could not be written (an existing file
    // then stays as it was).
    bool OnSaveDocument(const QString& path);
    // File/Save (path empty: the document's own, else asked for) and File/Save
    // As (path empty, replace set). A label read from a file older than
    // version 600 asks 63266 first. replace: the document takes the path.
    bool DoSave(const QString& path = QString(), bool replace = true);
    // The template export: the whole text description of the label. FALSE
    // after a message when the file could not be written.
    bool ExportAsText(const QString& path);

    // The version a save would write now.
    static int SaveVersion();
    // The file name Save As proposes for an untitled label: the title cut at
    // its first space, '#', '%', ';', '/' or '\', with ".lab" appended;
    // "Untitled.lab" for an empty title.
    static QString ProposedFileName(const QString& title);

    // --- What the windows around the document supply ---
    // The label-file dialog in save mode (the designer's CSignSelect): the
    // chosen native path, empty on Cancel. Unset, Save As saves nothing.
    std::function<QString(QWidget* parent, const QString& proposedName)> SaveAsDialog;
    // The first view shows the whole label (after a failed load).
    std::function<void()> ShowWholeLabel;
    // A path to add to the recent-file list.
    std::function<void(const QString&)> AddToRecentFiles;
    // The window the dialogs and the progress dialog belong to.
    QWidget* MainWindow = nullptr;
    // Makes the progress display of a load (caption 63030) or a save (63031)
    // whose range is 0 .. upper; until set, the one the user interface
    // installed with SetDefaultProgressFactory (a CProgressDialog over
    // MainWindow), else none.
    using ProgressMaker =
        std::function<std::unique_ptr<ProgressSink>(int captionId, int upper, QWidget* owner)>;
    std::function<std::unique_ptr<ProgressSink>(int captionId, int upper)> ProgressFactory;
    // Returns the one it replaces.
    static ProgressMaker SetDefaultProgressFactory(ProgressMaker maker);
    // Makes what a load does while the label's link runs a statement or reads
    // its data file (a window: it keeps answering and offers Cancel, which
    // ends the load as failed); unset or none, the load only waits, up to the
    // statement limit.
    std::function<std::unique_ptr<StatementWait>()> DataWait;
    // A label file is being read: a second load (from an event the window
    // handled while waiting for the data) is refused until it ends.
    bool IsLoading() const { return m_loading; }
    // Called after each row written (and flushed to the file); for tests that
    // make a save fail part-way by throwing.
    std::function<void(int row)> RowStored;

    // Labels older than version 240 linked to a data store keep their option
    // lists' entries in store columns of the lists' names. Loading opens or
    // alters no database, so the names are kept here for the data-entry side
    // to add once the user works with the store.
    QStringList StoreColumnsToAdd;

private:
    void storeLabel(platform::Archive& ar);
    void loadLabel(platform::Archive& ar);
    std::unique_ptr<ProgressSink> makeProgress(int captionId, int upper) const;
    void rowDone(platform::Archive& ar, int row);

    QString m_pathName;
    bool m_modified = false;
    bool m_loading = false;
};

// The files a label uses, by what they are to it; empty where there is none.
struct LabelFiles
{
    QStringList pictures;  // the elements' pictures, in element order
    QString background;    // the current stock's background picture
    QString database;      // the database link's file
    int databaseType = -1; // the link's file type
};

// A label file read into objects of its own, for the zip export: the open
// label, its undo history and the program's label-wide values stay as they
// were. Its copy is written with every file path as a folder prefix and the
// file's entry name in the archive.
class CLabelCopy
{
public:
    CLabelCopy();
    ~CLabelCopy();
    CLabelCopy(const CLabelCopy&) = delete;
    CLabelCopy& operator=(const CLabelCopy&) = delete;

    // Reads the label file; false after a message when it cannot be read.
    bool Read(const QString& path);
    const QString& GetPathName() const { return m_path; }

    // The files the label uses: the pictures of the elements that answer
    // their files (in element order), the current stock's background
    // picture and the database link's file; empty where there is none.
    QStringList GetPictures() const;
    QString GetBackground() const;
    QString GetDatabaseFile() const;
    // The same, with the database link's file type.
    LabelFiles GetFiles() const;

    // The bytes of the copy: every picture, the background and the database
    // file stored as folder followed by its name in names (by
    // zip_names::Key), else its own file name. Nothing of the program
    // changes. False with error set when the copy cannot be made.
    bool Write(QByteArray* bytes, const QString& folder, const QHash<QString, QString>& names,
               QString* error) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QString m_path;
};

// The files the open label uses.
LabelFiles OpenLabelFiles();

// Runs every lower library's registration (element, variable, database and printing classes)
// and joins the variable list to the data graph: what must be in place before any label is
// read. Calling it again changes nothing.
void InitialiseLabelModel();
