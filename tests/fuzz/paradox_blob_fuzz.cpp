// Paradox blob files: any .mb bytes beside a fixed table with a memo field
// give the table whose rows each hold one value per column, or a reported
// failure.
#include "database/paradox_source.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString table = FixtureCopy(QStringLiteral(TAVELLE_FIXTURES "/file_sources/memo.db"),
                                      QStringLiteral("memo.db"));
    if (!WriteInputAs(FuzzRun::get().folder.filePath(QStringLiteral("memo.mb")), data, size))
        return 0;
    RowCheckingSink sink;
    QString error;
    if (!ReadParadoxTable(table, QStringLiteral("memo"), sink, &error) && error.isEmpty())
        std::abort();
    return 0;
}
