#include "document/zip_export.h"

#include "database/connection_source.h"
#include "database/database_link.h"
#include "document/sign_data.h"
#include "document/zip_file.h"
#include "model/file_path.h"
#include "model/image.h"
#include "model/linked_files.h"
#include "platform/atomic_file.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/regular_file.h"
#include "platform/wait_cursor.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>

#include <memory>
#include <vector>

namespace {

constexpr qint64 kBlock = 8192;

const char* const kCannotCreate = "Failed to create ZIP file";
const char* const kCannotOpenSource = "Failed to open source file for zipping.";
const char* const kCannotAdd = "Failed to add file to zip.";
const char* const kCannotWrite = "Failed while writing to zip.";

void plain(const char* text)
{
    platform::ShowMessageText(QString::fromLatin1(text), platform::MB_OK);
}

// Whether a file is the label's own data: in folder or in a plain sub-folder
// of it, links followed; never for an empty folder. A folder whose name
// begins with a dot is another program's (a browser's, a mail tool's, under
// the home folder a label may be saved in): what lies below it is outside.
bool inFolderTree(const QString& file, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    QString root = QFileInfo(folder).canonicalFilePath();
    const QString path = QFileInfo(file).canonicalFilePath();
    if (root.isEmpty() || path.isEmpty())
        return false;
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    if (!path.startsWith(root))
        return false;
    const QStringList folders = path.mid(root.size()).split(QLatin1Char('/'));
    for (qsizetype i = 0; i + 1 < folders.size(); ++i)
        if (folders[i].startsWith(QLatin1Char('.')))
            return false;
    return true;
}

// The prefix every file of a copy gets: the label's own folder.
const QString& copyFolder()
{
    static const QString folder = QStringLiteral(".\\");
    return folder;
}

} // namespace

QString ZipExportEngine::UniqueEntryName(const QString& fileName, QStringList& used)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString ext = dot > 0 ? fileName.mid(dot) : QString();
    QString name = fileName;
    for (int n = 2; used.contains(name.toLower()); ++n)
        name = stem + QStringLiteral("~%1").arg(n) + ext;
    used << name.toLower();
    return name;
}

bool IsPictureFile(const QString& path)
{
    QImage image;
    return picture_ops::Load(path, image) == PictureOk;
}

bool IsLinkDataFile(const QString& path, int fileType)
{
    if (fileType < 0 || fileType >= DBFILE_COUNT || fileType == DBFILE_OLEDB)
        return false;
    if (fileType == DBFILE_ACCESS) {
        // A data store or an Access database, by its first bytes.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray head = file.read(32);
        return head.startsWith(QByteArray(kSqliteHeader, sizeof kSqliteHeader)) ||
               head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB";
    }
    const QString name = QFileInfo(path).fileName();
    const QStringList patterns =
        QString::fromLatin1(theDatabaseFileTypes[fileType].pattern).split(QLatin1Char(';'));
    for (const QString& pattern : patterns)
        if (QDir::match(pattern, name))
            return true;
    return false;
}

bool ZipExportEngine::queueLabels()
{
    QStringList used;
    QList<tagZIPEXPORTFILE> copies;
    // The copies come first in the archive, so their names are taken first.
    for (const QString& path : std::as_const(Templates)) {
        tagZIPEXPORTFILE copy;
        copy.sourcePath = path;
        copy.nameInZip = UniqueEntryName(CFilePath(path).GetFileName(), used);
        copy.isLabelCopy = true;
        copy.modified = QFileInfo(path).lastModified();
        copies << copy;
    }
    // Each source is packed once, whichever label uses it; a file the label
    // names goes in only when it is what the label takes it for.
    QHash<QString, QString> names;
    QList<tagZIPEXPORTFILE> files;
    // tree: the folder of the label that names the sources, for a database
    // (empty for a label never saved); null for pictures, which go anywhere.
    const auto queueSources = [&](const QStringList& sources,
                                  const std::function<bool(const QString&)>& accepted,
                                  const QString* tree) {
        for (const QString& source : sources) {
            if (source.isEmpty())
                continue;
            const QString key = zip_names::Key(source);
            const QString shown = QDir::toNativeSeparators(key);
            if (names.contains(key) || Unreadable.contains(shown))
                continue;
            if (tree && QFileInfo::exists(key) && !inFolderTree(key, *tree) &&
                !IncludeOutside.contains(shown)) {
                if (!Outside.contains(shown))
                    Outside << shown;
                continue;
            }
            QFile file;
            if (!platform::OpenRegularFile(&file, key, nullptr) || !accepted(key)) {
                Unreadable << shown;
                continue;
            }
            tagZIPEXPORTFILE queued;
            queued.sourcePath = key;
            queued.size = file.size();
            queued.modified = QFileInfo(key).lastModified();
            queued.nameInZip = UniqueEntryName(QFileInfo(key).fileName(), used);
            names.insert(key, queued.nameInZip);
            files << queued;
        }
    };
    const auto queueFiles = [&](const LabelFiles& label, const QString& folder) {
        // The background is a picture too: it goes with the pictures only.
        if (IncludePictures)
            queueSources(label.pictures + QStringList{label.background}, IsPictureFile, nullptr);
        if (IncludeDatabase)
            queueSources(
                {label.database},
                [&label](const QString& path) { return IsLinkDataFile(path, label.databaseType); },
                &folder);
    };
    for (tagZIPEXPORTFILE& copy : copies) {
        CLabelCopy label;
        if (!label.Read(copy.sourcePath))
            return false;
        queueFiles(label.GetFiles(), QFileInfo(copy.sourcePath).absolutePath());
        QString error;
        if (!label.Write(&copy.copy, copyFolder(), names, &error)) {
            platform::ShowMessageText(error, platform::MB_ICONERROR);
            return false;
        }
        copy.size = copy.copy.size();
    }
    // Without a label listed, the files of the open label are packed.
    if (copies.isEmpty())
        queueFiles(OpenLabelFiles(), QString());
    Files = copies + files;
    return true;
}

bool ZipExportEngine::Plan()
{
    Files.clear();
    Unreadable.clear();
    Outside.clear();
    m_planned = queueLabels();
    return m_planned;
}

bool ZipExportEngine::addFileToZip(ZipWriter& zip, const tagZIPEXPORTFILE& file)
{
    if (file.isLabelCopy) {
        if (!zip.BeginEntry(file.nameInZip, file.modified)) {
            plain(kCannotAdd);
            return false;
        }
        if (!zip.Write(file.copy.constData(), file.copy.size()) || !zip.EndEntry()) {
            plain(kCannotWrite);
            return false;
        }
        return true;
    }
    QFile source;
    if (!platform::OpenRegularFile(&source, file.sourcePath, nullptr)) {
        plain(kCannotOpenSource);
        return false;
    }
    if (!zip.BeginEntry(file.nameInZip, file.modified)) {
        plain(kCannotAdd);
        return false;
    }
    QByteArray buffer(kBlock, Qt::Uninitialized);
    for (;;) {
        const qint64 n = source.read(buffer.data(), kBlock);
        if (n == 0)
            break;
        if (n < 0 || !zip.Write(buffer.constData(), n)) {
            zip.EndEntry();
            plain(kCannotWrite);
            return false;
        }
    }
    if (!zip.EndEntry()) {
        plain(kCannotWrite);
        return false;
    }
    return true;
}

bool ZipExportEngine::writeArchive(QByteArray* bytes)
{
    QBuffer buffer(bytes);
    buffer.open(QIODevice::ReadWrite);
    ZipWriter zip(&buffer);
    if (!zip.Open()) {
        plain(kCannotCreate);
        return false;
    }
    int written = 0;
    for (const tagZIPEXPORTFILE& file : std::as_const(Files)) {
        if (!addFileToZip(zip, file))
            return false;
        if (EntryWritten && !EntryWritten(++written)) {
            plain(kCannotWrite);
            return false;
        }
    }
    if (!zip.Close()) {
        plain(kCannotWrite);
        return false;
    }
    return true;
}

bool ZipExportEngine::Export(const QString& zipPath)
{
    platform::WaitCursor wait;
    ErrorCount = 0;
    const QString shown = QDir::toNativeSeparators(zipPath);
    QByteArray bytes;
    // A plan the user saw is packed as it stands.
    const bool planned = m_planned || Plan();
    m_planned = false;
    if (!planned || !writeArchive(&bytes)) {
        ++ErrorCount;
    } else {
        QString error;
        if (!platform::WriteFileAtomically(zipPath, bytes, &error)) {
            platform::ShowMessageText(QString::fromLatin1(kCannotCreate) + QStringLiteral("\n\n") +
                                          error,
                                      platform::MB_OK);
            ++ErrorCount;
        }
    }
    // The copies were made in memory; nothing is left to delete.
    for (tagZIPEXPORTFILE& file : Files)
        file.copy.clear();
    if (ErrorCount) {
        platform::ShowMessageText(
            platform::FormatString(platform::StringTable::text(msg::kExportFailed), {shown}),
            platform::MB_ICONWARNING);
        return false;
    }
    if (!Unreadable.isEmpty()) {
        platform::ShowMessageText(
            platform::FormatString(platform::StringTable::text(msg::kFilesLeftOut),
                                   {shown, Unreadable.join(QLatin1Char('\n'))}),
            platform::MB_ICONWARNING);
        return true;
    }
    platform::ShowMessageText(
        platform::FormatString(platform::StringTable::text(msg::kExported), {shown}),
        platform::MB_ICONINFORMATION);
    return true;
}
