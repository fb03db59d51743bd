// dBASE memo files: any .dbt bytes beside a fixed table with a memo field
// give the table whose rows each hold one value per column, or a reported
// failure.
#include "database/dbase_source.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString table = FixtureCopy(QStringLiteral(TAVELLE_FIXTURES "/file_sources/stock.dbf"),
                                      QStringLiteral("stock.dbf"));
    if (!WriteInputAs(FuzzRun::get().folder.filePath(QStringLiteral("stock.dbt")), data, size))
        return 0;
    RowCheckingSink sink;
    QString error;
    if (!ReadDbaseTable(table, QStringLiteral("stock"), sink, &error) && error.isEmpty())
        std::abort();
    return 0;
}
