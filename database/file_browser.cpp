/*
 * Turns native folders and typed paths into what a file page needs: lists of entries, a folder to
 * go to, a new filter or a sort mode. ListFolder is the main path: it reads a folder, drops the
 * names the filter refuses and has MakeShellItem build each remaining entry, asking the removable
 * check about folders. ReadPathBox cuts typed wildcards down to the extension-only patterns that
 * MatchesFilter can compare. The functions share no state, so they can be called in any order.
 */
#include "database/file_browser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStorageInfo>

#include <sys/stat.h>

QStringList FilterPatterns(const QString& filter)
{
    QStringList patterns;
    for (const QString& piece : filter.split(QLatin1Char(';'))) {
        const QString pattern = piece.trimmed();
        if (!pattern.isEmpty())
            patterns << pattern;
    }
    return patterns;
}

bool ListsEverything(const QString& filter)
{
    return FilterPatterns(filter).contains(QStringLiteral("*.*"));
}

bool MatchesFilter(const QString& name, const QString& filter)
{
    // Compares only the last extension: "b.tar.gz" gives ".gz", which matches "*.gz" but not
    // "*.tar.gz". "*.*" has no special meaning here, so callers must ask ListsEverything first.
    const QString fileName = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString extension = fileName.mid(dot);
    const QStringList patterns = FilterPatterns(filter);
    for (const QString& pattern : patterns) {
        if (extension.compare(pattern.mid(1), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool IsRemovableDevice(const QString& device, const QString& sysBlock)
{
    // Device links (/dev/disk/by-uuid/...) lead to the node itself.
    const QFileInfo node(device);
    // Follows links so that the name is the one used under sysBlock. A device path that does not
    // exist still takes part with the last piece of its text.
    const QString name = QFileInfo(node.exists() ? node.canonicalFilePath() : device).fileName();
    if (name.isEmpty())
        return false;
    // The attribute file ends in a line break, hence trimmed(). One that cannot be opened counts
    // as not removable.
    const auto removable = [](const QString& disk) {
        QFile file(disk + QStringLiteral("/removable"));
        return file.open(QIODevice::ReadOnly) && file.readAll().trimmed() == "1";
    };
    const QDir block(sysBlock);
    if (block.exists(name))
        return removable(block.filePath(name));
    // A partition is listed under its disk.
    const QStringList disks = block.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // For "sdb1" no entry of that name exists at the top level; the loop finds the folder
    // "sdb/sdb1" and reads "sdb/removable".
    for (const QString& disk : disks) {
        if (QFileInfo(block.filePath(disk) + QLatin1Char('/') + name).isDir())
            return removable(block.filePath(disk));
    }
    return false;
}

bool IsRemovableMountPoint(const QString& folder)
{
    // Only a folder on another device than its parent can be a mount point;
    // this spares reading the mount table for every folder listed.
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    struct stat own = {};
    struct stat parent = {};
    // stat follows symbolic links, so for a link the target is compared with the target's own
    // parent. A failed call counts as no mount point.
    if (path == "/" || ::stat(path.constData(), &own) != 0 ||
        ::stat((path + "/..").constData(), &parent) != 0 || own.st_dev == parent.st_dev)
        return false;
    const QStorageInfo storage(folder);
    // QStorageInfo describes the volume that holds the folder, so its root must be the folder
    // itself.
    if (!storage.isValid() || QDir::cleanPath(storage.rootPath()) != QDir::cleanPath(folder))
        return false;
    return IsRemovableDevice(QString::fromLocal8Bit(storage.device()));
}

tagSHELLITEM MakeShellItem(const QString& path, const RemovableRootCheck& removable)
{
    // Kept between calls so that the MIME data is not set up anew for each entry of a listing.
    static const QMimeDatabase mimes;
    const QFileInfo info(path);
    tagSHELLITEM item;
    item.path = info.absoluteFilePath();
    // The root folder "/" has an empty file name and shows its path instead.
    item.displayName = info.fileName().isEmpty() ? item.path : info.fileName();
    item.folder = info.isDir();
    item.fileSystem = true;
    item.size = item.folder ? 0 : info.size();
    item.modified = info.lastModified();
    item.typeName = mimes.mimeTypeForFile(info).comment();
    // An empty check converts to false, so callers that pass none, like ListSubfolders, cause no
    // mount point lookup.
    item.removable = item.folder && removable && removable(item.path);
    return item;
}

QList<tagSHELLITEM> ListFolder(const QString& folder, const QString& filter,
                               const RemovableRootCheck& removable)
{
    const bool everything = ListsEverything(filter);
    QList<tagSHELLITEM> items;
    const QDir dir(folder);
    // QDir::System adds sockets, devices and broken links; without QDir::Hidden dot files stay
    // out.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QFileInfo& info : entries) {
        // A folder without a dot in its name appears only when everything is listed, since
        // MatchesFilter refuses such names.
        if (everything || MatchesFilter(info.fileName(), filter))
            items << MakeShellItem(info.absoluteFilePath(), removable);
    }
    return items;
}

QList<tagSHELLITEM> ListSubfolders(const QString& folder)
{
    QList<tagSHELLITEM> items;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : entries)
        items << MakeShellItem(info.absoluteFilePath());
    return items;
}

PathBoxEntry ReadPathBox(const QString& text, const QString& typePattern,
                         const QString& selectedFolder)
{
    const QString typed = text.trimmed();
    PathBoxEntry entry;
    if (typed.contains(QLatin1Char('*')) || typed.contains(QLatin1Char('?'))) {
        entry.isFilter = true;
        QStringList pieces = typed.split(QLatin1Char(';'));
        // Only the first piece may carry a folder: "/data/in/a*.txt;*.CSV" gives folder "/data/in"
        // and filter "*.txt;*.CSV".
        const qsizetype slash = pieces.first().lastIndexOf(QLatin1Char('/'));
        if (slash >= 0) {
            // A slash at position 0 would leave an empty folder, which means "stay here", so the
            // root is named outright.
            entry.folder = slash == 0 ? QStringLiteral("/") : pieces.first().left(slash);
            pieces.first() = pieces.first().mid(slash + 1);
        }
        QStringList patterns;
        for (const QString& piece : pieces) {
            const QString name = piece.trimmed();
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot < 0)
                continue;
            // Whatever precedes the last dot is lost, so "report.*" becomes "*.*" and lists
            // everything.
            const QString pattern = QLatin1Char('*') + name.mid(dot);
            if (!patterns.contains(pattern, Qt::CaseInsensitive))
                patterns << pattern;
        }
        entry.filter = patterns.isEmpty() ? typePattern : patterns.join(QLatin1Char(';'));
        return entry;
    }
    if (typed.contains(QLatin1Char('/')) || selectedFolder.isEmpty())
        entry.file = typed;
    else if (selectedFolder.endsWith(QLatin1Char('/')))
        entry.file = selectedFolder + typed;
    else
        entry.file = selectedFolder + QLatin1Char('/') + typed;
    return entry;
}

int SortModeAfterClick(int sortMode, int column)
{
    // The low two bits hold the column, so column must lie in 0 to 3. The remaining bits pass
    // through both branches unchanged.
    if ((sortMode & 3) == column)
        return sortMode ^ kShellSortDescending;
    return (sortMode & ~(3 | kShellSortDescending)) | column;
}

namespace {

// The child folder of parent named name: exact, else the only one equal but
// for letter case; empty when none.
QString childFolder(const QDir& parent, const QString& name)
{
    // The exact name wins at once, even when other folders differ from it only in letter case.
    if (QFileInfo(parent.filePath(name)).isDir())
        return parent.filePath(name);
    QString match;
    const QStringList folders = parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& folder : folders) {
        if (folder.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // Two candidates are ambiguous: with "Data" and "DATA" present, "data" finds nothing.
        if (!match.isEmpty())
            return {};
        match = parent.filePath(folder);
    }
    return match;
}

} // namespace

BrowseTarget ResolveBrowsePath(const QString& path)
{
    BrowseTarget target;
    if (path.trimmed().isEmpty())
        return target;
    // Cleaning removes "." and ".." first, so the walk below meets only real names. A relative
    // path starts at the current directory.
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString folder = QStringLiteral("/");
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString next = childFolder(QDir(folder), parts[i]);
        if (!next.isEmpty()) {
            folder = next;
            continue;
        }
        // Only the last part may fail to be a folder. It is then returned as the file without a
        // test that it exists.
        if (i + 1 != parts.size())
            return target;
        target.file = parts[i];
    }
    target.found = true;
    target.folder = folder;
    return target;
}
