// Any lpoptions text reads as Dest and Default lines whose names are words of the text.
#include "platform/cups_print_backend.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::vector<platform::LpOptionsEntry> entries = platform::ParseLpOptions(text);
    if (qsizetype(entries.size()) > text.count('\n') + 1)
        std::abort();
    for (const platform::LpOptionsEntry& entry : entries)
        if (entry.destination.contains(QLatin1Char(' ')) ||
            entry.destination.contains(QLatin1Char('\n')))
            std::abort();
    return 0;
}
