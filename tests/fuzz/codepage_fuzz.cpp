// Any byte string decodes and encodes back to itself in the default code page.
#include "platform/codepage.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = platform::CodePage::decode(bytes);
    if (!platform::CodePage::fits(text) || platform::CodePage::encode(text) != bytes)
        std::abort();
    return 0;
}
