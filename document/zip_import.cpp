/*
 * Unpacks a zip archive into a folder, reports the result in a message and, on success, merges
 * serial-number counters. Run calls Extract, which walks the archive's directory twice: once to
 * add up the stated sizes, once to write. In the second walk an entry passes SafeParts, the check
 * of its folders and the overwrite policy before extractEntry streams its data into an atomic
 * file. Extract resets the public result fields first; Run and listedEntries read them afterwards.
 */
#include "document/zip_import.h"

#include "document/zip_file.h"
#include "platform/atomic_file.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "variables/serial_num_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

constexpr int kBlock = 8192;

void show(int id, const QString& arg, unsigned style, const QString& more = QString())
{
    platform::ShowMessageText(
        platform::FormatString(platform::StringTable::text(id), {QDir::toNativeSeparators(arg)}) +
            more,
        style);
}

// A real folder: present and no symbolic link (the link itself is looked at).
bool isRealFolder(const QString& path)
{
    const QFileInfo info(path);
    return !info.isSymLink() && info.isDir();
}

} // namespace

QStringList ZipImportEngine::SafeParts(const QString& name)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList parts = name.split(separators);
    if (name.isEmpty())
        return {};
    // Control characters (a NUL, line feeds, carriage returns, tabs) make
    // names that break lists and scripts and that no user typed.
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return {};
    // A leading, doubled or trailing separator yields an empty part: "/a" splits into "" and "a",
    // "dir/" into "dir" and "". Folder entries are therefore refused here too and end up among the
    // skipped.
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return {};
    }
    // "C:x" and "C:\x" name a drive.
    const QString& first = parts.first();
    if (first.size() >= 2 && first.at(1) == QLatin1Char(':'))
        return {};
    return parts;
}

bool ZipImportEngine::prepareFolder()
{
    const QFileInfo info(TargetFolder);
    if (info.exists())
        return info.isDir();
    // One level is made; a missing parent is refused.
    return QDir().mkdir(TargetFolder);
}

bool ZipImportEngine::extractEntry(ZipReader& zip, const QString& target, qint64& written,
                                   bool& overLimit)
{
    platform::AtomicFile out(target);
    out.SetReplaceLinks(); // a link in the target folder is replaced, never followed out of it
    if (!out.Open()) {
        zip.CloseEntry();
        return false;
    }
    QByteArray buffer(kBlock, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 n = zip.Read(buffer.data(), buffer.size());
        if (n == 0)
            break;
        total += n;
        // Tested before the write, so written never passes MaxTotalBytes. With a limit of 10000, a
        // first block of 8192 is written; a second of 8192 would make 16384, so it sets overLimit
        // and is dropped.
        if (n > 0 && written + n > MaxTotalBytes)
            overLimit = true;
        if (n < 0 || overLimit || total > kMaxEntrySize || out.write(buffer.constData(), n) != n) {
            out.Cancel();
            zip.CloseEntry();
            return false;
        }
        // Not wound back when the entry fails later: the bytes of failed entries still count
        // against the limit.
        written += n;
    }
    // The data must check before the file takes its place.
    if (!zip.CloseEntry()) {
        out.Cancel();
        return false;
    }
    return out.Commit();
}

ZipImportEngine::Outcome ZipImportEngine::Extract(QIODevice* device)
{
    LabelPath.clear();
    EntryCount = 0;
    ErrorFlag = 0;
    Skipped.clear();
    Failed.clear();
    // Comes before the archive is opened, so a missing folder has been made even when
    // ArchiveRefused follows.
    if (!prepareFolder())
        return FolderRefused;
    const QString root = QDir(QDir::fromNativeSeparators(TargetFolder)).absolutePath();

    QFile file(ZipPath);
    if (!device) {
        if (!file.open(QIODevice::ReadOnly))
            return ArchiveRefused;
        device = &file;
    }
    ZipReader zip(device);
    if (!zip.Open())
        return ArchiveRefused;

    // What the directory states is refused before anything is written.
    if (zip.EntryCount() > quint64(MaxEntries))
        return LimitExceeded;
    {
        quint64 stated = 0;
        // A damaged directory just ends this sum; the second walk meets the error again and counts
        // it.
        for (ZipReader::Step step = zip.First(); step == ZipReader::StepEntry; step = zip.Next()) {
            ZipReader::Entry entry;
            // Capping each size keeps the sum from wrapping: it is at most MaxTotalBytes before an
            // addition, so at most twice that plus one after it.
            if (zip.Current(&entry))
                stated += std::min<quint64>(entry.size, quint64(MaxTotalBytes) + 1);
            if (stated > quint64(MaxTotalBytes))
                return LimitExceeded;
        }
    }

    // Files this import made, removed again when a limit stops it.
    QStringList created;
    qint64 written = 0;
    bool overLimit = false;
    for (ZipReader::Step step = zip.First(); step != ZipReader::StepEnd; step = zip.Next()) {
        if (step == ZipReader::StepError) {
            ++ErrorFlag;
            break;
        }
        if (++EntryCount > MaxEntries) {
            overLimit = true;
            break;
        }
        ZipReader::Entry entry;
        if (!zip.Current(&entry)) {
            ++ErrorFlag;
            continue;
        }
        if (entry.rawName.size() > kMaxNameBytes) {
            Skipped.append(entry.name.left(64) + QStringLiteral("..."));
            continue;
        }
        const QStringList parts = SafeParts(entry.name);
        if (parts.isEmpty()) {
            Skipped.append(entry.name);
            continue;
        }
        // Every folder on the way is a real folder inside the target.
        QString folder = root;
        bool reachable = true;
        // The last part is the file, so "a/b/c.lab" checks a and a/b under the root. Missing
        // folders are not created; the entry is skipped.
        for (qsizetype i = 0; i + 1 < parts.size() && reachable; ++i) {
            folder += QLatin1Char('/') + parts.at(i);
            reachable = isRealFolder(folder);
        }
        if (!reachable) {
            Skipped.append(entry.name);
            continue;
        }
        const QString target = folder + QLatin1Char('/') + parts.last();
        if (ShowEntry)
            ShowEntry(entry.name);

        const QFileInfo existing(target);
        // exists is false for a link whose target is gone; isSymLink still reports that the name
        // is taken.
        const bool exists = existing.exists() || existing.isSymLink();
        bool write = true;
        // Overwrite wins over SkipOlder; with neither, the existing file stays. Under SkipOlder
        // only a strictly newer file is kept: one of 10:00:03 beats an entry of 10:00:02, while
        // equal or invalid times let the entry be written.
        if (exists && !Overwrite) {
            if (!SkipOlder)
                write = false;
            else if (existing.lastModified().isValid() && entry.modified.isValid())
                write = !(existing.lastModified() > entry.modified);
        }
        if (write) {
            // False covers both a failed entry and a reached limit; overLimit tells them apart. A
            // failure moves on to the next entry, the limit ends the walk.
            if (!zip.OpenEntry() || !extractEntry(zip, target, written, overLimit)) {
                if (overLimit)
                    break;
                ++ErrorFlag;
                Failed.append(entry.name);
                continue;
            }
            // Only names that were free before are noted, so the removal below leaves alone what
            // was already in the folder.
            if (!exists)
                created.append(target);
        }
        // Looks at the disk, so a label kept by the policy counts as well as one just written; the
        // first in archive order wins.
        if (LabelPath.isEmpty() &&
            parts.last().endsWith(QLatin1String(".lab"), Qt::CaseInsensitive) &&
            !QFileInfo(target).isSymLink() && QFileInfo(target).isFile())
            LabelPath = QDir::toNativeSeparators(target);
    }
    if (overLimit) {
        for (const QString& path : std::as_const(created))
            QFile::remove(path);
        LabelPath.clear();
        return LimitExceeded;
    }
    return ErrorFlag ? EntriesFailed : Imported;
}

QString ZipImportEngine::listedEntries() const
{
    // A few names each; the counts say how many there were.
    constexpr int kListed = 20;
    QString text;
    // With 25 names the heading says 25, 20 are listed and "(5 more)" follows; an empty list adds
    // nothing.
    const auto list = [&text](const QStringList& names, const QString& heading) {
        if (names.isEmpty())
            return;
        text += QStringLiteral("\n\n") + heading.arg(names.size());
        for (qsizetype i = 0; i < names.size() && i < kListed; ++i)
            text += QStringLiteral("\n") + names.at(i);
        if (names.size() > kListed)
            text += QStringLiteral("\n(%1 more)").arg(names.size() - kListed);
    };
    list(Skipped,
         QCoreApplication::translate("ZipImportEngine",
                                     "%1 entries were skipped (unsafe names or folders missing):"));
    list(Failed,
         QCoreApplication::translate("ZipImportEngine", "%1 entries could not be written:"));
    return text;
}

bool ZipImportEngine::Run()
{
    switch (Extract()) {
    case FolderRefused:
        show(msg::kCannotCreateFolder, TargetFolder, platform::MB_OK);
        return false;
    case ArchiveRefused:
    case EntriesFailed:
        // Extract may have found a label before another entry failed; a failed import offers none.
        LabelPath.clear();
        show(msg::kImportFailed, ZipPath, platform::MB_ICONWARNING, listedEntries());
        return false;
    case LimitExceeded:
        // The byte limit is shown in GiB only when it is a whole number of them: the default gives
        // "4 GiB", a limit of 1000 gives "1000 bytes".
        show(msg::kImportFailed, ZipPath, platform::MB_ICONWARNING,
             QCoreApplication::translate(
                 "ZipImportEngine", "\n\nThe archive holds more than %1 entries or %2 in all; the "
                                    "import stopped and removed the files it had added.")
                 .arg(MaxEntries)
                 .arg(MaxTotalBytes % (qint64(1) << 30) == 0
                          ? QStringLiteral("%1 GiB").arg(MaxTotalBytes >> 30)
                          : QStringLiteral("%1 bytes").arg(MaxTotalBytes)));
        return false;
    case Imported:
        break;
    }
    show(msg::kImported, ZipPath, platform::MB_ICONINFORMATION, listedEntries());
    // Counters of the target folder that the program lacks join its store;
    // the next save writes them.
    CSerialNumStore found;
    found.SetFilePath(theSerialNumStore.FilePath());
    if (!found.FilePath().isEmpty()) {
        found.Load(QDir::fromNativeSeparators(TargetFolder));
        theSerialNumStore.Merge(found);
    }
    return true;
}
