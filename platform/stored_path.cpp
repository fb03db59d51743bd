/*
 * Turns the paths held in label files into native ones and back, keeping no state between calls.
 * resolve passes drive and UNC paths through as not found; other paths lose one leading dot part,
 * are joined to the label's folder and go to findIgnoringCase, which walks the disk one component
 * at a time. toStored builds the text that resolve can undo.
 */
#include "stored_path.h"

#include <QDir>
#include <QFileInfo>

namespace platform {
namespace {

QString withSlash(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString slashes(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

} // namespace

bool StoredPath::isDrivePath(const QString& stored)
{
    // The size test guards at(1). "C:" alone is enough, and so is "C:a.bmp" with no backslash.
    return stored.size() >= 2 && stored.at(1) == QLatin1Char(':') && stored.at(0).isLetter();
}

bool StoredPath::isUncPath(const QString& stored)
{
    return stored.startsWith(QLatin1String("\\\\"));
}

QString StoredPath::findIgnoringCase(const QString& nativePath)
{
    if (nativePath.isEmpty())
        return {};
    if (QFileInfo::exists(nativePath))
        return nativePath;
    const bool absolute = nativePath.startsWith(QLatin1Char('/'));
    const QStringList parts = nativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QStringLiteral(".");
    for (const QString& part : parts) {
        const QString exact = QDir(current).filePath(part);
        // "." and ".." pass here because the listing below leaves them out. An exact match wins
        // over one that differs in case.
        if (part == QLatin1String(".") || part == QLatin1String("..") || QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        const QStringList entries = QDir(current).entryList(QDir::AllEntries | QDir::Hidden |
                                                            QDir::System | QDir::NoDotAndDotDot);
        // Of several entries that differ only in case, the first in the listing's order is taken.
        QString match;
        for (const QString& entry : entries) {
            if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                match = entry;
                break;
            }
        }
        if (match.isEmpty())
            return {};
        current = QDir(current).filePath(match);
    }
    return absolute ? current : QDir::cleanPath(current);
}

StoredPath::Resolved StoredPath::resolve(const QString& stored, const QString& labelFolder)
{
    Resolved r;
    if (stored.isEmpty())
        return r;
    if (isDrivePath(stored) || isUncPath(stored)) {
        r.path = stored;
        return r;
    }
    // Relative paths are taken from the label file itself as if it were a
    // folder, so ".\" and "..\" both stand for the label's own folder.
    QString rest = stored;
    // Just one prefix goes: with the label in /x/y, "..\..\a.bmp" leaves "..\a.bmp" and gives
    // /x/a.bmp.
    if (rest.startsWith(QLatin1String(".\\")))
        rest = rest.mid(2);
    else if (rest.startsWith(QLatin1String("..\\")))
        rest = rest.mid(3);
    const QString native = slashes(rest);
    r.path = native.startsWith(QLatin1Char('/')) ? QDir::cleanPath(native)
                                                 : QDir::cleanPath(withSlash(labelFolder) + native);
    const QString found = findIgnoringCase(r.path);
    if (!found.isEmpty()) {
        r.path = found;
        r.found = true;
    }
    return r;
}

QString StoredPath::toStored(const QString& nativePath, const QString& labelFolder, bool relative)
{
    // A drive or UNC path that resolve left alone does not start with "/", so it is stored again
    // unchanged.
    if (!relative || labelFolder.isEmpty() || !nativePath.startsWith(QLatin1Char('/')))
        return nativePath;
    QString rel = QDir(labelFolder).relativeFilePath(nativePath);
    rel.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QStringLiteral("..\\") + rel;
}

} // namespace platform
