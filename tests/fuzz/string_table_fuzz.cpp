// String tables: any bytes parse into ids and texts, or fail with a reason.
#include "platform/messages.h"

#include <QHash>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QHash<int, QString> table;
    QString error;
    const bool ok = platform::StringTable::parse(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &table, &error);
    if (!ok && error.isEmpty())
        std::abort();
    qsizetype total = 0;
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        total += it.value().size();
    if (total > qsizetype(size))
        std::abort();
    return 0;
}
