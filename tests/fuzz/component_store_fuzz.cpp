// Any bytes read as a component store: no crash, and what was read writes back to a fixed
// point (reading the written store and writing it again gives the same bytes).
#include "platform/component/component_store.h"
#include "platform/component/guid.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using platform::ComponentStore;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray once = ComponentStore::Serialize(ComponentStore::Parse(bytes));
    const QByteArray twice = ComponentStore::Serialize(ComponentStore::Parse(once));
    if (once != twice)
        std::abort();
    const auto id = platform::Guid::FromString(QString::fromLatin1(bytes.left(38)));
    if (id && platform::Guid::FromString(id->ToString()) != id)
        std::abort();
    return 0;
}
