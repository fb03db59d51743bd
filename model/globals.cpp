/*
 * Defines the label-wide variables, which start at zero, false or empty, and picks the folder a
 * file dialog opens in. DialogStartFolder takes the first usable choice among the caller's path,
 * theLastTemplatePath, the documents folder and home. usableFolder judges the two stored paths.
 */
#include "globals.h"

#include "platform/data_locations.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

int theFileVersion = 0;
int theLoadStatus = 0;
QString theLabelFolder;

QString theLastTemplatePath;
QString theLastImagePath;
QString theLastDatabasePath;
QString theZipPictureFolder;
QString theZipDatabaseFolder;
QString theTextWarningFields;
bool theTextWarningPending = false;

int theDockingMode = 0;
int theShowAllFields = 0;
QVector<qint32> theGridColumnWidths;
int thePrintViewMode = 0;
int thePrintAbortFlag = 0;

namespace {

// The existing folder a stored path names, outside the factory folder; empty otherwise.
QString usableFolder(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(QDir::fromNativeSeparators(path));
    // A file that is gone still yields its folder; just the folder has to exist.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        return {};
    // Canonical paths resolve links on both sides, and the added slash keeps a sibling such as
    // /x/data2 from matching /x/data.
    const QString factory = QFileInfo(platform::DataLocations::factoryFolder()).canonicalFilePath();
    if (!factory.isEmpty() &&
        (canonical == factory || canonical.startsWith(factory + QLatin1Char('/'))))
        return {};
    return folder;
}

} // namespace

QString DialogStartFolder(const QString& lastPath)
{
    for (const QString& candidate : {lastPath, theLastTemplatePath}) {
        const QString folder = usableFolder(candidate);
        if (!folder.isEmpty())
            return folder;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}
