#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

// The extraction of the zip import: unpacks an archive into a folder under
// an overwrite policy, then merges the serial-number counters found there
// into the program's store. Nothing is written outside the folder: unsafe
// entry names are passed over (and listed), no file is written through a
// symbolic link, each file is written whole or not at all, and an entry
// inflating past kMaxEntrySize is a failure. An archive of more than
// MaxEntries entries or MaxTotalBytes inflated bytes is refused: stated so
// by its directory, before anything is written; found while writing, the
// files this import created are removed again.
class ZipImportEngine
{
public:
    static constexpr qint64 kMaxEntrySize = qint64(512) << 20;
    static constexpr qint64 kMaxTotalBytes = qint64(4) << 30;
    static constexpr int kMaxEntries = 10000;
    static constexpr int kMaxNameBytes = 259;

    enum Outcome
    {
        Imported,       // every entry written, kept or passed over
        FolderRefused,  // the target is no folder and cannot be made one
        ArchiveRefused, // the archive cannot be opened
        EntriesFailed,  // an entry could not be read or written
        LimitExceeded,  // more entries or bytes than the limits allow
    };

    // The archive, the target folder (native or not) and the policy.
    QString ZipPath;
    QString TargetFolder;
    bool Overwrite = false;
    bool SkipOlder = false;
    // Told the name of each entry as it is extracted (the dialog's static).
    std::function<void(const QString&)> ShowEntry;
    // The limits of one import (tests lower them).
    qint64 MaxTotalBytes = kMaxTotalBytes;
    int MaxEntries = kMaxEntries;

    // Results of the last run: the first label present in the target after
    // the import (empty when none), the entries visited, failures seen, the
    // names of the entries passed over as unsafe and of those that failed.
    QString LabelPath;
    int EntryCount = 0;
    int ErrorFlag = 0;
    QStringList Skipped;
    QStringList Failed;

    // The whole import with its messages: 63187 (folder), 63188 (archive,
    // entries or limits; nothing merged), else 63189 and the counters
    // merged; the skipped and failed entries are listed under the message.
    // True when the dialog is done.
    bool Run();
    // The extraction alone, without messages or merging; device, when
    // given, is read instead of ZipPath.
    Outcome Extract(QIODevice* device = nullptr);

    // The parts of a safe entry name, split at "/" and "\"; empty for a name
    // passed over: absolute, UNC, with a drive, an empty, "." or ".." part,
    // or naming a folder.
    static QStringList SafeParts(const QString& name);

private:
    bool prepareFolder();
    // Writes the open entry's data to target; the entry is closed on every
    // path. written counts the bytes against MaxTotalBytes; overLimit is set
    // when the total would pass it.
    bool extractEntry(class ZipReader& zip, const QString& target, qint64& written,
                      bool& overLimit);
    QString listedEntries() const;
};
