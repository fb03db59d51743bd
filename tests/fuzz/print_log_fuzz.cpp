// The print log as the administration program reads it: any database bytes
// open and read (every order, every field's text) or fail cleanly.
#include "admin/print_log_model.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzRun::get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzRun::get().folder.filePath(QStringLiteral("PrintLog.db"));
    if (!WriteInputAs(path, data, size))
        return 0;
    CPrintLogModel model;
    QSqlError error;
    if (model.Open(path, &error)) {
        for (int column = 0; column < model.columnCount(); ++column)
            model.SortBy(column, &error);
        for (int row = 0; row < model.rowCount(); ++row)
            for (int column = 0; column < model.columnCount(); ++column)
                (void)CPrintLogModel::FieldText(column, model.Field(row, column));
    }
    model.Close();
    return 0;
}
