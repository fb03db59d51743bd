// Paradox tables: any .db bytes give the named table whose rows each hold one
// value per column, or a reported failure.
#include "database/paradox_source.h"
#include "temp_file.h"

#include <cstdlib>

namespace {

class CheckingSink : public StagingSink
{
public:
    qsizetype columns = -1;
    using StagingSink::BeginTable;
    bool BeginTable(const QString& name, const QVector<StagedColumn>& cols, QString*) override
    {
        if (name != QLatin1String("t") || columns >= 0)
            std::abort();
        columns = cols.size();
        return true;
    }
    bool AddRow(const QVariantList& values, QString*) override
    {
        if (values.size() != columns)
            std::abort();
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = WriteFuzzInput(data, size, QStringLiteral("t.db"));
    if (path.isEmpty())
        return 0;
    CheckingSink sink;
    QString error;
    if (!ReadParadoxTable(path, QStringLiteral("t"), sink, &error) && error.isEmpty())
        std::abort();
    return 0;
}
