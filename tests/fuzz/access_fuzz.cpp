// Access databases: any bytes end in tables whose rows each hold one value
// per column, or a reported failure. The sink refuses what the staging
// refuses (a table without a name or columns), so the reading goes on into
// libmdb instead of stopping there. libmdb runs in the reading process in
// the programs; here it runs in the fuzzer's own, so that its faults show.
#include "database/access_source.h"
#include "temp_file.h"

#include <cstdlib>

namespace {

class CheckingSink : public StagingSink
{
public:
    qsizetype columns = -1;
    using StagingSink::BeginTable;
    bool BeginTable(const QString& name, const QVector<StagedColumn>& cols, QString* error) override
    {
        if (name.isEmpty() || cols.isEmpty()) {
            *error = QStringLiteral("The source gives a table without a name or columns.");
            return false;
        }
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
