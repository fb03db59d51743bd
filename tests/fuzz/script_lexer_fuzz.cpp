// Scans arbitrary bytes as a macro script. The scan must end (at the end of
// text or an error token) within two tokens per byte, and every token must
// lie inside the text.
#include "variables/script_object.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    int position = 0;
    const qsizetype limit = 2 * text.size() + 2;
    for (qsizetype n = 0;; ++n) {
        if (n > limit)
            std::abort();
        CScriptToken token;
        const int kind = CScriptObject::GetToken(text, position, token);
        if (token.GetPosition() < 0 || token.GetPosition() > text.size() + 1)
            std::abort();
        (void)token.GetInt();
        (void)token.GetFloat();
        (void)token.GetString();
        if (kind == 63 || kind == -1)
            break;
    }
    return 0;
}
