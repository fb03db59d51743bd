// Preference values: any bytes as the program's store load preferences and
// leave the file unwritten.
#include "app/preferences.h"
#include "fuzz_support.h"
#include "platform/profile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzRun::get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzRun::get().folder.filePath(QStringLiteral("Tavelle.conf"));
    if (!WriteInputAs(path, data, size))
        return 0;
    {
        const platform::Profile profile(path, platform::Profile::Mode::Staged);
        LoadPreferences(profile);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) ||
        file.readAll() != QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)))
        std::abort();
    return 0;
}
