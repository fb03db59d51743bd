#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// A file path with the operations the programs use to take paths apart, build
// related names and describe files. Both "\" (paths held in label files) and
// "/" (native paths) separate components. Every operation returns a new value.
class CFilePath
{
public:
    CFilePath() = default;
    CFilePath(const QString& path) : m_path(path) {}
    CFilePath(const char* path) : m_path(QString::fromUtf8(path)) {}

    const QString& str() const { return m_path; }
    operator const QString&() const { return m_path; }
    bool operator==(const CFilePath&) const = default;

    // The text before the last separator, with that separator when
    // withSeparator is set; empty when there is no separator.
    QString GetDirectory(bool withSeparator = true) const;
    // From the last "." of the file name to the end; empty without one.
    QString GetExtension() const;
    // "*" and the extension ("*.bmp"); defaultText when there is none.
    QString GetExtensionFilter(const QString& defaultText) const;
    // The path with its extension replaced by (or, without one, followed by) ext.
    QString ChangeExtension(const QString& ext) const;
    // The text after the last separator; without the extension flag, cut
    // before its first ".".
    QString GetFileName(bool withExtension = true) const;
    // Drive (or nothing for a UNC or native absolute path), then each folder
    // and the file name; an empty last piece is dropped. Returns the count.
    int Split(QStringList& parts) const;

    // True when a file matches (wildcards "*" and "?" in the file name match
    // too). inSystemFolder takes the path as a name inside SystemFolder().
    bool Exists(bool inSystemFolder = false) const;
    // Last-write time of the first matching file; invalid when none.
    QDateTime GetModifiedTime() const;
    // That time as local "dd/mm/yy HH:MM"; empty when no file matches.
    QString GetDateText() const;
    // Low 32 bits of the first matching file's length; 0 when none.
    qint32 GetFileSize() const;
    // "%dKB", the length in kilobytes rounded up; empty when no file matches.
    QString GetSizeText() const;
    // The path shortened to about maxLength by replacing folders with "..".
    QString GetShortDisplayPath(int maxLength) const;

    // The folder that Exists(true) looks in: the installed plugin folder.
    static QString SystemFolder();
    static void SetSystemFolder(const QString& folder);

private:
    // Position of the last separator, -1 when none.
    qsizetype lastSeparator() const;
    // Position of the extension's "." within the last component, -1 when none.
    qsizetype extensionDot() const;
    // The native path of the first file matching this path, empty when none.
    QString firstMatch() const;

    QString m_path;
};
