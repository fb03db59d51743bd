#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One file queued for the archive.
struct tagZIPEXPORTFILE
{
    qint64 size = 0;
    QString nameInZip;  // the entry's name, unique without regard to case
    QString sourcePath; // the file read (for a label copy, the label file)
    QString folder;     // sub-folder of the entry; always empty
    bool isLabelCopy = false;
    QByteArray copy;    // a label copy's bytes, made in memory
    QDateTime modified; // the source's modification time
};

// The packing of the zip export: copies of the listed labels, in which every
// picture, background picture and database path names the file's entry, then
// the files they use, each packed once (with no label listed, the files the
// open label uses). A file goes in only when it is what the label takes it
// for: pictures and the background (with the pictures only) when they decode
// as pictures, the database when it is a data file of the link's own type
// and lies in the label's folder tree (one outside only when ticked);
// any other file the label names is left out and named. The open label is never touched: each
// listed label is read into objects of its own. The archive is built whole and replaces an existing
// one only when every entry was written. Whether the file decodes as a picture, by the picture
// element's reader.
bool IsPictureFile(const QString& path);
// Whether the file is a data file of a link of fileType: for the first type
// an SQLite or Access database by its first bytes, for the other file types
// a name the type's patterns match; never for a connection string.
bool IsLinkDataFile(const QString& path, int fileType);

class ZipExportEngine
{
public:
    // Full paths of the labels to pack, in list order.
    QStringList Templates;
    bool IncludePictures = false;
    bool IncludeDatabase = false;

    // Results of the last run.
    QList<tagZIPEXPORTFILE> Files;
    int ErrorCount = 0;
    // Files the labels use that could not be read, left out.
    QStringList Unreadable;
    // Databases outside the folder (and its sub-folders) of the label that
    // names them, by full path: browsers, mail and password tools keep SQLite
    // files at fixed places a label can name. Left out unless the user ticks
    // them: IncludeOutside lists those to pack (the same paths).
    QStringList Outside;
    QStringList IncludeOutside;

    // Test seam: asked after each entry written (1-based); false fails the
    // export as a write error.
    std::function<bool(int entry)> EntryWritten;

    // Reads the labels and decides what the archive will hold (Files) and
    // what is left out (Unreadable), writing nothing; false after a message
    // when a label cannot be read. The next Export packs this plan.
    bool Plan();

    // The whole export with its messages: a failure's own message, then
    // 63182; else 63183, or 63460 naming the files left out. True when the
    // archive was written.
    bool Export(const QString& zipPath);

    // The entry name for a file name: itself, or with "~2", "~3" before the
    // extension until no name in used matches without regard to case; the
    // name chosen joins used (lower case).
    static QString UniqueEntryName(const QString& fileName, QStringList& used);

private:
    bool queueLabels();
    bool m_planned = false;
    bool writeArchive(QByteArray* bytes);
    bool addFileToZip(class ZipWriter& zip, const tagZIPEXPORTFILE& file);
};
