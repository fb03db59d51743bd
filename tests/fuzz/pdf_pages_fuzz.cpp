// Any bytes split into pages or fail with a reason; every part written reads again as one page.
#include "platform/pdf_pages.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray pdf(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const std::vector<QByteArray> parts = platform::splitPdfPages(pdf, &error);
    if (parts.empty() && error.isEmpty())
        std::abort();
    for (const QByteArray& part : parts)
        if (platform::splitPdfPages(part).size() != 1)
            std::abort();
    return 0;
}
