// The reading process's reply: any bytes replay tables whose rows each hold
// one value per column, ending in success or a reported failure.
#include "database/reading_process.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RowCheckingSink sink;
    QString error;
    if (!ReplayStagingFrames(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)),
                             QStringLiteral("t.db"), sink, &error) &&
        error.isEmpty())
        std::abort();
    return 0;
}
