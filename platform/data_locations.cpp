/*
 * Builds the paths of installed and user files. Folders come back with a closing slash, so a file
 * name is simply appended; asking for a user path also creates its folder, while asking for a
 * factory path creates nothing.
 */
#include "data_locations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

QString DataLocations::factoryFolder()
{
    const QByteArray env = qgetenv("TAVELLE_DATA_DIR");
    // An empty variable counts as unset, and the folder it names isn't checked for existence.
    if (!env.isEmpty())
        return QDir::cleanPath(QString::fromLocal8Bit(env)) + QLatin1Char('/');
    // The program's own folder is known only once the application object exists; before that the
    // source tree's folder is returned.
    if (QCoreApplication::instance()) {
        const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                                  QStringLiteral("/../" TAVELLE_INSTALL_DATADIR));
        if (QDir(installed).exists())
            return installed + QLatin1Char('/');
    }
    return QStringLiteral(TAVELLE_SOURCE_RESOURCES "/");
}

QString DataLocations::brennockFolder()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/Brennock/");
    // The path is returned even when the folder can't be made.
    QDir().mkpath(path);
    return path;
}

QString DataLocations::userFolder(const QString& folder)
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/Brennock/") + folder + QLatin1Char('/');
    // One look when the folder is there (every call but the first), in place
    // of a creation attempt for each level.
    if (!QFileInfo(path).isDir())
        QDir().mkpath(path);
    return path;
}

QString DataLocations::factoryFile(const QString& name)
{
    return factoryFolder() + name;
}

QString DataLocations::userFile(const QString& name, const QString& folder)
{
    return userFolder(folder) + name;
}

} // namespace platform
