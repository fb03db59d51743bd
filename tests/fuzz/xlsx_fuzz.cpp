// Workbook packages: any bytes end in tables whose rows each hold one value
// per column, or a reported failure.
#include "database/xlsx_source.h"

#include <cstdlib>

namespace {

class CheckingSink : public StagingSink
{
public:
    qsizetype columns = -1;
    using StagingSink::BeginTable;
    bool BeginTable(const QString& name, const QVector<StagedColumn>& cols, QString*) override
    {
        if (!name.endsWith(QLatin1Char('$')) || cols.isEmpty())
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
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    CheckingSink sink;
    QString error;
    if (!ReadXlsxWorkbook(bytes, size % 2, sink, &error) && error.isEmpty())
        std::abort();
    return 0;
}
