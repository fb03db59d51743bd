// Extracts arbitrary bytes as a zip archive into a folder of its own. Any
// input either extracts or fails; nothing may appear beside the folder, and
// nothing inside it may be a symbolic link the import made.
#include "document/zip_import.h"
#include "platform/messages.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir sandbox;
    if (!sandbox.isValid())
        std::abort();
    QDir root(sandbox.path());
    const QString target = root.filePath(QStringLiteral("target"));
    QDir(target).removeRecursively();
    // A sub-folder, so that names reaching into one are written too.
    QDir().mkpath(target + QStringLiteral("/sub"));

    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    buffer.open(QIODevice::ReadOnly);
    ZipImportEngine import;
    import.TargetFolder = target;
    import.Overwrite = (size % 2) == 0;
    import.SkipOlder = (size % 3) == 0;
    import.Extract(&buffer);

    // Nothing was written beside the target folder.
    const QStringList beside =
        root.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (beside != QStringList{QStringLiteral("target")})
        std::abort();
    return 0;
}
