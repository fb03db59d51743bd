// .xls workbooks: FreeXL runs in a child process, so the bytes the reading
// program itself parses are the child's reply. Any reply ends in tables
// whose rows each hold one value per column, or a reported failure.
#include "database/xls_source.h"

#include <cstdlib>

namespace {

class CheckingSink : public StagingSink
{
public:
    qsizetype columns = -1;
    using StagingSink::BeginTable;
    bool BeginTable(const QString& name, const QVector<StagedColumn>& cols, QString*) override
    {
        if (!name.endsWith(QLatin1Char('$')))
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
    QVector<XlsSheet> sheets;
    QString error;
    const QByteArrayView reply(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!ParseXlsFrames(reply, QStringLiteral("t.xls"), &sheets, &error)) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    CheckingSink sink;
    for (const XlsSheet& sheet : std::as_const(sheets))
        if (!StageSheet(sheet.name + QLatin1Char('$'), sheet.cells, size % 2, sink, &error) &&
            error.isEmpty())
            std::abort();
    return 0;
}
