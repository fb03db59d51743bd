// Access databases: any bytes end in tables whose rows each hold one value
// per column, or a reported failure.
#include "database/access_source.h"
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
        if (name.isEmpty())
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
    const QString path = WriteFuzzInput(data, size, QStringLiteral("t.mdb"));
    if (path.isEmpty())
        return 0;
    CheckingSink sink;
    QString error;
    if (!ReadAccessDatabase(path, sink, &error) && error.isEmpty())
        std::abort();
    return 0;
}
