// Any bytes open as a compound file or are refused; the streams of an opened
// one read within their bounds.
#include "platform/compound_file.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<platform::CompoundFile> file = platform::CompoundFile::open(bytes);
    if (!file)
        return 0;
    (void)file->rootClassId();
    for (const char* name : {"\1CompObj", "\1Ole", "Contents"}) {
        const std::optional<QByteArray> stream = file->rootStream(QString::fromLatin1(name));
        if (stream && stream->size() > bytes.size())
            std::abort();
    }
    return 0;
}
